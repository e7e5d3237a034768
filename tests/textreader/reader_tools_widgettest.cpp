// The reader's tool windows driven through keys and clicks: the table of contents and its jump,
// search with find next and previous, bookmarks (the limit, a deleted file, Cancel on close) and
// the one-line editor's room.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <functional>

#include "platform/message_box.h"
#include "platform/registry.h"
#include "services/language.h"
#include "services/ui/window_services.h"
#include "tests/common/test_support.h"
#include "textreader/code_pages.h"
#include "textreader/line_ops.h"
#include "textreader/ui/page_view.h"
#include "textreader/ui/reader_tools.h"
#include "textreader/ui/reader_window.h"

namespace {

namespace fs = std::filesystem;

void EnsureApp() {
  if (QCoreApplication::instance() != nullptr) return;
  static int argc = 1;
  static char name[] = "textreader_reader_tools_widgettest";
  static char* argv[] = {name, nullptr};
  new QApplication(argc, argv);
}

// Runs `act` on the next modal window other than `owner` once it is up.
void OnModal(QWidget* owner, std::function<void(QWidget*)> act) {
  auto tries = std::make_shared<int>(0);
  auto poll = std::make_shared<std::function<void()>>();
  *poll = [owner, act, tries, poll] {
    QWidget* w = QApplication::activeModalWidget();
    if (w && w != owner && w->isVisible()) {
      act(w);
      return;
    }
    if (++*tries < 200) QTimer::singleShot(10, *poll);
  };
  QTimer::singleShot(10, *poll);
}

class ReaderTools : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureApp();
    platform::Registry::SetRootForTesting(QString::fromStdString(registry_.path().string()));
    LanguageTable().Clear();
    platform::SetMessageBoxHandler([this](const QString&, const QString& text, unsigned) {
      boxes_ << text;
      return answer_;
    });
  }
  void TearDown() override {
    platform::SetMessageBoxHandler({});
    platform::Registry::SetRootForTesting(QString());
  }
  void Show(TFormM& form) {
    form.show();
    QApplication::setActiveWindow(&form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  }
  // After a modal window the reader is made the active window again before the next key.
  void Key(TFormM& form, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QApplication::setActiveWindow(&form);
    EXPECT_TRUE(QTest::qWaitForWindowActive(&form));
    QTest::keyClick(&form, key, mods);
  }
  void Load(TFormM& form, const std::string& utf8) {
    form.Reader.OpenBytes(Utf8ToCp1251(utf8), TTextFileType::kPlain, false);
    form.HasDocument = true;
    form.Page->SetDocument(&form.Reader.Doc);
    form.Page->DocumentLoaded(false);
  }
  orvtest::TempDir registry_;
  orvtest::TempDir files_;
  QStringList boxes_;
  int answer_ = platform::IDYES;
};

TEST_F(ReaderTools, ContentsListsHeadingsMarksThePlaceAndJumps) {
  TFormM form;
  std::string text;
  for (int ch = 1; ch <= 3; ++ch) {
    text += "Глава " + std::to_string(ch) + "\r\n\r\n";
    for (int i = 0; i < 60; ++i) text += "строка текста\r\n";
  }
  Load(form, text);
  Show(form);
  std::vector<std::string> listed;
  int selected = -1;
  OnModal(&form, [&](QWidget* w) {
    auto* ogl = qobject_cast<TFormOgl*>(w);
    ASSERT_NE(ogl, nullptr);
    QTRY_VERIFY(ogl->ListB1->count() == 3);
    for (int i = 0; i < 3; ++i) listed.push_back(ogl->ListB1->item(i)->text().toStdString());
    selected = ogl->ListB1->currentRow();
    QTest::keyClick(ogl->ListB1, Qt::Key_Down);
    QTest::keyClick(ogl->ListB1, Qt::Key_Down);
    QTest::keyClick(ogl->ListB1, Qt::Key_Return);
  });
  Key(form, Qt::Key_Z, Qt::AltModifier);
  ASSERT_EQ(listed.size(), 3u);
  EXPECT_EQ(listed[0], std::string(" Глава 1") + kContentsArrow);  // the view is at the top
  EXPECT_EQ(listed[2], " Глава 3");
  EXPECT_EQ(selected, 0);
  EXPECT_EQ(form.Page->TopLine(), 124);  // "Глава 3" (line 125) is the first line shown
  form.close();
}

