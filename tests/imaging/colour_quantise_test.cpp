/*
 * Checks QuantiseMedianCut and QuantiseMedianCutNearest, which reduce a picture to a palette and
 * one index byte per pixel. DecodeWithLibjpeg decodes a sample JPEG twice with libjpeg. The plain
 * RGB decode feeds our quantiser, and the decode through libjpeg's own two-pass quantiser gives
 * the palette and indices ours must match exactly. Small built pictures then fix the palette
 * sizes, block colours, argument limits and nearest-colour mapping.
 */
#include "imaging/colour_quantise.h"

#include <gtest/gtest.h>
#include <jpeglib.h>

#include <csetjmp>
#include <cstdio>
#include <filesystem>
#include <set>

#include "tests/common/test_support.h"

namespace fs = std::filesystem;

namespace {

// Decodes a colour JPEG twice with libjpeg: plainly to RGB, and with its own two-pass quantiser
// (median cut, Floyd-Steinberg) to `colours` colours. Our quantiser must give the same palette
// and the same index for every pixel.
struct TLibjpegResult {
  // Packed pixels from the plain pass, with red in bits 16–23.
  TPixelBuffer rgb;
  // libjpeg's colour map in its own order, packed the same way.
  std::vector<uint32_t> palette;
  // One palette index per pixel, row after row.
  std::vector<uint8_t> indices;
};

bool DecodeWithLibjpeg(const std::vector<uint8_t>& file, int colours, TLibjpegResult& out) {
  // Each pass sets libjpeg up afresh from the same bytes, since the quantising settings must be
  // made between jpeg_read_header and jpeg_start_decompress.
  for (int pass = 0; pass < 2; ++pass) {
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, file.data(), static_cast<unsigned long>(file.size()));
    jpeg_read_header(&cinfo, TRUE);
    cinfo.out_color_space = JCS_RGB;
    if (pass == 1) {
      cinfo.quantize_colors = TRUE;
      cinfo.two_pass_quantize = TRUE;
      cinfo.dither_mode = JDITHER_FS;
      cinfo.desired_number_of_colors = colours;
    }
    jpeg_start_decompress(&cinfo);
    const uint32_t w = cinfo.output_width, h = cinfo.output_height;
    // The buffer is sized from output_width and output_height, which are known only once
    // decompression has started.
    if (pass == 0 && !AllocPixelBuffer(out.rgb, w, h, 0)) return false;
    std::vector<JSAMPLE> row(static_cast<size_t>(w) * 3);
    if (pass == 1) out.indices.resize(static_cast<size_t>(w) * h);
    // Reads one scanline at a time, and output_scanline is the row about to be read.
    while (cinfo.output_scanline < h) {
      const uint32_t y = cinfo.output_scanline;
      JSAMPROW rows[1] = {row.data()};
      jpeg_read_scanlines(&cinfo, rows, 1);
      for (uint32_t x = 0; x < w; ++x) {
        // Quantised output has one sample per pixel, the index, while plain output has three: red,
        // green and blue.
        if (pass == 0)
          PixelRow(out.rgb, static_cast<int32_t>(y))[x] =
              (static_cast<uint32_t>(row[x * 3]) << 16) | (row[x * 3 + 1] << 8) | row[x * 3 + 2];
        else
          out.indices[static_cast<size_t>(y) * w + x] = row[x];
      }
    }
    // colormap[0], [1] and [2] hold red, green and blue because the output space is RGB.
    // actual_number_of_colors can be below the requested count.
    if (pass == 1)
      for (int i = 0; i < cinfo.actual_number_of_colors; ++i)
        out.palette.push_back((static_cast<uint32_t>(cinfo.colormap[0][i]) << 16) |
                              (cinfo.colormap[1][i] << 8) | cinfo.colormap[2][i]);
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
  }
  return true;
}

TEST(ColourQuantise, MatchesLibjpegsTwoPassQuantiser) {
  const std::vector<uint8_t> file = orvtest::ReadBytes(fs::path(ORV_SOURCE_DIR) / "samples/sunset.jpg");
  ASSERT_FALSE(file.empty());
  for (int colours : {16, 256}) {
    SCOPED_TRACE(colours);
    TLibjpegResult ref;
    ASSERT_TRUE(DecodeWithLibjpeg(file, colours, ref));
    std::vector<uint32_t> palette;
    std::vector<uint8_t> indices;
    ASSERT_TRUE(QuantiseMedianCut(ref.rgb, colours, palette, indices));
    // The palettes must agree in order as well as in content.
    EXPECT_EQ(palette, ref.palette);
    ASSERT_EQ(indices.size(), ref.indices.size());
    size_t differing = 0;
    for (size_t i = 0; i < indices.size(); ++i) differing += indices[i] != ref.indices[i];
    EXPECT_EQ(differing, 0u);
    FreePixelBuffer(ref.rgb);
  }
}

