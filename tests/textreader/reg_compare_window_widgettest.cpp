// The registry comparison window driven by clicks: reached from the reader's Tools menu (whose
// item hides while the window is open), the three file choices and the start button, the report
// and the final message, the overwrite question, and closing during a run (refused once and
// carried out at the end; asked twice, the run stops and the old report stays).
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <filesystem>
#include <string>

#include "platform/message_box.h"
#include "platform/registry.h"
#include "services/language.h"
#include "services/ui/window_services.h"
#include "tests/common/test_support.h"
#include "textreader/ui/reader_window.h"
#include "textreader/ui/reg_compare_window.h"

namespace {

namespace fs = std::filesystem;

// Creates one QApplication for the whole test process and never deletes it, so later fixtures
// reuse it. argc and argv are static because QApplication keeps references to them for its
// lifetime.
void EnsureApp() {
  if (QCoreApplication::instance() != nullptr) return;
  static int argc = 1;
  static char name[] = "textreader_reg_compare_window_widgettest";
  static char* argv[] = {name, nullptr};
  new QApplication(argc, argv);
}

std::string ReadText(const fs::path& path) {
  const std::vector<uint8_t> bytes = orvtest::ReadBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

void WriteText(const fs::path& path, const std::string& text) {
  orvtest::WriteBytes(path, std::vector<uint8_t>(text.begin(), text.end()));
}

class RegCompareWindow : public ::testing::Test {
 protected:
  // Each test gets its own registry root and file directory under temporary directories. Message
  // boxes are recorded in boxes_ instead of being shown.
  void SetUp() override {
    EnsureApp();
    platform::Registry::SetRootForTesting(QString::fromStdString(registry_.path().string()));
    // The table is cleared before the English file is loaded, so entries left by an earlier test
    // cannot remain. The expected texts below ("Old file: " and the others) come from this file.
    LanguageTable().Clear();
    ASSERT_TRUE(LanguageTable().LoadFile(ORV_SOURCE_DIR "/lang/RUV_English.lng"));
    // The handler replaces the real box. It records the text and returns answer_, which starts as
    // IDYES, so an overwrite question is accepted unless a test changes the answer.
    platform::SetMessageBoxHandler([this](const QString&, const QString& text, unsigned) {
      boxes_ << text;
      return answer_;
    });
    // Against the new export, A changes its value, B disappears and C is new, so one comparison
    // yields a changed, an added and a deleted block.
    WriteText(old_,
              "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\A]\r\n\"x\"=\"1\"\r\n\r\n[HKEY_CURRENT_USER\\B]\r\n\"y\"="
              "\"1\"\r\n");
    WriteText(new_,
              "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\A]\r\n\"x\"=\"2\"\r\n\r\n[HKEY_CURRENT_USER\\C]\r\n\"z\"="
              "\"1\"\r\n");
  }
  void TearDown() override {
    // The handler captures this fixture, so it must be removed before the fixture is destroyed.
    platform::SetMessageBoxHandler({});
    platform::Registry::SetRootForTesting(QString());
  }
  // The dialogs answer with the files of the fixture and count how often they were asked.
  void Hook(TFormReg& reg, const QString& report) {
    // The counter is raised before the file is chosen. Call 1 (SpB1) therefore gets old_ and call
    // 2 (SpB2) gets new_. The save dialog is the third call.
    reg.OpenDialog = [this](const QString& filter) {
      ++dialogs_;
      EXPECT_EQ(filter, QStringLiteral("Registry files (*.REG)|*.reg;"));
      return QString::fromStdString((dialogs_ % 2 ? old_ : new_).string());
    };
    reg.SaveDialog = [this, report](const QString& filter) {
      ++dialogs_;
      EXPECT_EQ(filter, QStringLiteral("Text files (*.TXT)|*.txt;"));
      return report;
    };
  }
  void ChooseAll(TFormReg& reg) {
    // But1 stays disabled until all three files are chosen, which is checked before each click.
    for (QToolButton* b : {reg.SpB1, reg.SpB2}) {
      EXPECT_FALSE(reg.But1->isEnabled());
      QTest::mouseClick(b, Qt::LeftButton);
    }
    EXPECT_FALSE(reg.But1->isEnabled());
    QTest::mouseClick(reg.SpB3, Qt::LeftButton);
    EXPECT_TRUE(reg.But1->isEnabled());
  }
  // A new export with many sections, so that the run reports progress several times.
  void BigNewExport() {
    // Each of the 20000 sections has two lines. With the first line and the empty line after the
    // final CR LF, the export has 40002 lines.
    std::string text = "REGEDIT4\r\n";
    for (int i = 0; i < 20000; ++i)
      text += "[HKEY_CURRENT_USER\\K" + std::to_string(i) + "]\r\n\"v\"=\"1\"\r\n";
    WriteText(new_, text);
  }
  // Runs `act` once the window is in the middle of a run.
  void WhenBusy(TFormReg& reg, std::function<void()> act) {
    // The callback is held in a shared_ptr so it can schedule a copy of itself again. A zero-delay
    // timer fires only when events are processed, so during a run it fires only from inside that
    // run.
    auto poll = std::make_shared<std::function<void()>>();
    auto tries = std::make_shared<int>(0);
    *poll = [&reg, act, poll, tries] {
      if (reg.Busy()) {
        act();
      } else if (++*tries < 100000) {
        QTimer::singleShot(0, *poll);
      }
    };
    QTimer::singleShot(0, *poll);
  }

  orvtest::TempDir registry_;
  orvtest::TempDir files_;
  fs::path old_ = files_ / "old.reg";
  fs::path new_ = files_ / "new.reg";
  QStringList boxes_;
  int answer_ = platform::IDYES;
  int dialogs_ = 0;
};

TEST_F(RegCompareWindow, FromTheToolsMenuThroughClicksToTheReport) {
  TFormM form;
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  // The Tools menu item is visible only while no comparison window is open.
  EXPECT_TRUE(form.CompareReg1->isVisible());
  form.CompareReg1->trigger();
  ASSERT_NE(form.RegForm, nullptr);
  TFormReg& reg = *form.RegForm;
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&reg));
  EXPECT_FALSE(form.CompareReg1->isVisible());
  EXPECT_EQ(reg.windowTitle(), QStringLiteral("Registry file comparison"));
  EXPECT_EQ(reg.Lab1->text(), QStringLiteral("Old file: "));

