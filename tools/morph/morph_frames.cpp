/*
 * Builds frame names and paths, the remaining-time text of the progress window, and the loop that
 * renders a run. Each batch of up to `workers` frames is rendered on one helper thread while the
 * calling thread waits in the Wait hook. The batch is then delivered in order on the calling
 * thread, and every buffer is freed afterwards.
 */
#include "tools/morph/morph_frames.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <system_error>
#include <thread>
#include <vector>

#include "imaging/format_info.h"

// N is clamped before the two end frames are added: 0 gives 3 and 300 gives 255.
uint32_t LastFrameNumber(uint32_t frames) { return std::clamp(frames, MorphMinFrames, MorphMaxFrames) + 2; }

// Pads to three digits but never truncates: 7 gives frame_007 and 1000 gives frame_1000.
std::string FrameName(uint32_t k) {
  std::string digits = std::to_string(k);
  if (digits.size() < 3) digits.insert(0, 3 - digits.size(), '0');
  return "frame_" + digits;
}

std::string FrameFilePath(const std::string& folder, uint32_t k, const std::string& extension) {
  std::string ext = extension;
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::string path = folder;
  if (!path.empty() && path.back() != '/') path += '/';
  return path + FrameName(k) + "." + ext;
}

bool UsableFrameFolder(const std::string& folder) {
  if (folder.empty()) return false;
  std::error_code ec;
  return std::filesystem::is_directory(std::filesystem::path(folder), ec);
}

std::string MorphTimeText(int64_t seconds) {
  seconds = std::max<int64_t>(0, seconds);
  return DurationText(seconds);
}

// The count includes frame k itself: 1500 ms, k = 3 and total = 12 give 10 frames, 15000 / 1000 =
// 15 s. A k past total gives 0.
std::string RemainingFramesText(int64_t previousFrameMs, uint32_t k, uint32_t total) {
  const int64_t left = k > total ? 0 : int64_t{total} - k + 1;
  return MorphTimeText(std::max<int64_t>(0, previousFrameMs) * left / 1000);
}

MorphFrameLoopResult RunFrameLoop(const MorphRun& run, unsigned workers, const MorphFrameLoopHooks& hooks) {
  using Clock = std::chrono::steady_clock;
  MorphFrameLoopResult result;
  const uint32_t total = run.FrameCount();
  workers = std::max(1u, workers);
  int64_t previousMs = 0;
  uint32_t k = 1;
  while (k <= total) {
    if (hooks.StopRequested && hooks.StopRequested()) {
      result.Stopped = true;
      break;
    }
    // The last batch may be smaller: with total 7 and two workers, frame 7 renders alone.
    const uint32_t count = std::min<uint32_t>(workers, total - k + 1);
    if (hooks.FrameStarting)
      hooks.FrameStarting(k, total, k == 1 ? std::string() : RemainingFramesText(previousMs, k, total));

    const Clock::time_point start = Clock::now();
    std::vector<TPixelBuffer> frames;
    bool ok = false;
    std::atomic<bool> finished{false};
    // ok and frames are written on the helper thread and read only after join, which orders those
    // writes before the reads.
    std::thread worker([&] {
      ok = run.RenderFrames(k, count, workers, frames);
      finished.store(true, std::memory_order_release);
    });
    const std::function<bool()> done = [&finished] { return finished.load(std::memory_order_acquire); };
    // Without a Wait hook, join simply blocks the calling thread until the batch is done.
    if (hooks.Wait) hooks.Wait(done);
    worker.join();  // also when Wait returned early
    if (!ok) {
      result.Failed = true;
      break;
    }
    const int64_t ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    // The per-frame average of the batch: two frames in 3000 ms give 1500.
    previousMs = ms / count;

    bool go = true;
    for (uint32_t i = 0; i < count; ++i) {
      // Stop was already checked before the batch, so it is asked again only between frames. After
      // a stop, the remaining frames are not delivered but still freed.
      if (go && i > 0 && hooks.StopRequested && hooks.StopRequested()) {
        result.Stopped = true;
        go = false;
      }
      if (go) {
        if (i > 0 && hooks.FrameStarting)
          hooks.FrameStarting(k + i, total, RemainingFramesText(previousMs, k + i, total));
        if (hooks.Deliver && !hooks.Deliver(k + i, frames[i])) {
          result.Stopped = true;
          go = false;
        } else {
          ++result.Done;
        }
      }
      if (!frames[i].Empty()) FreePixelBuffer(frames[i]);
    }
    if (!go) break;
    k += count;
  }
  return result;
}
