/*
 * Turns document lines into one HTML page of Windows-1251 bytes. ExportHtml writes the head and
 * clamps the range. It then writes either preformatted lines or calls WriteParagraphs, which
 * groups lines into P and H4 elements in a buffer that Flush cuts into output lines. Every text
 * line passes through EscapeHtmlLine, which escapes the markup characters first and then applies
 * the emphasis, URL and e-mail rules. Those rules convert the line to UTF-16, run a
 * QRegularExpression pattern and convert the result back.
 */
#include "textreader/html_export.h"

#include <QRegularExpression>
#include <QString>
#include <algorithm>
#include <cstdio>
#include <functional>

#include "textreader/ansi_text.h"
#include "textreader/code_pages.h"
#include "textreader/contents.h"
#include "textreader/link_patterns.h"
#include "textreader/text_cleanup.h"

namespace {

constexpr char kCrLf[] = "\r\n";
// Output lines of variant 0 are cut at the first space from this column on, once the buffer
// holds kFlushAt characters.
constexpr size_t kCutColumn = 108;
constexpr size_t kFlushAt = 110;

// This and FromQString make the round trip through UTF-16 that the Qt patterns need.
QString ToQString(std::string_view cp1251) {
  const std::u16string u = Cp1251ToUnicode(cp1251);
  return QString::fromUtf16(u.data(), static_cast<qsizetype>(u.size()));
}

std::string FromQString(const QString& text) {
  return UnicodeToCp1251(
      std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size())));
}

// Lines converted from Windows-1251 are valid UTF-16 (no surrogates): PCRE2 need not check each
// subject again on every match.
constexpr QRegularExpression::MatchOptions kSubjectChecked =
    QRegularExpression::DontCheckSubjectStringMatchOption;

// Latin and Cyrillic letters (А..я with Ё and ё).
#define ORV_LETTER "[a-zA-Z\\x{0410}-\\x{044F}\\x{0401}\\x{0451}]"

// Group 1 is the opening delimiter, group 2 the repeated letter-and-underscore pairs, and group 3
// the closing delimiter, which is empty only when it matched the line's end. The pattern is
// compiled once, on first use.
const QRegularExpression& EmphasisPattern() {
  static const QRegularExpression re(
      QStringLiteral("(\\x20|^|\\-)_?(" ORV_LETTER "[_]){1,}" ORV_LETTER "?(\\x20|\\-|\\.|,|\\?|\\!|$)"));
  return re;
}

// This pattern is compiled once from the shared pattern text, and ApplyUrlRule reads its capture
// groups by number.
const QRegularExpression& UrlPattern() {
  static const QRegularExpression re(QString::fromLatin1(textreader::kUrlPattern));
  return re;
}

const QRegularExpression& EmailPattern() {
  static const QRegularExpression re(QString::fromLatin1(textreader::kMailPattern));
  return re;
}

bool Contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

// The search resumes after the inserted text, so a replacement is never searched again.
void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

// Runs of spaces become one, then a leading space goes.
std::string CollapseSpaces(std::string_view text) {
  // For example, "  a   b " becomes " a b " and then "a b ", so a trailing space stays.
  std::string out;
  out.reserve(text.size());
  for (char c : text)
    if (c != ' ' || out.empty() || out.back() != ' ') out.push_back(c);
  if (!out.empty() && out.front() == ' ') out.erase(0, 1);
  return out;
}

std::string_view DropTrailingSpace(std::string_view line) {
  // Only one trailing space is removed.
  if (!line.empty() && line.back() == ' ') line.remove_suffix(1);
  return line;
}

std::string HexColour(uint32_t rgb) {
  char text[8];
  // Six upper-case hex digits plus the terminator fit the 8-byte array. The top byte is masked off
  // first, so 0xFFFFFF gives "FFFFFF".
  std::snprintf(text, sizeof text, "%06X", rgb & 0xFFFFFF);
  return text;
}

// Plain text for the page head (the title): the markup characters only.
std::string EscapeMarkup(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '&')
      out += "&amp;";
    else if (c == '<')
      out += "&lt;";
    else if (c == '>')
      out += "&gt;";
    else
      out.push_back(c);
  }
  return out;
}

