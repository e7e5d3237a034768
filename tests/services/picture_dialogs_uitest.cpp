// The save-as and open flows through Qt's file dialog driven by keys: the filter decides the
// extension, an existing file asks the overwrite question in mode 2, the JPEG options dialog
// writes what it compressed, and the open dialog returns the chosen pictures.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <functional>

#include "imaging/picture_io.h"
#include "imaging/picture_types.h"
#include "services/ui/picture_dialogs.h"
#include "tests/common/gui_app.h"
#include "tests/common/test_pictures.h"
#include "tests/common/test_support.h"
#include "tests/common/when_modal.h"

namespace fs = std::filesystem;

namespace {

using orvtest::WhenModal;

// Types the file name of `path` into the file dialog shown at its folder, picks filter `filter`
// (0-based) and confirms.
void FillFileDialog(QWidget* w, int filter, const fs::path& path) {
  // The findChild names used here belong to Qt's own widget dialog. An ASSERT failure here only
  // returns from this helper, and the test then fails.
  auto* dialog = qobject_cast<QFileDialog*>(w);
  ASSERT_NE(dialog, nullptr);
  // The dialog opens in LastSaveFolder(), the folder of `path`.
  const QString name = QString::fromStdString(path.filename().string());
  auto* types = dialog->findChild<QComboBox*>("fileTypeCombo");
  ASSERT_NE(types, nullptr);
  types->setCurrentIndex(filter);
  // The dialog reacts to the combo's activated signal, which setCurrentIndex does not send, so the
  // signal is sent here as a user's choice would send it.
  emit types->activated(filter);
  auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit");
  ASSERT_NE(edit, nullptr);
  // Clears the proposed name so only the typed name counts.
  edit->clear();
  QTest::keyClicks(edit, name);
  auto* box = dialog->findChild<QDialogButtonBox*>("buttonBox");
  ASSERT_NE(box, nullptr);
  QPushButton* save = box->button(QDialogButtonBox::Save);
  ASSERT_NE(save, nullptr);
  QTest::mouseClick(save, Qt::LeftButton);
}

// SetUpTestSuite creates the application and installs the dialogs once for the suite. SetUp points
// LastSaveFolder, with its trailing slash, at a fresh temporary folder so each dialog opens there.
// TearDown frees the picture and clears the hooks so an overwrite hook cannot reach the next test.
class PictureDialogsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    orvtest::GuiApp();
    InstallPictureDialogs();
  }
  void SetUp() override {
    ResetPictureTypes();
    LastSaveFolder() = tmp.path().string() + "/";
  }
  void TearDown() override {
    FreePixelBuffer(picture);
    SetComparisonHooks({});
  }
  orvtest::TempDir tmp;
  // A 30 by 20 pattern; the widths checked below come from it.
  TPixelBuffer picture = orvtest::MakePatternPicture(30, 20);
};

TEST_F(PictureDialogsTest, FirstFilterWithoutExtensionSavesBmp) {
  // The handler must be set before SavePictureAs, because the dialog blocks until closed.
  WhenModal([&](QWidget* w) { FillFileDialog(w, 0, tmp / "plain"); });
  // The proposed "proposed.jpg" is replaced by the typed "plain". With filter 0 and no extension
  // typed, the picture is saved as plain.bmp.
  EXPECT_TRUE(SavePictureAs(nullptr, picture, "proposed.jpg"));
  TPixelBuffer back;
  ASSERT_TRUE(LoadPicture((tmp / "plain.bmp").string(), back));
  EXPECT_EQ(LastPictureInfo().TypeName, "bmp");
  EXPECT_EQ(back.Width, 30u);
  FreePixelBuffer(back);
  EXPECT_EQ(LastSaveFolder(), tmp.path().string() + "/");
}

TEST_F(PictureDialogsTest, JpegFilterAddsJpgAndTheOptionsDialogWrites) {
  // Filters: 0 all supported types, 1 BMP, 2 JPEG.
  QString ratio;
  // The outer handler fills the file dialog. The inner one is set while the file dialog is open
  // and runs on the JPEG options dialog that appears after it.
  WhenModal([&](QWidget* w) {
    WhenModal([&](QWidget* options) {
      auto* form = qobject_cast<TFormSavjp*>(options);
      ASSERT_NE(form, nullptr);
      form->Ed1->setFocus();
      form->Ed1->selectAll();
      // 250 is out of range, so the field shows 75 again once focus moves to the button.
      QTest::keyClicks(form->Ed1, "250");  // out of range: the old text comes back
      form->But1->setFocus();
      EXPECT_EQ(form->Ed1->text(), "75");
      // But1 fills Lab4 with a ratio text, checked below. But2 closes the options dialog, after
      // which photo.jpg must exist.
      QTest::mouseClick(form->But1, Qt::LeftButton);
      ratio = form->Lab4->text();
      QTest::mouseClick(form->But2, Qt::LeftButton);
    });
    FillFileDialog(w, 2, tmp / "photo");
  });
  EXPECT_TRUE(SavePictureAs(nullptr, picture, "x.bmp"));
  EXPECT_FALSE(ratio.isEmpty());
  TPixelBuffer back;
  ASSERT_TRUE(LoadPicture((tmp / "photo.jpg").string(), back));
  EXPECT_EQ(LastPictureInfo().TypeName, "jpeg");
  FreePixelBuffer(back);
}

