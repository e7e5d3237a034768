// The printing window through real clicks and keys, printing to a PDF file whose page is rendered
// with pdftoppm and measured.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QImage>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTest>

#include "tests/common/gui_app.h"
#include "tests/common/test_support.h"
#include "tools/print/ui/print_window.h"

namespace {

class PrintWindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { orvtest::GuiApp(); }
  void SetUp() override {
    ASSERT_TRUE(AllocPixelBuffer(picture, 600, 400, 0));
    FillRect(0, 0, 600, picture, 0x808080u, 400);  // mid grey
  }
  void TearDown() override { FreePixelBuffer(picture); }

  // Types a value into a spin box as the user would.
  static void Type(QSpinBox* box, int value) {
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, QString::number(value));
    QTest::keyClick(box, Qt::Key_Tab);
  }

  // The page of the PDF at 254 dots per inch (10 pixels per millimetre).
  QImage Render(const QString& pdf) {
    const QString prefix = QString::fromStdString((tmp / "page").string());
    QProcess p;
    p.start("pdftoppm", {"-r", "254", "-png", "-singlefile", pdf, prefix});
    EXPECT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QImage(prefix + ".png");
  }

  TPixelBuffer picture;
  orvtest::TempDir tmp;
};

TEST_F(PrintWindowTest, SizesFollowThePageAndEachOther) {
  TFormPrin form;
  form.Printer().setOutputFormat(QPrinter::PdfFormat);
  form.Printer().setPageSize(QPageSize(QPageSize::A4));
  form.Printer().setFullPage(true);
  form.RefreshMetrics();
  EXPECT_EQ(form.PageWidth(), 210);
  EXPECT_EQ(form.PageHeight(), 297);
  EXPECT_FALSE(form.But2->isEnabled());
  form.SetPicture(picture);
  form.show();
  EXPECT_TRUE(form.But2->isEnabled());
  EXPECT_EQ(form.SpE1->maximum(), 210);
  EXPECT_EQ(form.SpE2->maximum(), 140);
  EXPECT_EQ(form.SpE1->value(), 200);
  EXPECT_EQ(form.SpE2->value(), 133);
  Type(form.SpE1, 105);
  EXPECT_EQ(form.SpE2->value(), 70);
  Type(form.SpE2, 14);
  EXPECT_EQ(form.SpE1->value(), 21);
  // The preview is a white page with the picture at the top-left corner.
  const TPixelBuffer& page = form.Preview();
  ASSERT_FALSE(page.Empty());
  const uint32_t d = page.Width / 210;
  EXPECT_EQ(page.Height, d * 297);
  EXPECT_NEAR(static_cast<int>(PixelRow(page, 1)[1] & 0xFF), 128, 1);  // resampled grey
  EXPECT_EQ(PixelRow(page, static_cast<int32_t>(page.Height - 2))[page.Width - 2] & 0xFFFFFFu, 0xFFFFFFu);
  form.close();
}

TEST_F(PrintWindowTest, PrintsThePictureAtItsPlaceSizeAndLightnessOnAPdfPage) {
  if (QStandardPaths::findExecutable("pdftoppm").isEmpty()) GTEST_SKIP() << "pdftoppm is not installed";
  const QString pdf = QString::fromStdString((tmp / "out.pdf").string());
  TFormPrin form;
  QPrinter& printer = form.Printer();
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(pdf);
  printer.setPageSize(QPageSize(QPageSize::A4));
  printer.setFullPage(true);
  form.RefreshMetrics();
  int asked = 0;
  form.PrintDialog = [&asked](QWidget*, QPrinter&) {  // stands in for the system's print dialog
    ++asked;
    return true;
  };
  form.SetPicture(picture);
  form.show();
  Type(form.SpE1, 100);  // 100 x 66 mm
  ASSERT_EQ(form.SpE2->value(), 66);
  QTest::mouseClick(form.ChB2, Qt::LeftButton);  // centred: 55 mm from the left, 115 mm from the top
  Type(form.SpE3, 100);                          // 128 prints as 240
  QTest::mouseClick(form.But2, Qt::LeftButton);
  EXPECT_EQ(asked, 1);
  const QImage page = Render(pdf);
  ASSERT_FALSE(page.isNull());
  EXPECT_NEAR(page.width(), 2100, 2);
  EXPECT_NEAR(page.height(), 2970, 2);
  auto grey = [&page](int x, int y) { return qGray(page.pixel(x, y)); };
  // Inside the picture's corners, and just outside each edge (10 pixels per millimetre).
  for (auto [x, y] : {std::pair{555, 1155}, {1545, 1155}, {555, 1805}, {1545, 1805}, {1050, 1480}})
    EXPECT_NEAR(grey(x, y), 240, 3) << x << "," << y;
  for (auto [x, y] : {std::pair{545, 1480}, {1555, 1480}, {1050, 1145}, {1050, 1815}})
    EXPECT_EQ(grey(x, y), 255) << x << "," << y;
  form.close();
}

TEST_F(PrintWindowTest, CancellingThePrintDialogPrintsNothing) {
  const QString pdf = QString::fromStdString((tmp / "none.pdf").string());
  TFormPrin form;
  form.Printer().setOutputFormat(QPrinter::PdfFormat);
  form.Printer().setOutputFileName(pdf);
  form.PrintDialog = [](QWidget*, QPrinter&) { return false; };
  form.SetPicture(picture);
  form.show();
  QTest::mouseClick(form.But2, Qt::LeftButton);
  EXPECT_FALSE(QFile::exists(pdf));
  form.close();
}

}  // namespace
