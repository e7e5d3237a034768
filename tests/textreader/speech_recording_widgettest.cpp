// The first chunk of the Russian sample book, chunked and cleaned as the reader does it and
// rendered by the speech engine. With ORV_SPEECH_WAV set the recording is written there as WAV.
#include <gtest/gtest.h>

#include <QString>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/speech_engine.h"
#include "tests/common/gui_app.h"
#include "tests/common/test_support.h"
#include "textreader/code_pages.h"
#include "textreader/speech_chunks.h"
#include "textreader/text_doc.h"

namespace {

TEST(SpeechRecording, FirstChunkOfTheRussianSampleSoundsForItsLength) {
  orvtest::GuiApp();
  if (!SpeechEngine::Available()) GTEST_SKIP() << "espeak-ng has no voice here";
  const auto bytes = orvtest::ReadBytes(ORV_SOURCE_DIR "/samples/mayak_cp1251.txt");
  ASSERT_FALSE(bytes.empty());
  TTextDoc doc = MakeTextDoc(std::string(bytes.begin(), bytes.end()));
  SplitLines(doc, 0);
  const TSpeechLines lines{doc.Count(), [&doc](size_t l) { return doc.Line(l); }};
  TReadCursor cursor{1, 1};
  const auto chunk = NextSpeechChunk(lines, 0, cursor);
  ASSERT_TRUE(chunk);
  const std::string text = Cp1251ToUtf8(CleanSpeechDashes(chunk->Text));

  SpeechEngine engine(0, SpeechEngine::Output::Manual);
  int russian = 0;
  for (int i = 1; i <= engine.VoiceCount() && !russian; ++i)
    if (engine.VoiceName(i).startsWith(QLatin1String("Russian"))) russian = i;
  ASSERT_TRUE(engine.SelectVoice(russian));
  const std::vector<int16_t> pcm = engine.Render(QString::fromStdString(text));

  // Sound in 10 ms windows: a window is voiced when its peak is above 1 % of full scale.
  const size_t window = size_t(engine.SampleRate()) / 100;
  size_t voiced = 0;
  for (size_t at = 0; at + window <= pcm.size(); at += window) {
    int peak = 0;
    for (size_t i = at; i < at + window; ++i) peak = std::max(peak, std::abs(int(pcm[i])));
    if (peak > 327) ++voiced;
  }
  size_t words = 0;
  for (size_t i = 0; i < text.size(); ++i)
    if (text[i] != ' ' && text[i] != '\r' && text[i] != '\n' &&
        (i == 0 || text[i - 1] == ' ' || text[i - 1] == '\n'))
      ++words;
  const double seconds = double(pcm.size()) / engine.SampleRate();
  const double expected = double(words) * 60.0 / engine.Speed();
  EXPECT_GT(seconds, expected * 0.6) << words << " words";
  EXPECT_LT(seconds, expected * 1.8) << words << " words";
  EXPECT_GT(double(voiced) / 100.0, seconds * 0.5);

  if (const char* out = std::getenv("ORV_SPEECH_WAV")) {
    EXPECT_TRUE(SpeechEngine::WriteWav(QString::fromLocal8Bit(out), pcm, engine.SampleRate()));
  }
  std::printf("first chunk: lines %zu-%zu, %zu words, %.2f s, %.2f s voiced\n", chunk->First, chunk->Last,
              words, seconds, double(voiced) / 100.0);
}

}  // namespace
