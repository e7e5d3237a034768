// The viewer's sequence logic, free of windows: which number the slideshow shows next, the
// random order, the panning passes over a long picture, the full-screen cycle, the toolbar side
// cycle and the zoom keys. TFormPrev drives these and only shows what they decide.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

namespace slideshow {

enum class Order { Forward = 0, Backward = 1, Random = 2 };

// Builds the random order of first..last: each value draws a slot; a taken slot draws again
// while at least k / 25 slots are free, else the value goes to the first free slot.
std::vector<int32_t> BuildRandomOrder(int32_t first, int32_t last, std::mt19937& rng);

// The slideshow's position in the random order, and the order itself.
struct RandomCursor {
  std::vector<int32_t> Slots;
  size_t ReadPos = 0;
  void Reset() { ReadPos = 0; }
  void Clear() {
    Slots.clear();
    ReadPos = 0;
  }
};

struct Step {
  bool Stop = false;   // the slideshow ends (nothing more to show)
  int32_t Number = 0;  // the number to show when !Stop
};

// One slideshow tick: the next number to show for the order, or Stop.
Step NextSlide(Order order, bool loop, int32_t current, int32_t first, int32_t last, RandomCursor& random,
               std::mt19937& rng);

// Whether the slideshow button can start a next step.
bool CanStep(Order order, bool loop, int32_t current, int32_t first, int32_t last);

// The scroll positions of one panning pass from 0 to `end` in steps of `step` (the last position is
// always `end`); the backward pass is the same list reversed down to 0.
std::vector<int32_t> PanPositions(int32_t end, int32_t step);

// The three-state full screen: 0 normal, 1 full screen, 2 full screen without toolbar.
// Alt+Enter goes 0 → 1 → 2 → 1 → 0 → …: from state 1 the next state alternates between 2 and 0.
struct FullScreenCycle {
  int32_t State = 0;
  int32_t Presses = 0;  // visits of state 1 since the cycle started
  // Advances the cycle; `stillMaximised` is false when the user restored the window meanwhile, in
  // which case full screen is entered anew.
  int32_t Next(bool stillMaximised = true);
};

// Toolbar sides in Ctrl+Q order: top → left → bottom → right → top.
enum class Side { Top = 0, Left = 1, Bottom = 2, Right = 3 };
inline Side NextSide(Side s) { return static_cast<Side>((static_cast<int>(s) + 1) % 4); }

// Zoom limits of the viewer's keys and buttons.
constexpr int32_t kMinZoom = -49;
constexpr int32_t kMaxZoom = 49;

}  // namespace slideshow