void WriteHead(std::string& out, const THtmlPage& page) {
  out += "<HTML><HEAD><META name=\"GENERATOR\" content=\"ORV Text Reader\">";
  out += kCrLf;
  out += "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-" +
         std::to_string(page.AnsiCodePage) + "\">";
  out += kCrLf;
  out += "<meta http-equiv=\"Content-Language\" content=\"ru\">";
  out += kCrLf;
  out += "<TITLE>" + EscapeMarkup(page.Title) + "</TITLE>";
  out += kCrLf;
  // The same font style serves both p and h4, which differ only in alignment and the paragraph
  // indent. FontName is written without escaping.
  std::string style = "margin-top:0pt;margin-bottom:0pt;font-size:" + std::to_string(page.FontSize) +
                      "pt;font-family:" + page.FontName;
  if (page.Italic) style += ";font-style:italic";
  if (page.Bold) style += ";font-weight:bold";
  style += ";";
  out += "<STYLE>p{" + style + "text-align:justify;text-indent:20pt;}";
  out += kCrLf;
  out += "h4{" + style + "text-align:center;}</STYLE>";
  out += kCrLf;
  out += "</HEAD><BODY text=\"#" + HexColour(page.TextColour) + "\" bgcolor=\"#" +
         HexColour(page.Background) + "\">";
  out += kCrLf;
}

// A line holding only spaces and exactly three stars, written "***" or "* * *".
bool IsSceneSeparator(std::string_view line) {
  // For example, "*  **" passes the first two checks but holds neither form, so it is not a
  // separator.
  if (std::count(line.begin(), line.end(), '*') != 3) return false;
  if (!std::all_of(line.begin(), line.end(), [](char c) { return c == ' ' || c == '*'; })) return false;
  return Contains(line, "***") || Contains(line, "* * *");
}

size_t WordCount(std::string_view line) {
  // Counts the starts of space-separated runs, so "  a bc d" gives 3.
  size_t words = 0;
  for (size_t i = 0; i < line.size(); ++i)
    if (line[i] != ' ' && (i == 0 || line[i - 1] == ' ')) ++words;
  return words;
}

bool StartsParagraph(std::string_view line) {
  // A line starts a paragraph with an indent or with a dialogue dash.
  return !line.empty() && (line.front() == ' ' || line.front() == '-');
}

// Writes whole output lines of about kCutColumn characters from the front of `buffer`.
void Flush(std::string& buffer, std::string& out) {
  // The non-breaking space keeps a dialogue dash on the same line as its first word. This holds
  // both here, where cuts happen only at plain spaces, and in the browser.
  ReplaceAll(buffer, "<P>- ", "<P>-&nbsp;");
  // Take a 150-character buffer whose first space at or after index 108 is at 112. It writes 112
  // characters and keeps the 37 after the space, and a remainder under 110 waits for more text. CR
  // LF replaces the dropped space, and HTML shows it as a space too.
  while (buffer.size() >= kFlushAt) {
    const size_t space = buffer.find(' ', kCutColumn);
    // A buffer with no space from column 108 on goes out whole, however long it is.
    if (space == std::string::npos) {
      out += buffer;
      out += kCrLf;
      buffer.clear();
      return;
    }
    out.append(buffer, 0, space);
    out += kCrLf;
    buffer.erase(0, space + 1);
  }
}

