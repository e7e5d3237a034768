#include "tools/video/avi_compressor.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>

#include "imaging/format_info.h"
#include "imaging/pixel_buffer.h"
#include "tests/common/test_support.h"

namespace {

namespace fs = std::filesystem;

constexpr uint32_t kTop = 0xE02010;  // 0x00RRGGBB
constexpr uint32_t kBottom = 0x1030D0;

// A frame whose top half and bottom half have different colours, with a bar that moves per frame.
struct TFrame {
  TFrame(uint32_t w, uint32_t h, int k) {
    AllocPixelBuffer(pixels, w, h, 0);
    const auto half = static_cast<int32_t>(h / 2);
    FillRect(0, 0, static_cast<int32_t>(w), pixels, kTop, half);
    FillRect(0, half, static_cast<int32_t>(w), pixels, kBottom, static_cast<int32_t>(h) - half);
    FillRect((k * 4) % static_cast<int32_t>(w - 4), half / 2, 4, pixels, 0xFFFFFF, half);
  }
  ~TFrame() { FreePixelBuffer(pixels); }
  TPixelBuffer pixels;
};

std::string Run(const std::string& command) {
  std::string out;
  if (FILE* p = ::popen(command.c_str(), "r")) {
    char chunk[4096];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, p)) > 0;) out.append(chunk, n);
    ::pclose(p);
  }
  return out;
}

bool Have(const char* program) {
  return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
}

// key=value lines of ffprobe.
std::map<std::string, std::string> Probe(const fs::path& file) {
  const std::string text =
      Run("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
          "stream=width,height,r_frame_rate,nb_read_frames -of default=nw=1 '" +
          file.string() + "'");
  std::map<std::string, std::string> fields;
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = text.find('\n', at);
    const std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    const size_t eq = line.find('=');
    if (eq != std::string::npos) fields[line.substr(0, eq)] = line.substr(eq + 1);
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return fields;
}

// Pixel (x, y) of the first frame decoded by ffmpeg, as 0x00RRGGBB.
uint32_t DecodedPixel(const fs::path& file, uint32_t w, uint32_t x, uint32_t y) {
  const std::string rgb =
      Run("ffmpeg -v error -i '" + file.string() + "' -frames:v 1 -f rawvideo -pix_fmt rgb24 -");
  const size_t at = (static_cast<size_t>(y) * w + x) * 3;
  if (rgb.size() < at + 3) return 0xFFFFFFFFu;
  auto b = [&](size_t i) { return static_cast<uint32_t>(static_cast<uint8_t>(rgb[at + i])); };
  return b(0) << 16 | b(1) << 8 | b(2);
}

int Distance(uint32_t a, uint32_t b) {
  int d = 0;
  for (int s = 0; s < 24; s += 8)
    d = std::max(d, std::abs(static_cast<int>((a >> s) & 255) - static_cast<int>((b >> s) & 255)));
  return d;
}

std::set<std::string> Names(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
  return names;
}

TAviSettings Settings(const std::string& codec, uint32_t w, uint32_t h) {
  TAviSettings s;
  s.Width = w;
  s.Height = h;
  s.Codec = codec;
  s.AskOptions = false;
  s.KeyFrameEvery = 100;
  return s;
}

TEST(AviCompressor, CodecCodeAndEncoders) {
  EXPECT_EQ(AviCodecCode(""), 0u);
  EXPECT_EQ(AviCodecCode("MJPG"), 0x47504A4Du);  // 'M' in the low byte
  EXPECT_EQ(AviCodecCode("MJPGxyz"), AviCodecCode("MJPG"));
  const std::vector<TAviCodec> codecs = AviCodecs();
  ASSERT_FALSE(codecs.empty());
  EXPECT_EQ(codecs.front().FourCC, "");  // uncompressed is always there, first
  std::string encoder;
  EXPECT_TRUE(AviEncoderOf("", encoder) && encoder.empty());
  EXPECT_TRUE(AviEncoderOf("mjpg", encoder));
  EXPECT_EQ(encoder, "mjpeg");
  EXPECT_FALSE(AviEncoderOf("QQQQ", encoder));
}

