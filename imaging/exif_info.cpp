/*
 * Extracts camera make and model, date, exposure, f-number, ISO and orientation from Exif TIFF
 * data, and formats them or turns a picture to the stored orientation. ReadJpegExif finds the APP1
 * segments of a JPEG file, and ReadExifApp1 strips the Exif prefix. ReadExifTiff then checks the
 * TIFF header, and ReadIfd walks the first directory and the Exif sub-directory it points to.
 * Offsets taken from the data are checked against the block size before they are read, and a
 * shared entry budget bounds the walk.
 */
#include "imaging/exif_info.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {

constexpr uint16_t kTagMake = 0x010F, kTagModel = 0x0110, kTagOrientation = 0x0112, kTagDateTime = 0x0132,
                   kTagExifIfd = 0x8769, kTagExposure = 0x829A, kTagFNumber = 0x829D, kTagIso = 0x8827,
                   kTagDateOriginal = 0x9003;
// Caps the entries read across both directories together.
constexpr int kMaxEntries = 1000;

// Byte-order-aware readers with no bounds checks of their own; callers check `at` against size
// before calling.
struct TTiff {
  const uint8_t* data;
  size_t size;
  bool little;
  uint16_t U16(size_t at) const {
    return little ? static_cast<uint16_t>(data[at] | data[at + 1] << 8)
                  : static_cast<uint16_t>(data[at] << 8 | data[at + 1]);
  }
  uint32_t U32(size_t at) const {
    return little ? uint32_t{data[at]} | uint32_t{data[at + 1]} << 8 | uint32_t{data[at + 2]} << 16 |
                        uint32_t{data[at + 3]} << 24
                  : uint32_t{data[at]} << 24 | uint32_t{data[at + 1]} << 16 | uint32_t{data[at + 2]} << 8 |
                        uint32_t{data[at + 3]};
  }
};

// Byte size of one value of each TIFF field type. Any other type gives 0, which makes ValueAt
// reject the entry.
size_t TypeSize(uint16_t type) {
  switch (type) {
    case 1:
    case 2:
    case 6:
    case 7:
      return 1;
    case 3:
    case 8:
      return 2;
    case 4:
    case 9:
    case 11:
      return 4;
    case 5:
    case 10:
    case 12:
      return 8;
    default:
      return 0;
  }
}

// The value of entry `e` (12 bytes at `at`): where its data lies, or false when outside the block.
bool ValueAt(const TTiff& t, size_t at, uint16_t& type, uint32_t& count, size_t& where) {
  type = t.U16(at + 2);
  count = t.U32(at + 4);
  const size_t unit = TypeSize(type);
  if (unit == 0) return false;
  const uint64_t bytes = uint64_t{unit} * count;
  // Values of up to 4 bytes sit in the entry's own value field at at + 8, such as a single SHORT
  // orientation. A 20-character ASCII date instead lies at an offset from the start of the TIFF
  // block.
  if (bytes <= 4) {
    where = at + 8;
    return true;
  }
  const uint32_t offset = t.U32(at + 8);
  // Rejects offsets past the end and values running past it; the test is written so that offset +
  // bytes cannot overflow.
  if (offset > t.size || bytes > t.size - offset) return false;
  where = offset;
  return true;
}

// Copies count bytes, cuts them at the first NUL, drops trailing spaces and turns control
// characters into spaces; e.g. "X1  " followed by a NUL becomes "X1".
std::string Text(const TTiff& t, size_t where, uint32_t count) {
  std::string s(reinterpret_cast<const char*>(t.data + where), count);
  const size_t nul = s.find('\0');
  if (nul != std::string::npos) s.resize(nul);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  for (char& c : s)
    if (static_cast<unsigned char>(c) < 32) c = ' ';
  return s;
}

// Reads the first value of a BYTE, SHORT or LONG field; any other type gives 0.
uint32_t Number(const TTiff& t, uint16_t type, size_t where) {
  switch (type) {
    case 1:
      return t.data[where];
    case 3:
      return t.U16(where);
    case 4:
      return t.U32(where);
    default:
      return 0;
  }
}

