#include "imaging/format_info.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <filesystem>

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif

#include "imaging/bmp_codec.h"
#include "imaging/exif_info.h"
#include "imaging/picture_types.h"

namespace {

std::atomic<int64_t> g_jpegSofHint{0};

uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Le32(const uint8_t* p) {
  return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}
uint16_t Be16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }
uint32_t Be32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

// Width and height must be 1..32767. A larger value is refused rather than cut to 16 bits, which
// would show a wrong size.
bool SetSize(TProbeResult& r, uint32_t w, uint32_t h) {
  if (w < 1 || h < 1 || w > 32767 || h > 32767) return false;
  r.Width = static_cast<int>(w);
  r.Height = static_cast<int>(h);
  return true;
}

// Frame header at pos (the FF of an SOF0/1/2 marker): length and precision skipped, then height,
// width and component count.
bool JpegFrameHeader(TProbeInput& in, uint64_t pos, TProbeResult& r) {
  uint8_t b[10];
  if (!in.ReadAt(pos, b, sizeof b)) return false;
  const int components = b[9];
  if (!SetSize(r, Be16(b + 7), Be16(b + 5)) || components == 0) return false;
  r.Depth = components == 1 ? 8 : 24;
  return true;
}

bool IsSofMarker(const uint8_t* b) { return b[0] == 0xFF && (b[1] == 0xC0 || b[1] == 0xC1 || b[1] == 0xC2); }

// The first four bytes a JPEG may start with: a JFIF (APP0), Exif (APP1), comment or Adobe (APP14;
// CMYK files and many RGB ones) segment first, and the table's older entries.
constexpr uint8_t kJpegStarts[][4] = {
    {0xFF, 0xD8, 0xFF, 0xE0}, {0xFF, 0xD8, 0xFF, 0xE1}, {0xFF, 0xD8, 0xFF, 0xFE},
    {0xFF, 0xD8, 0xFF, 0xEE}, {0xFF, 0xD9, 0xFF, 0xE0}, {0xE0, 0xFF, 0xD9, 0xFF},
    {0xE0, 0xFF, 0xD8, 0xFF}, {0xFE, 0xFF, 0xD8, 0xFF}, {0xE1, 0xFF, 0xD8, 0xFF},
};

// An MPEG video sequence header (00 00 01 B3) is searched for in the first 64 KB, read in blocks of
// 4 KB; the header's 12-bit width and height are taken only when the fields after them are sound
// (aspect ratio code 1..14, frame rate code 1..8, the marker bit after the bit rate set).
constexpr uint64_t kMpegSearchBytes = 64 * 1024;
constexpr size_t kMpegBlock = 4096;
// Start code, sizes, aspect and rate, bit rate with the marker bit after it.
constexpr size_t kMpegHeaderBytes = 11;

bool SoundSequenceHeader(const uint8_t* p) {
  const unsigned aspect = p[7] >> 4, rate = p[7] & 15;
  return aspect >= 1 && aspect <= 14 && rate >= 1 && rate <= 8 && (p[10] & 0x20) != 0;
}

}  // namespace

bool TProbeBytes::ReadAt(uint64_t pos, void* dst, size_t n) {
  if (pos > bytes_.size() || n > bytes_.size() - pos) return false;
  if (n) std::memcpy(dst, bytes_.data() + pos, n);
  return true;
}

TProbeFile::TProbeFile(const std::string& fileName) {
#if defined(_WIN32)
  file_ = std::fopen(fileName.c_str(), "rb");
  open_ = file_ != nullptr;
#else
  fd_ = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
  open_ = fd_ >= 0;
#endif
}

TProbeFile::~TProbeFile() {
#if defined(_WIN32)
  if (file_) std::fclose(file_);
#else
  if (fd_ >= 0) ::close(fd_);
#endif
}

