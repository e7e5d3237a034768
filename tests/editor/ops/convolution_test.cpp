/*
 * Tests the convolution filter and the global list of matrices against plain definitions.
 * Reference recomputes each chosen byte as the full 15 x 15 sum over edge-repeated pixels, and
 * ApplyMatrix must match it byte for byte on any thread count, with or without AVX2. The tests
 * expect ApplyMatrix to return the matrix radius, or -1 for an empty source. MatrixList is shared
 * global state: the fixture resets its Count, and the file tests check a 2-byte count followed by
 * 250-byte records, a limit of 100 entries, and edits by index.
 */
#include "editor/ops/convolution.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "imaging/row_bands.h"
#include "tests/common/test_support.h"
#include "tests/editor/ops/ops_test_util.h"

using namespace opstest;

namespace {

// The definition itself: every chosen byte is the clamped, truncated quotient of the full 15 x 15
// sum over edge-repeated pixels.
void Reference(const ConvolutionMatrix& m, const Picture& src, Picture& out, int32_t x, int32_t y, int32_t w,
               int32_t h, const bool use[3]) {
  // Width and height are signed so that the clamps below can take px + i - 7, which goes negative
  // near the left and top edges.
  const int32_t W = static_cast<int32_t>(src.buf.Width), H = static_cast<int32_t>(src.buf.Height);
  // A divisor of 0 counts as 1, the same rule ZeroDivisorActsAsOne expects from ApplyMatrix.
  const int32_t d = m.Divisor == 0 ? 1 : m.Divisor;
  for (int32_t py = y; py < y + h; ++py)
    for (int32_t px = x; px < x + w; ++px)
      for (int k = 0; k < 3; ++k) {
        if (!use[k]) continue;
        int32_t sum = 0;
        // i is the column offset and j the row offset, each running -7..+7 around the pixel; at px
        // = 0, i = 0 reads clamped column 0 instead of -7.
        for (int i = 0; i < 15; ++i)
          for (int j = 0; j < 15; ++j) {
            const int32_t sx = std::clamp(px + i - 7, 0, W - 1), sy = std::clamp(py + j - 7, 0, H - 1);
            sum += m.At(i, j) * static_cast<int32_t>(Byte(src.At(sx, sy), k));
          }
        // Integer division truncates toward zero, so -7 / 2 gives -3, and the clamp then turns any
        // negative quotient into 0.
        const int32_t v = std::clamp(sum / d, 0, 255);
        uint32_t& p = out.At(px, py);
        // Only byte k is replaced, so alpha and unchosen channels keep whatever the caller put in
        // out.
        p = (p & ~(0xFFu << (8 * k))) | static_cast<uint32_t>(v) << (8 * k);
      }
}

// The single coefficient's radius is its largest distance from the centre (7, 7): for example (10,
// 12) gives max(3, 5) = 5.
ConvolutionMatrix Single(int x, int y, int8_t c = 1, int16_t divisor = 1) {
  ConvolutionMatrix m = MakeMatrix("single", divisor);
  m.At(x, y) = c;
  return m;
}

class MatrixListTest : public ::testing::Test {
 protected:
  // Count is cleared both before and after each test, so list contents cannot leak between tests
  // whatever order they run in.
  void SetUp() override { MatrixList().Count = 0; }
  void TearDown() override { MatrixList().Count = 0; }
};

TEST(Convolution, RecordLayout) {
  ConvolutionMatrix m = DefaultBlurMatrix();
  const auto* bytes = reinterpret_cast<const uint8_t*>(&m);
  // Byte offset i * 15 + j addresses a coefficient; 96 and 128 lie inside the blur's 3 x 3 block
  // around offset 112, and 82 lies outside it.
  EXPECT_EQ(bytes[6 * 15 + 6], 1);
  EXPECT_EQ(bytes[8 * 15 + 8], 1);
  EXPECT_EQ(bytes[5 * 15 + 7], 0);
  // After the 225 coefficients come byte 225 = 0, the divisor 9 little-endian in 226..227, the
  // name length 8 in 228, and the name bytes from 229.
  EXPECT_EQ(bytes[225], 0);
  EXPECT_EQ(bytes[226], 9);
  EXPECT_EQ(bytes[227], 0);
  EXPECT_EQ(bytes[228], 8);
  EXPECT_EQ(std::memcmp(bytes + 229, "Blur 3x3", 8), 0);
  EXPECT_EQ(MatrixName(m), "Blur 3x3");
  // Names are cut to 20 bytes when set.
  SetMatrixName(m, "a name longer than twenty bytes");
  EXPECT_EQ(MatrixName(m), "a name longer than t");
  m.Name[0] = 200;  // a foreign file's length byte is never trusted past 20
  EXPECT_EQ(MatrixName(m).size(), 20u);
}

TEST(Convolution, Radius) {
  struct Case {
    int x, y, radius;
  } cases[] = {{7, 7, 0}, {6, 7, 1}, {8, 8, 1}, {14, 7, 7}, {0, 0, 7}, {7, 3, 4}, {10, 12, 5}};
  for (const Case& c : cases) EXPECT_EQ(MatrixRadius(Single(c.x, c.y)), c.radius) << c.x << "," << c.y;
  EXPECT_EQ(MatrixRadius(DefaultBlurMatrix()), 1);
  EXPECT_EQ(MatrixRadius(MakeMatrix("zero", 1)), 0);
}

TEST(Convolution, BlurAveragesWithRepeatedEdges) {
  Picture src(3, 2);
  // One channel is enough to follow: blue values 0..5, the others constant.
  const uint32_t v[2][3] = {{0, 90, 180}, {9, 99, 189}};
  for (uint32_t y = 0; y < 2; ++y)
    for (uint32_t x = 0; x < 3; ++x) src.At(x, y) = 0x55000000u | Rgb(40, 50, v[y][x]);
  Picture out;
  // The blur's radius is 1, and this return value is what the test expects.
  EXPECT_EQ(ApplyMatrix(DefaultBlurMatrix(), 0, 0, 3, 2, out.buf, src.buf, true, true, true), 1);
  // (0, 0): columns 0, 0, 1 and rows 0, 0, 1: (0 + 0 + 90) * 2 + (9 + 9 + 99) = 297 -> 33.
  EXPECT_EQ(out.At(0, 0), 0x55000000u | Rgb(40, 50, 33));
  // (1, 1): columns 0..2, rows 0, 1, 1: 270 + 2 * 297 = 864 -> 96.
  EXPECT_EQ(Blue(out.At(1, 1)), 96u);
}

TEST(Convolution, NotableMatrices) {
  Picture src(20, 12);
  src.Randomise(5);
  const auto before = src.Pixels();
  Picture same;
  // A lone centre coefficient of 1 with divisor 1 copies the picture and reports radius 0.
  EXPECT_EQ(ApplyMatrix(Single(7, 7), 0, 0, 20, 12, same.buf, src.buf, true, true, true), 0);
  EXPECT_EQ(same.Pixels(), before);

  Picture shifted;
  // Column 14 is offset +7, so each pixel takes the colour of x + 7, clamped at column 19, while
  // keeping its own alpha.
  EXPECT_EQ(ApplyMatrix(Single(14, 7), 0, 0, 20, 12, shifted.buf, src.buf, true, true, true), 7);
  for (uint32_t y = 0; y < 12; ++y)
    for (uint32_t x = 0; x < 20; ++x)
      EXPECT_EQ(shifted.At(x, y), (src.At(x, y) & 0xFF000000u) | (src.At(std::min(x + 7, 19u), y) & 0xFFFFFF))
          << x << "," << y;

  // An edge detector gives 0 on flat areas and negative sums become 0.
  ConvolutionMatrix edge = MakeMatrix("edge", 1);
  edge.At(7, 7) = 8;
  for (int i = 6; i <= 8; ++i) {
    for (int j = 6; j <= 8; ++j) {
      // The eight -1 neighbours cancel the centre's 8, so every flat area sums to 0.
      if (i != 7 || j != 7) edge.At(i, j) = -1;
    }
  }
  Picture flat(8, 8, Rgb(200, 100, 50));
  flat.At(4, 4) = Rgb(0, 0, 0);
  Picture edged;
  ApplyMatrix(edge, 0, 0, 8, 8, edged.buf, flat.buf, true, true, true);
  EXPECT_EQ(edged.At(0, 0) & 0xFFFFFF, 0u);
  EXPECT_EQ(edged.At(4, 4) & 0xFFFFFF, 0u);      // 8 * 0 - 8 * colour < 0
  EXPECT_EQ(edged.At(3, 3), Rgb(200, 100, 50));  // one dark neighbour: 8c - 7c = c

  // 225 coefficients 127 on white saturate every chosen channel.
  ConvolutionMatrix full = MakeMatrix("full", 1);
  // 225 * 127 * 255 = 7,286,625 still fits in int32, and it clamps to 255.
  std::fill(std::begin(full.Coefficients), std::end(full.Coefficients), 127);
  Picture white(5, 5, Rgb(255, 255, 255)), bright;
  ApplyMatrix(full, 0, 0, 5, 5, bright.buf, white.buf, true, true, true);
  EXPECT_EQ(bright.At(2, 2), Rgb(255, 255, 255));
}

TEST(Convolution, ChannelsAndRectangle) {
  Picture src(10, 10);
  src.Randomise(17);
  Picture out;
  ApplyMatrix(DefaultBlurMatrix(), 2, 3, 5, 4, out.buf, src.buf, true, false, true);  // green left out
  int changed = 0;
  for (uint32_t y = 0; y < 10; ++y)
    for (uint32_t x = 0; x < 10; ++x) {
      // The rectangle (2, 3, 5, 4) covers columns 2..6 and rows 3..6.
      const bool inside = x >= 2 && x < 7 && y >= 3 && y < 7;
      if (!inside) {
        EXPECT_EQ(out.At(x, y), src.At(x, y));
      }
      EXPECT_EQ(Green(out.At(x, y)), Green(src.At(x, y)));
      EXPECT_EQ(out.At(x, y) >> 24, src.At(x, y) >> 24);
      changed += inside && out.At(x, y) != src.At(x, y);
    }
  EXPECT_GT(changed, 0);
  // A rectangle reaching past the picture is cut to it; one wholly outside changes nothing.
  Picture cut, outside;
  // Clipping the rectangle does not change the returned radius.
  EXPECT_EQ(ApplyMatrix(DefaultBlurMatrix(), -5, -5, 100, 100, cut.buf, src.buf, true, true, true), 1);
  EXPECT_EQ(ApplyMatrix(DefaultBlurMatrix(), 20, 0, 5, 5, outside.buf, src.buf, true, true, true), 1);
  EXPECT_EQ(outside.Pixels(), src.Pixels());
  Picture unchosen;  // no byte chosen: an unchanged duplicate
  EXPECT_EQ(ApplyMatrix(DefaultBlurMatrix(), 0, 0, 10, 10, unchosen.buf, src.buf, false, false, false), 1);
  EXPECT_EQ(unchosen.Pixels(), src.Pixels());
  Picture none;
  TPixelBuffer empty;
  // An empty source returns -1 and leaves the output empty.
  EXPECT_EQ(ApplyMatrix(DefaultBlurMatrix(), 0, 0, 1, 1, none.buf, empty, true, true, true), -1);
  EXPECT_TRUE(none.buf.Empty());
}

TEST(Convolution, MatchesTheDefinitionForAnyMatrix) {
  // Boxes (summed with running sums), scattered and mixed coefficients, odd rectangles and sizes
  // that are not multiples of the vector width, in one band or in bands of rows on threads, with
  // and without the AVX2 division, all against the plain sum.
  std::mt19937 rng(42);
  // The detected AVX2 flag is saved here and restored after each trial.
  const bool avx2 = Avx2Available();
  auto randomMatrix = [&](int kind) {
    ConvolutionMatrix m = MakeMatrix("random", 1);
    // r ranges over 1..7, so the filled block spans 7 - r..7 + r and its radius is r.
    const int r = 1 + static_cast<int>(rng() % 7);
    for (int i = 7 - r; i <= 7 + r; ++i)
      for (int j = 7 - r; j <= 7 + r; ++j) {
        switch (kind) {
          case 0:
            m.At(i, j) = 1;
            break;  // box
          case 1:
            m.At(i, j) = static_cast<int8_t>(static_cast<int>(rng() % 256) - 128);
            break;  // distinct
          case 2:
            m.At(i, j) = static_cast<int8_t>((i / 3 + j / 4) % 3 - 1);
            break;  // patches
          default:
            m.At(i, j) = (rng() % 4 == 0) ? 3 : 0;
            break;  // sparse
        }
      }
    // The divisor ranges over -300..299, which includes 0 and negative values.
    m.Divisor = static_cast<int16_t>(static_cast<int>(rng() % 600) - 300);
    return m;
  };
  for (int trial = 0; trial < 48; ++trial) {
    const ConvolutionMatrix m = randomMatrix(trial % 4);
    // Widths 5..44 and heights 3..32 are mostly not multiples of any vector width.
    const uint32_t W = 5 + rng() % 40, H = 3 + rng() % 30;
    Picture src(W, H);
    src.Randomise(static_cast<uint32_t>(trial));
    const int32_t x = static_cast<int32_t>(rng() % W), y = static_cast<int32_t>(rng() % H);
    // x < W and w <= W - x keep the rectangle inside the picture.
    const int32_t w = 1 + static_cast<int32_t>(rng() % (W - x)),
                  h = 1 + static_cast<int32_t>(rng() % (H - y));
    // Trials with trial % 5 equal to 1, 2 or 3 drop one channel; the rest use all three.
    const bool use[3] = {trial % 5 != 1, trial % 5 != 2, trial % 5 != 3};
    Picture out, expected(W, H);
    // expected starts as a copy because Reference rewrites only chosen bytes inside the rectangle.
    for (uint32_t i = 0; i < W * H; ++i) expected.At(i % W, i / W) = src.At(i % W, i / W);
    Reference(m, src, expected, x, y, w, h, use);
    SetRowBandThreads(trial % 3 == 0 ? 3 : 0);
    // AVX2 is on for trials 0..3, off for 4..7, and so on, but only when the machine has it.
    SetAvx2Available(avx2 && trial / 4 % 2 == 0);
    ApplyMatrix(m, x, y, w, h, out.buf, src.buf, use[0], use[1], use[2]);
    // Settings are restored before the ASSERT, so a failure that returns early cannot leave them
    // changed.
    SetRowBandThreads(0);
    SetAvx2Available(avx2);
    ASSERT_EQ(out.Pixels(), expected.Pixels()) << "trial " << trial << " divisor " << m.Divisor;
  }
}

TEST(Convolution, ZeroDivisorActsAsOne) {
  Picture src(4, 4);
  src.Randomise(1);
  Picture a, b;
  ApplyMatrix(Single(7, 7, 1, 0), 0, 0, 4, 4, a.buf, src.buf, true, true, true);
  EXPECT_EQ(a.Pixels(), src.Pixels());
  // Coefficient -1 over divisor -1 gives -v / -1 = v, again a copy.
  ApplyMatrix(Single(7, 7, -1, -1), 0, 0, 4, 4, b.buf, src.buf, true, true, true);
  EXPECT_EQ(b.Pixels(), src.Pixels());
}

TEST_F(MatrixListTest, FileRoundTripIsByteExact) {
  orvtest::TempDir dir;
  // b stresses the extremes: -128 in a corner, a negative divisor, and the spare bytes. c has a
  // non-ASCII name and the largest int16 divisor.
  ConvolutionMatrix a = DefaultBlurMatrix(), b = Single(0, 14, -128, -300), c = MakeMatrix("Резкость", 32767);
  b.Spare1 = 0x11;
  b.Spare2 = 0x22;
  for (const auto* m : {&a, &b, &c}) ASSERT_EQ(AppendMatrix(*m), MatrixStatus::Ok);
  const auto file = dir / "list.mtx";
  ASSERT_EQ(WriteMatrixFile(file), MatrixStatus::Ok);
  const auto bytes = orvtest::ReadBytes(file);
  // The file is a 2-byte little-endian count followed by the raw 250-byte records.
  ASSERT_EQ(bytes.size(), 2u + 3 * 250);
  EXPECT_EQ(bytes[0], 3);
  EXPECT_EQ(bytes[1], 0);
  EXPECT_EQ(std::memcmp(bytes.data() + 2, MatrixList().Items, 3 * 250), 0);
  // -300 is 0xFED4 as int16, stored low byte first.
  EXPECT_EQ(bytes[2 + 250 + 226], 0xD4);  // -300 little-endian
  EXPECT_EQ(bytes[2 + 250 + 227], 0xFE);

  MatrixList().Count = 0;
  ASSERT_EQ(ReadMatrixFile(file), MatrixStatus::Ok);
  ASSERT_EQ(MatrixList().Count, 3);
  // Through a symbolic link: the link stays, the list behind it is written.
  std::filesystem::create_symlink("again.mtx", dir / "link.mtx");
  ASSERT_EQ(WriteMatrixFile(dir / "link.mtx"), MatrixStatus::Ok);
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.mtx"));
  EXPECT_EQ(orvtest::ReadBytes(dir / "again.mtx"), bytes);
  // Reading appends.
  ASSERT_EQ(ReadMatrixFile(file), MatrixStatus::Ok);
  EXPECT_EQ(MatrixList().Count, 6);
  // The second read appended records at 3..5, so b is at index 4.
  EXPECT_EQ(std::memcmp(&MatrixList().Items[4], &b, 250), 0);
}

TEST_F(MatrixListTest, BadFilesAreRefusedWithoutChangingTheList) {
  orvtest::TempDir dir;
  ASSERT_EQ(AppendMatrix(DefaultBlurMatrix()), MatrixStatus::Ok);
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    MatrixStatus status;
    int count;
  } cases[] = {
      {"empty.mtx", {}, MatrixStatus::Truncated, 1},
      {"half.mtx", {2}, MatrixStatus::Truncated, 1},
      {"short.mtx", std::vector<uint8_t>(2 + 250 + 249, 0), MatrixStatus::Truncated, 1},
      {"huge.mtx", {0xFF, 0xFF, 1, 2, 3}, MatrixStatus::ListFull, 1},
      {"zero.mtx", {0, 0}, MatrixStatus::Ok, 1},
  };
  // The count claims 2 records, but only 250 + 249 bytes follow.
  cases[2].bytes[0] = 2;
  // Each case writes its bytes and reads them back; none may change the count of 1, not even a
  // partial read.
  for (const Case& c : cases) {
    orvtest::WriteBytes(dir / c.name, c.bytes);
    EXPECT_EQ(ReadMatrixFile(dir / c.name), c.status) << c.name;
    EXPECT_EQ(MatrixList().Count, c.count) << c.name;
  }
  EXPECT_EQ(ReadMatrixFile(dir / "missing.mtx"), MatrixStatus::OpenFailed);
  // A directory cannot be opened as a matrix file.
  EXPECT_EQ(ReadMatrixFile(dir.path()), MatrixStatus::OpenFailed);
  EXPECT_EQ(WriteMatrixFile(dir / "no-such-folder" / "x.mtx"), MatrixStatus::WriteFailed);
}

