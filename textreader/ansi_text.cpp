/*
 * Case mapping and letter classes for single-byte Windows-1251 text, driven by two 256-entry byte
 * tables that are built once, on first use. Every classifier and converter reads these tables, so
 * a byte counts as a letter only when one of the tables maps it to a different byte. Trimming and
 * tab expansion work on the raw bytes.
 */
#include "textreader/ansi_text.h"

#include <array>

namespace {

struct TCaseTables {
  std::array<uint8_t, 256> Lower{};
  std::array<uint8_t, 256> Upper{};
  // Every byte starts mapped to itself, so any byte left out of the pairs below is neither upper-
  // nor lower-case and passes through both conversions unchanged.
  TCaseTables() {
    for (int i = 0; i < 256; ++i) Lower[i] = Upper[i] = static_cast<uint8_t>(i);
    auto pair = [this](int upper, int lower) {
      Lower[upper] = static_cast<uint8_t>(lower);
      Upper[lower] = static_cast<uint8_t>(upper);
    };
    for (int c = 'A'; c <= 'Z'; ++c) pair(c, c + 32);
    for (int c = 0xC0; c <= 0xDF; ++c) pair(c, c + 32);
    // Ё, and the letters of the other Cyrillic languages in the upper half of the page.
    static constexpr int kPairs[][2] = {{0xA8, 0xB8}, {0x80, 0x90}, {0x81, 0x83}, {0x8A, 0x9A}, {0x8C, 0x9C},
                                        {0x8D, 0x9D}, {0x8E, 0x9E}, {0x8F, 0x9F}, {0xA1, 0xA2}, {0xA3, 0xBC},
                                        {0xA5, 0xB4}, {0xAA, 0xBA}, {0xAF, 0xBF}, {0xB2, 0xB3}, {0xBD, 0xBE}};
    for (const auto& p : kPairs) pair(p[0], p[1]);
  }
};

const TCaseTables& Tables() {
  static const TCaseTables tables;
  return tables;
}

// Goes through uint8_t because plain char may be signed, and a byte such as 0xC0 would otherwise
// index the tables with a negative number.
uint8_t U(char c) { return static_cast<uint8_t>(c); }

}  // namespace

const std::array<uint8_t, 256>& AnsiLowerTable() { return Tables().Lower; }

char AnsiLower(char c) { return static_cast<char>(Tables().Lower[U(c)]); }
char AnsiUpper(char c) { return static_cast<char>(Tables().Upper[U(c)]); }

void AnsiLowerInPlace(std::string& text) {
  const auto& t = Tables().Lower;
  for (char& c : text) c = static_cast<char>(t[U(c)]);
}

void AnsiUpperInPlace(std::string& text) {
  const auto& t = Tables().Upper;
  for (char& c : text) c = static_cast<char>(t[U(c)]);
}

std::string AnsiLowerCopy(std::string_view text) {
  std::string s(text);
  AnsiLowerInPlace(s);
  return s;
}

bool IsUpperLetter(char c) { return Tables().Lower[U(c)] != U(c); }
bool IsLowerLetter(char c) { return Tables().Upper[U(c)] != U(c); }
bool IsWordChar(char c) { return (c >= '0' && c <= '9') || IsUpperLetter(c) || IsLowerLetter(c); }

std::string ExpandTabs(std::string_view text) {
  std::string s;
  s.reserve(text.size());
  for (char c : text) {
    if (c == '\t')
      s.append(8, ' ');
    else
      s.push_back(c);
  }
  return s;
}

// Every byte up to 0x20 counts as blank, control characters included. Bytes 0x80 and above never
// do, because U makes them unsigned. TrimRight uses the same rule.
std::string_view TrimLeft(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && U(text[i]) <= ' ') ++i;
  return text.substr(i);
}

std::string_view TrimRight(std::string_view text) {
  size_t n = text.size();
  while (n > 0 && U(text[n - 1]) <= ' ') --n;
  return text.substr(0, n);
}

std::string_view Trim(std::string_view text) { return TrimRight(TrimLeft(text)); }

// Non-word characters are skipped, but a digit is a word character that is not an upper-case
// letter, so "PART 2" answers false while "PART - II" with minimum 1 answers true.
bool AllWordCharsUpper(std::string_view text, int minimum) {
  int count = 0;
  for (char c : text) {
    if (!IsWordChar(c)) continue;
    if (!IsUpperLetter(c)) return false;
    ++count;
  }
  return count >= minimum;
}
