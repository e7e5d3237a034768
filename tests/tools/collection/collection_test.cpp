/*
 * Tests the collection table on its own, with no windows: adding entries with fitted thumbnails up
 * to a fixed capacity, deleting, moving and swapping entries by 1-based number, marks, and the
 * operation set chosen from keys and entry kinds. The tests also cover the commands that work on
 * that set, such as gathering, releasing, embedding, and removing duplicate or missing shortcuts,
 * and the text helpers for sizes, status lines, save targets and remaining time. File existence is
 * passed in as a predicate, so most tests need no real files. Each fixture test starts from an
 * empty table and default settings.
 */
#include "tools/collection/collection.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "imaging/bmp_codec.h"
#include "imaging/picture_types.h"
#include "imaging/resample.h"
#include "services/language.h"
#include "services/settings.h"
#include "tests/common/test_pictures.h"
#include "tests/common/test_support.h"

namespace {

class CollectionTest : public ::testing::Test {
 protected:
  // The tests that expect 80-wide thumbnails rely on the thumbnail box that the default settings
  // give.
  void SetUp() override {
    DeleteAllCollEntries();
    Settings() = TSettings{};
  }
  void TearDown() override { DeleteAllCollEntries(); }

  // Adds entries named by the letters of `names`; upper-case letters are picture entries.
  static void AddNamed(const std::string& names) {
    // Each letter becomes its own 4×3 entry whose file name is that letter in lower case. An
    // ASSERT inside this helper returns only from the helper, not from the calling test.
    for (char c : names) {
      TPixelBuffer p = orvtest::MakePatternPicture(4, 3);
      const bool picture = c >= 'A' && c <= 'Z';
      ASSERT_EQ(AddToCollection(p, picture, std::string(1, static_cast<char>(std::tolower(c)))),
                TAddResult::Added);
      FreePixelBuffer(p);
    }
  }
  // Rebuilds the letter string from entries 1 through CollCount, with picture entries in upper
  // case, so "AaB" reads as picture a, shortcut a, picture b. Only the first character of each
  // file name counts.
  static std::string Names() {
    std::string s;
    for (int n = 1; n <= CollCount(); ++n) {
      const colltype& e = CollEntry(n);
      s += e.IsPicture ? static_cast<char>(std::toupper(e.FileName[0])) : e.FileName[0];
    }
    return s;
  }
};

TEST(CollSizeText, Examples) {
  struct Case {
    uint64_t value;
    bool kilo1024;
    const char* text;
  } cases[] = {
      {0, true, "0      "},
      {1023, true, "1023      "},
      {1024, true, "1.0 KB"},
      {1536, true, "1.4 KB"},  // 512 div 103 = 4: truncated, not rounded
      {10 * 1024, true, "10 KB"},
      {1024 * 1024 - 1, true, "1023 KB"},
      {1024 * 1024 + 512 * 1024, true, "1.4 MB"},
      {49 * 1024 * 1024 + 1023 * 1024, true, "49.9 MB"},
      {60ull * 1024 * 1024, true, "60 MB"},
      {5000ull * 1024 * 1024, true, "5000 MB"},
      {999, false, "999      "},
      {1999, false, "1.9 KB"},
      {2500000, false, "2.5 MB"},
  };
  for (const Case& c : cases) EXPECT_EQ(CollSizeText(c.value, c.kilo1024), c.text) << c.value;
}

// A 400×100 picture fitted into the 80×60 box scales by 80/400 to 80×20, byte for byte what
// FitDown itself gives. Only the picture entry keeps its own copy of the full pixels. Its memory
// is 80·20·4 = 6400 thumbnail bytes plus 400·100·4 = 160000 picture bytes; the shortcut counts
// only the 6400.
TEST_F(CollectionTest, AddMakesTheFitDownThumbnailAndKeepsTheCallersPicture) {
  TPixelBuffer p = orvtest::MakePatternPicture(400, 100);
  ASSERT_EQ(AddToCollection(p, true, "/pics/a.bmp"), TAddResult::Added);
  ASSERT_EQ(AddToCollection(p, false, "/pics/b.bmp"), TAddResult::Added);
  TPixelBuffer expected;
  ASSERT_TRUE(FitDown(80, 60, p, expected));
  for (int n = 1; n <= 2; ++n) {
    const colltype& e = CollEntry(n);
    EXPECT_EQ(e.OrigWidth, 400);
    EXPECT_EQ(e.OrigHeight, 100);
    EXPECT_EQ(e.Marked, 0);
    ASSERT_EQ(e.Thumb.Width, 80u);
    ASSERT_EQ(e.Thumb.Height, 20u);
    EXPECT_EQ(0, std::memcmp(e.Thumb.Pixels, expected.Pixels, 80 * 20 * 4));
  }
  EXPECT_EQ(CollEntry(1).IsPicture, 1);
  EXPECT_NE(CollEntry(1).Picture.Pixels, p.Pixels);  // a copy
  EXPECT_EQ(0, std::memcmp(CollEntry(1).Picture.Pixels, p.Pixels, 400 * 100 * 4));
  EXPECT_TRUE(CollEntry(2).Picture.Empty());
  EXPECT_EQ(CollEntryMemory(1), 80u * 20 * 4 + 400u * 100 * 4);
  EXPECT_EQ(CollEntryMemory(2), 80u * 20 * 4);
  FreePixelBuffer(expected);
  FreePixelBuffer(p);

  TPixelBuffer small = orvtest::MakePatternPicture(30, 20);  // fits: copied unchanged
  ASSERT_EQ(AddToCollection(small, false, "c"), TAddResult::Added);
  EXPECT_EQ(CollEntry(3).Thumb.Width, 30u);
  EXPECT_EQ(0, std::memcmp(CollEntry(3).Thumb.Pixels, small.Pixels, 30 * 20 * 4));
  FreePixelBuffer(small);

  // An empty buffer is refused with NoPicture and leaves the count at 3.
  EXPECT_EQ(AddToCollection(TPixelBuffer{}, true, "empty"), TAddResult::NoPicture);
  EXPECT_EQ(CollCount(), 3);
}

// Scaling 3000×1 down to 80 wide would leave less than one row, so the height is kept at 1.
TEST_F(CollectionTest, AThinPictureStillGetsAThumbnail) {
  TPixelBuffer p = orvtest::MakePatternPicture(3000, 1);
  ASSERT_EQ(AddToCollection(p, false, "line"), TAddResult::Added);
  EXPECT_EQ(CollEntry(1).Thumb.Width, 80u);
  EXPECT_EQ(CollEntry(1).Thumb.Height, 1u);
  FreePixelBuffer(p);
}

// Once the table holds kCollectionCapacity entries, a further add returns Full. After entry 1 is
// deleted, the new entry lands at the last number, kCollectionCapacity.
TEST_F(CollectionTest, AnAddBeyondTheTableIsRefused) {
  TPixelBuffer p = orvtest::MakePatternPicture(1, 1);
  for (int i = 0; i < kCollectionCapacity; ++i) ASSERT_EQ(AddToCollection(p, false, "x"), TAddResult::Added);
  EXPECT_EQ(AddToCollection(p, true, "y"), TAddResult::Full);
  EXPECT_EQ(CollCount(), kCollectionCapacity);
  MoveCollEntry(kCollectionCapacity, 1);  // the scratch slot after the last entry still exists
  EXPECT_EQ(CollCount(), kCollectionCapacity);
  DeleteCollEntry(1);
  EXPECT_EQ(AddToCollection(p, true, "y"), TAddResult::Added);
  EXPECT_EQ(CollEntry(kCollectionCapacity).FileName, "y");
  FreePixelBuffer(p);
}

TEST_F(CollectionTest, ReducedShortcutThumbnailHasTheTrueSizesFitDownSize) {
  // OrigWidth takes the true 3000 width, not the reduced 375, and the thumbnail follows the true
  // ratio: 80 wide by 2000·80/3000 = 53.3, which gives 53.
  TPixelBuffer reduced = orvtest::MakePatternPicture(375, 250);  // 3000 × 2000 at 1/8
  ASSERT_EQ(AddShortcutReduced(reduced, 3000, 2000, "big.jpg"), TAddResult::Added);
  EXPECT_EQ(CollEntry(1).OrigWidth, 3000);
  EXPECT_EQ(CollEntry(1).Thumb.Width, 80u);
  EXPECT_EQ(CollEntry(1).Thumb.Height, 53u);
  EXPECT_EQ(CollEntry(1).IsPicture, 0);
  FreePixelBuffer(reduced);
}

// Numbers are 1-based, so with five entries, 0 and 6 are ignored. MoveCollEntry(4, 2) takes entry
// 4 out and inserts it at 2, turning acde into aecd. SwapCollEntries(1, 4) exchanges the two ends,
// turning aecd into deca.
TEST_F(CollectionTest, DeleteAndMove) {
  AddNamed("abcde");
  DeleteCollEntry(0);
  DeleteCollEntry(6);
  EXPECT_EQ(Names(), "abcde");
  DeleteCollEntry(2);
  EXPECT_EQ(Names(), "acde");
  MoveCollEntry(4, 2);
  EXPECT_EQ(Names(), "aecd");
  MoveCollEntry(2, 4);  // b > a: nothing
  EXPECT_EQ(Names(), "aecd");
  SwapCollEntries(1, 4);
  EXPECT_EQ(Names(), "deca");
  DeleteAllCollEntries();
  EXPECT_EQ(CollCount(), 0);
}

// In "AbCd" entries 1 and 3 are pictures, and entries 1 and 2 are marked. Shift takes every entry
// of the allowed kinds whatever the marks; Ctrl takes the marked entries of those kinds; None
// takes only the current entry, and only if its kind is allowed. A current entry of 0, or one past
// the count such as 5, gives an empty set. The return value is the set's size, and
// OperationSetEntries lists the set in ascending order.
TEST_F(CollectionTest, OperationSetByKeysAndKinds) {
  AddNamed("AbCd");  // pictures 1 and 3
  CollEntry(1).Marked = 1;
  CollEntry(2).Marked = 1;
  struct Case {
    bool pictures, shortcuts;
    TOperationKeys keys;
    int current;
    std::vector<int> set;
  } cases[] = {
      {true, true, TOperationKeys::Shift, 0, {1, 2, 3, 4}},
      {true, false, TOperationKeys::Shift, 2, {1, 3}},
      {false, true, TOperationKeys::Ctrl, 1, {2}},
      {true, true, TOperationKeys::Ctrl, 0, {1, 2}},
      {true, true, TOperationKeys::None, 3, {3}},
      {false, true, TOperationKeys::None, 3, {}},
      {true, true, TOperationKeys::None, 0, {}},
      {true, true, TOperationKeys::None, 5, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SelectOperationSet(c.pictures, c.shortcuts, c.keys, c.current), static_cast<int>(c.set.size()));
    EXPECT_EQ(OperationSetEntries(), c.set);
  }
}

// Gathering moves the set's entries to the front in their own order, and the others keep their
// relative order: abcde with b and d marked becomes bdace. An empty set, or a set holding the
// whole table, leaves the order unchanged.
TEST_F(CollectionTest, GatheringMovesTheSetToTheFrontInOrder) {
  AddNamed("abcde");
  CollEntry(2).Marked = 1;
  CollEntry(4).Marked = 1;
  SelectOperationSet(true, true, TOperationKeys::Ctrl, 0);
  GatherSet();
  EXPECT_EQ(Names(), "bdace");

  SelectOperationSet(true, true, TOperationKeys::Ctrl, 0);  // nothing marked now: empty set
  UnmarkAll();
  SelectOperationSet(true, true, TOperationKeys::Ctrl, 0);
  GatherSet();
  EXPECT_EQ(Names(), "bdace");
  SelectOperationSet(true, true, TOperationKeys::Shift, 0);  // the whole table
  GatherSet();
  EXPECT_EQ(Names(), "bdace");
}

TEST_F(CollectionTest, MarksUnmarkAndInvert) {
  AddNamed("abc");
  CollEntry(2).Marked = 1;
  EXPECT_EQ(CountMarked(), 1);
  // Inverting flips each mark, so entries 1 and 3 become marked and entry 2 unmarked.
  InvertMarks();
  EXPECT_EQ(CollEntry(1).Marked + CollEntry(3).Marked, 2);
  EXPECT_EQ(CollEntry(2).Marked, 0);
  UnmarkAll();
  EXPECT_EQ(CountMarked(), 0);
}

// A shortcut is removed when an earlier shortcut has the same file name. Pictures are never
// removed and never count as duplicates. So "AaBaAb" loses only the second shortcut a, and
// shortcut b stays even though picture B exists.
TEST_F(CollectionTest, DuplicateShortcutsGoPicturesStay) {
  AddNamed("abaa");
  RemoveDuplicateShortcuts();
  EXPECT_EQ(Names(), "ab");
  DeleteAllCollEntries();
  AddNamed("AaBaAb");
  RemoveDuplicateShortcuts();
  EXPECT_EQ(Names(), "AaBAb");
}

TEST_F(CollectionTest, MissingShortcutsAreRemoved) {
  AddNamed("aBcd");
  // Only "c" is reported to exist, so shortcuts a and d go. Picture B stays, because pictures are
  // not checked.
  RemoveMissingShortcuts([](const std::string& f) { return f == "c"; });
  EXPECT_EQ(Names(), "Bc");
}

TEST_F(CollectionTest, ReleasingKeepsPicturesWithoutAFile) {
  AddNamed("AB");
  TPixelBuffer p = orvtest::MakePatternPicture(8, 8);
  ASSERT_EQ(AddToCollection(p, true, kClipboardName), TAddResult::Added);
  FreePixelBuffer(p);
  // Releasing turns each picture entry of the set into a shortcut when its file exists, which
  // frees its picture pixels. Entry b has no file, and the clipboard entry is never seen as a
  // file, so both stay pictures. That gives "aBC", where C is the clipboard entry.
  SelectOperationSet(true, false, TOperationKeys::Shift, 0);
  ReleaseSet([](const std::string& f) { return f == "a"; });
  EXPECT_EQ(Names(), "aBC");
  EXPECT_TRUE(CollEntry(1).Picture.Empty());
  EXPECT_EQ(CollEntry(3).FileName, kClipboardName);
  EXPECT_EQ(CollEntry(3).IsPicture, 1);
  // "clipboard" never counts as an existing file, even when one lies in the working folder.
  EXPECT_FALSE(CollFileExists(kClipboardName));
}

TEST_F(CollectionTest, EmbeddingSkipsAVanishedFileAndKeepsPlaces) {
  AddNamed("abcd");
  CollEntry(3).Marked = 1;
  // Shift with only shortcuts allowed takes all four; d is then taken out of the set by hand.
  // EmbedCandidates returns the files of the set that exist, so b is skipped. PlaceEmbedded then
  // moves each picture added after `before` into the place of its shortcut, and entry 3 keeps its
  // mark.
  SelectOperationSet(false, true, TOperationKeys::Shift, 0);
  CollEntry(4).InOperation = 0;  // d stays out of the set
  auto exists = [](const std::string& f) { return f != "b"; };
  const std::vector<std::string> files = EmbedCandidates(exists);
  ASSERT_EQ(files, (std::vector<std::string>{"a", "c"}));
  const int before = CollCount();
  for (const std::string& f : files) {  // what the add dialog does
    TPixelBuffer p = orvtest::MakePatternPicture(5, 5);
    ASSERT_EQ(AddToCollection(p, true, f), TAddResult::Added);
    FreePixelBuffer(p);
  }
  PlaceEmbedded(before, exists);
  EXPECT_EQ(Names(), "AbCd");
  EXPECT_EQ(CollEntry(3).Marked, 1);
  EXPECT_EQ(CollEntry(1).Picture.Width, 5u);
}

TEST_F(CollectionTest, EmbeddingAFileTheDialogCouldNotAddLeavesTheShortcut) {
  AddNamed("ab");
  SelectOperationSet(false, true, TOperationKeys::Shift, 0);
  auto exists = [](const std::string&) { return true; };
  const int before = CollCount();
  TPixelBuffer p = orvtest::MakePatternPicture(5, 5);
  // Only b's picture was added. It replaces shortcut b, and shortcut a stays where it was.
  ASSERT_EQ(AddToCollection(p, true, "b"), TAddResult::Added);  // "a" failed to load
  FreePixelBuffer(p);
  PlaceEmbedded(before, exists);
  EXPECT_EQ(Names(), "aB");
}

TEST_F(CollectionTest, PictureOfAnEntryAndItsOwner) {
  orvtest::TempDir dir;
  TPixelBuffer p = orvtest::MakePatternPicture(6, 4);
  const std::string file = (dir / "s.bmp").string();
  ASSERT_EQ(WriteBmp24(file, p), 0);
  ASSERT_EQ(AddToCollection(p, true, "pic"), TAddResult::Added);
  ASSERT_EQ(AddToCollection(p, false, file), TAddResult::Added);
  FreePixelBuffer(p);

  // For a picture entry the entry's own pixels come back with owned false, so the caller must not
  // free them. For a shortcut the file is loaded into a new buffer with owned true, and the caller
  // frees it. A number past the count returns false.
  TPixelBuffer got;
  bool owned = true;
  ASSERT_TRUE(GetCollPicture(1, got, owned));
  EXPECT_FALSE(owned);
  EXPECT_EQ(got.Pixels, CollEntry(1).Picture.Pixels);
  ASSERT_TRUE(GetCollPicture(2, got, owned));
  EXPECT_TRUE(owned);
  EXPECT_EQ(got.Width, 6u);
  EXPECT_NE(got.Pixels, CollEntry(2).Thumb.Pixels);
  FreePixelBuffer(got);
  EXPECT_FALSE(GetCollPicture(3, got, owned));
}

TEST_F(CollectionTest, RefitAfterTheThumbnailBoxChanges) {
  TPixelBuffer p = orvtest::MakePatternPicture(400, 300);
  ASSERT_EQ(AddToCollection(p, true, "a"), TAddResult::Added);
  ASSERT_EQ(AddToCollection(p, false, "b"), TAddResult::Added);
  FreePixelBuffer(p);
  // Fitting 400×300 into 40×40 gives 40×30. Raising the box to 200×200 rebuilds the picture entry
  // from its stored picture at 200×150. The shortcut has no full picture, so it cannot grow and
  // returns false. A refit that would change nothing also returns false.
  EXPECT_TRUE(RefitThumb(1, 40, 40));  // lowered: both shrink
  EXPECT_TRUE(RefitThumb(2, 40, 40));
  EXPECT_EQ(CollEntry(2).Thumb.Width, 40u);
  EXPECT_EQ(CollEntry(2).Thumb.Height, 30u);
  EXPECT_TRUE(RefitThumb(1, 200, 200));  // raised: the picture entry is made again from its picture
  EXPECT_EQ(CollEntry(1).Thumb.Width, 200u);
  EXPECT_FALSE(RefitThumb(2, 200, 200));  // shortcuts are never enlarged
  EXPECT_EQ(CollEntry(2).Thumb.Width, 40u);
  EXPECT_FALSE(RefitThumb(1, 200, 200));  // nothing to do the second time
}

TEST_F(CollectionTest, StatusTexts) {
  LanguageTable().Clear();
  LanguageTable().LoadBytes(
      "#800=Marked: \"\n#801=pictures: \"\n#802=shortcuts: \"\n#803=Total: \"\n#804=picture\n"
      "#805=shortcut\n#806=|Hint.\n#807=Collection\n#808= - entries: \"\n");
  TSettings& s = Settings();
  s.ThumbWidth = 10;
  s.ThumbHeight = 10;
  // The picture entry holds the 400 thumbnail bytes plus 16·16·4 = 1024 picture bytes, which is
  // 1424, shown as "1.3 KB" (400 div 103 = 3). Both entries together hold 1824, shown as "1.7 KB".
  // The entry line gives the name in lower case, Cyrillic letters included, and the full path
  // unchanged.
  TPixelBuffer p = orvtest::MakePatternPicture(16, 16);  // thumbnail 10 × 10 = 400 bytes
  ASSERT_EQ(AddToCollection(p, true, "/pics/ЁЖ Summer.JPG"), TAddResult::Added);
  ASSERT_EQ(AddToCollection(p, false, "/pics/b.jpg"), TAddResult::Added);
  FreePixelBuffer(p);

  TCollStatus st = CollStatusTexts(1);
  EXPECT_EQ(st.EntryLine, "\"ёж summer.jpg\"  (16x16)   picture (1.3 KB)   \"/pics/ЁЖ Summer.JPG\"");
  EXPECT_EQ(st.SummaryLine, "Total: 1.7 KB");
  EXPECT_EQ(st.Hint, st.EntryLine + "\nTotal: 1.7 KB\nHint.");
  EXPECT_EQ(st.Caption, "Collection - entries: 2");

  CollEntry(1).Marked = 1;
  CollEntry(2).Marked = 1;
  // With no current entry the entry line is empty, and the summary gives the marked count and size
  // of each kind. The 400 bytes are below one kilo, so they are padded with spaces.
  st = CollStatusTexts(0);
  EXPECT_EQ(st.EntryLine, "");
  EXPECT_EQ(st.SummaryLine, "Marked: pictures: 1 (1.3 KB) shortcuts: 1 (400      )    Total: 1.7 KB");
  EXPECT_EQ(st.Hint, st.SummaryLine + "\nHint.");
  DeleteAllCollEntries();
  // With no entries the caption drops the count part altogether.
  EXPECT_EQ(CollStatusTexts(1).Caption, "Collection");
  LanguageTable().Clear();
}

}  // namespace

