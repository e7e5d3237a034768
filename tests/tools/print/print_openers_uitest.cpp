// The windows that open printing reach it only through print_access.h: the viewer's ToolB18 and
// Ctrl+P hand over the shown picture, and nothing happens while printing is busy.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QToolButton>

#include "browser/ui/viewer.h"
#include "services/settings.h"
#include "services/ui/print_access.h"
#include "tests/common/gui_app.h"

namespace {

// Installs recording print callbacks in place of the real ones and counts what the viewer hands
// over.
class PrintOpenersTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { orvtest::GuiApp(); }
  void SetUp() override {
    TPrintAccess access;
    // Each call is recorded: the picture's size goes to sizes and its name to names, and Busy
    // reports the busy field.
    access.PrintFile = [this](QWidget*, const QString& file) { files << file; };
    access.PrintPicture = [this](QWidget*, const TPixelBuffer& picture, const QString& name) {
      sizes << QSize(static_cast<int>(picture.Width), static_cast<int>(picture.Height));
      names << name;
    };
    access.Busy = [this] { return busy; };
    SetPrintAccess(access);
  }
  void TearDown() override {
    // Clearing the access and resetting settings stops a later suite from reaching these lambdas
    // after the fixture is gone.
    SetPrintAccess({});
    Settings() = TSettings{};
  }
  QStringList files, names;
  QList<QSize> sizes;
  bool busy = false;
};

}  // namespace

TEST_F(PrintOpenersTest, ViewerPrintsTheShownPictureByButtonAndCtrlP) {
  TFormPrev view;
  view.First = view.Last = view.Current = 1;
  view.SourceMode = 2;
  // The viewer gets a 64 × 48 picture that it owns, as if shown from a file.
  view.Source = [](int, QString& name, TPixelBuffer& pic, bool& owned) {
    AllocPixelBuffer(pic, 64, 48, 0);
    name = "/pictures/shown.bmp";
    owned = true;
  };
  view.resize(400, 300);
  view.Activate();
  view.show();
  QApplication::processEvents();
  ASSERT_TRUE(view.ToolB18->isVisible());
  QTest::mouseClick(view.ToolB18, Qt::LeftButton);
  QTest::keyClick(&view, Qt::Key_P, Qt::ControlModifier);
  // The button and Ctrl+P each made one call.
  ASSERT_EQ(sizes.size(), 2);
  EXPECT_EQ(sizes[0], QSize(64, 48));
  EXPECT_EQ(names[1], "/pictures/shown.bmp");
  busy = true;
  // While Busy returns true, Ctrl+P adds no call.
  QTest::keyClick(&view, Qt::Key_P, Qt::ControlModifier);
  EXPECT_EQ(sizes.size(), 2);
  view.done(0);
}

TEST_F(PrintOpenersTest, NothingIsCalledUntilPrintingIsInstalled) {
  SetPrintAccess({});
  EXPECT_FALSE(PrintingInstalled());
  TPixelBuffer p;
  ASSERT_TRUE(AllocPixelBuffer(p, 2, 2, 0));
  // With no access installed, PrintingInstalled is false and neither the picture call nor the file
  // call reaches the recorders.
  PrintPictureBuffer(nullptr, p, "x");
  PrintPictureFile(nullptr, "x");
  EXPECT_TRUE(sizes.isEmpty());
  EXPECT_TRUE(files.isEmpty());
  FreePixelBuffer(p);
}
