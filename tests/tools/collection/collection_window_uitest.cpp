/*
 * Drives the collection window through real mouse and key events on its DrGrid, and the add dialog
 * on its own. The fixture sets a 40×30 thumbnail box in a 3×3 grid, and Open adds numbered
 * shortcuts and shows the window. Entries are addressed by 1-based number and mapped to grid cells
 * row by row. The hooks ViewerRunner, ChooseFiles, ChooseFolder and ChooseType take the place of
 * the viewer and the file dialogs, and WhenModal answers each modal dialog that opens. The tests
 * check layout, moving entries, marking, viewing, saving, embedding, adding files, file operations
 * and pick mode.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QToolButton>
#include <filesystem>

#include "browser/ui/viewer.h"
#include "imaging/bmp_codec.h"
#include "imaging/picture_io.h"
#include "imaging/picture_types.h"
#include "platform/message_box.h"
#include "services/settings.h"
#include "tests/common/gui_app.h"
#include "tests/common/test_pictures.h"
#include "tests/common/test_support.h"
#include "tools/collection/ui/add_dialog.h"
#include "tools/collection/ui/collection_window.h"
#include "tools/compare/ui/compare_window.h"
#include "services/ui/picture_dialogs.h"
#include "tests/common/when_modal.h"

namespace {

class CollectionWindowTest : public ::testing::Test {
 protected:
  // Settings are reset before the grid values are applied; Open then asserts that the grid really
  // has three columns.
  void SetUp() override {
    orvtest::GuiApp();
    DeleteAllCollEntries();
    InstallCollection();
    Settings() = TSettings{};
    Settings().ThumbWidth = 40;
    Settings().ThumbHeight = 30;
    Settings().ThumbColumns = 3;
    Settings().ThumbRows = 3;
  }
  void TearDown() override {
    // Clears the viewer hook, whose lambdas hold references to the test's local variables, before
    // the window is closed and deleted.
    form_->ViewerRunner = nullptr;
    form_->close();
    delete form_;
    DeleteAllCollEntries();
  }

  // Entries named "1".."n", shortcuts, then the window shown.
  void Open(int n) {
    for (int i = 1; i <= n; ++i) {
      // Entry i gets a (20+i)×(10+i) picture and the file name i, so Names joins the entries'
      // digits.
      TPixelBuffer p = orvtest::MakePatternPicture(20 + i, 10 + i);
      ASSERT_EQ(AddToCollection(p, false, std::to_string(i)), TAddResult::Added);
      FreePixelBuffer(p);
    }
    form_ = new TFormColl();
    form_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form_));
    ASSERT_EQ(form_->DrGrid->ColCount(), 3);
  }
  QPoint CellCentre(int n) const {
    const int columns = form_->DrGrid->ColCount();
    // Entry n sits at row (n−1)/columns and column (n−1)%columns; with 3 columns, entry 7 is at
    // row 2, column 0.
    return form_->DrGrid->CellRect((n - 1) / columns, (n - 1) % columns).center();
  }
  void Click(int n, Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers keys = {}) {
    // Clicks go to the grid's viewport, at the centre of the cell.
    QTest::mouseClick(form_->DrGrid->viewport(), button, keys, CellCentre(n));
  }
  static std::string Names() {
    std::string s;
    for (int n = 1; n <= CollCount(); ++n) s += CollEntry(n).FileName;
    return s;
  }

  TFormColl* form_ = nullptr;
};

TEST_F(CollectionWindowTest, SevenEntriesInThreeColumnsMakeThreeRows) {
  Open(7);
  // Seven entries in three columns need three rows. Cell 8 exists in the grid but lies past the
  // last entry, so clicking it leaves no current entry. Escape closes the window and the
  // collection.
  EXPECT_EQ(form_->DrGrid->RowCount(), 3);
  Click(7);
  EXPECT_EQ(form_->DrGrid->Row(), 2);
  EXPECT_EQ(form_->DrGrid->Col(), 0);
  EXPECT_EQ(form_->CurrentEntry(), 7);
  EXPECT_TRUE(form_->StatusBar1->currentMessage().contains("\"7\""));
  Click(8);  // past the last entry: no current entry, an empty entry line
  EXPECT_EQ(form_->CurrentEntry(), 0);
  EXPECT_TRUE(form_->StatusBar1->currentMessage().isEmpty());
  EXPECT_TRUE(CollectionOpen());
  QTest::keyClick(form_->DrGrid, Qt::Key_Escape);
  EXPECT_FALSE(CollectionOpen());
  EXPECT_FALSE(form_->isVisible());
}

TEST_F(CollectionWindowTest, AltArrowsMoveTheCurrentEntry) {
  Open(7);
  form_->DrGrid->setFocus();
  Click(3);
  // Alt with an arrow swaps the current entry with its neighbour in that direction, and the moved
  // entry stays current. From 4, Up swaps it with 1, giving 4231567; Right from entry 1 swaps it
  // with 2, giving 2431567. From 5, Down finds no entry 8. From 4, Down swaps it with 7, giving
  // 2437561.
  QTest::keyClick(form_->DrGrid, Qt::Key_Up, Qt::AltModifier);  // first row: nothing
  EXPECT_EQ(Names(), "1234567");
  EXPECT_EQ(form_->CurrentEntry(), 3);
  Click(4);
  QTest::keyClick(form_->DrGrid, Qt::Key_Up, Qt::AltModifier);
  EXPECT_EQ(Names(), "4231567");
  EXPECT_EQ(form_->CurrentEntry(), 1);                            // the moved entry stays current
  QTest::keyClick(form_->DrGrid, Qt::Key_Left, Qt::AltModifier);  // the first: nothing
  EXPECT_EQ(Names(), "4231567");
  QTest::keyClick(form_->DrGrid, Qt::Key_Right, Qt::AltModifier);
  EXPECT_EQ(Names(), "2431567");
  Click(5);
  QTest::keyClick(form_->DrGrid, Qt::Key_Down, Qt::AltModifier);  // 8 does not exist
  EXPECT_EQ(Names(), "2431567");
  Click(4);
  QTest::keyClick(form_->DrGrid, Qt::Key_Down, Qt::AltModifier);
  EXPECT_EQ(Names(), "2437561");
  EXPECT_EQ(form_->CurrentEntry(), 7);
}

TEST_F(CollectionWindowTest, RightClicksMarkRangesAndCtrlClickFlips) {
  Open(7);
  // A Shift right click marks the range from the current entry to the clicked one, 5 down to 2. A
  // Ctrl right click flips the range from the current entry, still 5, to the clicked one. A Ctrl
  // left click flips only the clicked entry.
  Click(5);
  Click(2, Qt::RightButton, Qt::ShiftModifier);
  std::string marks;
  for (int n = 1; n <= 7; ++n) marks += CollEntry(n).Marked ? 'x' : '.';
  EXPECT_EQ(marks, ".xxxx..");
  Click(3, Qt::RightButton, Qt::ControlModifier);  // flips 3..5
  Click(7, Qt::LeftButton, Qt::ControlModifier);   // flips 7 (and makes it current)
  marks.clear();
  for (int n = 1; n <= 7; ++n) marks += CollEntry(n).Marked ? 'x' : '.';
  EXPECT_EQ(marks, ".x....x");
  EXPECT_EQ(form_->CurrentEntry(), 7);
  // Delete with Ctrl deletes the marked entries.
  QTest::keyClick(form_->DrGrid, Qt::Key_Delete, Qt::ControlModifier);
  // Entries 2 and 7 were marked, so those two go.
  EXPECT_EQ(Names(), "13456");
}

TEST_F(CollectionWindowTest, ViewingTheSequence) {
  Open(7);
  int shown = 0, last = 0, current = 0;
  std::string first;
  // The runner reads the sequence the viewer was given. Source yields the name and picture for a
  // position, and a picture marked owned is freed here.
  form_->ViewerRunner = [&](TFormPrev& v) {
    ++shown;
    last = v.Last;
    current = v.Current;
    QString name;
    TPixelBuffer pic;
    bool owned = false;
    v.Source(v.Current, name, pic, owned);
    first = name.toStdString();
    if (owned) FreePixelBuffer(pic);
  };
  Click(6);
  // Ctrl+Return shows the marked entries only, so with none marked no viewer opens. Plain Return
  // shows every entry, starting at the current one.
  QTest::keyClick(form_->DrGrid, Qt::Key_Return, Qt::ControlModifier);  // nothing marked
  EXPECT_EQ(shown, 0);
  QTest::keyClick(form_->DrGrid, Qt::Key_Return);  // every entry, from the current one
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(last, 7);
  EXPECT_EQ(current, 6);
  EXPECT_EQ(first, "6");
  CollEntry(2).Marked = 1;
  CollEntry(6).Marked = 1;
  // With 2 and 6 marked the sequence has two positions, and the current entry 6 is the second of
  // them.
  QTest::keyClick(form_->DrGrid, Qt::Key_Return, Qt::ControlModifier);
  EXPECT_EQ(shown, 2);
  EXPECT_EQ(last, 2);
  EXPECT_EQ(current, 2);      // entry 6 is the second marked one
  Click(3, Qt::RightButton);  // a plain right click views that entry alone
  EXPECT_EQ(shown, 3);
  EXPECT_EQ(last, 1);
  EXPECT_EQ(first, "3");
}

TEST_F(CollectionWindowTest, TheViewerAddsTheShownPictureAsAPictureEntry) {
  TPixelBuffer p = orvtest::MakePatternPicture(22, 12);
  ASSERT_EQ(AddToCollection(p, true, "P"), TAddResult::Added);
  FreePixelBuffer(p);
  // The entries are picture P at 1, then shortcuts 1 and 2. A viewer opened from the collection
  // hides ToolB15 and ToolB14 and shows ToolB17. Clicking ToolB17 adds a copy of the shown picture
  // as entry 4, and the grid is laid out again as two rows.
  Open(2);
  bool shortcutButton = true, pictureButton = false, openButton = true;
  form_->ViewerRunner = [&](TFormPrev& v) {
    v.Activate();
    v.show();
    shortcutButton = v.ToolB15->isVisible();
    openButton = v.ToolB14->isVisible();
    pictureButton = v.ToolB17->isVisible();
    QTest::mouseClick(v.ToolB17, Qt::LeftButton);
    v.done(0);
  };
  Click(1);
  QTest::keyClick(form_->DrGrid, Qt::Key_Return);
  EXPECT_FALSE(shortcutButton);
  EXPECT_FALSE(openButton);
  EXPECT_TRUE(pictureButton);
  ASSERT_EQ(CollCount(), 4);
  EXPECT_EQ(CollEntry(4).FileName, "P");
  EXPECT_EQ(CollEntry(4).IsPicture, 1);
  EXPECT_EQ(CollEntry(4).Picture.Width, 22u);
  EXPECT_NE(CollEntry(4).Picture.Pixels, CollEntry(1).Picture.Pixels);
  EXPECT_EQ(form_->DrGrid->RowCount(), 2);  // laid out again after the viewer
}

TEST_F(CollectionWindowTest, SavingTheClipboardPictureProposesItsName) {
  orvtest::TempDir dir;
  TPixelBuffer p = orvtest::MakePatternPicture(12, 9);
  ASSERT_EQ(AddToCollection(p, true, kClipboardName), TAddResult::Added);
  FreePixelBuffer(p);
  Open(2);
  LastSaveFolder() = dir.path().string() + "/";
  QString proposal;
  // The save dialog must propose the bare name "clipboard". Choosing BMP writes clipboard.bmp into
  // LastSaveFolder.
  orvtest::WhenModal([&](QWidget* w) {
    auto* dialog = qobject_cast<QFileDialog*>(w);
    ASSERT_NE(dialog, nullptr);
    proposal = dialog->findChild<QLineEdit*>("fileNameEdit")->text();
    auto* types = dialog->findChild<QComboBox*>("fileTypeCombo");
    types->setCurrentIndex(0);  // BMP
    // setCurrentIndex does not emit activated, which Qt emits only for a user's choice, so the
    // signal is emitted by hand for the dialog to react to the new type.
    emit types->activated(0);
    QTest::mouseClick(dialog->findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Save),
                      Qt::LeftButton);
  });
  Click(1);
  QTest::mouseClick(form_->ToolB8, Qt::LeftButton);
  EXPECT_EQ(proposal, "clipboard");
  const std::string written = (dir / "clipboard.bmp").string();
  ASSERT_TRUE(std::filesystem::exists(written));
  TPixelBuffer back;
  ASSERT_TRUE(LoadPicture(written, back));
  EXPECT_EQ(back.Width, 12u);
  FreePixelBuffer(back);
  Click(2);  // a shortcut: the save set holds picture entries only, so no dialog opens
  QTest::mouseClick(form_->ToolB8, Qt::LeftButton);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(CollectionWindowTest, EmbeddingTheMarkedShortcutsSkipsAVanishedFile) {
  orvtest::TempDir dir;
  for (int i = 1; i <= 3; ++i) {
    TPixelBuffer p = orvtest::MakePatternPicture(100 + i, 50);
    const std::string file = (dir / ("f" + std::to_string(i) + ".bmp")).string();
    ASSERT_EQ(WriteBmp24(file, p), 0);
    ASSERT_EQ(AddToCollection(p, false, file), TAddResult::Added);
    FreePixelBuffer(p);
  }
  // f2 is removed before the window opens. Ctrl clicks mark all three entries, and Ctrl with
  // ToolB3 embeds the marked shortcuts. f1 and f3 become pictures in their places (103 = 100 + 3),
  // f2 stays a shortcut, and the "1" shortcut from Open(1) stays last.
  std::filesystem::remove(dir / "f2.bmp");
  Open(1);
  for (int n = 1; n <= 3; ++n) Click(n, Qt::LeftButton, Qt::ControlModifier);
  QTest::mouseClick(form_->ToolB3, Qt::LeftButton, Qt::ControlModifier);  // the dialog closes itself
  ASSERT_EQ(CollCount(), 4);
  const int pictures[] = {1, 0, 1, 0};
  for (int n = 1; n <= 4; ++n) EXPECT_EQ(CollEntry(n).IsPicture, pictures[n - 1]) << n;
  EXPECT_EQ(CollEntry(1).FileName, (dir / "f1.bmp").string());
  EXPECT_EQ(CollEntry(3).Picture.Width, 103u);
  EXPECT_EQ(CollEntry(3).Marked, 1);
  EXPECT_EQ(CollEntry(4).FileName, "1");
}

TEST_F(CollectionWindowTest, AddingFilesKeepsOnlyPicturesAndGrowsTheGrid) {
  orvtest::TempDir dir;
  QStringList chosen;
  // notes.txt holds valid BMP data yet is left out, so the choice does not rest on file content
  // alone. ToolOp1 adds the two pictures as shortcuts, entries 4 and 5, which needs a second grid
  // row; ToolOp then adds them as pictures.
  for (const char* name : {"a.bmp", "notes.txt", "b.bmp"}) {
    TPixelBuffer p = orvtest::MakePatternPicture(64, 48);
    ASSERT_EQ(WriteBmp24((dir / name).string(), p), 0);
    FreePixelBuffer(p);
    chosen << QString::fromStdString((dir / name).string());
  }
  Open(3);
  EXPECT_EQ(form_->DrGrid->RowCount(), 1);
  form_->ChooseFiles = [&] { return chosen; };
  QTest::mouseClick(form_->ToolOp1, Qt::LeftButton);
  ASSERT_EQ(CollCount(), 5);
  EXPECT_EQ(CollEntry(4).FileName, chosen[0].toStdString());
  EXPECT_EQ(CollEntry(5).FileName, chosen[2].toStdString());
  EXPECT_EQ(CollEntry(5).IsPicture, 0);
  EXPECT_EQ(form_->DrGrid->RowCount(), 2);
  QTest::mouseClick(form_->ToolOp, Qt::LeftButton);
  ASSERT_EQ(CollCount(), 7);
  EXPECT_EQ(CollEntry(7).IsPicture, 1);
  form_->ChooseFiles = nullptr;
}

TEST_F(CollectionWindowTest, SavingManyAsksBeforeOverwritingInTheComparisonWindow) {
  InstallComparisonWindow();
  orvtest::TempDir dir;
  for (const char* name : {"/pics/a.jpg", "clipboard"}) {
    TPixelBuffer p = orvtest::MakePatternPicture(30, 20);
    ASSERT_EQ(AddToCollection(p, true, name), TAddResult::Added);
    FreePixelBuffer(p);
  }
  // Shift with ToolB8 saves every picture entry into the chosen folder with the chosen type. Type
  // 0 keeps a.jpg and turns the clipboard entry into clipboard.bmp. A file that already exists
  // triggers the comparison window, whose Lab6 shows the old file's size, "(7x5)".
  Open(1);  // a shortcut: not saved
  const auto old = [&](const char* name, int type) {
    TPixelBuffer p = orvtest::MakePatternPicture(7, 5);
    ASSERT_EQ(SavePicture((dir / name).string(), p, type, false), 0);
    FreePixelBuffer(p);
  };
  const auto width = [&](const char* name) {
    TPixelBuffer back;
    if (!LoadPicture((dir / name).string(), back)) return 0u;
    const uint32_t w = back.Width;
    FreePixelBuffer(back);
    return w;
  };
  // Answers the comparison window's question with `button` and notes what it showed.
  QStringList asked;
  // The button is chosen by a pointer to member and captured by value, because the WhenModal
  // callback runs after `answer` has returned and its parameter is gone.
  const auto answer = [&](QPushButton* TFormCmp::*button) {
    orvtest::WhenModal([&, button](QWidget* w) {
      auto* form = qobject_cast<TFormCmp*>(w);
      ASSERT_NE(form, nullptr);
      asked << form->Lab6->text();
      QTest::mouseClick(form->*button, Qt::LeftButton);
    });
  };
  form_->ChooseFolder = [&] { return QString::fromStdString(dir.path().string()); };
  int type = 0;
  form_->ChooseType = [&] { return type; };

  old("a.jpg", kJpegSaveType);  // "as is" meets it
  answer(&TFormCmp::But5);  // skip: a.jpg is kept
  QTest::mouseClick(form_->ToolB8, Qt::LeftButton, Qt::ShiftModifier);
  EXPECT_EQ(asked, QStringList{"(7x5)"});
  EXPECT_EQ(width("a.jpg"), 7u);
  EXPECT_EQ(width("clipboard.bmp"), 30u);
  EXPECT_FALSE(std::filesystem::exists(dir / "1.bmp"));

  std::filesystem::remove(dir / "clipboard.bmp");
  old("a.bmp", kBmpSaveType);
  type = kBmpSaveType;
  // Only a.bmp exists this time and it comes first. Cancelling there stops the whole command, so
  // clipboard.bmp is never written.
  answer(&TFormCmp::But6);  // cancel at the first question ends the command
  QTest::mouseClick(form_->ToolB8, Qt::LeftButton, Qt::ShiftModifier);
  EXPECT_EQ(asked.size(), 2);
  EXPECT_EQ(width("a.bmp"), 7u);
  EXPECT_FALSE(std::filesystem::exists(dir / "clipboard.bmp"));

  // Only a.bmp exists again, since clipboard.bmp was not written, so one question is asked; the
  // answer overwrites a.bmp at 30 wide.
  answer(&TFormCmp::But3);  // write
  QTest::mouseClick(form_->ToolB8, Qt::LeftButton, Qt::ShiftModifier);
  EXPECT_EQ(width("a.bmp"), 30u);
  EXPECT_EQ(width("clipboard.bmp"), 30u);
  form_->ChooseFolder = nullptr;
  form_->ChooseType = nullptr;
}

TEST_F(CollectionWindowTest, PickModeChoosesByDoubleClick) {
  Open(4);
  form_->PickMode = true;
  // In pick mode a double click stores the entry number in Chosen and closes the window.
  QTest::mouseDClick(form_->DrGrid->viewport(), Qt::LeftButton, {}, CellCentre(2));
  EXPECT_EQ(form_->Chosen, 2);
  EXPECT_FALSE(form_->isVisible());
  EXPECT_FALSE(CollectionOpen());
}

TEST(AddDialog, AddsShortcutsAndStopsAfterTheCurrentFile) {
  orvtest::GuiApp();
  DeleteAllCollEntries();
  Settings() = TSettings{};
  orvtest::TempDir dir;
  QStringList files;
  for (int i = 0; i < 4; ++i) {
    TPixelBuffer p = orvtest::MakePatternPicture(160 + i, 90);
    const std::string file = (dir / ("p" + std::to_string(i) + ".bmp")).string();
    ASSERT_EQ(WriteBmp24(file, p), 0);
    FreePixelBuffer(p);
    files << QString::fromStdString(file);
  }
  TFormToColl dialog;
  // With the second argument false the files are added as shortcuts. OnAdded runs after each add,
  // and clicking But1 on its second call stops the run after the current file, so AddAll returns
  // 2. L1 then names the last file added.
  dialog.Prepare(files, false, true);
  dialog.show();
  int calls = 0;
  dialog.OnAdded = [&] {
    if (++calls == 2) QTest::mouseClick(dialog.But1, Qt::LeftButton);
  };
  EXPECT_EQ(dialog.AddAll(), 2);
  EXPECT_EQ(CollCount(), 2);
  EXPECT_EQ(CollEntry(2).FileName, files[1].toStdString());
  EXPECT_EQ(CollEntry(2).IsPicture, 0);
  EXPECT_EQ(CollEntry(2).OrigWidth, 161);
  EXPECT_EQ(CollEntry(2).Thumb.Width, 80u);
  EXPECT_EQ(dialog.L1->text(), "p1.bmp");
  EXPECT_TRUE(dialog.L2->text().startsWith("25%"));  // (1 × 100) div 4

  // The same four files are added again as pictures, after the two earlier entries.
  dialog.Prepare(files, true, false);
  EXPECT_EQ(dialog.AddAll(), 4);
  EXPECT_EQ(CollCount(), 6);
  EXPECT_EQ(CollEntry(6).IsPicture, 1);
  EXPECT_EQ(CollEntry(6).Picture.Width, 163u);
  DeleteAllCollEntries();
}

}  // namespace

namespace {

// Clicks the item `name` of the drop-down menu of `button` with the given keys held.
void ClickMenuItem(QToolButton* button, const char* name, Qt::KeyboardModifiers keys) {
  bool clicked = false;
  // A menu that pops up at once runs a nested loop, so the item is clicked from a 50 ms timer
  // while the menu is open. The item is found by object name and clicked at the centre of its
  // geometry with the keys held. `clicked` shows that the timer really ran.
  QTimer::singleShot(50, [&] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    QAction* item = menu->findChild<QAction*>(name);
    ASSERT_NE(item, nullptr);
    QTest::mouseClick(menu, Qt::LeftButton, keys, menu->actionGeometry(item).center());
    clicked = true;
  });
  QTest::mouseClick(button, Qt::LeftButton);  // an instant pop-up: returns when the menu closes
  EXPECT_TRUE(clicked);
}

}  // namespace

TEST_F(CollectionWindowTest, FileOperationsActOnTheFilesOfTheMarkedShortcutsOnly) {
  orvtest::TempDir dir;
  for (const char* name : {"a.bmp", "b.bmp", "c.bmp"}) {
    TPixelBuffer p = orvtest::MakePatternPicture(16, 8);
    const std::string file = (dir / name).string();
    ASSERT_EQ(WriteBmp24(file, p), 0);
    // b is a picture entry: file operations leave its file alone.
    ASSERT_EQ(AddToCollection(p, std::string(name) == "b.bmp", file), TAddResult::Added);
    FreePixelBuffer(p);
  }
  Open(0);
  // Ctrl clicks mark all three, and a fourth Ctrl click unmarks a again. Of the marked entries
  // only c is a shortcut, so one confirmation answered yes deletes c's file alone and leaves the
  // table as it was.
  for (int n = 1; n <= 3; ++n) Click(n, Qt::LeftButton, Qt::ControlModifier);
  Click(1, Qt::LeftButton, Qt::ControlModifier);  // a is unmarked again
  int asked = 0;
  platform::SetMessageBoxHandler([&](const QString&, const QString&, unsigned) {
    ++asked;
    return platform::IDYES;
  });
  ClickMenuItem(form_->ToolB9, "N4", Qt::ControlModifier);  // delete for good
  platform::SetMessageBoxHandler(nullptr);
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(std::filesystem::exists(dir / "a.bmp"));
  EXPECT_TRUE(std::filesystem::exists(dir / "b.bmp"));
  EXPECT_FALSE(std::filesystem::exists(dir / "c.bmp"));
  EXPECT_EQ(CollCount(), 3);  // the entries are not changed
}
