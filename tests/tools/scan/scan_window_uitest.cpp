// The scanning window through real clicks on SANE's `test` backend (a SANE_CONFIG_DIR whose
// dll.conf lists only it): a scan of the expected size, cancel keeping the previous scan, and the
// question on closing while the scan is not kept.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <cstdlib>
#include <fstream>

#include "tests/common/gui_app.h"
#include "tests/common/test_support.h"
#include "tests/common/when_modal.h"
#include "tools/collection/collection.h"
#include "tools/collection/ui/collection_window.h"
#include "tools/scan/ui/scan_window.h"

namespace {

using orvtest::WhenModal;

class ScanWindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new orvtest::TempDir;
    std::ofstream(dir_->path() / "dll.conf") << "test\n";
    setenv("SANE_CONFIG_DIR", dir_->path().c_str(), 1);
    orvtest::GuiApp();
    InstallCollection();
  }
  static void TearDownTestSuite() {
    DeleteAllCollEntries();
    delete dir_;
    dir_ = nullptr;
  }
  // Clicks the scan button and answers the options dialog with OK (after `adjust`) or Cancel.
  static void ScanWith(TFormScan& form, bool ok, std::function<void(TFormScanOpt&)> adjust = {}) {
    WhenModal([ok, adjust](QWidget* w) {
      auto* dialog = qobject_cast<TFormScanOpt*>(w);
      ASSERT_NE(dialog, nullptr);
      if (adjust) adjust(*dialog);
      QTest::mouseClick(ok ? dialog->But1 : dialog->But2, Qt::LeftButton);
    });
    QTest::mouseClick(form.But2, Qt::LeftButton);
  }
  static orvtest::TempDir* dir_;
};
orvtest::TempDir* ScanWindowTest::dir_ = nullptr;

}  // namespace

TEST_F(ScanWindowTest, ScansCancelKeepsThePreviousAndClosingAsksUntilKept) {
  TFormScan form;
  form.show();
  EXPECT_FALSE(form.SpB1->isVisible());
  // The device list offers the test devices.
  WhenModal([](QWidget* w) {
    auto* src = qobject_cast<TFormScanSrc*>(w);
    ASSERT_NE(src, nullptr);
    EXPECT_EQ(src->List->count(), 2);
    src->List->setCurrentRow(1);
    QTest::mouseClick(src->But1, Qt::LeftButton);
  });
  QTest::mouseClick(form.But1, Qt::LeftButton);
  EXPECT_EQ(form.Device(), "test:1");

  // 100 dpi over 50.8 x 25.4 mm in colour: 200 x 98 pixels, as scanimage gives for the same settings.
  ScanWith(form, true, [](TFormScanOpt& o) {
    o.CombB2->setCurrentText("Color");
    o.SpEd1->setValue(100);
    o.SpEd[0]->setValue(0);
    o.SpEd[1]->setValue(0);
    o.SpEd[2]->setValue(50.8);
    o.SpEd[3]->setValue(25.4);
  });
  ASSERT_FALSE(form.Picture().Empty());
  EXPECT_EQ(form.Picture().Width, 200u);
  EXPECT_EQ(form.Picture().Height, 98u);
  EXPECT_FALSE(form.Kept());
  EXPECT_TRUE(form.SpB1->isVisible());
  EXPECT_TRUE(form.isVisible());

  const uint8_t* before = form.Picture().Pixels;
  ScanWith(form, false);
  EXPECT_EQ(form.Picture().Pixels, before);
  EXPECT_EQ(form.Picture().Width, 200u);
  EXPECT_TRUE(form.SpB4->isVisible());

  // Closing while the scan is not kept asks; No keeps the window open.
  bool asked = false;
  WhenModal([&asked](QWidget* w) {
    asked = true;
    QTest::keyClick(w, Qt::Key_Escape);
  });
  form.close();
  EXPECT_TRUE(asked);
  EXPECT_TRUE(form.isVisible());

  // Added to the collection, the scan is kept and the window closes without asking.
  const int count = CollCount();
  QTest::mouseClick(form.SpB2, Qt::LeftButton);
  EXPECT_EQ(CollCount(), count + 1);
  EXPECT_EQ(CollEntry(CollCount()).FileName.rfind("scan_", 0), 0u);
  EXPECT_TRUE(form.Kept());
  form.close();
  EXPECT_FALSE(form.isVisible());
}
