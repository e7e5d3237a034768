#include "browser/slideshow.h"

#include <algorithm>

namespace slideshow {

std::vector<int32_t> BuildRandomOrder(int32_t first, int32_t last, std::mt19937& rng) {
  if (last < first) return {};
  const int32_t k = last - first + 1;
  std::vector<int32_t> slots(static_cast<size_t>(k), -1);
  std::uniform_int_distribution<int32_t> pick(0, k - 1);
  int32_t freeSlots = k;
  size_t firstFree = 0;
  for (int32_t v = first; v <= last; ++v) {
    for (;;) {
      const int32_t s = pick(rng);
      if (slots[static_cast<size_t>(s)] == -1) {
        slots[static_cast<size_t>(s)] = v;
        break;
      }
      if (freeSlots >= k / 25) continue;
      // Too few free slots left to keep drawing: the first free slot from the start.
      while (slots[firstFree] != -1) ++firstFree;
      slots[firstFree] = v;
      break;
    }
    --freeSlots;
  }
  return slots;
}

Step NextSlide(Order order, bool loop, int32_t current, int32_t first, int32_t last, RandomCursor& random,
               std::mt19937& rng) {
  Step st;
  switch (order) {
    case Order::Forward:
      if (current < last)
        st.Number = current + 1;
      else if (loop)
        st.Number = first;
      else
        st.Stop = true;
      return st;
    case Order::Backward:
      if (current > first)
        st.Number = current - 1;
      else if (loop)
        st.Number = last;
      else
        st.Stop = true;
      return st;
    case Order::Random:
      break;
  }
  if (last < first) {
    st.Stop = true;
    return st;
  }
  const size_t k = static_cast<size_t>(last - first + 1);
  // Each read takes one slot; a number equal to the picture on screen is skipped. With a single
  // picture there is nothing else to take, so at most k + 1 reads are made.
  for (size_t tries = 0; tries <= k; ++tries) {
    if (random.ReadPos == 0 || random.Slots.size() != k) {
      random.Slots = BuildRandomOrder(first, last, rng);
      random.ReadPos = 0;
    }
    const int32_t v = random.Slots[random.ReadPos];
    random.ReadPos = (random.ReadPos + 1) % k;
    if (v != current || k == 1) {
      st.Number = v;
      return st;
    }
  }
  st.Number = current;
  return st;
}

bool CanStep(Order order, bool loop, int32_t current, int32_t first, int32_t last) {
  if (order == Order::Random || loop) return true;
  if (order == Order::Forward) return current < last;
  return current > first;
}

std::vector<int32_t> PanPositions(int32_t end, int32_t step) {
  std::vector<int32_t> out;
  if (end <= 0) return out;
  step = std::max<int32_t>(step, 1);
  for (int32_t p = step; p < end; p += step) out.push_back(p);
  out.push_back(end);
  return out;
}

int32_t FullScreenCycle::Next(bool stillMaximised) {
  if (State == 1 && !stillMaximised) {
    // The user restored the window by other means: forget the old state, enter full screen anew.
    State = 0;
    Presses = 0;
  }
  switch (State) {
    case 0:
      State = 1;
      Presses = 1;
      break;
    case 1:
      State = (Presses % 2 == 1) ? 2 : 0;
      if (State == 0) Presses = 0;
      break;
    default:
      State = 1;
      ++Presses;
      break;
  }
  return State;
}

}  // namespace slideshow
