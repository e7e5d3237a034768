#include "tools/media/mpeg_audio.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <regex>
#include <sstream>

#include "tests/common/test_support.h"

namespace {

using Bytes = std::vector<uint8_t>;

// MPEG-1 Layer III, 128 kbit/s, 44100 Hz, stereo, no padding: frames of 417 bytes.
constexpr uint8_t kHdr128[4] = {0xFF, 0xFB, 0x90, 0x00};

void Put(Bytes& b, size_t at, const uint8_t* src, size_t n) {
  if (b.size() < at + n) b.resize(at + n);
  std::memcpy(b.data() + at, src, n);
}
void Put(Bytes& b, size_t at, std::string_view s) {
  Put(b, at, reinterpret_cast<const uint8_t*>(s.data()), s.size());
}

Bytes Tag(std::string_view title, uint8_t track, uint8_t genre) {
  Bytes t(128, 0);
  Put(t, 0, "TAG");
  Put(t, 3, title);
  t[126] = track;
  t[127] = genre;
  return t;
}

TAudioInfo Read(const Bytes& b, int64_t range = -1) {
  std::istringstream s(std::string(b.begin(), b.end()));
  TAudioInfo info;
  info.ReadAudioStream(s, range < 0 ? static_cast<int64_t>(b.size()) : range);
  return info;
}

// A stream with a header at `at` and the confirming header one frame later.
Bytes TwoFrames(size_t at, const uint8_t* hdr, size_t total) {
  Bytes b(total, 0);
  TMpegFrameHdr h;
  h.Parse(hdr, 4);
  Put(b, at, hdr, 4);
  Put(b, at + static_cast<size_t>(h.FrameLength), hdr, 4);
  return b;
}

TEST(MpegFrameHdr, TablesAndFrameLengths) {
  struct Case {
    uint8_t b[4];
    int version, layer, bitRate, sampleRate, frameLength;
  };
  const Case cases[] = {
      {{0xFF, 0xFB, 0x90, 0x00}, 1, 3, 128, 44100, 417},   // MPEG-1 L3
      {{0xFF, 0xFB, 0x92, 0x00}, 1, 3, 128, 44100, 418},   // with padding
      {{0xFF, 0xFD, 0xE4, 0x00}, 1, 2, 384, 48000, 1152},  // MPEG-1 L2 at 384k
      {{0xFF, 0xFF, 0xE2, 0x00}, 1, 1, 448, 44100, 488},   // L1: (12 * 448000 / 44100 + 1) * 4
      {{0xFF, 0xF3, 0x40, 0xC4}, 2, 3, 32, 22050, 104},    // MPEG-2 L3 mono: 72 * 32000 / 22050
      {{0xFF, 0xF5, 0xE0, 0x00}, 2, 2, 160, 22050, 1044},  // MPEG-2 L2: 144 * 160000 / 22050
      {{0xFF, 0xE3, 0x14, 0x00}, 3, 3, 8, 12000, 48},      // MPEG-2.5 L3, 8k at 12000 Hz
  };
  for (const Case& c : cases) {
    TMpegFrameHdr h;
    ASSERT_TRUE(h.Parse(c.b, 4)) << c.bitRate;
    EXPECT_EQ(h.VersionIndex, c.version);
    EXPECT_EQ(h.Layer(), c.layer);
    EXPECT_EQ(h.BitRate, c.bitRate);
    EXPECT_EQ(h.SampleRate, c.sampleRate);
    EXPECT_EQ(h.FrameLength, c.frameLength) << c.bitRate;
  }
  EXPECT_EQ(MpegBitRate(1, 1, 15), -1);
  EXPECT_EQ(MpegBitRate(3, 2, 14), 160);
  EXPECT_EQ(MpegBitRate(0, 3, 5), -1);
  EXPECT_EQ(MpegSampleRate(3, 2), 8000);
  EXPECT_EQ(MpegSampleRate(1, 3), -1);
}

TEST(MpegFrameHdr, InvalidHeadersAndShortInput) {
  const uint8_t bad[][4] = {
      {0xFF, 0xEB, 0x90, 0x00},  // version bits 01 (reserved)
      {0xFF, 0xF9, 0x90, 0x00},  // layer bits 00
      {0xFF, 0xFB, 0xF0, 0x00},  // bit-rate index 15
      {0xFF, 0xFB, 0x9C, 0x00},  // sample-rate index 3
      {0xFE, 0xFB, 0x90, 0x00},  // no sync
  };
  for (const auto& b : bad) {
    TMpegFrameHdr h;
    EXPECT_FALSE(h.Parse(b, 4));
  }
  TMpegFrameHdr h;
  h.Parse(kHdr128, 4);
  const uint8_t other[4] = {0xFF, 0xF3, 0x40, 0xC4};
  EXPECT_FALSE(h.Parse(other, 3));  // too short: nothing changes
  EXPECT_EQ(h.BitRate, 128);
  EXPECT_TRUE(h.Valid);
}

TEST(AudioInfo, ConstantBitRateWithTagLasts62Seconds) {
  Bytes b = TwoFrames(0, kHdr128, 1000000);
  const Bytes tag = Tag("Title  \x01", 0, 17);
  Put(b, b.size() - 128, tag.data(), tag.size());
  const TAudioInfo info = Read(b);
  ASSERT_TRUE(info.Header.Valid);
  EXPECT_EQ(info.FirstFrameOffset, 0);
  EXPECT_FALSE(info.Vbr);
  EXPECT_EQ(info.DurationMs, 62000);
  EXPECT_TRUE(info.Tag.Present);
  EXPECT_EQ(info.Tag.Title, "Title");
  EXPECT_EQ(info.Tag.GenreName, "Rock");
  EXPECT_TRUE(info.Tag.Version10);
  EXPECT_EQ(info.RateText(), "128k");
  EXPECT_EQ(AudioDetailsText(info, "/music/Song.MP3"), "128k   1:02   mp3");
}

TEST(AudioInfo, XingBlock) {
  // Frame count flag set: 1000 frames of 1152 samples at 44100 Hz = 26.12 s → 26.
  Bytes b = TwoFrames(0, kHdr128, 5000);
  const uint8_t xing[12] = {'X', 'i', 'n', 'g', 0, 0, 0, 1, 0, 0, 0x03, 0xE8};
  Put(b, 36, xing, 12);
  TAudioInfo info = Read(b);
  ASSERT_TRUE(info.Header.Valid);
  EXPECT_TRUE(info.Vbr);
  EXPECT_EQ(info.DurationMs, 26000);
  EXPECT_EQ(info.RateText(), "vbr");

  b[43] = 0;  // flags without the frame count
  info = Read(b);
  EXPECT_TRUE(info.Vbr);
  EXPECT_EQ(info.DurationMs, 0);

  Put(b, 36, "xing");  // only the exact letters count
  info = Read(b);
  EXPECT_FALSE(info.Vbr);

  // Mono MPEG-2: the block sits 13 bytes into the frame; 576 samples at 22050 Hz, 2205 frames
  // = 57.6 s → 58.
  const uint8_t mono[4] = {0xFF, 0xF3, 0x40, 0xC4};
  b = TwoFrames(0, mono, 3000);
  const uint8_t xing2[12] = {'X', 'i', 'n', 'g', 0, 0, 0, 1, 0, 0, 0x08, 0x9D};
  Put(b, 13, xing2, 12);
  info = Read(b);
  EXPECT_TRUE(info.Vbr);
  EXPECT_EQ(info.DurationMs, 58000);
}

TEST(AudioInfo, XingRoundsHalvesToEven) {
  // MPEG-1 at 32000 Hz: 0.036 s per frame; 125 frames = 4.5 s → 4, 375 frames = 13.5 s → 14.
  const uint8_t h32k[4] = {0xFF, 0xFB, 0x98, 0x00};  // MPEG-1 L3 128k at 32000 Hz
  for (const auto& [frames, seconds] : {std::pair{125, 4}, std::pair{375, 14}}) {
    Bytes b = TwoFrames(0, h32k, 3000);
    const uint8_t xing[12] = {'X',
                              'i',
                              'n',
                              'g',
                              0,
                              0,
                              0,
                              1,
                              0,
                              0,
                              static_cast<uint8_t>(frames >> 8),
                              static_cast<uint8_t>(frames)};
    Put(b, 36, xing, 12);
    EXPECT_EQ(Read(b).DurationMs, seconds * 1000) << frames;
  }
}

TEST(AudioInfo, FreeFormatIsValidWithZeroDuration) {
  const uint8_t free[4] = {0xFF, 0xFB, 0x00, 0x00};
  Bytes b(2000, 0);
  Put(b, 0, free, 4);
  const TAudioInfo info = Read(b);
  ASSERT_TRUE(info.Header.Valid);
  EXPECT_EQ(info.Header.BitRate, 0);
  EXPECT_EQ(info.Header.FrameLength, 0);
  EXPECT_EQ(info.DurationMs, 0);
  EXPECT_EQ(info.RateText(), "0k");
}

TEST(AudioInfo, ScanLimitAndChunkSeams) {
  struct Case {
    size_t at;
    bool found;
  };
  // The last chunk read starts at 10172 and holds new bytes up to 10295, so a header at 10292 is
  // the last one found. 126 and 250 straddle the first and second 128-byte chunk seams (chunks overlap by 4
  // bytes).
  for (const Case c : {Case{0, true}, Case{125, true}, Case{126, true}, Case{250, true}, Case{5000, true},
                       Case{10292, true}, Case{10293, false}, Case{12000, false}}) {
    const Bytes b = TwoFrames(c.at, kHdr128, c.at + 2000);
    const TAudioInfo info = Read(b);
    EXPECT_EQ(info.Header.Valid, c.found) << c.at;
    if (c.found) {
      EXPECT_EQ(info.FirstFrameOffset, static_cast<int64_t>(c.at));
    }
  }
}

TEST(AudioInfo, Confirmation) {
  // The next header is garbage: not valid, and no later candidate is tried.
  Bytes b = TwoFrames(0, kHdr128, 3000);
  b[417] = 0x00;
  Put(b, 900, kHdr128, 4);
  Put(b, 900 + 417, kHdr128, 4);
  EXPECT_FALSE(Read(b).Header.Valid);

  // A next frame starting within the last four bytes of the range needs no confirmation.
  Bytes shortStream(420, 0);
  Put(shortStream, 0, kHdr128, 4);
  EXPECT_TRUE(Read(shortStream).Header.Valid);
  shortStream.resize(422);  // 0 + 417 + 4 < 422: confirmation needed and failing
  EXPECT_FALSE(Read(shortStream).Header.Valid);
}

TEST(AudioInfo, RangeRules) {
  // Below 128 bytes there is never a tag.
  Bytes small(100, 0);
  Put(small, 0, "TAG");
  EXPECT_FALSE(Read(small).Tag.Present);

  // The range counts from the stream's position and is cut to what the stream holds.
  Bytes b(300, 0xAA);
  const Bytes tag = Tag("Inner", 3, 200);
  Put(b, 100, tag.data(), tag.size());
  std::istringstream s(std::string(b.begin(), b.end()));
  s.seekg(100);
  TAudioInfo info;
  info.ReadAudioStream(s, 128);
  EXPECT_TRUE(info.Tag.Present);
  EXPECT_EQ(info.Tag.Title, "Inner");
  EXPECT_EQ(info.Tag.Track, 3);
  EXPECT_FALSE(info.Tag.Version10);
  EXPECT_EQ(info.Tag.GenreName, "");
  s.seekg(0);
  info.ReadAudioStream(s, 1 << 30);  // more than the stream holds
  EXPECT_FALSE(info.Header.Valid);
  EXPECT_FALSE(info.Tag.Present);  // the last 128 bytes are 0xAA
}

TEST(ID3v1Tag, FieldsAndGenres) {
  Bytes t(128, ' ');
  Put(t, 0, "TAG");
  Put(t, 3, std::string_view("Title\0junk", 10));
  Put(t, 33, "Artist");
  Put(t, 63, "Album\t\t");
  Put(t, 93, "1999");
  Put(t, 97, "Comment");
  t[125] = 0;
  t[126] = 0;  // no track: version 1.0
  t[127] = 147;
  TID3v1Tag tag;
  ASSERT_TRUE(tag.Parse(t.data(), t.size()));
  EXPECT_EQ(tag.Title, "Title");
  EXPECT_EQ(tag.Artist, "Artist");
  EXPECT_EQ(tag.Album, "Album");
  EXPECT_EQ(tag.Year, "1999");
  EXPECT_EQ(tag.Comment, "Comment");
  EXPECT_TRUE(tag.Version10);
  EXPECT_EQ(tag.Track, 0);
  EXPECT_EQ(tag.GenreName, "Synthpop");
  EXPECT_FALSE(tag.Parse(t.data(), 127));
  EXPECT_FALSE(tag.Present);

  EXPECT_EQ(Id3GenreName(0), "Blues");
  EXPECT_EQ(Id3GenreName(17), "Rock");
  EXPECT_EQ(Id3GenreName(79), "Hard Rock");
  EXPECT_EQ(Id3GenreName(125), "Dance Hall");
  EXPECT_EQ(Id3GenreName(148), "");
  for (int g = 0; g < kId3GenreCount; ++g) EXPECT_FALSE(Id3GenreName(g).empty()) << g;
}

// Files made with lame (see tests/data/media/README.md).
struct EncodedCase {
  const char* file;
  int sampleRate;
  int bitRate;
  bool vbr;
  int64_t seconds;
  const char* title;
  int track;
  const char* genre;
};
const EncodedCase kEncoded[] = {
    {"cbr128_tag.mp3", 44100, 128, false, 1, "Sine Title", 0, "Rock"},
    {"mpeg2_mono32_tag.mp3", 22050, 32, false, 3, "Mono", 7, "Synthpop"},
    {"vbr_xing_cut.mp3", 44100, 0, true, 20, nullptr, 0, nullptr},  // Xing counts 767 frames
};

TEST(AudioInfo, EncodedFiles) {
  for (const EncodedCase& c : kEncoded) {
    const auto path = orvtest::TestDataDir() / "media" / c.file;
    TAudioInfo info;
    ASSERT_TRUE(info.ReadAudioFile(path.string())) << c.file;
    ASSERT_TRUE(info.Header.Valid) << c.file;
    EXPECT_EQ(info.Header.SampleRate, c.sampleRate) << c.file;
    if (!c.vbr) {
      EXPECT_EQ(info.Header.BitRate, c.bitRate) << c.file;
    }
    EXPECT_EQ(info.Vbr, c.vbr) << c.file;
    EXPECT_EQ(info.DurationMs, c.seconds * 1000) << c.file;
    EXPECT_EQ(info.FileSize, static_cast<int64_t>(std::filesystem::file_size(path)));
    EXPECT_GT(info.FileAge, 0);
    EXPECT_EQ(info.Tag.Present, c.title != nullptr) << c.file;
    if (c.title) {
      EXPECT_EQ(info.Tag.Title, c.title);
      EXPECT_EQ(info.Tag.Track, c.track);
      EXPECT_EQ(info.Tag.GenreName, c.genre);
    }
  }
  TAudioInfo info;
  EXPECT_FALSE(info.ReadAudioFile("   "));
  EXPECT_FALSE(info.ReadAudioFile((orvtest::TestDataDir() / "media" / "missing.mp3").string()));
  EXPECT_FALSE(info.Header.Valid);
  EXPECT_EQ(info.FileSize, -1);
}

// Durations and rates against ffprobe, where it is installed.
TEST(AudioInfo, AgreesWithFfprobe) {
  if (std::system("ffprobe -version >/dev/null 2>&1") != 0) GTEST_SKIP() << "ffprobe not installed";
  for (const EncodedCase& c : kEncoded) {
    const auto path = orvtest::TestDataDir() / "media" / c.file;
    const std::string cmd =
        "ffprobe -v error -select_streams a:0 -show_entries stream=sample_rate:format=duration "
        "-of default=noprint_wrappers=1 '" +
        path.string() + "'";
    std::FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string out;
    char buf[256];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    pclose(p);
    std::smatch m;
    ASSERT_TRUE(std::regex_search(out, m, std::regex("sample_rate=(\\d+)"))) << out;
    const int rate = std::stoi(m[1]);
    ASSERT_TRUE(std::regex_search(out, m, std::regex("duration=([0-9.]+)"))) << out;
    const double duration = std::stod(m[1]);
    TAudioInfo info;
    ASSERT_TRUE(info.ReadAudioFile(path.string()));
    EXPECT_EQ(info.Header.SampleRate, rate) << c.file;
    // Ours is whole seconds (truncated for constant, rounded for variable bit rates).
    EXPECT_NEAR(info.DurationMs / 1000.0, duration, 1.0) << c.file;
  }
}

// Every corpus file is read without a crash; names that state a sample rate or a tag agree.
TEST(AudioInfo, CorpusFiles) {
  ORV_REQUIRE_CORPUS("mp3");
  TAudioInfo info;
  int valid = 0, checked = 0;
  const std::regex khz("[_-](\\d+)(_1)?khz"), hz("_(\\d+)hz");
  for (const auto& e : std::filesystem::directory_iterator(orvtest::CorporaDir() / "mp3")) {
    const std::string name = e.path().filename().string();
    info.ReadAudioFile(e.path().string());
    EXPECT_GE(info.DurationMs, 0) << name;
    EXPECT_LT(info.DurationMs, int64_t{24} * 3600 * 1000) << name;
    if (!info.Header.Valid) continue;
    ++valid;
    EXPECT_FALSE(AudioDetailsText(info, name).empty());
    std::smatch m;
    int expected = 0;
    if (std::regex_search(name, m, hz))
      expected = std::stoi(m[1]);
    else if (std::regex_search(name, m, khz))
      expected = std::stoi(m[1]) * 1000;
    // "44khz", "44_1khz", "22khz" and "11khz" name the CD-family rates.
    if (expected == 44000 || expected == 22000 || expected == 11000) expected = expected / 11000 * 11025;
    if (expected != 0 && e.path().extension() != ".x") {
      EXPECT_EQ(info.Header.SampleRate, expected) << name;
      ++checked;
    }
    if (name.find("id3v1") != std::string::npos && name.find("id3v1_does") == std::string::npos) {
      EXPECT_TRUE(info.Tag.Present) << name;
    }
  }
  EXPECT_GT(valid, 40);
  EXPECT_GT(checked, 10);
}

}  // namespace
