// The reader's table-of-contents scan and its find-next over a whole book, printed in the line
// format of bench/vs-peers.sh:
//
//   contents_scan ours=SECONDS lines=N lines_per_second=R
//   find_next_book ours=SECONDS frame=0.016 ratio=OURS/FRAME   (case-insensitive, then exact)
//
// SECONDS is the median of RUNS (default 5) runs inside the process. The book is the larger novel
// of the public corpora (converted to Windows-1251), or the file given as the first argument; a
// find-next that finds nothing runs from line 1 to the last line.
//
// Usage: contentsbench [BOOK.utf8.txt]   Environment: RUNS, ORV_CORPORA_DIR.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "textreader/code_pages.h"
#include "textreader/contents.h"
#include "textreader/search.h"
#include "textreader/text_doc.h"

namespace fs = std::filesystem;

namespace {

fs::path DefaultBook() {
  if (const char* dir = std::getenv("ORV_CORPORA_DIR"))
    return fs::path(dir) / "books" / "anna_karenina.utf8.txt";
  // <root>/build/bench/contentsbench -> <root>/../shared/corpora
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return exe.parent_path().parent_path().parent_path().parent_path() / "shared" / "corpora" / "books" /
         "anna_karenina.utf8.txt";
}

template <typename F>
double Median(int runs, F f) {
  std::vector<double> t;
  for (int i = 0; i < runs; ++i) {
    const auto start = std::chrono::steady_clock::now();
    f();
    t.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(t.begin(), t.end());
  return t[t.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const fs::path book = argc > 1 ? fs::path(argv[1]) : DefaultBook();
  std::ifstream in(book, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "contentsbench: cannot read %s\n", book.string().c_str());
    return 1;
  }
  std::stringstream ss;
  ss << in.rdbuf();
  TTextDoc doc = MakeTextDoc(Utf8ToCp1251(ss.str()));
  SplitLines(doc, 0);
  const int runs = std::max(5, std::getenv("RUNS") ? std::atoi(std::getenv("RUNS")) : 5);

  size_t found = 0;
  const double scan = Median(runs, [&] {
    TPageNumberRecogniser pages;
    found = ScanContents(doc, pages).size();
  });
  std::printf("contents_scan ours=%.6f lines=%zu lines_per_second=%.0f entries=%zu\n", scan, doc.Count(),
              static_cast<double>(doc.Count()) / scan, found);

  const std::string absent = Utf8ToCp1251("Пьер Безухов");  // not in this novel: the whole book is read
  for (bool exact : {false, true}) {
    TFindOutcome outcome;
    const double t = Median(runs, [&] { outcome = FindNext(doc, absent, exact, 0); });
    std::printf("find_next_book%s ours=%.6f frame=0.016 ratio=%.3f\n", exact ? "_exact" : "", t, t / 0.016);
    if (outcome.Result != TFindResult::kNotFound) std::fprintf(stderr, "contentsbench: unexpected match\n");
  }
  return 0;
}
