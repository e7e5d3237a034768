// Plain text out of an RTF document, as the reader shows it: Windows-1251 bytes, paragraphs
// joined by CR LF (no line break after the last paragraph).
//
// Handled: groups, control words and symbols, \par \line \sect \page \row (line breaks), \tab and
// \cell (tabs), \'hh bytes in the font's code page (\fcharset / \cpg of the font table) or the
// document's (\ansicpg, 1251 when none is named), \uN with its \ucN fallback count, \bin, and the
// typographic symbols (\emdash, \lquote, ...). Destinations that hold no body text are skipped:
// any group marked \*, the font, colour and style tables, document information, pictures,
// objects, headers and footers, field instructions and the list tables. Characters outside
// Windows-1251 become "?".
//
// The extractor runs in one pass over the input with bounded state: nesting beyond 1024 groups
// is counted but its text dropped, numbers saturate, and a truncated document yields the text
// read so far; bytes after the document's closing brace are ignored. Input that does not start with "{\rtf"
// is returned unchanged as plain text.
#pragma once

#include <string>
#include <string_view>

// True when `bytes` starts (after blanks) with "{\rtf".
bool LooksLikeRtf(std::string_view bytes);
std::string ExtractRtfText(std::string_view rtf);
