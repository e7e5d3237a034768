/*
 * Reads and writes BMP files. Uncompressed bottom-up 24-bit files take a fast path that reads rows
 * in batches through a TSource, from a file or from memory, and widens them to four bytes per
 * pixel. Every other file is parsed by ParseBmpHeader and checked by GeneralPrecheck. DecodeMasked
 * then handles 16- and 32-bit files, and the rest go to the function installed with
 * SetGeneralDecoder. LoadBmp reads only the first 38 bytes, and makes every header check before it
 * reads the whole file. WriteBmp24 writes through a replacing file, which takes effect only when
 * Commit succeeds.
 */
#include "imaging/bmp_codec.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "imaging/decode_limits.h"
#include "platform/native/replacing_file.h"

namespace {

// Null until SetGeneralDecoder is called. While it is null, DecodeGeneral refuses every kind that
// is not masked, and LoadBmp refuses such files before reading them.
TGeneralDecoder g_generalDecoder = nullptr;

// The largest width or height both readers accept.
constexpr uint32_t kMaxSide = 0xFFFF;
// Files handed whole to the general decoder are read into memory; larger ones are refused.
constexpr uint64_t kMaxGeneralFileSize = uint64_t{1} << 31;

// Little-endian reads: the bytes 0x34, 0x12 give 0x1234.
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t U32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
// The same bits taken as signed, so 0xFFFFFFFF gives -1. A negative height marks rows stored
// top-down.
int32_t I32(const uint8_t* p) { return static_cast<int32_t>(U32(p)); }
// Stores the low byte first; Put32 stores the low half first, giving the file's little-endian
// order.
void Put16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void Put32(uint8_t* p, uint32_t v) {
  Put16(p, v);
  Put16(p + 2, v >> 16);
}

// Random access to the bytes of a BMP, from a file or from memory.
class TSource {
 public:
  virtual ~TSource() = default;
  // Size is the total byte count; ReadAt fills all `count` bytes or returns false.
  virtual uint64_t Size() const = 0;
  virtual bool ReadAt(uint64_t position, void* target, size_t count) = 0;
};

class TMemorySource final : public TSource {
 public:
  TMemorySource(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint64_t Size() const override { return size_; }
  bool ReadAt(uint64_t position, void* target, size_t count) override {
    // Written as a subtraction so that position + count cannot overflow. With size 100, position
    // 90 and count 20, the test 20 > 10 refuses the read.
    if (position > size_ || count > size_ - position) return false;
    if (count) std::memcpy(target, data_ + position, count);
    return true;
  }

 private:
  const uint8_t* data_;
  size_t size_;
};

class TFileSource final : public TSource {
 public:
  // The size is measured by seeking to the end. open_ stays false if opening or tellg fails, and
  // every ReadAt then refuses.
  explicit TFileSource(const std::string& fileName) : in_(std::filesystem::path(fileName), std::ios::binary) {
    if (!in_) return;
    in_.seekg(0, std::ios::end);
    const auto end = in_.tellg();
    if (end < 0) return;
    size_ = static_cast<uint64_t>(end);
    open_ = true;
  }
  bool IsOpen() const { return open_; }
  uint64_t Size() const override { return size_; }
  bool ReadAt(uint64_t position, void* target, size_t count) override {
    if (!open_ || position > size_ || count > size_ - position) return false;
    // Seeks only when a read does not continue where the previous one ended, so consecutive row
    // batches are read without seeking.
    if (position != next_) {
      in_.clear();
      in_.seekg(static_cast<std::streamoff>(position));
      if (!in_) return false;
    }
    in_.read(static_cast<char*>(target), static_cast<std::streamsize>(count));
    if (static_cast<size_t>(in_.gcount()) != count) {
      // After a short read the stream's position is unknown, so the next read is forced to seek.
      next_ = ~uint64_t{0};
      return false;
    }
    next_ = position + count;
    return true;
  }

