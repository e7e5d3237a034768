// The reader's content analysis over a whole book, printed in the line format of
// bench/vs-peers.sh:
//
//   genre_analysis ours=SECONDS bytes=N mb_per_second=R           (extended: genres and names)
//   genre_analysis_plain ours=SECONDS bytes=N mb_per_second=R     (genres only)
//
// SECONDS is the median of RUNS (default 5) runs inside the process. The book is the larger novel
// of the public corpora (converted to Windows-1251), or the file given as the first argument.
//
// Usage: analysisbench [BOOK.utf8.txt]
//        analysisbench --once BOOK.cp1251.txt   one extended analysis of a Windows-1251 file (for
//                                               whole-process timing); prints the four counters
//        analysisbench --stems                  the vocabulary's stems, one a line, Windows-1251
// Environment: RUNS, ORV_CORPORA_DIR.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "textreader/code_pages.h"
#include "textreader/genre_analysis.h"
#include "textreader/text_doc.h"

namespace fs = std::filesystem;

namespace {

fs::path DefaultBook() {
  if (const char* dir = std::getenv("ORV_CORPORA_DIR")) return fs::path(dir) / "books" / "anna_karenina.utf8.txt";
  // <root>/build/bench/analysisbench -> <root>/../shared/corpora
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return exe.parent_path().parent_path().parent_path().parent_path() / "shared" / "corpora" / "books" /
         "anna_karenina.utf8.txt";
}

bool ReadFile(const fs::path& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::stringstream ss;
  ss << in.rdbuf();
  out = ss.str();
  return true;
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

const TAnalysisTexts kTexts{"Books:", "Author: ", "Title: ", "Names:", "frequency"};

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--stems") == 0) {
    for (const std::string& row : GenreVocabulary()) {
      std::string stem = row.substr(1);
      if (!stem.empty() && stem.back() == ' ') stem.pop_back();
      std::printf("%s\n", stem.c_str());
    }
    return 0;
  }
  if (argc > 2 && std::strcmp(argv[1], "--once") == 0) {
    std::string bytes;
    if (!ReadFile(argv[2], bytes)) {
      std::fprintf(stderr, "analysisbench: cannot read %s\n", argv[2]);
      return 1;
    }
    TTextDoc doc = MakeTextDoc(bytes);
    SplitLines(doc, 0);
    const TAnalysisResult r = AnalyseDocument(doc, true, kTexts);
    std::printf("%ld %ld %ld %ld %zu\n", r.Counters[0], r.Counters[1], r.Counters[2], r.Counters[3], r.List.size());
    return 0;
  }
  const fs::path book = argc > 1 ? fs::path(argv[1]) : DefaultBook();
  std::string utf8;
  if (!ReadFile(book, utf8)) {
    std::fprintf(stderr, "analysisbench: cannot read %s\n", book.string().c_str());
    return 1;
  }
  const std::string bytes = Utf8ToCp1251(utf8);
  TTextDoc doc = MakeTextDoc(bytes);
  SplitLines(doc, 0);
  const int runs = std::max(5, std::getenv("RUNS") ? std::atoi(std::getenv("RUNS")) : 5);
  const double mb = static_cast<double>(bytes.size()) / 1e6;
  for (bool extended : {true, false}) {
    TAnalysisResult r;
    const double t = Median(runs, [&] { r = AnalyseDocument(doc, extended, kTexts); });
    std::printf("genre_analysis%s ours=%.6f bytes=%zu mb_per_second=%.1f\n", extended ? "" : "_plain", t,
                bytes.size(), mb / t);
  }
  return 0;
}
