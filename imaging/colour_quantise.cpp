/*
 * Reduces a picture of 0x00RRGGBB pixels to a palette and one byte index per pixel, in two passes.
 * CutBoxes counts pixels into a 32 x 64 x 32 histogram, and MedianCut repeatedly splits boxes of
 * cells, which UpdateBox keeps shrunk to their non-empty cells. QuantiseMedianCut takes box means
 * from the histogram and then dithers with error diffusion. For that pass it reuses the cleared
 * histogram as an inverse map, which FillInverseMap fills one block at a time.
 * QuantiseMedianCutNearest instead takes exact means from per-cell sums and maps each pixel to its
 * nearest colour through a hashed cache.
 */
#include "imaging/colour_quantise.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <new>

namespace {

// Histogram precision: 5 bits of red (component 0), 6 of green (1), 5 of blue (2).
constexpr int kShift0 = 3, kShift1 = 2, kShift2 = 3;
// Each component has 256 >> shift cells, so a value v falls into cell v >> kShift; e.g. green 100
// lands in cell 25.
constexpr int kCells0 = 32, kCells1 = 64, kCells2 = 32;
// Distance weights of the components.
constexpr int kScale0 = 2, kScale1 = 3, kScale2 = 1;
// Blocks of the inverse colour map: 4 x 8 x 4 cells.
constexpr int kBoxLog0 = 2, kBoxLog1 = 3, kBoxLog2 = 2;
// A block side in cells is 1 << kBoxLog, and kBoxShift turns a block number into its first 8-bit
// component value: red block 1 starts at 1 << 5 = 32.
constexpr int kBoxElems0 = 1 << kBoxLog0, kBoxElems1 = 1 << kBoxLog1, kBoxElems2 = 1 << kBoxLog2;
constexpr int kBoxShift0 = kShift0 + kBoxLog0, kBoxShift1 = kShift1 + kBoxLog1,
              kBoxShift2 = kShift2 + kBoxLog2;

using THistogram = std::vector<uint16_t>;

// Flat index with component 2 varying fastest, e.g. Cell(1, 2, 3) = (1 * 64 + 2) * 32 + 3 = 2115;
// callers keep c0 < 32, c1 < 64 and c2 < 32.
inline size_t Cell(int c0, int c1, int c2) { return (static_cast<size_t>(c0) * kCells1 + c1) * kCells2 + c2; }

// Inclusive cell ranges of a box. volume is the squared weighted diagonal in 8-bit units and
// colorcount the number of non-empty cells (not pixels); UpdateBox sets both.
struct TBox {
  int c0min, c0max, c1min, c1max, c2min, c2max;
  long long volume;
  long colorcount;
};

// Shrinks each side of b to the first and last slices holding a non-empty cell, then recomputes
// volume and colorcount. A side one cell long is left as it is, and a box with no non-empty cell
// keeps its bounds and gets colorcount 0.
void UpdateBox(const THistogram& h, TBox& b) {
  auto anyIn = [&](int a0, int a1, int b0, int b1, int d0, int d1) {
    for (int c0 = a0; c0 <= a1; ++c0)
      for (int c1 = b0; c1 <= b1; ++c1)
        for (int c2 = d0; c2 <= d1; ++c2)
          if (h[Cell(c0, c1, c2)] != 0) return true;
    return false;
  };
  // The later sides are searched only within the already narrowed earlier ranges.
  if (b.c0max > b.c0min) {
    for (int c0 = b.c0min; c0 <= b.c0max; ++c0)
      if (anyIn(c0, c0, b.c1min, b.c1max, b.c2min, b.c2max)) {
        b.c0min = c0;
        break;
      }
    for (int c0 = b.c0max; c0 >= b.c0min; --c0)
      if (anyIn(c0, c0, b.c1min, b.c1max, b.c2min, b.c2max)) {
        b.c0max = c0;
        break;
      }
  }
  if (b.c1max > b.c1min) {
    for (int c1 = b.c1min; c1 <= b.c1max; ++c1)
      if (anyIn(b.c0min, b.c0max, c1, c1, b.c2min, b.c2max)) {
        b.c1min = c1;
        break;
      }
    for (int c1 = b.c1max; c1 >= b.c1min; --c1)
      if (anyIn(b.c0min, b.c0max, c1, c1, b.c2min, b.c2max)) {
        b.c1max = c1;
        break;
      }
  }
  if (b.c2max > b.c2min) {
    for (int c2 = b.c2min; c2 <= b.c2max; ++c2)
      if (anyIn(b.c0min, b.c0max, b.c1min, b.c1max, c2, c2)) {
        b.c2min = c2;
        break;
      }
    for (int c2 = b.c2max; c2 >= b.c2min; --c2)
      if (anyIn(b.c0min, b.c0max, b.c1min, b.c1max, c2, c2)) {
        b.c2max = c2;
        break;
      }
  }
  // E.g. the full red range 0..31 gives d0 = (31 << 3) * 2 = 496. A box one cell wide on every
  // side gets volume 0 and can no longer be split.
  const long long d0 = static_cast<long long>((b.c0max - b.c0min) << kShift0) * kScale0;
  const long long d1 = static_cast<long long>((b.c1max - b.c1min) << kShift1) * kScale1;
  const long long d2 = static_cast<long long>((b.c2max - b.c2min) << kShift2) * kScale2;
  b.volume = d0 * d0 + d1 * d1 + d2 * d2;
  long count = 0;
  for (int c0 = b.c0min; c0 <= b.c0max; ++c0)
    for (int c1 = b.c1min; c1 <= b.c1max; ++c1)
      for (int c2 = b.c2min; c2 <= b.c2max; ++c2)
        if (h[Cell(c0, c1, c2)] != 0) ++count;
  b.colorcount = count;
}

// Splits boxes until `desired` exist or none can be split. boxes must hold `desired` entries, with
// boxes[0] already prepared by UpdateBox; each new box is written at index numboxes.
int MedianCut(const THistogram& h, std::vector<TBox>& boxes, int desired) {
  int numboxes = 1;
  while (numboxes < desired) {
    TBox* b1 = nullptr;
    // While the count can still double, the box with the most non-empty cells (and a volume above
    // 0) is split; after that, the box with the largest volume.
    if (numboxes * 2 <= desired) {
      long maxc = 0;
      for (int i = 0; i < numboxes; ++i)
        if (boxes[i].colorcount > maxc && boxes[i].volume > 0) b1 = &boxes[i], maxc = boxes[i].colorcount;
    } else {
      long long maxv = 0;
      for (int i = 0; i < numboxes; ++i)
        if (boxes[i].volume > maxv) b1 = &boxes[i], maxv = boxes[i].volume;
    }
    // No box is left that has non-empty cells and a side longer than one cell, so the cut ends
    // with fewer boxes than asked for.
    if (!b1) break;
    TBox& b2 = boxes[static_cast<size_t>(numboxes)];
    b2 = *b1;
    // Weighted side lengths in the same units as volume. The longest side chooses the split axis,
    // with ties going to green, then red, then blue.
    const int c0 = ((b1->c0max - b1->c0min) << kShift0) * kScale0;
    const int c1 = ((b1->c1max - b1->c1min) << kShift1) * kScale1;
    const int c2 = ((b1->c2max - b1->c2min) << kShift2) * kScale2;
    int cmax = c1, n = 1;
    if (c0 > cmax) cmax = c0, n = 0;
    if (c2 > cmax) n = 2;
    int lb;
    switch (n) {
      case 0:
        // Integer midpoint, with the lower half keeping lb: red range 0..31 becomes 0..15 and
        // 16..31.
        lb = (b1->c0max + b1->c0min) / 2;
        b1->c0max = lb;
        b2.c0min = lb + 1;
        break;
      case 1:
        lb = (b1->c1max + b1->c1min) / 2;
        b1->c1max = lb;
        b2.c1min = lb + 1;
        break;
      default:
        lb = (b1->c2max + b1->c2min) / 2;
        b1->c2max = lb;
        b2.c2min = lb + 1;
        break;
    }
    // Both halves are shrunk to their contents. One may end up with colorcount 0 and is then never
    // chosen again.
    UpdateBox(h, *b1);
    UpdateBox(h, b2);
    ++numboxes;
  }
  return numboxes;
}

// Pixel-weighted mean of the cell centres in the box, each cell weighted by its saturated
// histogram count, rounded to nearest and packed as 0x00RRGGBB.
uint32_t BoxColour(const THistogram& h, const TBox& b) {
  long long total = 0, t0 = 0, t1 = 0, t2 = 0;
  for (int c0 = b.c0min; c0 <= b.c0max; ++c0)
    for (int c1 = b.c1min; c1 <= b.c1max; ++c1)
      for (int c2 = b.c2min; c2 <= b.c2max; ++c2) {
        const long long count = h[Cell(c0, c1, c2)];
        if (count == 0) continue;
        total += count;
        // Cell centre in 8-bit units: red cell 25 counts as 25 * 8 + 4 = 204.
        t0 += ((c0 << kShift0) + ((1 << kShift0) >> 1)) * count;
        t1 += ((c1 << kShift1) + ((1 << kShift1) >> 1)) * count;
        t2 += ((c2 << kShift2) + ((1 << kShift2) >> 1)) * count;
      }
  // A box with no counted pixels gives black.
  if (total == 0) return 0;
  const uint32_t r = static_cast<uint32_t>((t0 + (total >> 1)) / total);
  const uint32_t g = static_cast<uint32_t>((t1 + (total >> 1)) / total);
  const uint32_t bl = static_cast<uint32_t>((t2 + (total >> 1)) / total);
  return (r << 16) | (g << 8) | bl;
}

// Fills the inverse-map block holding cell (c0, c1, c2) with palette index + 1.
void FillInverseMap(THistogram& h, const std::vector<uint32_t>& palette, int c0, int c1, int c2) {
  // Cell coordinates become block numbers, so the whole 4 x 8 x 4 block around the requested cell
  // is filled at once.
  c0 >>= kBoxLog0;
  c1 >>= kBoxLog1;
  c2 >>= kBoxLog2;
  // minc and maxc are the centres of the block's first and last cells in 8-bit units; red block 1
  // gives minc0 = 32 + 4 = 36 and maxc0 = 36 + 24 = 60.
  const int minc0 = (c0 << kBoxShift0) + ((1 << kShift0) >> 1);
  const int minc1 = (c1 << kBoxShift1) + ((1 << kShift1) >> 1);
  const int minc2 = (c2 << kBoxShift2) + ((1 << kShift2) >> 1);
  const int maxc0 = minc0 + ((1 << kBoxShift0) - (1 << kShift0));
  const int maxc1 = minc1 + ((1 << kBoxShift1) - (1 << kShift1));
  const int maxc2 = minc2 + ((1 << kBoxShift2) - (1 << kShift2));
  const int centre0 = (minc0 + maxc0) >> 1, centre1 = (minc1 + maxc1) >> 1, centre2 = (minc2 + maxc2) >> 1;

  // For one axis, adds to minD the squared weighted distance from palette value x to the nearest
  // point of [mn, mx], which is zero when x lies inside. It adds to maxD the distance to the
  // farther end.
  auto axis = [](int x, int mn, int mx, int centre, int scale, long long& minD, long long& maxD) {
    long long t;
    if (x < mn) {
      t = static_cast<long long>(x - mn) * scale;
      minD += t * t;
      t = static_cast<long long>(x - mx) * scale;
      maxD += t * t;
    } else if (x > mx) {
      t = static_cast<long long>(x - mx) * scale;
      minD += t * t;
      t = static_cast<long long>(x - mn) * scale;
      maxD += t * t;
    } else {
      t = static_cast<long long>(x <= centre ? x - mx : x - mn) * scale;
      maxD += t * t;
    }
  };
  // minmaxdist is the smallest worst-case distance of any palette colour to the block. A colour
  // whose best case exceeds it cannot be nearest to any cell of the block, so only the others are
  // tested cell by cell.
  std::vector<long long> mindist(palette.size());
  long long minmaxdist = LLONG_MAX;
  for (size_t i = 0; i < palette.size(); ++i) {
    long long minD = 0, maxD = 0;
    axis(static_cast<int>((palette[i] >> 16) & 0xFF), minc0, maxc0, centre0, kScale0, minD, maxD);
    axis(static_cast<int>((palette[i] >> 8) & 0xFF), minc1, maxc1, centre1, kScale1, minD, maxD);
    axis(static_cast<int>(palette[i] & 0xFF), minc2, maxc2, centre2, kScale2, minD, maxD);
    mindist[i] = minD;
    minmaxdist = std::min(minmaxdist, maxD);
  }
  // The colour that gave minmaxdist has mindist <= maxD = minmaxdist, so it is always a candidate.
  std::vector<int> candidates;
  for (size_t i = 0; i < palette.size(); ++i)
    if (mindist[i] <= minmaxdist) candidates.push_back(static_cast<int>(i));

  for (int i0 = 0; i0 < kBoxElems0; ++i0)
    for (int i1 = 0; i1 < kBoxElems1; ++i1)
      for (int i2 = 0; i2 < kBoxElems2; ++i2) {
        // Centres of the block's cells, stepping one cell at a time.
        const int x0 = minc0 + i0 * (1 << kShift0);
        const int x1 = minc1 + i1 * (1 << kShift1);
        const int x2 = minc2 + i2 * (1 << kShift2);
        long long best = LLONG_MAX;
        int bestIndex = 0;
        for (int ci : candidates) {
          const uint32_t p = palette[static_cast<size_t>(ci)];
          const long long d0 = static_cast<long long>(x0 - static_cast<int>((p >> 16) & 0xFF)) * kScale0;
          const long long d1 = static_cast<long long>(x1 - static_cast<int>((p >> 8) & 0xFF)) * kScale1;
          const long long d2 = static_cast<long long>(x2 - static_cast<int>(p & 0xFF)) * kScale2;
          const long long d = d0 * d0 + d1 * d1 + d2 * d2;
          // The strict comparison keeps the lowest palette index on ties.
          if (d < best) best = d, bestIndex = ci;
        }
        // Stored as index + 1 so that 0 still means not filled; with at most 256 colours this is
        // at most 256, which fits uint16_t.
        h[Cell((c0 << kBoxLog0) + i0, (c1 << kBoxLog1) + i1, (c2 << kBoxLog2) + i2)] =
            static_cast<uint16_t>(bestIndex + 1);
      }
}

// The error limit: errors up to 16 pass, 16..47 grow at half rate, beyond that 32.
int LimitError(int e) {
  // E.g. 30 gives 16 + 7 = 23, and -60 gives -32. The halved part rounds towards zero on the
  // magnitude, and the sign is restored at the end.
  const int a = std::abs(e);
  int out;
  if (a < 16)
    out = a;
  else if (a < 48)
    out = 16 + (a - 16) / 2;
  else
    out = 32;
  return e < 0 ? -out : out;
}

inline int ShiftRight4(int x) { return x >> 4; }  // arithmetic: rounds towards minus infinity

// Exact colour sums of the pixels of every histogram cell (the nearest-colour palette).
struct TCellSums {
  // Indexed by Cell like the histogram; these sums have no cap, unlike the 16-bit counters.
  std::vector<uint64_t> Count, Red, Green, Blue;
  TCellSums() : Count(Cells()), Red(Cells()), Green(Cells()), Blue(Cells()) {}
  static size_t Cells() { return static_cast<size_t>(kCells0) * kCells1 * kCells2; }
};

// Pass one: the histogram (counters stopping at their maximum), then the median cut. Returns the
// number of boxes. With `sums`, the exact colours of every cell are summed as well.
int CutBoxes(const TPixelBuffer& picture, int colours, THistogram& h, std::vector<TBox>& boxes,
             TCellSums* sums) {
  const int width = static_cast<int>(picture.Width), height = static_cast<int>(picture.Height);
  // Every cell starts empty. Counters stop at 0xFFFF, so a large single-colour area weighs no more
  // than that.
  h.assign(static_cast<size_t>(kCells0) * kCells1 * kCells2, 0);
  for (int y = 0; y < height; ++y) {
    const uint32_t* row = PixelRow(picture, y);
    for (int x = 0; x < width; ++x) {
      const uint32_t c = row[x];
      const int r = static_cast<int>((c >> 16) & 0xFF), g = static_cast<int>((c >> 8) & 0xFF),
                b = static_cast<int>(c & 0xFF);
      // E.g. pixel (200, 100, 50) goes to cell (25, 25, 6).
      const size_t at = Cell(r >> kShift0, g >> kShift1, b >> kShift2);
      uint16_t& cell = h[at];
      if (cell != 0xFFFF) ++cell;
      if (sums) {
        ++sums->Count[at];
        sums->Red[at] += static_cast<uint64_t>(r);
        sums->Green[at] += static_cast<uint64_t>(g);
        sums->Blue[at] += static_cast<uint64_t>(b);
      }
    }
  }
  // boxes gets the full requested size, so MedianCut can write new boxes without growing it;
  // entries past the returned count stay zeroed.
  boxes.assign(static_cast<size_t>(colours), TBox{});
  // One box covering the whole histogram, which UpdateBox then shrinks to the colours present.
  boxes[0] = {0, kCells0 - 1, 0, kCells1 - 1, 0, kCells2 - 1, 0, 0};
  UpdateBox(h, boxes[0]);
  return MedianCut(h, boxes, colours);
}

// The mean of the exact colours in box `b`, rounded.
uint32_t ExactBoxColour(const TCellSums& sums, const TBox& b) {
  // Adds up the exact pixel counts and component sums of every cell in the box, so a box holding a
  // single colour returns that colour unchanged.
  uint64_t total = 0, r = 0, g = 0, bl = 0;
  for (int c0 = b.c0min; c0 <= b.c0max; ++c0)
    for (int c1 = b.c1min; c1 <= b.c1max; ++c1)
      for (int c2 = b.c2min; c2 <= b.c2max; ++c2) {
        const size_t at = Cell(c0, c1, c2);
        total += sums.Count[at];
        r += sums.Red[at];
        g += sums.Green[at];
        bl += sums.Blue[at];
      }
  if (total == 0) return 0;
  // Rounds to nearest: a sum of 5 over 2 pixels gives (5 + 1) / 2 = 3.
  const auto mean = [total](uint64_t sum) { return static_cast<uint32_t>((sum + total / 2) / total); };
  return (mean(r) << 16) | (mean(g) << 8) | mean(bl);
}

}  // namespace

