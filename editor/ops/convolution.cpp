#include "editor/ops/convolution.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <system_error>
#include <vector>

#include "imaging/row_bands.h"
#include "imaging/simd.h"
#include "platform/native/replacing_file.h"

// ---------------------------------------------------------------------------------------------
// Records and the list

ConvolutionMatrix MakeMatrix(const std::string& name, int16_t divisor) {
  ConvolutionMatrix m;
  std::memset(&m, 0, sizeof m);
  m.Divisor = divisor;
  SetMatrixName(m, name);
  return m;
}

std::string MatrixName(const ConvolutionMatrix& m) {
  const size_t n = std::min<size_t>(m.Name[0], 20);
  return std::string(reinterpret_cast<const char*>(m.Name + 1), n);
}

void SetMatrixName(ConvolutionMatrix& m, const std::string& name) {
  const size_t n = std::min<size_t>(name.size(), 20);
  std::memset(m.Name, 0, sizeof m.Name);
  m.Name[0] = static_cast<uint8_t>(n);
  std::memcpy(m.Name + 1, name.data(), n);
}

ConvolutionMatrix DefaultBlurMatrix() {
  ConvolutionMatrix m = MakeMatrix("Blur 3x3", 9);
  for (int x = 6; x <= 8; ++x)
    for (int y = 6; y <= 8; ++y) m.At(x, y) = 1;
  return m;
}

TMatrixList& MatrixList() {
  static TMatrixList list;
  return list;
}

ConvolutionMatrix& CurrentMatrix() {
  static ConvolutionMatrix current = DefaultBlurMatrix();
  return current;
}

MatrixStatus AppendMatrix(const ConvolutionMatrix& matrix) {
  TMatrixList& list = MatrixList();
  if (list.Count >= MaxMatrices) return MatrixStatus::ListFull;
  list.Items[list.Count++] = matrix;
  return MatrixStatus::Ok;
}

MatrixStatus DuplicateMatrix(int index) {
  TMatrixList& list = MatrixList();
  if (index < 0 || index >= list.Count) return MatrixStatus::BadIndex;
  if (list.Count >= MaxMatrices) return MatrixStatus::ListFull;
  for (int i = list.Count; i > index + 1; --i) list.Items[i] = list.Items[i - 1];
  list.Items[index + 1] = list.Items[index];
  ++list.Count;
  return MatrixStatus::Ok;
}

MatrixStatus DeleteMatrix(int index) {
  TMatrixList& list = MatrixList();
  if (index < 0 || index >= list.Count || list.Count <= 1) return MatrixStatus::BadIndex;
  for (int i = index; i + 1 < list.Count; ++i) list.Items[i] = list.Items[i + 1];
  --list.Count;
  return MatrixStatus::Ok;
}

MatrixStatus MoveMatrix(int index, int direction) {
  TMatrixList& list = MatrixList();
  const int other = index + (direction < 0 ? -1 : 1);
  if (index < 0 || index >= list.Count || other < 0 || other >= list.Count) return MatrixStatus::BadIndex;
  std::swap(list.Items[index], list.Items[other]);
  return MatrixStatus::Ok;
}

// ---------------------------------------------------------------------------------------------
// Files

MatrixStatus ReadMatrixBytes(const uint8_t* data, size_t size) {
  if (size < 2 || data == nullptr) return MatrixStatus::Truncated;
  const size_t count = size_t{data[0]} | size_t{data[1]} << 8;
  TMatrixList& list = MatrixList();
  if (count > size_t(MaxMatrices - list.Count)) return MatrixStatus::ListFull;
  if (size - 2 < count * sizeof(ConvolutionMatrix)) return MatrixStatus::Truncated;
  for (size_t i = 0; i < count; ++i)
    std::memcpy(&list.Items[list.Count + i], data + 2 + i * sizeof(ConvolutionMatrix),
                sizeof(ConvolutionMatrix));
  list.Count += static_cast<int>(count);
  return MatrixStatus::Ok;
}

