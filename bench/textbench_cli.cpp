// textbench FILE [--time]: opens FILE as the reader opens a plain-text book (read, split into
// lines, detect the code page, translate to Windows-1251) and prints the line count and the code
// page. With --time it also prints the seconds the whole open took, measured inside the process.
#include <chrono>
#include <cstdio>
#include <cstring>

#include "textreader/reader_document.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: textbench FILE [--time]\n");
    return 2;
  }
  const auto start = std::chrono::steady_clock::now();
  TReaderDocument reader;
  reader.FileName = argv[1];
  if (reader.Open(false) != TOpenResult::kOk) {
    std::fprintf(stderr, "textbench: cannot read %s\n", argv[1]);
    return 1;
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("lines=%zu codepage=%d\n", reader.Doc.Count(), reader.CodePage);
  if (argc > 2 && std::strcmp(argv[2], "--time") == 0) std::printf("time=%.6f\n", seconds);
  return 0;
}
