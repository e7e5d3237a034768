// The PDF settings window offscreen, driven through clicks and typing from the reader window's
// modal loop: a confirmation that differs is shown in red and stops Save with its message on the
// security page; a font that is not TrueType is refused; Save writes the file, encrypted with the
// user password; the reader comes back and keeps running.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <cstdio>
#include <filesystem>

#include "platform/message_box.h"
#include "platform/registry.h"
#include "services/language.h"
#include "tests/common/test_support.h"
#include "textreader/ui/pdf_export_window.h"
#include "textreader/ui/reader_window.h"

namespace {

void EnsureApp() {
  if (QCoreApplication::instance() != nullptr) return;
  // Static because QApplication keeps referring to argc and argv for its lifetime. The application
  // is never deleted, so later tests in the same process reuse it.
  static int argc = 1;
  static char name[] = "textreader_pdf_export_window_widgettest";
  static char* argv[] = {name, nullptr};
  new QApplication(argc, argv);
}

int Shell(const std::string& command) {
  // Output is discarded; only the exit status matters, or -1 when the command did not exit
  // normally.
  const int rc = std::system((command + " >/dev/null 2>&1").c_str());
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

void Type(QLineEdit* edit, const QString& text) {
  // Focus is given first, as a user's click would, so the focus checks later see the edit that was
  // typed into.
  edit->setFocus();
  QTest::keyClicks(edit, text);
}

class PdfExportWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureApp();
    // Each test gets an empty registry root in its own temporary folder, so saved settings neither
    // carry over from earlier runs nor leak into them.
    platform::Registry::SetRootForTesting(QString::fromStdString(registry_.path().string()));
    LanguageTable().Clear();
    // The English table makes the recorded messages comparable with the English texts expected
    // below.
    ASSERT_TRUE(LanguageTable().LoadFile(ORV_SOURCE_DIR "/lang/RUV_English.lng"));
    // Every message box is recorded and answered OK without being shown, so no modal box stops the
    // driven flow.
    platform::SetMessageBoxHandler([this](const QString&, const QString& text, unsigned) {
      messages_ << text;
      return platform::IDOK;
    });
  }
  void TearDown() override {
    // Restores the default handler and registry root so that later tests see real message boxes
    // and settings.
    platform::SetMessageBoxHandler({});
    platform::Registry::SetRootForTesting(QString());
  }
  orvtest::TempDir registry_;
  orvtest::TempDir files_;
  QStringList messages_;
};

