/*
 * Checks the morph tool's file layer: binary map files holding a mesh, and project files. A map
 * file is a 16-bit little-endian width and height, then each node as two 16-bit little-endian
 * halves. A project is nine CRLF-ended text lines. Beside it sit _s and _d maps and _s, _d and
 * optional _f pictures named from the project's base. MorphProjectHooks lets tests replace picture
 * loading and saving and answer the write-error and enlarge questions. FillSlot builds in-memory
 * slots whose pixels encode their own position, so reloaded pictures can be checked pixel by
 * pixel.
 */
#include "tools/morph/morph_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "imaging/picture_io.h"
#include "imaging/picture_types.h"
#include "tests/common/test_support.h"

namespace fs = std::filesystem;
using orvtest::ReadBytes;
using orvtest::TempDir;
using orvtest::WriteBytes;

namespace {

// Pixel (x, y) gets colour + x + (y << 8). For colour 0x200000 at x=4, y=3, that gives 0x200304,
// the value the load test reads back. The slot is marked loaded with a default mesh. DisplayName
// "memory" lets a test tell it from a slot loaded from a file.
void FillSlot(MorphPictureSlot& slot, uint32_t w, uint32_t h, uint32_t colour) {
  ClearSlot(slot);
  // ASSERT_TRUE in a void helper returns only from the helper, and the calling test carries on.
  ASSERT_TRUE(AllocPixelBuffer(slot.Picture, w, h, 10));
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) PixelRow(slot.Picture, y)[x] = colour + x + (y << 8);
  slot.Loaded = true;
  DefaultMesh(slot.Mesh, w, h);
  slot.HasMesh = true;
  slot.DisplayName = "memory";
}

// Reads the whole file as raw bytes, so the CRLF line ends survive for comparison.
std::string Text(const fs::path& p) {
  const std::vector<uint8_t> b = ReadBytes(p);
  return std::string(b.begin(), b.end());
}

}  // namespace

// A 2x2 map is 4 header bytes plus 4 nodes of 4 bytes each, 20 bytes in all. The nodes use 0x1234,
// 0xABCD and 65535 to show byte order and the full 16-bit range.
TEST(MorphMap, TwoByTwoMapIsTwentyBytesAndRoundTrips) {
  TempDir dir;
  MorphMesh m;
  ASSERT_TRUE(AllocMesh(m, 2, 2));
  m.Nodes = {MakeNode(0, 0), MakeNode(0x1234, 1), MakeNode(2, 0xABCD), MakeNode(65535, 65535)};
  const std::string path = (dir / "m.map").string();
  ASSERT_EQ(SaveMapFile(path, m), MorphFileStatus::Ok);
  EXPECT_EQ(ReadBytes(path), (std::vector<uint8_t>{2, 0, 2, 0, 0,    0,    0,    0,    0x34, 0x12,
                                                   1, 0, 2, 0, 0xCD, 0xAB, 0xFF, 0xFF, 0xFF, 0xFF}));
  MorphMesh back;
  ASSERT_EQ(LoadMapFile(path, back), MorphFileStatus::Ok);
  EXPECT_EQ(back.W, 2u);
  EXPECT_EQ(back.Nodes, m.Nodes);
  // Saved through a symbolic link, the link stays and the map behind it changes.
  fs::create_symlink("m.map", dir / "link.map");
  m.Nodes[0] = MakeNode(7, 7);
  ASSERT_EQ(SaveMapFile((dir / "link.map").string(), m), MorphFileStatus::Ok);
  EXPECT_TRUE(fs::is_symlink(dir / "link.map"));
  ASSERT_EQ(LoadMapFile(path, back), MorphFileStatus::Ok);
  EXPECT_EQ(back.Nodes, m.Nodes);
}