MatrixStatus ReadMatrixFile(const std::filesystem::path& file) {
  std::error_code ec;
  if (std::filesystem::is_directory(file, ec)) return MatrixStatus::OpenFailed;
  std::ifstream in(file, std::ios::binary);
  if (!in) return MatrixStatus::OpenFailed;
  uint8_t head[2];
  if (!in.read(reinterpret_cast<char*>(head), 2)) return MatrixStatus::Truncated;
  const size_t count = size_t{head[0]} | size_t{head[1]} << 8;
  // The list limit is checked before reading, so at most MaxMatrices records are ever read.
  if (count > size_t(MaxMatrices - MatrixList().Count)) return MatrixStatus::ListFull;
  std::vector<uint8_t> bytes(2 + count * sizeof(ConvolutionMatrix));
  bytes[0] = head[0];
  bytes[1] = head[1];
  if (count > 0 && !in.read(reinterpret_cast<char*>(bytes.data() + 2), std::streamsize(bytes.size() - 2)))
    return MatrixStatus::Truncated;
  return ReadMatrixBytes(bytes.data(), bytes.size());
}

MatrixStatus WriteMatrixFile(const std::filesystem::path& file) {
  const TMatrixList& list = MatrixList();
  std::vector<uint8_t> bytes(2 + size_t(list.Count) * sizeof(ConvolutionMatrix));
  bytes[0] = static_cast<uint8_t>(list.Count & 0xFF);
  bytes[1] = static_cast<uint8_t>(list.Count >> 8);
  if (list.Count > 0)
    std::memcpy(bytes.data() + 2, list.Items, size_t(list.Count) * sizeof(ConvolutionMatrix));
  // The new file replaces the old one in one step (whatever the old file's write protection), and
  // a failed write leaves the old file as it was.
  if (!platform::WriteFileReplacing(file, bytes.data(), bytes.size())) return MatrixStatus::WriteFailed;
  return MatrixStatus::Ok;
}

// ---------------------------------------------------------------------------------------------
// Filtering

int MatrixRadius(const ConvolutionMatrix& m) {
  for (int i = 0; i <= 6; ++i)
    for (int j = 0; j < MatrixSide; ++j)
      if (m.At(j, i) != 0 || m.At(i, j) != 0 || m.At(j, 14 - i) != 0 || m.At(14 - i, j) != 0) return 7 - i;
  return 0;
}

namespace {

// A single coefficient at window offset (dx, dy), both 0..2r.
struct Tap {
  int32_t dx, dy, c;
};
// A rectangle of equal coefficients: columns dx0..dx1, rows dy0..dy1 of the window.
struct Box {
  int32_t dx0, dy0, dx1, dy1, c;
};

// A rectangle of equal coefficients is summed with running sums when it holds at least this many
// cells; below that, multiplying pixel by pixel in vector registers is cheaper.
constexpr int kMinBoxCells = 12;

void Decompose(const ConvolutionMatrix& m, int r, std::vector<Tap>& taps, std::vector<Box>& boxes) {
  const int lo = 7 - r, n = 2 * r + 1;
  bool used[15][15] = {};
  auto coef = [&](int dx, int dy) { return int32_t{m.At(lo + dx, lo + dy)}; };
  for (int dy = 0; dy < n; ++dy) {
    for (int dx = 0; dx < n; ++dx) {
      const int32_t c = coef(dx, dy);
      if (c == 0 || used[dx][dy]) continue;
      int wd = 1;
      while (dx + wd < n && !used[dx + wd][dy] && coef(dx + wd, dy) == c) ++wd;
      int ht = 1;
      for (bool ok = true; ok && dy + ht < n;) {
        for (int i = 0; i < wd && ok; ++i) ok = !used[dx + i][dy + ht] && coef(dx + i, dy + ht) == c;
        if (ok) ++ht;
      }
      if (wd * ht >= kMinBoxCells) {
        boxes.push_back({dx, dy, dx + wd - 1, dy + ht - 1, c});
        for (int i = 0; i < wd; ++i)
          for (int j = 0; j < ht; ++j) used[dx + i][dy + j] = true;
      } else {
        taps.push_back({dx, dy, c});
        used[dx][dy] = true;
      }
    }
  }
}

// acc[i] += sum over the taps of c * row(dy)[i + dx], for i in 0..w-1.
void AccumulateTaps(int32_t* acc, int32_t w, const std::vector<Tap>& taps, const int16_t* const* rows) {
  const size_t n = taps.size();
  int32_t i = 0;
#if ORV_SSE2
  // Two taps at a time: their pixels interleaved as 16-bit pairs meet the coefficient pair in one
  // multiply-add, giving exact 32-bit sums of eight pixels per step.
  for (; i + 8 <= w; i += 8) {
    __m128i s0 = _mm_setzero_si128(), s1 = _mm_setzero_si128();
    size_t t = 0;
    for (; t + 2 <= n; t += 2) {
      const Tap& a = taps[t];
      const Tap& b = taps[t + 1];
      const __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[a.dy] + i + a.dx));
      const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[b.dy] + i + b.dx));
      const __m128i cw = _mm_set1_epi32(
          static_cast<int32_t>((static_cast<uint32_t>(a.c) & 0xFFFF) | (static_cast<uint32_t>(b.c) << 16)));
      s0 = _mm_add_epi32(s0, _mm_madd_epi16(_mm_unpacklo_epi16(va, vb), cw));
      s1 = _mm_add_epi32(s1, _mm_madd_epi16(_mm_unpackhi_epi16(va, vb), cw));
    }
    if (t < n) {
      const Tap& a = taps[t];
      const __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[a.dy] + i + a.dx));
      const __m128i cw = _mm_set1_epi32(static_cast<int32_t>(static_cast<uint32_t>(a.c) & 0xFFFF));
      s0 = _mm_add_epi32(s0, _mm_madd_epi16(_mm_unpacklo_epi16(va, _mm_setzero_si128()), cw));
      s1 = _mm_add_epi32(s1, _mm_madd_epi16(_mm_unpackhi_epi16(va, _mm_setzero_si128()), cw));
    }
    __m128i* out = reinterpret_cast<__m128i*>(acc + i);
    _mm_storeu_si128(out, _mm_add_epi32(_mm_loadu_si128(out), s0));
    _mm_storeu_si128(out + 1, _mm_add_epi32(_mm_loadu_si128(out + 1), s1));
  }
