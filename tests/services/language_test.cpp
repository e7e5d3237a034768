/*
 * Tests TLanguageTable's loading and lookups, and the free helpers for plural groups, number
 * formatting, radio items and transliteration. Each table case builds a table from literal bytes
 * through Table and then checks Text, TextPart, TextPlural, FormLines or Lines. The line rules
 * covered are comments, notes after ///, trimming, later lines overriding earlier ones, numbers
 * kept to 16 bits, '+' lines borrowing the last form name, and one encoding guess made for the
 * whole file. The helpers are also called directly, so each rule can be checked apart from any
 * table.
 */
#include "services/language.h"

#include <gtest/gtest.h>

#include "tests/common/test_support.h"

namespace {

// Builds a table from in-memory bytes, so these cases need no file on disk.
TLanguageTable Table(std::string_view text) {
  TLanguageTable t;
  t.LoadBytes(text);
  return t;
}

TEST(LanguageFile, LineRules) {
  auto t = Table(
      "; a comment line\r\n"
      "  ; indented comment\r\n"
      "#1=first /// trailing note\r\n"
      "   #2=indented\r\n"
      "#3=three spaces   \"\r\n"
      "#4=a;b ; not a comment\r\n"
      "\r\n"
      "     \r\n"
      "   /// only a note\r\n"
      "Form1.c=Main\r\n"
      "+N1.caption=Exit\r\n"
      "+N2.h=Hint\r\n"
      "#5=last line without break");
  // Only the /// note is cut; the blank before it stays part of the text.
  EXPECT_EQ(t.Text(1), "first ");
  EXPECT_EQ(t.Text(2), "indented");
  // The closing quote is dropped and the spaces before it are kept in the text.
  EXPECT_EQ(t.Text(3), "three spaces   ");
  // A ';' inside a text starts no comment; only a line whose first non-blank character is ';' is
  // skipped.
  EXPECT_EQ(t.Text(4), "a;b ; not a comment");
  EXPECT_EQ(t.Text(5), "last line without break");
  // A number that no line defines reads as an empty string.
  EXPECT_EQ(t.Text(6), "");
  // Lines keeps only the entries, in file order, with leading blanks trimmed. A '+' line gets the
  // form name of the last form line put before it, so "+N1.caption" after "Form1.c" becomes
  // "Form1.N1.caption".
  const std::vector<std::string> expected = {
      "#1=first ",    "#2=indented",           "#3=three spaces   ", "#4=a;b ; not a comment",
      "Form1.c=Main", "Form1.N1.caption=Exit", "Form1.N2.h=Hint",    "#5=last line without break"};
  EXPECT_EQ(t.Lines(), expected);
}

TEST(LanguageFile, LaterLinesWinAndNumbersArePlainSixteenBit) {
  // Traced: "# 16" has a space and "#17a" a trailing letter, so neither sets a text. 65553 is
  // 65536 + 17, so it lands on 17. -1 and 65535 share the same 16 bits, and "#x" is ignored.
  auto t = Table("#15=Орване\n#15=Orvane\n# 16=spaced\n#17a=bad\n#65553=wrapped\n#-1=minus\n#x=y\n");
  EXPECT_EQ(t.Text(15), "Orvane");
  EXPECT_EQ(t.Text(16), "");
  EXPECT_EQ(t.Text(17), "wrapped");  // 65553 and 17 agree in 16 bits
  EXPECT_EQ(t.Text(-1), "minus");
  EXPECT_EQ(t.Text(65535), "minus");
  // A second load adds to the table instead of replacing it. The new #15 wins for Text, while the
  // first stored line is still the base line.
  t.LoadBytes("#15=User title\n");
  EXPECT_EQ(t.Text(15), "User title");
  EXPECT_EQ(t.Lines().front(), "#15=Орване");  // the base line stays in the table
}

TEST(LanguageFile, EncodingsAndMissingFiles) {
  // "Имя" in Windows-1251, in UTF-8, and in UTF-8 with a BOM.
  EXPECT_EQ(Table("#11=\xC8\xEC\xFF\n").Text(11), "Имя");
  EXPECT_EQ(Table("#11=Имя\n").Text(11), "Имя");
  EXPECT_EQ(Table("\xEF\xBB\xBF#11=Имя\n").Text(11), "Имя");
  // One byte that is not UTF-8 makes the whole file Windows-1251.
  EXPECT_EQ(Table("#1=\xD0\xEE\n#2=\xFF\n").Text(1), "Ро");

  orvtest::TempDir dir;
  TLanguageTable t;
  // A missing file fails the load and leaves the table empty.
  EXPECT_FALSE(t.LoadFile((dir / "missing.lng").string()));
  EXPECT_TRUE(t.Lines().empty());
  orvtest::WriteBytes(dir / "a.lng", {'#', '7', '=', 0xEA, 0xEE, 0xF2});
  EXPECT_TRUE(t.LoadFile((dir / "a.lng").string()));
  EXPECT_EQ(t.Text(7), "кот");
}

TEST(LangText, PipesBecomeLineBreaksAndParts) {
  auto t = Table("#20=one|two|three\n#21=single\n");
  // In Text every '|' becomes a line break. TextPart counts parts from 1, and part 0, a part past
  // the end or an unknown number all give an empty string.
  EXPECT_EQ(t.Text(20), "one\ntwo\nthree");
  EXPECT_EQ(t.TextPart(20, 1), "one");
  EXPECT_EQ(t.TextPart(20, 3), "three");
  EXPECT_EQ(t.TextPart(20, 4), "");
  EXPECT_EQ(t.TextPart(20, 0), "");
  EXPECT_EQ(t.TextPart(21, 1), "single");
  EXPECT_EQ(t.TextPart(99, 1), "");
}

TEST(LangTextPlural, RussianPluralForms) {
  // The %d is filled in, and the @1 group's three '|'-ended forms are replaced by the form that
  // suits the first number.
  auto t = Table("#30=%d @1файл|файла|файлов|\n");
  // Numbers ending in 1 but not in 11 take the first form: 1, 21, 101.
  for (int v : {1, 21, 101}) EXPECT_EQ(t.TextPlural(30, v), std::to_string(v) + " файл") << v;
  for (int v : {2, 3, 4, 22}) EXPECT_EQ(t.TextPlural(30, v), std::to_string(v) + " файла") << v;
  // 0, 5 to 20 (11 to 14 included), 25 and 111 take the third form.
  for (int v : {0, 5, 11, 12, 14, 111, 25})
    EXPECT_EQ(t.TextPlural(30, v), std::to_string(v) + " файлов") << v;
}

TEST(LangTextPlural, GroupsFormatsAndLineBreaks) {
  // Two numbers, two groups each, the separator of the last form missing, a line break kept.
  auto t = Table("#51=%d из %d @1картинка|картинки|картинок| @2всего|всего|всего|!|x\n");
  // Traced: 2 picks "картинки" from @1 and 5 picks the third "всего" from @2. The '|' after "!"
  // belongs to no group, so Text turns it into a line break.
  EXPECT_EQ(t.TextPlural(51, 2, 5), "2 из 5 картинки всего!\nx");
  // With only two forms, the form for 5 cannot be found and the result is empty; for 2 the second
  // form "b" is found.
  EXPECT_EQ(ResolvePluralGroups("@1a|b", 5, 0, 0), "");  // missing third form
  EXPECT_EQ(ResolvePluralGroups("@1a|b", 2, 0, 0), "b");
  // A text of three characters or fewer is returned as it is.
  EXPECT_EQ(ResolvePluralGroups("@1a", 1, 0, 0), "@1a");                // three characters: not searched
  // Groups are looked for in order starting with @1, so without an @1 even the @2 group is left
  // unreplaced.
  EXPECT_EQ(ResolvePluralGroups("x @2a|b|c|", 1, 1, 0), "x @2a|b|c|");  // no @1 group: stop
  EXPECT_EQ(ResolvePluralGroups("@1@1|y|z||q|", 1, 0, 0), "");
}

TEST(FormatNumbers, KnownDirectivesOnly) {
  // FormatNumbers fills at most three numbers and supports width, '-', precision, index forms such
  // as %1:d, %x (upper-case hex), %u and %%.
  EXPECT_EQ(FormatNumbers("%d x %d = %d", 3, 4, 12), "3 x 4 = 12");
  // Here the three numbers are used up by the first three directives, so %x and %u are copied
  // unchanged.
  EXPECT_EQ(FormatNumbers("%5d|%-4d|%.3d|%x|%u|%%", 42, 7, 5), "   42|7   |005|%x|%u|%");
  // 255 is written as FF, and -1 read unsigned gives 4294967295.
  EXPECT_EQ(FormatNumbers("%x %u", 255, -1, 0), "FF 4294967295");
  EXPECT_EQ(FormatNumbers("%1:d %0:d", 1, 2, 0), "2 1");
  // Directives that would read strings or a fourth number are copied unchanged.
  EXPECT_EQ(FormatNumbers("%s %n %d %d %d %d", 1, 2, 3), "%s %n 1 2 3 %d");
  EXPECT_EQ(FormatNumbers("100%", 1, 2, 3), "100%");
  // The width is cut to 9999 characters instead of 99999999.
  EXPECT_EQ(FormatNumbers("%99999999d", 1, 0, 0).size(), 9999u);
}

TEST(FormLines, SplitsKeysAndShortForms) {
  auto t = Table(
      "Form1.c=Обзор\n"
      "+N1.c=Выход\n"
      "+N1.h=Закрыть программу\n"
      "FORM1.RadioGr1.Items.t=a|b\n"
      "Form1.RadioGr1.items.text=c|d\n"
      "Form1.Ed1.t=text\n"
      "Form1.Odd=no dot\n"
      "#12=Form1.N2.c=numbered\n"
      "Form10.N1.c=other form\n"
      "Form1.N3.caption\n");
  // Six lines match: the form name is compared without regard to case ("FORM1" counts). The lines
  // dropped are the one with no dot after the form, the numbered line, "Form10", and the line
  // without '='.
  auto lines = t.FormLines("Form1");
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0].Component, "");
  // Short property names are expanded (c to caption, h to hint, t to text) and lower-cased, so
  // "Items.t" becomes "items.text". The form's own caption has an empty component.
  EXPECT_EQ(lines[0].Property, "caption");
  EXPECT_EQ(lines[0].Value, "Обзор");
  EXPECT_EQ(lines[1].Component, "N1");
  EXPECT_EQ(lines[1].Value, "Выход");
  EXPECT_EQ(lines[2].Property, "hint");
  EXPECT_EQ(lines[3].Component, "RadioGr1");
  EXPECT_EQ(lines[3].Property, "items.text");
  EXPECT_EQ(lines[4].Value, "c|d");
  EXPECT_EQ(lines[5].Property, "text");
}