TEST_F(ReaderTools, FindNextAndPrevious) {
  TFormM form;
  Load(form, "wanted word\r\nother\r\nagain Wanted\r\nend");
  Show(form);
  OnModal(&form, [](QWidget* w) {
    auto* sch = qobject_cast<TFormSch*>(w);
    ASSERT_NE(sch, nullptr);
    sch->ComboBox1->lineEdit()->clear();
    QTest::keyClicks(sch->ComboBox1->lineEdit(), QStringLiteral("WANTED"));
    QTest::keyClick(sch->ComboBox1->lineEdit(), Qt::Key_Return);
  });
  Key(form, Qt::Key_F7);
  EXPECT_EQ(form.Page->SelectionFirst(), 1);  // present in line 1 with the view at the top
  EXPECT_EQ(form.Page->SelectionLast(), 1);
  Key(form, Qt::Key_F3);
  EXPECT_EQ(form.Page->SelectionFirst(), 3);
  EXPECT_TRUE(boxes_.isEmpty());
  Key(form, Qt::Key_F3);  // the last occurrence: not found, the selection stays
  EXPECT_EQ(boxes_.size(), 1);
  EXPECT_EQ(form.Page->SelectionFirst(), 3);
  Key(form, Qt::Key_F2);
  EXPECT_EQ(form.Page->SelectionFirst(), 1);
  Key(form, Qt::Key_F2);  // from line 1: a beep, no message
  EXPECT_EQ(boxes_.size(), 1);
  EXPECT_EQ(form.Page->SelectionFirst(), 1);
  ASSERT_FALSE(ReaderSearch().History.empty());
  EXPECT_EQ(ReaderSearch().History.front(), "WANTED");
  form.close();
}

TEST_F(ReaderTools, BookmarksLimitDeletedFileAndCancelOnClose) {
  const fs::path book = files_ / "book.txt";
  {
    std::string text;
    for (int i = 0; i < 300; ++i) text += "line " + std::to_string(i) + "\r\n";
    orvtest::WriteBytes(book, std::vector<uint8_t>(text.begin(), text.end()));
  }
  auto form = std::make_unique<TFormM>();
  ASSERT_TRUE(form->OpenFile(QString::fromStdString(book.string()), false));
  Show(*form);
  // Add through the window: row 1 is the new bookmark.
  OnModal(form.get(), [](QWidget* w) {
    auto* z = qobject_cast<TFormZ*>(w);
    ASSERT_NE(z, nullptr);
    ASSERT_TRUE(z->But2->isEnabled());
    QTest::mouseClick(z->But2, Qt::LeftButton);
    EXPECT_EQ(z->Grid1->rowCount(), 1);
    z->reject();
  });
  Key(*form, Qt::Key_F6);
  ASSERT_EQ(form->Config.Bookmarks.size(), 1u);
  EXPECT_EQ(form->Config.Bookmarks[0].FileName, book.string());

  // A bookmark whose file was deleted: the warning, and the window stays open.
  TBookmark gone = form->Config.Bookmarks[0];
  gone.FileName = (files_ / "deleted.txt").string();
  gone.FromList = false;
  form->Config.Bookmarks.insert(form->Config.Bookmarks.begin(), gone);
  bool stillOpen = false;
  OnModal(form.get(), [&](QWidget* w) {
    auto* z = qobject_cast<TFormZ*>(w);
    ASSERT_NE(z, nullptr);
    z->Grid1->setCurrentCell(0, 0);
    QTest::keyClick(z->Grid1, Qt::Key_Return);
    stillOpen = z->isVisible();
    // Open the real one instead.
    z->Grid1->setCurrentCell(1, 0);
    QTest::mouseClick(z->But1, Qt::LeftButton);
  });
  Key(*form, Qt::Key_F6);
  EXPECT_TRUE(stillOpen);
  ASSERT_EQ(boxes_.size(), 1);
  EXPECT_TRUE(form->Config.Bookmarks[1].FromList);

  // Move on, then close: the update question; Cancel keeps the reader open.
  form->Page->SetTopLine(40);
  answer_ = platform::IDCANCEL;
  form->close();
  EXPECT_EQ(boxes_.size(), 2);
  EXPECT_TRUE(form->isVisible());
  answer_ = platform::IDYES;
  form->close();
  EXPECT_FALSE(form->isVisible());
  EXPECT_EQ(form->Config.Bookmarks[1].TopLine, 40);

  // The 101st bookmark is refused.
  TFormM full;
  ASSERT_TRUE(full.OpenFile(QString::fromStdString(book.string()), false));
  full.Config.Bookmarks.assign(kMaxBookmarks, TBookmark{});
  Show(full);
  OnModal(&full, [](QWidget* w) {
    auto* z = qobject_cast<TFormZ*>(w);
    ASSERT_NE(z, nullptr);
    QTest::mouseClick(z->But2, Qt::LeftButton);
    z->reject();
  });
  Key(full, Qt::Key_F6);
  EXPECT_EQ(full.Config.Bookmarks.size(), kMaxBookmarks);
  full.Config.Bookmarks.clear();
  full.close();
}

