// One run of the adjustment dialog's apply step for a tool mode (1..22): prepares the result from
// the source (a duplicate on the first run, else the rectangle copied back, or the whole source when
// a colour space other than RGB is chosen; modes that make a new picture free the old result) and
// runs the mode's operation with the parameters P1..P3, the tool colours and, for the overlay
// mode, the overlay picture.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "editor/ops/colour.h"
#include "imaging/pixel_buffer.h"

struct TToolRun {
  int Mode = 1;
  int32_t X = 0, Y = 0, W = 0, H = 0;
  ColourSpace Space = ColourSpace::Rgb;  // used by the modes that offer colour spaces
  int32_t P1 = 0, P2 = 0, P3 = 0;
  std::array<uint32_t, 4> Colours{};      // pixel order
  const TPixelBuffer* Overlay = nullptr;  // mode 15
};

// `result` is owned by the caller (empty before the first run). False when the result could not
// be made (memory, or a size beyond the pixel buffer's limits): the result is then empty.
bool ApplyToolMode(const TToolRun& run, const TPixelBuffer& source, TPixelBuffer& result);

// The process-wide tool colours of the dialog's panels, initially 0xFFFFFF, 0x42EF20, 0x8282FF,
// 0xFF8080.
std::array<uint32_t, 4>& ToolColours();

// The process-wide counter of "_copy" names, starting at 1, and a name made with it: the file
// name without its folder and extension + "_copy" + the counter (then incremented).
int& CopyCounter();
std::string NextCopyName(const std::string& fileName);