TEST_F(PictureDialogsTest, ExistingFileAsksInModeTwoAndCancelKeepsIt) {
  orvtest::WriteBytes(tmp / "old.bmp", {1, 2, 3});
  int askedMode = 0;
  std::string askedName;
  TComparisonHooks hooks;
  // The hook stands in for the overwrite question. Returning 4 makes SavePictureAs return false
  // and leaves the old bytes in place, as checked below.
  hooks.AskOverwrite = [&](const TPixelBuffer& incoming, const TPixelBuffer&, int mode, std::string& name,
                           const QString&, const QString&, const QString&, const QString& extraB) {
    askedMode = mode;
    askedName = name;
    EXPECT_EQ(incoming.Width, 30u);
    EXPECT_EQ(extraB, "3");
    return 4;
  };
  SetComparisonHooks(hooks);
  // "old" with filter 0 gets ".bmp" added and so hits the existing old.bmp.
  WhenModal([&](QWidget* w) { FillFileDialog(w, 0, tmp / "old"); });
  EXPECT_FALSE(SavePictureAs(nullptr, picture, "x.bmp"));
  EXPECT_EQ(askedMode, 2);
  EXPECT_EQ(askedName, (tmp / "old.bmp").string());
  EXPECT_EQ(orvtest::ReadBytes(tmp / "old.bmp"), (std::vector<uint8_t>{1, 2, 3}));
}

TEST_F(PictureDialogsTest, CancelledSaveWritesNothing) {
  // Escape cancels the dialog, so the temporary folder must stay empty.
  WhenModal([](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); });
  EXPECT_FALSE(SavePictureAs(nullptr, picture, "x.bmp"));
  EXPECT_TRUE(fs::is_empty(tmp.path()));
}

TEST_F(PictureDialogsTest, OpenReturnsTheChosenPictures) {
  ASSERT_EQ(SavePicture((tmp / "a.bmp").string(), picture, kBmpSaveType, false), 0);
  ASSERT_EQ(SavePicture((tmp / "b.jpg").string(), picture, kJpegSaveType, false), 0);
  orvtest::WriteBytes(tmp / "c.txt", {1});
  WhenModal([&](QWidget* w) {
    auto* dialog = qobject_cast<QFileDialog*>(w);
    ASSERT_NE(dialog, nullptr);
    // Opens the dialog in the temporary folder where the pictures were written.
    dialog->setDirectory(tmp.path().c_str());
    auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit");
    // Quoted names in the edit select several files at once; Return confirms them.
    QTest::keyClicks(edit, "\"a.bmp\" \"b.jpg\"");
    QTest::keyClick(edit, Qt::Key_Return);
  });
  std::vector<std::string> files;
  EXPECT_TRUE(OpenPictureFiles(nullptr, true, files));
  EXPECT_EQ(files, (std::vector<std::string>{(tmp / "a.bmp").string(), (tmp / "b.jpg").string()}));
}

TEST_F(PictureDialogsTest, PreviewWindowShowsPicturesBesideTheDialogAndHidesForOthers) {
  ASSERT_EQ(SavePicture((tmp / "a.bmp").string(), picture, kBmpSaveType, false), 0);
  orvtest::WriteBytes(tmp / "c.txt", {1});
  QFileDialog dialog;
  // The widget dialog has a geometry the test can set and compare against.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setGeometry(100, 100, 500, 400);
  dialog.show();
  TDialogPreview preview(&dialog, false);
  preview.ShowFile((tmp / "a.bmp").string());
  EXPECT_TRUE(preview.isVisible());
  EXPECT_EQ(preview.pixmap().size(), QSize(30, 20));
  // The preview sits just right of the dialog's frame, aligned with its top.
  EXPECT_EQ(preview.x(), dialog.frameGeometry().right() + 1);
  EXPECT_EQ(preview.y(), dialog.frameGeometry().top());
  // A file that is not a picture, or a missing file, hides the preview.
  preview.ShowFile((tmp / "c.txt").string());
  EXPECT_FALSE(preview.isVisible());
  preview.ShowFile((tmp / "missing.bmp").string());
  EXPECT_FALSE(preview.isVisible());
}

}  // namespace
