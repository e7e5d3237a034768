// The entry rules of the settings dialog: the range of each numbered edit box and the thumbnail
// presets.
#pragma once

#include <array>
#include <string>

struct TEntryRange {
  int min = 0;
  int max = 0;
};

// Range of the edit box Ed<tag> (1..10); {0, -1} for other tags.
TEntryRange SettingsEntryRange(int tag);
// True when `text` is a whole number (optional sign, digits, nothing else) inside the range of
// Ed<tag>.
bool SettingsEntryValid(int tag, const std::string& text);
// The text the box keeps when it loses the focus: `text` when valid, else `remembered`.
std::string SettingsEntryOnLeave(int tag, const std::string& text, const std::string& remembered);
// Width, height, columns and rows of the thumbnail preset of button tag 0, 1 or 2 (tag clamped).
std::array<int, 4> ThumbnailPreset(int tag);
// Whole-number reading of Ed5/Ed6 at closing: the number, or `fallback` for a text that is none.
int SettingsEntryNumber(const std::string& text, int fallback);
