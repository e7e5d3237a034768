// The two-core reduced JPEG decode gives the same bytes as libjpeg-turbo alone, on every sampling,
// size, quality and scale, wherever its second half starts, and on damaged files.
#include "imaging/jpeg_codec.h"
#include "imaging/jpeg_parallel.h"

// clang-format off
#include <cstdio>
#include <jpeglib.h>
// clang-format on

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/common/test_support.h"

namespace {

struct TSampling {
  const char* Name;
  int Components;  // 1 (grey), 3 (RGB, written as YCbCr) or 4 (CMYK)
  int H0, V0;      // the first component's sampling factors (the others are 1 × 1)
};

// A picture of ramps, edges and noise, so that the entropy data has every kind of code.
std::vector<uint8_t> Encode(int w, int h, const TSampling& s, int quality, int restartRows = 0,
                            int restartMcus = 0) {
  std::vector<uint8_t> pixels(static_cast<size_t>(w) * h * s.Components);
  uint32_t seed = 7;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < s.Components; ++c) {
        seed = seed * 1664525u + 1013904223u;
        const int noise = static_cast<int>(seed >> 27);
        const int edge = ((x / 37 + y / 23) & 1) ? 90 : 0;
        const int v = (c == 0 ? x * 255 / w : c == 1 ? y * 255 / h : (x + y) & 255) / 2 + edge + noise;
        pixels[(static_cast<size_t>(y) * w + x) * s.Components + c] = static_cast<uint8_t>(v > 255 ? 255 : v);
      }
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* mem = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &mem, &size);
  c.image_width = static_cast<JDIMENSION>(w);
  c.image_height = static_cast<JDIMENSION>(h);
  c.input_components = s.Components;
  c.in_color_space = s.Components == 1 ? JCS_GRAYSCALE : s.Components == 3 ? JCS_RGB : JCS_CMYK;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, quality, TRUE);
  c.comp_info[0].h_samp_factor = s.H0;
  c.comp_info[0].v_samp_factor = s.V0;
  c.restart_in_rows = restartRows;
  c.restart_interval = static_cast<unsigned>(restartMcus);
  jpeg_start_compress(&c, TRUE);
  while (c.next_scanline < c.image_height) {
    JSAMPROW row = &pixels[static_cast<size_t>(c.next_scanline) * w * s.Components];
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  std::vector<uint8_t> out(mem, mem + size);
  std::free(mem);
  return out;
}

TJpegDecodeOptions Options(unsigned scale, bool best, bool parallel, double split = -1) {
  TJpegDecodeOptions o;
  o.BestQuality = best;
  o.Parallel = parallel;
  o.ParallelFromBytes = 0;
  o.ParallelSplit = split;
  o.NeededSize = [scale](uint32_t w, uint32_t h, uint32_t& nw, uint32_t& nh) {
    nw = (w + scale - 1) / scale;
    nh = (h + scale - 1) / scale;
  };
  return o;
}

struct TOutcome {
  bool Ok = false;
  TJpegDecodeInfo Info;
  std::vector<uint8_t> Pixels;
  uint32_t Width = 0, Height = 0;
};

TOutcome Load(const std::vector<uint8_t>& file, const TJpegDecodeOptions& o) {
  TOutcome r;
  TPixelBuffer b;
  r.Ok = LoadJpegScaledFromMemory(file.data(), file.size(), b, o, &r.Info);
  if (r.Ok) {
    r.Width = b.Width;
    r.Height = b.Height;
    r.Pixels.assign(b.Pixels, b.Pixels + static_cast<size_t>(b.Width) * b.Height * 4);
    FreePixelBuffer(b);
  }
  return r;
}

// Decodes with and without the second core; true when both give the same result.
::testing::AssertionResult SameAsLibjpeg(const std::vector<uint8_t>& file, unsigned scale, bool best,
                                         double split = -1, TJpegDecodeInfo* info = nullptr) {
  const TOutcome plain = Load(file, Options(scale, best, false));
  const TOutcome two = Load(file, Options(scale, best, true, split));
  if (info) *info = two.Info;
  if (plain.Ok != two.Ok) return ::testing::AssertionFailure() << "ok " << plain.Ok << " vs " << two.Ok;
  if (plain.Width != two.Width || plain.Height != two.Height)
    return ::testing::AssertionFailure()
           << "size " << plain.Width << "x" << plain.Height << " vs " << two.Width << "x" << two.Height;
  for (size_t i = 0; i < plain.Pixels.size(); ++i)
    if (plain.Pixels[i] != two.Pixels[i])
      return ::testing::AssertionFailure()
             << "first difference at byte " << i << " of " << plain.Pixels.size();
  return ::testing::AssertionSuccess();
}

