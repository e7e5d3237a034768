// Speech without an engine voice: espeak-ng is pointed at an empty data folder before it starts.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <cstdlib>

#include "platform/registry.h"
#include "services/language.h"
#include "tests/common/gui_app.h"
#include "tests/common/test_support.h"
#include "tests/common/when_modal.h"
#include "textreader/ui/reader_window.h"
#include "textreader/ui/speech_controller.h"

namespace {

// Comes up with a first window as a modal on the first F12, then checks that a second window
// starts with its speech actions already off.
TEST(SpeechMissing, FirstUseShowsTheEngineMissingWindowAndLaterWindowsStartDisabled) {
  orvtest::TempDir empty, registry;
  // Set before the application starts and before the Available check, so the engine's first search
  // for voice data sees only the empty folder.
  setenv("ESPEAK_DATA_PATH", empty.path().c_str(), 1);
  orvtest::GuiApp();
  // If a voice were still found here, nothing below would reach the missing-engine path.
  ASSERT_FALSE(SpeechEngine::Available());
  platform::Registry::SetRootForTesting(QString::fromStdString(registry.path().string()));
  ASSERT_TRUE(LoadLanguageFile(ORV_SOURCE_DIR "/lang/RUV_English.lng"));
  // Manual output keeps the engines from playing to a sound device.
  TSpeechController::SetOutput(SpeechEngine::Output::Manual);
  {
    TFormM form;
    form.show();
    QApplication::setActiveWindow(&form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    int links = 0;
    bool shown = false;
    orvtest::WhenModal([&](QWidget* window) {
      shown = true;
      EXPECT_EQ(window->objectName(), "FormNVoc");
      for (QLabel* label : window->findChildren<QLabel*>())
        if (label->text().contains("href")) ++links;
      QTest::keyClick(window, Qt::Key_Escape);
    });
    QTest::keyClick(&form, Qt::Key_F12);
    EXPECT_TRUE(shown);
    EXPECT_EQ(links, 3);
    EXPECT_FALSE(form.Speech->Speaking());
    EXPECT_FALSE(form.Speech1->isEnabled());
    EXPECT_FALSE(form.Speech->Speak1->isEnabled());
    EXPECT_FALSE(form.Speech->SayFirstSelectedLine());
  }
  // Built after the first window has closed and with no key pressed, so its disabled actions show
  // the missing engine is remembered beyond one window.
  TFormM later;
  EXPECT_FALSE(later.Speech1->isEnabled());
  EXPECT_FALSE(later.Speech->Speak1->isEnabled());
  EXPECT_FALSE(later.Speech->Every30_1->isEnabled());
  platform::Registry::SetRootForTesting(QString());
}

}  // namespace
