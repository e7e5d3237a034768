// The comparison window through real clicks and keys: the answers of the overwrite question, the
// new-name rule, one-picture mode and linked scrolling.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <functional>

#include "browser/ui/file_dialogs.h"
#include "imaging/picture_types.h"
#include "services/ui/backdrop.h"
#include "services/ui/display_box.h"
#include "services/ui/radio_group.h"
#include "tests/common/gui_app.h"
#include "tests/common/test_pictures.h"
#include "tests/common/test_support.h"
#include "tests/common/when_modal.h"
#include "tools/compare/ui/compare_window.h"

namespace {

using orvtest::WhenModal;

// Each test gets two pattern pictures of different sizes, 40x30 and 50x20, so the size labels can
// be told apart. It also gets a temporary directory to build names in. TearDown frees both
// pictures.
class CompareWindowTest : public ::testing::Test {
 protected:
  // The GUI application object is made once for the whole suite, before any widget is built.
  static void SetUpTestSuite() { orvtest::GuiApp(); }
  // Picture types are reset before each test because the new-name rule depends on which extensions
  // count as save types.
  void SetUp() override { ResetPictureTypes(); }
  void TearDown() override {
    FreePixelBuffer(a);
    FreePixelBuffer(b);
  }
  // The name is passed by reference so a chosen new name comes back through it. The last argument
  // is the text the question shows in Lab7, which the mode-two test checks.
  int Ask(int mode, std::string& name) { return AskOverwrite(a, b, mode, name, "new", "", "old", "12'345"); }
  TPixelBuffer a = orvtest::MakePatternPicture(40, 30);
  TPixelBuffer b = orvtest::MakePatternPicture(50, 20);
  orvtest::TempDir tmp;
};

// In mode two, But2 is hidden. But3 to But7 are shown, but But4 and But5 stay disabled. But3
// answers 1 and leaves the name as it was. ComparisonBusy is true only while the question is open.
TEST_F(CompareWindowTest, ModeTwoOffersWriteCancelAndNewNameOnly) {
  std::string name = (tmp / "x.bmp").string();
  bool checked = false;
  // WhenModal runs the callback once the question is up, and the click inside it ends the modal
  // loop so Ask can return.
  WhenModal([&](QWidget* w) {
    auto& f = static_cast<TFormCmp&>(*w);
    EXPECT_TRUE(ComparisonBusy());
    EXPECT_FALSE(f.But2->isVisible());
    for (auto* but : {f.But3, f.But4, f.But5, f.But6, f.But7}) EXPECT_TRUE(but->isVisible());
    EXPECT_FALSE(f.But4->isEnabled());
    EXPECT_FALSE(f.But5->isEnabled());
    EXPECT_EQ(f.Lab3->text(), "(40x30)");
    EXPECT_EQ(f.Lab6->text(), "(50x20)");
    EXPECT_EQ(f.Lab7->text(), "12'345");
    // This flag shows the callback really ran, so a question that never opened cannot pass
    // unnoticed.
    checked = true;
    QTest::mouseClick(f.But3, Qt::LeftButton);
  });
  EXPECT_EQ(Ask(2, name), 1);
  EXPECT_TRUE(checked);
  EXPECT_FALSE(ComparisonBusy());
  EXPECT_EQ(name, (tmp / "x.bmp").string());

  // In mode one, But4 becomes enabled, and But5 answers 3.
  WhenModal([](QWidget* w) {
    auto& f = static_cast<TFormCmp&>(*w);
    EXPECT_TRUE(f.But4->isEnabled());
    QTest::mouseClick(f.But5, Qt::LeftButton);
  });
  EXPECT_EQ(Ask(1, name), 3);
  WhenModal([](QWidget* w) { w->close(); });  // the window frame: no answer given
  EXPECT_EQ(Ask(1, name), 4);
}

// Each case leaves a file at the name it produced. Typing "photo" again therefore gains one more
// underscore each time: photo.bmp, then photo_.bmp, then photo__.bmp. "pic.jpg" keeps its jpg
// extension, and no .bmp is added.
TEST_F(CompareWindowTest, NewNameGetsBmpUnlessItHasASaveType) {
  struct Case {
    const char* typed;
    const char* result;
  } cases[] = {
      {"photo", "photo.bmp"}, {"photo", "photo_.bmp"}, {"photo", "photo__.bmp"}, {"pic.jpg", "pic.jpg"}};
  for (const Case& c : cases) {
    std::string name = (tmp / "x.bmp").string();
    WhenModal([&](QWidget* w) {
      auto& f = static_cast<TFormCmp&>(*w);
      // The inner handler is set before the click on But7, so it is already waiting when the name
      // dialog opens from inside the question's loop.
      WhenModal([&](QWidget* rename) {
        auto* edit = rename->findChild<QLineEdit*>("Ed1");
        // Select all so the typed text replaces whatever the edit already held.
        edit->selectAll();
        QTest::keyClicks(edit, c.typed);
        QTest::keyClick(edit, Qt::Key_Return);
      });
      QTest::mouseClick(f.But7, Qt::LeftButton);
    });
    EXPECT_EQ(Ask(2, name), 1);
    EXPECT_EQ(name, (tmp / c.result).string());
    orvtest::WriteBytes(name, {1});  // the next case finds this name taken
  }
}

// Escape on the name dialog returns to the question rather than ending it. But6 then answers 4 and
// the name is unchanged.
TEST_F(CompareWindowTest, LeavingTheNameDialogKeepsTheQuestionOpen) {
  std::string name = (tmp / "x.bmp").string();
  WhenModal([&](QWidget* w) {
    auto& f = static_cast<TFormCmp&>(*w);
    WhenModal([&](QWidget* rename) {
      QTest::keyClick(rename, Qt::Key_Escape);
      // The zero-delay timer defers the check until the name dialog has closed and control is back
      // in the question's loop.
      QTimer::singleShot(0, [&] {
        EXPECT_TRUE(f.isVisible());
        QTest::mouseClick(f.But6, Qt::LeftButton);
      });
    });
    QTest::mouseClick(f.But7, Qt::LeftButton);
  });
  EXPECT_EQ(Ask(2, name), 4);
  EXPECT_EQ(name, (tmp / "x.bmp").string());
}

// The form is shown directly here rather than through Ask. It uses 1200x900 pictures in a 700x500
// window so the scroll bars have room to move.
class CompareWindowShown : public CompareWindowTest {
 protected:
  void Show() {
    // The small fixture pictures are freed before the larger ones take their place, because
    // TearDown frees only the current a and b.
    FreePixelBuffer(a);
    FreePixelBuffer(b);
    a = orvtest::MakePatternPicture(1200, 900);
    b = orvtest::MakePatternPicture(1200, 900);
    form.SetPictures(a, b, "A", "", "B", "");
    form.SetMode(0);
    form.resize(700, 500);
    form.Activate();
    form.show();
    // Pending events are processed so layout and visibility have settled before anything is
    // checked.
    QApplication::processEvents();
  }
  void TearDown() override {
    // The form is closed before the base TearDown frees the pictures it was showing.
    form.close();
    CompareWindowTest::TearDown();
  }
  TFormCmp form;
};

TEST_F(CompareWindowShown, OnePictureModeShowsOneSideAndSwaps) {
  Show();
  auto radios = form.RdGr->findChildren<QRadioButton*>();
  ASSERT_EQ(radios.size(), 2);
  EXPECT_FALSE(form.But1->isEnabled());
  QTest::mouseClick(radios[1], Qt::LeftButton, {}, QPoint(8, radios[1]->height() / 2));
  EXPECT_TRUE(form.OnePicture());
  EXPECT_TRUE(form.But1->isEnabled());
  EXPECT_TRUE(form.Img->isVisible());
  for (QWidget* w : std::initializer_list<QWidget*>{form.Img2, form.Lab5, form.Lab6, form.Lab7})
    EXPECT_FALSE(w->isVisible());
  // But1 swaps the shown side: Img hides, while Img2 and its three labels appear. Lab2 stays
  // hidden.
  QTest::mouseClick(form.But1, Qt::LeftButton);
  EXPECT_FALSE(form.Img->isVisible());
  for (QWidget* w : std::initializer_list<QWidget*>{form.Img2, form.Lab5, form.Lab6, form.Lab7})
    EXPECT_TRUE(w->isVisible());
  EXPECT_FALSE(form.Lab2->isVisible());
  QTest::mouseClick(radios[0], Qt::LeftButton, {}, QPoint(8, radios[0]->height() / 2));
  EXPECT_TRUE(form.Img->isVisible() && form.Img2->isVisible());
}

// CheckB1 starts ticked, so the first click unticks it. Ticking it again brings Img2 straight to
// Img's position of 200.
TEST_F(CompareWindowShown, ScrollingIsLinkedOnlyWhileTheBoxIsTicked) {
  Show();
  auto* h1 = form.Img->horizontalScrollBar();
  auto* h2 = form.Img2->horizontalScrollBar();
  ASSERT_GT(h1->maximum(), 100);
  h1->setValue(100);
  form.Img->RenderNow();
  EXPECT_EQ(h2->value(), 100);
  QTest::mouseClick(form.CheckB1, Qt::LeftButton);
  ASSERT_FALSE(form.CheckB1->isChecked());
  h1->setValue(200);
  form.Img->RenderNow();
  EXPECT_EQ(h2->value(), 100);
  QTest::mouseClick(form.CheckB1, Qt::LeftButton);
  EXPECT_EQ(h2->value(), 200);
  // The zoom buttons act on both boxes.
  QTest::mouseClick(form.SpB2, Qt::LeftButton);
  EXPECT_EQ(form.Img->Zoom(), 1);
  EXPECT_EQ(form.Img2->Zoom(), 1);
  EXPECT_EQ(form.Lab1->text(), form.Img->ZoomText());
}

}  // namespace

// Img ends one pixel above the band. After a resize to 900 wide, the backdrop is 900 wide too and
// the band reaches the form's last row.
TEST_F(CompareWindowShown, TheBandBelowTheBoxesCarriesTheBackdropAtEverySize) {
  Show();
  QLabel* backdrop = BackdropOf(form.Band);
  ASSERT_NE(backdrop, nullptr);
  EXPECT_EQ(form.Band->geometry().top(), form.Img->geometry().bottom() + 1);
  EXPECT_EQ(backdrop->size(), form.Band->size());
  form.resize(900, 600);
  QApplication::processEvents();
  // The backdrop is looked up afresh rather than kept, so the check holds whether the resize
  // reuses the label or replaces it.
  backdrop = BackdropOf(form.Band);
  ASSERT_NE(backdrop, nullptr);
  EXPECT_EQ(backdrop->width(), 900);
  EXPECT_EQ(form.Band->geometry().bottom(), form.height() - 1);
}