 private:
  std::ifstream in_;
  uint64_t size_ = 0;
  uint64_t next_ = ~uint64_t{0};  // where the stream stands; unknown at first
  bool open_ = false;
};

// Widens `count` pixels of blue, green, red into blue, green, red, 0.
void Widen24To32(const uint8_t* src, uint8_t* dst, uint32_t count) {
  // The word loop stops one pixel early. A 4-byte load at pixel x touches src[3x..3x+3], and the
  // last pixel's fourth byte would lie past its pixel data. For count 2, x=0 loads bytes 0..3 and
  // the tail loop does pixel 1. The mask zeroes the word's top byte, which on a little-endian host
  // is the byte borrowed from the next pixel.
  uint32_t x = 0;
  // Four bytes at a time while a whole 32-bit load stays inside the source row.
  for (; x + 1 < count; ++x) {
    uint32_t v;
    std::memcpy(&v, src + x * 3, 4);
    v &= 0x00FFFFFFu;
    std::memcpy(dst + x * 4, &v, 4);
  }
  for (; x < count; ++x) {
    dst[x * 4] = src[x * 3];
    dst[x * 4 + 1] = src[x * 3 + 1];
    dst[x * 4 + 2] = src[x * 3 + 2];
    dst[x * 4 + 3] = 0;
  }
}

// Frees and resets the buffer so callers always see it empty. It returns false so a caller can
// write `return Fail(buffer)`.
bool Fail(TPixelBuffer& buffer) {
  FreePixelBuffer(buffer);
  buffer = TPixelBuffer{};
  return false;
}

// Only the fields at offsets 10, 18 and 22 are used; signature, bit count and compression are left
// to the callers.
bool ReadBmp24From(TSource& source, uint64_t offset, TPixelBuffer& buffer) {
  buffer = TPixelBuffer{};
  uint8_t header[38];
  if (!source.ReadAt(offset, header, sizeof header)) return false;
  // The fields are read at their full 32 bits: a width, height or data offset that does not fit
  // the picture buffer is refused instead of being cut to 16 bits and misread.
  const uint32_t dataOffset = U32(header + 10);
  const int32_t width = I32(header + 18);
  const int32_t height = I32(header + 22);
  if (width < 1 || height < 1 || static_cast<uint32_t>(width) > kMaxSide ||
      static_cast<uint32_t>(height) > kMaxSide)
    return false;
  // Rows are padded to four bytes: width 5 gives 15 + 3 = 18, rounded down to a multiple of four,
  // so 16.
  const uint64_t rowBytes = (static_cast<uint64_t>(width) * 3 + 3) & ~uint64_t{3};
  const uint64_t first = offset + dataOffset;
  // All rows must lie inside the file: checked before anything is allocated.
  if (first > source.Size() || rowBytes * static_cast<uint64_t>(height) > source.Size() - first) return false;
  if (!AdmitPictureSize(static_cast<uint64_t>(width), static_cast<uint64_t>(height))) return false;
  if (!AllocPixelBuffer(buffer, static_cast<uint32_t>(width), static_cast<uint32_t>(height), 4))
    return Fail(buffer);

  // Rows are read in batches of about 1 MB and widened into place, bottom row first in the file.
  const uint32_t batchRows = static_cast<uint32_t>(
      std::clamp<uint64_t>((uint64_t{1} << 20) / rowBytes, 1, static_cast<uint64_t>(height)));
  std::vector<uint8_t> scratch(static_cast<size_t>(rowBytes * batchRows));
  uint32_t k = 0;
  while (k < static_cast<uint32_t>(height)) {
    const uint32_t n = std::min<uint32_t>(batchRows, static_cast<uint32_t>(height) - k);
    if (!source.ReadAt(first + rowBytes * k, scratch.data(), static_cast<size_t>(rowBytes * n)))
      return Fail(buffer);
    for (uint32_t r = 0; r < n; ++r) {
      // The file stores the bottom row first: with height 10, the first row read goes to y = 9.
      const uint32_t y = static_cast<uint32_t>(height) - 1 - (k + r);
      Widen24To32(scratch.data() + rowBytes * r,
                  reinterpret_cast<uint8_t*>(PixelRow(buffer, static_cast<int32_t>(y))),
                  static_cast<uint32_t>(width));
    }
    k += n;
  }
  return true;
}

// True when a BMP the general decoder is to read describes a picture that fits the pixel buffer
// and the pixel limit, and that its data can describe: uncompressed rows must lie inside the file,
// RLE data must be large enough for the declared size.
bool GeneralPrecheck(const TBmpHeader& h, uint64_t fileSize) {
  if (!h.valid) return false;
  // A negative height means top-down rows; only its magnitude is checked against the limits.
  const int64_t height = h.height < 0 ? -h.height : h.height;
  if (h.width < 1 || h.width > kMaxSide || height < 1 || height > kMaxSide) return false;
  // Keeps the four-byte-per-pixel buffer within 31 bits, less 64 bytes.
  if (static_cast<uint64_t>(h.width) * static_cast<uint64_t>(height) * 4 > 0x7FFFFFFFull - 64) return false;
  // Ensures fileSize - dataOffset below is positive.
  if (h.dataOffset >= fileSize) return false;
  const uint64_t w = static_cast<uint64_t>(h.width), hh = static_cast<uint64_t>(height);
  const bool rle = h.compression == 1 || h.compression == 2;
  if (rle && !DataCanDescribe(w, hh, fileSize - h.dataOffset, kRleMaxPixelsPerByte)) return false;
  switch (h.bitCount) {
    case 1:
    case 2:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
      break;
    default:
      return false;
  }
  switch (h.compression) {
    case 0:    // uncompressed
    case 3:    // bit fields
    case 6: {  // bit fields with alpha
      // Rows round up to 32 bits: width 3 at 4 bits gives (12 + 31) / 32 = 1 word, 4 bytes.
      const uint64_t rowBytes = ((w * h.bitCount + 31) / 32) * 4;
      return rowBytes * hh <= fileSize - h.dataOffset && AdmitPictureSize(w, hh);
    }
    case 1:  // RLE8
      // RLE is accepted only with its matching bit count and a positive, bottom-up height.
      return h.bitCount == 8 && h.height > 0 && AdmitPictureSize(w, hh);
    case 2:  // RLE4
      return h.bitCount == 4 && h.height > 0 && AdmitPictureSize(w, hh);
    default:  // embedded JPEG or PNG, or unknown
      return false;
  }
}

// One colour channel of a bit-field pixel: its mask position and the scale to 0..255.
struct TChannel {
  uint32_t mask = 0;
  int shift = 0;
  int bits = 0;
  // Eight or more bits keep the top eight. Fewer are scaled with rounding: with 5 bits, 31 gives
  // (7905 + 15) / 31 = 255 and 16 gives 4095 / 31 = 132.
  uint8_t Value(uint32_t pixel) const {
    if (bits == 0) return 0;
    const uint32_t v = (pixel & mask) >> shift;
    if (bits >= 8) return static_cast<uint8_t>(v >> (bits - 8));
    const uint32_t top = (1u << bits) - 1;
    return static_cast<uint8_t>((v * 255 + top / 2) / top);
  }
};

// shift is the lowest set bit, and bits is the length of the unbroken run of ones above it. 0x7C00
// gives shift 10 and 5 bits. 0x0F0F gives shift 0 and 4 bits, and its mask narrows to 0x0F.
TChannel MakeChannel(uint32_t mask) {
  TChannel c;
  c.mask = mask;
  if (!mask) return c;
  while (!((mask >> c.shift) & 1)) ++c.shift;
  while (c.shift + c.bits < 32 && ((mask >> (c.shift + c.bits)) & 1)) ++c.bits;
  // bits reaches 32 only for 0xFFFFFFFF; that case is split out because 1u << 32 is undefined.
  c.mask = c.bits >= 32 ? 0xFFFFFFFFu : ((1u << c.bits) - 1) << c.shift;  // the lowest contiguous run
  return c;
}

// 16- and 32-bit files, plain or with bit fields, are decoded here: each channel is scaled to the
// full 0..255 range (a 5-bit 31 becomes 255, not 248).
bool IsMaskedKind(const TBmpHeader& h) {
  return (h.bitCount == 16 || h.bitCount == 32) &&
         (h.compression == 0 || h.compression == 3 || h.compression == 6) &&
         (h.infoSize == 40 || h.infoSize == 52 || h.infoSize == 56 || h.infoSize == 108 || h.infoSize == 124);
}

bool DecodeMasked(const TBmpHeader& h, const uint8_t* data, size_t size, TPixelBuffer& buffer) {
  uint32_t masks[3];
  // Compression 0 uses the fixed layouts: 5-5-5 for 16 bits, 8-8-8 for 32 bits.
  if (h.compression == 0) {
    masks[0] = h.bitCount == 16 ? 0x7C00u : 0xFF0000u;
    masks[1] = h.bitCount == 16 ? 0x03E0u : 0x00FF00u;
    masks[2] = h.bitCount == 16 ? 0x001Fu : 0x0000FFu;
  } else {
    // The masks are read at the fixed offsets 54, 58 and 62; 66 bytes are needed for all three.
    if (size < 66) return false;
    masks[0] = U32(data + 54);
    masks[1] = U32(data + 58);
    masks[2] = U32(data + 62);
  }
  const TChannel red = MakeChannel(masks[0]), green = MakeChannel(masks[1]), blue = MakeChannel(masks[2]);
  const uint32_t width = static_cast<uint32_t>(h.width);
  const uint32_t height = static_cast<uint32_t>(h.height < 0 ? -h.height : h.height);
  const uint64_t rowBytes = ((static_cast<uint64_t>(width) * h.bitCount + 31) / 32) * 4;
  // GeneralPrecheck has made sure every row lies inside the file.
  if (!AllocPixelBuffer(buffer, width, height, 4)) return Fail(buffer);
  const unsigned bytesPerPixel = h.bitCount / 8;
  for (uint32_t k = 0; k < height; ++k) {
    const uint8_t* src = data + h.dataOffset + rowBytes * k;
    // Positive height stores the bottom row first; negative height stores rows top-down.
    const uint32_t y = h.height < 0 ? k : height - 1 - k;
    uint32_t* row = PixelRow(buffer, static_cast<int32_t>(y));
    for (uint32_t x = 0; x < width; ++x) {
      const uint8_t* p = src + x * bytesPerPixel;
      const uint32_t pixel = bytesPerPixel == 2 ? U16(p) : U32(p);
      // Only blue, green and red are kept; the fourth byte stays 0.
      row[x] =
          blue.Value(pixel) | (green.Value(pixel) << 8) | (static_cast<uint32_t>(red.Value(pixel)) << 16);
    }
  }
  return true;
}

// The precheck runs before either decoder. A decoder that reports success but yields an empty
// buffer is treated as a failure and freed.
bool DecodeGeneral(const uint8_t* data, size_t size, TPixelBuffer& buffer, int* depth) {
  buffer = TPixelBuffer{};
  const TBmpHeader h = ParseBmpHeader(data, size);
  if (!GeneralPrecheck(h, size)) return false;
  if (IsMaskedKind(h)) {
    if (!DecodeMasked(h, data, size, buffer)) return false;
    if (depth) *depth = DepthOfPixelFormat(BmpPixelFormat(data, size));
    return true;
  }
  if (!g_generalDecoder) return false;
  if (!g_generalDecoder(data, size, buffer) || buffer.Empty() || buffer.Width == 0 || buffer.Height == 0)
    return Fail(buffer);
  if (depth) *depth = DepthOfPixelFormat(BmpPixelFormat(data, size));
  return true;
}

// The fast path takes bottom-up, uncompressed 24-bit files with a full information header.
bool IsPlain24(const uint8_t* p, size_t n) {
  // Bit count 24, compression 0, an information header of at least 40 bytes and a positive height.
  // The 'BM' signature is not examined here.
  return n >= 38 && U16(p + 28) == 24 && U32(p + 30) == 0 && U32(p + 14) >= 40 && I32(p + 22) > 0;
}

}  // namespace

TBmpHeader ParseBmpHeader(const uint8_t* p, size_t n) {
  TBmpHeader h;
  // 26 bytes is the shortest the 12-byte OS/2 header needs.
  if (n < 26 || p[0] != 'B' || p[1] != 'M') return h;
  h.dataOffset = U32(p + 10);
  h.infoSize = U32(p + 14);
  if (h.infoSize == 12) {  // OS/2 1.x core header: 16-bit sizes, rows always bottom-up
    h.width = U16(p + 18);
    h.height = U16(p + 20);
    h.bitCount = U16(p + 24);
  } else if (h.infoSize >= 16 && h.infoSize <= 124) {
    if (n < 30) return h;
    h.width = I32(p + 18);
    h.height = I32(p + 22);
    h.bitCount = U16(p + 28);
    // Headers shorter than 20 bytes, or input shorter than 34 bytes, count as uncompressed.
    h.compression = h.infoSize >= 20 && n >= 34 ? U32(p + 30) : 0;
  } else {
    return h;
  }
  h.valid = true;
  return h;
}

void SetGeneralDecoder(TGeneralDecoder decoder) { g_generalDecoder = decoder; }
TGeneralDecoder GeneralDecoder() { return g_generalDecoder; }

TPixelFormat BmpPixelFormat(const uint8_t* header, size_t size) {
  const TBmpHeader h = ParseBmpHeader(header, size);
  if (!h.valid) return TPixelFormat::Custom;
  switch (h.bitCount) {
    case 1:
      return TPixelFormat::Bits1;
    case 4:
      return TPixelFormat::Bits4;
    case 8:
      return TPixelFormat::Bits8;
    // Reports Bits15 for a plain 16-bit file or one whose masks are exactly 5-5-5; any other masks
    // give Bits16.
    case 16: {
      if (h.compression == 0) return TPixelFormat::Bits15;
      if (size >= 66 && U32(header + 54) == 0x7C00 && U32(header + 58) == 0x03E0 &&
          U32(header + 62) == 0x001F)
        return TPixelFormat::Bits15;
      return TPixelFormat::Bits16;
    }
    case 24:
      return TPixelFormat::Bits24;
    case 32:
      return TPixelFormat::Bits32;
    // This includes 2-bit files, which GeneralPrecheck accepts.
    default:
      return TPixelFormat::Custom;
  }
}

bool ReadBmp24(const std::string& fileName, TPixelBuffer& buffer, uint64_t offset) {
  TFileSource source(fileName);
  if (!source.IsOpen()) {
    buffer = TPixelBuffer{};
    return false;
  }
  return ReadBmp24From(source, offset, buffer);
}

bool ReadBmp24FromMemory(const uint8_t* data, size_t size, TPixelBuffer& buffer) {
  TMemorySource source(data, size);
  return ReadBmp24From(source, 0, buffer);
}

bool LoadBmpFromMemory(const uint8_t* data, size_t size, TPixelBuffer& buffer, int* depth) {
  buffer = TPixelBuffer{};
  // 38 bytes is the header span the fast path reads.
  if (size < 38) return false;
  if (IsPlain24(data, size)) {
    if (!ReadBmp24FromMemory(data, size, buffer)) return false;
    if (depth) *depth = 24;
    return true;
  }
  return DecodeGeneral(data, size, buffer, depth);
}

bool LoadBmp(const std::string& fileName, TPixelBuffer& buffer, int* depth) {
  buffer = TPixelBuffer{};
  uint8_t header[38];
  uint64_t size = 0;
  {
    // The source is scoped so its stream is closed before the file is opened again for the whole
    // read.
    TFileSource source(fileName);
    if (!source.IsOpen() || !source.ReadAt(0, header, sizeof header)) return false;
    size = source.Size();
    if (IsPlain24(header, sizeof header)) {
      if (!ReadBmp24From(source, 0, buffer)) return false;
      if (depth) *depth = 24;
      return true;
    }
    // The general path reads the file whole into memory, so its size is capped at 2 GiB first.
    if (size > kMaxGeneralFileSize) return false;
    // The header is checked before the whole file is read.
    const TBmpHeader h = ParseBmpHeader(header, sizeof header);
    // Files that no decoder could take are refused without being read.
    if (!GeneralPrecheck(h, size) || (!g_generalDecoder && !IsMaskedKind(h))) return false;
  }
  std::vector<uint8_t> bytes;
  {
    std::ifstream in(std::filesystem::path(fileName), std::ios::binary);
    if (!in) return false;
    bytes.resize(static_cast<size_t>(size));
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size));
    // A short read means the file changed or could not be read fully.
    if (static_cast<uint64_t>(in.gcount()) != size) return false;
  }
  return DecodeGeneral(bytes.data(), bytes.size(), buffer, depth);
}