const TSampling kSamplings[] = {
    {"4:4:4", 3, 1, 1}, {"4:2:2", 3, 2, 1}, {"4:2:0", 3, 2, 2}, {"4:4:0", 3, 1, 2},
    {"4:1:1", 3, 4, 1}, {"grey", 1, 1, 1},  {"CMYK", 4, 1, 1},
};

TEST(JpegParallel, EverySamplingSizeQualityAndScaleGivesLibjpegsBytes) {
  struct TSize {
    int W, H;
  };
  // Sizes off the MCU grid in both directions, and one narrower than two MCUs.
  const TSize sizes[] = {{1001, 777}, {640, 480}, {27, 1500}};
  int lowerRowsOnWorker = 0;
  for (const TSampling& s : kSamplings)
    for (const TSize& size : sizes)
      for (int quality : {60, 95}) {
        const auto file = Encode(size.W, size.H, s, quality);
        for (unsigned scale : {2u, 4u, 8u})
          for (bool best : {true, false}) {
            TJpegDecodeInfo info;
            EXPECT_TRUE(SameAsLibjpeg(file, scale, best, -1, &info))
                << s.Name << " " << size.W << "x" << size.H << " q" << quality << " 1/" << scale
                << (best ? " best" : " fast");
            EXPECT_TRUE(info.ParallelEntropy) << s.Name << " " << size.W << "x" << size.H;
            lowerRowsOnWorker += info.ParallelLowerRows > 0 ? 1 : 0;
          }
      }
  // Some of these decodes give their lower rows on the second core too, so both ways are compared.
  // How many depends on the scheduling: a second core that falls behind is taken over by the first.
  EXPECT_GT(lowerRowsOnWorker, 0);
}

TEST(JpegParallel, TheHalvesMeetWhereverTheSecondStarts) {
  const auto file = Encode(1203, 901, kSamplings[2], 90);
  // 0 starts in step with the first half; the others start inside codes and blocks, and near the
  // very end, where the second half may find nothing to join.
  int joined = 0;
  for (double split : {0.0, 0.001, 0.13, 0.5, 0.77, 0.999, 1.0}) {
    TJpegDecodeInfo info;
    EXPECT_TRUE(SameAsLibjpeg(file, 2, true, split, &info)) << split;
    EXPECT_TRUE(info.ParallelEntropy) << split;
    joined += info.ParallelJoined ? 1 : 0;
    if (split == 0.0) {
      EXPECT_TRUE(info.ParallelJoined);
    }
  }
  EXPECT_GE(joined, 4);
}

// The second half stopping short (as at its storage limit): the first half takes what it stored
// and decodes on from where that ends, with and without restart markers.
TEST(JpegParallel, ASecondHalfThatStopsShortIsTakenOverWhereItEnds) {
  const auto plain = Encode(1203, 901, kSamplings[2], 90);
  const auto restarts = Encode(1203, 901, kSamplings[0], 90, 0, 9);
  for (const auto* file : {&plain, &restarts})
    for (size_t mcus : {size_t{1}, size_t{37}, size_t{1500}})
      for (double split : {0.0, 0.3, 0.6}) {
        TJpegDecodeOptions two = Options(4, true, true, split);
        two.ParallelTrailMcus = mcus;
        const TOutcome a = Load(*file, Options(4, true, false));
        const TOutcome b = Load(*file, two);
        const char* name = file == &plain ? "plain" : "restarts";
        ASSERT_TRUE(a.Ok && b.Ok) << name;
        EXPECT_TRUE(a.Pixels == b.Pixels) << name << " " << mcus << " MCUs from " << split;
        EXPECT_TRUE(b.Info.ParallelEntropy);
        // The halves still meet; the worker gives no rows it has no MCUs for.
        if (split == 0.0) {
          EXPECT_TRUE(b.Info.ParallelJoined) << name << " " << mcus;
        }
        EXPECT_EQ(b.Info.ParallelLowerRows, 0u) << name << " " << mcus << " MCUs from " << split;
      }
}

// Pictures big enough for the scratch memory to be kept between decodes: a decode after another
// gets memory holding the first one's data, and must give its own bytes.
TEST(JpegParallel, DecodesOneAfterAnotherGiveLibjpegsBytes) {
  const auto first = Encode(2600, 1900, kSamplings[0], 97);
  const auto second = Encode(2500, 1800, kSamplings[2], 95);
  ASSERT_GT(first.size(), size_t{3} << 20);
  for (const auto* file : {&first, &second, &first})
    for (unsigned scale : {2u, 8u})
      EXPECT_TRUE(SameAsLibjpeg(*file, scale, true)) << file->size() << " 1/" << scale;
}

