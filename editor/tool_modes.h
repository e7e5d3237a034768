// What the editor's windows show without computing pixels: the title with the selection, the rows
// of the adjustment dialog's 22 tool modes (ranges, default, colour panels, flags), the split of a
// mode's language text, the dialog's size and track bar ticks, and the editor's command codes.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// base, and with a picture "        (" W "x" H ")", and with a selection
// "        X:%d  Y:%d     H:%d  V:%d".
std::string EditorTitle(const std::string& base, bool hasPicture, uint32_t width, uint32_t height,
                        bool selected, int32_t x, int32_t y, int32_t w, int32_t h);

struct TToolRange {
  int32_t Min = 0, Max = 0;
};

struct TToolMode {
  int Parameters = 0;                // 1..3
  std::array<TToolRange, 3> Ranges;  // unused rows 0..0
  int32_t Default = 0;
  int ColourPanels = 0;       // 0, 1 or 4
  bool ColourSpaces = false;  // else the labels come from the mode text
};

// Mode 1..22; other numbers give mode 1.
const TToolMode& ToolModeRow(int mode);
// The language text of an editor code: code + 743 for codes 3..6, code + 744 for 7..25.
int ToolModeTextNumber(int editorCode);

// The parts of a mode text: caption, description, three parameter labels and the panel hints.
struct TModeTexts {
  std::string Caption, Description;
  std::array<std::string, 3> Labels;
  std::vector<std::string> PanelHints;
};
// Splits at "|"; with colour spaces the labels are the space's channel names ("R", "G", "B";
// "Y", "U", "V"; "Y", "Cb", "Cr" for space 0, 1, 2) and the panel hints start with the third part.
TModeTexts SplitModeText(const std::string& text, bool colourSpaces, int space);

// Client size of the dialog: width 146 for one or two parameters, 172 for three; height 412 with
// colour spaces or colour panels, else 314.
int ToolDialogWidth(const TToolMode& row);
int ToolDialogHeight(const TToolMode& row);
// Track bar tick frequency for a range: 10 below 51, 32 below 1001, else 250.
int TrackTickFrequency(const TToolRange& range);
// Modes whose first parameter is nudged at the first activation so a first result appears.
bool NudgedAtStart(int mode);

// Editor codes whose accepted result replaces the whole picture (free rotation, border, shadow
// frame, new picture); 17 and 25 paste at (0, 0); the others paste at the rectangle's corner.
bool ToolResultIsWhole(int editorCode);
