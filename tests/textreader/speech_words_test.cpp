/*
 * Tests the word-list format of "word=replacement" lines, both parsing it and formatting it back,
 * and whole-word replacement in text, using Cyrillic and Latin words.
 */
#include "textreader/speech_words.h"

#include <gtest/gtest.h>

namespace {

TEST(SpeechWords, ParsesSkipsAndFormats) {
  const TSpeechWords words =
      ParseSpeechWords("; comment\n\nГюго = Гюгó\r\nno separator\n=empty word\nSQL=эс ку эль\n");
  ASSERT_EQ(words.size(), 2u);
  EXPECT_EQ(words[0], (std::pair<std::string, std::string>{"Гюго", "Гюгó"}));
  EXPECT_EQ(words[1].second, "эс ку эль");
  // Formatting and parsing again must give back the same pairs.
  EXPECT_EQ(ParseSpeechWords(FormatSpeechWords(words)), words);
}

TEST(SpeechWords, ReplacesWholeWordsOnly) {
  // кот maps to кошка and кошка maps to пёс, which lets the "кот." case show that replacements do
  // not chain.
  const TSpeechWords words = ParseSpeechWords("SQL=эс ку эль\nкот=кошка\nкошка=пёс\n");
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"SQL", "эс ку эль"},
      {"use SQL, then", "use эс ку эль, then"},
      {"MySQL SQLite", "MySQL SQLite"},
      {"кот котёнок скот", "кошка котёнок скот"},  // Cyrillic neighbours keep a word whole
      {"кот.", "кошка."},                          // a replacement is not replaced again
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ApplySpeechWords(c.in, words), c.out) << c.in;
}

}  // namespace
