/*
 * Reads and writes the two mesh map files, the project pictures and the nine-line project text,
 * and clears and moves the picture slots of a MorphSetup. Map bytes pass through EncodeMap and
 * DecodeMap, and LoadMapFile checks the declared size against the file length before it allocates.
 * SaveMorphProject writes both maps, then the pictures, skipping any already stored at its target
 * path, and the text last. LoadMorphProject parses the text, checks that every needed file exists,
 * reads everything into a fresh MorphSetup and asks the fit questions. Only then does it move the
 * slots into the caller's setup with TakeSlot. Hooks can replace picture reading and writing and
 * answer the questions.
 */
#include "tools/morph/morph_files.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "imaging/picture_io.h"
#include "imaging/picture_types.h"
#include "platform/native/replacing_file.h"

namespace fs = std::filesystem;

namespace {

// Project texts are nine short lines; anything longer is not a project.
constexpr std::streamoff MaxProjectText = 64 * 1024;

// An empty path or a filesystem error counts as absent, and a folder never counts as a file.
bool FileExists(const std::string& path) {
  std::error_code ec;
  return !path.empty() && fs::exists(fs::path(path), ec) && !fs::is_directory(fs::path(path), ec);
}

MorphFileStatus WriteWhole(const std::string& path, const void* data, size_t size) {
  return platform::WriteFileReplacing(fs::path(path), data, size) ? MorphFileStatus::Ok
                                                                  : MorphFileStatus::WriteFailed;
}

// Only ASCII letters change, so bytes of multibyte characters pass through untouched.
std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return s;
}

std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
  return s.substr(b, e - b);
}

// from_chars rejects a leading '+', so one is stripped after trimming spaces and tabs. The whole
// rest must parse: " +7\t" gives 7, while "12x", "" and values beyond int64 give false.
bool ParseInt(const std::string& line, int64_t& value) {
  std::string t = Trim(line);
  if (!t.empty() && t[0] == '+') t.erase(0, 1);
  if (t.empty()) return false;
  const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
  return ec == std::errc() && end == t.data() + t.size();
}

// Clamps in int64 before narrowing, so -5 becomes lo instead of wrapping to a huge unsigned value;
// Clamp(300, 1, 253) is 253.
uint32_t Clamp(int64_t v, uint32_t lo, uint32_t hi) { return uint32_t(std::clamp<int64_t>(v, lo, hi)); }

// An extension taken from a project names files beside the project: it may not lead elsewhere.
bool SafeExtension(const std::string& e) {
  if (e == "." || e == "..") return false;
  for (unsigned char c : e)
    if (c < 0x20 || c == '/' || c == '\\' || c == ':' || c == 0x7F) return false;
  return true;
}

// The picture record is copied and the source's then reset to empty before ClearSlot(source), so
// that call does not free the buffer target now holds. ClearSlot(target) runs first so target's
// old picture and mesh are freed, not leaked.
void TakeSlot(MorphPictureSlot& target, MorphPictureSlot& source) {
  ClearSlot(target);
  target.Picture = source.Picture;
  source.Picture = TPixelBuffer{};
  target.Loaded = source.Loaded;
  target.Mesh = std::move(source.Mesh);
  target.HasMesh = source.HasMesh;
  target.DisplayName = std::move(source.DisplayName);
  target.LastFile = std::move(source.LastFile);
  ClearSlot(source);
}

// Writes one picture of the project unless its file is already that picture.
bool WriteProjectPicture(MorphPictureSlot& slot, const std::string& path, int type,
                         const MorphProjectHooks& hooks, bool& stop) {
  // LastFile is set on every successful write, so saving the same project twice writes unchanged
  // pictures only once, unless their files were deleted meanwhile.
  if (slot.LastFile == path && FileExists(path)) return true;
  const int rc = hooks.SavePicture ? hooks.SavePicture(path, slot.Picture, type)
                                   : SavePicture(path, slot.Picture, type, false);
  if (rc == 0) {
    slot.LastFile = path;
    return true;
  }
  // Without a hook, any failed picture write stops the save.
  stop = hooks.StopAfterWriteError ? hooks.StopAfterWriteError(path) : true;
  return false;
}

