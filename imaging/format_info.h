// Header information of picture and video files for the file list: dimensions and colour depth
// (BMP, JPEG, PCX, TGA, PNG, GIF, TIFF) and dimensions and playing time (AVI, MPEG), read from a
// few header bytes without decoding anything.
//
// Usage: PictureInfoText(name) gives "640x480x8b bmp" or ""; VideoInfoText(name) gives
// "0:10  320x240 avi" or ""; DurationText(seconds) gives "1:05". The probes can also be called on
// bytes in memory (TProbeBytes), which is how the tests and fuzzers drive them.
//
// Limits: a probe reads at most a few dozen bytes at fixed offsets; the JPEG marker walk reads four
// bytes per segment and always moves forward, so it ends within file size / 2 steps; the MPEG probe
// looks for the video sequence header in the first 64 KB (usually one 4 KB read). Width and height
// must be 1..32767 (MPEG: 3..2000): a larger value shows nothing rather than a size cut to 16 bits.
// Probes never throw; any read error or unrecognised header is a plain failure. The JPEG
// frame-header position hint is process-wide.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>

struct TProbeResult {
  int Width = 0;
  int Height = 0;
  int Depth = 0;
  int64_t DurationSeconds = 0;  // AVI only
};

// Random-access input of a probe.
class TProbeInput {
 public:
  virtual ~TProbeInput() = default;
  // Reads exactly n bytes at pos; false on any shortfall or error.
  virtual bool ReadAt(uint64_t pos, void* dst, size_t n) = 0;
  // Total size in bytes, or -1 when it cannot be told.
  virtual int64_t Size() = 0;
};

class TProbeBytes final : public TProbeInput {
 public:
  explicit TProbeBytes(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  bool ReadAt(uint64_t pos, void* dst, size_t n) override;
  int64_t Size() override { return static_cast<int64_t>(bytes_.size()); }

 private:
  std::span<const uint8_t> bytes_;
};

// A file opened read-only for the life of the object. Reads go through one block of kBlock bytes
// read with a single positioned read, so a probe of a list's worth of files costs an open, one
// read (two when a frame header lies beyond the first block), at most one size query and a close
// per file. The size is known without asking when the first block reaches the end of the file.
class TProbeFile final : public TProbeInput {
 public:
  static constexpr size_t kBlock = 8192;
  explicit TProbeFile(const std::string& fileName);
  ~TProbeFile() override;
  TProbeFile(const TProbeFile&) = delete;
  TProbeFile& operator=(const TProbeFile&) = delete;
  bool IsOpen() const { return open_; }
  bool ReadAt(uint64_t pos, void* dst, size_t n) override;
  int64_t Size() override;

 private:
  // Reads up to n bytes at pos; the count read, or -1 on an error.
  int64_t ReadRaw(uint64_t pos, void* dst, size_t n);
  bool open_ = false;
#if defined(_WIN32)
  std::FILE* file_ = nullptr;
#else
  int fd_ = -1;
#endif
  int64_t size_ = -2;  // not asked yet; -1 when it cannot be told
  uint64_t blockPos_ = 0;
  size_t blockLength_ = 0;  // bytes of the file held in block_ from blockPos_
  bool blockValid_ = false;
  uint8_t block_[kBlock];
};

bool ProbeBmp(TProbeInput& in, TProbeResult& r);
bool ProbeJpeg(TProbeInput& in, TProbeResult& r);
bool ProbePcx(TProbeInput& in, TProbeResult& r);
bool ProbeTga(TProbeInput& in, TProbeResult& r);
bool ProbePng(TProbeInput& in, TProbeResult& r);
bool ProbeGif(TProbeInput& in, TProbeResult& r);
bool ProbeTiff(TProbeInput& in, TProbeResult& r);
bool ProbeAvi(TProbeInput& in, TProbeResult& r);
bool ProbeMpeg(TProbeInput& in, TProbeResult& r);

// File position of the JPEG frame header found by the last successful marker walk (0 at first).
// Files from one camera share it, so the next file is tried there first.
int64_t JpegSofHint();
void SetJpegSofHint(int64_t position);

// "%dx%dx%db " and the type name, or "" when the file is missing, unreadable or not recognised.
std::string PictureInfoText(const std::string& fileName);
// The same with the image type index given (as ProbeTypeIndex reports it). Touches no
// process-wide state but the frame-header hint, so threads may call it at once.
std::string PictureInfoText(const std::string& fileName, int typeIndex);
// The type index PictureInfoText(fileName) probes by: PictureTypeIndex with no reading plug-in
// preferred. Uses the process-wide plug-in choice: call it from one thread.
int ProbeTypeIndex(const std::string& fileName);
// AVI: duration, two spaces, "%dx%d " and "avi"; MPEG: "%dx%d " and "mpg"; otherwise "".
std::string VideoInfoText(const std::string& fileName);
// The list's details of a picture: width "x" height "x" depth "b " type name ("640x480x24b jpeg").
std::string PictureSizeText(int64_t width, int64_t height, int depth, const std::string& typeName);
// 5 → "0:05", 65 → "1:05", 3605 → "1:00:05".
std::string DurationText(int64_t seconds);