void ReadIfd(const TTiff& t, uint32_t offset, bool exifIfd, TExifInfo& out, int& budget, bool& dateOriginal) {
  // Offsets below 8 would point into the header.
  if (offset < 8 || offset > t.size || t.size - offset < 2) return;
  const uint16_t n = t.U16(offset);
  uint32_t subIfd = 0;
  // The budget is shared with the sub-directory and drops by one per entry, skipped entries
  // included.
  for (uint16_t i = 0; i < n && budget > 0; ++i, --budget) {
    const size_t at = size_t{offset} + 2 + size_t{i} * 12;
    // A directory running past the end stops at once, and because this returns, its sub-directory
    // pointer is not followed.
    if (at > t.size || t.size - at < 12) return;
    const uint16_t tag = t.U16(at);
    uint16_t type;
    uint32_t count;
    size_t where;
    // Unknown types, out-of-range values and empty values are skipped, but they still cost budget.
    if (!ValueAt(t, at, type, count, where) || count == 0) continue;
    switch (tag) {
      case kTagOrientation:
        // Tags tested with !exifIfd are taken from the first directory only.
        if (!exifIfd && (type == 3 || type == 4)) {
          const uint32_t o = Number(t, type, where);
          if (o >= 1 && o <= 8) out.Orientation = static_cast<int>(o);
        }
        break;
      case kTagMake:
        if (!exifIfd && type == 2) out.Make = Text(t, where, count);
        break;
      case kTagModel:
        if (!exifIfd && type == 2) out.Model = Text(t, where, count);
        break;
      case kTagDateTime:
        // DateTime is only a fallback: once DateOriginal has been seen, it is not replaced.
        if (!exifIfd && type == 2 && !dateOriginal) out.DateTime = Text(t, where, count);
        break;
      case kTagDateOriginal:
        if (type == 2) {
          // DateOriginal overrides DateTime wherever it appears, since the sub-directory is read
          // after the first directory.
          out.DateTime = Text(t, where, count);
          dateOriginal = true;
        }
        break;
      case kTagExifIfd:
        if (!exifIfd && (type == 4 || type == 13)) subIfd = t.U32(where);
        break;
      case kTagExposure:
        // A RATIONAL is 8 bytes, so it always lies at a checked offset with room for both
        // numerator and denominator.
        if (type == 5) out.ExposureNum = t.U32(where), out.ExposureDen = t.U32(where + 4);
        break;
      case kTagFNumber:
        if (type == 5) out.FNumberNum = t.U32(where), out.FNumberDen = t.U32(where + 4);
        break;
      case kTagIso:
        if (type == 3 || type == 4) out.Iso = Number(t, type, where);
        break;
      default:
        break;
    }
  }
  // Only the first directory can lead to the Exif one, because exifIfd is true there and stops
  // further nesting. A pointer back to the same directory is ignored.
  if (subIfd != 0 && subIfd != offset) ReadIfd(t, subIfd, true, out, budget, dateOriginal);
}

}  // namespace

// Resets out first and returns true for any valid header, even when no tag is found.
bool ReadExifTiff(const uint8_t* data, size_t size, TExifInfo& out) {
  out = TExifInfo{};
  if (!data || size < 8) return false;
  // 'II' means little-endian and 'MM' big-endian; 42 is checked in the chosen byte order, and the
  // first directory's offset follows at byte 4.
  TTiff t{data, size, data[0] == 'I'};
  if (!((data[0] == 'I' && data[1] == 'I') || (data[0] == 'M' && data[1] == 'M')) || t.U16(2) != 42)
    return false;
  int budget = kMaxEntries;
  bool dateOriginal = false;
  ReadIfd(t, t.U32(4), false, out, budget, dateOriginal);
  return true;
}

bool ReadExifApp1(const uint8_t* data, size_t size, TExifInfo& out) {
  out = TExifInfo{};
  // The payload starts with "Exif" and two NUL bytes, and the TIFF block follows.
  if (!data || size < 6 || std::memcmp(data, "Exif\0\0", 6) != 0) return false;
  return ReadExifTiff(data + 6, size - 6, out);
}

