// PictureInfoText over 2 000 small files of each kind (JPEG with an EXIF-sized first segment, BMP,
// PNG, GIF, TIFF), against opening and reading the first 64 bytes of the same files, measured in
// the same run. The files are written once to the temporary folder and removed at exit.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "imaging/format_info.h"

namespace fs = std::filesystem;

namespace {

constexpr int kFiles = 2000;

std::vector<uint8_t> JpegBytes() {
  // FF D8 opens the file; the APP1 length 0x1000 counts its own two bytes, so the segment ends at
  // byte 4 + 4096 = 4100, where the resize stops.
  std::vector<uint8_t> b = {0xFF, 0xD8, 0xFF, 0xE1, 0x10, 0x00};  // a 4 KB APP1 segment
  b.resize(4 + 0x1000, 0);
  for (uint8_t m : {0xDB, 0xDB}) {
    // Two DQT segments of length 0x43 = 67: two length bytes plus 0x41 bytes of filler.
    b.insert(b.end(), {0xFF, m, 0x00, 0x43});
    b.resize(b.size() + 0x41, 1);
  }
  // SOF0 of length 0x11 = 17: precision 8, height 0x0BB8 = 3000, width 0x0FA0 = 4000, 3
  // components; the 9 bytes added next are the 3 bytes for each component, giving 2 + 1 + 2 + 2 +
  // 1 + 9 = 17.
  b.insert(b.end(), {0xFF, 0xC0, 0x00, 0x11, 0x08, 0x0B, 0xB8, 0x0F, 0xA0, 0x03});
  b.resize(b.size() + 9 + 2000, 0);
  return b;
}

std::vector<uint8_t> Header(const char* kind) {
  std::vector<uint8_t> b(512, 0);
  const std::string k = kind;
  if (k == "bmp") {
    // BMP fields are little-endian: info header size 40, width 0x0280 = 640 at offset 18, height
    // 0x01E0 = 480 at 22, 24 bits per pixel at 28.
    b[0] = 'B', b[1] = 'M', b[14] = 40, b[18] = 0x80, b[19] = 2, b[22] = 0xE0, b[23] = 1, b[28] = 24;
  } else if (k == "png") {
    // The PNG signature, then an IHDR of length 13 with big-endian width 640 and height 480, bit
    // depth 8, colour type 6.
    const uint8_t h[] = {0x89, 'P', 'N', 'G', 13, 10, 26,   10, 0, 0, 0,    13, 'I',
                         'H',  'D', 'R', 0,   0,  2,  0x80, 0,  0, 1, 0xE0, 8,  6};
    std::copy(std::begin(h), std::end(h), b.begin());
  } else if (k == "gif") {
    const uint8_t h[] = {'G', 'I', 'F', '8', '9', 'a', 0x80, 2, 0xE0, 1, 0xF7};
    std::copy(std::begin(h), std::end(h), b.begin());
  } else if (k == "tif") {
    // Little-endian TIFF with its first IFD at offset 8: three SHORT entries, width (0x100) 640,
    // height (0x101) 480, photometric (0x106) 2; the zero fill after them reads as a next-IFD
    // offset of 0.
    const uint8_t h[] = {'I', 'I', 42, 0, 8, 0, 0, 0,    3, 0, 0, 1, 3, 0, 1, 0, 0, 0, 0x80, 2, 0, 0, 1,
                         1,   3,   0,  1, 0, 0, 0, 0xE0, 1, 0, 0, 6, 1, 3, 0, 1, 0, 0, 0,    2, 0, 0, 0};
    std::copy(std::begin(h), std::end(h), b.begin());
  }
  return b;
}

struct Files {
  Files() {
    dir = fs::temp_directory_path() / ("orv-info-bench-" + std::to_string(std::random_device{}()));
    fs::create_directories(dir);
    const std::vector<uint8_t> jpeg = JpegBytes();
    for (const char* kind : {"jpg", "bmp", "png", "gif", "tif"}) {
      const std::vector<uint8_t> bytes = std::string(kind) == "jpg" ? jpeg : Header(kind);
      for (int i = 0; i < kFiles; ++i) {
        const fs::path p = dir / (std::to_string(i) + "." + kind);
        std::ofstream(p, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        (std::string(kind) == "jpg" ? jpegs : mixed).push_back(p.string());
      }
    }
  }
  ~Files() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  fs::path dir;
  std::vector<std::string> jpegs, mixed;
};

Files& TheFiles() {
  static Files files;
  return files;
}

void Run(benchmark::State& state, const std::vector<std::string>& names) {
  size_t ok = 0;
  for (auto _ : state) {
    for (const std::string& n : names) ok += !PictureInfoText(n).empty();
  }
  // The count is checked after the loop, so the check is not timed; any file with empty text fails
  // the whole benchmark.
  if (ok != names.size() * state.iterations()) state.SkipWithError("a file was not recognised");
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * names.size()));
}

void BM_PeerOpenRead64(benchmark::State& state) {
  const auto& names = TheFiles().jpegs;
  for (auto _ : state) {
    for (const std::string& n : names) {
      char buf[64];
      std::FILE* f = std::fopen(n.c_str(), "rb");
      benchmark::DoNotOptimize(std::fread(buf, 1, sizeof buf, f));
      std::fclose(f);
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * names.size()));
}

void BM_PictureInfoJpegWalk(benchmark::State& state) {
  SetJpegSofHint(0);
  for (auto _ : state) {
    for (const std::string& n : TheFiles().jpegs) {
      // Clearing the hint before every call makes each file walk its markers; Run never clears it,
      // so there the hint stays as earlier calls leave it.
      SetJpegSofHint(0);  // every file walks its markers
      benchmark::DoNotOptimize(PictureInfoText(n));
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * TheFiles().jpegs.size()));
}

void BM_PictureInfoJpegHint(benchmark::State& state) { Run(state, TheFiles().jpegs); }
void BM_PictureInfoMixed(benchmark::State& state) { Run(state, TheFiles().mixed); }

}  // namespace

BENCHMARK(BM_PeerOpenRead64)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PictureInfoJpegWalk)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PictureInfoJpegHint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PictureInfoMixed)->Unit(benchmark::kMillisecond);
