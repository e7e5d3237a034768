// Draws the two pictures compiled into the program and writes them as JPEG files:
//   jerr.jpg  the error picture (224 × 109): a neutral panel with a torn picture sign
//   j1.jpg    the texture J1 (64 × 64, tiles seamlessly): a quiet woven grey around 194
// Build and run from this folder (needs only libjpeg):
//   g++ -std=c++20 -O2 make_pictures.cpp -ljpeg -o /tmp/make_pictures && /tmp/make_pictures .
#include <jpeglib.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Image {
  int w, h;
  std::vector<uint8_t> rgb;
  Image(int width, int height) : w(width), h(height), rgb(static_cast<size_t>(width) * height * 3) {}
  void Set(int x, int y, int r, int g, int b) {
    if (x < 0 || y < 0 || x >= w || y >= h) return;
    uint8_t* p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
    p[0] = static_cast<uint8_t>(r);
    p[1] = static_cast<uint8_t>(g);
    p[2] = static_cast<uint8_t>(b);
  }
  // Mixes a colour in with coverage a (0..1).
  void Blend(int x, int y, int r, int g, int b, double a) {
    if (x < 0 || y < 0 || x >= w || y >= h || a <= 0) return;
    if (a > 1) a = 1;
    uint8_t* p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
    p[0] = static_cast<uint8_t>(std::lround(p[0] * (1 - a) + r * a));
    p[1] = static_cast<uint8_t>(std::lround(p[1] * (1 - a) + g * a));
    p[2] = static_cast<uint8_t>(std::lround(p[2] * (1 - a) + b * a));
  }
};

bool WriteJpeg(const Image& img, const std::string& path, int quality) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  jpeg_stdio_dest(&c, f);
  c.image_width = img.w;
  c.image_height = img.h;
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, quality, TRUE);
  jpeg_start_compress(&c, TRUE);
  while (c.next_scanline < c.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(&img.rgb[static_cast<size_t>(c.next_scanline) * img.w * 3]);
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  return std::fclose(f) == 0;
}

// Distance from point (px, py) to the segment (ax, ay)-(bx, by).
double SegmentDistance(double px, double py, double ax, double ay, double bx, double by) {
  const double dx = bx - ax, dy = by - ay;
  double t = ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy);
  t = t < 0 ? 0 : t > 1 ? 1 : t;
  const double qx = ax + t * dx - px, qy = ay + t * dy - py;
  return std::sqrt(qx * qx + qy * qy);
}

void Line(Image& img, double ax, double ay, double bx, double by, double width, int r, int g, int b) {
  const int x0 = static_cast<int>(std::floor(std::min(ax, bx) - width - 1));
  const int x1 = static_cast<int>(std::ceil(std::max(ax, bx) + width + 1));
  const int y0 = static_cast<int>(std::floor(std::min(ay, by) - width - 1));
  const int y1 = static_cast<int>(std::ceil(std::max(ay, by) + width + 1));
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      const double d = SegmentDistance(x + 0.5, y + 0.5, ax, ay, bx, by);
      img.Blend(x, y, r, g, b, width / 2 + 0.5 - d);
    }
}

