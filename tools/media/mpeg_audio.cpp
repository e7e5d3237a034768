/*
 * Reads technical data from MPEG audio. ReadAudioStream finds the first frame header within a byte
 * range and confirms it by the header that should follow. It then looks for a Xing block to get a
 * frame count and duration, and reads an ID3v1 tag from the last 128 bytes. Without a Xing block
 * the duration comes from the byte count and bit rate. The tables give bit rates, sample rates and
 * genre names, looked up by TMpegFrameHdr::Parse and the tag parser. ReadAudioFile runs the stream
 * reader over a whole file and adds size, permissions and modification time. AudioDetailsText
 * formats the result in one line.
 */
#include "tools/media/mpeg_audio.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "imaging/format_info.h"

namespace {

// [version 1..3 → row set][layer 1..3][index 0..15]
constexpr int kMpeg1Rates[3][16] = {
    {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, -1},  // Layer I
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, -1},     // Layer II
    {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, -1},      // Layer III
};
// Version indexes 2 and 3 share this table; MpegBitRate uses kMpeg1Rates only for index 1. The -1
// at index 15 makes Parse reject the header.
constexpr int kMpeg2Rates[3][16] = {
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, -1},  // Layer I
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, -1},       // Layer II
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, -1},       // Layer III
};
// Rows are version indexes 1–3. Sample-rate index 3 yields -1, which invalidates the header.
constexpr int kSampleRates[3][4] = {
    {44100, 48000, 32000, -1},
    {22050, 24000, 16000, -1},
    {11025, 12000, 8000, -1},
};

// Indexed by the tag's genre byte. Id3GenreName returns an empty name for anything at or past
// kId3GenreCount, e.g. 255.
constexpr const char* kGenres[kId3GenreCount] = {
    "Blues",
    "Classic Rock",
    "Country",
    "Dance",
    "Disco",
    "Funk",
    "Grunge",
    "Hip-Hop",
    "Jazz",
    "Metal",
    "New Age",
    "Oldies",
    "Other",
    "Pop",
    "R&B",
    "Rap",
    "Reggae",
    "Rock",
    "Techno",
    "Industrial",
    "Alternative",
    "Ska",
    "Death Metal",
    "Pranks",
    "Soundtrack",
    "Euro-Techno",
    "Ambient",
    "Trip-Hop",
    "Vocal",
    "Jazz+Funk",
    "Fusion",
    "Trance",
    "Classical",
    "Instrumental",
    "Acid",
    "House",
    "Game",
    "Sound Clip",
    "Gospel",
    "Noise",
    "AlternRock",
    "Bass",
    "Soul",
    "Punk",
    "Space",
    "Meditative",
    "Instrumental Pop",
    "Instrumental Rock",
    "Ethnic",
    "Gothic",
    "Darkwave",
    "Techno-Industrial",
    "Electronic",
    "Pop-Folk",
    "Eurodance",
    "Dream",
    "Southern Rock",
    "Comedy",
    "Cult",
    "Gangsta",
    "Top 40",
    "Christian Rap",
    "Pop/Funk",
    "Jungle",
    "Native American",
    "Cabaret",
    "New Wave",
    "Psychadelic",
    "Rave",
    "Showtunes",
    "Trailer",
    "Lo-Fi",
    "Tribal",
    "Acid Punk",
    "Acid Jazz",
    "Polka",
    "Retro",
    "Musical",
    "Rock & Roll",
    "Hard Rock",
    "Folk",
    "Folk-Rock",
    "National Folk",
    "Swing",
    "Fast Fusion",
    "Bebob",
    "Latin",
    "Revival",
    "Celtic",
    "Bluegrass",
    "Avantgarde",
    "Gothic Rock",
    "Progressive Rock",
    "Psychedelic Rock",
    "Symphonic Rock",
    "Slow Rock",
    "Big Band",
    "Chorus",
    "Easy Listening",
    "Acoustic",
    "Humour",
    "Speech",
    "Chanson",
    "Opera",
    "Chamber Music",
    "Sonata",
    "Symphony",
    "Booty Bass",
    "Primus",
    "Porn Groove",
    "Satire",
    "Slow Jam",
    "Club",
    "Tango",
    "Samba",
    "Folklore",
    "Ballad",
    "Power Ballad",
    "Rhythmic Soul",
    "Freestyle",
    "Duet",
    "Punk Rock",
    "Drum Solo",
    "A capella",
    "Euro-House",
    "Dance Hall",
    "Goa",
    "Drum & Bass",
    "Club-House",
    "Hardcore",
    "Terror",
    "Indie",
    "BritPop",
    "Negerpunk",
    "Polsk Punk",
    "Beat",
    "Christian Gangsta Rap",
    "Heavy Metal",
    "Black Metal",
    "Crossover",
    "Contemporary Christian",
    "Christian Rock",
    "Merengue",
    "Salsa",
    "Thrash Metal",
    "Anime",
    "JPop",
    "Synthpop",
};