// Every offered codec writes a file that ffprobe and our own probe read back with the frame count,
// size, rate and duration written; the lossless ones give back the colours exactly, the others
// nearly, and the top of the picture stays at the top.
TEST(AviCompressor, EveryOfferedCodecIsReadBack) {
  if (!Have("ffprobe") || !Have("ffmpeg")) GTEST_SKIP() << "ffprobe / ffmpeg not installed";
  orvtest::TempDir dir;
  constexpr uint32_t kW = 96, kH = 64;
  constexpr int kFrames = 12;
  for (const TAviCodec& codec : AviCodecs()) {
    SCOPED_TRACE("codec '" + codec.FourCC + "' " + codec.Encoder);
    const fs::path file =
        dir / ("out_" + (codec.FourCC.empty() ? std::string("raw") : codec.FourCC) + ".avi");
    TAviSettings s = Settings(codec.FourCC, kW, kH);
    s.Rate = kFrames;  // 12 pictures at 500 ms: 2 frames per second, 6 seconds
    s.Scale = 6;
    s.Quality = 9000;
    s.Name = file.string();
    TAVICompressor avi;
    ASSERT_EQ(avi.Open(file.string(), s), kAviOk);
    for (int k = 0; k < kFrames; ++k) {
      TFrame f(kW, kH, k);
      ASSERT_TRUE(avi.WriteFrame(f.pixels)) << k;
      EXPECT_EQ(avi.FramesWritten(), k + 1);
    }
    ASSERT_EQ(avi.Close(), kAviOk);

    const auto fields = Probe(file);
    EXPECT_EQ(fields.count("width") ? fields.at("width") : "", "96");
    EXPECT_EQ(fields.count("height") ? fields.at("height") : "", "64");
    EXPECT_EQ(fields.count("r_frame_rate") ? fields.at("r_frame_rate") : "", "2/1");
    EXPECT_EQ(fields.count("nb_read_frames") ? fields.at("nb_read_frames") : "", "12");

    TProbeFile in(file.string());
    TProbeResult r;
    ASSERT_TRUE(ProbeAvi(in, r));
    EXPECT_EQ(r.DurationSeconds, 6);
    EXPECT_EQ(r.Width, 96);
    EXPECT_EQ(r.Height, 64);

    const bool lossless = codec.FourCC.empty() || codec.FourCC == "FFV1";
    const int tolerance = lossless ? 0 : 24;
    EXPECT_LE(Distance(DecodedPixel(file, kW, 2, 2), kTop), tolerance);
    EXPECT_LE(Distance(DecodedPixel(file, kW, 2, kH - 3), kBottom), tolerance);
  }
  for (const std::string& name : Names(dir.path())) EXPECT_EQ(name.find(".~orv"), std::string::npos) << name;
}

// Uncompressed rows are padded to four bytes: a width that is not a multiple of 4 still decodes.
TEST(AviCompressor, UncompressedOddWidth) {
  if (!Have("ffmpeg")) GTEST_SKIP() << "ffmpeg not installed";
  orvtest::TempDir dir;
  const fs::path file = dir / "odd.avi";
  TAVICompressor avi;
  ASSERT_EQ(avi.Open(file.string(), Settings("", 33, 10)), kAviOk);
  TFrame f(33, 10, 0);
  ASSERT_TRUE(avi.WriteFrame(f.pixels));
  ASSERT_EQ(avi.Close(), kAviOk);
  EXPECT_EQ(DecodedPixel(file, 33, 32, 0), kTop);
  EXPECT_EQ(DecodedPixel(file, 33, 32, 9), kBottom);
}

