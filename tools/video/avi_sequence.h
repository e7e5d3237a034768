// The rules of the AVI maker that do not touch a file: frame sizes kept on multiples of 4 and in
// proportion, the stream's rate and scale from the picture count and the milliseconds per frame,
// the output file name, the information line, and each picture fitted or stretched into a frame.
//
// Usage: RoundFrameSide(321) == 324; AviTiming(100, 100) gives Rate 100, Scale 10;
// AviOutputName("clip.mpg") == "clip.mpg.avi"; ComposeFrame(picture, 320, 240, false, 0, frame)
// puts a 100 × 50 picture as 320 × 160 at (0, 40) on black.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "imaging/pixel_buffer.h"

// Frame sides the window offers.
constexpr int32_t kMinFrameSide = 8;
constexpr int32_t kMaxFrameSide = 2000;

// v mod 4 = 1 → v + 3; v mod 4 = 2 or 3 → v − (v mod 4); multiples of 4 stay (so spin buttons
// step from multiple to multiple).
int32_t RoundFrameSide(int32_t v);
// The other side under the proportion lock: RoundFrameSide(value × num div den); `value` when
// den is 0.
int32_t ProportionalSide(int32_t value, int32_t num, int32_t den);

// Rate = the number of pictures, Scale = max(1, pictures × ms div 1000).
struct TAviTiming {
  uint32_t Rate = 0;
  uint32_t Scale = 1;
};
TAviTiming AviTiming(int32_t pictures, int32_t msPerFrame);

// The output file rule: a name whose extension is ".avi" (any case) stays; otherwise "avi" is
// appended after a "." (which is added unless the name already ends with one).
std::string AviOutputName(const std::string& chosen);

// Seconds the sequence plays (pictures × ms div 1000) and frames per second (pictures divided by
// those seconds, at least 1).
int64_t AviPlayingSeconds(int32_t pictures, int32_t msPerFrame);
// Lab9: text2801 + "h:mm:ss" + "  (" + frames per second with two decimals + " " + text2802 + ")".
std::string AviInfoText(int32_t pictures, int32_t msPerFrame, const std::string& text2801,
                        const std::string& text2802);

// Where a picture lands in the frame.
struct TFrameRect {
  int32_t X = 0, Y = 0, Width = 0, Height = 0;
};

// Makes `frame` (allocated or reused at width × height) the picture for one video frame: with
// `stretch` the picture resized to the whole frame; without, the frame filled with `background`
// (0x00RRGGBB) and the picture centred on it, enlarged to fit when it is smaller than the frame
// in both directions, else shrunk to fit, never distorted. False (frame left empty) when memory
// runs out or a size is 0; `placed` says where the picture went.
bool ComposeFrame(const TPixelBuffer& picture, int32_t width, int32_t height, bool stretch,
                  uint32_t background, TPixelBuffer& frame, TFrameRect* placed = nullptr);

// The collection entries (numbered from 1) a sequence from the collection takes, given each
// entry's mark: the marked entries when two or more are marked, else every entry (a single mark
// is taken as no choice, so the count shown and the frames written always agree).
std::vector<int> AviCollectionSequence(const std::vector<bool>& marked);