TEST(ColourQuantise, FewColoursKeepTheirBlocks) {
  TPixelBuffer p;
  ASSERT_TRUE(AllocPixelBuffer(p, 40, 40, 0));
  const uint32_t colours[4] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) PixelRow(p, y)[x] = colours[(y / 20) * 2 + x / 20];
  std::vector<uint32_t> palette;
  std::vector<uint8_t> indices;
  ASSERT_TRUE(QuantiseMedianCut(p, 16, palette, indices));
  EXPECT_EQ(palette.size(), 4u);  // boxes without volume are not split further
  std::set<int> used;
  for (int block = 0; block < 4; ++block) {
    const int y0 = (block / 2) * 20, x0 = (block % 2) * 20;
    // The index at each block's top-left corner must repeat across the whole 20 × 20 block.
    const uint8_t index = indices[static_cast<size_t>(y0) * 40 + x0];
    used.insert(index);
    for (int y = y0; y < y0 + 20; ++y)
      for (int x = x0; x < x0 + 20; ++x) ASSERT_EQ(indices[static_cast<size_t>(y) * 40 + x], index);
    const uint32_t c = palette[index], want = colours[block];
    // A palette entry may lie up to 4 away from its block colour in each channel rather than
    // exactly on it.
    for (int shift : {0, 8, 16})
      EXPECT_LE(std::abs(static_cast<int>((c >> shift) & 0xFF) - static_cast<int>((want >> shift) & 0xFF)),
                4);
  }
  EXPECT_EQ(used.size(), 4u);
  FreePixelBuffer(p);
}

TEST(ColourQuantise, RefusesBadArguments) {
  TPixelBuffer p;
  std::vector<uint32_t> palette{1};
  std::vector<uint8_t> indices{1};
  EXPECT_FALSE(QuantiseMedianCut(p, 16, palette, indices));
  // A refused call empties both output vectors.
  EXPECT_TRUE(palette.empty() && indices.empty());
  ASSERT_TRUE(AllocPixelBuffer(p, 2, 2, 0));
  EXPECT_FALSE(QuantiseMedianCut(p, 1, palette, indices));
  // Colour counts 1 and 257 are refused, while 16, 32 and 256 are accepted elsewhere.
  EXPECT_FALSE(QuantiseMedianCut(p, 257, palette, indices));
  // One colour over more pixels than a 16-bit counter holds: one palette entry.
  FreePixelBuffer(p);
  // 300 × 300 = 90000 pixels of one colour, above the 65535 a 16-bit counter holds.
  ASSERT_TRUE(AllocPixelBuffer(p, 300, 300, 0));
  for (int y = 0; y < 300; ++y)
    for (int x = 0; x < 300; ++x) PixelRow(p, y)[x] = 0x123456;
  ASSERT_TRUE(QuantiseMedianCut(p, 256, palette, indices));
  EXPECT_EQ(palette.size(), 1u);
  FreePixelBuffer(p);
}

TEST(ColourQuantise, NearestMappingKeepsFewColoursAndNeverDithers) {
  TPixelBuffer p;
  // Red rises with x and green with y in steps of 4, with blue fixed at 0x40, giving 4096 colours.
  ASSERT_TRUE(AllocPixelBuffer(p, 64, 64, 0));
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x)
      PixelRow(p, y)[x] = (static_cast<uint32_t>(x * 4) << 16) | (static_cast<uint32_t>(y * 4) << 8) | 0x40;
  std::vector<uint32_t> palette;
  std::vector<uint8_t> indices;
  ASSERT_TRUE(QuantiseMedianCutNearest(p, 32, palette, indices));
  ASSERT_EQ(palette.size(), 32u);
  ASSERT_EQ(indices.size(), 64u * 64u);
  // Every pixel carries an index of a palette colour nearest to it (weights 2 : 3 : 1).
  auto distance = [](uint32_t a, uint32_t b) {
    const long long d0 = (static_cast<int>((a >> 16) & 0xFF) - static_cast<int>((b >> 16) & 0xFF)) * 2;
    const long long d1 = (static_cast<int>((a >> 8) & 0xFF) - static_cast<int>((b >> 8) & 0xFF)) * 3;
    const long long d2 = static_cast<int>(a & 0xFF) - static_cast<int>(b & 0xFF);
    return d0 * d0 + d1 * d1 + d2 * d2;
  };
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      const uint32_t c = PixelRow(p, y)[x];
      long long best = distance(c, palette[0]);
      for (uint32_t e : palette) best = std::min(best, distance(c, e));
      // Ties are allowed: the chosen entry need only reach the smallest distance, not be a
      // particular index.
      ASSERT_EQ(distance(c, palette[indices[static_cast<size_t>(y) * 64 + x]]), best) << x << "," << y;
    }
  // A picture of three colours keeps them exactly.
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) PixelRow(p, y)[x] = x < 20 ? 0xC08080 : x < 40 ? 0x6AB900 : 0x010203;
  ASSERT_TRUE(QuantiseMedianCutNearest(p, 32, palette, indices));
  EXPECT_EQ(std::set<uint32_t>(palette.begin(), palette.end()),
            (std::set<uint32_t>{0xC08080, 0x6AB900, 0x010203}));
  // A pixel from each of the three bands maps back to its own colour exactly.
  for (int x : {0, 25, 63}) EXPECT_EQ(palette[indices[static_cast<size_t>(x)]], PixelRow(p, 0)[x]);
  EXPECT_FALSE(QuantiseMedianCutNearest(p, 1, palette, indices));
  FreePixelBuffer(p);
}

}  // namespace