void WriteParagraphs(const TTextDoc& doc, size_t first, size_t last, std::string& out) {
  size_t longest = 0;
  for (size_t n = first; n <= last; ++n) longest = std::max(longest, doc.Line(n).size());
  // The reference width is the longest line in the range, capped at 128 characters.
  const size_t width = std::min<size_t>(longest, 128);
  const size_t quarter = width / 4;
  // The recognisers are created fresh for each call and keep their state across all lines of the
  // range.
  TPageNumberRecogniser pages;
  THeadingRecogniser headings(pages);
  std::string buffer;
  bool open = false;
  // There is one line of look-ahead: next holds the expanded following line, so each line can see
  // whether its successor starts a paragraph.
  std::string next = ExpandTabs(doc.Line(first));
  for (size_t n = first; n <= last; ++n) {
    const std::string expanded = std::move(next);
    if (n < last) next = ExpandTabs(doc.Line(n + 1));
    const std::string_view line = DropTrailingSpace(expanded);
    // An empty or all-space line gives its full length here, because find_first_not_of returns
    // npos.
    const size_t leading = std::min(line.find_first_not_of(' '), line.size());
    // With width 80 (quarter 20), a two-word line indented by 30 and 50 characters long counts as
    // centred, since 60 < 80.
    const bool centred =
        WordCount(line) >= 2 && leading > 0 && leading >= quarter && line.size() + 10 < width;
    const bool heading =
        centred || IsSceneSeparator(line) || headings.IsHeading(CollapseSpacedLetters(StarredTitle(line)));
    if (heading) {
      // A heading closes any open paragraph and is never inside one.
      if (open) buffer += "</P>";
      open = false;
      buffer += "<H4>" + EscapeHtmlLine(CollapseSpaces(line)) + "</H4>";
    } else {
      if (StartsParagraph(line) && open) {
        buffer += "</P>";
        open = false;
      }
      if (!open) {
        // A paragraph that begins with neither an indent nor a dash, such as text following a
        // heading, gets a line break at its start.
        buffer += StartsParagraph(line) ? "<P>" : "<P><BR>";
        open = true;
      }
      // A line of one space (two spaces before the trailing one was dropped) adds nothing, while
      // an empty line adds a break.
      if (!line.empty() && line != " ") {
        // Joined lines get one separating space unless the buffer already ends in a space or a
        // tag.
        if (!buffer.empty() && buffer.back() != ' ' && buffer.back() != '>') buffer += ' ';
        buffer += EscapeHtmlLine(CollapseSpaces(line));
        // A short line keeps its break: with width 80, a 60-character line gets <BR> (70 < 80) and
        // a 75-character one flows on. No break is added when the next line opens a paragraph,
        // because the </P> already ends this one.
        if (line.size() + 10 < width && !(n < last && StartsParagraph(next))) buffer += "<BR>";
      } else if (line.empty()) {
        buffer += "<BR>";
      }
    }
    Flush(buffer, out);
  }
  if (open) buffer += "</P>";
  Flush(buffer, out);
  // Writes the last piece, shorter than 110 characters, that Flush left behind.
  if (!buffer.empty()) {
    out += buffer;
    out += kCrLf;
  }
}

}  // namespace

// Take " с_л_о_в_о.": the match has a space as group 1 and "." as its tail. The run loses the
// tail, gets "<b><i>" after the space and loses its underscores, which gives "
// <b><i>слово</i></b>.".
std::string ApplyEmphasisRule(std::string_view line) {
  const QString text = ToQString(line);
  const QRegularExpression& re = EmphasisPattern();
  // The runs are rewritten into a new string, left to right: a run's closing delimiter is kept in
  // the text and may open the next run (as when each run is replaced in place and the search
  // starts again).
  QString out;
  qsizetype done = 0;
  for (;;) {
    const QRegularExpressionMatch m = re.match(text, done, QRegularExpression::NormalMatch, kSubjectChecked);
    if (!m.hasMatch()) break;
    // This is the closing delimiter's length: 1, or 0 when the run reached the line's end.
    const qsizetype tail = m.capturedLength(3);
    out += text.mid(done, m.capturedStart(0) - done);
    QString run = m.captured(0);
    run.chop(tail);
    // A leading space stays outside the tags, but a leading "-" ends up inside them.
    run.insert(run.startsWith(' ') ? 1 : 0, QStringLiteral("<b><i>"));
    run.remove('_');
    out += run;
    out += QStringLiteral("</i></b>");
    // Resuming before the delimiter lets it serve as the opening delimiter of the next run.
    done = m.capturedEnd(0) - tail;
    if (tail == 0) break;  // the run ended the line
  }
  out += text.mid(done);
  // Joins neighbouring runs: "a_b-c_d" first gives "<b><i>ab</i></b><b><i>-cd</i></b>" and then
  // "<b><i>ab-cd</i></b>".
  out.remove(QStringLiteral("</i></b><b><i>"));
  out.replace(QStringLiteral("</i></b> <b><i>"), QStringLiteral(" "));
  return FromQString(out);
}