int64_t TProbeFile::ReadRaw(uint64_t pos, void* dst, size_t n) {
  if (!open_ || pos > static_cast<uint64_t>(INT64_MAX)) return -1;
#if defined(_WIN32)
  if (_fseeki64(file_, static_cast<__int64>(pos), SEEK_SET) != 0) return -1;
  const size_t got = std::fread(dst, 1, n, file_);
  const bool failed = std::ferror(file_) != 0;
  std::clearerr(file_);
  return failed ? -1 : static_cast<int64_t>(got);
#else
  size_t done = 0;
  while (done < n) {
    const ssize_t got =
        ::pread(fd_, static_cast<uint8_t*>(dst) + done, n - done, static_cast<off_t>(pos + done));
    if (got < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (got == 0) break;
    done += static_cast<size_t>(got);
  }
  return static_cast<int64_t>(done);
#endif
}

bool TProbeFile::ReadAt(uint64_t pos, void* dst, size_t n) {
  if (!open_ || pos > static_cast<uint64_t>(INT64_MAX) || n > static_cast<uint64_t>(INT64_MAX) - pos)
    return false;
  if (n == 0) return true;
  const bool inBlock = blockValid_ && pos >= blockPos_ && pos - blockPos_ + n <= blockLength_;
  if (!inBlock) {
    if (n > kBlock) {
      // Larger than the block: read straight into the destination.
      return ReadRaw(pos, dst, n) == static_cast<int64_t>(n);
    }
    const int64_t got = ReadRaw(pos, block_, kBlock);
    blockValid_ = got >= 0;
    if (!blockValid_) return false;
    blockPos_ = pos;
    blockLength_ = static_cast<size_t>(got);
    // A short read of a whole block that got anything found the end of the file.
    if (blockLength_ < kBlock && size_ == -2 && (blockLength_ > 0 || pos == 0))
      size_ = static_cast<int64_t>(pos + blockLength_);
    if (blockLength_ < n) return false;
  }
  std::memcpy(dst, block_ + (pos - blockPos_), n);
  return true;
}

int64_t TProbeFile::Size() {
  if (size_ == -2) {
    size_ = -1;
#if defined(_WIN32)
    if (file_ && _fseeki64(file_, 0, SEEK_END) == 0) {
      const __int64 end = _ftelli64(file_);
      if (end >= 0) size_ = end;
    }
    if (file_) std::clearerr(file_);
#else
    struct stat st {};
    if (fd_ >= 0 && ::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode)) size_ = static_cast<int64_t>(st.st_size);
#endif
  }
  return size_;
}

int64_t JpegSofHint() { return g_jpegSofHint.load(std::memory_order_relaxed); }
void SetJpegSofHint(int64_t position) { g_jpegSofHint.store(position, std::memory_order_relaxed); }

bool ProbeBmp(TProbeInput& in, TProbeResult& r) {
  // The reader's own header rules: the 12-byte OS/2 header has 16-bit sizes and its bit count at
  // offset 24; a negative height means rows stored top-down.
  uint8_t b[30];
  if (!in.ReadAt(0, b, sizeof b)) return false;
  const TBmpHeader h = ParseBmpHeader(b, sizeof b);
  if (!h.valid || h.width < 0) return false;
  r.Depth = static_cast<int>(h.bitCount);
  const int64_t height = h.height < 0 ? -h.height : h.height;
  return height <= 0xFFFFFFFFll &&
         SetSize(r, static_cast<uint32_t>(h.width), static_cast<uint32_t>(height)) && r.Depth <= 32;
}

namespace {

// The EXIF orientation of an APP1 segment at `pos`, when there is one (1 otherwise); reads at most
// the first kilobyte of it, where IFD0 and its inline orientation value lie.
int ExifOrientationAt(TProbeInput& in, uint64_t pos) {
  uint8_t m[4];
  if (!in.ReadAt(pos, m, 4) || m[0] != 0xFF || m[1] != 0xE1) return 1;
  const uint64_t length = Be16(m + 2);
  if (length < 8) return 1;
  uint8_t block[1024];
  size_t n = static_cast<size_t>(std::min<uint64_t>(length - 2, sizeof block));
  // Mostly the whole kilobyte is there; only a file that ends sooner needs its size asked.
  if (!in.ReadAt(pos + 4, block, n)) {
    const int64_t size = in.Size();
    if (size < 0 || static_cast<uint64_t>(size) < pos + 4) return 1;
    n = static_cast<size_t>(std::min<uint64_t>(n, static_cast<uint64_t>(size) - pos - 4));
    if (!in.ReadAt(pos + 4, block, n)) return 1;
  }
  TExifInfo exif;
  if (!ReadExifApp1(block, n, exif)) return 1;
  return exif.Orientation;
}

bool ProbeJpegFrame(TProbeInput& in, TProbeResult& r);

}  // namespace