#endif
  for (; i < w; ++i) {
    int32_t s = 0;
    for (const Tap& t : taps) s += t.c * rows[t.dy][i + t.dx];
    acc[i] += s;
  }
}

// prefix[0] = 0 and prefix[i + 1] = prefix[i] + values[i] for i < n; four at a time, each block's
// running sums found in two shifted adds and carried on from the block before.
void PrefixSums(const int32_t* values, int32_t n, int32_t* prefix) {
  prefix[0] = 0;
  int32_t i = 0;
#if ORV_SSE2
  __m128i carry = _mm_setzero_si128();
  for (; i + 4 <= n; i += 4) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(values + i));
    v = _mm_add_epi32(v, _mm_slli_si128(v, 4));
    v = _mm_add_epi32(v, _mm_slli_si128(v, 8));
    v = _mm_add_epi32(v, carry);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(prefix + i + 1), v);
    carry = _mm_shuffle_epi32(v, 0xFF);
  }
#endif
  for (int32_t sum = prefix[i]; i < n; ++i) prefix[i + 1] = sum += values[i];
}

// Quotients of exact sums |n| < 2^23 by a divisor |d| < 2^16: (n * m) >> 40 with
// m = floor(2^40 / d) + 1 is exact in that range.
struct Divider {
  int32_t sign;
  uint64_t magic;
  int32_t limit;  // 256 * |d|: sums at or above it give 255
  explicit Divider(int32_t d) {
    if (d == 0) d = 1;
    sign = d < 0 ? -1 : 1;
    const uint64_t a = static_cast<uint64_t>(d < 0 ? -int64_t{d} : int64_t{d});
    magic = ((uint64_t{1} << 40) / a) + 1;
    limit = static_cast<int32_t>(256 * a);
  }
  uint8_t operator()(int32_t sum) const {
    const int32_t n = sign > 0 ? sum : -sum;  // the quotient's sign is that of n
    if (n <= 0) return 0;
    if (n >= limit) return 255;
    return static_cast<uint8_t>(std::min<uint64_t>((static_cast<uint64_t>(n) * magic) >> 40, 255));
  }
};