TEST(JpegParallel, OtherFilesAreLeftToLibjpeg) {
  struct TCase {
    const char* Name;
    std::vector<uint8_t> File;
    unsigned Scale;
  };
  std::vector<TCase> cases;
  cases.push_back({"full size", Encode(800, 600, kSamplings[2], 90), 1});
  {
    // Progressive.
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* mem = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &mem, &size);
    c.image_width = 400;
    c.image_height = 300;
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_simple_progression(&c);
    jpeg_start_compress(&c, TRUE);
    std::vector<uint8_t> row(400 * 3);
    for (size_t i = 0; i < row.size(); ++i) row[i] = static_cast<uint8_t>(i * 7);
    while (c.next_scanline < c.image_height) {
      JSAMPROW r = row.data();
      jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    cases.push_back({"progressive", std::vector<uint8_t>(mem, mem + size), 2});
    std::free(mem);
  }
  for (const TCase& c : cases) {
    TJpegDecodeInfo info;
    EXPECT_TRUE(SameAsLibjpeg(c.File, c.Scale, true, -1, &info)) << c.Name;
    EXPECT_FALSE(info.ParallelEntropy) << c.Name;
  }
}

TEST(JpegParallel, CancelledDecodeGivesNothing) {
  const auto file = Encode(1001, 777, kSamplings[2], 90);
  std::atomic<bool> cancel{true};
  TJpegDecodeOptions o = Options(2, true, true);
  o.Cancel = &cancel;
  TPixelBuffer b;
  EXPECT_FALSE(LoadJpegScaledFromMemory(file.data(), file.size(), b, o));
  EXPECT_TRUE(b.Empty());
}

TEST(JpegParallel, RestartIntervalsGiveLibjpegsBytes) {
  struct TCase {
    const TSampling& Sampling;
    int Rows, Mcus;  // the restart interval, in MCU rows or in MCUs
  };
  const TCase cases[] = {
      {kSamplings[2], 1, 0}, {kSamplings[2], 0, 7},  {kSamplings[1], 0, 1},
      {kSamplings[5], 3, 0}, {kSamplings[0], 0, 50},
  };
  for (const TCase& c : cases) {
    const auto file = Encode(1001, 777, c.Sampling, 90, c.Rows, c.Mcus);
    for (unsigned scale : {2u, 4u, 8u})
      for (double split : {-1.0, 0.0, 0.999}) {
        TJpegDecodeInfo info;
        EXPECT_TRUE(SameAsLibjpeg(file, scale, true, split, &info))
            << c.Sampling.Name << " every " << c.Rows << " rows / " << c.Mcus << " MCUs, 1/" << scale
            << " at " << split;
        EXPECT_TRUE(info.ParallelEntropy);
        if (split == -1.0) {
          EXPECT_TRUE(info.ParallelJoined) << c.Sampling.Name;
        }
      }
  }
}

// The offset of each restart marker in the file.
std::vector<size_t> RestartMarkers(const std::vector<uint8_t>& f) {
  std::vector<size_t> at;
  for (size_t i = 0; i + 1 < f.size(); ++i)
    if (f[i] == 0xFF && f[i + 1] >= 0xD0 && f[i + 1] <= 0xD7) at.push_back(i);
  return at;
}

TEST(JpegParallel, DamagedRestartMarkersGiveWhatLibjpegGives) {
  const auto good = Encode(1001, 777, kSamplings[2], 90, 1);
  const auto markers = RestartMarkers(good);
  ASSERT_GT(markers.size(), 20u);
  const size_t mid = markers[markers.size() / 2], late = markers[markers.size() - 3];
  struct TCase {
    const char* Name;
    std::vector<uint8_t> File;
  };
  std::vector<TCase> cases;
  for (size_t at : {mid, late}) {
    auto wrong = good;
    wrong[at + 1] = static_cast<uint8_t>(0xD0 + ((wrong[at + 1] - 0xD0 + 3) % 8));  // out of order
    cases.push_back({"wrong number", wrong});
    auto gone = good;
    gone.erase(gone.begin() + static_cast<std::ptrdiff_t>(at),
               gone.begin() + static_cast<std::ptrdiff_t>(at) + 2);
    cases.push_back({"missing marker", gone});
    auto extra = good;
    extra.insert(extra.begin() + static_cast<std::ptrdiff_t>(at), {0x12, 0x34});  // bytes before a marker
    cases.push_back({"extra bytes", extra});
    auto early = good;
    early[at - 40] = 0xFF;  // a marker where the interval's data should still run
    early[at - 39] = 0xD0;
    cases.push_back({"early marker", early});
  }
  for (const TCase& c : cases)
    for (unsigned scale : {2u, 8u})
      EXPECT_TRUE(SameAsLibjpeg(c.File, scale, true)) << c.Name << " 1/" << scale;
}

