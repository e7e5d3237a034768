/*
 * Tests the speech engine with each output mode, mostly Manual, where the test pulls the PCM
 * samples itself and so controls timing exactly. The fixture skips every test when no espeak-ng
 * voice is available, and VoiceFor finds voices by name prefix. The tests cover voice selection
 * bounds, how speed and volume change rendered length and loudness, pause and resume, Reset,
 * separate settings per instance, and the AudioStop signal from self-playing outputs.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>
#include <vector>

#include "platform/speech_engine.h"
#include "tests/common/gui_app.h"

namespace {

class SpeechEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The GUI application object is set up before any engine is built or queried.
    orvtest::GuiApp();
    if (!SpeechEngine::Available()) GTEST_SKIP() << "espeak-ng has no voice here";
  }
  // Voices are numbered from 1 to VoiceCount, so a result of 0 means no voice matched, and
  // SelectVoice(0) refuses it.
  static int VoiceFor(const SpeechEngine& e, const char* prefix) {
    for (int i = 1; i <= e.VoiceCount(); ++i)
      if (e.VoiceName(i).startsWith(QLatin1String(prefix))) return i;
    return 0;
  }
};

const QString kRussian = QStringLiteral("Старый смотритель поднимался на башню каждый вечер.");

TEST_F(SpeechEngineTest, OffersRussianAndEnglishVoicesOnly) {
  SpeechEngine e(0, SpeechEngine::Output::Manual);
  EXPECT_GT(VoiceFor(e, "Russian"), 0) << SpeechEngine::VoiceNames().join(", ").toStdString();
  EXPECT_GT(VoiceFor(e, "English"), 0);
  for (const QString& name : SpeechEngine::VoiceNames())
    EXPECT_TRUE(name.startsWith("Russian") || name.startsWith("English")) << name.toStdString();
  // Both ends just outside 1..VoiceCount are rejected, and an out-of-range name comes back empty,
  // not as an error.
  EXPECT_FALSE(e.SelectVoice(0));
  EXPECT_FALSE(e.SelectVoice(e.VoiceCount() + 1));
  EXPECT_TRUE(e.VoiceName(e.VoiceCount() + 1).isEmpty());
}

TEST_F(SpeechEngineTest, SpeedAndVolumeShapeTheRendering) {
  SpeechEngine e(0, SpeechEngine::Output::Manual);
  ASSERT_TRUE(e.SelectVoice(VoiceFor(e, "Russian")));
  e.SetSpeed(e.MinSpeed());
  const auto slow = e.Render(kRussian);
  e.SetSpeed(e.MaxSpeed());
  const auto fast = e.Render(kRussian);
  ASSERT_FALSE(slow.empty());
  ASSERT_FALSE(fast.empty());
  // At the lowest speed, the same sentence must produce more than twice the samples it produces at
  // the highest speed.
  EXPECT_GT(slow.size(), fast.size() * 2);

  e.SetVolumeLeft(e.MinVolumeLeft());
  const auto quiet = e.Render(kRussian);
  int peak = 0;
  // The peak is the largest absolute sample; at minimum left volume it must stay below 200 out of
  // the int16 range.
  for (int16_t s : quiet) peak = std::max(peak, std::abs(int(s)));
  EXPECT_LT(peak, 200);

  // Out-of-range speed and pitch are clamped to the engine's limits, not rejected.
  e.SetSpeed(100000);
  EXPECT_EQ(e.Speed(), e.MaxSpeed());
  e.SetPitch(-5);
  EXPECT_EQ(e.Pitch(), e.MinPitch());
  // Text that is only whitespace renders no samples at all.
  EXPECT_TRUE(e.Render(QStringLiteral("  ")).empty());
}

TEST_F(SpeechEngineTest, PauseMidTextResumesFromTheSameSample) {
  // The first constructor argument, 1 here, comes back as the AudioStop argument checked at the
  // end.
  SpeechEngine e(1, SpeechEngine::Output::Manual);
  QSignalSpy stops(&e, &SpeechEngine::AudioStop);
  ASSERT_TRUE(e.Speak(kRussian));
  const std::vector<int16_t> pcm = e.Pcm();
  ASSERT_GT(pcm.size(), 5000u);

  // The buffer has 100 spare samples, so a pull past the end of pcm would show up as a size
  // mismatch.
  std::vector<int16_t> heard(pcm.size() + 100);
  size_t got = e.Pull(heard.data(), 1234);
  ASSERT_EQ(got, 1234u);
  e.Pause();
  EXPECT_TRUE(e.Paused());
  // While paused, Pull delivers nothing and Position stays at the 1234 samples already taken.
  EXPECT_EQ(e.Pull(heard.data() + got, 1000), 0u);
  EXPECT_EQ(e.Position(), 1234u);
  e.Resume();
  while (size_t n = e.Pull(heard.data() + got, 777)) got += n;
  heard.resize(got);
  // The paused and resumed pulls, joined together, must equal Pcm() exactly, with no sample lost
  // or repeated.
  EXPECT_EQ(heard, pcm);
  ASSERT_EQ(stops.count(), 1);
  EXPECT_EQ(stops.at(0).at(0).toInt(), 1);
  EXPECT_FALSE(e.Playing());
}

TEST_F(SpeechEngineTest, ResetStopsAtOnceAndReportsOnlyWhenPlaying) {
  SpeechEngine e(0, SpeechEngine::Output::Manual);
  QSignalSpy stops(&e, &SpeechEngine::AudioStop);
  // A Reset while idle emits no AudioStop.
  e.Reset();
  EXPECT_EQ(stops.count(), 0);
  ASSERT_TRUE(e.Speak(kRussian));
  int16_t buf[100];
  e.Pull(buf, 100);
  e.Pause();
  // Reset while paused still counts as playing, so it emits AudioStop once and clears both states.
  e.Reset();
  EXPECT_EQ(stops.count(), 1);
  EXPECT_FALSE(e.Playing());
  EXPECT_FALSE(e.Paused());
  EXPECT_EQ(e.Pull(buf, 100), 0u);
  // Speaking an empty string fails and emits no further stop.
  EXPECT_FALSE(e.Speak(QString()));
  EXPECT_EQ(stops.count(), 1);
}

TEST_F(SpeechEngineTest, TwoInstancesKeepTheirOwnSettings) {
  SpeechEngine reader(0, SpeechEngine::Output::Manual), announcer(1, SpeechEngine::Output::Manual);
  reader.SetSpeed(reader.MaxSpeed());
  announcer.SetSpeed(announcer.MinSpeed());
  const auto a = reader.Render(kRussian);
  const auto b = announcer.Render(kRussian);
  // Each instance keeps its own speed, so the slow announcer renders more than twice as long as
  // the fast reader.
  EXPECT_GT(b.size(), a.size() * 2);
}

// Silent output, and the device output (which falls back to silent play where no sound device
// opens): both play the text out and report the stop.
TEST_F(SpeechEngineTest, OutputsPlayOutAndReportTheStop) {
  // Silent and Device play on their own, so AudioStop arrives later through the event loop, waited
  // for up to 5 s.
  for (SpeechEngine::Output output : {SpeechEngine::Output::Silent, SpeechEngine::Output::Device}) {
    SpeechEngine e(0, output);
    QSignalSpy stops(&e, &SpeechEngine::AudioStop);
    ASSERT_TRUE(e.Speak(QStringLiteral("да")));
    EXPECT_EQ(stops.count(), 0);
    EXPECT_TRUE(e.Playing());
    EXPECT_TRUE(stops.wait(5000));
    EXPECT_FALSE(e.Playing());
    EXPECT_EQ(e.Pull(nullptr, 10), 0u);  // only the manual output is read by its caller
  }
}

}  // namespace
