// The file commands through their real dialogs: the folder dialog, the comparison window's
// question, the progress dialog, and the rename dialogs driven by keys.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QListWidget>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <functional>

#include "browser/ui/file_dialogs.h"
#include "browser/ui/settings_dialog.h"
#include "services/ui/backdrop.h"
#include "imaging/picture_io.h"
#include "imaging/picture_types.h"
#include "tests/common/gui_app.h"
#include "tests/common/test_pictures.h"
#include "tests/common/test_support.h"
#include "tests/common/when_modal.h"
#include "tools/compare/ui/compare_window.h"

namespace fs = std::filesystem;
using orvtest::ReadBytes;
using orvtest::WriteBytes;

namespace {

using orvtest::WhenModal;

void ChooseFolder(QWidget* w, const fs::path& folder) {
  auto* dialog = qobject_cast<QFileDialog*>(w);
  ASSERT_NE(dialog, nullptr);
  dialog->setDirectory(QString::fromStdString(folder.string()));
  auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit");
  ASSERT_NE(edit, nullptr);
  edit->clear();
  auto* box = dialog->findChild<QDialogButtonBox*>("buttonBox");
  ASSERT_NE(box, nullptr);
  QTest::mouseClick(box->button(QDialogButtonBox::Open), Qt::LeftButton);
}

class FileDialogsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { orvtest::GuiApp(); }
  void SetUp() override {
    ResetPictureTypes();
    fs::create_directory(src);
    fs::create_directory(dst);
    TargetFolder() = tmp.path().string() + "/";
  }
  void Picture(const fs::path& file, int w) {
    TPixelBuffer p = orvtest::MakePatternPicture(w, 10);
    ASSERT_EQ(SavePicture(file.string(), p, kBmpSaveType, false), 0);
    FreePixelBuffer(p);
  }
  orvtest::TempDir tmp;
  fs::path src = tmp / "src";
  fs::path dst = tmp / "dst";
};

TEST_F(FileDialogsTest, CopyAsksForTheFolderThenTheExistingPictureInTheComparisonWindow) {
  Picture(src / "a.bmp", 10);
  Picture(src / "b.bmp", 20);
  WriteBytes(src / "t.txt", {7});
  Picture(dst / "b.bmp", 30);
  const std::vector<TCommandEntry> selection = {
      {(src / "a.bmp").string()}, {(src / "b.bmp").string()}, {(src / "t.txt").string()}};
  int mode = 0;
  WhenModal([&](QWidget* w) {
    WhenModal([&](QWidget* cmp) {
      auto* form = qobject_cast<TFormCmp*>(cmp);
      ASSERT_NE(form, nullptr);
      mode = form->Mode();
      EXPECT_EQ(form->Lab3->text(), "(20x10)");
      EXPECT_EQ(form->Lab6->text(), "(30x10)");
      EXPECT_TRUE(FormCpy().isVisible());
      QTest::mouseClick(form->But3, Qt::LeftButton);
    });
    ChooseFolder(w, dst);
  });
  EXPECT_TRUE(FileCommand(nullptr, kCmdCopy, selection, true));
  EXPECT_EQ(mode, 1);
  EXPECT_EQ(ReadBytes(dst / "b.bmp"), ReadBytes(src / "b.bmp"));
  EXPECT_EQ(ReadBytes(dst / "a.bmp"), ReadBytes(src / "a.bmp"));
  EXPECT_EQ(ReadBytes(dst / "t.txt"), std::vector<uint8_t>{7});
  EXPECT_EQ(TargetFolder(), dst.string() + "/");
  EXPECT_FALSE(FormCpy().isVisible());
}

TEST_F(FileDialogsTest, TextFileOverAnExistingOneIsReplacedOnlyOnYes) {
  WriteBytes(src / "t.txt", {1});
  WriteBytes(dst / "t.txt", {2});
  TargetFolder() = dst.string() + "/";
  WhenModal([&](QWidget* w) {
    WhenModal([](QWidget* box) {
      auto* message = qobject_cast<QMessageBox*>(box);
      ASSERT_NE(message, nullptr);
      QTest::mouseClick(message->button(QMessageBox::No), Qt::LeftButton);
    });
    ChooseFolder(w, dst);
  });
  FileCommand(nullptr, kCmdCopy, {{(src / "t.txt").string()}}, true);
  EXPECT_EQ(ReadBytes(dst / "t.txt"), std::vector<uint8_t>{2});
}

