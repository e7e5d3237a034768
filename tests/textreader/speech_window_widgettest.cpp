// The reader window's Speech menu driven by its keys, with the engines playing into a buffer that
// the test reads as the sound device would.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <string>
#include <vector>

#include "platform/registry.h"
#include "services/language.h"
#include "services/ui/window_services.h"
#include "tests/common/gui_app.h"
#include "tests/common/test_support.h"
#include "tests/common/when_modal.h"
#include "textreader/ui/page_view.h"
#include "textreader/ui/reader_window.h"
#include "textreader/ui/speech_controller.h"

namespace {

// Each test gets its own registry root and a temporary folder for the book and the word list;
// every test is skipped where espeak-ng has no voice.
class SpeechWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    orvtest::GuiApp();
    if (!SpeechEngine::Available()) GTEST_SKIP() << "espeak-ng has no voice here";
    platform::Registry::SetRootForTesting(QString::fromStdString(registry_.path().string()));
    // Cleared before loading so that LangQ comparisons see only this file's strings, whatever an
    // earlier test loaded.
    LanguageTable().Clear();
    ASSERT_TRUE(LoadLanguageFile(ORV_SOURCE_DIR "/lang/RUV_English.lng"));
    TSpeechController::SetOutput(SpeechEngine::Output::Manual);
    // The word list lives in the test's folder, but the file itself is not created here; the
    // dictionary test writes it.
    TSpeechController::SetWordListPath(QString::fromStdString((files_.path() / "words.txt").string()));
  }
  void TearDown() override {
    // The engines are destroyed between tests so ReaderEngine and AnnouncerEngine return fresh
    // objects, or null, in the next test.
    TSpeechController::DestroyEngines();
    platform::Registry::SetRootForTesting(QString());
  }

  // A book of `count` short lines, a sentence end in every third one.
  void Open(TFormM& form, int count) {
    std::string text;
    for (int i = 1; i <= count; ++i)
      text += "line " + std::to_string(i) + (i % 3 == 0 ? " ends here. go on" : " and more") +
              (i < count ? "\r\n" : "");
    const auto path = files_.path() / "book.txt";
    orvtest::WriteBytes(path, std::vector<uint8_t>(text.begin(), text.end()));
    ASSERT_TRUE(form.OpenFile(QString::fromStdString(path.string()), false));
    form.show();
    // The window must be active for the F12 and Ctrl+P key clicks to reach the menu shortcuts.
    QApplication::setActiveWindow(&form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  }

  // Plays what the reader engine holds until it has played `samples` or the text ends.
  static size_t Play(size_t samples) {
    std::vector<int16_t> buf(4096);
    size_t played = 0;
    // The engine is asked for again on each turn, because it returns null once reading has stopped
    // and the loop must then end. Each pull asks for at most 4096 samples and never more than are
    // still wanted; for example, Play(3001) makes a single pull of 3001.
    while (played < samples) {
      SpeechEngine* e = TSpeechController::ReaderEngine();
      if (!e) break;
      const size_t before = e->Position();
      const size_t n = e->Pull(buf.data(), std::min(buf.size(), samples - played));
      played += n;
      // The text ended (and the next chunk may have started).
      if (n == 0 || e->Position() != before + n) break;
    }
    return played;
  }

  orvtest::TempDir registry_;
  orvtest::TempDir files_;
};

TEST_F(SpeechWindow, ReadingToTheEndStopsByItselfAndRestoresTheCaption) {
  TFormM form;
  Open(form, 30);
  QTest::keyClick(&form, Qt::Key_F12);
  ASSERT_TRUE(form.Speech->Speaking());
  EXPECT_EQ(form.Speech->Speak1->text(), LangQ(124));
  EXPECT_TRUE(form.Speech->Pause1->isEnabled());
  EXPECT_FALSE(form.Speech->Voice1->isEnabled());
  // Lines 1 to 21, cut in the last ten at line 12's point.
  EXPECT_EQ(form.Page->SelectionFirst(), 1);
  EXPECT_EQ(form.Page->SelectionLast(), 12);

  std::vector<long> firsts;
  // Each pass notes the chunk's first selected line and then plays far more samples than a chunk
  // holds, so one pass is one chunk. The limit of 20 passes keeps a reading that never ends from
  // hanging the test.
  for (int chunk = 0; chunk < 20 && form.Speech->Speaking(); ++chunk) {
    firsts.push_back(form.Page->SelectionFirst());
    Play(size_t(1) << 30);
  }
  EXPECT_FALSE(form.Speech->Speaking());
  EXPECT_EQ(firsts, (std::vector<long>{1, 12}));
  EXPECT_EQ(form.Page->SelectionLast(), 30);
  // The caption returns to the one it had before F12 started the reading.
  EXPECT_EQ(form.Speech->Speak1->text(), LangQ(123));
  EXPECT_FALSE(form.Speech->Pause1->isEnabled());
  EXPECT_TRUE(form.Speech->Voice1->isEnabled());
}