namespace {

// Writes the line with every non-empty match of `pattern` replaced by what `link` makes of it.
std::string ReplaceMatches(std::string_view line, const QRegularExpression& pattern,
                           const std::function<QString(const QRegularExpressionMatch&)>& link) {
  const QString text = ToQString(line);
  QString out;
  qsizetype done = 0;
  QRegularExpressionMatchIterator it =
      pattern.globalMatch(text, 0, QRegularExpression::NormalMatch, kSubjectChecked);
  while (it.hasNext()) {
    const QRegularExpressionMatch m = it.next();
    // Empty matches are skipped, and their text is kept as it is.
    if (m.capturedLength(0) == 0) continue;
    out += text.mid(done, m.capturedStart(0) - done);
    out += link(m);
    done = m.capturedEnd(0);
  }
  out += text.mid(done);
  return FromQString(out);
}

}  // namespace

std::string ApplyUrlRule(std::string_view line) {
  return ReplaceMatches(line, UrlPattern(), [](const QRegularExpressionMatch& m) {
    const QString rest = m.captured(5) + m.captured(6) + m.captured(9) + m.captured(11);
    QString target, shown;
    if (m.captured(1).compare(QStringLiteral("www."), Qt::CaseInsensitive) == 0) {
      target = QStringLiteral("http://") + m.captured(0);
      shown = QStringLiteral("http://www.") + m.captured(3) + rest;
    } else {
      target = m.captured(0);
      shown = m.captured(1) + m.captured(3) + rest;
    }
    return QStringLiteral("<A href=\"") + target + QStringLiteral("\" target=\"_blank\">") + shown +
           QStringLiteral("</A>");
  });
}

std::string ApplyEmailRule(std::string_view line) {
  return ReplaceMatches(line, EmailPattern(), [](const QRegularExpressionMatch& m) {
    return QStringLiteral("<a href=\"mailto:") + m.captured(0) + QStringLiteral("\">") + m.captured(0) +
           QStringLiteral("</a>");
  });
}

std::string EscapeHtmlLine(std::string_view line) {
  line = DropTrailingSpace(line);
  std::string out;
  out.reserve(line.size() + 16);
  for (char c : line) {
    // The cast lets the byte cases 0xA7, 0xAB and 0xBB match where char is signed.
    switch (static_cast<unsigned char>(c)) {
      // A raw "&" would start an entity with whatever text follows it ("&copy" shows as a sign),
      // so the page writes it as "&amp;"; a double quote would end an attribute of a link made
      // from the text, so it is written as "&quot;".
      case '&':
        out += "&amp;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case 0xA7:  // §
        out += "&sect;";
        break;
      case 0xAB:  // «
        out += "&laquo;";
        break;
      case 0xBB:  // »
        out += "&raquo;";
        break;
      default:
        out.push_back(c);
    }
  }
  // The rules run after escaping, so the tags they add are not escaped. The substring tests skip
  // the UTF-16 round trip for most lines.
  if (Contains(out, "_")) out = ApplyEmphasisRule(out);
  if (Contains(out, "://") || Contains(out, "www.") || Contains(out, "http") || Contains(out, "htm"))
    out = ApplyUrlRule(out);
  if (Contains(out, "@")) out = ApplyEmailRule(out);
  return out;
}

std::string ExportHtml(const TTextDoc& doc, size_t first, size_t last, int variant, const THtmlPage& page) {
  std::string out;
  WriteHead(out, page);
  // Line numbers are 1-based: first is raised to 1 and last lowered to the line count.
  first = std::max<size_t>(first, 1);
  last = std::min(last, doc.Count());
  if (first <= last) {
    // Variant 1 writes preformatted lines, and any other value takes the paragraph path.
    if (variant == 1) {
      out += "<PRE>";
      out += kCrLf;
      for (size_t n = first; n <= last; ++n) {
        out += EscapeHtmlLine(ExpandTabs(doc.Line(n)));
        out += kCrLf;
      }
      out += "</PRE>";
      out += kCrLf;
    } else {
      WriteParagraphs(doc, first, last, out);
    }
  }
  out += "</BODY></HTML>";
  out += kCrLf;
  return out;
}
