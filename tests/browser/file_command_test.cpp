// The file commands over real files in temporary folders, with a scripted host standing in for
// the dialogs: which questions are asked, what ends up where, and that no user file is lost or
// changed when a command fails or is cancelled.
#include "browser/file_command.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <deque>
#include <functional>
#include <map>

#include "browser/settings_entries.h"
#include "imaging/picture_io.h"
#include "imaging/picture_types.h"
#include "tests/common/test_pictures.h"
#include "tests/common/test_support.h"

namespace fs = std::filesystem;
using orvtest::ReadBytes;
using orvtest::TempDir;
using orvtest::WriteBytes;

namespace {

// Answers every dialog from scripted queues and records what was asked.
class TScriptHost : public TFileCommandHost {
 public:
  // Returned by ChooseSaveType. The value -1 cancels the type chooser, as the convert test shows.
  int saveType = kJpegSaveType;
  // Returned by ChooseFolder. An empty value cancels the folder dialog, and nothing is copied.
  std::optional<std::string> folder;
  bool confirmDelete = true;
  std::deque<int> overwriteAnswers;        // empty: write
  std::deque<std::string> overwriteNames;  // new names given with an answer of 1
  // Answers FileExists and MergeFolder in order while mergeFoldersSkipFiles is off. An empty queue
  // answers Replace.
  std::deque<fileops::TConflict> conflicts;
  std::deque<bool> failureAnswers;  // empty: continue
  std::optional<std::string> renameTo;
  // When false, Trash deletes for good through fileops::DeleteForGood, so tests do not fill the
  // real trash. When true, it uses the base class trash.
  bool useRealTrash = false;
  // Runs on every Progress call, letting a test change files while a command is running.
  std::function<void()> onProgress;
  // When set, answers the conflict questions instead of the queue: merge folders, skip files.
  bool mergeFoldersSkipFiles = false;

  // missingReported stays -1 until ReportMissing is called, so a test can tell "never reported"
  // from a count of 0.
  int asked = 0, failures = 0, conflictQuestions = 0, noPictures = 0, missingReported = -1;
  // askedTargets records each target as the command offered it, before any new name replaces it.
  std::vector<std::string> askedTargets, trashed;
  // Set by ProgressStart and cleared by ProgressEnd, so tests can check that the progress window
  // was closed.
  bool progressOpen = false;

