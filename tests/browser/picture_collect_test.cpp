/*
 * Tests CollectPictures on a temporary folder tree of pictures, text files and nested folders,
 * listed, filtered and sorted by name in SetUp. Each test marks entries selected by name and
 * compares the collected paths, relative to the root, against an expected order. A progress object
 * that cancels after a set number of folder scans checks cancelling, and a symbolic link back to
 * the root checks that the walk still ends. ShortenFolder is checked on its own.
 */
#include "browser/picture_collect.h"

#include <gtest/gtest.h>

#include <fstream>

#include "tests/common/test_support.h"

namespace fs = std::filesystem;

namespace {

class CollectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Every file holds the same single byte, so only the name can tell c.txt and note.txt apart
    // from the pictures.
    for (const char* d : {"sub1", "sub1/deep", "sub2"}) fs::create_directory(root / d);
    for (const char* f : {"a.jpg", "b.bmp", "c.txt", "sub1/z.jpg", "sub1/y.JPG", "sub1/note.txt",
                          "sub1/deep/x.bmp", "sub2/w.jpg"})
      std::ofstream(root / f) << "x";
    // The order of these steps matters: the list is filled, then filtered, then sorted by name,
    // and the expected orders below follow from that sort.
    list_.SortKey = kSortByName;
    ListFolder(list_, Root());
    FilterList(list_);
    SortList(list_);
  }
  std::string Root() const { return root.path().string() + "/"; }
  // Matches by entry name, so ".." and folder names such as "sub1" are selected the same way as
  // files.
  void Select(const std::string& name) {
    for (auto& e : list_.Entries)
      if (e.Sr.Name == name) e.Selected = 1;
  }
  std::vector<std::string> Relative(const TPictureList& l) const {
    std::vector<std::string> out;
    // Root() ends in "/", so ".../sub1/y.JPG" becomes "sub1/y.JPG"; every collected path must
    // begin with Root().
    for (const auto& p : l.Paths) out.push_back(p.substr(Root().size()));
    return out;
  }
  orvtest::TempDir root;
  FileList list_;
};

// Cancelled turns true once Scans reaches CancelAfter; with the default of 1, it cancels right
// after the first folder is announced.
struct Cancelling : TCollectProgress {
  int Scans = 0;
  int CancelAfter = 1;
  bool Cancelled() override { return Scans >= CancelAfter; }
  void Scanning(const std::string&) override { ++Scans; }
};

}  // namespace

TEST_F(CollectTest, OneSelectedFolderIsWalkedRecursivelyInSortOrder) {
  Select("sub1");
  auto l = CollectPictures(list_, true, "");
  // y.JPG comes before z.jpg despite the upper-case extension, and sub1's own files come before
  // the pictures of its subfolder deep.
  EXPECT_EQ(Relative(l), (std::vector<std::string>{"sub1/y.JPG", "sub1/z.jpg", "sub1/deep/x.bmp"}));
}

TEST_F(CollectTest, ParentAloneCollectsTheListedFolderOnly) {
  // ".." alone gives the listed folder's own pictures; sub1 and sub2 are not entered.
  Select("..");
  auto l = CollectPictures(list_, true, "");
  EXPECT_EQ(Relative(l), (std::vector<std::string>{"a.jpg", "b.bmp"}));
}

TEST_F(CollectTest, OneFileGivesTheWholeFolderToTheViewerButItselfToTheCollection) {
  Select("b.bmp");
  // The third argument names the current file: the viewer gets the whole folder with StartIndex at
  // that file's position (a.jpg is 0, b.bmp is 1), while the collection gets that file alone.
  auto viewer = CollectPictures(list_, true, Root() + "b.bmp");
  EXPECT_EQ(Relative(viewer), (std::vector<std::string>{"a.jpg", "b.bmp"}));
  EXPECT_EQ(viewer.StartIndex, 1);
  auto coll = CollectPictures(list_, false, Root() + "b.bmp");
  EXPECT_EQ(Relative(coll), (std::vector<std::string>{"b.bmp"}));
  EXPECT_EQ(coll.StartIndex, 0);
}

TEST_F(CollectTest, SeveralSelectedEntriesMixFilesAndFolders) {
  Select("a.jpg");
  Select("sub2");
  auto l = CollectPictures(list_, true, "");
  // Folders come first in the list, so sub2 is walked before a.jpg is reached.
  EXPECT_EQ(Relative(l), (std::vector<std::string>{"sub2/w.jpg", "a.jpg"}));
  // Nothing selected: the list's own pictures, no folder entered.
  for (auto& e : list_.Entries) e.Selected = 0;
  EXPECT_EQ(Relative(CollectPictures(list_, true, "")), (std::vector<std::string>{"a.jpg", "b.bmp"}));
}

TEST_F(CollectTest, CancelStopsBeforeTheNextFolderAndLinksDoNotLoop) {
  // The link makes sub1/deep/back lead to the root, which contains sub1 again, a cycle.
  fs::create_directory_symlink(root.path(), root / "sub1/deep/back");
  Select("sub1");
  Cancelling stopAfterOne;
  auto l = CollectPictures(list_, true, "", &stopAfterOne);
  EXPECT_TRUE(l.Cancelled);
  // One Scanning call (sub1) reaches CancelAfter, so only sub1's direct pictures are collected and
  // deep is never read.
  EXPECT_EQ(Relative(l), (std::vector<std::string>{"sub1/y.JPG", "sub1/z.jpg"}));
  // Without cancelling, the link back to the root is walked once and the walk ends.
  auto all = CollectPictures(list_, true, "");
  EXPECT_FALSE(all.Cancelled);
  // A loose bound: a walk that followed the cycle again and again would exceed it.
  EXPECT_LT(all.Paths.size(), 20u);
}

TEST(ShortenFolder, KeepsTheHeadAndTheTail) {
  EXPECT_EQ(ShortenFolder("/home/u/p/", 40), "/home/u/p/");
  // The 32-character path does not fit in 24, so the middle folders become "..." and the result is
  // 22 characters; the 10-character path fits in 40 and is unchanged.
  EXPECT_EQ(ShortenFolder("/home/user/pictures/2004/summer/", 24), "/home/.../2004/summer/");
}