bool ReadJpegExif(const std::string& fileName, TExifInfo& out) {
  out = TExifInfo{};
  std::ifstream in(std::filesystem::path(fileName), std::ios::binary);
  uint8_t head[4];
  // The file must begin with the JPEG start-of-image marker.
  if (!in.read(reinterpret_cast<char*>(head), 2) || head[0] != 0xFF || head[1] != 0xD8) return false;
  // Markers up to the first scan; at most 64 of them.
  for (int n = 0; n < 64; ++n) {
    // Each segment header is FF, the marker, then a big-endian length that counts its own two
    // bytes.
    if (!in.read(reinterpret_cast<char*>(head), 4) || head[0] != 0xFF) return false;
    const uint8_t marker = head[1];
    const size_t length = size_t{head[2]} << 8 | head[3];
    // Reaching the start of scan or end of image without finding Exif returns false.
    if (marker == 0xDA || marker == 0xD9 || length < 2) return false;
    if (marker == 0xE1) {
      std::vector<uint8_t> block(length - 2);
      if (!in.read(reinterpret_cast<char*>(block.data()), static_cast<std::streamsize>(block.size())))
        return false;
      // An APP1 that fails to parse as Exif is passed over and the search goes on; ReadExifApp1
      // resets out each time.
      if (ReadExifApp1(block.data(), block.size(), out)) return true;
    } else {
      in.seekg(static_cast<std::streamoff>(length - 2), std::ios::cur);
    }
  }
  return false;
}

// Joins the non-empty parts with ", " in the order camera, date, exposure, f-number, ISO, e.g. "M
// X1, 1/250 s, f/2.8, ISO 200".
std::string ExifSummary(const TExifInfo& info) {
  std::string s;
  auto add = [&s](const std::string& part) {
    if (part.empty()) return;
    if (!s.empty()) s += ", ";
    s += part;
  };
  std::string camera = info.Model;
  // The make is put in front of the model unless the model already starts with it: make "M" with
  // model "X1" gives "M X1", while model "M X1" stays as it is.
  if (!info.Make.empty() && camera.compare(0, info.Make.size(), info.Make) != 0)
    camera = camera.empty() ? info.Make : info.Make + " " + camera;
  add(camera);
  add(info.DateTime);
  char buffer[64];
  if (info.ExposureNum != 0 && info.ExposureDen != 0) {
    // Exposures shorter than a second print as a reciprocal: 1/250 prints "1/250 s", and 10/4
    // prints "2.5 s".
    if (info.ExposureNum < info.ExposureDen) {
      std::snprintf(buffer, sizeof buffer, "1/%.0f s", double(info.ExposureDen) / info.ExposureNum);
    } else {
      std::snprintf(buffer, sizeof buffer, "%g s", double(info.ExposureNum) / info.ExposureDen);
    }
    add(buffer);
  }
  if (info.FNumberNum != 0 && info.FNumberDen != 0) {
    // E.g. 28/10 prints "f/2.8".
    std::snprintf(buffer, sizeof buffer, "f/%.1f", double(info.FNumberNum) / info.FNumberDen);
    add(buffer);
  }
  if (info.Iso != 0) add("ISO " + std::to_string(info.Iso));
  return s;
}

// Returns true without doing anything for orientation 1, values outside 2..8 and empty buffers. It
// returns false only when the turned buffer cannot be allocated, leaving buffer as it was.
bool ApplyExifOrientation(TPixelBuffer& buffer, int o) {
  if (o < 2 || o > 8 || buffer.Empty()) return true;
  const uint32_t w = buffer.Width, h = buffer.Height;
  const bool swap = OrientationSwapsSides(o);
  TPixelBuffer turned;
  // When swap is set, width and height trade places.
  if (!AllocPixelBuffer(turned, swap ? h : w, swap ? w : h, 0)) return false;
  for (uint32_t y = 0; y < turned.Height; ++y) {
    uint32_t* dst = PixelRow(turned, static_cast<int32_t>(y));
    for (uint32_t x = 0; x < turned.Width; ++x) {
      // Each destination pixel pulls its source pixel: 2 mirrors left-right, 3 turns by a half, 4
      // mirrors top-bottom, and 5 to 8 read transposed coordinates. E.g. 6 reads (y, h - 1 - x),
      // which turns the picture a quarter clockwise.
      uint32_t sx = x, sy = y;
      switch (o) {
        case 2:
          sx = w - 1 - x;
          break;
        case 3:
          sx = w - 1 - x, sy = h - 1 - y;
          break;
        case 4:
          sy = h - 1 - y;
          break;
        case 5:
          sx = y, sy = x;
          break;
        case 6:
          sx = y, sy = h - 1 - x;
          break;
        case 7:
          sx = w - 1 - y, sy = h - 1 - x;
          break;
        default:
          sx = w - 1 - y, sy = x;
          break;  // 8
      }
      dst[x] = PixelRow(buffer, static_cast<int32_t>(sy))[sx];
    }
  }
  // The old pixels are freed before buffer takes the turned picture.
  FreePixelBuffer(buffer);
  buffer = turned;
  return true;
}
