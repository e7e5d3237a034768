/*
 * Saves and restores the reader's display schemes and bookmarks as one little-endian byte value,
 * builds the default value, and holds the small calculations used by the window and the exports.
 * TWriter appends fields and TReader reads them back through a shared cursor.
 * WriteScheme/ReadScheme and the bookmark loop in EncodeReaderConfig must list fields in the same
 * order as ReadBookmark, because the format has no field tags. Decoding stops at the first field
 * that does not fit and keeps every complete item read before it.
 */
#include "textreader/reader_config.h"

#include <algorithm>
#include <limits>

namespace {

class TWriter {
 public:
  void U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
  void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
  // A string is a two-byte length followed by its bytes, so "abc" becomes 03 00 61 62 63; a string
  // longer than 0xFFFF bytes keeps only its first 0xFFFF.
  void Str(const std::string& s) {
    const size_t n = std::min<size_t>(s.size(), 0xFFFF);
    out.push_back(static_cast<uint8_t>(n));
    out.push_back(static_cast<uint8_t>(n >> 8));
    out.insert(out.end(), s.begin(), s.begin() + static_cast<std::ptrdiff_t>(n));
  }
  std::vector<uint8_t> out;
};

class TReader {
 public:
  // The reader keeps a reference, so `b` must outlive it; `at` is the next unread byte.
  explicit TReader(const std::vector<uint8_t>& b) : bytes(b) {}
  bool U32(uint32_t& v) {
    // Every read first checks how many bytes remain, so a short value makes the read return false.
    if (bytes.size() - at < 4) return false;
    v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(bytes[at + static_cast<size_t>(i)]) << (8 * i);
    at += 4;
    return true;
  }
  bool I32(int32_t& v) {
    uint32_t u;
    if (!U32(u)) return false;
    v = static_cast<int32_t>(u);
    return true;
  }
  bool Str(std::string& s) {
    if (bytes.size() - at < 2) return false;
    const size_t n = bytes[at] | (static_cast<size_t>(bytes[at + 1]) << 8);
    at += 2;
    if (bytes.size() - at < n) return false;
    s.assign(reinterpret_cast<const char*>(bytes.data() + at), n);
    at += n;
    return true;
  }
  const std::vector<uint8_t>& bytes;
  size_t at = 0;
};

void WriteScheme(TWriter& w, const TScheme& s) {
  w.Str(s.Name);
  w.Str(s.FontName);
  w.I32(s.Size);
  w.U32(s.TextColour);
  w.U32(s.Background);
  w.U32(s.Style);
  w.I32(s.CharSet);
}

bool ReadScheme(TReader& r, TScheme& s) {
  return r.Str(s.Name) && r.Str(s.FontName) && r.I32(s.Size) && r.U32(s.TextColour) && r.U32(s.Background) &&
         r.U32(s.Style) && r.I32(s.CharSet);
}

bool ReadBookmark(TReader& r, TBookmark& b) {
  // The field order must match the bookmark loop in EncodeReaderConfig field for field.
  return ReadScheme(r, b.Scheme) && r.Str(b.FileName) && r.Str(b.Position) && r.I32(b.Interval) &&
         r.I32(b.TopLine) && r.I32(b.Flags) && r.I32(b.CodePage) && r.I32(b.Left) && r.I32(b.Top) &&
         r.I32(b.Width) && r.I32(b.Height);
}

}  // namespace

std::vector<uint8_t> EncodeReaderConfig(const TReaderConfig& config) {
  TWriter w;
  w.U32(kReaderConfigVersion);
  // Schemes beyond kMaxSchemes and bookmarks beyond kMaxBookmarks are not written, and each count
  // is written after capping.
  const size_t schemes = std::min(config.Schemes.size(), kMaxSchemes);
  w.U32(static_cast<uint32_t>(schemes));
  for (size_t i = 0; i < schemes; ++i) WriteScheme(w, config.Schemes[i]);
  const size_t bookmarks = std::min(config.Bookmarks.size(), kMaxBookmarks);
  w.U32(static_cast<uint32_t>(bookmarks));
  for (size_t i = 0; i < bookmarks; ++i) {
    const TBookmark& b = config.Bookmarks[i];
    WriteScheme(w, b.Scheme);
    w.Str(b.FileName);
    w.Str(b.Position);
    w.I32(b.Interval);
    w.I32(b.TopLine);
    w.I32(b.Flags);
    w.I32(b.CodePage);
    w.I32(b.Left);
    w.I32(b.Top);
    w.I32(b.Width);
    w.I32(b.Height);
  }
  return w.out;
}