// Runs pass one, takes one palette entry per box, then dithers every pixel into `indices`.
bool QuantiseMedianCut(const TPixelBuffer& picture, int colours, std::vector<uint32_t>& palette,
                       std::vector<uint8_t>& indices) {
  // Outputs are cleared first, so every false return leaves both empty.
  palette.clear();
  indices.clear();
  if (picture.Empty() || colours < 2 || colours > 256) return false;
  const int width = static_cast<int>(picture.Width), height = static_cast<int>(picture.Height);
  try {
    THistogram h;
    std::vector<TBox> boxes;
    const int count = CutBoxes(picture, colours, h, boxes, nullptr);
    // One entry per box, in box order; the palette can be shorter than `colours`.
    for (int i = 0; i < count; ++i) palette.push_back(BoxColour(h, boxes[static_cast<size_t>(i)]));

    // Pass two: Floyd-Steinberg in serpentine order; the histogram becomes the inverse map cache.
    std::fill(h.begin(), h.end(), 0);
    indices.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    // Error sums in sixteenths, three components per column, with one padding column at each end.
    // Column x lives at (x + 1) * 3, so the first and last pixels can spill into the padding
    // without bounds checks.
    std::vector<int> errors(static_cast<size_t>(width + 2) * 3, 0);
    // Rows alternate direction, starting left to right.
    bool oddRow = false;
    for (int y = 0; y < height; ++y) {
      const uint32_t* row = PixelRow(picture, y);
      uint8_t* out = indices.data() + static_cast<size_t>(y) * static_cast<size_t>(width);
      int dir, col, err;
      if (oddRow) {
        dir = -1;
        col = width - 1;
        // A reversed row starts err at the right padding column, mirroring err = 0 at the left
        // padding.
        err = (width + 1) * 3;
        oddRow = false;
      } else {
        dir = 1;
        col = 0;
        err = 0;
        oddRow = true;
      }
      const int dir3 = dir * 3;
      // cur carries 7/16 of the previous pixel's error along the row. below and prev hold the 1/16
      // and 5/16 shares still waiting to be written to the row below, and all three restart at
      // zero on each row.
      int cur[3] = {0, 0, 0}, below[3] = {0, 0, 0}, prev[3] = {0, 0, 0};
      // err always points at the slot of the column just behind col in the walking direction, and
      // err + dir3 is col's own slot.
      for (int n = width; n > 0; --n, col += dir, err += dir3) {
        const uint32_t c = row[col];
        const int in[3] = {static_cast<int>((c >> 16) & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                           static_cast<int>(c & 0xFF)};
        for (int k = 0; k < 3; ++k) {
          // Adds the sum the previous row left in this column, then divides by 16 with rounding to
          // nearest (the +8 before the flooring shift).
          cur[k] = ShiftRight4(cur[k] + errors[static_cast<size_t>(err + dir3 + k)] + 8);
          // The limited error is added to the pixel and the result clamped to 0..255 before
          // lookup; input 250 with an error of +23 becomes 255.
          cur[k] = std::clamp(LimitError(cur[k]) + in[k], 0, 255);
        }
        // The reference is taken before FillInverseMap fills this very cell, so afterwards cache
        // holds index + 1.
        uint16_t& cache = h[Cell(cur[0] >> kShift0, cur[1] >> kShift1, cur[2] >> kShift2)];
        if (cache == 0) FillInverseMap(h, palette, cur[0] >> kShift0, cur[1] >> kShift1, cur[2] >> kShift2);
        const int index = cache - 1;
        out[col] = static_cast<uint8_t>(index);
        const uint32_t p = palette[static_cast<size_t>(index)];
        const int pc[3] = {static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF),
                           static_cast<int>(p & 0xFF)};
        for (int k = 0; k < 3; ++k) {
          // cur becomes the quantisation error. delta is twice that, so the successive additions
          // give 3x, 5x and 7x the error without multiplying.
          cur[k] -= pc[k];
          const int next = cur[k];
          const int delta = cur[k] * 2;
          cur[k] += delta;  // 3 x error
          // The slot behind col receives 3/16 of this error (below-left), plus what prev
          // collected: 5/16 from the pixel at that column and 1/16 from the pixel two back.
          errors[static_cast<size_t>(err + k)] = prev[k] + cur[k];
          cur[k] += delta;  // 5 x error
          // prev now holds this column's share so far: 5/16 of this error plus 1/16 of the
          // previous pixel's.
          prev[k] = below[k] + cur[k];
          below[k] = next;
          // 7/16 goes on to the next pixel through cur.
          cur[k] += delta;  // 7 x error
        }
      }
      // After the last pixel, err points at that pixel's own slot, which receives its pending 5/16
      // and 1/16 shares; nothing is diffused past the row ends.
      for (int k = 0; k < 3; ++k) errors[static_cast<size_t>(err + k)] = prev[k];
    }
  } catch (const std::bad_alloc&) {
    // A failed allocation anywhere in either pass discards the partial results.
    palette.clear();
    indices.clear();
    return false;
  }
  return true;
}

