/*
 * Drives the video window with real clicks and keystrokes. It covers frame sizes kept on multiples
 * of four and in proportion, writing a video through the options dialog and the replace question,
 * and the collection as the picture source. SetUp writes three 100×50 BMPs into a temporary folder
 * and loads the English language file, so that labels and messages can be compared as text. It
 * also installs a message-box handler that records each text and answers Yes/No questions with
 * answer_. Each test runs on a fresh, shown window.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

#include "imaging/bmp_codec.h"
#include "imaging/format_info.h"
#include "platform/message_box.h"
#include "services/language.h"
#include "services/ui/radio_group.h"
#include "tests/common/gui_app.h"
#include "tests/common/test_pictures.h"
#include "tests/common/test_support.h"
#include "tests/common/when_modal.h"
#include "tools/collection/collection.h"
#include "tools/video/ui/avi_options_dialog.h"
#include "tools/video/ui/avi_window.h"

namespace {

namespace fs = std::filesystem;

class AviWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    orvtest::GuiApp();
    LanguageTable().Clear();
    ASSERT_TRUE(LoadLanguageFile(std::string(ORV_SOURCE_DIR) + "/lang/ORV_English.lng"));
    for (int i = 0; i < 3; ++i) {
      TPixelBuffer p = orvtest::MakePatternPicture(100, 50);
      const fs::path file = dir_ / ("p" + std::to_string(i) + ".bmp");
      ASSERT_EQ(WriteBmp24(file.string(), p), 0);
      FreePixelBuffer(p);
      files_ << QString::fromStdString(file.string());
    }
    // Only questions whose low four type bits equal MB_YESNO get answer_; every other box is
    // answered with OK. Tests count the recorded texts to know how many boxes appeared.
    platform::SetMessageBoxHandler([this](const QString&, const QString& text, unsigned type) {
      boxes_ << text;
      return (type & 0xF) == platform::MB_YESNO ? answer_ : platform::IDOK;
    });
    form_ = new TFormAv();
    form_->SetBrowserFiles(files_);
    // Recount follows SetBrowserFiles so the window starts with "Pictures: 3" and the first
    // picture's size.
    form_->Recount();
    form_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form_));
  }
  void TearDown() override {
    // The handler captures this, so it is removed before the fixture goes away.
    platform::SetMessageBoxHandler(nullptr);
    delete form_;
  }
  // Types a number into a spin box and presses Enter, as a user does.
  static void Type(QSpinBox* box, int value) {
    // Selecting everything first makes the typed digits replace the old value. Return then commits
    // it, which is when the window applies its rounding.
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, QString::number(value));
    QTest::keyClick(box, Qt::Key_Return);
  }
  // Runs `click` and answers the options dialog that opens with its OK or Cancel button, after
  // choosing the codec with the given four-character code.
  void WriteWithOptions(const QString& fourcc, bool ok) {
    // The answer is registered before the click because the dialog is modal, and the click does
    // not return until the dialog closes. The codec list carries each four-character code as item
    // data.
    orvtest::WhenModal([fourcc, ok](QWidget* modal) {
      auto* options = qobject_cast<TFormAvOpt*>(modal);
      ASSERT_NE(options, nullptr);
      const int index = options->CB1->findData(fourcc);
      ASSERT_GE(index, 0);
      options->CB1->setCurrentIndex(index);
      QTest::mouseClick(ok ? options->But1 : options->But2, Qt::LeftButton);
    });
    QTest::mouseClick(form_->But2, Qt::LeftButton);
  }

  orvtest::TempDir dir_;
  QStringList files_;
  QStringList boxes_;
  int answer_ = platform::IDYES;
  TFormAv* form_ = nullptr;
};

TEST_F(AviWindowTest, SizesStayOnMultiplesOfFourAndInProportion) {
  EXPECT_EQ(form_->Lab1->text(), "Pictures: 3");
  EXPECT_EQ(form_->SpEd2->value(), 100);  // the first picture's size, rounded
  // 50 has remainder 2, so it rounds down to 48.
  EXPECT_EQ(form_->SpEd3->value(), 48);
  Type(form_->SpEd2, 321);
  EXPECT_EQ(form_->SpEd2->value(), 324);
  EXPECT_EQ(form_->SpEd3->value(), 160);  // 324 × 50 div 100 = 162 → 160
  Type(form_->SpEd2, 322);
  EXPECT_EQ(form_->SpEd2->value(), 320);
  // The click lands near the left edge, where the check box itself is drawn.
  QTest::mouseClick(form_->ChB1, Qt::LeftButton, {}, QPoint(5, form_->ChB1->height() / 2));
  ASSERT_FALSE(form_->ChB1->isChecked());
  Type(form_->SpEd3, 241);
  EXPECT_EQ(form_->SpEd3->value(), 244);
  EXPECT_EQ(form_->SpEd2->value(), 320);  // the lock is off
  // One step up and down moves from multiple to multiple.
  QTest::keyClick(form_->SpEd2, Qt::Key_Up);
  EXPECT_EQ(form_->SpEd2->value(), 324);
  QTest::keyClick(form_->SpEd2, Qt::Key_Down);
  EXPECT_EQ(form_->SpEd2->value(), 320);
  QTest::mouseClick(form_->But3, Qt::LeftButton);  // back to the first picture's size
  EXPECT_EQ(form_->SpEd2->value(), 100);
  EXPECT_EQ(form_->SpEd3->value(), 48);

  Type(form_->SpEd1, 1000);
  // With 1000 ms per picture, 3 pictures give a rate of 3 over 3 s: 0:03 at 1.00 frames/s.
  EXPECT_EQ(form_->Lab9->text(), "Playing time: 0:03  (1.00 frames/s)");
}

TEST_F(AviWindowTest, WritesTheVideoAndAsksBeforeReplacing) {
  EXPECT_FALSE(form_->But2->isEnabled());  // no file yet
  EXPECT_EQ(form_->Lab2->text(), "?");
  const fs::path target = dir_ / "clip.avi";
  // SaveDialog is replaced so no file dialog opens. The returned "clip." becomes clip.avi through
  // the output-name rule.
  form_->SaveDialog = [&] { return QString::fromStdString((dir_ / "clip.").string()); };
  QTest::mouseClick(form_->SpB2, Qt::LeftButton);
  EXPECT_EQ(form_->Lab2->text(), "clip.avi");
  ASSERT_TRUE(form_->But2->isEnabled());
  // With the proportion lock on, 64 × 50 / 100 = 32 for the height, which ProbeAvi later confirms.
  Type(form_->SpEd2, 64);

  WriteWithOptions("MJPG", true);
  ASSERT_EQ(boxes_.size(), 1);
  EXPECT_TRUE(
      boxes_[0].startsWith("The video " + QString::fromStdString(target.string()) + " has been written."))
      << boxes_[0].toStdString();
  TProbeFile in(target.string());
  TProbeResult r;
  ASSERT_TRUE(ProbeAvi(in, r));
  EXPECT_EQ(r.Width, 64);
  EXPECT_EQ(r.Height, 32);
  const std::vector<uint8_t> written = orvtest::ReadBytes(target);
  EXPECT_NE(std::string(written.begin(), written.end()).find("MJPG"), std::string::npos);

  // The file exists now: No to the question leaves it; Yes and then Cancel in the options leaves it
  // too, without any message.
  answer_ = platform::IDNO;
  // No is answered without registering any dialog, so the options dialog must not open. The only
  // box is the question.
  QTest::mouseClick(form_->But2, Qt::LeftButton);
  ASSERT_EQ(boxes_.size(), 2);
  EXPECT_TRUE(boxes_[1].startsWith("The file " + QString::fromStdString(target.string()) + " already exists"))
      << boxes_[1].toStdString();
  answer_ = platform::IDYES;
  WriteWithOptions("", false);
  // Three boxes means the Cancel in the options added no message after the question.
  ASSERT_EQ(boxes_.size(), 3);
  EXPECT_EQ(orvtest::ReadBytes(target), written);

  // Yes and uncompressed frames replace it.
  WriteWithOptions("", true);
  // Two more boxes: the replace question and the success message.
  ASSERT_EQ(boxes_.size(), 5);
  EXPECT_TRUE(boxes_[4].startsWith("The video ")) << boxes_[4].toStdString();
  EXPECT_GT(orvtest::ReadBytes(target).size(), written.size());
  // No temporary file containing ".~orv" may remain next to the result.
  for (const auto& e : fs::directory_iterator(dir_.path()))
    EXPECT_EQ(e.path().filename().string().find(".~orv"), std::string::npos);
}

// The collection source: the marked entries when two or more are marked, else all; the frame size
// comes from the first entry.
TEST_F(AviWindowTest, CollectionSource) {
  DeleteAllCollEntries();
  // The entries are 60, 68, 76 and 84 wide, all 40 high. Marking entries 2 and 4 gives two marks,
  // so only those two are used.
  for (int i = 0; i < 4; ++i) {
    TPixelBuffer p = orvtest::MakePatternPicture(60 + 8 * i, 40);
    ASSERT_EQ(AddToCollection(p, true, "entry" + std::to_string(i)), TAddResult::Added);
    FreePixelBuffer(p);
  }
  CollEntry(2).Marked = 1;
  CollEntry(4).Marked = 1;
  const QList<QRadioButton*> radios = form_->RG1->findChildren<QRadioButton*>();
  ASSERT_EQ(radios.size(), 2);
  // The second radio button selects the collection as the source.
  QTest::mouseClick(radios[1], Qt::LeftButton, {}, QPoint(5, radios[1]->height() / 2));
  ASSERT_EQ(form_->RG1->ItemIndex(), 1);
  EXPECT_EQ(form_->Lab1->text(), "Pictures: 2");
  EXPECT_TRUE(form_->SpB1->isVisible());
  EXPECT_EQ(form_->SpEd2->value(), 68);  // entry 2 is 68 x 40
  EXPECT_EQ(form_->SpEd3->value(), 40);

  form_->SaveDialog = [&] { return QString::fromStdString((dir_ / "coll").string()); };
  QTest::mouseClick(form_->SpB2, Qt::LeftButton);
  WriteWithOptions("", true);
  ASSERT_EQ(boxes_.size(), 1);
  TProbeFile in((dir_ / "coll.avi").string());
  TProbeResult r;
  ASSERT_TRUE(ProbeAvi(in, r));
  EXPECT_EQ(r.Width, 68);

  // Switching the source away and back makes the window recount with the single remaining mark,
  // which now means every entry is used.
  CollEntry(4).Marked = 0;  // one mark left: every entry
  QTest::mouseClick(radios[0], Qt::LeftButton, {}, QPoint(5, radios[0]->height() / 2));
  QTest::mouseClick(radios[1], Qt::LeftButton, {}, QPoint(5, radios[1]->height() / 2));
  EXPECT_EQ(form_->Lab1->text(), "Pictures: 4");
  // The collection is emptied so that later tests do not see these entries.
  DeleteAllCollEntries();
}

}  // namespace