// A tag text field: cut at the first zero byte, trailing blanks and control characters removed.
std::string TagText(const uint8_t* p, size_t n) {
  // Example: the 30 bytes "Abc  \0xyz…" give "Abc". The zero ends the field, then the trailing
  // blanks go.
  size_t len = 0;
  while (len < n && p[len] != 0) ++len;
  while (len > 0 && p[len - 1] <= 0x20) --len;
  return std::string(reinterpret_cast<const char*>(p), len);
}

// Reads up to n bytes at the stream's current position; the count actually read.
size_t ReadSome(std::istream& s, uint8_t* dst, size_t n) {
  // Error bits are cleared before and after, so a short read at end of file does not block later
  // seeks and reads. The result may be less than n.
  if (!s.good()) s.clear();
  s.read(reinterpret_cast<char*>(dst), static_cast<std::streamsize>(n));
  size_t got = static_cast<size_t>(s.gcount());
  if (!s.good()) s.clear();
  return got;
}

// Reads exactly n bytes at absolute position pos.
bool ReadAt(std::istream& s, int64_t pos, uint8_t* dst, size_t n) {
  // Clears first, because a failure bit left by an earlier read would make the seek fail. A short
  // read counts as failure.
  s.clear();
  s.seekg(static_cast<std::streamoff>(pos));
  if (!s) {
    s.clear();
    return false;
  }
  return ReadSome(s, dst, n) == n;
}

}  // namespace

// Returns -1 for any index outside the tables, so callers need no range checks of their own.
int MpegBitRate(int versionIndex, int layer, int bitRateIndex) {
  if (versionIndex < 1 || versionIndex > 3 || layer < 1 || layer > 3 || bitRateIndex < 0 || bitRateIndex > 15)
    return -1;
  return versionIndex == 1 ? kMpeg1Rates[layer - 1][bitRateIndex] : kMpeg2Rates[layer - 1][bitRateIndex];
}

int MpegSampleRate(int versionIndex, int sampleRateIndex) {
  if (versionIndex < 1 || versionIndex > 3 || sampleRateIndex < 0 || sampleRateIndex > 3) return -1;
  return kSampleRates[versionIndex - 1][sampleRateIndex];
}

std::string_view Id3GenreName(int genre) {
  if (genre < 0 || genre >= kId3GenreCount) return {};
  return kGenres[genre];
}

// Needs at least 4 bytes; only those 4 are copied into Raw. FrameLength is computed before the
// sync check, so an invalid header can still carry a length.
bool TMpegFrameHdr::Parse(const uint8_t* bytes, size_t count) {
  if (count < 4) return false;
  std::memcpy(Raw.data(), bytes, 4);
  // Bit pattern 01 maps to version index 0, which Valid rejects.
  static constexpr int kVersionOfBits[4] = {3, 0, 2, 1};  // bits 4-3 of byte 1: 00, 01, 10, 11
  VersionIndex = kVersionOfBits[(Raw[1] >> 3) & 3];
  BitRate = MpegBitRate(VersionIndex, Layer(), BitRateIndex());
  SampleRate = MpegSampleRate(VersionIndex, SampleRateIndex());
  FrameLength = 0;
  // Worked case for version 1, Layer III, with BitsPerSecond() 128000 and 44100 Hz:
  // 144×128000/44100 = 417 bytes, or 418 with padding. Integer division truncates before the
  // padding is added.
  if (SampleRate > 0 && BitRate >= 0) {
    const int64_t b = BitsPerSecond();
    const int64_t f = SampleRate;
    const int64_t p = Padding() ? 1 : 0;
    int64_t len;
    if (Layer() == 1)
      len = (12 * b / f + p) * 4;
    else if (Layer() == 2 || VersionIndex == 1)
      len = 144 * b / f + p;
    else
      len = 72 * b / f + p;
    FrameLength = static_cast<int>(len);
  }
  // Sync requires a first byte of 0xFF and the top three bits of the second byte set.
  const bool sync = Raw[0] == 0xFF && (Raw[1] & 0xE0) == 0xE0;
  Valid = sync && VersionIndex != 0 && Layer() != 0 && BitRate != -1 && SampleRate != -1;
  return Valid;
}

