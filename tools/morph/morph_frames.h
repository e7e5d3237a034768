// The frames of a morph run as the morph window hands them on: the limits of the frame count and
// the single-frame number, the names of frame files (frame_001 …), the remaining-time text of the
// progress window, and the frame loop that renders a run on worker threads and delivers the
// frames in order.
//
// Usage: the window reads SpEd1 and sets the maximum of SpEd5 to LastFrameNumber(N); a run whose
// frames go to the collection or to files calls RunFrameLoop with two workers and a Wait hook
// that keeps the interface alive; each frame reaches Deliver in order, numbered 1..N + 2.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "imaging/pixel_buffer.h"
#include "tools/morph/morph_warp.h"

constexpr uint32_t MorphMinFrames = 1;    // SpEd1
constexpr uint32_t MorphMaxFrames = 253;  // N + 2 ≤ 255 frames

// The largest frame number of a run of N in-between frames (the maximum of SpEd5): N + 2, with N
// first limited to MorphMinFrames..MorphMaxFrames.
uint32_t LastFrameNumber(uint32_t frames);

// "frame_" and k in decimal, at least three digits: frame_001, frame_010, frame_255, frame_1000.
std::string FrameName(uint32_t k);
// folder + FrameName(k) + "." + the extension in lower case; a "/" is put between folder and name
// when the folder does not end with one.
std::string FrameFilePath(const std::string& folder, uint32_t k, const std::string& extension);
// True when frames can be written into the folder: it is not empty and names an existing folder.
bool UsableFrameFolder(const std::string& folder);

// Seconds as "h:mm:ss" (above an hour), "m:ss" (above a minute) or "0:ss".
std::string MorphTimeText(int64_t seconds);
// The progress window's estimate before frame k of `total`: previousFrameMs × (total − k + 1)
// div 1000 seconds as MorphTimeText.
std::string RemainingFramesText(int64_t previousFrameMs, uint32_t k, uint32_t total);

struct MorphFrameLoopHooks {
  // Before frame k renders; `remaining` is empty for frame 1, then RemainingFramesText.
  std::function<void(uint32_t k, uint32_t total, const std::string& remaining)> FrameStarting;
  // Frame k, reduced by the supersampling factor. The callee may take the picture (leaving an
  // empty record behind); what it leaves is freed. False ends the loop (Stopped).
  std::function<bool(uint32_t k, TPixelBuffer& frame)> Deliver;
  // True once the user asked to stop; asked before each frame.
  std::function<bool()> StopRequested;
  // Returns once finished() is true, keeping the caller's interface alive meanwhile (processing
  // its events). Default: sleeps in short steps.
  std::function<void(const std::function<bool()>& finished)> Wait;
};

struct MorphFrameLoopResult {
  uint32_t Done = 0;     // frames delivered
  bool Stopped = false;  // the user stopped, or Deliver ended the loop
  bool Failed = false;   // a frame could not be made (out of memory)
};

// Renders frames 1..run.FrameCount() of a prepared run, `workers` frames at a time in parallel
// (MorphRun::RenderFrames, so every frame equals RenderFrame's), off the calling thread; delivers
// them in order on the calling thread.
MorphFrameLoopResult RunFrameLoop(const MorphRun& run, unsigned workers, const MorphFrameLoopHooks& hooks);