TEST_F(PdfExportWindow, ChecksThePasswordsAndTheFontThenSavesWhileTheReaderWaits) {
  const std::filesystem::path book = files_ / "book.txt";
  // A two-line book with CRLF endings; the second line holds bytes above 0x7F.
  orvtest::WriteBytes(book, {'O', 'n', 'e', '\r', '\n', 'T', 'w', 'o', ' ', 0xC4, 0xE2, 0xE0, '\r', '\n'});
  const std::filesystem::path pdf = files_ / "book.pdf";
  TFormM reader;
  ASSERT_TRUE(reader.OpenFile(QString::fromStdString(book.string()), false));

  bool written = false, exportDone = false, readerHidden = false, readerBack = false;
  bool redConfirmation = false, stayedOnMismatch = false, securityShown = false, confirmationFocused = false;
  int fontDialogs = 0;
  // drive runs inside the settings window's nested loop, and its results are kept in flags checked
  // after exec returns. An ASSERT in a lambda only returns from the lambda.
  auto drive = [&] {
    TFormPDF* w = PdfSettingsWindow(&reader);
    ASSERT_NE(w, nullptr);
    // The reader counts as hidden when it has no native window or that window is not visible.
    readerHidden = !reader.windowHandle() || !reader.windowHandle()->isVisible();
    // Stubs replace the dialogs: the font dialog picks DejaVu Sans at 11 points, and viewing the
    // file does nothing.
    w->ChooseFont = [&](QFont& f) {
      ++fontDialogs;
      f = QFont(QStringLiteral("DejaVu Sans"), 11);
      return true;
    };
    w->ViewFile = [](const QString&) {};
    // A font that is not installed is refused and the font dialog opens.
    w->TakeLook(QFont(QStringLiteral("No Such Family Anywhere")), Qt::black, Qt::white);
    // Save with the uninstalled font records the first message and calls ChooseFont once; the
    // window stays open.
    QTest::mouseClick(w->ButSave, Qt::LeftButton);
    EXPECT_EQ(fontDialogs, 1);
    EXPECT_TRUE(w->isVisible());
    w->PageControl1->setCurrentWidget(w->TabSheet3);
    // Clicks at x = 5 and mid-height, near the left edge where the box is drawn.
    QTest::mouseClick(w->CheckUser, Qt::LeftButton, {}, QPoint(5, w->CheckUser->height() / 2));
    EXPECT_TRUE(w->CheckEncrypt->isChecked());  // ticking a password ticks encryption
    Type(w->EditUser, QStringLiteral("reader"));
    Type(w->EditUser2, QStringLiteral("readex"));
    redConfirmation = w->EditUser2->palette().color(QPalette::Text) == QColor(Qt::red);
    // Leaves the security page, so the refused Save below must bring it back.
    w->PageControl1->setCurrentWidget(w->TabSheet1);
    QTest::mouseClick(w->ButSave, Qt::LeftButton);
    stayedOnMismatch = w->isVisible() && !QFileInfo::exists(QString::fromStdString(pdf.string()));
    securityShown = w->PageControl1->currentWidget() == w->TabSheet3;
    confirmationFocused = w->focusWidget() == w->EditUser2;
    // Editing the password clears its confirmation.
    Type(w->EditUser, QStringLiteral("s"));
    EXPECT_TRUE(w->EditUser2->text().isEmpty());
    Type(w->EditUser2, QStringLiteral("readers"));
    EXPECT_NE(w->EditUser2->palette().color(QPalette::Text), QColor(Qt::red));
    // The pair now matches, so this Save writes the file and ends the settings window's loop,
    // which lets ExportPdfCommand return.
    QTest::mouseClick(w->ButSave, Qt::LeftButton);
  };
  // Posted to the reader, so it runs once reader.exec() has started. The inner timer is queued
  // before ExportPdfCommand blocks in the settings window's loop, so drive runs inside that loop.
  QTimer::singleShot(0, &reader, [&] {
    QTimer::singleShot(0, drive);
    written = ExportPdfCommand(&reader, QString::fromStdString(pdf.string()), 1, 2);
    // The reader must be visible again, both as a widget and as a native window, once the export
    // returns.
    readerBack = reader.isVisible() && reader.windowHandle() && reader.windowHandle()->isVisible();
    // Runs only if the reader's loop goes on after the export.
    QTimer::singleShot(0, &reader, [&] {
      exportDone = true;
      reader.close();
    });
  });
  reader.show();
  reader.exec();

  EXPECT_TRUE(exportDone) << "the reader's loop ended before the export";
  EXPECT_TRUE(readerHidden);
  EXPECT_TRUE(readerBack);
  EXPECT_TRUE(redConfirmation);
  EXPECT_TRUE(stayedOnMismatch);
  EXPECT_TRUE(securityShown);
  EXPECT_TRUE(confirmationFocused);
  // Exactly two messages in this order: the final Save adds none.
  EXPECT_EQ(messages_,
            QStringList({QStringLiteral("The chosen font is not a TrueType font installed on this computer. "
                                        "Choose another font."),
                         QStringLiteral("The password and its confirmation differ.")}));
  EXPECT_TRUE(written);
  ASSERT_TRUE(std::filesystem::exists(pdf));
  const TFormPDF* w = PdfSettingsWindow(&reader);
  ASSERT_NE(w, nullptr);
  // The progress bar must end at its maximum after the write.
  EXPECT_EQ(w->ProgressBar1->value(), w->ProgressBar1->maximum());
  if (Shell("command -v pdfinfo") == 0) {
    // Without a password pdfinfo must fail, and with "readers" it must succeed.
    EXPECT_NE(Shell("pdfinfo '" + pdf.string() + "'"), 0);
    EXPECT_EQ(Shell("pdfinfo -upw readers '" + pdf.string() + "'"), 0);
  }
}

TEST_F(PdfExportWindow, EmptyPasswordIsRefusedAndCancelWritesNothing) {
  const std::filesystem::path book = files_ / "book.txt";
  orvtest::WriteBytes(book, {'T', 'e', 'x', 't', '\r', '\n'});
  const std::filesystem::path pdf = files_ / "none.pdf";
  TFormM reader;
  ASSERT_TRUE(reader.OpenFile(QString::fromStdString(book.string()), false));
  // Starts true, so a false afterwards shows that ExportPdfCommand itself returned false.
  bool written = true;
  QTimer::singleShot(0, &reader, [&] {
    QTimer::singleShot(0, [&] {
      TFormPDF* w = PdfSettingsWindow(&reader);
      ASSERT_NE(w, nullptr);
      w->TakeLook(QFont(QStringLiteral("DejaVu Sans"), 10), Qt::black, Qt::white);
      w->ChooseFont = [](QFont&) { return false; };
      w->PageControl1->setCurrentWidget(w->TabSheet3);
      // Switches the owner password on but leaves its field empty.
      QTest::mouseClick(w->CheckOwner, Qt::LeftButton, {}, QPoint(5, w->CheckOwner->height() / 2));
      QTest::mouseClick(w->ButSave, Qt::LeftButton);
      // The refused Save moves focus to the empty owner password field.
      EXPECT_EQ(w->focusWidget(), w->EditOwner);
      // Clearing encryption clears the password.
      QTest::mouseClick(w->CheckEncrypt, Qt::LeftButton, {}, QPoint(5, w->CheckEncrypt->height() / 2));
      EXPECT_FALSE(w->CheckOwner->isChecked());
      // Cancel ends the export without writing; reader.close() then ends the reader's loop.
      QTest::mouseClick(w->ButCancel, Qt::LeftButton);
    });
    written = ExportPdfCommand(&reader, QString::fromStdString(pdf.string()), 1, 1);
    reader.close();
  });
  reader.show();
  reader.exec();
  EXPECT_FALSE(written);
  EXPECT_FALSE(std::filesystem::exists(pdf));
  // One message only, the one from the empty password.
  ASSERT_EQ(messages_.size(), 1);
  EXPECT_EQ(messages_[0], QStringLiteral("The password is empty. Enter a password or switch it off."));
}

}  // namespace
