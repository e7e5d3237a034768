// filecmd: the file commands' copy and convert over a whole folder, without windows, for timing
// against cp, vips and gm (bench/filecmd_peers.sh).
//
//   filecmd copy SRC DST       copies every file of SRC into DST (pictures and others)
//   filecmd convert SRC DST    converts every picture of SRC to BMP in DST
// Existing targets are replaced; any failure is printed and the run goes on.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "browser/file_command.h"
#include "imaging/picture_types.h"

namespace {

class TBatchHost : public TFileCommandHost {
 public:
  std::string folder;
  int ChooseSaveType() override { return kBmpSaveType; }
  std::optional<std::string> ChooseFolder(const std::string&) override { return folder; }
  bool ConfirmDelete(int, bool) override { return false; }
  void NoPicturesToConvert() override { std::fprintf(stderr, "filecmd: no pictures\n"); }
  void ProgressStart(int, bool) override {}
  void Progress(int, int, const std::string&, const std::string&) override {}
  bool Interrupted() override { return false; }
  void ProgressEnd() override {}
  int AskOverwrite(const std::string&, std::string&) override { return kAnsWriteAll; }
  bool ContinueAfterFailure() override {
    std::fprintf(stderr, "filecmd: a file failed\n");
    return true;
  }
  void ReportMissing(int missing) override { std::fprintf(stderr, "filecmd: %d missing\n", missing); }
  std::optional<std::string> RenameOne(const std::string&) override { return std::nullopt; }
  bool RenameMany(const std::vector<std::string>&) override { return false; }
  void RenameFailed(bool) override {}
  fileops::TConflict FileExists(const fileops::fs::path&, const fileops::fs::path&) override {
    return fileops::TConflict::ReplaceAll;
  }
  fileops::TConflict MergeFolder(const fileops::fs::path&, const fileops::fs::path&) override {
    return fileops::TConflict::ReplaceAll;
  }
  bool Failed(const fileops::fs::path& p, const std::error_code& e) override {
    std::fprintf(stderr, "filecmd: %s: %s\n", p.c_str(), e.message().c_str());
    return true;
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: filecmd copy|convert SRC DST\n");
    return 2;
  }
  const std::string command = argv[1];
  std::vector<TCommandEntry> entries;
  for (const auto& e : std::filesystem::directory_iterator(argv[2])) entries.push_back({e.path().string()});
  std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.path < b.path; });
  TBatchHost host;
  host.folder = argv[3];
  const int tag = command == "convert" ? kCmdConvert : kCmdCopy;
  RunFileCommand(tag, false, entries, true, host);
  return 0;
}