Image ErrorPicture() {
  Image img(224, 109);
  // Panel: a soft vertical gradient of neutral grey with a darker frame.
  for (int y = 0; y < img.h; ++y)
    for (int x = 0; x < img.w; ++x) {
      const int v = 226 - y * 18 / img.h;
      img.Set(x, y, v, v, v + 2);
    }
  for (int x = 0; x < img.w; ++x) {
    img.Set(x, 0, 150, 150, 152);
    img.Set(x, img.h - 1, 150, 150, 152);
  }
  for (int y = 0; y < img.h; ++y) {
    img.Set(0, y, 150, 150, 152);
    img.Set(img.w - 1, y, 150, 150, 152);
  }
  // The picture sign: a framed landscape (sky, sun, hills) torn along a jagged crack.
  const int left = 72, top = 20, right = 152, bottom = 88;
  const double crack[][2] = {{118, top}, {108, 38}, {121, 50}, {106, 64}, {116, 76}, {104, bottom}};
  auto crackX = [&](double y) {
    for (int i = 0; i + 1 < 6; ++i)
      if (y >= crack[i][1] && y <= crack[i + 1][1]) {
        const double t = (y - crack[i][1]) / (crack[i + 1][1] - crack[i][1]);
        return crack[i][0] + t * (crack[i + 1][0] - crack[i][0]);
      }
    return crack[5][0];
  };
  for (int y = top; y <= bottom; ++y)
    for (int x = left; x <= right; ++x) {
      // The right half is shifted down and right, as if torn off.
      const bool rightPart = x > crackX(y);
      const int sx = rightPart ? x - 4 : x, sy = rightPart ? y - 3 : y;
      if (rightPart && (sy < top || sx > right - 4)) continue;
      int r = 150, g = 196, b = 236;  // sky
      const double sun = std::hypot(sx - 92.0, sy - 38.0);
      if (sun < 8) r = 250, g = 210, b = 90;
      const double hill1 = 70 + 10 * std::cos((sx - left) / 12.0);
      const double hill2 = 76 + 6 * std::sin((sx - left) / 9.0 + 1);
      if (sy > hill1) r = 96, g = 150, b = 84;
      if (sy > hill2) r = 70, g = 120, b = 64;
      img.Set(x, y, r, g, b);
    }
  // Frame of both halves.
  Line(img, left, top, crack[0][0], top, 2, 90, 90, 96);
  Line(img, left, top, left, bottom, 2, 90, 90, 96);
  Line(img, left, bottom, crack[5][0], bottom, 2, 90, 90, 96);
  Line(img, crack[0][0] + 4, top + 3, right, top + 3, 2, 90, 90, 96);
  Line(img, right, top + 3, right, bottom, 2, 90, 90, 96);
  Line(img, crack[5][0] + 4, bottom, right, bottom, 2, 90, 90, 96);
  for (int i = 0; i + 1 < 6; ++i) {
    Line(img, crack[i][0], crack[i][1], crack[i + 1][0], crack[i + 1][1], 1.5, 90, 90, 96);
    Line(img, crack[i][0] + 4, crack[i][1] + 3, crack[i + 1][0] + 4, crack[i + 1][1] + 3, 1.5, 90, 90, 96);
  }
  // A red "no" disc in the lower right corner of the sign.
  const double cx = 158, cy = 84, radius = 13;
  for (int y = 60; y < 109; ++y)
    for (int x = 134; x < 184; ++x) {
      const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
      img.Blend(x, y, 255, 255, 255, radius + 0.5 - d);
      img.Blend(x, y, 200, 40, 40, 1.0 - std::fabs(d - (radius - 2)) + 1.0);
    }
  Line(img, cx - 7, cy - 7, cx + 7, cy + 7, 3, 200, 40, 40);
  return img;
}

Image Texture() {
  Image img(64, 64);
  const double pi = 3.14159265358979;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      // Integer periods over 64 pixels keep the texture seamless when tiled.
      const double weave = 4 * std::sin(2 * pi * x / 8) * std::sin(2 * pi * y / 8) +
                           2 * std::sin(2 * pi * (x + y) / 32) + 1.5 * std::cos(2 * pi * (x - 2 * y) / 64);
      const unsigned hash = (static_cast<unsigned>(x) * 73856093u) ^ (static_cast<unsigned>(y) * 19349663u);
      const double grain = static_cast<double>((hash >> 7) % 7) - 3;
      const int v = static_cast<int>(std::lround(194 + weave + grain));
      img.Set(x, y, v, v, v);
    }
  return img;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string dir = argc > 1 ? argv[1] : ".";
  if (!WriteJpeg(ErrorPicture(), dir + "/jerr.jpg", 90) || !WriteJpeg(Texture(), dir + "/j1.jpg", 90)) {
    std::fprintf(stderr, "make_pictures: cannot write into %s\n", dir.c_str());
    return 1;
  }
  return 0;
}