TEST_F(FileDialogsTest, RenameManyPreviewAndRefusal) {
  std::vector<std::string> paths;
  for (int i = 0; i < 12; ++i) {
    paths.push_back((src / ("z" + std::to_string(i) + ".jpg")).string());
    WriteBytes(paths.back(), {static_cast<uint8_t>(i)});
  }
  WriteBytes(src / "img05.jpg", {99});
  TFormRenM form(nullptr, paths);
  form.show();
  QTest::keyClicks(form.Ed1, "img");
  form.SpEd1->setFocus();
  form.SpEd1->selectAll();
  QTest::keyClicks(form.SpEd1, "1");
  EXPECT_TRUE(form.L3->text().endsWith("img01.ext  ....  img12.ext")) << form.L3->text().toStdString();
  WhenModal([](QWidget* box) { QTest::keyClick(box, Qt::Key_Return); });  // message 522
  QTest::mouseClick(form.But1, Qt::LeftButton);
  EXPECT_FALSE(form.Renamed);
  for (const auto& p : paths) EXPECT_TRUE(fs::exists(p));
  fs::remove(src / "img05.jpg");
  QTest::mouseClick(form.But1, Qt::LeftButton);
  EXPECT_TRUE(form.Renamed);
  EXPECT_EQ(ReadBytes(src / "img12.jpg"), std::vector<uint8_t>{11});
}

TEST_F(FileDialogsTest, RenameOneRefusesAnExistingNameAndAcceptsANewOne) {
  WriteBytes(src / "a.txt", {1});
  WriteBytes(src / "b.txt", {2});
  TFormRenam form(nullptr, (src / "a.txt").string());
  form.show();
  QApplication::processEvents();
  ASSERT_NE(BackdropOf(&form), nullptr);  // the dialog's backdrop, at its size
  EXPECT_EQ(BackdropOf(&form)->size(), form.size());
  EXPECT_EQ(form.Ed1->text(), "a.txt");
  form.Ed1->selectAll();
  QTest::keyClicks(form.Ed1, "b.txt");
  WhenModal([](QWidget* box) { QTest::keyClick(box, Qt::Key_Return); });  // message 525
  QTest::keyClick(form.Ed1, Qt::Key_Return);
  EXPECT_FALSE(form.Result);
  form.Ed1->selectAll();
  QTest::keyClicks(form.Ed1, "c.txt");
  QTest::keyClick(form.Ed1, Qt::Key_Return);
  ASSERT_TRUE(form.Result);
  EXPECT_EQ(*form.Result, (src / "c.txt").string());
  EXPECT_EQ(BackdropOf(&form), nullptr);  // removed when the dialog closed
}

}  // namespace

// "Св" of the type chooser asks the plug-in that owns the chosen type for its format options.
TEST_F(FileDialogsTest, TypeChooserSettingsButtonConfiguresThePluginOfTheType) {
  const int png = AddSaveType("PNG  (*.png)|*.png;", "png", 2);
  std::vector<std::pair<int, QString>> calls;
  TPluginPageSource source;
  source.Configure = [&](int index, const QString& argument) { calls.emplace_back(index, argument); };
  SetPluginPageSource(source);
  TFormImTp form(nullptr);
  form.Fill(true);
  form.show();
  QApplication::processEvents();
  form.ListB1->setCurrentRow(0);  // BMP: built in, nothing to configure
  EXPECT_FALSE(form.But2->isEnabled());
  QTest::mouseClick(form.ListB1->viewport(), Qt::LeftButton, {},
                    form.ListB1->visualItemRect(form.ListB1->item(png - 1)).center());
  ASSERT_TRUE(form.But2->isEnabled());
  QTest::mouseClick(form.But2, Qt::LeftButton);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].first, 1);  // plug-in 2 is the second of the page's list
  EXPECT_EQ(calls[0].second, ".png");
  QTest::mouseClick(form.CheckB1, Qt::LeftButton, {}, QPoint(8, form.CheckB1->height() / 2));  // by extension
  ASSERT_TRUE(form.CheckB1->isChecked());
  EXPECT_FALSE(form.But2->isEnabled());
  SetPluginPageSource({});
}