TEST_F(SpeechWindow, PauseMidChunkContinuesFromTheSameSample) {
  TFormM form;
  Open(form, 30);
  QTest::keyClick(&form, Qt::Key_F12);
  SpeechEngine* reader = TSpeechController::ReaderEngine();
  ASSERT_NE(reader, nullptr);
  // A copy of the chunk's whole recording, taken before anything is played, used as the reference
  // once the pause ends.
  const std::vector<int16_t> pcm = reader->Pcm();
  // Stops partway through the first pull block, so the pause falls mid-chunk.
  ASSERT_EQ(Play(3001), 3001u);

  QTest::keyClick(&form, Qt::Key_P, Qt::ControlModifier);
  EXPECT_TRUE(reader->Paused());
  EXPECT_EQ(form.Speech->Pause1->text(), LangQ(125));
  EXPECT_FALSE(form.Speech->Speak1->isEnabled());
  // Nothing can be pulled while the reader is paused.
  EXPECT_EQ(Play(1000), 0u);

  QTest::keyClick(&form, Qt::Key_P, Qt::ControlModifier);
  EXPECT_FALSE(reader->Paused());
  EXPECT_EQ(form.Speech->Pause1->text(), LangQ(126));
  std::vector<int16_t> rest(500);
  ASSERT_EQ(reader->Pull(rest.data(), rest.size()), rest.size());
  // The 500 samples after the pause must be pcm[3001] to pcm[3500], so the pause neither drops nor
  // repeats any sound.
  EXPECT_TRUE(std::equal(rest.begin(), rest.end(), pcm.begin() + 3001));
  EXPECT_EQ(form.Page->SelectionFirst(), 1);  // still the first chunk

  // Opening a file while paused stops the reading and ends the pause.
  QTest::keyClick(&form, Qt::Key_P, Qt::ControlModifier);
  ASSERT_TRUE(reader->Paused());
  // Stopping while paused must also end the pause: the Pause1 caption goes back to its unpaused
  // text, and Speak1 and SayTime1 are enabled again.
  form.Speech->Stop();
  EXPECT_FALSE(form.Speech->Speaking());
  EXPECT_TRUE(form.Speech->Speak1->isEnabled());
  EXPECT_TRUE(form.Speech->SayTime1->isEnabled());
  EXPECT_EQ(form.Speech->Pause1->text(), LangQ(126));
  QTest::keyClick(&form, Qt::Key_F12);
  ASSERT_TRUE(form.Speech->Speaking());

  // F12 stops, and the stop is not taken for a finished chunk.
  QTest::keyClick(&form, Qt::Key_F12);
  EXPECT_FALSE(form.Speech->Speaking());
  EXPECT_FALSE(reader->Playing());
  EXPECT_EQ(form.Speech->Speak1->text(), LangQ(123));
}

TEST_F(SpeechWindow, HalfHourlyTickAnnouncesAtTheHalfHoursWhileReadingWaits) {
  TFormM form;
  Open(form, 30);
  // The clock is injected and starts at 10:29, so the minute loop below crosses 10:30 and 11:00.
  QTime now(10, 29);
  form.Speech->Clock = [&now] { return now; };
  QTest::keyClick(&form, Qt::Key_F12);
  SpeechEngine* reader = TSpeechController::ReaderEngine();
  SpeechEngine* announcer = TSpeechController::AnnouncerEngine();
  // Starts the reader playing mid-chunk before any tick.
  Play(100);
  int announcements = 0;
  std::vector<int16_t> buf(1 << 16);
  // Steps minute by minute from 10:29 to 11:01. Only a tick that paused the reader counts as an
  // announcement, and two are expected, one for each half hour crossed.
  for (int t = 10 * 60 + 29; t <= 11 * 60 + 1; ++t) {
    now = QTime(t / 60, t % 60);
    form.Speech->HalfHourTick();
    if (!reader->Paused()) continue;
    // The announcer starts 250 ms after the reader paused.
    ASSERT_TRUE(QTest::qWaitFor([announcer] { return announcer->Playing(); }, 1000));
    ++announcements;
    EXPECT_TRUE(reader->Paused());
    // Drains the announcer the way the sound device would, until a pull returns nothing.
    while (announcer->Pull(buf.data(), buf.size()) > 0) {
    }
    QTest::qWait(200);  // the reader resumes 150 ms after the announcer stopped
    EXPECT_FALSE(reader->Paused());
    EXPECT_TRUE(form.Speech->Speaking());
  }
  EXPECT_EQ(announcements, 2);
  // The interrupted reading carries on to the end.
  for (int chunk = 0; chunk < 20 && form.Speech->Speaking(); ++chunk) Play(size_t(1) << 30);
  EXPECT_FALSE(form.Speech->Speaking());
  EXPECT_EQ(form.Page->SelectionLast(), 30);
}

TEST_F(SpeechWindow, DictionaryWindowWritesTheWordListOnlyWhenConfirmed) {
  TFormM form;
  Open(form, 3);
  const auto path = files_.path() / "words.txt";
  // Written before the dialog opens, because the dialog's Memo1 is expected to show the file's
  // contents.
  orvtest::WriteBytes(path, {'a', '=', 'b', '\n'});
  // Cancel leaves the file as it was.
  orvtest::WhenModal([](QWidget* dialog) {
    auto* edit = dialog->findChild<QPlainTextEdit*>("Memo1");
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->toPlainText(), "a=b\n");
    // The typed text must be thrown away by the Escape that follows.
    QTest::keyClicks(edit, "x=y");
    QTest::keyClick(dialog, Qt::Key_Escape);
  });
  form.Speech->Dict1->trigger();
  auto bytes = orvtest::ReadBytes(path);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "a=b\n");

  orvtest::WhenModal([](QWidget* dialog) {
    auto* edit = dialog->findChild<QPlainTextEdit*>("Memo1");
    ASSERT_NE(edit, nullptr);
    // Typing at the end appends to "a=b\n". The saved file shows the blanks around the word and
    // around '=' removed and a line break added.
    edit->moveCursor(QTextCursor::End);
    QTest::keyClicks(edit, " line = row ");
    auto* buttons = dialog->findChild<QDialogButtonBox*>();
    ASSERT_NE(buttons, nullptr);
    QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
  });
  form.Speech->Dict1->trigger();
  bytes = orvtest::ReadBytes(path);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "a=b\nline=row\n");
}

}  // namespace