// The buffer is reset first. A load that reports success but yields an empty or zero-sized picture
// counts as failure, and any partial buffer is freed, so the caller never keeps one.
bool ReadPicture(const std::string& path, TPixelBuffer& picture, const MorphProjectHooks& hooks) {
  picture = TPixelBuffer{};
  const bool ok = hooks.LoadPicture ? hooks.LoadPicture(path, picture) : LoadPicture(path, picture);
  if (ok && !picture.Empty() && picture.Width > 0 && picture.Height > 0) return true;
  if (!picture.Empty()) FreePixelBuffer(picture);
  picture = TPixelBuffer{};
  return false;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Map files

std::vector<uint8_t> EncodeMap(const MorphMesh& mesh) {
  // An empty mesh gives no bytes. Each 32-bit node is written as two 16-bit halves, low half
  // first, so the whole stream is little-endian; a 3 × 2 mesh gives 4 + 6 × 4 = 28 bytes, starting
  // 03 00 02 00.
  std::vector<uint8_t> bytes;
  if (mesh.Empty()) return bytes;
  bytes.reserve(4 + mesh.Nodes.size() * 4);
  auto put16 = [&](uint32_t v) {
    bytes.push_back(uint8_t(v));
    bytes.push_back(uint8_t(v >> 8));
  };
  put16(mesh.W);
  put16(mesh.H);
  for (uint32_t n : mesh.Nodes) {
    put16(n);
    put16(n >> 16);
  }
  return bytes;
}

// All checks come before the allocation, and the products are taken in 64 bits so they cannot
// overflow; a 2 × 2 map must be exactly 20 bytes. Nodes go into a local mesh, so the caller's mesh
// changes only on success.
bool DecodeMap(const uint8_t* data, size_t size, MorphMesh& mesh) {
  if (!data || size < 4) return false;
  const uint32_t w = data[0] | (uint32_t(data[1]) << 8), h = data[2] | (uint32_t(data[3]) << 8);
  if (w < 2 || h < 2 || uint64_t{w} * h > MaxMeshNodes || size != 4 + uint64_t{w} * h * 4) return false;
  MorphMesh read;
  if (!AllocMesh(read, w, h)) return false;
  const uint8_t* p = data + 4;
  for (uint32_t& n : read.Nodes) {
    n = p[0] | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
    p += 4;
  }
  mesh = std::move(read);
  return true;
}

MorphFileStatus SaveMapFile(const std::string& path, const MorphMesh& mesh) {
  if (mesh.Empty()) return MorphFileStatus::WriteFailed;
  const std::vector<uint8_t> bytes = EncodeMap(mesh);
  return WriteWhole(path, bytes.data(), bytes.size());
}

// The length comes from seeking to the end. Checking the 4-byte header against it first means a
// short or lying file is refused without allocating W × H × 4 bytes.
MorphFileStatus LoadMapFile(const std::string& path, MorphMesh& mesh) {
  std::ifstream in(fs::path(path), std::ios::binary);
  if (!in) return MorphFileStatus::CannotOpen;
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  in.seekg(0, std::ios::beg);
  if (size < 0) return MorphFileStatus::CannotOpen;
  uint8_t head[4];
  if (size < 4 || !in.read(reinterpret_cast<char*>(head), 4)) return MorphFileStatus::BadFormat;
  const uint64_t w = head[0] | (uint32_t(head[1]) << 8), h = head[2] | (uint32_t(head[3]) << 8);
  // Check the length against the header before reading (or allocating) the nodes.
  if (w < 2 || h < 2 || w * h > MaxMeshNodes || uint64_t(size) != 4 + w * h * 4)
    return MorphFileStatus::BadFormat;
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  std::copy(head, head + 4, bytes.begin());
  // The length already matched the header, so a failed read here is a read error rather than a
  // format error.
  if (!in.read(reinterpret_cast<char*>(bytes.data()) + 4, size - 4)) return MorphFileStatus::CannotOpen;
  return DecodeMap(bytes.data(), bytes.size(), mesh) ? MorphFileStatus::Ok : MorphFileStatus::BadFormat;
}

// ---------------------------------------------------------------------------------------------
// The setup

void ClearSlot(MorphPictureSlot& slot) {
  // Clearing LastFile means a picture put into this slot later is always written on the next save.
  if (!slot.Picture.Empty()) FreePixelBuffer(slot.Picture);
  slot.Picture = TPixelBuffer{};
  slot.Loaded = false;
  FreeMesh(slot.Mesh);
  slot.HasMesh = false;
  slot.DisplayName.clear();
  slot.LastFile.clear();
}

void MorphSetup::Close() {
  ClearSlot(Source);
  ClearSlot(Result);
  ClearSlot(Background);
}

// A failed enlargement falls through to RegularGrid, so it behaves like No. After a successful one
// the picture in memory differs from its file, so LastFile is cleared to make the next save write
// it.
void ApplyFitAnswer(MorphPictureSlot& slot, bool enlarge) {
  if (enlarge && EnlargePictureForMesh(slot.Mesh, slot.Picture)) {
    slot.LastFile.clear();
    return;
  }
  RegularGrid(slot.Mesh, slot.Picture.Width, slot.Picture.Height);
}

// ---------------------------------------------------------------------------------------------
// Project files

std::string MorphProjectBase(const std::string& path) {
  // "dir/p.mpr" gives "dir/p"; a path with no extension is returned unchanged.
  fs::path p(path);
  if (!p.has_extension()) return path;
  return p.replace_extension().string();
}

// An out-of-range type falls back to 1. The first line is the save type's name as it stands, and
// the colour is cut to 24 bits, so 0xFF112233 is written as 1122867.
std::string MorphProjectText(const MorphSettings& s) {
  int type = s.PictureType;
  if (type < 1 || type > SaveTypeCount()) type = 1;
  std::string text = SaveType(type).Name + "\r\n";
  for (uint32_t v : {s.Frames, s.Precision, s.Supersampling, s.Kind, s.Output, s.BackgroundKind,
                     s.BackgroundColour & 0xFFFFFFu, s.Method})
    text += std::to_string(v) + "\r\n";
  return text;
}

// Splits at LF, dropping one trailing CR per line, and stops after nine lines, so anything after
// the ninth is ignored. Fewer than nine gives false.
bool ParseMorphProjectText(const std::string& text, std::string& extension, MorphSettings& settings) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size() && lines.size() < 9) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    start = end + 1;
  }
  if (lines.size() < 9) return false;
  if (!SafeExtension(lines[0])) return false;
  int64_t v[8];
  for (int i = 0; i < 8; ++i)
    if (!ParseInt(lines[i + 1], v[i])) return false;
  extension = lines[0];
  // Working on a copy leaves settings untouched when a check fails, and keeps the caller's
  // PictureType, which the text does not hold.
  MorphSettings s = settings;
  s.Frames = Clamp(v[0], 1, 253);
  s.Precision = Clamp(v[1], 1, 10);
  s.Supersampling = Clamp(v[2], 1, 100);
  s.Kind = Clamp(v[3], 0, 1);
  s.Output = Clamp(v[4], 0, 3);
  s.BackgroundKind = Clamp(v[5], 0, 1);
  // Not clamped but wrapped and masked: -1 becomes 0xFFFFFF.
  s.BackgroundColour = uint32_t(uint64_t(v[6])) & 0xFFFFFFu;
  s.Method = Clamp(v[7], 0, 1);
  settings = s;
  return true;
}

