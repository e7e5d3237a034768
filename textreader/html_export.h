// The reader's HTML export: lines of a document written as one HTML page, either rebuilt into
// paragraphs and headings (variant 0) or kept as preformatted text (variant 1).
//
// Both variants start with the same page head (generator, charset, language, title and a style
// built from the reader's font and colours) and escape every text line: "§ < > « »" become
// entities, words spelt with underscores between their letters ("с_л_о_в_о") become bold
// italics, URLs (http://, ftp:// or www.) and e-mail addresses become links. Output lines end
// with CR LF; variant 0 cuts its paragraphs into output lines of about 108 characters.
//
// All text is Windows-1251 bytes, in and out. The link and emphasis patterns are run with
// QRegularExpression (QtCore) on the UTF-16 form of a line; nothing else here needs Qt.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "textreader/text_doc.h"

// The page's appearance and names.
struct THtmlPage {
  std::string Title;        // the file name without folder and extension (Windows-1251)
  int AnsiCodePage = 1251;  // written as charset=windows-<number>
  std::string FontName = "Courier New";
  int FontSize = 10;  // points
  bool Bold = false;
  bool Italic = false;
  uint32_t TextColour = 0x000000;  // 0x00RRGGBB
  uint32_t Background = 0xFFFFFF;  // 0x00RRGGBB
};

// Lines first..last (1-based, clamped to the document) as variant 0 (paragraphs) or 1
// (preformatted). An empty range gives the page head and end only.
std::string ExportHtml(const TTextDoc& doc, size_t first, size_t last, int variant, const THtmlPage& page);

// ----- the line rules (exposed for tests and the fuzz target)

// The escaping of one text line: one trailing space removed, "&" -> "&amp;", "§ < > « »" as
// entities, then the emphasis rule when the line holds "_", the URL rule when it holds "://",
// "www.", "http" or "htm", and the e-mail rule when it holds "@".
std::string EscapeHtmlLine(std::string_view line);
// Letters joined by underscores, standing between a space, "-" or the line's start and a space,
// "-", ".", ",", "?", "!" or the line's end, become "<b><i>letters</i></b>"; neighbouring runs
// separated by nothing or one space are joined into one.
std::string ApplyEmphasisRule(std::string_view line);
// Every URL becomes <A href="target" target="_blank">shown text</A>; a "www." link gets
// "http://" in front of both.
std::string ApplyUrlRule(std::string_view line);
// Every e-mail address m becomes <a href="mailto:m">m</a>.
std::string ApplyEmailRule(std::string_view line);
