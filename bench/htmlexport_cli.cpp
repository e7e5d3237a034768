// The reader's HTML export of a whole book, printed in the line format of bench/vs-peers.sh:
//
//   html_export_paragraphs ours=SECONDS mb=SIZE mb_per_second=R
//   html_export_preformatted ours=SECONDS mb=SIZE mb_per_second=R
//
// SECONDS is the median of RUNS (default 5) exports inside the process; SIZE the book's size in
// Windows-1251. The book is the larger novel of the public corpora (converted to Windows-1251),
// or the UTF-8 file given as the first argument.
//
// With --write IN OUT it exports the Windows-1251 file IN once as paragraphs into OUT and exits:
// the whole process that bench/html_export_peers.sh times against sed.
//
// Usage: htmlexport [BOOK.utf8.txt] | htmlexport --write IN OUT   Environment: RUNS, ORV_CORPORA_DIR.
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
#include "textreader/html_export.h"
#include "textreader/text_doc.h"

namespace fs = std::filesystem;

namespace {

fs::path DefaultBook() {
  if (const char* dir = std::getenv("ORV_CORPORA_DIR"))
    return fs::path(dir) / "books" / "anna_karenina.utf8.txt";
  // <root>/build/bench/htmlexport -> <root>/../shared/corpora
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return exe.parent_path().parent_path().parent_path().parent_path() / "shared" / "corpora" / "books" /
         "anna_karenina.utf8.txt";
}

bool ReadFile(const fs::path& path, std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  bytes = s.str();
  return true;
}

TTextDoc Load(const std::string& cp1251) {
  TTextDoc doc = MakeTextDoc(cp1251);
  SplitLines(doc, 0);
  return doc;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--write") == 0) {
    std::string bytes;
    if (!ReadFile(argv[2], bytes)) return 1;
    TTextDoc doc = Load(bytes);
    const std::string html = ExportHtml(doc, 1, doc.Count(), 0, THtmlPage{});
    std::ofstream out(argv[3], std::ios::binary);
    out.write(html.data(), static_cast<std::streamsize>(html.size()));
    return out ? 0 : 1;
  }
  const fs::path book = argc > 1 ? fs::path(argv[1]) : DefaultBook();
  std::string utf8;
  if (!ReadFile(book, utf8)) {
    std::fprintf(stderr, "htmlexport: cannot read %s\n", book.c_str());
    return 1;
  }
  const int runs = std::max(1, std::getenv("RUNS") ? std::atoi(std::getenv("RUNS")) : 5);
  TTextDoc doc = Load(Utf8ToCp1251(utf8));
  const double mb = static_cast<double>(doc.Size) / 1e6;
  for (int variant : {0, 1}) {
    std::vector<double> seconds;
    size_t written = 0;
    for (int r = 0; r < runs; ++r) {
      const auto t0 = std::chrono::steady_clock::now();
      written += ExportHtml(doc, 1, doc.Count(), variant, THtmlPage{}).size();
      seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    std::sort(seconds.begin(), seconds.end());
    const double median = seconds[seconds.size() / 2];
    std::printf("html_export_%s ours=%.4f mb=%.2f mb_per_second=%.1f\n",
                variant ? "preformatted" : "paragraphs", median, mb, mb / median);
    if (written == 0) return 1;
  }
  return 0;
}
