/*
 * Tests HTML export of Windows-1251 text. EscapeHtmlLine is checked one line at a time for
 * escaping, emphasis, links and e-mail addresses. ExportHtml is checked for the page head, the
 * preformatted variant, paragraphs, headings and the cutting of long lines. The helpers build
 * documents from UTF-8 lines converted to Windows-1251 and joined with CR LF. They split the
 * output at CR LF, drop the head and the closing line, and convert the rest back to UTF-8, so
 * expectations can be written as UTF-8 literals.
 */
#include "textreader/html_export.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "textreader/code_pages.h"

namespace {

// Test strings are written in UTF-8, but the exporter reads and writes Windows-1251.
std::string Cp(std::string_view utf8) { return Utf8ToCp1251(utf8); }

TTextDoc DocOf(const std::vector<std::string>& utf8Lines) {
  std::string bytes;
  // Lines are joined with CR LF, with none after the last line.
  for (size_t i = 0; i < utf8Lines.size(); ++i) bytes += (i ? "\r\n" : "") + Cp(utf8Lines[i]);
  TTextDoc doc = MakeTextDoc(bytes);
  SplitLines(doc, 0);
  return doc;
}

std::vector<std::string> OutputLines(const std::string& html) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t at = html.find("\r\n"); at != std::string::npos; at = html.find("\r\n", start)) {
    lines.push_back(html.substr(start, at - start));
    start = at + 2;
  }
  // If text is left after the last CR LF, start stops short of the end and this check fails.
  EXPECT_EQ(start, html.size()) << "every output line ends with CR LF";
  return lines;
}

// The body lines between the page head and "</BODY></HTML>", in UTF-8.
std::vector<std::string> Body(const std::string& html) {
  std::vector<std::string> lines = OutputLines(html);
  // Seven head lines plus the closing line is the least a page can have.
  EXPECT_GE(lines.size(), 8u);
  EXPECT_EQ(lines.back(), "</BODY></HTML>");
  std::vector<std::string> body;
  // Index 7 is the first line after the seven-line head (HTML through BODY, as the page-head test
  // lists). The condition i + 1 < size leaves out the closing line.
  for (size_t i = 7; i + 1 < lines.size(); ++i) body.push_back(Cp1251ToUtf8(lines[i]));
  return body;
}

// Output lines are cut at a space, which the cut removes: joined with one space they give the
// text written.
std::string Joined(const std::vector<std::string>& lines) {
  std::string all;
  // Joining with one space puts back the spaces that the line cuts removed, so a body compares as
  // one string.
  for (size_t i = 0; i < lines.size(); ++i) all += (i ? " " : "") + lines[i];
  return all;
}

