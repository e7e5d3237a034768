#include "platform/native/replacing_file.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "tests/common/test_support.h"

namespace {

namespace fs = std::filesystem;
using platform::TReplacingFile;
using platform::WriteFileReplacing;
using Bytes = std::vector<uint8_t>;

Bytes Pattern(size_t size, uint8_t seed) {
  Bytes b(size);
  for (size_t i = 0; i < size; ++i) b[i] = static_cast<uint8_t>(seed + i * 7);
  return b;
}

bool Save(const fs::path& target, const Bytes& data) {
  return WriteFileReplacing(target, data.data(), data.size());
}

// The names in a folder, so that a test sees any temporary file left behind.
std::set<std::string> Names(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
  return names;
}

unsigned ModeOf(const fs::path& p) {
  struct stat st;
  return ::stat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0xFFFFFFFFu;
}

struct stat StatOf(const fs::path& p) {
  struct stat st {};
  ::stat(p.c_str(), &st);
  return st;
}

// Runs `body` in a child process and gives back what it returned: "" when every check in it held,
// "skip: ..." when the child could not set up its conditions, else the failed checks. Limits and
// mounts made in the child end with it.
std::string InChild(const std::function<std::string()>& body) {
  int pipeEnds[2];
  if (::pipe(pipeEnds) != 0) return "no pipe";
  const pid_t pid = ::fork();
  if (pid < 0) return "no fork";
  if (pid == 0) {
    ::close(pipeEnds[0]);
    const std::string report = body();
    (void)!::write(pipeEnds[1], report.data(), report.size());
    ::close(pipeEnds[1]);
    ::_exit(0);
  }
  ::close(pipeEnds[1]);
  std::string report;
  char chunk[256];
  for (ssize_t n; (n = ::read(pipeEnds[0], chunk, sizeof chunk)) > 0;)
    report.append(chunk, static_cast<size_t>(n));
  ::close(pipeEnds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "child ended abnormally; " + report;
  return report;
}

#define CHILD_CHECK(cond, report)                       \
  do {                                                  \
    if (!(cond)) (report) += std::string(#cond) + "; "; \
  } while (0)

TEST(ReplacingFile, NewFileAndReplacedFile) {
  orvtest::TempDir dir;
  const fs::path file = dir / "new.bin";
  ASSERT_TRUE(Save(file, {1, 2, 3}));
  EXPECT_EQ(orvtest::ReadBytes(file), (Bytes{1, 2, 3}));
  // A new file gets the mode any program's new file gets here (0666 less the umask), not a
  // temporary file's private mode.
  orvtest::WriteBytes(dir / "plain.bin", {0});
  EXPECT_EQ(ModeOf(file), ModeOf(dir / "plain.bin"));
  ASSERT_TRUE(Save(file, Pattern(300000, 5)));  // larger than one gathered block
  EXPECT_EQ(orvtest::ReadBytes(file), Pattern(300000, 5));
  ASSERT_TRUE(Save(file, {}));
  EXPECT_TRUE(orvtest::ReadBytes(file).empty());
  EXPECT_EQ(Names(dir.path()), (std::set<std::string>{"new.bin", "plain.bin"}));
}

TEST(ReplacingFile, WritesWithoutCommitLeaveTheOldFile) {
  orvtest::TempDir dir;
  const fs::path file = dir / "keep.bin";
  orvtest::WriteBytes(file, {1, 2, 3});
  {
    TReplacingFile out(file);
    ASSERT_TRUE(out.IsOpen());
    ASSERT_TRUE(out.Write(Pattern(400000, 1).data(), 400000));
  }  // dropped without Commit, as after a failed row
  EXPECT_EQ(orvtest::ReadBytes(file), (Bytes{1, 2, 3}));
  EXPECT_EQ(Names(dir.path()), (std::set<std::string>{"keep.bin"}));
}

// A header completed after the data: writes back into what was written, across the gathered
// block and past the end, then appends again; a position beyond the end is refused.
TEST(ReplacingFile, WriteAtPatchesWhatWasWritten) {
  orvtest::TempDir dir;
  const fs::path file = dir / "patched.bin";
  Bytes expect = Pattern(300000, 3);
  const Bytes patch = {9, 8, 7, 6};
  {
    TReplacingFile out(file);
    ASSERT_TRUE(out.Write(expect.data(), 100));
    ASSERT_TRUE(out.Write(expect.data() + 100, expect.size() - 100));
    ASSERT_TRUE(out.WriteAt(10, patch.data(), patch.size()));  // inside the first block, already flushed
    std::copy(patch.begin(), patch.end(), expect.begin() + 10);
    ASSERT_TRUE(out.WriteAt(expect.size() - 2, patch.data(), patch.size()));  // reaches past the end
    expect.resize(expect.size() - 2);
    expect.insert(expect.end(), patch.begin(), patch.end());
    ASSERT_TRUE(out.Write(patch.data(), 2));  // appends after the moved end
    expect.insert(expect.end(), patch.begin(), patch.begin() + 2);
    ASSERT_TRUE(out.WriteAt(expect.size(), patch.data(), 1));  // at the end: an append
    expect.push_back(patch[0]);
    EXPECT_EQ(out.Size(), expect.size());
    EXPECT_FALSE(out.WriteAt(expect.size() + 1, patch.data(), 1));
    EXPECT_FALSE(out.Commit());  // the refused write failed the whole file
  }
  EXPECT_FALSE(fs::exists(file));

  TReplacingFile again(file);
  ASSERT_TRUE(again.Write(expect.data(), expect.size()));
  ASSERT_TRUE(again.WriteAt(0, patch.data(), patch.size()));
  ASSERT_TRUE(again.Commit());
  std::copy(patch.begin(), patch.end(), expect.begin());
  EXPECT_EQ(orvtest::ReadBytes(file), expect);
  EXPECT_EQ(Names(dir.path()), (std::set<std::string>{"patched.bin"}));
}

TEST(ReplacingFile, TemporaryNamesAreUnique) {
  // Two saves of one file at once, and a user's files with the names a fixed scheme would use.
  orvtest::TempDir dir;
  const fs::path file = dir / "book.lztxt";
  for (const char* name : {"book.lztxt.part", "book.lztxt.tmp", "book.lztxt.~orv"})
    orvtest::WriteBytes(dir / name, {42});
  TReplacingFile a(file), b(file);
  ASSERT_TRUE(a.IsOpen());
  ASSERT_TRUE(b.IsOpen());
  ASSERT_TRUE(a.Write("aa", 2));
  ASSERT_TRUE(b.Write("bbb", 3));
  ASSERT_TRUE(a.Commit());
  EXPECT_EQ(orvtest::ReadBytes(file), (Bytes{'a', 'a'}));
  ASSERT_TRUE(b.Commit());
  EXPECT_EQ(orvtest::ReadBytes(file), (Bytes{'b', 'b', 'b'}));
  for (const char* name : {"book.lztxt.part", "book.lztxt.tmp", "book.lztxt.~orv"})
    EXPECT_EQ(orvtest::ReadBytes(dir / name), Bytes{42}) << name;
  EXPECT_EQ(Names(dir.path()).size(), 4u);
}

TEST(ReplacingFile, ModeIsKept) {
  orvtest::TempDir dir;
  const fs::path file = dir / "pic.bmp";
  for (unsigned mode : {0600u, 0640u, 0755u, 0444u, 0400u}) {
    orvtest::WriteBytes(file, {1});
    ASSERT_EQ(::chmod(file.c_str(), mode), 0);
    // A read-only file in a writable folder is replaced, as the old program cleared the read-only
    // attribute before writing, and stays read-only.
    ASSERT_TRUE(Save(file, {2, 3})) << std::oct << mode;
    EXPECT_EQ(orvtest::ReadBytes(file), (Bytes{2, 3})) << std::oct << mode;
    EXPECT_EQ(ModeOf(file), mode) << std::oct << mode;
    ASSERT_EQ(::chmod(file.c_str(), 0600), 0);
    fs::remove(file);
  }
  EXPECT_TRUE(Names(dir.path()).empty());
}

TEST(ReplacingFile, SymbolicLinksAreWrittenThrough) {
  // links/pic.bmp -> chain.bmp -> ../pictures/pic.bmp (relative links, resolved from their folders)
  orvtest::TempDir dir;
  fs::create_directories(dir / "links");
  fs::create_directories(dir / "pictures");
  const fs::path real = dir / "pictures" / "pic.bmp";
  orvtest::WriteBytes(real, {1, 1});
  ASSERT_EQ(::chmod(real.c_str(), 0640), 0);
  fs::create_symlink("../pictures/pic.bmp", dir / "links" / "chain.bmp");
  fs::create_symlink("chain.bmp", dir / "links" / "pic.bmp");
  ASSERT_TRUE(Save(dir / "links" / "pic.bmp", {7, 8, 9}));
  EXPECT_TRUE(fs::is_symlink(dir / "links" / "pic.bmp"));
  EXPECT_TRUE(fs::is_symlink(dir / "links" / "chain.bmp"));
  EXPECT_EQ(fs::read_symlink(dir / "links" / "pic.bmp"), "chain.bmp");
  EXPECT_EQ(orvtest::ReadBytes(real), (Bytes{7, 8, 9}));
  EXPECT_EQ(ModeOf(real), 0640u);
  // The temporary file was made beside the real file, and nothing is left in either folder.
  EXPECT_EQ(Names(dir / "links"), (std::set<std::string>{"chain.bmp", "pic.bmp"}));
  EXPECT_EQ(Names(dir / "pictures"), (std::set<std::string>{"pic.bmp"}));

  // A link to a file that does not exist yet creates that file and stays a link.
  fs::create_symlink("pictures/new.jpg", dir / "new.jpg");
  ASSERT_TRUE(Save(dir / "new.jpg", {5}));
  EXPECT_TRUE(fs::is_symlink(dir / "new.jpg"));
  EXPECT_EQ(orvtest::ReadBytes(dir / "pictures" / "new.jpg"), Bytes{5});

  // A loop of links and a folder are refused.
  fs::create_symlink("loop2", dir / "loop1");
  fs::create_symlink("loop1", dir / "loop2");
  EXPECT_FALSE(Save(dir / "loop1", {1}));
  EXPECT_FALSE(Save(dir / "pictures", {1}));
  EXPECT_TRUE(fs::is_directory(dir / "pictures"));
  EXPECT_EQ(Names(dir.path()), (std::set<std::string>{"links", "pictures", "new.jpg", "loop1", "loop2"}));
}

TEST(ReplacingFile, HardLinksKeepSharingTheFile) {
  orvtest::TempDir dir;
  fs::create_directories(dir / "other");
  const fs::path a = dir / "a.jpg", b = dir / "other" / "b.jpg";
  orvtest::WriteBytes(a, Pattern(5000, 1));
  ASSERT_EQ(::chmod(a.c_str(), 0604), 0);
  fs::create_hard_link(a, b);
  const ino_t inode = StatOf(a).st_ino;
  // Longer, shorter and equal new contents, through either name.
  for (size_t size : {size_t{9000}, size_t{300}, size_t{300}, size_t{700000}, size_t{0}}) {
    const Bytes data = Pattern(size, static_cast<uint8_t>(size));
    ASSERT_TRUE(Save(size % 2 ? b : a, data)) << size;
    EXPECT_EQ(orvtest::ReadBytes(a), data) << size;
    EXPECT_EQ(orvtest::ReadBytes(b), data) << size;
    EXPECT_EQ(StatOf(a).st_ino, inode);
    EXPECT_EQ(StatOf(b).st_ino, inode);
    EXPECT_EQ(StatOf(a).st_nlink, 2u);
    EXPECT_EQ(ModeOf(a), 0604u);
  }
  EXPECT_EQ(Names(dir.path()), (std::set<std::string>{"a.jpg", "other"}));
  EXPECT_EQ(Names(dir / "other"), (std::set<std::string>{"b.jpg"}));
}

TEST(ReplacingFile, ReadOnlyFolder) {
  // Permissions do not bind root: as root the save is tried by a child process that has become
  // the unprivileged user "nobody" (uid 65534).
  orvtest::TempDir dir;
  fs::create_directories(dir / "locked");
  const fs::path file = dir / "locked" / "pic.bmp";
  orvtest::WriteBytes(file, {1, 2});
  ASSERT_EQ(::chmod((dir / "locked").c_str(), 0555), 0);
  bool saved = false;
  if (::geteuid() == 0) {
    const std::string report = InChild([&] {
      if (::setgid(65534) != 0 || ::setuid(65534) != 0) return std::string("skip: cannot become nobody");
      return std::string(Save(file, {3, 4, 5}) ? "saved" : "");
    });
    if (report.rfind("skip:", 0) == 0) {
      ::chmod((dir / "locked").c_str(), 0755);
      GTEST_SKIP() << report;
    }
    saved = report == "saved";
    EXPECT_TRUE(report.empty() || saved) << report;
  } else {
    saved = Save(file, {3, 4, 5});
  }
  EXPECT_FALSE(saved);
  EXPECT_EQ(orvtest::ReadBytes(file), (Bytes{1, 2}));
  EXPECT_EQ(Names(dir / "locked"), std::set<std::string>{"pic.bmp"});
  ::chmod((dir / "locked").c_str(), 0755);
}

TEST(ReplacingFile, FolderWhereNothingCanBeCreated) {
  // The process file system refuses new files even to root.
  EXPECT_FALSE(Save("/proc/self/orv-replacing-file-test", {1}));
  EXPECT_FALSE(Save("/no/such/folder/pic.bmp", {1}));
}

TEST(ReplacingFile, FileSizeLimit) {
  // A size limit below the new contents, as a full disk would stop the writes: the save fails,
  // the old file (plain or hard-linked) keeps its contents and no temporary file is left.
  orvtest::TempDir dir;
  const fs::path plain = dir / "plain.bmp", linked = dir / "linked.bmp", other = dir / "other.bmp";
  orvtest::WriteBytes(plain, Pattern(1000, 3));
  orvtest::WriteBytes(linked, Pattern(1500, 4));
  fs::create_hard_link(linked, other);
  const std::string report = InChild([&] {
    std::string failed;
    ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = {64 * 1024, 64 * 1024};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return std::string("skip: no file-size limit");
    CHILD_CHECK(!Save(plain, Pattern(200000, 9)), failed);
    CHILD_CHECK(!Save(linked, Pattern(200000, 9)), failed);
    CHILD_CHECK(!Save(dir / "new.bmp", Pattern(200000, 9)), failed);
    CHILD_CHECK(Save(dir / "small.bmp", Pattern(1000, 9)), failed);  // below the limit all is well
    return failed;
  });
  if (report.rfind("skip:", 0) == 0) GTEST_SKIP() << report;
  EXPECT_EQ(report, "");
  EXPECT_EQ(orvtest::ReadBytes(plain), Pattern(1000, 3));
  EXPECT_EQ(orvtest::ReadBytes(linked), Pattern(1500, 4));
  EXPECT_EQ(orvtest::ReadBytes(other), Pattern(1500, 4));
  EXPECT_EQ(StatOf(other).st_ino, StatOf(linked).st_ino);
  EXPECT_EQ(orvtest::ReadBytes(dir / "small.bmp"), Pattern(1000, 9));
  EXPECT_EQ(Names(dir.path()), (std::set<std::string>{"plain.bmp", "linked.bmp", "other.bmp", "small.bmp"}));
}

TEST(ReplacingFile, FullDisk) {
  // A small file system of its own (a tmpfs of 512 KB in a private mount namespace, so it needs
  // root or user namespaces): the new contents of a plain file do not fit; a hard-linked file's do
  // fit beside it but not again in place; and a save that fits still succeeds.
  orvtest::TempDir dir;
  const std::string report = InChild([&] {
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", dir.path().c_str(), "tmpfs", 0, "size=512k") != 0)
      return std::string("skip: cannot mount a small tmpfs here");
    std::string failed;
    const fs::path plain = dir / "plain.bmp", a = dir / "a.bmp", b = dir / "b.bmp";
    orvtest::WriteBytes(plain, Pattern(8000, 1));
    orvtest::WriteBytes(a, Pattern(40000, 2));
    fs::create_hard_link(a, b);
    CHILD_CHECK(!Save(plain, Pattern(600000, 3)), failed);
    CHILD_CHECK(orvtest::ReadBytes(plain) == Pattern(8000, 1), failed);
    // 300 KB beside the file and 40 KB of old contents fit; growing the file itself by 260 KB
    // does not.
    CHILD_CHECK(!Save(a, Pattern(300000, 4)), failed);
    CHILD_CHECK(orvtest::ReadBytes(a) == Pattern(40000, 2), failed);
    CHILD_CHECK(orvtest::ReadBytes(b) == Pattern(40000, 2), failed);
    CHILD_CHECK(StatOf(a).st_ino == StatOf(b).st_ino, failed);
    CHILD_CHECK(Names(dir.path()) == (std::set<std::string>{"plain.bmp", "a.bmp", "b.bmp"}), failed);
    CHILD_CHECK(Save(b, Pattern(100000, 5)), failed);
    CHILD_CHECK(orvtest::ReadBytes(a) == Pattern(100000, 5), failed);
    CHILD_CHECK(Names(dir.path()) == (std::set<std::string>{"plain.bmp", "a.bmp", "b.bmp"}), failed);
    return failed;
  });
  if (report.rfind("skip:", 0) == 0) GTEST_SKIP() << report;
  EXPECT_EQ(report, "");
}

}  // namespace
