/*
 * Builds or stores each page's 128-slot row, and kCodePageTable gathers the rows in page-number
 * order. BuildTranslation pairs a source row with a target row to make a 256-byte table, which
 * ApplyTranslation runs over the data. A second path converts Windows-1251 bytes to Unicode
 * through a single 128-entry table and converts back again. UTF-8 is encoded and decoded by hand,
 * so malformed or unrepresentable input becomes '?'.
 */
#include "textreader/code_pages.h"

namespace {

using Row = std::array<uint8_t, 128>;

// Windows-1251: letters at their Windows codes, Ё and ё at 0xA8 / 0xB8, and the box-drawing and
// other slots on the remaining codes in ascending order.
constexpr Row MakeWindowsRow() {
  Row row{};
  for (int s = 0; s < 48; ++s) row[s] = static_cast<uint8_t>(0xC0 + s);         // А..п
  for (int s = 96; s < 112; ++s) row[s] = static_cast<uint8_t>(0xF0 + s - 96);  // р..я
  row[112] = 0xA8;                                                              // Ё
  row[113] = 0xB8;                                                              // ё
  // Slots 48..95 and 114..127 are 62 slots. The codes 0x80..0xBF, less the two already given to Ё
  // and ё, are also 62, so next() fills them exactly and the row is a permutation of 0x80..0xFF.
  int code = 0x80;
  auto next = [&code]() {
    while (code == 0xA8 || code == 0xB8) ++code;
    return static_cast<uint8_t>(code++);
  };
  for (int s = 48; s < 96; ++s) row[s] = next();
  for (int s = 114; s < 128; ++s) row[s] = next();
  return row;
}

constexpr Row MakeDosRow() {
  Row row{};
  // Slot s holds 0x80 + s, because slots are defined in the order of the upper half of 866.
  for (int s = 0; s < 128; ++s) row[s] = static_cast<uint8_t>(0x80 + s);
  return row;
}

// KOI8-R code of the 866 character of every slot. The eight 866 characters KOI8-R lacks
// (Є є Ї ї Ў ў № ¤) take the eight KOI8-R codes no 866 character uses, in ascending order.
constexpr Row kKoi8Row = {
    0xE1, 0xE2, 0xF7, 0xE7, 0xE4, 0xE5, 0xF6, 0xFA, 0xE9, 0xEA, 0xEB, 0xEC, 0xED, 0xEE, 0xEF, 0xF0,
    0xF2, 0xF3, 0xF4, 0xF5, 0xE6, 0xE8, 0xE3, 0xFE, 0xFB, 0xFD, 0xFF, 0xF9, 0xF8, 0xFC, 0xE0, 0xF1,
    0xC1, 0xC2, 0xD7, 0xC7, 0xC4, 0xC5, 0xD6, 0xDA, 0xC9, 0xCA, 0xCB, 0xCC, 0xCD, 0xCE, 0xCF, 0xD0,
    0x90, 0x91, 0x92, 0x81, 0x87, 0xB2, 0xB4, 0xA7, 0xA6, 0xB5, 0xA1, 0xA8, 0xAE, 0xAD, 0xAC, 0x83,
    0x84, 0x89, 0x88, 0x86, 0x80, 0x8A, 0xAF, 0xB0, 0xAB, 0xA5, 0xBB, 0xB8, 0xB1, 0xA0, 0xBE, 0xB9,
    0xBA, 0xB6, 0xB7, 0xAA, 0xA9, 0xA2, 0xA4, 0xBD, 0xBC, 0x85, 0x82, 0x8D, 0x8C, 0x8E, 0x8F, 0x8B,
    0xD2, 0xD3, 0xD4, 0xD5, 0xC6, 0xC8, 0xC3, 0xDE, 0xDB, 0xDD, 0xDF, 0xD9, 0xD8, 0xDC, 0xC0, 0xD1,
    0xB3, 0xA3, 0x93, 0x97, 0x98, 0x99, 0x9B, 0x9D, 0x9C, 0x95, 0x9E, 0x96, 0x9F, 0xBF, 0x94, 0x9A,
};

// Unicode of Windows-1251 0x80..0xFF.
constexpr char16_t kCp1251Upper[128] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039, 0x040A,
    0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x0098, 0x2122,
    0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6,
    0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456,
    0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457, 0x0410,
    0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, 0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D,
    0x041E, 0x041F, 0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427, 0x0428, 0x0429, 0x042A,
    0x042B, 0x042C, 0x042D, 0x042E, 0x042F, 0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F, 0x0440, 0x0441, 0x0442, 0x0443, 0x0444,
    0x0445, 0x0446, 0x0447, 0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
};

}  // namespace

const std::array<std::array<uint8_t, 128>, 3> kCodePageTable = {MakeWindowsRow(), MakeDosRow(), kKoi8Row};

TranslationTable IdentityTranslation() {
  TranslationTable t{};
  for (int i = 0; i < 256; ++i) t[i] = static_cast<uint8_t>(i);
  return t;
}