// The frame size, turned when the file's EXIF orientation shows it upright the other way round
// (the decoder turns the picture the same way). The EXIF block is looked for as the first segment
// or the one after it (after JFIF's APP0).
bool ProbeJpeg(TProbeInput& in, TProbeResult& r) {
  if (!ProbeJpegFrame(in, r)) return false;
  uint8_t b[6];
  if (!in.ReadAt(0, b, sizeof b)) return true;
  int orientation = ExifOrientationAt(in, 2);
  if (orientation == 1 && b[3] != 0xE1) orientation = ExifOrientationAt(in, 4 + Be16(b + 4));
  if (OrientationSwapsSides(orientation)) std::swap(r.Width, r.Height);
  return true;
}

namespace {

bool ProbeJpegFrame(TProbeInput& in, TProbeResult& r) {
  uint8_t b[6];
  if (!in.ReadAt(0, b, sizeof b)) return false;
  bool known = false;
  for (const auto& start : kJpegStarts) known = known || std::memcmp(b, start, 4) == 0;
  if (!known) return false;
  const uint64_t first = Be16(b + 4);

  const int64_t hint = JpegSofHint();
  if (hint > 0) {
    // Tried only when the file goes on for more than ten bytes past the hint.
    uint8_t m[11];
    if (in.ReadAt(static_cast<uint64_t>(hint), m, sizeof m) && IsSofMarker(m))
      return JpegFrameHeader(in, static_cast<uint64_t>(hint), r);
  }

  // Segment by segment; each step moves at least two bytes forward, and a read past the end fails.
  uint64_t pos = first + 4;
  for (;;) {
    uint8_t m[4];
    if (!in.ReadAt(pos, m, 2) || m[0] != 0xFF) return false;
    if (IsSofMarker(m)) {
      if (!JpegFrameHeader(in, pos, r)) return false;
      SetJpegSofHint(static_cast<int64_t>(pos));
      return true;
    }
    if (!in.ReadAt(pos + 2, m + 2, 2)) return false;
    pos += 2 + Be16(m + 2);
  }
}

}  // namespace

bool ProbePcx(TProbeInput& in, TProbeResult& r) {
  uint8_t b[66];
  if (!in.ReadAt(0, b, sizeof b)) return false;
  const int bits = b[3];
  const int planes = b[65];
  r.Depth = planes * bits;
  const bool ok = SetSize(r, Le16(b + 8) - Le16(b + 4) + 1u, Le16(b + 10) - Le16(b + 6) + 1u);
  return ok && planes >= 1 && planes <= 4 && bits >= 1 && bits <= 8;
}

bool ProbeTga(TProbeInput& in, TProbeResult& r) {
  uint8_t b[17];
  if (!in.ReadAt(0, b, sizeof b)) return false;
  r.Depth = b[16];
  return SetSize(r, Le16(b + 12), Le16(b + 14)) && r.Depth >= 1 && r.Depth <= 48;
}

bool ProbePng(TProbeInput& in, TProbeResult& r) {
  uint8_t b[26];
  if (!in.ReadAt(0, b, sizeof b)) return false;
  static constexpr uint8_t kSig[4] = {0x89, 0x50, 0x4E, 0x47};
  if (std::memcmp(b, kSig, 4) != 0 || std::memcmp(b + 12, "IHDR", 4) != 0) return false;
  const int colourType = b[25];
  r.Depth = b[24];
  if ((colourType & 2) && (colourType & 3) != 3) r.Depth *= 3;
  return SetSize(r, Be32(b + 16), Be32(b + 20)) && r.Depth >= 1 && r.Depth <= 48;
}