// Position of the first byte of entropy data (after the SOS segment).
size_t ScanDataStart(const std::vector<uint8_t>& f) {
  for (size_t i = 2; i + 3 < f.size();) {
    if (f[i] != 0xFF) return 0;
    const size_t len = (size_t{f[i + 2]} << 8) | f[i + 3];
    if (f[i + 1] == 0xDA) return i + 2 + len;
    i += 2 + len;
  }
  return 0;
}

TEST(JpegParallel, DamagedDataGivesWhatLibjpegGives) {
  const auto good = Encode(1001, 777, kSamplings[2], 90);
  const size_t start = ScanDataStart(good);
  ASSERT_GT(start, 0u);
  const size_t data = good.size() - 2 - start;
  struct TCase {
    const char* Name;
    std::vector<uint8_t> File;
  };
  std::vector<TCase> cases;
  for (double at : {0.1, 0.6, 0.95}) {
    auto cut = good;
    cut.resize(start + static_cast<size_t>(data * at));  // truncated: runs into the end
    cases.push_back({"truncated", cut});
    auto marker = good;
    const size_t p = start + static_cast<size_t>(data * at);
    marker[p] = 0xFF;  // a premature marker in the data
    marker[p + 1] = 0xD9;
    cases.push_back({"premature end marker", marker});
    auto flipped = good;
    for (int i = 0; i < 40; ++i) flipped[p + i * 97] ^= static_cast<uint8_t>(1 << (i % 8));
    cases.push_back({"flipped bits", flipped});
    auto fill = good;  // a fill byte before a stuffed 0xFF: libjpeg-turbo decodes it its own way
    for (size_t i = p; i + 1 < fill.size(); ++i)
      if (fill[i] == 0xFF && fill[i + 1] == 0) {
        fill.insert(fill.begin() + static_cast<std::ptrdiff_t>(i), 0xFF);
        break;
      }
    cases.push_back({"fill byte", fill});
    auto ones = good;
    for (size_t i = p; i < p + 64; ++i) ones[i] = 0xFE;  // long runs of ones: codes no table has
    cases.push_back({"bad codes", ones});
  }
  for (const TCase& c : cases)
    for (unsigned scale : {2u, 8u})
      EXPECT_TRUE(SameAsLibjpeg(c.File, scale, true)) << c.Name << " 1/" << scale;
}

TEST(JpegParallel, CorporaGiveLibjpegsBytes) {
  ORV_REQUIRE_CORPUS("jpeg-bad");
  int files = 0;
  for (const auto& sub : std::filesystem::directory_iterator(orvtest::CorporaDir())) {
    if (!sub.is_directory()) continue;
    for (const auto& e : std::filesystem::recursive_directory_iterator(sub.path())) {
      const std::string ext = e.path().extension().string();
      if (!e.is_regular_file() || (ext != ".jpg" && ext != ".jpeg" && ext != ".JPG")) continue;
      std::ifstream in(e.path(), std::ios::binary);
      const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      ++files;
      for (unsigned scale : {2u, 4u, 8u})
        EXPECT_TRUE(SameAsLibjpeg(file, scale, true)) << e.path() << " 1/" << scale;
    }
  }
  EXPECT_GT(files, 0);
}

}  // namespace

// Scratch blocks of a huge page or more start on one, fresh or kept: only whole aligned huge pages of
// a mapping get them, and 4 KB pages make the first touch of fresh memory many times dearer.
TEST(JpegParallel, LargeScratchBlocksStartOnAHugePage) {
  for (size_t size : {size_t{2} << 20, size_t{5000000}, size_t{9} << 20}) {
    for (int round = 0; round < 2; ++round) {  // the second comes from the kept mappings
      TScratchBlock block;
      ASSERT_TRUE(block.Allocate(size)) << size;
      EXPECT_EQ(reinterpret_cast<uintptr_t>(block.Data()) % (uintptr_t{2} << 20), 0u) << size << " " << round;
      block.Data()[size - 1] = 1;
      block.MarkWritten(size);
    }
  }
}