#if ORV_AVX2
// Byte k of the pixels out[0..w) becomes the quotient of sums[i], eight at a time; returns how many
// were done. The quotient is trunc(sum / d) clamped to 0..255, the same as Divider's: a double
// division of an int32 by |d| <= 2^16 is within half an ulp (< 2^-22 for quotients < 2^31) of the
// true quotient, which lies at least 1 / |d| from any integer it is not, so truncating it is exact.
ORV_AVX2_FUNCTION int32_t DivideIntoAvx2(const int32_t* sums, int32_t w, int32_t divisor, uint8_t* out,
                                         int k) {
  const __m256d d = _mm256_set1_pd(divisor == 0 ? 1.0 : double(divisor));
  const __m256i low = _mm256_setzero_si256(), high = _mm256_set1_epi32(255);
  const __m256i keep = _mm256_set1_epi32(static_cast<int32_t>(~(0xFFu << (8 * k))));
  const __m128i shift = _mm_cvtsi32_si128(8 * k);
  int32_t i = 0;
  for (; i + 8 <= w; i += 8) {
    const __m128i s0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sums + i));
    const __m128i s1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sums + i + 4));
    const __m128i q0 = _mm256_cvttpd_epi32(_mm256_div_pd(_mm256_cvtepi32_pd(s0), d));
    const __m128i q1 = _mm256_cvttpd_epi32(_mm256_div_pd(_mm256_cvtepi32_pd(s1), d));
    __m256i q = _mm256_inserti128_si256(_mm256_castsi128_si256(q0), q1, 1);
    q = _mm256_sll_epi32(_mm256_min_epi32(_mm256_max_epi32(q, low), high), shift);
    __m256i* px = reinterpret_cast<__m256i*>(out + 4 * size_t(i));
    _mm256_storeu_si256(px, _mm256_or_si256(_mm256_and_si256(_mm256_loadu_si256(px), keep), q));
  }
  return i;
}
#endif

bool ConvolveInto(const ConvolutionMatrix& matrix, int32_t x, int32_t y, int32_t w, int32_t h,
                  TPixelBuffer& target, const TPixelBuffer& source, const bool use[3]) {
  const int r = MatrixRadius(matrix);
  const int n = 2 * r + 1;
  std::vector<Tap> taps;
  std::vector<Box> boxes;
  Decompose(matrix, r, taps, boxes);
  const Divider divide(matrix.Divisor);
  int channels[3], channelCount = 0;
  for (int k = 0; k < 3; ++k)
    if (use[k]) channels[channelCount++] = k;
  if (channelCount == 0) return true;

  // Work rows: the rectangle widened by r on both sides, edge pixels repeated beyond the
  // picture, one 16-bit plane per chosen channel. A ring keeps the n rows of the window and the
  // row above it (needed to update the running column sums of the boxes).
  const int32_t W2 = w + 2 * r;
  const int32_t srcW = static_cast<int32_t>(source.Width), srcH = static_cast<int32_t>(source.Height);
  const int ringSize = n + 1;
  const size_t rowLen = size_t(W2) + 8;  // slack for the vector loads' tails
  std::vector<int16_t> ring(size_t(channelCount) * ringSize * rowLen, 0);
  std::vector<int32_t> columnX(static_cast<size_t>(W2));
  for (int32_t i = 0; i < W2; ++i) columnX[size_t(i)] = std::clamp(x - r + i, 0, srcW - 1);
  auto ringRow = [&](int ch, int32_t j) {
    return ring.data() + (size_t(ch) * ringSize + size_t(j % ringSize)) * rowLen;
  };
  auto loadRow = [&](int32_t j) {  // work row j is source row y - r + j, clamped
    const uint32_t* src = PixelRow(source, std::clamp(y - r + j, 0, srcH - 1));
    for (int c = 0; c < channelCount; ++c) {
      int16_t* out = ringRow(c, j);
      const int shift = 8 * channels[c];
      for (int32_t i = 0; i < W2; ++i)
        out[i] = static_cast<int16_t>((src[columnX[size_t(i)]] >> shift) & 0xFF);
    }
  };

  std::vector<int32_t> acc(size_t(w) + 8);
  std::vector<int32_t> colSums(boxes.size() * channelCount * size_t(W2));
  std::vector<int32_t> prefix(size_t(W2) + 1);
  const int16_t* rows[15];

  for (int32_t j = 0; j < n - 1; ++j) loadRow(j);
  for (int32_t oy = 0; oy < h; ++oy) {
    loadRow(oy + n - 1);
    // The whole row first takes the source's pixels (the bytes and columns not filtered keep
    // them), while it is about to be written anyway.
    std::memcpy(PixelRow(target, y + oy), PixelRow(source, y + oy), size_t(srcW) * 4);
    uint8_t* out = PixelAddress(target, x, y + oy);
    for (int c = 0; c < channelCount; ++c) {
      for (int d = 0; d < n; ++d) rows[d] = ringRow(c, oy + d);
      std::fill(acc.begin(), acc.end(), 0);
      if (!taps.empty()) AccumulateTaps(acc.data(), w, taps, rows);
      for (size_t b = 0; b < boxes.size(); ++b) {
        const Box& box = boxes[b];
        int32_t* col = colSums.data() + (b * channelCount + size_t(c)) * size_t(W2);
        if (oy == 0) {
          std::fill(col, col + W2, 0);
          for (int d = box.dy0; d <= box.dy1; ++d)
            for (int32_t i = 0; i < W2; ++i) col[i] += rows[d][i];
        } else {
          const int16_t* enter = rows[box.dy1];
          const int16_t* leave = ringRow(c, oy - 1 + box.dy0);
          for (int32_t i = 0; i < W2; ++i) col[i] += enter[i] - leave[i];
        }
        PrefixSums(col, W2, prefix.data());
        const int32_t* hi = prefix.data() + box.dx1 + 1;
        const int32_t* lo = prefix.data() + box.dx0;
        for (int32_t i = 0; i < w; ++i) acc[size_t(i)] += box.c * (hi[i] - lo[i]);
      }
      const int k = channels[c];
      int32_t i = 0;
#if ORV_AVX2
      if (Avx2Available()) i = DivideIntoAvx2(acc.data(), w, matrix.Divisor, out, k);
#endif
      for (; i < w; ++i) out[4 * i + k] = divide(acc[size_t(i)]);
    }
  }
  return true;
}

}  // namespace