TEST(RadioItems, CountMustMatch) {
  std::vector<std::string> items;
  // The split succeeds only when the number of '|' parts equals the count asked for. On failure
  // the output is cleared, and an empty part still counts as a part.
  EXPECT_TRUE(SplitRadioItems("Вперёд|Назад|Случайно", 3, items));
  EXPECT_EQ(items, (std::vector<std::string>{"Вперёд", "Назад", "Случайно"}));
  EXPECT_FALSE(SplitRadioItems("Вперёд|Назад", 3, items));
  EXPECT_TRUE(items.empty());
  EXPECT_FALSE(SplitRadioItems("a|b|c|d", 3, items));
  EXPECT_TRUE(SplitRadioItems("a||c", 3, items));
}

TEST(Transliterate, Letters) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"Ж", "Zh"},
      {"ЖУК", "ZHUK"},
      {"Жук", "Zhuk"},
      {"Ёлка", "Yolka"},
      {"ёж", "yozh"},
      {"ЁЖ", "YOZH"},
      {"щи", "sh'i"},
      {"Щи", "Sh'i"},
      {"объём", "ob'yom"},
      {"Быстро", "Bjistro"},
      {"сын", "sjin"},
      {"Юля", "Yulya"},
      {"Ж2", "Zh2"},
      {"XЖ", "XZH"},
      {"Файл: OK!", "Fayl: OK!"},
      {"#15=Орване", "#15=Orvane"},
      {"эхо", "eho"},
      {"Цапля", "Caplya"},
      {"чаща", "chash'a"},
      {"ЪЬ", "''"},
  };
  // Ж gives "Zh", or "ZH" next to an upper-case letter, even a Latin one as in "XЖ"; a digit does
  // not count. Ё gives yo, Щ gives sh', Ъ and Ь give an apostrophe, Ы gives "j" plus i, and Ц
  // gives c. Characters that are not Cyrillic pass through unchanged.
  for (const Case& c : cases) EXPECT_EQ(TransliterateText(c.in), c.out) << c.in;
  auto t = Table("#11=Имя\nForm1.N1.c=Выход\n");
  // Transliterate rewrites the stored texts and form values in place; the Latin key "Form1.N1.c"
  // keeps its form.
  t.Transliterate();
  EXPECT_EQ(t.Text(11), "Imya");
  EXPECT_EQ(t.Lines()[1], "Form1.N1.c=Vjihod");
}

}  // namespace
