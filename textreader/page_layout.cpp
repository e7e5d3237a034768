/*
 * Page geometry and display arithmetic for the reader, with no drawing of its own. The functions
 * are independent, taking plain numbers and returning results; the caller passes in its own state,
 * such as the selection, top line and timing values. Colours are handled channel by channel over
 * the low 24 bits of a 0x00RRGGBB value.
 */
#include "textreader/page_layout.h"

#include <algorithm>

int RowsPerPage(int area_height, int row_height) {
  if (row_height <= 0) return 0;
  // A quarter row is kept as margin and the last row may be partial. Example: area 400, row 20
  // gives (397 - 5 + 20) / 20 = 20 rows.
  const int n = ((area_height - 3) - row_height / 4 + row_height) / row_height;
  return static_cast<int16_t>(n);  // the page keeps this in 16 bits
}

int VerticalScrollMax(long line_count, int rows_per_page) {
  // Example: 100 lines at 20 rows a page give 81. Fewer lines than rows clamp to 0.
  const long max = line_count - rows_per_page + 1;
  return static_cast<int>(std::clamp<long>(max, 0, INT32_MAX));
}

uint32_t HighlightColour(uint32_t background) {
  uint32_t out = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    const uint32_t channel = (background >> shift) & 0xFF;
    // Example: background 0x202020 gives 0xB4B4B4; 0xFFFFFF gives 0.
    out |= (channel < 0x80 ? 0xB4u : 0u) << shift;
  }
  return out;
}

bool StepBrightness(uint32_t& background, uint32_t& text, int delta) {
  // Both colours are computed in copies first, so a failing channel in the text colour leaves the
  // background unchanged too.
  uint32_t colours[2] = {background, text};
  for (uint32_t& c : colours) {
    uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
      const int channel = static_cast<int>((c >> shift) & 0xFF) + delta;
      if (channel < 0 || channel > 255) return false;
      out |= static_cast<uint32_t>(channel) << shift;
    }
    c = out;
  }
  background = colours[0];
  text = colours[1];
  return true;
}

std::string RowText(std::string_view line) {
  // The cut is made before tab expansion, so the drawn row can be longer than kMaxRowCharacters.
  if (line.size() > static_cast<size_t>(kMaxRowCharacters)) line = line.substr(0, kMaxRowCharacters);
  if (line.empty()) return " ";
  std::string out;
  out.reserve(line.size());
  for (char c : line) {
    if (c == '\t')
      out.append(8, ' ');
    else
      out.push_back(c);
  }
  return out;
}

long LineAtHeight(int y, int row_height, int pixel_offset, long top_line, long line_count) {
  if (line_count <= 0 || row_height <= 0) return 0;
  const int rel = y - row_height / 4 - pixel_offset;
  // Division rounding toward zero, as the page's integer arithmetic does.
  const long line = rel / row_height + top_line + 1;
  return std::clamp<long>(line, 1, line_count);
}

void ClickSelection(long& first, long& last, long line, bool extend) {
  if (!extend) {
    first = last = line;
    return;
  }
  if (first == 0) first = 1;
  last = line;
  if (last < first) std::swap(first, last);
}

// Example: the default interval of 101 ms gives 2000 / 101 = 19 ticks.
int SpeedCountdown(int interval) { return std::clamp(2000 / std::max(interval, 1), 1, 200); }

// Example: 101 gives 100 - 20 = 80; 500 and above give 1.
int SpeedValue(int interval) { return interval / 5 < 100 ? 100 - interval / 5 : 1; }

std::string RemainingTimeText(long lines_left, uint64_t t0, uint64_t t, const std::string& hours_text,
                              const std::string& minutes_text, const std::string& seconds_text) {
  if (lines_left == 0 || t < t0) return {};
  // One millisecond is added to t - t0, so an interval of 0 still counts. Example: 300 lines at
  // 999 ms are 300 s, shown as 5 minutes, ":" and "00" seconds.
  const double x = static_cast<double>(lines_left) * static_cast<double>(t - t0 + 1) / 1000.0;
  const long long hours = static_cast<long long>(x / 3600);
  const long long minutes = static_cast<long long>((x - 3600.0 * hours) / 60);
  const long long seconds = static_cast<long long>(x - 3600.0 * hours - 60.0 * minutes);
  std::string text;
  if (hours > 0) text += std::to_string(hours) + hours_text;
  if (hours > 0 || minutes > 0) {
    // Seconds are shown only below one hour. Example: 3725 s gives 1 hour and "02" minutes with no
    // seconds part.
    if (minutes < 10 && hours > 0) text += "0";
    text += std::to_string(minutes) + minutes_text;
    if (hours == 0) text += ":";
  }
  if (hours == 0 && (!text.empty() || seconds > 0)) {
    if (seconds < 10 && !text.empty()) text += "0";
    text += std::to_string(seconds) + seconds_text;
  }
  return text;
}
