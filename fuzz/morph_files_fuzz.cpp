// libFuzzer target: the morph map reader and the project reader over arbitrary bytes.
//
// The bytes are read as a map (in memory and from a file; a map that reads must write back to the
// same bytes) and as a project text (in memory, and from a file beside a complete set of maps and
// BMP pictures, so that a text naming "bmp" loads a whole setup).
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "imaging/picture_io.h"
#include "tools/morph/morph_files.h"

namespace {

std::filesystem::path Folder() {
  static const std::filesystem::path folder = [] {
    std::filesystem::path f =
        std::filesystem::temp_directory_path() / ("orv_morph_fuzz_" + std::to_string(getpid()));
    std::filesystem::create_directories(f);
    MorphMesh m;
    NewMesh(m, 2, 2, 8, 8);
    SaveMapFile((f / "p_s.map").string(), m);
    SaveMapFile((f / "p_d.map").string(), m);
    TPixelBuffer pic;
    AllocPixelBuffer(pic, 6, 5, 10);
    for (const char* name : {"p_s.bmp", "p_d.bmp", "p_f.bmp"})
      SavePicture((f / name).string(), pic, 1, false);
    FreePixelBuffer(pic);
    return f;
  }();
  return folder;
}

void WriteFile(const std::filesystem::path& path, const uint8_t* data, size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::filesystem::path folder = Folder();

  MorphMesh mesh;
  if (DecodeMap(data, size, mesh)) {
    const std::vector<uint8_t> again = EncodeMap(mesh);
    if (again.size() != size || !std::equal(again.begin(), again.end(), data)) std::abort();
  }
  WriteFile(folder / "any.map", data, size);
  LoadMapFile((folder / "any.map").string(), mesh);

  const std::string text(reinterpret_cast<const char*>(data), size);
  std::string ext;
  MorphSettings settings;
  if (ParseMorphProjectText(text, ext, settings)) {
    // What was read writes back to a text that reads the same.
    std::string ext2;
    MorphSettings again;
    if (!ParseMorphProjectText(MorphProjectText(settings), ext2, again) || again.Frames != settings.Frames ||
        again.BackgroundColour != settings.BackgroundColour || again.Method != settings.Method)
      std::abort();
  }
  WriteFile(folder / "p.mpr", data, size);
  MorphSetup setup;
  LoadMorphProject((folder / "p.mpr").string(), setup, settings);
  return 0;
}
