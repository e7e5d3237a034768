/*
 * Validates the text of the settings dialog's numbered edit boxes against a range per tag and
 * turns it into numbers. ParseInt trims spaces at both ends, skips one leading '+', and accepts
 * the text only if std::from_chars consumes everything that remains, so every check here shares
 * the same notion of a whole number.
 */
#include "browser/settings_entries.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

namespace {

bool ParseInt(const std::string& text, long long& value) {
  size_t first = 0, last = text.size();
  while (first < last && text[first] == ' ') ++first;
  while (last > first && text[last - 1] == ' ') --last;
  if (first == last) return false;
  const char* b = text.data() + first;
  const char* e = text.data() + last;
  // std::from_chars takes a leading '-' but not a '+', so a '+' is stepped over here; "+12" parses
  // as 12.
  if (*b == '+') ++b;
  const auto r = std::from_chars(b, e, value);
  // Leftover characters ("12a") or a value outside long long (from_chars then reports
  // result_out_of_range) both fail.
  return r.ec == std::errc() && r.ptr == e;
}

}  // namespace

TEntryRange SettingsEntryRange(int tag) {
  switch (tag) {
    case 1:
    case 2:
      return {10, 500};
    case 3:
    case 4:
    case 8:
    case 9:
      return {1, 100};
    case 5:
    case 6:
      return {10, 1000};
    case 7:
      return {1, 3600000};
    case 10:
      return {0, 100};
    default:
      // For an unknown tag min exceeds max, so SettingsEntryValid rejects every text.
      return {0, -1};
  }
}

bool SettingsEntryValid(int tag, const std::string& text) {
  long long v = 0;
  const TEntryRange r = SettingsEntryRange(tag);
  return ParseInt(text, v) && v >= r.min && v <= r.max;
}

std::string SettingsEntryOnLeave(int tag, const std::string& text, const std::string& remembered) {
  return SettingsEntryValid(tag, text) ? text : remembered;
}

std::array<int, 4> ThumbnailPreset(int tag) {
  static constexpr std::array<std::array<int, 4>, 3> presets{
      {{80, 60, 5, 5}, {120, 90, 4, 4}, {200, 150, 3, 3}}};
  // The tag is clamped before indexing: -1 gives the first preset, 7 the last.
  return presets[static_cast<size_t>(std::clamp(tag, 0, 2))];
}

int SettingsEntryNumber(const std::string& text, int fallback) {
  long long v = 0;
  // A value that parses but lies outside int, such as 3000000000, gives the fallback as well.
  if (!ParseInt(text, v) || v < INT32_MIN || v > INT32_MAX) return fallback;
  return static_cast<int>(v);
}