// Returns the offset of the first position where Parse succeeds, and the header then describes
// that frame. The cheap byte test skips most positions before Parse runs. On failure the header
// holds whatever the last attempt left.
int TMpegFrameHdr::Search(const uint8_t* bytes, size_t count) {
  if (count < 4) return -1;
  for (size_t i = 0; i + 4 <= count; ++i) {
    if (bytes[i] == 0xFF && bytes[i + 1] >= 0xE0 && Parse(bytes + i, count - i)) return static_cast<int>(i);
  }
  return -1;
}

void TID3v1Tag::Clear() { *this = TID3v1Tag(); }

// Clears first, so a short or untagged buffer leaves an empty tag with Present false. A zero byte
// 125 followed by a nonzero byte 126 is read as a track number. Anything else counts as the older
// layout with no track.
bool TID3v1Tag::Parse(const uint8_t* b, size_t count) {
  Clear();
  if (count < 128 || std::memcmp(b, "TAG", 3) != 0) return false;
  Present = true;
  Title = TagText(b + 3, 30);
  Artist = TagText(b + 33, 30);
  Album = TagText(b + 63, 30);
  Year = TagText(b + 93, 4);
  Comment = TagText(b + 97, 30);
  if (b[125] == 0 && b[126] != 0) {
    Track = b[126];
    Version10 = false;
  } else {
    Track = 0;
    Version10 = true;
  }
  Genre = b[127];
  GenreName = std::string(Id3GenreName(Genre));
  return true;
}

// -1 marks offset, file size and age as unknown.
void TAudioInfo::Reset() {
  Header = TMpegFrameHdr();
  Tag.Clear();
  FirstFrameOffset = -1;
  Vbr = false;
  DurationMs = 0;
  FileSize = -1;
  FileAge = -1;
  FileAttributes = 0;
}

void TAudioInfo::ReadAudioStream(std::istream& stream, int64_t range) {
  Reset();
  stream.clear();
  // An unseekable stream, where tellg gives -1, leaves the freshly reset state.
  const std::streamoff startOff = stream.tellg();
  if (startOff < 0) {
    stream.clear();
    return;
  }
  const int64_t start = startOff;
  stream.seekg(0, std::ios::end);
  const int64_t end = stream.tellg();
  stream.clear();
  stream.seekg(startOff);
  if (end < start) return;
  // Positions below are relative to start. The range is cut to what the stream holds past start:
  // asking for 10000 bytes with 5000 left scans 5000. A negative range becomes 0.
  range = std::clamp<int64_t>(range, 0, end - start);

  // First frame: 128-byte chunks, each after the first starting with the previous chunk's last
  // four bytes so that a header across the seam is found.
  uint8_t buf[128];
  int64_t consumed = 0;
  int carried = 0;
  // ScanLimit bounds how far into the range the search runs. Trace: chunk one reads bytes 0–127
  // and consumed becomes 128. Chunk two reads 124 bytes behind the 4 carried ones, so a hit at i =
  // 2 gives offset 128 − 4 + 2 = 126.
  while (consumed < ScanLimit && consumed < range) {
    int64_t n = 128 - carried;
    if (consumed + n >= range) n = range - consumed;
    const size_t got = ReadSome(stream, buf + carried, static_cast<size_t>(n));
    const int i = Header.Search(buf, carried + got);
    if (i >= 0) {
      FirstFrameOffset = consumed - carried + i;
      break;
    }
    // A short read means the range or stream is used up, so no further chunk can hold a header.
    if (got < static_cast<size_t>(n)) break;  // the stream ended early
    consumed += n;
    std::memmove(buf, buf + 124, 4);
    carried = 4;
  }
  // A failed Search may have left Valid set by an earlier candidate's state; this clears it.
  if (FirstFrameOffset < 0) Header.Valid = false;

  // Confirmation by the header that should follow the first frame.
  if (Header.Valid && FirstFrameOffset + Header.FrameLength + 4 < range) {
    // Done only when the next header lies inside the range. If it cannot be read or does not
    // parse, Valid drops, and the Xing and constant-rate steps are skipped.
    uint8_t next[4];
    TMpegFrameHdr second;
    const bool read = ReadAt(stream, start + FirstFrameOffset + Header.FrameLength, next, 4);
    Header.Valid = read && second.Parse(next, 4);
  }

  // Xing block behind the side information of the first frame.
  if (Header.Valid) {
    // The skip depends on the version and on whether the channel mode is 3.
    const bool mono = Header.ChannelMode() == 3;
    const int64_t skip = Header.VersionIndex == 1 ? (mono ? 21 : 36) : (mono ? 13 : 21);
    const int64_t pos = FirstFrameOffset + skip;
    uint8_t x[12];
    // All 12 bytes must lie inside the range. Without "Xing" at that spot the file is treated as
    // constant bit rate.
    if (pos + 12 < range && ReadAt(stream, start + pos, x, 12) && std::memcmp(x, "Xing", 4) == 0) {
      Vbr = true;
      uint32_t frames = 0;
      // The frame count is read only when bit 0 of x[7] is set. Otherwise frames stays 0 and the
      // duration 0.
      if (x[7] & 1) frames = (uint32_t{x[8]} << 24) | (uint32_t{x[9]} << 16) | (uint32_t{x[10]} << 8) | x[11];
      if (Header.SampleRate > 0) {
        // samples × frames ÷ rate, to the nearest second, halves to the even one.
        const uint64_t num = uint64_t(Header.SamplesPerFrame()) * frames;
        const uint64_t den = static_cast<uint64_t>(Header.SampleRate);
        // Example: 1152 samples × 1000 frames = 1152000, divided by 44100 gives q 26 with
        // remainder 5400. Since 2×5400 < 44100 there is no rounding up, so the result is 26000 ms.
        uint64_t q = num / den;
        const uint64_t r2 = num % den * 2;
        if (r2 > den || (r2 == den && (q & 1))) ++q;
        DurationMs = static_cast<int64_t>(q) * 1000;
      }
    }
  }

  // The tag: always the last 128 bytes of the range, unless the first frame reaches into them.
  const int64_t p = Header.Valid ? FirstFrameOffset + Header.FrameLength : 0;
  // The tag is read only if at least 128 bytes lie past the first frame's end. With no valid
  // header, the whole range counts.
  if (range - p >= 128) {
    uint8_t tag[128];
    if (ReadAt(stream, start + range - 128, tag, 128)) Tag.Parse(tag, 128);
  }

  // Constant bit rate: the playing time from the byte count.
  if (Header.Valid && !Vbr) {
    // Example: 4000000 audio bytes with BitsPerSecond() 128000 give 4000000×8/128000 = 250 s,
    // stored as 250000 ms. Whole seconds only.
    int64_t audio = range - FirstFrameOffset;
    if (Tag.Present) audio -= 128;
    const int64_t bps = Header.BitsPerSecond();
    DurationMs = (bps > 0 && audio > 0) ? (audio * 8 / bps) * 1000 : 0;
  }
  stream.clear();
}