  // A report name without an extension gets ".txt".
  Hook(reg, QString::fromStdString((files_ / "report").string()));
  ChooseAll(reg);
  // Each label shows its chosen path in quotes after the caption.
  EXPECT_EQ(reg.Lab1->text(), QStringLiteral("Old file: \"%1\"").arg(QString::fromStdString(old_.string())));
  EXPECT_EQ(reg.Lab2->text(), QStringLiteral("New file: \"%1\"").arg(QString::fromStdString(new_.string())));
  const fs::path report = files_ / "report.txt";
  EXPECT_EQ(reg.Lab3->text(), QStringLiteral("Report: \"%1\"").arg(QString::fromStdString(report.string())));

  // The click runs the whole comparison before it returns, so the report and the final message can
  // be checked straight away.
  QTest::mouseClick(reg.But1, Qt::LeftButton);
  EXPECT_EQ(boxes_, QStringList{QStringLiteral("The comparison is finished and the report written.")});
  // Blocks are separated by "---", the block's running number, and 100 dashes.
  const std::string sep = "---1" + std::string(100, '-') + "\r\n";
  EXPECT_EQ(ReadText(report),
            "Section changed. Was:\r\n[HKEY_CURRENT_USER\\A]\r\n\"x\"=\"1\"   ->\r\n\r\nNow:\r\n"
            "[HKEY_CURRENT_USER\\A]\r\n\"x\"=\"2\"   <-\r\n\r\n" +
                sep + "New section:\r\n[HKEY_CURRENT_USER\\C]\r\n\"z\"=\"1\"\r\n\r\n" + "---2" +
                std::string(100, '-') +
                "\r\nDeleted sections and lines:\r\n[HKEY_CURRENT_USER\\B]\r\n\"y\"=\"1\"\r\n\r\n");
  // After the run the progress bar is back at 0 and the progress label is empty.
  EXPECT_EQ(reg.ProgressBar1->value(), 0);
  EXPECT_TRUE(reg.Lab4->text().isEmpty());

  // Esc closes the window and the menu item comes back.
  QTest::keyClick(&reg, Qt::Key_Escape);
  EXPECT_FALSE(reg.isVisible());
  EXPECT_TRUE(form.CompareReg1->isVisible());
  form.close();
}