TranslationTable BuildTranslation(int from, int to) {
  TranslationTable t = IdentityTranslation();
  if (!IsValidCodePage(from) || !IsValidCodePage(to)) return t;
  const Row& a = kCodePageTable[from - 1];
  const Row& b = kCodePageTable[to - 1];
  // Each slot maps the source code to the target code of the same character. Because the source
  // row is a permutation, every byte 0x80..0xFF gets exactly one entry. With from 1 and to 2, slot
  // 0 gives t[0xC0] = 0x80.
  for (int s = 0; s < 128; ++s) t[a[s]] = b[s];
  return t;
}

void ApplyTranslation(const TranslationTable& table, uint8_t* data, size_t size) {
  for (size_t i = 0; i < size; ++i) data[i] = table[data[i]];
}

void ApplyTranslation(const TranslationTable& table, std::string& data) {
  ApplyTranslation(table, reinterpret_cast<uint8_t*>(data.data()), data.size());
}

void TranslateCodePage(uint8_t* data, size_t size, int from, int to) {
  // Equal pages skip building a table. An invalid page still walks the data, through the identity
  // table.
  if (from == to) return;
  ApplyTranslation(BuildTranslation(from, to), data, size);
}

char16_t Cp1251ToUnicode(uint8_t byte) { return byte < 0x80 ? byte : kCp1251Upper[byte - 0x80]; }

std::u16string Cp1251ToUnicode(std::string_view bytes) {
  std::u16string out;
  out.resize(bytes.size());
  for (size_t i = 0; i < bytes.size(); ++i) out[i] = Cp1251ToUnicode(static_cast<uint8_t>(bytes[i]));
  return out;
}

void AppendUtf8(char32_t cp, std::string& out) {
  // Uses 1 byte below 0x80, 2 below 0x800, 3 below 0x10000 and 4 otherwise. Example: U+0410 gives
  // 0xC0|0x10 = 0xD0, then 0x80|0x10 = 0x90.
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

void AppendCp1251AsUtf8(uint8_t byte, std::string& out) { AppendUtf8(Cp1251ToUnicode(byte), out); }

std::string Cp1251ToUtf8(uint8_t byte) {
  std::string out;
  AppendCp1251AsUtf8(byte, out);
  return out;
}

std::string Cp1251ToUtf8(std::string_view bytes) {
  std::string out;
  // Reserves two bytes per input byte, but code points from U+0800 up take three bytes, so the
  // string can still grow past that.
  out.reserve(bytes.size() * 2);
  for (char c : bytes) AppendCp1251AsUtf8(static_cast<uint8_t>(c), out);
  return out;
}

char UnicodeToCp1251(char32_t ch) {
  if (ch < 0x80) return static_cast<char>(ch);
  // The 64 code points U+0410..U+044F map in order onto 0xC0..0xFF without a search, so 0x0411
  // gives 0xC1. Anything else is found by a linear search of the 64 entries for 0x80..0xBF.
  if (ch >= 0x0410 && ch <= 0x044F) return static_cast<char>(0xC0 + (ch - 0x0410));
  for (int i = 0; i < 64; ++i)
    if (kCp1251Upper[i] == ch) return static_cast<char>(0x80 + i);
  return '?';
}

std::string UnicodeToCp1251(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char16_t c = text[i];
    // Both units of the pair are consumed and a single '?' is written. A surrogate without its
    // partner falls to the next branch and also gives '?'.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      ++i;  // a character outside the basic plane: never in Windows-1251
      out.push_back('?');
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      out.push_back('?');
    } else {
      out.push_back(UnicodeToCp1251(static_cast<char32_t>(c)));
    }
  }
  return out;
}

std::string Utf8ToCp1251(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  size_t i = 0;
  const size_t n = utf8.size();
  while (i < n) {
    const uint8_t b = static_cast<uint8_t>(utf8[i]);
    int extra = 0;
    char32_t cp = 0;
    char32_t min = 0;
    if (b < 0x80) {
      out.push_back(static_cast<char>(b));
      ++i;
      continue;
    } else if ((b & 0xE0) == 0xC0) {
      extra = 1, cp = b & 0x1F, min = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
      extra = 2, cp = b & 0x0F, min = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
      extra = 3, cp = b & 0x07, min = 0x10000;
    } else {
      out.push_back('?');
      ++i;
      continue;
    }
    bool ok = i + extra < n;
    for (int k = 1; ok && k <= extra; ++k) {
      const uint8_t c = static_cast<uint8_t>(utf8[i + k]);
      if ((c & 0xC0) != 0x80)
        ok = false;
      else
        cp = (cp << 6) | (c & 0x3F);
    }
    if (!ok || cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      out.push_back('?');
      ++i;
      continue;
    }
    out.push_back(UnicodeToCp1251(cp));
    i += extra + 1;
  }
  return out;
}