MorphProjectResult SaveMorphProject(const std::string& path, MorphSetup& setup, const MorphSettings& settings,
                                    const MorphProjectHooks& hooks) {
  MorphProjectResult result;
  // Both the source and the result need a loaded picture and a non-empty mesh; the background is
  // optional.
  if (!setup.Source.Loaded || !setup.Result.Loaded || !setup.Source.HasMesh || !setup.Result.HasMesh ||
      setup.Source.Mesh.Empty() || setup.Result.Mesh.Empty() || setup.Source.Picture.Empty() ||
      setup.Result.Picture.Empty()) {
    result.Status = MorphProjectStatus::NeedPicturesAndMeshes;
    return result;
  }
  int type = settings.PictureType;
  if (type < 1 || type > SaveTypeCount()) type = 1;
  const std::string base = MorphProjectBase(path);
  // File names use the lower-case extension, while the project text keeps the save type's name as
  // it stands.
  const std::string ext = Lower(SaveType(type).Name);

  // Any map write failure ends the save before pictures or text are written.
  for (auto [slot, suffix] : {std::pair{&setup.Source, "_s.map"}, std::pair{&setup.Result, "_d.map"}}) {
    if (SaveMapFile(base + suffix, slot->Mesh) != MorphFileStatus::Ok) {
      result.Status = MorphProjectStatus::WriteFailed;
      result.FailedPath = base + suffix;
      return result;
    }
  }
  std::vector<std::pair<MorphPictureSlot*, const char*>> pictures = {{&setup.Source, "_s."},
                                                                     {&setup.Result, "_d."}};
  // The background is written whenever it is loaded, whatever the background kind setting says.
  if (setup.Background.Loaded && !setup.Background.Picture.Empty())
    pictures.push_back({&setup.Background, "_f."});
  for (auto [slot, suffix] : pictures) {
    bool stop = false;
    // A failed picture write that the hook chooses not to stop on is skipped; the save goes on,
    // and the status can still end up Done.
    if (!WriteProjectPicture(*slot, base + suffix + ext, type, hooks, stop) && stop) {
      result.Status = MorphProjectStatus::Stopped;
      result.FailedPath = base + suffix + ext;
      return result;
    }
  }
  // The text is written last and records the type actually used, so an out-of-range setting is
  // stored as 1.
  MorphSettings written = settings;
  written.PictureType = type;
  const std::string text = MorphProjectText(written);
  if (WriteWhole(base + ".mpr", text.data(), text.size()) != MorphFileStatus::Ok) {
    result.Status = MorphProjectStatus::WriteFailed;
    result.FailedPath = base + ".mpr";
  }
  return result;
}