TEST_F(RegCompareWindow, AnExistingReportIsReplacedOnlyAfterYes) {
  TFormReg reg;
  reg.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&reg));
  const fs::path report = files_ / "report.txt";
  WriteText(report, "keep");
  Hook(reg, QString::fromStdString(report.string()));
  ChooseAll(reg);

  // With No, the only box is the question itself, and the report is left untouched.
  answer_ = platform::IDNO;
  QTest::mouseClick(reg.But1, Qt::LeftButton);
  ASSERT_EQ(boxes_.size(), 1);
  EXPECT_EQ(boxes_[0], QStringLiteral("The file \"%1\" already exists. Replace it?")
                           .arg(QString::fromStdString(report.string())));
  EXPECT_EQ(ReadText(report), "keep");

  answer_ = platform::IDYES;
  QTest::mouseClick(reg.But1, Qt::LeftButton);
  // With Yes, two more boxes appear, the question again and the final message, for three in all.
  ASSERT_EQ(boxes_.size(), 3);
  EXPECT_EQ(boxes_[2], QStringLiteral("The comparison is finished and the report written."));
  EXPECT_NE(ReadText(report).find("   <-"), std::string::npos);

  // An old export that is gone: the read error, and the report stays as it was.
  WriteText(report, "keep");
  fs::remove(old_);
  QTest::mouseClick(reg.But1, Qt::LeftButton);
  // The report still exists, so the question comes first (box 4) and the read error follows (box
  // 5).
  ASSERT_EQ(boxes_.size(), 5);
  EXPECT_TRUE(boxes_[4].startsWith(QStringLiteral("Cannot read the file:\n\""))) << boxes_[4].toStdString();
  EXPECT_EQ(ReadText(report), "keep");
}

TEST_F(RegCompareWindow, ClosingDuringARunWaitsForItsEnd) {
  BigNewExport();
  TFormReg reg;
  reg.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&reg));
  const fs::path report = files_ / "report.txt";
  Hook(reg, QString::fromStdString(report.string()));
  ChooseAll(reg);
  bool stillOpen = false;
  int progressMax = 0;
  QString counts;
  WhenBusy(reg, [&] {
    QTest::keyClick(&reg, Qt::Key_Escape);  // refused and remembered
    stillOpen = reg.isVisible();
    QTest::mouseClick(reg.SpB1, Qt::LeftButton);  // ignored while busy
    progressMax = reg.ProgressBar1->maximum();
    counts = reg.Lab5->text();
  });
  // This click starts the run, and the WhenBusy action fires from inside it.
  QTest::mouseClick(reg.But1, Qt::LeftButton);
  EXPECT_TRUE(stillOpen);
  // There were three dialogs, so the SpB1 click during the run opened none.
  EXPECT_EQ(dialogs_, 3);
  // The progress maximum equals the 40002 lines of the new export.
  EXPECT_EQ(progressMax, 40002);
  EXPECT_TRUE(counts.startsWith(QStringLiteral("New sections: "))) << counts.toStdString();
  EXPECT_EQ(boxes_, QStringList{QStringLiteral("The comparison is finished and the report written.")});
  // The Esc that was refused during the run is carried out when the run ends.
  EXPECT_FALSE(reg.isVisible());
  // There are 20000 new sections, so separators run up to ---20000, which shows the run reached
  // its end.
  EXPECT_NE(ReadText(report).find("---20000-"), std::string::npos);
}

TEST_F(RegCompareWindow, ASecondCloseStopsTheRunAndKeepsTheOldReport) {
  BigNewExport();
  TFormReg reg;
  reg.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&reg));
  const fs::path report = files_ / "report.txt";
  WriteText(report, "keep");
  Hook(reg, QString::fromStdString(report.string()));
  ChooseAll(reg);
  WhenBusy(reg, [&] {
    reg.close();
    reg.close();
  });
  QTest::mouseClick(reg.But1, Qt::LeftButton);
  // A stopped run shows no final message.
  EXPECT_EQ(boxes_.size(), 1);  // only the overwrite question
  EXPECT_FALSE(reg.isVisible());
  EXPECT_EQ(ReadText(report), "keep");
  EXPECT_FALSE(reg.Busy());
}

}  // namespace
