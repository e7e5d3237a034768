// Letter classes and case mapping of Windows-1251 text, and the small text helpers the reader's
// line tools share (tab expansion, trimming).
//
// A word character is a digit or a character whose upper- and lower-case forms differ; an
// upper-case letter is a character that differs from its lower-case form.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// The lower-case table (byte -> byte) behind AnsiLower.
const std::array<uint8_t, 256>& AnsiLowerTable();
char AnsiLower(char c);
char AnsiUpper(char c);
void AnsiLowerInPlace(std::string& text);
void AnsiUpperInPlace(std::string& text);
std::string AnsiLowerCopy(std::string_view text);
bool IsWordChar(char c);
bool IsUpperLetter(char c);
bool IsLowerLetter(char c);

// Tabs become eight spaces each.
std::string ExpandTabs(std::string_view text);
std::string_view TrimLeft(std::string_view text);
std::string_view TrimRight(std::string_view text);
std::string_view Trim(std::string_view text);
// True when `text` has at least `minimum` word characters and every one of them is an upper-case
// letter.
bool AllWordCharsUpper(std::string_view text, int minimum);