// Surrounding spaces and tabs are trimmed from the name. Directories, unopenable files and
// unreadable sizes return false with the reset state. The scan covers the whole file from offset
// 0.
bool TAudioInfo::ReadAudioFile(const std::string& fileName) {
  Reset();
  const auto first = fileName.find_first_not_of(" \t");
  if (first == std::string::npos) return false;
  const std::string name = fileName.substr(first, fileName.find_last_not_of(" \t") - first + 1);
  const std::filesystem::path path(name);
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  in.seekg(0, std::ios::end);
  const int64_t size = in.tellg();
  in.seekg(0);
  if (size < 0) return false;
  ReadAudioStream(in, size);
  // Set after ReadAudioStream, because its Reset puts FileSize back to -1.
  FileSize = size;
  in.close();
  const auto status = std::filesystem::status(path, ec);
  // Holds the permission bits of the file status; a failed status query leaves 0.
  if (!ec) FileAttributes = static_cast<uint32_t>(status.permissions());
  const auto mtime = std::filesystem::last_write_time(path, ec);
  if (!ec) {
    // The modification time is converted to the system clock and stored as seconds since its
    // epoch. It stays -1 if the query fails.
    const auto sys = std::chrono::file_clock::to_sys(mtime);
    FileAge = std::chrono::duration_cast<std::chrono::seconds>(sys.time_since_epoch()).count();
  }
  return true;
}

// Gives e.g. "128k" for a constant rate, or "vbr" when a Xing block was found.
std::string TAudioInfo::RateText() const {
  return Vbr ? std::string("vbr") : std::to_string(Header.BitRate) + "k";
}

// Returns an empty string for an invalid header. The extension is taken only after the last slash
// or backslash and lowercased for A–Z only, so "C:\Music\Song.MP3" yields "mp3" and "dir.v2/file"
// yields none.
std::string AudioDetailsText(const TAudioInfo& info, std::string_view fileName) {
  if (!info.Header.Valid) return {};
  std::string ext;
  const size_t slash = fileName.find_last_of("/\\");
  const size_t dot = fileName.rfind('.');
  if (dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash)) {
    for (char c : fileName.substr(dot + 1)) ext += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  }
  return info.RateText() + "   " + DurationText(info.DurationMs / 1000) + "   " + ext;
}