TEST_F(ReaderTools, LineEditorCutsTheTextToTheRoom) {
  TFormM form;
  Load(form, "short\r\na much longer line of text\r\nend");
  Show(form);
  form.Page->SetSelection(1, 1);
  int room = 0;
  OnModal(&form, [&](QWidget* w) {
    auto* st = qobject_cast<TFormSt*>(w);
    ASSERT_NE(st, nullptr);
    room = st->Edit1->maxLength();
    st->Edit1->clear();
    QTest::keyClicks(st->Edit1, QString(60, 'x'));
    QTest::keyClick(st->Edit1, Qt::Key_Return);
  });
  Key(form, Qt::Key_E, Qt::AltModifier);
  // The line had room for 7 bytes, was given room for the longest line (26), and took that much.
  EXPECT_EQ(room, 26);
  EXPECT_EQ(form.Reader.Doc.Line(1), std::string(26, 'x'));
  EXPECT_EQ(form.Reader.Doc.Line(2), "a much longer line of text");
  EXPECT_EQ(form.Reader.Doc.Line(3), "end");
  // Two lines selected: the line editor does not open (a beep).
  form.Page->SetSelection(1, 2);
  form.EditLine1->trigger();
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  // A line operation through the menu item: lower case.
  form.Page->SetSelection(2, 3);
  ReplaceLines(form.Reader.Doc, 3, {Utf8ToCp1251("КОНЕЦ")});
  form.OtherOp[7]->trigger();
  EXPECT_EQ(Cp1251ToUtf8(std::string(form.Reader.Doc.Line(3))), "конец");
  form.close();
}

TEST_F(ReaderTools, FullTextEditorAppliesOrAsksBeforeDroppingChanges) {
  TFormM form;
  Load(form, "one\r\ntwo");
  Show(form);
  // Typing and closing: message 130; No stays in the editor, Yes leaves without applying.
  int asked = 0;
  OnModal(&form, [&](QWidget* w) {
    auto* ed = qobject_cast<TFormEd*>(w);
    ASSERT_NE(ed, nullptr);
    EXPECT_FALSE(ed->Apply1->isEnabled());  // nothing changed yet
    QTest::keyClick(ed->Memo1, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(ed->Memo1, "X");
    answer_ = platform::IDNO;
    QTest::keyClick(ed, Qt::Key_Escape);
    asked = static_cast<int>(boxes_.size());
    EXPECT_TRUE(ed->isVisible());
    answer_ = platform::IDYES;
    QTest::keyClick(ed, Qt::Key_Escape);
  });
  form.EditAll1->trigger();
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(boxes_.size(), 2);
  EXPECT_EQ(form.Reader.Doc.Line(2), "two");
  // Apply replaces the document, split into lines again.
  OnModal(&form, [&](QWidget* w) {
    auto* ed = qobject_cast<TFormEd*>(w);
    ASSERT_NE(ed, nullptr);
    QTest::keyClick(ed->Memo1, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(ed->Memo1, Qt::Key_Return);
    QTest::keyClicks(ed->Memo1, "three");
    ASSERT_TRUE(ed->Apply1->isEnabled());
    ed->Apply1->trigger();
  });
  form.EditAll1->trigger();
  ASSERT_EQ(form.Reader.Doc.Count(), 3u);
  EXPECT_EQ(form.Reader.Doc.Line(3), "three");
  EXPECT_EQ(boxes_.size(), 2);
  form.close();
}

// Both language files of the plug-in hold the texts and captions of the tool windows.
TEST_F(ReaderTools, LanguageFilesCarryTheToolTexts) {
  for (const char* file : {"RUV_English.lng", "RUV_Russian.lng"}) {
    LanguageTable().Clear();
    ASSERT_TRUE(LanguageTable().LoadFile(std::string(ORV_SOURCE_DIR "/lang/") + file)) << file;
    for (int n : {49, 80, 130}) EXPECT_FALSE(LangQ(n).isEmpty()) << file << " " << n;
    EXPECT_TRUE(LangPluralQ(50, 26).contains(QStringLiteral("26"))) << file;
    std::vector<TBookmark> none;
    TFormZ z(nullptr, none);
    EXPECT_FALSE(z.windowTitle().isEmpty());
    TFormM form;
    ApplyLanguageToForm(&form);
    for (QAction* a : {form.Find1, form.FindNext1, form.OtherOp[0], form.OtherOp[11]})
      EXPECT_FALSE(a->text().isEmpty()) << file;
  }
  LanguageTable().Clear();
  ASSERT_TRUE(LanguageTable().LoadFile(ORV_SOURCE_DIR "/lang/RUV_English.lng"));
  std::vector<TBookmark> none;
  TFormZ z(nullptr, none);
  EXPECT_EQ(z.But2->text(), QStringLiteral("Add"));
  TFormM form;
  ApplyLanguageToForm(&form);
  EXPECT_EQ(form.FindNext1->text(), QStringLiteral("Find next"));
  LanguageTable().Clear();
}

}  // namespace