MorphProjectResult LoadMorphProject(const std::string& path, MorphSetup& setup, MorphSettings& settings,
                                    const MorphProjectHooks& hooks) {
  MorphProjectResult result;
  std::string text;
  {
    std::ifstream in(fs::path(path), std::ios::binary);
    if (!in) {
      result.Status = MorphProjectStatus::CannotOpen;
      return result;
    }
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    in.seekg(0, std::ios::beg);
    // The size cap keeps a large unrelated file from being read whole; a negative tellg means the
    // stream failed.
    if (size < 0 || size > MaxProjectText) {
      result.Status = size < 0 ? MorphProjectStatus::CannotOpen : MorphProjectStatus::BadFormat;
      return result;
    }
    text.resize(size_t(size));
    if (!in.read(text.data(), size)) {
      result.Status = MorphProjectStatus::CannotOpen;
      return result;
    }
  }
  std::string ext;
  MorphSettings read = settings;
  if (!ParseMorphProjectText(text, ext, read)) {
    result.Status = MorphProjectStatus::BadFormat;
    result.FailedPath = path;
    return result;
  }
  // Type 0 (an extension no save type has) is taken as type 1, as everywhere else.
  read.PictureType = SaveTypeIndex("x." + ext);
  if (read.PictureType < 1 || read.PictureType > SaveTypeCount()) read.PictureType = 1;

  const std::string base = MorphProjectBase(path);
  const bool withBackground = read.BackgroundKind == 1;
  // The order matters: indices 0 and 1 are the maps, 2 and 3 the pictures, and 4 the background,
  // which the loading loop below relies on.
  std::vector<std::string> needed = {base + "_s.map", base + "_d.map", base + "_s." + ext,
                                     base + "_d." + ext};
  if (withBackground) needed.push_back(base + "_f." + ext);
  // Every missing file is collected, so the caller can report them all at once.
  for (const std::string& file : needed)
    if (!FileExists(file)) result.MissingFiles.push_back(file);
  if (!result.MissingFiles.empty()) {
    result.Status = MorphProjectStatus::MissingFiles;
    return result;
  }

  // Everything is read into fresh slots first; the setup changes only when all of it succeeded.
  MorphSetup fresh;
  // On any early return the destructor of fresh frees whatever was already loaded, and setup is
  // left as it was.
  MorphPictureSlot* slots[2] = {&fresh.Source, &fresh.Result};
  for (int i = 0; i < 2; ++i) {
    const MorphFileStatus map = LoadMapFile(needed[i], slots[i]->Mesh);
    if (map != MorphFileStatus::Ok) {
      result.Status =
          map == MorphFileStatus::BadFormat ? MorphProjectStatus::BadFormat : MorphProjectStatus::CannotOpen;
      result.FailedPath = needed[i];
      return result;
    }
    slots[i]->HasMesh = true;
    if (!ReadPicture(needed[2 + i], slots[i]->Picture, hooks)) {
      result.Status = MorphProjectStatus::LoadFailed;
      result.FailedPath = needed[2 + i];
      return result;
    }
    slots[i]->Loaded = true;
    slots[i]->DisplayName = slots[i]->LastFile = needed[2 + i];
  }
  if (withBackground) {
    if (!ReadPicture(needed[4], fresh.Background.Picture, hooks)) {
      result.Status = MorphProjectStatus::LoadFailed;
      result.FailedPath = needed[4];
      return result;
    }
    fresh.Background.Loaded = true;
    fresh.Background.DisplayName = fresh.Background.LastFile = needed[4];
  }
  for (int i = 0; i < 2; ++i) {
    MorphPictureSlot& slot = *slots[i];
    if (!MeshFitsPicture(slot.Mesh, slot.Picture.Width, slot.Picture.Height))
      ApplyFitAnswer(slot, hooks.EnlargeForMesh ? hooks.EnlargeForMesh(i + 1) : false);
  }
  TakeSlot(setup.Source, fresh.Source);
  TakeSlot(setup.Result, fresh.Result);
  // When the project has no background picture, fresh.Background is empty, so this clears any
  // background the setup held before.
  TakeSlot(setup.Background, fresh.Background);
  settings = read;
  return result;
}
