/*
 * Tests the reader's search over a Windows-1251 document split into lines, the search-text
 * history, and the bookmark list. The bookmark tests cover additions capped at 100, deletion and
 * moving with the index to select next, the question asked before updating a bookmark opened from
 * the list, and the grid layout. Search cursors are line numbers, and a cursor of 0 starts from
 * the top.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "textreader/bookmarks.h"
#include "textreader/code_pages.h"
#include "textreader/search.h"

namespace {

// The text is written in UTF-8 so the Cyrillic literals stay readable, then converted to
// Windows-1251 before the document is built and split into lines.
TTextDoc Doc(const std::string& utf8) {
  TTextDoc doc = MakeTextDoc(Utf8ToCp1251(utf8));
  SplitLines(doc, 0);
  return doc;
}

TEST(Search, ForwardsBackwardsCursorAndBeeps) {
  const TTextDoc doc = Doc("Первая строка\r\nвторая\r\nещё ПЕРВАЯ\r\nконец");
  const std::string first = Utf8ToCp1251("первая");
  // From the top (cursor 0) the first line is found.
  TFindOutcome r = FindNext(doc, first, false, 0);
  EXPECT_EQ(r.Result, TFindResult::kFound);
  EXPECT_EQ(r.Cursor, 1);
  r = FindNext(doc, first, false, r.Cursor);
  EXPECT_EQ(r.Cursor, 3);
  // At the last occurrence: not found, the cursor stays on it.
  r = FindNext(doc, first, false, r.Cursor);
  EXPECT_EQ(r.Result, TFindResult::kNotFound);
  EXPECT_EQ(r.Cursor, 3);
  // Case-sensitive finds only the exact spelling.
  EXPECT_EQ(FindNext(doc, first, true, 0).Result, TFindResult::kNotFound);
  EXPECT_EQ(FindNext(doc, Utf8ToCp1251("ПЕРВАЯ"), true, 0).Cursor, 3);
  // Backwards.
  r = FindPrevious(doc, first, false, 3);
  EXPECT_EQ(r.Cursor, 1);
  EXPECT_EQ(FindPrevious(doc, first, false, 1).Result, TFindResult::kBeep);
  r = FindPrevious(doc, Utf8ToCp1251("конец"), false, 4);
  EXPECT_EQ(r.Result, TFindResult::kNotFound);
  EXPECT_EQ(r.Cursor, 0);
  // At the last line find next beeps.
  EXPECT_EQ(FindNext(doc, first, false, 4).Result, TFindResult::kBeep);
}

TEST(Search, HistoryKeepsTheNewestFirstWithoutRepeatingIt) {
  std::vector<std::string> h;
  RememberSearchText(h, "a");
  RememberSearchText(h, "b");
  RememberSearchText(h, "b");
  RememberSearchText(h, "a");
  RememberSearchText(h, "");
  // Only the newest entry is compared. The second "b" is dropped, the later "a" is stored again
  // behind it, and the empty text is ignored, giving {"a", "b", "a"}.
  EXPECT_EQ(h, (std::vector<std::string>{"a", "b", "a"}));
}

TBookmark Mark(const std::string& file, int top = 0) {
  TBookmark b;
  b.FileName = file;
  b.TopLine = top;
  return b;
}

TEST(Bookmarks, AddDeleteMoveAndTheLimit) {
  std::vector<TBookmark> list;
  // Each new bookmark goes to the front, so after f0..f99 the front is f99. Only the front carries
  // FromList.
  for (int i = 0; i < 100; ++i) ASSERT_TRUE(AddBookmark(list, Mark("f" + std::to_string(i))));
  EXPECT_EQ(list.front().FileName, "f99");
  EXPECT_TRUE(list.front().FromList);
  EXPECT_FALSE(list[1].FromList);
  EXPECT_FALSE(AddBookmark(list, Mark("f100")));  // the 101st is refused
  EXPECT_EQ(list.size(), 100u);
  // The return value is the index to select next. Deleting the last one, index 99, gives 98.
  // Deleting index 5 gives 5, which now holds f93 because the list runs from f99 down.
  EXPECT_EQ(DeleteBookmark(list, 99), 98);
  EXPECT_EQ(DeleteBookmark(list, 5), 5);
  EXPECT_EQ(list[5].FileName, "f93");
  // Moving the first bookmark up leaves it at 0, and moving it down returns its new index, 1.
  EXPECT_EQ(MoveBookmark(list, 0, -1), 0);
  EXPECT_EQ(MoveBookmark(list, 0, +1), 1);
  EXPECT_EQ(list[1].FileName, "f99");
  std::vector<TBookmark> one = {Mark("x")};
  // Deleting the only bookmark leaves nothing to select, so the result is -1.
  EXPECT_EQ(DeleteBookmark(one, 0), -1);
}

TEST(Bookmarks, UpdateQuestion) {
  std::vector<TBookmark> list = {Mark("a", 10), Mark("b", 20)};
  int asked = 0;
  // Each answer is a callback that counts its calls, so the test can check when a question was
  // actually asked.
  auto answer = [&](TUpdateAnswer a) {
    return [&asked, a] {
      ++asked;
      return a;
    };
  };
  // Nothing opened from the list: no question.
  EXPECT_TRUE(AskBookmarkUpdate(list, Mark("a", 99), answer(TUpdateAnswer::kYes)));
  EXPECT_EQ(asked, 0);
  // Unchanged: no question, the flag is cleared.
  MarkOpened(list, 1);
  EXPECT_TRUE(AskBookmarkUpdate(list, Mark("b", 20), answer(TUpdateAnswer::kYes)));
  EXPECT_EQ(asked, 0);
  EXPECT_FALSE(list[1].FromList);
  // Moved on, Cancel: stop, flag set again, bookmark kept.
  MarkOpened(list, 1);
  EXPECT_FALSE(AskBookmarkUpdate(list, Mark("b", 30), answer(TUpdateAnswer::kCancel)));
  EXPECT_TRUE(list[1].FromList);
  EXPECT_EQ(list[1].TopLine, 20);
  // No: continue, bookmark kept. Yes: stored.
  EXPECT_TRUE(AskBookmarkUpdate(list, Mark("b", 30), answer(TUpdateAnswer::kNo)));
  EXPECT_EQ(list[1].TopLine, 20);
  MarkOpened(list, 1);
  EXPECT_TRUE(AskBookmarkUpdate(list, Mark("b", 30), answer(TUpdateAnswer::kYes)));
  EXPECT_EQ(list[1].TopLine, 30);
  EXPECT_FALSE(list[1].FromList);
  // The questions were asked three times: Cancel, No and Yes.
  EXPECT_EQ(asked, 3);
}

TEST(BookmarkGrid, NamesColumnsAndShades) {
  // Each character counts as 10 pixels, so a width of 100 leaves room for 10 characters: seven
  // plus "...".
  auto width = [](const std::string& s) { return static_cast<int>(s.size()) * 10; };
  EXPECT_EQ(ShortenedName("/books/short.txt", 200, width), "short.txt");
  EXPECT_EQ(ShortenedName("/books/a_rather_long_name.txt", 100, width), "a_rathe...");
  EXPECT_EQ(ShortenedName("C:\\x\\abcdefgh", 10, width), "abcd...");  // never below four
  // The number and position columns get their width plus 10. The name column gets 310 because 300
  // is below 340, two thirds of 510 (600 - 30 - 60).
  const TGridColumns c = BookmarkColumns(20, 50, 300, 400, 600);
  EXPECT_EQ(c.Number, 30);
  EXPECT_EQ(c.Position, 60);
  EXPECT_EQ(c.Name, 310);  // 300 is below two thirds of 510
  EXPECT_EQ(c.Path, 410);
  // A narrow name is widened to 110, and a wide one stops at 350, two thirds of 510 plus 10.
  EXPECT_EQ(BookmarkColumns(20, 50, 60, 10, 600).Name, 110);
  EXPECT_EQ(BookmarkColumns(20, 50, 900, 10, 600).Name, 350);
  // The path column gets whatever remains: 600 - 30 - 60 - 110 = 400.
  EXPECT_EQ(BookmarkColumns(20, 50, 10, 10, 600).Path, 600 - 30 - 60 - 110);
  // The shade depends on the row index. On a 0xF0F0F0 base, row 1 gives white and row 0 gives
  // 0xECECEC. On black, row 2 gives 0x131313.
  EXPECT_EQ(BookmarkRowShade(0xF0F0F0, 1), 0xFFFFFFu);
  EXPECT_EQ(BookmarkRowShade(0xF0F0F0, 0), 0xECECECu);
  EXPECT_EQ(BookmarkRowShade(0x000000, 2), 0x131313u);
}

}  // namespace
