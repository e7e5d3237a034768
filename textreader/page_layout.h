// Geometry and arithmetic of the reader's page, apart from any drawing: rows per page, the
// highlight colour, brightness steps, the text of a display row, the line under a click, the
// selection rules, the automatic-scrolling speed steps and the remaining-time text.
//
// Colours here are 0x00RRGGBB numbers (the channel order does not matter to any rule below).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

inline constexpr int kDefaultScrollInterval = 101;  // ms per automatic-scrolling tick
inline constexpr int kMaxRowCharacters = 32767;

// Rows per page of a reading area `area_height` pixels high with rows `row_height` high.
int RowsPerPage(int area_height, int row_height);
// Largest top line: the vertical scroll bar's maximum.
int VerticalScrollMax(long line_count, int rows_per_page);

// Each channel becomes 0xB4 when below 0x80, else 0.
uint32_t HighlightColour(uint32_t background);
// Adds `delta` to every channel of both colours; false (and nothing changed) when a channel
// would leave 0..255.
bool StepBrightness(uint32_t& background, uint32_t& text, int delta);

// A document line as drawn: cut to 32767 bytes, each tab replaced by eight spaces, an empty line
// drawn as one space.
std::string RowText(std::string_view line);

// The 1-based line under height `y` of the page (capped at the line count; 0 without lines).
long LineAtHeight(int y, int row_height, int pixel_offset, long top_line, long line_count);

// Selection after a click on `line`: a plain left click selects that line alone; with Shift or
// the right button the selection is extended to it (starting at line 1 when there is none).
// first <= last afterwards; first == 0 means no selection.
void ClickSelection(long& first, long& last, long line, bool extend);

// Speed steps of automatic scrolling.
inline int SlowerInterval(int interval) { return interval + 5; }
inline int FasterInterval(int interval) { return interval - 5 < 6 ? 1 : interval - 5; }
// Ticks the speed stays in the title (2000 ms worth, 1..200).
int SpeedCountdown(int interval);
// The speed value shown in the title: 100 - interval / 5, at least 1.
int SpeedValue(int interval);

// Time left to read `lines_left` lines at (t - t0) ms per line, as the title shows it. The unit
// texts follow their numbers ("h", "min", "s" or the language's words). Empty when nothing is
// left or the time is below one second.
std::string RemainingTimeText(long lines_left, uint64_t t0, uint64_t t, const std::string& hours_text,
                              const std::string& minutes_text, const std::string& seconds_text);