bool ProbeGif(TProbeInput& in, TProbeResult& r) {
  uint8_t b[11];
  if (!in.ReadAt(0, b, sizeof b) || std::memcmp(b, "GIF", 3) != 0) return false;
  r.Depth = (b[10] & 7) + 1;
  return SetSize(r, Le16(b + 6), Le16(b + 8));
}

bool ProbeTiff(TProbeInput& in, TProbeResult& r) {
  uint8_t h[8];
  if (!in.ReadAt(0, h, sizeof h)) return false;
  bool little;
  if (h[0] == 'I' && h[1] == 'I')
    little = true;
  else if (h[0] == 'M' && h[1] == 'M')
    little = false;
  else
    return false;
  auto u16 = [little](const uint8_t* p) { return little ? Le16(p) : Be16(p); };
  auto u32 = [little](const uint8_t* p) { return little ? Le32(p) : Be32(p); };
  if (u16(h + 2) != 42) return false;
  const uint64_t dir = u32(h + 4);
  const int64_t size = in.Size();
  if (size < 0 || static_cast<uint64_t>(size) < dir + 26) return false;
  uint8_t c[2];
  if (!in.ReadAt(dir, c, 2)) return false;
  const unsigned count = u16(c);
  if (count > 100) return false;
  uint8_t entries[100 * 12];
  if (!in.ReadAt(dir + 2, entries, count * 12u)) return false;

  uint32_t width = 0, height = 0, bits = 0, compression = 0, photometric = 0, samples = 0;
  for (unsigned i = 0; i < count; ++i) {
    const uint8_t* e = entries + i * 12;
    const unsigned tag = u16(e);
    const unsigned type = u16(e + 2);
    uint32_t value = 0;
    if (type == 1)
      value = e[8];
    else if (type == 3)
      value = u16(e + 8);
    else if (type == 4)
      value = u32(e + 8);
    switch (tag) {
      case 256:
        width = value;
        break;
      case 257:
        height = value;
        break;
      case 258:
        bits = value;
        break;
      case 259:
        compression = value;
        break;
      case 262:
        photometric = value;
        break;
      case 277:
        samples = value;
        break;
      default:
        break;
    }
  }
  uint32_t depth = 0;
  if (compression != 6 && compression != 7) {
    switch (photometric) {
      case 0:
      case 1:
        depth = bits ? bits : 1;
        break;
      case 3:
        depth = bits;
        break;
      case 2:
        depth = 24;
        break;
      case 5:
        depth = 32;
        break;
      case 6:
        depth = 24;
        break;
      case 8:
        depth = samples * 8;
        break;
      default:
        depth = 0;
        break;
    }
  } else {
    switch (photometric) {
      case 1:
        depth = 8;
        break;
      case 2:
      case 6:
        depth = 24;
        break;
      case 5:
        depth = 32;
        break;
      default:
        depth = 0;
        break;
    }
  }
  r.Depth = static_cast<int16_t>(static_cast<uint16_t>(depth));
  return SetSize(r, width, height) && r.Depth != 0;
}

bool ProbeAvi(TProbeInput& in, TProbeResult& r) {
  uint8_t b[72];
  if (!in.ReadAt(0, b, sizeof b) || std::memcmp(b, "RIFF", 4) != 0 || std::memcmp(b + 8, "AVI ", 4) != 0)
    return false;
  r.Depth = 0;
  r.DurationSeconds = static_cast<int64_t>(uint64_t{Le32(b + 32)} * Le32(b + 48) / 1000000u);
  return SetSize(r, Le32(b + 64), Le32(b + 68));
}

