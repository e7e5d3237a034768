/*
 * Computes the AVI maker's numbers and frames without touching a file: frame sides rounded onto
 * multiples of 4, the stream's rate and scale, the playing time, the output name, the information
 * line, and each frame composed from one picture. AviTiming and AviInfoText both derive from
 * AviPlayingSeconds, so the written stream and the shown line agree.
 */
#include "tools/video/avi_sequence.h"

#include <algorithm>
#include <cstdio>

#include "imaging/format_info.h"
#include "imaging/resample.h"

int32_t RoundFrameSide(int32_t v) {
  // r is the remainder made non-negative, so −3 gives 1 and rounds to 0; 322 and 323 both give
  // 320.
  const int32_t r = ((v % 4) + 4) % 4;
  if (r == 1) return v + 3;
  return v - r;
}

int32_t ProportionalSide(int32_t value, int32_t num, int32_t den) {
  if (den == 0) return value;
  // The product is taken in 64 bits so it cannot overflow before dividing; 100 × 3 / 2 = 150,
  // which rounds to 148.
  return RoundFrameSide(static_cast<int32_t>(int64_t{value} * num / den));
}

TAviTiming AviTiming(int32_t pictures, int32_t msPerFrame) {
  TAviTiming t;
  t.Rate = static_cast<uint32_t>(std::max(0, pictures));
  // Scale is at least 1: 5 pictures at 100 ms play 0 whole seconds, giving Rate 5, Scale 1.
  t.Scale = static_cast<uint32_t>(std::max<int64_t>(1, AviPlayingSeconds(pictures, msPerFrame)));
  return t;
}

std::string AviOutputName(const std::string& chosen) {
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  const size_t slash = chosen.find_last_of("/\\");
  const size_t dot = chosen.find_last_of('.');
  // A dot counts only after the last slash, so "dir.v/clip" gets ".avi" appended.
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
    std::string ext = chosen.substr(dot);
    std::transform(ext.begin(), ext.end(), ext.begin(), lower);
    if (ext == ".avi") return chosen;
  }
  if (!chosen.empty() && chosen.back() == '.') return chosen + "avi";
  return chosen + ".avi";
}

int64_t AviPlayingSeconds(int32_t pictures, int32_t msPerFrame) {
  // Negative inputs count as 0; 100 pictures at 100 ms give 10 seconds.
  return int64_t{std::max(0, pictures)} * std::max(0, msPerFrame) / 1000;
}

std::string AviInfoText(int32_t pictures, int32_t msPerFrame, const std::string& text2801,
                        const std::string& text2802) {
  const int64_t seconds = AviPlayingSeconds(pictures, msPerFrame);
  char rate[32];
  // The divisor is at least 1 second, so 5 pictures at 100 ms show 5.00.
  std::snprintf(
      rate, sizeof rate, "%.2f",
      static_cast<double>(std::max(0, pictures)) / static_cast<double>(std::max<int64_t>(1, seconds)));
  return text2801 + DurationText(seconds) + "  (" + rate + " " + text2802 + ")";
}

bool ComposeFrame(const TPixelBuffer& picture, int32_t width, int32_t height, bool stretch,
                  uint32_t background, TPixelBuffer& frame, TFrameRect* placed) {
  if (width <= 0 || height <= 0 || picture.Empty() || picture.Width == 0 || picture.Height == 0) {
    FreePixelBuffer(frame);
    return false;
  }
  // A frame already of the requested size is reused across calls; otherwise it is reallocated.
  if (frame.Empty() || frame.Width != static_cast<uint32_t>(width) ||
      frame.Height != static_cast<uint32_t>(height)) {
    FreePixelBuffer(frame);
    if (!AllocPixelBuffer(frame, static_cast<uint32_t>(width), static_cast<uint32_t>(height), 0))
      return false;
  }
  if (picture.Width == static_cast<uint32_t>(width) && picture.Height == static_cast<uint32_t>(height)) {
    // Already the frame's size: stretched or fitted alike, copied as it is.
    CopyRect(picture, 0, 0, frame, height, width, 0, 0);
    if (placed) *placed = {0, 0, width, height};
    return true;
  }
  TPixelBuffer fitted;
  bool ok;
  if (stretch) {
    ok = ResizeTo(width, height, picture, fitted);
  } else if (picture.Width < static_cast<uint32_t>(width) && picture.Height < static_cast<uint32_t>(height)) {
    ok = FitUp(width, height, picture, fitted);
  } else {
    ok = FitDown(width, height, picture, fitted);
  }
  if (!ok || fitted.Empty()) {
    FreePixelBuffer(fitted);
    FreePixelBuffer(frame);
    return false;
  }
  TFrameRect r;
  r.Width = static_cast<int32_t>(fitted.Width);
  r.Height = static_cast<int32_t>(fitted.Height);
  // The fit is centred: 320 × 160 inside 320 × 240 lands at (0, 40).
  r.X = (width - r.Width) / 2;
  r.Y = (height - r.Height) / 2;
  // The background is painted only when the fit leaves margins; its top byte is dropped.
  if (r.Width < width || r.Height < height) FillRect(0, 0, width, frame, background & 0xFFFFFFu, height);
  CopyRect(fitted, r.X, r.Y, frame, r.Height, r.Width, 0, 0);
  FreePixelBuffer(fitted);
  if (placed) *placed = r;
  return true;
}

std::vector<int> AviCollectionSequence(const std::vector<bool>& marked) {
  std::vector<int> all, chosen;
  for (size_t i = 0; i < marked.size(); ++i) {
    all.push_back(static_cast<int>(i) + 1);
    if (marked[i]) chosen.push_back(static_cast<int>(i) + 1);
  }
  // An empty list gives an empty sequence.
  return chosen.size() >= 2 ? chosen : all;
}