  int ChooseSaveType() override { return saveType; }
  std::optional<std::string> ChooseFolder(const std::string&) override { return folder; }
  bool ConfirmDelete(int, bool) override { return confirmDelete; }
  void NoPicturesToConvert() override { ++noPictures; }
  void ProgressStart(int, bool) override { progressOpen = true; }
  void Progress(int, int, const std::string&, const std::string&) override {
    if (onProgress) onProgress();
  }
  // Never interrupts, so every command runs to its end or to a scripted answer.
  bool Interrupted() override { return false; }
  void ProgressEnd() override { progressOpen = false; }
  // Counts the question, records the target, then pops the next answer. A write answer with a
  // queued name changes target to OverwriteNewName of that name, and the command then writes
  // there.
  int AskOverwrite(const std::string&, std::string& target) override {
    ++asked;
    askedTargets.push_back(target);
    if (overwriteAnswers.empty()) return kAnsWrite;
    const int a = overwriteAnswers.front();
    overwriteAnswers.pop_front();
    if (a == kAnsWrite && !overwriteNames.empty()) {
      target = OverwriteNewName(overwriteNames.front());
      overwriteNames.pop_front();
    }
    return a;
  }
  // Counts each failure question. An empty queue continues; false stops the command.
  bool ContinueAfterFailure() override {
    ++failures;
    if (failureAnswers.empty()) return true;
    const bool a = failureAnswers.front();
    failureAnswers.pop_front();
    return a;
  }
  void ReportMissing(int missing) override { missingReported = missing; }
  // The path is recorded before deleting. The trashed count then shows whether a delete went
  // through Trash or bypassed it.
  bool Trash(const std::string& path) override {
    trashed.push_back(path);
    if (useRealTrash) return TFileCommandHost::Trash(path);
    std::error_code ec;
    return fileops::DeleteForGood(path, ec);
  }
  std::optional<std::string> RenameOne(const std::string&) override { return renameTo; }
  bool RenameMany(const std::vector<std::string>&) override { return false; }
  // Rename failures count in the same failures counter as copy failures.
  void RenameFailed(bool) override { ++failures; }
  // In merge mode, an existing target folder is answered Replace, which merges into it, and a file
  // is answered Skip.
  fileops::TConflict FileExists(const fs::path&, const fs::path& target) override {
    ++conflictQuestions;
    if (mergeFoldersSkipFiles)
      return fs::is_directory(target) ? fileops::TConflict::Replace : fileops::TConflict::Skip;
    if (conflicts.empty()) return fileops::TConflict::Replace;
    const auto a = conflicts.front();
    conflicts.pop_front();
    return a;
  }
  // Folder questions go through FileExists, so they count in conflictQuestions and use the same
  // answers.
  fileops::TConflict MergeFolder(const fs::path& s, const fs::path& t) override { return FileExists(s, t); }
  // Routes fileops failures into ContinueAfterFailure, so failureAnswers answers both kinds.
  bool Failed(const fs::path&, const std::error_code&) override { return ContinueAfterFailure(); }
};

std::vector<uint8_t> Text(const std::string& s) { return {s.begin(), s.end()}; }

// The pattern picture is 9+seed by 7+seed, so a decoded width shows which source a file came from.
// Seed 3 gives 12 and seed 0 gives 9.
void WritePicture(const fs::path& file, int type, int seed) {
  TPixelBuffer p = orvtest::MakePatternPicture(9 + seed, 7 + seed);
  ASSERT_EQ(SavePicture(file.string(), p, type, false), 0);
  FreePixelBuffer(p);
}

// A snapshot of every file below a folder, so a test can say "nothing changed".
std::map<std::string, std::vector<uint8_t>> Snapshot(const fs::path& root) {
  // Keys are paths relative to root. Folders map to an empty vector, so an added or removed folder
  // also changes the snapshot.
  std::map<std::string, std::vector<uint8_t>> files;
  for (const auto& e : fs::recursive_directory_iterator(root))
    files[fs::relative(e.path(), root).string()] =
        e.is_regular_file() ? ReadBytes(e.path()) : std::vector<uint8_t>{};
  return files;
}

std::vector<TCommandEntry> Entries(std::initializer_list<fs::path> paths) {
  std::vector<TCommandEntry> v;
  for (const auto& p : paths) v.push_back({p.string()});
  return v;
}

class FileCommandTest : public ::testing::Test {
 protected:
  // TargetFolder is cleared so a test can see the command set it. The host folder ends in "/" to
  // match that later check.
  void SetUp() override {
    ResetPictureTypes();
    fs::create_directory(src / "");
    fs::create_directory(dst / "");
    TargetFolder().clear();
    host.folder = dst.string() + "/";
  }
  // tmp is declared before src and dst, so it is built first; their initialisers depend on it.
  TempDir tmp;
  fs::path src = tmp / "src";
  fs::path dst = tmp / "dst";
  TScriptHost host;
};

TEST_F(FileCommandTest, CopiesThreePicturesAskingForTheExistingOneThenTheTextFile) {
  WritePicture(src / "a.bmp", kBmpSaveType, 0);
  WritePicture(src / "b.jpg", kJpegSaveType, 1);
  WritePicture(src / "c.bmp", kBmpSaveType, 2);
  WriteBytes(src / "notes.txt", Text("hello"));
  WriteBytes(dst / "b.jpg", Text("old"));
  // Only b.jpg exists in dst, so exactly one question is asked. The empty answer queue means
  // write, so all four files match their sources byte for byte.
  EXPECT_TRUE(RunFileCommand(kCmdCopy, false,
                             Entries({src / "a.bmp", src / "b.jpg", src / "notes.txt", src / "c.bmp"}), true,
                             host));
  EXPECT_EQ(host.asked, 1);
  EXPECT_EQ(host.askedTargets.at(0), (dst / "b.jpg").string());
  for (const char* n : {"a.bmp", "b.jpg", "c.bmp", "notes.txt"})
    EXPECT_EQ(ReadBytes(dst / n), ReadBytes(src / n)) << n;
  EXPECT_EQ(TargetFolder(), dst.string() + "/");
  EXPECT_FALSE(host.progressOpen);
}

TEST_F(FileCommandTest, ConvertingJpegToJpegCopiesTheBytesAndToBmpWritesABmp) {
  WritePicture(src / "p.jpg", kJpegSaveType, 3);
  host.saveType = kJpegSaveType;
  // Converting a JPEG to JPEG copies the bytes unchanged. Converting to BMP decodes the picture,
  // whose seed 3 gives width 12.
  EXPECT_TRUE(RunFileCommand(kCmdConvert, false, Entries({src / "p.jpg"}), true, host));
  EXPECT_EQ(ReadBytes(dst / "p.jpg"), ReadBytes(src / "p.jpg"));
  host.saveType = kBmpSaveType;
  EXPECT_TRUE(RunFileCommand(kCmdConvert, false, Entries({src / "p.jpg"}), true, host));
  TPixelBuffer b;
  ASSERT_TRUE(LoadPicture((dst / "p.bmp").string(), b));
  EXPECT_EQ(LastPictureInfo().TypeName, "bmp");
  EXPECT_EQ(b.Width, 12u);
  FreePixelBuffer(b);
}

TEST_F(FileCommandTest, ConvertWithoutPicturesWarnsAndCancelledTypeChooserDoesNothing) {
  WriteBytes(src / "t.txt", Text("x"));
  // A selection with no picture calls NoPicturesToConvert once and returns false. A cancelled type
  // chooser (-1) writes nothing.
  EXPECT_FALSE(RunFileCommand(kCmdConvert, false, Entries({src / "t.txt"}), true, host));
  EXPECT_EQ(host.noPictures, 1);
  WritePicture(src / "p.bmp", kBmpSaveType, 0);
  host.saveType = -1;
  EXPECT_FALSE(RunFileCommand(kCmdConvert, false, Entries({src / "p.bmp"}), true, host));
  EXPECT_TRUE(fs::is_empty(dst));
}

TEST_F(FileCommandTest, OverwriteAllAsksOnlyOnce) {
  for (int i = 0; i < 3; ++i) {
    const std::string n = "p" + std::to_string(i) + ".bmp";
    WritePicture(src / n, kBmpSaveType, i);
    WriteBytes(dst / n, Text("old"));
  }
  // One WriteAll answer covers all three existing targets, so only one question is asked.
  host.overwriteAnswers = {kAnsWriteAll};
  RunFileCommand(kCmdCopy, false, Entries({src / "p0.bmp", src / "p1.bmp", src / "p2.bmp"}), true, host);
  EXPECT_EQ(host.asked, 1);
  for (int i = 0; i < 3; ++i) {
    const std::string n = "p" + std::to_string(i) + ".bmp";
    EXPECT_EQ(ReadBytes(dst / n), ReadBytes(src / n));
  }
}

TEST_F(FileCommandTest, SkipLeavesTheExistingTarget) {
  WritePicture(src / "p.bmp", kBmpSaveType, 0);
  WriteBytes(dst / "p.bmp", Text("keep"));
  // Skip in a move keeps the old target and does not remove the source.
  host.overwriteAnswers = {kAnsSkip};
  RunFileCommand(kCmdMove, false, Entries({src / "p.bmp"}), true, host);
  EXPECT_EQ(ReadBytes(dst / "p.bmp"), Text("keep"));
  EXPECT_TRUE(fs::exists(src / "p.bmp"));
}

TEST_F(FileCommandTest, MovingIntoTheSameFolderAsksAndLeavesEveryFile) {
  WritePicture(src / "a.bmp", kBmpSaveType, 0);
  WritePicture(src / "b.jpg", kJpegSaveType, 1);
  const auto before = Snapshot(src);
  // Each file's target is itself, so a question is asked for both files. The write answers still
  // leave every byte of the folder as it was.
  host.folder = src.string();
  RunFileCommand(kCmdMove, false, Entries({src / "a.bmp", src / "b.jpg"}), true, host);
  EXPECT_EQ(host.asked, 2);
  EXPECT_EQ(Snapshot(src), before);
}

TEST_F(FileCommandTest, CancelledFolderDialogCopiesNothing) {
  WritePicture(src / "a.bmp", kBmpSaveType, 0);
  WriteBytes(src / "t.txt", Text("x"));
  host.folder.reset();
  // With the folder dialog cancelled, both a mixed selection and a text-only one return false.
  EXPECT_FALSE(RunFileCommand(kCmdCopy, false, Entries({src / "a.bmp", src / "t.txt"}), true, host));
  EXPECT_FALSE(RunFileCommand(kCmdCopy, false, Entries({src / "t.txt"}), true, host));
  EXPECT_TRUE(fs::is_empty(dst));
}

TEST_F(FileCommandTest, CancelInTheQuestionReportsMissingFilesAndStillCopiesOtherEntries) {
  WritePicture(src / "a.bmp", kBmpSaveType, 0);
  WritePicture(src / "b.bmp", kBmpSaveType, 1);
  WritePicture(src / "c.bmp", kBmpSaveType, 2);
  WriteBytes(src / "t.txt", Text("x"));
  WriteBytes(dst / "b.bmp", Text("old"));
  WriteBytes(src / "gone.bmp", Text("x"));
  auto sel = Entries({src / "a.bmp", src / "gone.bmp", src / "b.bmp", src / "c.bmp", src / "t.txt"});
  // The order is a, gone, b, c, t. gone.bmp is removed once progress starts, so it is reported as
  // 1 missing.
  host.onProgress = [&] { fs::remove(src / "gone.bmp"); };  // vanishes while the command runs
  // Cancelling at b's question keeps b's old bytes and stops c. The text file is still copied.
  host.overwriteAnswers = {kAnsCancel};
  RunFileCommand(kCmdCopy, false, sel, true, host);
  EXPECT_EQ(host.missingReported, 1);
  EXPECT_TRUE(fs::exists(dst / "a.bmp"));
  EXPECT_EQ(ReadBytes(dst / "b.bmp"), Text("old"));
  EXPECT_FALSE(fs::exists(dst / "c.bmp"));
  EXPECT_EQ(ReadBytes(dst / "t.txt"), Text("x"));
}

TEST_F(FileCommandTest, FailedSecondCopyAnsweredNoStopsAndSkipsOtherEntries) {
  WritePicture(src / "a.bmp", kBmpSaveType, 0);
  WritePicture(src / "b.bmp", kBmpSaveType, 1);
  WritePicture(src / "c.bmp", kBmpSaveType, 2);
  WriteBytes(src / "t.txt", Text("x"));
  // The folder named b.bmp makes b's copy fail. Answering no stops before c and t.txt, and the
  // folder's own file is untouched.
  fs::create_directory(dst / "b.bmp");  // a folder of that name: the copy of b must fail
  WriteBytes(dst / "b.bmp" / "inside", Text("mine"));
  host.failureAnswers = {false};
  RunFileCommand(kCmdCopy, false, Entries({src / "a.bmp", src / "b.bmp", src / "c.bmp", src / "t.txt"}), true,
                 host);
  EXPECT_EQ(host.failures, 1);
  EXPECT_EQ(host.missingReported, -1);
  EXPECT_TRUE(fs::exists(dst / "a.bmp"));
  EXPECT_EQ(ReadBytes(dst / "b.bmp" / "inside"), Text("mine"));
  EXPECT_FALSE(fs::exists(dst / "c.bmp"));
  EXPECT_FALSE(fs::exists(dst / "t.txt"));
}

TEST_F(FileCommandTest, NewNameInTheQuestionConvertsAndAMoveRemovesItsSource) {
  WritePicture(src / "photo.jpg", kJpegSaveType, 0);
  WritePicture(dst / "photo.jpg", kJpegSaveType, 1);
  WriteBytes(dst / "photo.bmp", Text("taken"));
  host.overwriteAnswers = {kAnsWrite};
  // "photo" gets .bmp from OverwriteNewName. Because photo.bmp exists it becomes photo_.bmp, so
  // the picture is converted to BMP and the move removes its source.
  host.overwriteNames = {(dst / "photo").string()};  // becomes photo_.bmp: photo.bmp exists
  EXPECT_TRUE(RunFileCommand(kCmdMove, false, Entries({src / "photo.jpg"}), true, host));
  EXPECT_EQ(ReadBytes(dst / "photo.bmp"), Text("taken"));
  TPixelBuffer b;
  ASSERT_TRUE(LoadPicture((dst / "photo_.bmp").string(), b));
  EXPECT_EQ(b.Width, 9u);
  FreePixelBuffer(b);
  EXPECT_FALSE(fs::exists(src / "photo.jpg"));
}

TEST_F(FileCommandTest, ConvertingAnUndecodableFileFailsWithoutWritingTheErrorPicture) {
  WriteBytes(src / "bad.jpg", Text("not a jpeg at all"));
  host.saveType = kBmpSaveType;
  host.failureAnswers = {false};
  // The undecodable file counts one failure and no BMP is written.
  RunFileCommand(kCmdConvert, false, Entries({src / "bad.jpg"}), true, host);
  EXPECT_EQ(host.failures, 1);
  EXPECT_FALSE(fs::exists(dst / "bad.bmp"));
}

TEST_F(FileCommandTest, OverwriteNewNameRule) {
  const std::string photo = (dst / "photo").string();
  // A bare name gets .bmp, and underscores are added until the name is free. A .jpg name is kept;
  // an unknown extension such as .txt gets .bmp appended.
  EXPECT_EQ(OverwriteNewName(photo), photo + ".bmp");
  WriteBytes(photo + ".bmp", Text("1"));
  EXPECT_EQ(OverwriteNewName(photo), photo + "_.bmp");
  WriteBytes(photo + "_.bmp", Text("1"));
  EXPECT_EQ(OverwriteNewName(photo), photo + "__.bmp");
  EXPECT_EQ(OverwriteNewName(photo + ".jpg"), photo + ".jpg");
  EXPECT_EQ(OverwriteNewName(photo + ".txt"), photo + ".txt.bmp");
}

TEST_F(FileCommandTest, DeleteUsesTheTrashUnlessShiftIsHeld) {
  WritePicture(src / "a.bmp", kBmpSaveType, 0);
  WriteBytes(src / "t.txt", Text("x"));
  fs::create_directories(src / "sub" / "deeper");
  // Without shift, each entry goes through Trash, so a file and a folder make 2. With shift, Trash
  // is not called but the file is still deleted; a refused confirmation returns false and keeps
  // the file.
  EXPECT_TRUE(RunFileCommand(kCmdDelete, false, Entries({src / "a.bmp", src / "sub"}), true, host));
  EXPECT_EQ(host.trashed.size(), 2u);
  EXPECT_TRUE(RunFileCommand(kCmdDelete, true, Entries({src / "t.txt"}), true, host));
  EXPECT_EQ(host.trashed.size(), 2u);
  EXPECT_TRUE(fs::is_empty(src));
  WriteBytes(src / "k.txt", Text("x"));
  host.confirmDelete = false;
  EXPECT_FALSE(RunFileCommand(kCmdDelete, true, Entries({src / "k.txt"}), true, host));
  EXPECT_TRUE(fs::exists(src / "k.txt"));
}

TEST_F(FileCommandTest, HomeTrashKeepsTheEntryAndItsOriginalPath) {
  // XDG_DATA_HOME points the home trash into the temporary folder. The second entry of the same
  // name is stored as ".2", and its info file holds a percent-encoded Path.
  setenv("XDG_DATA_HOME", (tmp / "data").c_str(), 1);
  const std::string odd = std::string("\xff\xfe odd\nname");
  WriteBytes(src / odd, Text("1"));
  WriteBytes(dst / odd, Text("2"));
  host.useRealTrash = true;
  EXPECT_TRUE(RunFileCommand(kCmdDelete, false, Entries({src / odd, dst / odd}), true, host));
  const fs::path trash = tmp / "data" / "Trash";
  EXPECT_EQ(ReadBytes(trash / "files" / odd), Text("1"));
  EXPECT_EQ(ReadBytes(trash / "files" / (odd + ".2")), Text("2"));
  const auto info = ReadBytes(trash / "info" / (odd + ".trashinfo"));
  const std::string text(info.begin(), info.end());
  EXPECT_NE(text.find("Path="), std::string::npos);
  EXPECT_NE(text.find("%FF%FE%20odd%0Aname"), std::string::npos);
  unsetenv("XDG_DATA_HOME");
}

TEST_F(FileCommandTest, OddNamesAreCopiedMovedRenamedAndDeleted) {
  // These names hold invalid UTF-8, a newline, and leading dashes. Each must survive copy, move,
  // rename and delete as a plain name.
  const std::vector<std::string> names = {"\xff\xfe.txt", "line\nbreak.txt", "-rf", "--help.bmp"};
  for (const auto& n : names) WriteBytes(src / n, Text(n));
  std::vector<TCommandEntry> sel;
  for (const auto& n : names) sel.push_back({(src / n).string()});
  RunFileCommand(kCmdCopy, false, sel, true, host);
  for (const auto& n : names) EXPECT_EQ(ReadBytes(dst / n), Text(n)) << n;
  fs::path moved = tmp / "moved";
  fs::create_directory(moved);
  host.folder = moved.string();
  RunFileCommand(kCmdMove, false, sel, true, host);
  for (const auto& n : names) {
    EXPECT_EQ(ReadBytes(moved / n), Text(n)) << n;
    EXPECT_FALSE(fs::exists(src / n));
  }
  host.renameTo = (moved / "-\xfe\nnew").string();
  EXPECT_TRUE(RunFileCommand(kCmdRename, false, Entries({moved / names[0]}), true, host));
  EXPECT_EQ(ReadBytes(moved / "-\xfe\nnew"), Text(names[0]));
  std::vector<TCommandEntry> all;
  for (const auto& e : fs::directory_iterator(moved)) all.push_back({e.path().string()});
  EXPECT_TRUE(RunFileCommand(kCmdDelete, true, all, true, host));
  EXPECT_TRUE(fs::is_empty(moved));
}

TEST_F(FileCommandTest, FoldersAreMergedOnlyWhenTheUserSaysSoAndFilesReplacedOnlyWhenAsked) {
  fs::create_directories(src / "f" / "g");
  WriteBytes(src / "f" / "same.txt", Text("new"));
  WriteBytes(src / "f" / "g" / "deep.txt", Text("deep"));
  fs::create_directories(dst / "f");
  WriteBytes(dst / "f" / "same.txt", Text("old"));
  WriteBytes(dst / "f" / "mine.txt", Text("mine"));
  // The first copy asks about folder f (merge) and same.txt (skip); g is new, so nobody is asked
  // about it. That makes 2 questions, and the existing files keep their bytes.
  host.mergeFoldersSkipFiles = true;
  RunFileCommand(kCmdCopy, false, Entries({src / "f"}), true, host);
  EXPECT_EQ(host.conflictQuestions, 2);
  EXPECT_EQ(ReadBytes(dst / "f" / "same.txt"), Text("old"));
  EXPECT_EQ(ReadBytes(dst / "f" / "mine.txt"), Text("mine"));
  EXPECT_EQ(ReadBytes(dst / "f" / "g" / "deep.txt"), Text("deep"));
  // Moving with the same answers moves what is new and leaves the skipped files (and so their
  // folders) in the source.
  WriteBytes(src / "f" / "g" / "fresh.txt", Text("fresh"));
  // The second run skips same.txt and deep.txt again, so they and their folders stay in the
  // source. Only fresh.txt moves.
  RunFileCommand(kCmdMove, false, Entries({src / "f"}), true, host);
  EXPECT_EQ(ReadBytes(src / "f" / "same.txt"), Text("new"));
  EXPECT_EQ(ReadBytes(src / "f" / "g" / "deep.txt"), Text("deep"));
  EXPECT_FALSE(fs::exists(src / "f" / "g" / "fresh.txt"));
  EXPECT_EQ(ReadBytes(dst / "f" / "g" / "fresh.txt"), Text("fresh"));
  EXPECT_EQ(ReadBytes(dst / "f" / "same.txt"), Text("old"));
  // A folder copied into itself is refused, nothing made.
  host.folder = (src / "f").string();
  host.failureAnswers = {true};
  RunFileCommand(kCmdCopy, false, Entries({src / "f"}), true, host);
  EXPECT_FALSE(fs::exists(src / "f" / "f"));
}

// Failures midway: every file afterwards is as it was before, except what the command finished.
TEST_F(FileCommandTest, VanishedTargetFolderChangesNoFile) {
  WritePicture(src / "a.bmp", kBmpSaveType, 0);
  WriteBytes(src / "t.txt", Text("x"));
  const auto before = Snapshot(src);
  // The chosen folder does not exist. Both failures are answered no, and the source snapshot must
  // not change in either run.
  host.folder = (tmp / "no-such-folder").string();
  host.failureAnswers = {false, false};
  RunFileCommand(kCmdMove, false, Entries({src / "a.bmp", src / "t.txt"}), true, host);
  EXPECT_EQ(Snapshot(src), before);
  RunFileCommand(kCmdMove, false, Entries({src / "t.txt"}), true, host);
  EXPECT_EQ(Snapshot(src), before);
}

TEST_F(FileCommandTest, ReadOnlyTargetFolderChangesNoFile) {
  // Root ignores folder permissions, so the test cannot fail a write there. Owner permissions are
  // restored at the end so the temporary folder can be removed.
  if (geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
  WritePicture(src / "a.bmp", kBmpSaveType, 0);
  WriteBytes(src / "t.txt", Text("x"));
  WriteBytes(dst / "a.bmp", Text("old"));
  fs::permissions(dst, fs::perms::owner_read | fs::perms::owner_exec);
  const auto before = Snapshot(src);
  const auto target = Snapshot(dst);
  for (int tag : {kCmdCopy, kCmdMove}) {
    RunFileCommand(tag, false, Entries({src / "a.bmp", src / "t.txt"}), true, host);
    EXPECT_EQ(Snapshot(src), before);
    EXPECT_EQ(Snapshot(dst), target);
  }
  fs::permissions(dst, fs::perms::owner_all);
}

// A full disk, made by a file-size limit: the copy over an existing target fails while writing,
// and the old target and the source stay as they were.
TEST_F(FileCommandTest, FullDiskWhileCopyingKeepsTheOldTarget) {
  std::vector<uint8_t> big(256 * 1024, 7);
  WriteBytes(src / "big.txt", big);
  WriteBytes(dst / "big.txt", Text("old"));
  WritePicture(src / "p.bmp", kBmpSaveType, 200);
  WriteBytes(dst / "p.bmp", Text("old picture"));
  WriteBytes(dst / "p.jpg", Text("old jpeg"));
  // SIGXFSZ is ignored so the size limit makes writes fail with an error instead of ending the
  // process.
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit old{};
  getrlimit(RLIMIT_FSIZE, &old);
  rlimit small = old;
  // Writes beyond 1024 bytes fail. The copies of p.bmp and big.txt and the conversion to p.jpg
  // make the 3 expected failures.
  small.rlim_cur = 1024;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  host.failureAnswers = {true, true};
  RunFileCommand(kCmdCopy, false, Entries({src / "p.bmp", src / "big.txt"}), true, host);
  host.saveType = kJpegSaveType;
  RunFileCommand(kCmdConvert, false, Entries({src / "p.bmp"}), true, host);
  // The limit is restored before the checks.
  setrlimit(RLIMIT_FSIZE, &old);
  EXPECT_EQ(host.failures, 3);
  EXPECT_EQ(ReadBytes(dst / "big.txt"), Text("old"));
  EXPECT_EQ(ReadBytes(dst / "p.bmp"), Text("old picture"));
  EXPECT_EQ(ReadBytes(dst / "p.jpg"), Text("old jpeg"));
  EXPECT_EQ(ReadBytes(src / "big.txt"), big);
  // No file name in dst may start with ".orv", so no leftover of a failed write remains.
  for (const auto& e : fs::directory_iterator(dst))
    EXPECT_EQ(e.path().filename().string().rfind(".orv", 0), std::string::npos) << e.path();
}

TEST(RenameMany, DigitsNamesAndPreview) {
  struct Case {
    // The digit count follows the last number, start+count-1. For 1..12 that is two digits, for
    // 0..9 one, and for 0..10 two. The extension comes from the last dot, and a name without one
    // gets none.
    int64_t start, count, index;
    const char* name;
  } cases[] = {{1, 12, 0, "/f/img01.jpg"}, {1, 12, 11, "/f/img12.jpg"},
               {0, 10, 0, "/f/img0.jpg"},  {0, 10, 9, "/f/img9.jpg"},
               {0, 11, 0, "/f/img00.jpg"}, {2000000000, 1, 0, "/f/img2000000000.jpg"}};
  for (const Case& c : cases)
    EXPECT_EQ(RenameManyName("/f/a.b.jpg", "img", c.start, c.index, c.count), c.name);
  EXPECT_EQ(RenameManyName("/f/noext", "p", 5, 0, 1), "/f/p5");
  EXPECT_EQ(RenameManyPreview("img", 1, 12),
            std::make_pair(std::string("img01.ext"), std::string("img12.ext")));
}

TEST(RenameMany, RenamesAllOrRefusesAllWhenANameExists) {
  TempDir tmp;
  std::vector<std::string> paths;
  for (int i = 0; i < 12; ++i) {
    paths.push_back((tmp / ("z" + std::to_string(i) + ".jpg")).string());
    WriteBytes(paths.back(), Text(std::to_string(i)));
  }
  // The existing img12.jpg collides with the last new name. The whole batch is refused with a
  // non-zero result and every file keeps its name.
  WriteBytes(tmp / "img12.jpg", Text("mine"));
  EXPECT_EQ(RenameManyApply(paths, "img", 1), 522);
  for (const auto& p : paths) EXPECT_TRUE(fs::exists(p));
  fs::remove(tmp / "img12.jpg");
  // With the collision gone, the files are renamed in order: z0 becomes img01 and z11 becomes
  // img12.
  EXPECT_EQ(RenameManyApply(paths, "img", 1), 0);
  EXPECT_EQ(ReadBytes(tmp / "img01.jpg"), Text("0"));
  EXPECT_EQ(ReadBytes(tmp / "img12.jpg"), Text("11"));
}

TEST(RenameOne, ChecksTheTypedName) {
  TempDir tmp;
  WriteBytes(tmp / "a.txt", Text("a"));
  WriteBytes(tmp / "b.txt", Text("b"));
  bool exists = false;
  // A name that exists returns nothing and sets exists. A name with a slash is refused without
  // setting it. An odd but valid name returns the full path without renaming.
  EXPECT_FALSE(RenameOneTarget((tmp / "a.txt").string(), "b.txt", exists));
  EXPECT_TRUE(exists);
  EXPECT_FALSE(RenameOneTarget((tmp / "a.txt").string(), "x/y", exists));
  EXPECT_FALSE(exists);
  EXPECT_EQ(RenameOneTarget((tmp / "a.txt").string(), "-c\n.txt", exists), (tmp / "-c\n.txt").string());
  EXPECT_FALSE(fs::exists(tmp / "-c\n.txt"));
}

TEST(SettingsEntries, RangesAndPresets) {
  // An out-of-range or non-numeric entry gives back the old value. Entry 10 accepts 0 while entry
  // 9 does not.
  EXPECT_EQ(SettingsEntryOnLeave(1, "600", "80"), "80");
  EXPECT_EQ(SettingsEntryOnLeave(1, "120", "80"), "120");
  EXPECT_EQ(SettingsEntryOnLeave(7, "abc", "1000"), "1000");
  EXPECT_EQ(SettingsEntryOnLeave(10, "0", "5"), "0");
  EXPECT_EQ(SettingsEntryOnLeave(9, "0", "5"), "5");
  EXPECT_EQ(SettingsEntryOnLeave(7, "3600001", "9"), "9");
  EXPECT_EQ(ThumbnailPreset(2), (std::array<int, 4>{200, 150, 3, 3}));
  // Trailing characters make the number fall back to 300; a leading minus is accepted.
  EXPECT_EQ(SettingsEntryNumber("12x", 300), 300);
  EXPECT_EQ(SettingsEntryNumber("-5", 300), -5);
}

}  // namespace

#include "browser/save_names.h"

namespace {

TEST(SaveNames, FilterAndExtensionRules) {
  ResetPictureTypes();
  struct Case {
    const char* name;
    int filter;
    const char* result;
  } cases[] = {{"/p/pic", 1, "/p/pic.bmp"},     {"/p/pic", 3, "/p/pic.jpg"},
               {"/p/pic.jpg", 2, "/p/pic.jpg"}, {"/p/pic.txt", 3, "/p/pic.txt.jpg"},
               {"/p/pic.BMP", 3, "/p/pic.BMP"}, {"/p/pic", 9, "/p/pic.bmp"}};
  for (const Case& c : cases)
    EXPECT_EQ(SaveAsFinalName(c.name, c.filter), c.result) << c.name << " " << c.filter;
  EXPECT_EQ(SaveFilterForName("a.jpg"), 3);
  EXPECT_EQ(SaveFilterForName("a.bmp"), 2);
  EXPECT_EQ(SaveFilterForName("a.png"), 1);
  // A dot in a folder name is not taken as an extension.
  EXPECT_EQ(WithoutExtension("/a.b/c"), "/a.b/c");
  EXPECT_EQ(WithoutExtension("/a.b/c.jpg"), "/a.b/c");
}

TEST(SaveNames, JpegRatioAndSizeTexts) {
  // 1050/100 gives 10.5, while 1009/100 gives just 10. A compressed size of 0 gives "0".
  EXPECT_EQ(JpegRatioText(1000, 100), "10");
  EXPECT_EQ(JpegRatioText(1050, 100), "10.5");
  EXPECT_EQ(JpegRatioText(1009, 100), "10");
  EXPECT_EQ(JpegRatioText(100, 7), "14");  // compressed div 10 is 0: no digit
  EXPECT_EQ(JpegRatioText(5, 0), "0");
  EXPECT_EQ(UncompressedBmpSize(3, 2), 72u);
  // Thousands are grouped with an apostrophe; three digits or fewer stay as they are.
  EXPECT_EQ(GroupDigits(12345), "12'345");
  EXPECT_EQ(GroupDigits(1234567), "1'234'567");
  EXPECT_EQ(GroupDigits(999), "999");
}

}  // namespace
