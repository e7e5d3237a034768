// pdfexport BOOK.utf8.txt OUT.pdf [RUNS]: loads a UTF-8 book as the reader holds it (Windows-1251,
// split into lines), writes every line as a PDF document RUNS times (default 3) with the default
// export settings and prints the pages, the median seconds of one export and the megabytes of
// source text per second.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include "textreader/code_pages.h"
#include "textreader/pdf_export.h"
#include "textreader/reader_document.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: pdfexport BOOK.utf8.txt OUT.pdf [RUNS]\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "pdfexport: cannot read %s\n", argv[1]);
    return 1;
  }
  std::stringstream buffer;
  buffer << in.rdbuf();
  const std::string text = Utf8ToCp1251(buffer.str());
  TTextDoc doc = MakeTextDoc(text);
  // Long paragraphs are split as the reader splits them (its "split long lines" option): a PDF line
  // longer than the page is not wrapped.
  SplitLines(doc, kWrapColumn);
  const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;
  std::vector<double> times;
  long pages = 0;
  for (int i = 0; i < runs; ++i) {
    const auto start = std::chrono::steady_clock::now();
    std::string error;
    const TPdfError result = WritePdf(
        argv[2], doc, 1, doc.Count(), TPdfSettings{}, [&](long, long n) { pages = n; }, &error);
    times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    if (result != TPdfError::kNone) {
      std::fprintf(stderr, "pdfexport: export failed %s\n", error.c_str());
      return 1;
    }
  }
  std::sort(times.begin(), times.end());
  const double median = times[times.size() / 2];
  std::printf("lines=%zu pages=%ld seconds=%.4f mb_per_s=%.3f\n", doc.Count(), pages, median,
              static_cast<double>(text.size()) / 1e6 / median);
  return 0;
}
