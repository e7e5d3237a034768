/*
 * Drives the album window through Qt key and mouse events, then checks the files that a click on
 * the generate button writes. The tests load pictures into the form with SetBrowserPictures, type
 * the folder and counts, toggle the check boxes and edit a slideshow label through the list. A
 * missing output folder leads to a message box, which WhenModal answers before the click that
 * opens it.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "imaging/picture_io.h"
#include "imaging/picture_types.h"
#include "services/ui/radio_group.h"
#include "tests/common/gui_app.h"
#include "tests/common/test_pictures.h"
#include "tests/common/test_support.h"
#include "tests/common/when_modal.h"
#include "tools/album/ui/album_window.h"

namespace fs = std::filesystem;

namespace {

std::string ReadText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Widths run 61, 62, … so no two pictures are the same size. The paths are returned in the form
// the window takes.
QStringList MakePictures(const fs::path& folder, int count) {
  QStringList files;
  for (int i = 1; i <= count; ++i) {
    TPixelBuffer p = orvtest::MakePatternPicture(60 + i, 40);
    const fs::path path = folder / ("p" + std::to_string(i) + ".bmp");
    EXPECT_EQ(SavePicture(path.string(), p, kBmpSaveType, false), 0);
    FreePixelBuffer(p);
    files << QString::fromStdString(path.string());
  }
  return files;
}

// Text is selected, deleted and retyped key by key, so the edit's change handlers run as they
// would for a user.
void SetText(QLineEdit* edit, const QString& text) {
  edit->setFocus();
  edit->selectAll();
  QTest::keyClick(edit, Qt::Key_Delete);
  QTest::keyClicks(edit, text);
}

}  // namespace

TEST(AlbumWindow, KeysAndClicksMakeTheAlbumWithTheChosenSettings) {
  orvtest::GuiApp();
  ResetPictureTypes();
  orvtest::TempDir src, out;
  const QStringList files = MakePictures(src.path(), 5);
  TFormHTML form;
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  form.SetBrowserPictures(files);
  // Lab2 ends with the picture count and Lab27 with the page count. Five pictures at 3 × 2 make
  // one page.
  EXPECT_TRUE(form.Lab2->text().endsWith("5"));
  EXPECT_TRUE(form.Lab27->text().endsWith("1"));  // 3 × 2 per page
  EXPECT_TRUE(form.But2->isEnabled());

  // A folder that does not exist is shown in red.
  const QString missing = QString::fromStdString((out.path() / "new" / "album").string());
  SetText(form.Ed1, missing);
  // The folder path turns red while it does not exist and leaves red once an existing folder is
  // typed.
  EXPECT_EQ(form.Ed1->palette().color(QPalette::Text), QColor(Qt::red));
  SetText(form.Ed1, QString::fromStdString(out.path().string()));
  EXPECT_NE(form.Ed1->palette().color(QPalette::Text), QColor(Qt::red));

  // Two rows of two: two pages. Slideshow on, result not opened.
  form.SpEd3->setFocus();
  form.SpEd3->selectAll();
  QTest::keyClicks(form.SpEd3, "2");
  form.SpEd4->setFocus();
  // The focus moves to SpEd4, and a step down then up leaves SpEd4 unchanged while SpEd3 keeps the
  // 2 typed into it.
  QTest::keyClick(form.SpEd4, Qt::Key_Down);
  QTest::keyClick(form.SpEd4, Qt::Key_Up);
  EXPECT_EQ(form.SpEd3->value(), 2);
  // Two across and two down hold 4 of the 5 pictures, so there are 2 pages.
  EXPECT_TRUE(form.Lab27->text().endsWith("2"));
  // Clicking 5 pixels from the left hits the check box itself. ListB1 is enabled only while ChB6
  // is checked.
  QTest::mouseClick(form.ChB2, Qt::LeftButton, {}, QPoint(5, form.ChB2->height() / 2));
  EXPECT_FALSE(form.ChB2->isChecked());
  EXPECT_FALSE(form.ListB1->isEnabled());
  QTest::mouseClick(form.ChB6, Qt::LeftButton, {}, QPoint(5, form.ChB6->height() / 2));
  EXPECT_TRUE(form.ListB1->isEnabled());

  // Editing a slideshow label through the list and its edit box.
  form.ListB1->setFocus();
  QTest::keyClick(form.ListB1, Qt::Key_Down);
  form.ListB1->setCurrentRow(1);
  SetText(form.Ed60, "Go!");
  EXPECT_TRUE(form.ListB1->item(1)->text().endsWith("Go!"));
  EXPECT_FALSE(form.SpE1->isEnabled());
  // The rows after the slide labels are delay rows, and only those enable SpE1.
  form.ListB1->setCurrentRow(kAlbumSlideLabels);
  EXPECT_TRUE(form.SpE1->isEnabled());

  // The frame bars: the value is the maximum minus the position.
  form.TrkB2->setFocus();
  // End moves the bar to its maximum, so the shown value is 0, as the settings confirm after
  // generating.
  QTest::keyClick(form.TrkB2, Qt::Key_End);
  ASSERT_EQ(form.TrkB2->value(), kShadowWidthMax);
  EXPECT_EQ(form.Lab46->text(), "0");

  QTest::mouseClick(form.But2, Qt::LeftButton);
  const std::string page1 = ReadText(out.path() / "page_001.htm");
  EXPECT_NE(page1.find("<A HREF=\"page_002.htm\">2</A>"), std::string::npos) << page1;
  EXPECT_TRUE(fs::exists(out.path() / "page_002.htm"));
  EXPECT_FALSE(fs::exists(out.path() / "page_003.htm"));
  const std::string slides = ReadText(out.path() / "slidshow.htm");
  EXPECT_NE(slides.find("value=\"Go!\" OnClick=\"PlCl()\""), std::string::npos);
  EXPECT_EQ(form.CurrentSettings().ShadowWidth, 0);
  EXPECT_NE(page1.find("IMG{border-width:1pt;"), std::string::npos);  // no shadow: border mode
}

// ChB2 is unchecked as in the first test. The handler that clicks Yes is registered before the
// click that brings up the box.
TEST(AlbumWindow, MissingFolderIsCreatedOnYes) {
  orvtest::GuiApp();
  ResetPictureTypes();
  orvtest::TempDir src, out;
  TFormHTML form;
  form.show();
  form.SetBrowserPictures(MakePictures(src.path(), 1));
  const fs::path target = out.path() / "a" / "b";
  SetText(form.Ed1, QString::fromStdString(target.string()));
  QTest::mouseClick(form.ChB2, Qt::LeftButton, {}, QPoint(5, form.ChB2->height() / 2));
  orvtest::WhenModal([](QWidget* box) {
    auto* mb = qobject_cast<QMessageBox*>(box);
    ASSERT_NE(mb, nullptr);
    QTest::mouseClick(mb->button(QMessageBox::Yes), Qt::LeftButton);
  });
  QTest::mouseClick(form.But2, Qt::LeftButton);
  // Answering Yes creates both missing folders, and the album and its copied picture are written
  // into them.
  EXPECT_TRUE(fs::exists(target / "page_001.htm"));
  EXPECT_TRUE(fs::exists(target / "p1.bmp"));
}