TEST(HtmlExport, LineRules) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      // Escaping; one trailing space goes; a raw "&" is written as an entity.
      {"A & B <i> \xC2\xAB\xD1\x86\xD0\xB8\xD1\x82\xD0\xB0\xD1\x82\xC2\xBB \xC2\xA7"
       "5 ",
       "A &amp; B &lt;i&gt; &laquo;\xD1\x86\xD0\xB8\xD1\x82\xD0\xB0\xD1\x82&raquo; &sect;5"},
      {"&copy; \"x\"", "&amp;copy; &quot;x&quot;"},
      // Emphasis: letters joined by underscores, Latin and Cyrillic.
      {"это с_л_о_в_о тут", "это <b><i>слово</i></b> тут"},
      {"a_b_c.", "<b><i>abc</i></b>."},
      {"_w_o_r_d_!", "<b><i>word</i></b>!"},
      {"-x_y-", "<b><i>-xy</i></b>-"},
      // Neighbouring runs form one.
      {"с_л_о_в_о д_в_а", "<b><i>слово два</i></b>"},
      {"o_n_e t_w_o t_h_r_e_e, rest", "<b><i>one two three</i></b>, rest"},
      // Identifiers and words with an inner underscore are left alone.
      {"snake_case_name", "snake_case_name"},
      {"x.a_b", "x.a_b"},
      // Links.
      {"see www.example.com/path/page.htm now",
       "see <A href=\"http://www.example.com/path/page.htm\" target=\"_blank\">"
       "http://www.example.com/path/page.htm</A> now"},
      {"WWW.Example.org/index.html",
       "<A href=\"http://WWW.Example.org/index.html\" "
       "target=\"_blank\">http://www.Example.org/index.html</A>"},
      // The rule runs only on lines holding "://", "www.", "http" or "htm" as written.
      {"WWW.Example.org", "WWW.Example.org"},
      {"HTTP://Host.org:8080/a?x=1&y=2#top",
       "<A href=\"HTTP://Host.org:8080/a?x=1&amp;y=2#top\" "
       "target=\"_blank\">HTTP://Host.org:8080/a?x=1&amp;y=2#top</A>"},
      {"(ftp://files.example.net/pub) and http://a.b",
       "(<A href=\"ftp://files.example.net/pub\" target=\"_blank\">ftp://files.example.net/pub</A>) and "
       "<A href=\"http://a.b\" target=\"_blank\">http://a.b</A>"},
      {"www.nodot and http://", "www.nodot and http://"},
      // E-mail addresses; a final point is not part of the address.
      {"пишите ivan.petrov@mail.example.ru.",
       "пишите <a href=\"mailto:ivan.petrov@mail.example.ru\">ivan.petrov@mail.example.ru</a>."},
      {"a@b and c_d@e.f", "a@b and <a href=\"mailto:c_d@e.f\">c_d@e.f</a>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    // Each case makes a round trip through Windows-1251, so only characters that code page holds
    // can appear. Those that have named entities come out as entities.
    EXPECT_EQ(Cp1251ToUtf8(EscapeHtmlLine(Cp(c.in))), c.out);
  }
}

TEST(HtmlExport, PageHeadAndPreformattedVariant) {
  TTextDoc doc = DocOf({"\tTab <b>", "plain"});
  THtmlPage page;
  page.Title = Cp("Книга & Co");
  page.FontName = "Courier New";
  page.FontSize = 12;
  page.Bold = true;
  page.Italic = true;
  page.TextColour = 0x6AB900;
  page.Background = 0x0000FF;
  // With 1 as the fourth argument the body is wrapped in PRE and lines stay as written, with the
  // tab widened to eight spaces. The other tests pass 0 and get paragraphs.
  const std::vector<std::string> lines = OutputLines(ExportHtml(doc, 1, 2, 1, page));
  const std::vector<std::string> expected = {
      "<HTML><HEAD><META name=\"GENERATOR\" content=\"ORV Text Reader\">",
      "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1251\">",
      "<meta http-equiv=\"Content-Language\" content=\"ru\">",
      "<TITLE>" + Cp("Книга") + " &amp; Co</TITLE>",
      "<STYLE>p{margin-top:0pt;margin-bottom:0pt;font-size:12pt;font-family:Courier New;font-style:italic;"
      "font-weight:bold;text-align:justify;text-indent:20pt;}",
      "h4{margin-top:0pt;margin-bottom:0pt;font-size:12pt;font-family:Courier New;font-style:italic;"
      "font-weight:bold;text-align:center;}</STYLE>",
      "</HEAD><BODY text=\"#6AB900\" bgcolor=\"#0000FF\">",
      "<PRE>",
      "        Tab &lt;b&gt;",
      "plain",
      "</PRE>",
      "</BODY></HTML>",
  };
  EXPECT_EQ(lines, expected);
  // A range outside the document gives the head and the end only.
  EXPECT_EQ(OutputLines(ExportHtml(doc, 5, 9, 0, page)).size(), 8u);
}

