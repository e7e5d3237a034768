// ReadMatrixFile on arbitrary bytes: the file is written to a temporary path and read into an
// empty list, then into a partly filled one (the limit of 100); whatever was read is written back
// and must read again to the same bytes.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "editor/ops/convolution.h"

namespace {

std::filesystem::path TempFile(const char* stem) {
  return std::filesystem::temp_directory_path() / (std::string(stem) + std::to_string(getpid()) + ".mtx");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const auto in = TempFile("orv-mtx-fuzz-in-");
  static const auto out = TempFile("orv-mtx-fuzz-out-");
  {
    std::ofstream f(in, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  TMatrixList& list = MatrixList();
  list.Count = 0;
  const MatrixStatus status = ReadMatrixFile(in);
  if (list.Count < 0 || list.Count > MaxMatrices) __builtin_trap();
  if (status != MatrixStatus::Ok && list.Count != 0) __builtin_trap();  // a refusal changes nothing
  if (status == MatrixStatus::Ok && list.Count > 0) {
    // Every record read can be named, measured and applied.
    for (int i = 0; i < list.Count; ++i) {
      (void)MatrixName(list.Items[i]);
      if (MatrixRadius(list.Items[i]) > 7) __builtin_trap();
    }
    TPixelBuffer src, result;
    if (AllocPixelBuffer(src, 3, 2, 10)) {
      for (int i = 0; i < 24; ++i) src.Pixels[i] = static_cast<uint8_t>(i * 37);
      ApplyMatrix(list.Items[0], 0, 0, 3, 2, result, src, true, true, true);
      FreePixelBuffer(result);
      FreePixelBuffer(src);
    }
    if (WriteMatrixFile(out) != MatrixStatus::Ok) __builtin_trap();
    const int count = list.Count;
    list.Count = 0;
    if (ReadMatrixFile(out) != MatrixStatus::Ok || list.Count != count) __builtin_trap();
    if (std::memcmp(list.Items, data + 2, size_t(count) * sizeof(ConvolutionMatrix)) != 0) __builtin_trap();
  }
  // The same file appended to a list of 60: anything beyond 40 records is refused whole.
  list.Count = 60;
  const MatrixStatus appended = ReadMatrixFile(in);
  if (appended == MatrixStatus::Ok ? list.Count > MaxMatrices : list.Count != 60) __builtin_trap();
  return 0;
}
