// Technical details of MPEG audio files (MPEG-1, MPEG-2 and MPEG-2.5, Layers I to III): the first
// frame header, the bit and sample rates, a Xing variable-bit-rate block, the playing time and an
// ID3v1 tag at the end. Nothing beyond the headers is decoded.
//
// Usage: keep one TAudioInfo and call ReadAudioFile (or ReadAudioStream on an open stream) for each
// file; then read Header, Tag, Vbr and DurationMs. A header that is not Valid means "no usable
// frame stream" and the caller shows no details.
//
// Limits: the first frame must start within the first ScanLimit (10240) bytes. Only the first
// header and the one after it are examined; constant-bit-rate durations are whole seconds computed
// from the byte count, Xing durations from the frame count. Every read is bounded by the range
// given, so a hostile stream costs at most about ScanLimit + 300 bytes of reading.
#pragma once

#include <array>
#include <cstdint>
#include <istream>
#include <string>
#include <string_view>

// One decoded four-byte frame header.
class TMpegFrameHdr {
 public:
  std::array<uint8_t, 4> Raw{};
  bool Valid = false;
  int VersionIndex = 0;  // 1 MPEG-1, 2 MPEG-2, 3 MPEG-2.5, 0 reserved
  int BitRate = -1;      // kbit/s; 0 free format, -1 bad index or no usable version/layer
  int SampleRate = -1;   // Hz; -1 reserved index or version 0
  int FrameLength = 0;   // bytes of the whole frame, header included

  int Layer() const { return (4 - ((Raw[1] >> 1) & 3)) & 3; }  // 1..3, 0 reserved
  int BitRateIndex() const { return Raw[2] >> 4; }
  int SampleRateIndex() const { return (Raw[2] >> 2) & 3; }
  bool Padding() const { return (Raw[2] & 2) != 0; }
  int PaddingSize() const { return Padding() ? (Layer() == 1 ? 4 : 1) : 0; }
  int ChannelMode() const { return Raw[3] >> 6; }  // 3 = single channel
  int64_t BitsPerSecond() const { return int64_t{BitRate} * 1000; }
  // Samples per frame as the playing time of a Xing stream counts them.
  int SamplesPerFrame() const { return VersionIndex == 1 ? 1152 : 576; }

  // Decodes the first four of `count` bytes; false and no change when count < 4.
  bool Parse(const uint8_t* bytes, size_t count);
  // Position of the first valid header (FF, then a byte >= E0) in `count` bytes, or -1. Leaves
  // the header holding the last candidate tried.
  int Search(const uint8_t* bytes, size_t count);
};

// ISO/IEC 11172-3 and 13818-3 bit rates in kbit/s; index 0 gives 0, 15 gives -1; -1 for version
// or layer 0 or out-of-range arguments. MPEG-2.5 uses the MPEG-2 rows.
int MpegBitRate(int versionIndex, int layer, int bitRateIndex);
// 44100/48000/32000 (MPEG-1), halves (MPEG-2), quarters (MPEG-2.5); -1 for index 3 or version 0.
int MpegSampleRate(int versionIndex, int sampleRateIndex);

// The ID3v1 genres 0..147 ("Blues" … "Synthpop").
constexpr int kId3GenreCount = 148;
std::string_view Id3GenreName(int genre);  // empty for 148 and above

class TID3v1Tag {
 public:
  bool Present = false;
  bool Version10 = true;  // no track number (ID3v1.0)
  std::string Title, Artist, Album, Year, Comment;
  int Track = 0;  // 0..255; 0 when there is none
  int Genre = 0;  // 0..255
  std::string GenreName;

  void Clear();
  // Parses the 128 bytes of a tag; not present when fewer are given or they do not start "TAG".
  bool Parse(const uint8_t* bytes, size_t count);
};

class TAudioInfo {
 public:
  static constexpr int64_t kDefaultScanLimit = 10240;

  TMpegFrameHdr Header;
  TID3v1Tag Tag;
  int64_t FirstFrameOffset = -1;  // from the position the stream was read at; -1 none
  bool Vbr = false;
  int64_t DurationMs = 0;  // whole seconds × 1000
  int64_t ScanLimit = kDefaultScanLimit;
  int64_t FileSize = -1;        // ReadAudioFile only; -1 unknown
  int64_t FileAge = -1;         // modification time, seconds since the epoch; -1 unknown
  uint32_t FileAttributes = 0;  // std::filesystem::perms bits; 0 unknown

  void Reset();
  // Reads a whole file. False (reset state) when the name is blank or the file cannot be opened.
  bool ReadAudioFile(const std::string& fileName);
  // Reads `range` bytes from the stream's current position (cut to what the stream holds).
  void ReadAudioStream(std::istream& stream, int64_t range);

  // "vbr" for a variable-bit-rate stream, else the bit rate and "k" ("128k").
  std::string RateText() const;
};

// The file list's details of an MPEG audio file after ReadAudioFile: rate text, three spaces, the
// playing time, three spaces and the extension in lower case; empty when the header is not valid.
std::string AudioDetailsText(const TAudioInfo& info, std::string_view fileName);
