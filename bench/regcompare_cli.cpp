// regcompare OLD NEW REPORT [--time]: compares two registry exports into REPORT as the reader's
// registry comparison does (read, split, match the sections, write the report) and prints the
// counts. With --time it also prints the seconds the whole run took, measured inside the process.
#include <chrono>
#include <cstdio>
#include <cstring>

#include "textreader/reg_compare.h"

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: regcompare OLD NEW REPORT [--time]\n");
    return 2;
  }
  TRegReportTexts texts;
  texts.LengthChangedOld = "Section changed (a different number of lines). Was:";
  texts.LengthChangedNew = "Now:";
  texts.ChangedOld = "Section changed. Was:";
  texts.ChangedNew = "Now:";
  texts.Added = "New section:";
  texts.Deleted = "Deleted sections and lines:";
  const auto start = std::chrono::steady_clock::now();
  TRegCounts counts;
  const TRegCompareStatus status = CompareRegFiles(argv[1], argv[2], argv[3], texts, {}, &counts);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (status != TRegCompareStatus::kDone) {
    std::fprintf(stderr, "regcompare: the comparison failed (%d)\n", static_cast<int>(status));
    return 1;
  }
  std::printf("changed=%zu added=%zu\n", counts.Changed, counts.Added);
  if (argc > 4 && std::strcmp(argv[4], "--time") == 0) std::printf("time=%.6f\n", seconds);
  return 0;
}