TEST_F(MatrixListTest, ListLimitOfOneHundred) {
  orvtest::TempDir dir;
  ASSERT_EQ(AppendMatrix(DefaultBlurMatrix()), MatrixStatus::Ok);
  ASSERT_EQ(AppendMatrix(Single(0, 0)), MatrixStatus::Ok);
  ASSERT_EQ(WriteMatrixFile(dir / "two.mtx"), MatrixStatus::Ok);
  for (int i = 2; i < 99; ++i) ASSERT_EQ(AppendMatrix(Single(1, 1)), MatrixStatus::Ok);
  ASSERT_EQ(MatrixList().Count, 99);
  // A file that would overflow the list is refused whole, not read in part.
  EXPECT_EQ(ReadMatrixFile(dir / "two.mtx"), MatrixStatus::ListFull);  // 99 + 2 > 100
  EXPECT_EQ(MatrixList().Count, 99);
  EXPECT_EQ(DuplicateMatrix(0), MatrixStatus::Ok);
  EXPECT_EQ(MatrixList().Count, 100);
  EXPECT_EQ(DuplicateMatrix(0), MatrixStatus::ListFull);
  EXPECT_EQ(AppendMatrix(Single(2, 2)), MatrixStatus::ListFull);
  EXPECT_EQ(MatrixList().Count, 100);
  ASSERT_EQ(WriteMatrixFile(dir / "hundred.mtx"), MatrixStatus::Ok);
  MatrixList().Count = 0;
  EXPECT_EQ(ReadMatrixFile(dir / "hundred.mtx"), MatrixStatus::Ok);
  EXPECT_EQ(MatrixList().Count, 100);
}

