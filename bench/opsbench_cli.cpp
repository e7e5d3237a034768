// opsbench: the whole-process side of bench/editor_ops_peers.sh. Reads and writes binary PPM (P6)
// so that the same files go through the peer programs.
//   opsbench make W H OUT.ppm               a deterministic noise picture
//   opsbench mask box|distinct OUT.mat      the 15 x 15 matrix as a text mask file
//   opsbench lut IN.ppm OUT.ppm             the inverting table through ApplyLut
//   opsbench conv IN.ppm OUT.ppm box|distinct
//   opsbench rotate IN.ppm OUT.ppm TENTHS   RotateByAngle with a black background
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "editor/ops/colour.h"
#include "editor/ops/convolution.h"
#include "editor/ops/geometry.h"
#include "imaging/pixel_buffer.h"

namespace {

bool ReadPpm(const char* file, TPixelBuffer& buffer) {
  std::ifstream in(file, std::ios::binary);
  std::string magic;
  uint32_t w = 0, h = 0, maxval = 0;
  if (!(in >> magic >> w >> h >> maxval) || magic != "P6" || maxval != 255) return false;
  in.get();
  if (!AllocPixelBuffer(buffer, w, h, 10)) return false;
  std::vector<uint8_t> row(size_t(w) * 3);
  for (uint32_t y = 0; y < h; ++y) {
    if (!in.read(reinterpret_cast<char*>(row.data()), std::streamsize(row.size()))) return false;
    uint8_t* out = PixelAddress(buffer, 0, static_cast<int32_t>(y));
    for (uint32_t x = 0; x < w; ++x) {
      out[4 * x] = row[3 * x + 2];
      out[4 * x + 1] = row[3 * x + 1];
      out[4 * x + 2] = row[3 * x];
    }
  }
  return true;
}

bool WritePpm(const char* file, const TPixelBuffer& buffer) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << "P6\n" << buffer.Width << " " << buffer.Height << "\n255\n";
  std::vector<uint8_t> row(size_t(buffer.Width) * 3);
  for (uint32_t y = 0; y < buffer.Height; ++y) {
    const uint8_t* in = PixelAddress(buffer, 0, static_cast<int32_t>(y));
    for (uint32_t x = 0; x < buffer.Width; ++x) {
      row[3 * x] = in[4 * x + 2];
      row[3 * x + 1] = in[4 * x + 1];
      row[3 * x + 2] = in[4 * x];
    }
    out.write(reinterpret_cast<const char*>(row.data()), std::streamsize(row.size()));
  }
  return bool(out);
}

ConvolutionMatrix Matrix(const std::string& kind) {
  ConvolutionMatrix m = MakeMatrix(kind, 225);
  if (kind == "box") {
    std::memset(m.Coefficients, 1, sizeof m.Coefficients);
  } else {
    for (int i = 0; i < 225; ++i) m.Coefficients[i] = static_cast<int8_t>(i == 112 ? 113 : i - 112);
    m.Divisor = 113;
  }
  return m;
}

int Usage() {
  std::cerr
      << "usage: opsbench make W H OUT | mask box|distinct OUT | lut IN OUT | conv IN OUT box|distinct |"
         " rotate IN OUT TENTHS\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Usage();
  const std::string cmd = argv[1];
  TPixelBuffer in, out;
  if (cmd == "make" && argc == 5) {
    if (!AllocPixelBuffer(in, std::stoul(argv[2]), std::stoul(argv[3]), 10)) return 1;
    std::mt19937 rng(1);
    auto* p = reinterpret_cast<uint32_t*>(in.Pixels);
    for (size_t i = 0; i < size_t(in.Width) * in.Height; ++i) p[i] = rng() & 0xFFFFFF;
    return WritePpm(argv[4], in) ? 0 : 1;
  }
  if (cmd == "mask" && argc == 4) {
    // Rows top to bottom; the record stores (x, y) at x * 15 + y.
    const ConvolutionMatrix m = Matrix(argv[2]);
    std::ofstream mat(argv[3]);
    mat << "15 15 " << m.Divisor << " 0\n";
    for (int y = 0; y < 15; ++y) {
      for (int x = 0; x < 15; ++x) mat << int(m.At(x, y)) << (x < 14 ? " " : "\n");
    }
    return mat ? 0 : 1;
  }
  if (argc < 4 || !ReadPpm(argv[2], in)) return Usage();
  if (cmd == "lut") {
    uint8_t table[256];
    for (int i = 0; i < 256; ++i) table[i] = static_cast<uint8_t>(255 - i);
    SelectLutVariant();
    ApplyLutRect(in, 0, 0, static_cast<int32_t>(in.Width), static_cast<int32_t>(in.Height), table);
    return WritePpm(argv[3], in) ? 0 : 1;
  }
  if (cmd == "conv" && argc == 5) {
    if (ApplyMatrix(Matrix(argv[4]), 0, 0, static_cast<int32_t>(in.Width), static_cast<int32_t>(in.Height),
                    out, in, true, true, true) < 0)
      return 1;
    return WritePpm(argv[3], out) ? 0 : 1;
  }
  if (cmd == "rotate" && argc == 5) {
    if (!RotateByAngle(std::stoi(argv[4]), 0, in, out)) return 1;
    return WritePpm(argv[3], out) ? 0 : 1;
  }
  return Usage();
}