int ApplyMatrix(const ConvolutionMatrix& matrix, int32_t x, int32_t y, int32_t w, int32_t h,
                TPixelBuffer& result, const TPixelBuffer& source, bool useByte0, bool useByte1,
                bool useByte2) {
  result = TPixelBuffer{};
  if (source.Empty() || source.Width == 0 || source.Height == 0) return -1;
  const int r = MatrixRadius(matrix);
  // The rectangle is cut to the picture; nothing of it left, or no byte chosen, means an unchanged
  // duplicate.
  const int64_t x0 = std::max<int64_t>(x, 0), y0 = std::max<int64_t>(y, 0);
  const int64_t x1 = std::min<int64_t>(int64_t{x} + std::max(w, 0), source.Width);
  const int64_t y1 = std::min<int64_t>(int64_t{y} + std::max(h, 0), source.Height);
  if (x1 <= x0 || y1 <= y0 || !(useByte0 || useByte1 || useByte2))
    return DuplicateBuffer(source, result) ? r : -1;
  // A duplicate of the source outside the rectangle's rows; its rows are copied as they are filtered.
  if (!AllocPixelBuffer(result, source.Width, source.Height, 10)) return -1;
  const size_t rowBytes = size_t(source.Width) * 4;
  std::memcpy(result.Pixels, source.Pixels, rowBytes * size_t(y0));
  std::memcpy(PixelRow(result, static_cast<int32_t>(y1)), PixelRow(source, static_cast<int32_t>(y1)),
              rowBytes * size_t(source.Height - y1));
  const bool use[3] = {useByte0, useByte1, useByte2};
  // The result is a separate buffer and every band reads the source's own rows (edges repeated at
  // the picture's borders, not the band's), so bands of rows on threads give the same bytes. A
  // filtered pixel costs several plain passes: a quarter megapixel is worth a thread.
  const int32_t bw = static_cast<int32_t>(x1 - x0), bh = static_cast<int32_t>(y1 - y0);
  RunInRowBands(
      bh, uint64_t(bw) * uint64_t(bh),
      [&](int32_t j0, int32_t j1) {
        ConvolveInto(matrix, static_cast<int32_t>(x0), static_cast<int32_t>(y0) + j0, bw, j1 - j0, result,
                     source, use);
      },
      uint64_t{1} << 18);
  return r;
}

int ApplyMatrix(int32_t x, int32_t y, int32_t w, int32_t h, TPixelBuffer& result, const TPixelBuffer& source,
                bool useByte0, bool useByte1, bool useByte2) {
  return ApplyMatrix(CurrentMatrix(), x, y, w, h, result, source, useByte0, useByte1, useByte2);
}