bool ProbeMpeg(TProbeInput& in, TProbeResult& r) {
  const int64_t size = in.Size();
  if (size < static_cast<int64_t>(kMpegHeaderBytes)) return false;
  const uint64_t end = std::min<uint64_t>(static_cast<uint64_t>(size), kMpegSearchBytes);
  // Blocks overlap by the length of a header, so one lying across a block edge is still seen whole.
  uint8_t b[kMpegBlock];
  for (uint64_t pos = 0; pos + kMpegHeaderBytes <= end; pos += kMpegBlock - kMpegHeaderBytes) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(kMpegBlock, end - pos));
    if (!in.ReadAt(pos, b, n)) return false;
    for (size_t i = 0; i + kMpegHeaderBytes <= n; ++i) {
      if (b[i] != 0 || b[i + 1] != 0 || b[i + 2] != 1 || b[i + 3] != 0xB3 || !SoundSequenceHeader(b + i))
        continue;
      const uint8_t* p = b + i + 4;
      r.Width = p[0] * 16 + (p[1] >> 4);
      r.Height = (p[1] & 15) * 256 + p[2];
      r.Depth = 0;
      return r.Width >= 3 && r.Width <= 2000 && r.Height >= 3 && r.Height <= 2000;
    }
  }
  return false;
}

int ProbeTypeIndex(const std::string& fileName) {
  const int saved = PreferredLoadPlugin();
  SetPreferredLoadPlugin(-1);
  const int index = PictureTypeIndex(fileName);
  SetPreferredLoadPlugin(saved);
  return index;
}

std::string PictureInfoText(const std::string& fileName) {
  return PictureInfoText(fileName, ProbeTypeIndex(fileName));
}

std::string PictureInfoText(const std::string& fileName, int typeIndex) {
  TProbeFile in(fileName);
  if (!in.IsOpen()) return {};
  const std::string ext = LowerExtension(fileName);
  TProbeResult r;
  bool ok;
  if (typeIndex == kBmpType)
    ok = ProbeBmp(in, r);
  else if (typeIndex == kJpegType)
    ok = ProbeJpeg(in, r);
  else if (ext == "pcx" || ext == "pcc")
    ok = ProbePcx(in, r);
  else if (ext == "tga" || ext == "vst" || ext == "afi")
    ok = ProbeTga(in, r);
  else if (ext == "png")
    ok = ProbePng(in, r);
  else if (ext == "gif")
    ok = ProbeGif(in, r);
  else if (ext == "tif" || ext == "tiff")
    ok = ProbeTiff(in, r);
  else
    ok = false;
  if (!ok) return {};
  const std::string name = typeIndex < kFirstPluginImageType ? BuiltInTypeName(typeIndex) : ext;
  return PictureSizeText(r.Width, r.Height, r.Depth, name);
}

std::string PictureSizeText(int64_t width, int64_t height, int depth, const std::string& typeName) {
  return std::to_string(width) + "x" + std::to_string(height) + "x" + std::to_string(depth) + "b " + typeName;
}

std::string VideoInfoText(const std::string& fileName) {
  const std::string ext = LowerExtension(fileName);
  if (ext != "avi" && ext != "mpg") return {};
  TProbeFile in(fileName);
  if (!in.IsOpen()) return {};
  TProbeResult r;
  if (ext == "avi") {
    if (!ProbeAvi(in, r)) return {};
    return DurationText(r.DurationSeconds) + "  " + std::to_string(r.Width) + "x" + std::to_string(r.Height) +
           " " + ext;
  }
  if (!ProbeMpeg(in, r)) return {};
  return std::to_string(r.Width) + "x" + std::to_string(r.Height) + " " + ext;
}

std::string DurationText(int64_t seconds) {
  if (seconds < 0) seconds = 0;
  const int64_t h = seconds / 3600;
  const int64_t m = seconds % 3600 / 60;
  const int64_t s = seconds % 60;
  std::string t;
  if (h > 0) t += std::to_string(h) + ":";
  if (m < 10 && !t.empty()) t += "0";
  if (!t.empty() || m > 0) t += std::to_string(m) + ":";
  if (t.empty()) t = "0:";
  if (s < 10) t += "0";
  t += std::to_string(s);
  return t;
}