int WriteBmp24(const std::string& fileName, const TPixelBuffer& buffer) {
  const uint32_t width = buffer.Width & 0xFFFF;
  const uint32_t height = buffer.Height & 0xFFFF;
  if ((width * height != 0) && !buffer.Pixels) return 1;
  // Pads each row to four bytes: width 5 gives 15 % 4 = 3, so padding 1 and rowBytes 16.
  const uint32_t padding = (4 - (width * 3) % 4) % 4;
  const uint32_t rowBytes = width * 3 + padding;
  const uint32_t imageSize = rowBytes * height;

  uint8_t header[54] = {};
  header[0] = 'B';
  header[1] = 'M';
  Put32(header + 2, imageSize + 54);
  Put32(header + 10, 54);
  Put32(header + 14, 40);
  Put32(header + 18, width);
  Put32(header + 22, height);
  Put16(header + 26, 1);
  Put16(header + 28, 24);
  Put32(header + 34, imageSize);

  platform::TReplacingFile out{std::filesystem::path(fileName)};
  if (!out.IsOpen() || !out.Write(header, sizeof header)) return 1;
  // Only pixel bytes are overwritten, so the padding bytes stay zero in every row.
  std::vector<uint8_t> row(rowBytes + 1, 0);
  for (uint32_t k = 0; k < height; ++k) {
    // Bottom-up order: the first row written is buffer row height - 1.
    const uint8_t* src =
        reinterpret_cast<const uint8_t*>(PixelRow(buffer, static_cast<int32_t>(height - 1 - k)));
    for (uint32_t x = 0; x < width; ++x) {
      row[x * 3] = src[x * 4];
      row[x * 3 + 1] = src[x * 4 + 1];
      row[x * 3 + 2] = src[x * 4 + 2];
    }
    if (!out.Write(row.data(), rowBytes)) return 1;
  }
  // Returns 0 only if every write and the final Commit succeed.
  return out.Commit() ? 0 : 1;
}
