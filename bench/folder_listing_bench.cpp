// Folder listing of 100 000 files: the scan alone, scan + filter + sort, and the sort by each key,
// against a bare std::filesystem directory walk with one status call per name, measured in the
// same run. The folder is made once in the temporary folder and removed at exit.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "browser/folder_listing.h"

namespace fs = std::filesystem;

namespace {

// Each benchmark reads the same folder, built on the first call to Folder(); 100 000 names make
// the scan and sort costs large next to timer noise.
constexpr int kFiles = 100000;

struct BigFolder {
  BigFolder() {
    // The random number makes the folder name differ from run to run; create_directories does not
    // fail if the folder already exists.
    path = fs::temp_directory_path() / ("orv-listing-bench-" + std::to_string(std::random_device{}()));
    fs::create_directories(path);
    const char* exts[] = {".jpg", ".JPG", ".png", ".txt", ".mp3", ".bmp", ".avi", ".doc"};
    for (int i = 0; i < kFiles; ++i) {
      // As 7919 and 100000 share no factor, i * 7919 % kFiles visits every number 0..99999 once in
      // scrambled order (i = 1 gives file7919.JPG, i = 2 file15838.png), and i % 97 gives sizes of
      // 0 to 96 bytes, so neither creation order nor size matches name order.
      std::ofstream(path / ("file" + std::to_string(i * 7919 % kFiles) + exts[i % 8]))
          << std::string(i % 97, 'x');
    }
    // The 200 subfolders put folders among the files in the listing.
    for (int i = 0; i < 200; ++i) fs::create_directory(path / ("folder" + std::to_string(i)));
  }
  ~BigFolder() {
    // The error_code overload keeps the destructor from throwing during exit.
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  fs::path path;
};

const std::string& Folder() {
  // Function-local statics are built on the first call and destroyed at exit, which removes the
  // folder.
  static BigFolder folder;
  static const std::string name = folder.path.string() + "/";
  return name;
}

void BM_PeerDirectoryWalk(benchmark::State& state) {
  const std::string& folder = Folder();
  for (auto _ : state) {
    size_t n = 0;
    uint64_t total = 0;
    for (const auto& e : fs::directory_iterator(folder)) {
      std::error_code ec;
      // One status call per name, which the file-size read then uses.
      const auto st = fs::status(e.path(), ec);
      total += fs::is_regular_file(st) ? e.file_size(ec) : 0;
      ++n;
    }
    benchmark::DoNotOptimize(total);
    // Set on each pass; the last pass's count is reported.
    state.counters["entries"] = static_cast<double>(n);
  }
}

void BM_ListFolder(benchmark::State& state) {
  const std::string& folder = Folder();
  FileList list;
  list.ShowAllFiles = state.range(0) != 0;
  for (auto _ : state) {
    ListFolder(list, folder);
    FilterList(list);
    SortList(list);
    benchmark::DoNotOptimize(list.Count);
  }
  // Entries left after the filter in the last pass.
  state.counters["entries"] = list.Count;
}

void BM_SortList(benchmark::State& state) {
  FileList list;
  list.ShowAllFiles = true;
  ListFolder(list, Folder());
  const std::vector<brwsfil> original = list.Entries;
  list.SortKey = static_cast<uint8_t>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    // The untimed restore makes each timed sort start from scan order, not from the output of the
    // previous sort.
    list.Entries = original;
    state.ResumeTiming();
    SortList(list);
  }
}

}  // namespace

BENCHMARK(BM_PeerDirectoryWalk)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListFolder)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortList)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
