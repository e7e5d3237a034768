// Cyrillic single-byte code pages of the text reader and the language files.
//
// Three code pages are known, numbered as the reader numbers them: 1 Windows-1251, 2 DOS (866),
// 3 KOI8-R. Each is described by a 128-slot row giving the page's code for the character of every
// slot; slots follow the order of the upper half of code page 866, so every row is a permutation
// of 0x80..0xFF and a translation between two pages is a byte-for-byte table.
//
// Windows-1251 text is converted to Unicode only for display and for Qt strings:
// Cp1251ToUnicode / Cp1251ToUtf8, and back with UnicodeToCp1251 ('?' for characters that
// Windows-1251 cannot hold). All functions are pure and thread-safe; no allocation beyond the
// returned strings.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Code page numbers as stored in the reader's settings and shown in its encoding menu.
enum CodePage : int { kCpWindows1251 = 1, kCpDos866 = 2, kCpKoi8r = 3 };

inline constexpr bool IsValidCodePage(int page) { return page >= kCpWindows1251 && page <= kCpKoi8r; }

// kCodePageTable[page - 1][slot]: the code of slot `slot` (0..127) in code page `page`.
extern const std::array<std::array<uint8_t, 128>, 3> kCodePageTable;

// A byte-to-byte translation table (entries 0..127 are always the identity).
using TranslationTable = std::array<uint8_t, 256>;

// Table from page `from` to page `to` (both 1..3; an invalid page yields the identity table).
TranslationTable BuildTranslation(int from, int to);
// Identity table.
TranslationTable IdentityTranslation();
// Replaces every byte x of data[0..size) by table[x].
void ApplyTranslation(const TranslationTable& table, uint8_t* data, size_t size);
void ApplyTranslation(const TranslationTable& table, std::string& data);
// Translates `data` from page `from` to page `to` in place; nothing happens when they are equal.
void TranslateCodePage(uint8_t* data, size_t size, int from, int to);

// Windows-1251 → Unicode. The single undefined code 0x98 maps to U+0098.
char16_t Cp1251ToUnicode(uint8_t byte);
std::u16string Cp1251ToUnicode(std::string_view bytes);
// Windows-1251 → UTF-8.
std::string Cp1251ToUtf8(uint8_t byte);
std::string Cp1251ToUtf8(std::string_view bytes);
// Appends the UTF-8 form of code point `cp` (at most U+10FFFF) to `out`.
void AppendUtf8(char32_t cp, std::string& out);
// Appends the UTF-8 form of one Windows-1251 byte to `out`.
void AppendCp1251AsUtf8(uint8_t byte, std::string& out);

// Unicode → Windows-1251; '?' for characters outside the page (surrogate pairs count as one
// character, a lone surrogate as '?').
char UnicodeToCp1251(char32_t ch);
std::string UnicodeToCp1251(std::u16string_view text);
// The same from UTF-8; malformed sequences become '?' one byte at a time.
std::string Utf8ToCp1251(std::string_view utf8);