// Every malformed input must fail in both DecodeMap and LoadMapFile and leave the mesh's nodes
// exactly as they were.
TEST(MorphMap, MalformedMapsAreRefusedWithoutChange) {
  TempDir dir;
  MorphMesh good;
  ASSERT_TRUE(NewMesh(good, 2, 3, 10, 10));
  // The bytes of a valid 2x3 mesh give the base for the one-byte-short and one-byte-long cases.
  std::vector<uint8_t> bytes = EncodeMap(good);
  struct Case {
    const char* name;
    std::vector<uint8_t> data;
  } cases[] = {
      {"empty", {}},
      {"header only", {3, 0, 4, 0}},
      {"one byte short", std::vector<uint8_t>(bytes.begin(), bytes.end() - 1)},
      {"one byte long",
       [&] {
         auto v = bytes;
         v.push_back(0);
         return v;
       }()},
      {"W below 2", {1, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"H below 2", {2, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"huge W × H claimed", {0xFF, 0xFF, 0xFF, 0xFF, 1, 2, 3, 4}},
  };
  for (const Case& c : cases) {
    MorphMesh m;
    // A 50x50 default mesh is put in first so that "unchanged" is a real check, not a comparison
    // of two empty meshes.
    DefaultMesh(m, 50, 50);
    const std::vector<uint32_t> before = m.Nodes;
    EXPECT_FALSE(DecodeMap(c.data.data(), c.data.size(), m)) << c.name;
    const fs::path file = dir / "bad.map";
    WriteBytes(file, c.data);
    EXPECT_EQ(LoadMapFile(file.string(), m), MorphFileStatus::BadFormat) << c.name;
    EXPECT_EQ(m.Nodes, before) << c.name;
  }
  // A missing file gives CannotOpen rather than BadFormat. Decoding the good bytes afterwards
  // shows each case failed only for its own defect.
  MorphMesh m;
  EXPECT_EQ(LoadMapFile((dir / "missing.map").string(), m), MorphFileStatus::CannotOpen);
  EXPECT_TRUE(DecodeMap(bytes.data(), bytes.size(), m));
  EXPECT_EQ(m.Nodes, good.Nodes);
}

// The nine lines follow the settings in order: extension, then Frames, Precision, Supersampling,
// Kind, Output, BackgroundKind, BackgroundColour in decimal (0x123456 is 1193046), and Method.
TEST(MorphProject, SaveWritesMapsPicturesAndNineLines) {
  ResetPictureTypes();
  TempDir dir;
  MorphSetup setup;
  FillSlot(setup.Source, 20, 10, 0x100000);
  FillSlot(setup.Result, 30, 15, 0x200000);
  MorphSettings settings;
  settings.Frames = 25;
  settings.Precision = 7;
  settings.Supersampling = 3;
  settings.Kind = 1;
  settings.Output = 3;
  settings.BackgroundKind = 0;
  settings.BackgroundColour = 0x123456;
  settings.Method = 1;
  std::vector<std::string> written;
  MorphProjectHooks hooks;
  // The hook records each path, then writes for real so the files exist for later checks.
  hooks.SavePicture = [&](const std::string& path, const TPixelBuffer& picture, int type) {
    written.push_back(path);
    return SavePicture(path, picture, type, false);
  };
  const std::string project = (dir / "walk.mpr").string();
  const std::string base = (dir / "walk").string();
  ASSERT_EQ(SaveMorphProject(project, setup, settings, hooks).Status, MorphProjectStatus::Done);
  EXPECT_EQ(written, (std::vector<std::string>{base + "_s.bmp", base + "_d.bmp"}));  // no background: no _f
  EXPECT_EQ(Text(project), "bmp\r\n25\r\n7\r\n3\r\n1\r\n3\r\n0\r\n1193046\r\n1\r\n");
  EXPECT_EQ(ReadBytes(base + "_s.map"), EncodeMap(setup.Source.Mesh));
  EXPECT_EQ(ReadBytes(base + "_d.map"), EncodeMap(setup.Result.Mesh));
  // LastFile records the file the picture went to. The second save relies on it to skip pictures
  // already in place.
  EXPECT_EQ(setup.Source.LastFile, base + "_s.bmp");

  // Saved again: pictures already in those files are not written again, unless the file went.
  written.clear();
  // With _d.bmp removed, only that picture is written again.
  fs::remove(base + "_d.bmp");
  ASSERT_EQ(SaveMorphProject(project, setup, settings, hooks).Status, MorphProjectStatus::Done);
  EXPECT_EQ(written, (std::vector<std::string>{base + "_d.bmp"}));

  // With a background picture and the JPEG type, the _f picture is written too.
  FillSlot(setup.Background, 8, 8, 0x300000);
  // Type 2 writes .jpg names, so all three pictures are new files and all are written. The _f
  // picture appears now that the background slot holds a picture.
  settings.PictureType = 2;
  written.clear();
  ASSERT_EQ(SaveMorphProject(project, setup, settings, hooks).Status, MorphProjectStatus::Done);
  EXPECT_EQ(written, (std::vector<std::string>{base + "_s.jpg", base + "_d.jpg", base + "_f.jpg"}));
  EXPECT_EQ(Text(project).substr(0, 5), "jpg\r\n");

  // Without a result picture and mesh, the save is refused with its own status.
  ClearSlot(setup.Result);
  EXPECT_EQ(SaveMorphProject(project, setup, settings, hooks).Status,
            MorphProjectStatus::NeedPicturesAndMeshes);
}

// The hook returns 1 for every write, while a real successful SavePicture returns 0. When
// StopAfterWriteError answers true, the save stops after the first failure: the _s map stays, but
// no project file is written. When it answers false, both failures are asked about and the save
// completes.
TEST(MorphProject, PictureWriteErrorsAskWhetherToGoOn) {
  ResetPictureTypes();
  TempDir dir;
  MorphSetup setup;
  FillSlot(setup.Source, 20, 10, 0);
  FillSlot(setup.Result, 20, 10, 0);
  const std::string project = (dir / "p.mpr").string();
  std::vector<std::string> asked;
  MorphProjectHooks hooks;
  hooks.SavePicture = [](const std::string&, const TPixelBuffer&, int) { return 1; };
  hooks.StopAfterWriteError = [&](const std::string& path) {
    asked.push_back(path);
    return true;
  };
  MorphProjectResult r = SaveMorphProject(project, setup, MorphSettings{}, hooks);
  EXPECT_EQ(r.Status, MorphProjectStatus::Stopped);
  EXPECT_EQ(asked.size(), 1u);
  EXPECT_TRUE(fs::exists(dir / "p_s.map"));  // what was written so far stays
  EXPECT_FALSE(fs::exists(project));

  hooks.StopAfterWriteError = [&](const std::string& path) {
    asked.push_back(path);
    return false;
  };
  asked.clear();
  r = SaveMorphProject(project, setup, MorphSettings{}, hooks);
  EXPECT_EQ(r.Status, MorphProjectStatus::Done);
  EXPECT_EQ(asked.size(), 2u);
  EXPECT_TRUE(fs::exists(project));
}

// The background is saved even with kind 0, as walk_f.bmp shows. On load, kind 0 clears the
// background slot. Frames comes back as 9, and the bmp extension is read as picture type 1.
TEST(MorphProject, LoadRestoresTheSetupAndIgnoresTheBackgroundOfKindZero) {
  ResetPictureTypes();
  TempDir dir;
  const std::string project = (dir / "walk.mpr").string();
  {
    MorphSetup setup;
    FillSlot(setup.Source, 20, 10, 0x100000);
    FillSlot(setup.Result, 30, 15, 0x200000);
    FillSlot(setup.Background, 8, 8, 0x300000);
    ASSERT_TRUE(NewMesh(setup.Result.Mesh, 4, 3, 30, 15));
    MorphSettings settings;
    settings.Frames = 9;
    settings.BackgroundKind = 0;
    ASSERT_EQ(SaveMorphProject(project, setup, settings).Status, MorphProjectStatus::Done);
    ASSERT_TRUE(fs::exists(dir / "walk_f.bmp"));
  }
  MorphSetup setup;
  FillSlot(setup.Background, 5, 5, 0);  // forgotten by a project of background kind 0
  MorphSettings settings;
  const MorphProjectResult r = LoadMorphProject(project, setup, settings);
  ASSERT_EQ(r.Status, MorphProjectStatus::Done);
  EXPECT_EQ(settings.Frames, 9u);
  EXPECT_EQ(settings.PictureType, 1);
  EXPECT_TRUE(setup.Source.Loaded && setup.Source.HasMesh && setup.Result.Loaded && setup.Result.HasMesh);
  EXPECT_EQ(setup.Source.Picture.Width, 20u);
  // This value comes from the FillSlot pattern for colour 0x200000 at x=4, y=3.
  EXPECT_EQ(PixelRow(setup.Result.Picture, 3)[4], 0x200304u);
  EXPECT_EQ(setup.Result.Mesh.W, 5u);
  EXPECT_EQ(setup.Result.LastFile, (dir / "walk_d.bmp").string());
  EXPECT_EQ(setup.Result.DisplayName, setup.Result.LastFile);
  EXPECT_FALSE(setup.Background.Loaded);
  EXPECT_TRUE(setup.Background.Picture.Empty());
}

// Settings.Frames is 77 and the source slot is a 6x6 "memory" picture, so any change made by a
// failed load would show.
TEST(MorphProject, LoadRefusesMissingAndMalformedFilesWithoutChange) {
  ResetPictureTypes();
  TempDir dir;
  const std::string project = (dir / "a.mpr").string();
  auto write = [&](const std::string& text) {
    WriteBytes(project, std::vector<uint8_t>(text.begin(), text.end()));
  };
  MorphSetup setup;
  FillSlot(setup.Source, 6, 6, 0x10);
  MorphSettings settings;
  settings.Frames = 77;

  // The seventh line is BackgroundKind 1, so _f is required too. All five missing files are
  // listed, maps first and then pictures.
  write("bmp\r\n5\r\n4\r\n1\r\n0\r\n1\r\n1\r\n0\r\n0\r\n");
  MorphProjectResult r = LoadMorphProject(project, setup, settings);
  EXPECT_EQ(r.Status, MorphProjectStatus::MissingFiles);
  const std::string b = (dir / "a").string();
  EXPECT_EQ(r.MissingFiles,
            (std::vector<std::string>{b + "_s.map", b + "_d.map", b + "_s.bmp", b + "_d.bmp", b + "_f.bmp"}));

  MorphMesh m;
  DefaultMesh(m, 6, 6);
  ASSERT_EQ(SaveMapFile(b + "_s.map", m), MorphFileStatus::Ok);
  WriteBytes(b + "_d.map", {2, 0, 2, 0, 1});  // truncated
  TPixelBuffer pic;
  ASSERT_TRUE(AllocPixelBuffer(pic, 6, 6, 10));
  ASSERT_EQ(SavePicture(b + "_s.bmp", pic, 1, false), 0);
  ASSERT_EQ(SavePicture(b + "_d.bmp", pic, 1, false), 0);
  FreePixelBuffer(pic);
  // Missing files are reported before the truncated _d map is even looked at.
  r = LoadMorphProject(project, setup, settings);
  EXPECT_EQ(r.Status, MorphProjectStatus::MissingFiles);
  EXPECT_EQ(r.MissingFiles, (std::vector<std::string>{b + "_f.bmp"}));
  // With BackgroundKind 0, _f is no longer needed. Loading then reaches _d.map, fails with
  // BadFormat and names that file.
  write("bmp\r\n5\r\n4\r\n1\r\n0\r\n1\r\n0\r\n0\r\n0\r\n");
  r = LoadMorphProject(project, setup, settings);
  EXPECT_EQ(r.Status, MorphProjectStatus::BadFormat);
  EXPECT_EQ(r.FailedPath, b + "_d.map");

  struct Case {
    const char* name;
    std::string text;
  } bad[] = {
      {"eight lines", "bmp\r\n5\r\n4\r\n1\r\n0\r\n1\r\n0\r\n0\r\n"},
      {"not a number", "bmp\r\n5\r\nfour\r\n1\r\n0\r\n1\r\n0\r\n0\r\n0\r\n"},
      {"trailing text", "bmp\r\n5\r\n4x\r\n1\r\n0\r\n1\r\n0\r\n0\r\n0\r\n"},
      {"path in the extension", "../../etc/x\r\n5\r\n4\r\n1\r\n0\r\n1\r\n0\r\n0\r\n0\r\n"},
      {"number too large", "bmp\r\n99999999999999999999\r\n4\r\n1\r\n0\r\n1\r\n0\r\n0\r\n0\r\n"},
  };
  for (const Case& c : bad) {
    write(c.text);
    EXPECT_EQ(LoadMorphProject(project, setup, settings).Status, MorphProjectStatus::BadFormat) << c.name;
  }
  EXPECT_EQ(LoadMorphProject((dir / "none.mpr").string(), setup, settings).Status,
            MorphProjectStatus::CannotOpen);
  // The setup and settings are untouched by all of this.
  EXPECT_EQ(settings.Frames, 77u);
  EXPECT_EQ(setup.Source.Picture.Width, 6u);
  EXPECT_EQ(setup.Source.DisplayName, "memory");
}

// Bare LF line ends, spaces and a plus sign are accepted. Out-of-range values are pulled in:
// Frames 0 becomes 1, Precision 11 becomes 10, Supersampling 500 becomes 100, Kind -3 becomes 0,
// Output 9 becomes 3, BackgroundKind 2 becomes 1 and Method 7 becomes 1. The extension keeps its
// case.
TEST(MorphProject, ParsingClampsNumbersAndLoadingAsksTheFitQuestion) {
  ResetPictureTypes();
  std::string ext;
  MorphSettings s;
  ASSERT_TRUE(ParseMorphProjectText("PNG\n0\n 11 \n+500\n-3\n9\n2\n305419896\n7", ext, s));
  EXPECT_EQ(ext, "PNG");
  EXPECT_EQ(s.Frames, 1u);
  EXPECT_EQ(s.Precision, 10u);
  EXPECT_EQ(s.Supersampling, 100u);
  EXPECT_EQ(s.Kind, 0u);
  EXPECT_EQ(s.Output, 3u);
  EXPECT_EQ(s.BackgroundKind, 1u);
  EXPECT_EQ(s.BackgroundColour, 0x345678u);  // 0x12345678 keeps its colour bytes
  EXPECT_EQ(s.Method, 1u);

  // A mesh reaching beyond its picture: Yes enlarges the source, No spreads the result's mesh.
  TempDir dir;
  const std::string b = (dir / "f").string();
  MorphMesh big;
  // A 40x30 mesh lies over 10x10 pictures, so the fit question comes up for both slots.
  ASSERT_TRUE(NewMesh(big, 2, 2, 40, 30));
  ASSERT_EQ(SaveMapFile(b + "_s.map", big), MorphFileStatus::Ok);
  ASSERT_EQ(SaveMapFile(b + "_d.map", big), MorphFileStatus::Ok);
  TPixelBuffer pic;
  ASSERT_TRUE(AllocPixelBuffer(pic, 10, 10, 10));
  ASSERT_EQ(SavePicture(b + "_s.xyz", pic, 1, false), 0);  // an extension no save type has
  ASSERT_EQ(SavePicture(b + "_d.xyz", pic, 1, false), 0);
  FreePixelBuffer(pic);
  const std::string text = "xyz\r\n5\r\n4\r\n1\r\n0\r\n1\r\n0\r\n0\r\n0\r\n";
  WriteBytes(b + ".mpr", std::vector<uint8_t>(text.begin(), text.end()));
  std::vector<int> asked;
  MorphProjectHooks hooks;
  hooks.LoadPicture = [](const std::string& path, TPixelBuffer& out) {
    // The files hold BMP data under another extension.
    fs::copy_file(path, path + ".bmp", fs::copy_options::overwrite_existing);
    return LoadPicture(path + ".bmp", out);
  };
  // The question is asked for slot 1 and then slot 2. Yes for slot 1 enlarges the source to 40x30
  // and clears its LastFile. No for slot 2 keeps the 10x10 result and fits its mesh inside, up to
  // x=9.
  hooks.EnlargeForMesh = [&](int slot) {
    asked.push_back(slot);
    return slot == 1;
  };
  MorphSetup setup;
  MorphSettings settings;
  ASSERT_EQ(LoadMorphProject(b + ".mpr", setup, settings, hooks).Status, MorphProjectStatus::Done);
  EXPECT_EQ(asked, (std::vector<int>{1, 2}));
  EXPECT_EQ(settings.PictureType, 1);  // unknown type taken as type 1
  EXPECT_EQ(setup.Source.Picture.Width, 40u);
  EXPECT_EQ(setup.Source.Picture.Height, 30u);
  EXPECT_TRUE(setup.Source.LastFile.empty());  // changed in memory
  EXPECT_EQ(setup.Result.Picture.Width, 10u);
  EXPECT_EQ(MeshExtent(setup.Result.Mesh).MaxX, 9u);
}
