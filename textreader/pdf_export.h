// The reader's PDF export: lines of the document laid out page by page in one TrueType font, with
// an optional background colour, clickable links over URLs and e-mail addresses, document
// information, compression and password protection.
//
// The document is built with PoDoFo (pages, the font program with its widths and a ToUnicode map,
// link annotations, information) and written out through libqpdf, which compresses the streams and
// applies the standard security handler. Encryption is AES-256 (revision 6) unless the settings
// ask for the old RC4 40-bit revision 2, which old readers need but which is broken within
// minutes. The file is written through platform::TReplacingFile: a failed export never leaves a
// half-written file in place of an existing one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "textreader/text_doc.h"

// Everything the settings window collects. Texts are UTF-8.
struct TPdfSettings {
  std::string Title, Subject, Author, Keywords;
  bool Compress = true;
  // The font: a family installed as a TrueType font file, its size in points (the absolute value
  // counts) and style.
  std::string FontFamily = "DejaVu Sans";
  int FontSize = 10;
  bool Bold = false;
  bool Italic = false;
  uint32_t TextColour = 0x000000;  // 0x00BBGGRR
  uint32_t Background = 0xFFFFFF;  // 0x00BBGGRR
  // The character set the line bytes are read in: 0 ANSI (the reader's own Windows-1251), 238
  // Central European, 204 Russian, 161 Greek, 162 Turkish, 186 Baltic.
  int CharSet = 0;
  bool EmbedFont = true;
  bool Encrypt = false;
  bool UseOwnerPassword = false;
  bool UseUserPassword = false;
  std::string OwnerPassword, UserPassword;
  bool AllowPrint = true;
  bool AllowCopy = true;
  bool AllowChange = false;
  bool AllowAnnotations = false;
  // RC4 with a 40-bit key (revision 2) instead of AES-256, for readers older than PDF 1.7.
  bool OldEncryption = false;
};

// The page geometry of an export, in points, positions measured from the top edge.
struct TPdfLayout {
  double PageWidth = 0, PageHeight = 0;
  double FontSize = 0;
  double LeftMargin = 0;
  long LinesPerPage = 1;
  double FirstLine = 0;  // top of the first line of a page
  long PageCount = 0;
};

// The layout of `lineCount` lines on a page of `width` x `height` points in a font of `fontSize`
// points, `testWidth` being the width of as many "Q" as the longest line has characters: centred
// when it fits, else a margin of width / 15; never more than width / 4 (then width / 6).
TPdfLayout PdfPageLayout(double width, double height, double fontSize, double testWidth, size_t lineCount);

// The permissions value of the encryption dictionary: -64 with bit 3 (printing), 4 (changing the
// document), 5 (copying) and 6 (changing annotations) added as allowed.
int32_t PdfPermissions(bool print, bool change, bool copy, bool annotations);

// A part of a line: plain text, or a URL or e-mail address with its link target.
struct TPdfTextPart {
  size_t Start = 0, Length = 0;  // bytes of the line
  std::string Target;            // empty for plain text
};
// Splits a line (single-byte text) into plain parts and link parts. A URL ("http://", "ftp://"
// or "www." and a host) links to itself, "http://" put in front of "www."; an e-mail address links
// to "mailto:" and itself; where both patterns match, the URL counts.
std::vector<TPdfTextPart> SplitLinks(std::string_view line);

// The installed TrueType font file of `family` in that style (through fontconfig), or "" when
// the family is not installed as a TrueType font (a substitute is never taken).
std::string FindTrueTypeFont(const std::string& family, bool bold, bool italic);

// The code page of a character set number, 0 for an unknown set. ANSI is the reader's own code
// page, Windows-1251, in which it keeps every text.
int CodePageOfCharSet(int charSet);

// The character set preselected for a Windows language identifier: Greek 161, Russian 204,
// Turkish 162, Estonian, Latvian and Lithuanian 186, any other 0.
int CharSetOfLanguage(int languageId);

// "D:" followed by year, month, day, hour, minute and second of `t` in local time.
std::string PdfDateString(std::time_t t);

enum class TPdfError {
  kNone,
  kNoFont,   // the font is not an installed TrueType font
  kLibrary,  // the PDF could not be built (the library reported an error)
  kWrite,    // the file could not be created or written
};

// Called after pages as they are finished (page number 1-based and the page count).
using TPdfProgress = std::function<void(long page, long pages)>;

// Writes lines first..last (1-based) of `doc` as a PDF file at `path`. `error` (may be null)
// receives the library's message on kLibrary.
TPdfError WritePdf(const std::string& path, const TTextDoc& doc, size_t first, size_t last,
                   const TPdfSettings& settings, const TPdfProgress& progress = nullptr,
                   std::string* error = nullptr);

// The comment line put after the last object, before the cross-reference table.
inline constexpr std::string_view kPdfClosingComment =
    "%This PDF file created by ORV - Text Reader Plugin v.1.2";