TEST_F(MatrixListTest, EditingTheList) {
  ConvolutionMatrix a = Single(1, 1), b = Single(2, 2), c = Single(3, 3);
  for (const auto* m : {&a, &b, &c}) AppendMatrix(*m);
  // Compares the raw 250-byte records.
  auto is = [](int i, const ConvolutionMatrix& m) {
    return std::memcmp(&MatrixList().Items[i], &m, 250) == 0;
  };
  EXPECT_EQ(DuplicateMatrix(1), MatrixStatus::Ok);  // a b b c
  EXPECT_TRUE(is(1, b) && is(2, b) && is(3, c));
  EXPECT_EQ(MoveMatrix(3, -1), MatrixStatus::Ok);  // a b c b
  EXPECT_TRUE(is(2, c) && is(3, b));
  // Moving the last entry down or the first entry up is refused.
  EXPECT_EQ(MoveMatrix(3, +1), MatrixStatus::BadIndex);
  EXPECT_EQ(MoveMatrix(0, -1), MatrixStatus::BadIndex);
  EXPECT_EQ(DeleteMatrix(0), MatrixStatus::Ok);  // b c b
  EXPECT_TRUE(is(0, b) && is(1, c));
  EXPECT_EQ(DeleteMatrix(5), MatrixStatus::BadIndex);
  DeleteMatrix(0);
  DeleteMatrix(0);
  EXPECT_EQ(MatrixList().Count, 1);
  // The last remaining matrix cannot be deleted.
  EXPECT_EQ(DeleteMatrix(0), MatrixStatus::BadIndex);  // the only one stays
  EXPECT_EQ(MatrixList().Count, 1);
}

}  // namespace