// Runs pass one with exact per-cell sums, then maps each pixel to its nearest palette colour
// without diffusing any error.
bool QuantiseMedianCutNearest(const TPixelBuffer& picture, int colours, std::vector<uint32_t>& palette,
                              std::vector<uint8_t>& indices) {
  palette.clear();
  indices.clear();
  if (picture.Empty() || colours < 2 || colours > 256) return false;
  const size_t width = picture.Width, height = picture.Height;
  try {
    THistogram h;
    std::vector<TBox> boxes;
    // Four 64-bit arrays of 65,536 cells each, allocated inside the try block so that a lack of
    // memory returns false.
    TCellSums sums;
    const int count = CutBoxes(picture, colours, h, boxes, &sums);
    for (int i = 0; i < count; ++i) palette.push_back(ExactBoxColour(sums, boxes[static_cast<size_t>(i)]));

    // Pass two: nearest palette colour of every pixel, remembered in a direct-mapped cache of the
    // last colour seen per slot (pictures of drawn text hold few colours).
    constexpr size_t kSlots = 1 << 16;
    // c is masked to 24 bits, so 0xFFFFFFFF never matches a pixel and every slot starts as a miss.
    std::vector<uint32_t> cachedColour(kSlots, 0xFFFFFFFFu);
    std::vector<uint8_t> cachedIndex(kSlots, 0);
    indices.assign(width * height, 0);
    for (size_t y = 0; y < height; ++y) {
      const uint32_t* row = PixelRow(picture, static_cast<int32_t>(y));
      uint8_t* out = indices.data() + y * width;
      for (size_t x = 0; x < width; ++x) {
        // The top byte is ignored, so pixels that differ only there share one result.
        const uint32_t c = row[x] & 0xFFFFFF;
        // Multiplicative hash of the 24-bit colour, whose top 16 bits pick one of 65,536 slots.
        // Two colours that hit the same slot evict each other and are simply recomputed.
        const size_t slot = ((c * 0x9E3779B1u) >> 16) & (kSlots - 1);
        if (cachedColour[slot] != c) {
          long long best = LLONG_MAX;
          size_t bestIndex = 0;
          // Linear search over the whole palette with the 2 : 3 : 1 weights; the lowest index wins
          // ties.
          for (size_t i = 0; i < palette.size(); ++i) {
            const uint32_t p = palette[i];
            const long long d0 =
                (static_cast<int>((c >> 16) & 0xFF) - static_cast<int>((p >> 16) & 0xFF)) * kScale0;
            const long long d1 =
                (static_cast<int>((c >> 8) & 0xFF) - static_cast<int>((p >> 8) & 0xFF)) * kScale1;
            const long long d2 = (static_cast<int>(c & 0xFF) - static_cast<int>(p & 0xFF)) * kScale2;
            const long long d = d0 * d0 + d1 * d1 + d2 * d2;
            if (d < best) best = d, bestIndex = i;
          }
          cachedColour[slot] = c;
          // bestIndex is below 256 because the palette holds at most 256 entries.
          cachedIndex[slot] = static_cast<uint8_t>(bestIndex);
        }
        out[x] = cachedIndex[slot];
      }
    }
  } catch (const std::bad_alloc&) {
    palette.clear();
    indices.clear();
    return false;
  }
  return true;
}