// A run that is cancelled, fails or is abandoned leaves the file that was there as it was, and no
// temporary file; a finished run replaces it.
TEST(AviCompressor, ExistingFileIsReplacedOnlyByAFinishedFile) {
  orvtest::TempDir dir;
  const fs::path file = dir / "keep.avi";
  const std::vector<uint8_t> old = {'o', 'l', 'd'};
  orvtest::WriteBytes(file, old);
  TFrame f(32, 16, 0);

  {  // cancelled in the options dialog: nothing is made
    TAVICompressor avi;
    TAviSettings s = Settings("", 32, 16);
    s.AskOptions = true;
    int asked = 0;
    EXPECT_EQ(avi.Open(file.string(), s, [&](TAviSettings&) { return ++asked, false; }), kAviCancelled);
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(avi.IsOpen());
  }
  {  // a frame of the wrong size fails the run
    TAVICompressor avi;
    ASSERT_EQ(avi.Open(file.string(), Settings("MJPG", 64, 32)), kAviOk);
    EXPECT_FALSE(avi.WriteFrame(f.pixels));
    const int rc = avi.Close();
    EXPECT_NE(rc, kAviOk);
    EXPECT_NE(rc, kAviCancelled);
  }
  {  // abandoned half-way (the writer destroyed without Close)
    TAVICompressor avi;
    ASSERT_EQ(avi.Open(file.string(), Settings("", 32, 16)), kAviOk);
    EXPECT_TRUE(avi.WriteFrame(f.pixels));
  }
  EXPECT_EQ(orvtest::ReadBytes(file), old);
  EXPECT_EQ(Names(dir.path()), (std::set<std::string>{"keep.avi"}));

  {  // the options dialog chooses the codec; the finished file takes the old one's place
    TAVICompressor avi;
    TAviSettings s = Settings("", 32, 16);
    s.AskOptions = true;
    ASSERT_EQ(avi.Open(file.string(), s, [](TAviSettings& chosen) { return chosen.Codec = "MJPG", true; }),
              kAviOk);
    EXPECT_EQ(avi.Settings().Codec, "MJPG");
    EXPECT_TRUE(avi.WriteFrame(f.pixels));
    EXPECT_EQ(avi.Close(), kAviOk);
  }
  const std::vector<uint8_t> now = orvtest::ReadBytes(file);
  ASSERT_GT(now.size(), 12u);
  EXPECT_EQ(std::string(now.begin() + 8, now.begin() + 12), "AVI ");
  EXPECT_NE(std::string(now.begin(), now.end()).find("MJPG"), std::string::npos);
  EXPECT_EQ(Names(dir.path()), (std::set<std::string>{"keep.avi"}));
}

TEST(AviCompressor, RefusedSettings) {
  orvtest::TempDir dir;
  const std::string file = (dir / "x.avi").string();
  const struct {
    const char* what;
    TAviSettings s;
  } cases[] = {
      {"no width", Settings("", 0, 16)},
      {"too high", Settings("", 16, kAviMaxSide + 4)},
      {"unknown codec", Settings("QQQQ", 16, 16)},
  };
  for (const auto& c : cases) {
    TAVICompressor avi;
    const int rc = avi.Open(file, c.s);
    EXPECT_NE(rc, kAviOk) << c.what;
    EXPECT_NE(rc, kAviCancelled) << c.what;
    EXPECT_FALSE(AviErrorText(rc).empty()) << c.what;
    EXPECT_FALSE(avi.IsOpen()) << c.what;
  }
  TAviSettings zeroRate = Settings("", 16, 16);
  zeroRate.Rate = 0;
  TAVICompressor avi;
  EXPECT_NE(avi.Open(file, zeroRate), kAviOk);
  // A folder that does not exist.
  EXPECT_NE(avi.Open((dir / "missing" / "x.avi").string(), Settings("", 16, 16)), kAviOk);
  EXPECT_TRUE(Names(dir.path()).empty());
}

TEST(AviCompressor, WritersAreCounted) {
  const int before = TAVICompressor::LiveWriters();
  {
    TAVICompressor a, b;
    EXPECT_EQ(TAVICompressor::LiveWriters(), before + 2);
  }
  EXPECT_EQ(TAVICompressor::LiveWriters(), before);
}

}  // namespace
