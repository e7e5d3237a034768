/*
 * Works out what the editor's windows show without touching pixels. A constant table of 22 rows
 * gives each tool mode its parameter count, ranges, default, colour panel count and colour-space
 * flag. The other functions derive from a row, a mode number or an editor code the title text, the
 * dialog's size, its track bar ticks and its label texts. None keeps state.
 */
#include "editor/tool_modes.h"

#include <cstdio>

std::string EditorTitle(const std::string& base, bool hasPicture, uint32_t width, uint32_t height,
                        bool selected, int32_t x, int32_t y, int32_t w, int32_t h) {
  std::string title = base;
  // Without a picture the size and the selection are both left out, even when selected is true.
  if (!hasPicture) return title;
  title += "        (" + std::to_string(width) + "x" + std::to_string(height) + ")";
  if (selected) {
    char text[96];
    std::snprintf(text, sizeof text, "        X:%d  Y:%d     H:%d  V:%d", x, y, w, h);
    title += text;
  }
  return title;
}

namespace {

constexpr TToolRange kNone{0, 0};
constexpr TToolRange k255{-255, 255};

// Row mode - 1 belongs to that mode; the fields are the parameter count, three ranges, the
// default, the colour panel count and the colour-space flag. Ranges past the parameter count are
// kNone.
const TToolMode kModes[22] = {
    {1, {{{-255, 255}, kNone, kNone}}, 0, 0, false},             // 1 brightness
    {1, {{{-256, 384}, kNone, kNone}}, 0, 0, false},             // 2 saturation
    {3, {{k255, k255, k255}}, 0, 0, true},                       // 3 channel offsets
    {3, {{{-128, 128}, {-128, 128}, {-128, 128}}}, 0, 0, true},  // 4 channel scaling
    {3, {{{0, 255}, {0, 255}, {0, 255}}}, 0, 0, true},           // 5 noise
    {2, {{{1, 255}, {1, 50}, kNone}}, 0, 0, false},              // 6 scatter
    {1, {{{-1800, 1800}, kNone, kNone}}, 0, 1, false},           // 7 free rotation
    {1, {{{-100, 100}, kNone, kNone}}, 0, 0, false},             // 8 gamma
    {1, {{{-100, 100}, kNone, kNone}}, 0, 0, false},             // 9 sigmoid contrast
    {3, {{k255, k255, k255}}, 0, 0, false},                      // 10 HSL
    {3, {{k255, k255, k255}}, 0, 0, false},                      // 11 CMY
    {2, {{{1, 100}, k255, kNone}}, 0, 0, false},                 // 12 stripes
    {2, {{{1, 500}, k255, kNone}}, 0, 0, false},                 // 13 bevelled frame
    {1, {{{2, 100}, kNone, kNone}}, 2, 0, false},                // 14 mosaic
    {3, {{{0, 0}, {0, 0}, {0, 256}}}, 0, 0, false},              // 15 overlay (positions at run time)
    {2, {{{0, 1000}, {0, 1000}, kNone}}, 0, 1, false},           // 16 border
    {1, {{{0, 256}, kNone, kNone}}, 0, 4, false},                // 17 gradient
    {3, {{{-32, 32}, {0, 50}, {1, 255}}}, 0, 1, false},          // 18 shadow frame
    {3, {{k255, {-120, 120}, {0, 100}}}, 0, 0, false},           // 19 triangle stripes
    {1, {{{-255, 800}, kNone, kNone}}, 0, 0, false},             // 20 contrast
    {2, {{{1, 8000}, {1, 8000}, kNone}}, 0, 1, false},           // 21 new picture
    {3, {{k255, k255, k255}}, 0, 0, false},                      // 22 raster
};

// Cuts at every bar and keeps empty pieces, so "a||b" gives "a", "", "b", and text without a bar
// gives one part holding the whole text.
std::vector<std::string> SplitBars(const std::string& text) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const size_t bar = text.find('|', start);
    parts.push_back(text.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  return parts;
}

}  // namespace

// Numbers outside 1..22 fall back to row 0, mode 1, so the reference always points into the table.
const TToolMode& ToolModeRow(int mode) { return kModes[(mode >= 1 && mode <= 22) ? mode - 1 : 0]; }

// Codes up to 6 add 743 and later codes add 744, so code 6 gives 749 and code 7 gives 751; 750 is
// never produced.
int ToolModeTextNumber(int editorCode) { return editorCode <= 6 ? editorCode + 743 : editorCode + 744; }

TModeTexts SplitModeText(const std::string& text, bool colourSpaces, int space) {
  TModeTexts out;
  const std::vector<std::string> parts = SplitBars(text);
  // A part the text lacks reads as an empty string, so a short text still fills every field.
  auto part = [&](size_t i) { return i < parts.size() ? parts[i] : std::string(); };
  out.Caption = part(0);
  out.Description = part(1);
  size_t hintsFrom = 5;
  if (colourSpaces) {
    static const char* kNames[3][3] = {{"R", "G", "B"}, {"Y", "U", "V"}, {"Y", "Cb", "Cr"}};
    // An unknown space shows the RGB names.
    const int s = (space >= 0 && space <= 2) ? space : 0;
    for (int i = 0; i < 3; ++i) out.Labels[i] = kNames[s][i];
    hintsFrom = 2;
  } else {
    for (int i = 0; i < 3; ++i) out.Labels[i] = part(2 + i);
  }
  // With colour spaces the hints begin at part 2; otherwise parts 2..4 became the labels and the
  // hints begin at part 5.
  for (size_t i = hintsFrom; i < parts.size(); ++i) out.PanelHints.push_back(parts[i]);
  return out;
}

int ToolDialogWidth(const TToolMode& row) { return row.Parameters >= 3 ? 172 : 146; }
int ToolDialogHeight(const TToolMode& row) { return (row.ColourSpaces || row.ColourPanels > 0) ? 412 : 314; }

int TrackTickFrequency(const TToolRange& range) {
  // For example, k255 spans 510 and gets 32, {1, 50} spans 49 and gets 10, and the rotation range
  // spans 3600 and gets 250.
  const int32_t span = range.Max - range.Min;
  if (span < 51) return 10;
  if (span < 1001) return 32;
  return 250;
}

bool NudgedAtStart(int mode) { return mode == 6 || mode == 14 || mode == 15 || mode == 17 || mode == 21; }

bool ToolResultIsWhole(int editorCode) {
  return editorCode == 9 || editorCode == 18 || editorCode == 20 || editorCode == 23;
}