namespace {

TEST(CollSaveTarget, NamesByChosenType) {
  struct Case {
    const char* fileName;
    int type;
    const char* path;
    int saveType;
  } cases[] = {
      {"clipboard", 0, "/out/clipboard.bmp", kBmpSaveType},
      {"/pics/a.JPEG", 0, "/out/a.JPEG", kJpegSaveType},
      {"/pics/a.jpg", 0, "/out/a.jpg", kJpegSaveType},
      {"/pics/b.bmp", 0, "/out/b.bmp", kBmpSaveType},
      {"/pics/c.gif", 0, "/out/c.bmp", kBmpSaveType},
      {"/pics/v.1/d", 0, "/out/d.bmp", kBmpSaveType},
      {"/pics/b.bmp", kJpegSaveType, "/out/b.jpg", kJpegSaveType},
      {"clipboard", kJpegSaveType, "/out/clipboard.jpg", kJpegSaveType},
  };
  for (const Case& c : cases) {
    // With type 0, a name ending in .jpg or .JPEG keeps its extension and gets the JPEG type;
    // anything else gets .bmp. A chosen type replaces the extension. The dot in the folder "v.1"
    // is not taken as an extension.
    const TSaveTarget t = CollSaveTarget("/out/", c.fileName, c.type);
    EXPECT_EQ(t.Path, c.path) << c.fileName;
    EXPECT_EQ(t.SaveType, c.saveType) << c.fileName;
  }
}

}  // namespace

namespace {

TEST(RemainingTimeText, Forms) {
  struct Case {
    int64_t elapsed;
    int i, total;
    const char* text;
  } cases[] = {
      {0, 0, 1, "0:00"},       {1000, 0, 10, "0:09"},        {2000, 1, 62, "1:00"},
      {5000, 4, 726, "12:01"}, {1000, 0, 3602, "1:00:01"},   {999, 0, 2, "0:00"},
      {100000, 9, 10, "0:00"}, {3600000, 0, 11, "10:00:00"},
  };
  // The remaining time is elapsed/(i+1)·(total−i−1) milliseconds, with seconds truncated. For 5000
  // ms at i 4 of 726 that is 1000·721 ms, shown as "12:01". Hours appear only from one hour on, as
  // in 3600 s·10 = "10:00:00".
  for (const Case& c : cases) EXPECT_EQ(RemainingTimeText(c.elapsed, c.i, c.total), c.text) << c.elapsed;
}

}  // namespace
