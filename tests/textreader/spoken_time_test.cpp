/*
 * Tests the spoken clock: the Russian phrase for an hour and a minute, built from number words
 * with Russian plural endings, and the digits-only phrase used for other languages. The cases
 * cover zero, the whole hours that read "ровно", and the endings after 1, 2 to 4, 5 and up, and
 * the teens.
 */
#include "textreader/spoken_time.h"

#include <gtest/gtest.h>

namespace {

TEST(SpokenTime, RussianPhrases) {
  struct Case {
    int h, m;
    const char* phrase;
  } cases[] = {
      {0, 0, "ноль часов, ровно"},
      {1, 1, "один час, одна минута"},
      {2, 22, "два часа, двадцать две минуты"},
      {11, 11, "одиннадцать часов, одиннадцать минут"},
      {21, 35, "двадцать один час, тридцать пять минут"},
      {14, 0, "четырнадцать часов, ровно"},
      {23, 44, "двадцать три часа, сорок четыре минуты"},
      {5, 50, "пять часов, пятьдесят минут"},
  };
  // Each failing case prints its hour:minute so it can be found.
  for (const Case& c : cases) EXPECT_EQ(RussianTimePhrase(c.h, c.m), c.phrase) << c.h << ":" << c.m;
}

TEST(SpokenTime, NumberWordsHaveNoTrailingSpace) {
  struct Case {
    int n;
    const char* words;
  } cases[] = {
      {0, "ноль"},           {100, "сто"},     {115, "сто пятнадцать"}, {340, "триста сорок"},
      {10, "десять"},        {20, "двадцать"}, {902, "девятьсот две"},  {999, "девятьсот девяносто девять"},
      {501, "пятьсот одна"},
  };
  // The last two arguments are the forms used when a number ends in one or two; for example 902
  // gives "девятьсот две" and 501 gives "пятьсот одна".
  for (const Case& c : cases) EXPECT_EQ(NumberWords(c.n, "одна", "две"), c.words) << c.n;
}

TEST(SpokenTime, PluralEndings) {
  struct Case {
    int n;
    const char* ending;
  } cases[] = {{1, "a"},  {21, "a"}, {2, "b"},  {34, "b"},  {0, "c"},   {5, "c"},
               {11, "c"}, {12, "c"}, {14, "c"}, {111, "c"}, {112, "c"}, {101, "a"}};
  for (const Case& c : cases) EXPECT_EQ(PluralEnding(c.n, "a", "b", "c"), c.ending) << c.n;
}

// The hour and minute are given as digits separated by three blanks, with no words.
TEST(SpokenTime, DigitsForOtherLanguages) { EXPECT_EQ(DigitTimePhrase(9, 5), "9   5"); }

}  // namespace