TEST(HtmlExport, ParagraphsAndHeadings) {
  TTextDoc doc = DocOf({
      "     Глава 5",
      "     Первый абзац начинается здесь и идёт до конца этой строки текста, которая длинная.",
      "продолжение первого абзаца.",
      "     Второй абзац.",
      "- Реплика героя, сказанная в диалоге, и ещё немного слов для длины строки текста.",
      "",
      "               * * *",
      "                        Стихи в середине",
      "*  Глава седьмая *",
      "Г Л А В А   6",
  });
  // Default page settings. Only the body is checked, joined across the cut lines.
  const std::vector<std::string> body = Body(ExportHtml(doc, 1, doc.Count(), 0, THtmlPage{}));
  const std::string all = Joined(body);
  // Indented lines open paragraphs, and an unindented line continues the paragraph before it. A
  // dash-led line keeps its dash joined with &nbsp; and ends with BR before the blank line.
  // Centred, starred and letter-spaced lines become H4 headings, with their runs of spaces reduced
  // to one.
  EXPECT_EQ(all,
            "<H4>Глава 5</H4>"
            "<P>Первый абзац начинается здесь и идёт до конца этой строки текста, которая длинная. "
            "продолжение первого абзаца.</P>"
            "<P>Второй абзац.</P>"
            "<P>-&nbsp;Реплика героя, сказанная в диалоге, и ещё немного слов для длины строки текста.<BR>"
            "</P><H4>* * *</H4><H4>Стихи в середине</H4><H4>* Глава седьмая *</H4><H4>Г Л А В А 6</H4>");
}

TEST(HtmlExport, IndentedLinesEachOpenAParagraph) {
  // Every indented line opens a new paragraph, even when short lines follow one another.
  TTextDoc doc = DocOf({"  One line.", "  Two line.", "  Three line."});
  EXPECT_EQ(Joined(Body(ExportHtml(doc, 1, 3, 0, THtmlPage{}))),
            "<P>One line.</P><P>Two line.</P><P>Three line.</P>");
  // An unindented first line opens its paragraph with a line break.
  TTextDoc plain = DocOf({"Plain start of a text"});
  EXPECT_EQ(Joined(Body(ExportHtml(plain, 1, 1, 0, THtmlPage{}))), "<P><BR>Plain start of a text</P>");
}

TEST(HtmlExport, LongParagraphIsCutIntoLinesOfAbout108Characters) {
  std::vector<std::string> lines;
  for (int i = 0; i < 120; ++i) {
    // Only the first line is indented, so all 120 lines form one paragraph.
    std::string line = (i == 0 ? "  " : "");
    for (int w = 0; w < 8; ++w) {
      char word[16];
      // Each word is seven characters with its space, such as "w000x0 ".
      std::snprintf(word, sizeof word, "w%03dx%d ", i, w);
      line += word;
    }
    // Drops the space after the eighth word.
    line.pop_back();
    lines.push_back(line);
  }
  TTextDoc doc = DocOf(lines);
  const std::vector<std::string> body = Body(ExportHtml(doc, 1, doc.Count(), 0, THtmlPage{}));
  ASSERT_GT(body.size(), 30u);
  for (size_t i = 0; i + 1 < body.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_GE(body[i].size(), 108u);
    EXPECT_LE(body[i].size(), 108u + 8u);  // up to the end of the word at column 108
    EXPECT_EQ(body[i].find("  "), std::string::npos);
  }
  // Nothing lost but the spaces at the cuts.
  auto withoutSpaces = [](std::string s) {
    s.erase(std::remove(s.begin(), s.end(), ' '), s.end());
    return s;
  };
  std::string expected = "<P>";
  for (const std::string& line : lines) expected += line;
  // Spaces are removed from both sides: the cuts drop spaces and Joined inserts others, while the
  // source lines were concatenated with none.
  EXPECT_EQ(withoutSpaces(Joined(body)), withoutSpaces(expected + "</P>"));
}

}  // namespace