TReaderConfig DecodeReaderConfig(const std::vector<uint8_t>& bytes) {
  TReaderConfig config;
  // The version and both counts take twelve bytes, so a value of 11 bytes or less gives an empty
  // config; this length check also guarantees that the unchecked version read succeeds.
  if (bytes.size() <= 11) return config;
  TReader r(bytes);
  uint32_t version = 0, count = 0;
  r.U32(version);
  // Any version newer than kReaderConfigVersion is rejected whole.
  if (version >= kReaderConfigVersion + 1) return config;
  if (!r.U32(count)) return config;
  count &= 0xFFFF;
  for (uint32_t i = 0; i < count; ++i) {
    TScheme s;
    if (!ReadScheme(r, s)) return config;
    // Items past the limit are still parsed, so the cursor reaches the bookmark count correctly.
    if (config.Schemes.size() < kMaxSchemes) config.Schemes.push_back(std::move(s));
  }
  if (!r.U32(count)) return config;
  count &= 0xFFFF;
  for (uint32_t i = 0; i < count; ++i) {
    TBookmark b;
    if (!ReadBookmark(r, b)) return config;
    if (config.Bookmarks.size() < kMaxBookmarks) config.Bookmarks.push_back(std::move(b));
  }
  return config;
}

const std::vector<uint8_t>& DefaultConfigResource() {
  // The lambda runs once, on the first call, and later calls return the same encoded vector.
  static const std::vector<uint8_t> bytes = [] {
    struct Row {
      const char* name;
      int size;
      uint32_t text, back, style;
    } rows[] = {
        {"Standard scheme", 10, kWindowTextColour, 0xFFFFFF, 0},
        {"Inversion  11 pt.", 11, 0x6AB900, 0x000000, 0},
        {"Inversion  12 pt.", 12, 0x6AB900, 0x000000, 0},
        {"Inversion black", 12, 0xA2A2A2, 0x000000, 0},
        {"Inversion white", 12, 0xFFFFFF, 0x400040, 0},
        {"Gjel", 12, 0xEAEAEA, 0xC90101, 0},
        {"Blue italic", 12, kWindowTextColour, 0xCB9696, 2},
        {"Blue scheme", 12, kWindowTextColour, 0xC08080, 0},
        {"Gray scheme 1", 10, kWindowTextColour, 0xC0C0C0, 1},
        {"Gray scheme 2", 12, kWindowTextColour, 0xC0C0C0, 0},
    };
    TReaderConfig config;
    for (const Row& row : rows)
      config.Schemes.push_back({row.name, "Courier New", row.size, row.text, row.back, row.style, 204});
    return EncodeReaderConfig(config);
  }();
  return bytes;
}

std::string ReadingPosition(long long position, long long maximum) {
  if (maximum <= 0) return "100%";
  // For position 25 and maximum 200: p = 2500/200 = 12, the remainder is 100, and 100*10/200 = 5,
  // giving "12.5%". At p = 100 no decimal is added.
  const long long p = position * 100 / maximum;
  std::string text = std::to_string(p);
  if (p != 100) text += "." + std::to_string((position * 100 % maximum) * 10 / maximum);
  return text + "%";
}

std::string CutUtf8(std::string_view text, size_t bytes) {
  if (text.size() <= bytes) return std::string(text);
  // Steps back over UTF-8 continuation bytes (10xxxxxx) until text[n] starts a character. For
  // example, "aé" cut to 2 bytes stops before the second byte of é and gives "a".
  size_t n = bytes;
  while (n > 0 && (static_cast<uint8_t>(text[n]) & 0xC0) == 0x80) --n;
  return std::string(text.substr(0, n));
}

std::string RunExtensionList(std::string_view d, std::string_view e) {
  std::string list;
  // Each of these ten extensions adds "EXT|d|", then "LZTXT|e" ends the list.
  for (const char* ext : {"TXT", "ASC", "ANS", "RTF", "DIZ", "NFO", "RUS", "ENG", "INI", "LOG"}) {
    list += ext;
    list += "|";
    list += d;
    list += "|";
  }
  list += "LZTXT|";
  list += e;
  return CutUtf8(list, 255);
}

bool CyrillicArea(uint16_t systemLanguage, uint16_t userLanguage) {
  auto cyrillic = [](uint16_t id) { return id == 0x0419 || id == 0x0422 || id == 0x0423; };
  return cyrillic(systemLanguage) || cyrillic(userLanguage);
}

bool EnoughMemoryFor(uint64_t fileSize, uint64_t availablePhysical, uint64_t availablePageFile) {
  const uint64_t max = std::numeric_limits<uint64_t>::max();
  const uint64_t available =
      availablePhysical > max - availablePageFile ? max : availablePhysical + availablePageFile;
  // This test keeps fileSize * 2 from overflowing; a file of 3 GiB needs 6 GiB of physical plus
  // page-file memory.
  if (fileSize > max / 2) return false;
  return available >= fileSize * 2;
}

const char* SaveTypeExtension(int type) {
  switch (type) {
    case 1:
    case 2:
    case 3:
      return ".txt";
    case 4:
    case 5:
      return ".htm";
    case 6:
      return ".pdf";
    case 7:
      return ".lztxt";
    case 8:
      return ".gif";
    default:
      // An unknown type adds no extension.
      return "";
  }
}

std::string SaveAsFileName(const std::string& chosen, int type, bool exists) {
  if (exists) return chosen;
  // Only the last path part is searched for a dot, so "dir.v1/name" with type 4 becomes
  // "dir.v1/name.htm".
  const size_t slash = chosen.find_last_of("/\\");
  const std::string base = slash == std::string::npos ? chosen : chosen.substr(slash + 1);
  if (base.find('.') != std::string::npos) return chosen;
  return chosen + SaveTypeExtension(type);
}
