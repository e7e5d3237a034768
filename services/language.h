// The language table: every user-visible text of the program comes from *.lng files.
//
// A file is read line by line: ";" lines are comments, "///" starts a trailing comment, leading
// spaces go, empty lines go, one trailing double quote is removed (it protects trailing spaces),
// and a line starting with "+" takes the form name ("Form1.") of the previous stored line. Lines
// are appended; lookups search from the end, so a file loaded later overrides earlier ones.
// Files are Windows-1251 unless they start with a UTF-8 BOM or are valid UTF-8 throughout; the
// table holds UTF-8.
//
// Line kinds: "#15=title" (numbered text), "Form1.N1.caption=..." (control property, short forms
// c/h/t/items.t), "Form1.c=..." (form caption). In values "|" is a line break, the separator of
// radio group items and of the parts of multi-part texts.
//
// This code is shared by the program and the text-reader plug-in: nothing here knows either.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

inline constexpr char kLangLineBreak[] = "\n";

// One control line of a form, split: "Form1.N1.caption=Exit" gives component "N1", property
// "caption", value "Exit". A form caption line has an empty component and property "caption".
// Values are as stored ("|" not yet converted); property names are the long forms in lower case.
struct TLangControlLine {
  std::string Component;
  std::string Property;  // "caption", "hint", "text" or "items.text"
  std::string Value;
};

class TLanguageTable {
 public:
  void Clear() { lines_.clear(); }
  // Appends the lines of the file; false (and nothing changed) when it cannot be read.
  bool LoadFile(const std::string& path);
  // The same for the bytes of a file.
  void LoadBytes(std::string_view bytes);

  std::string Text(int n) const;
  std::string TextPlural(int n, int a, int b = 0, int c = 0) const;
  std::string TextPart(int n, int k) const;
  // The stored value of numbered text n ("|" kept); false when there is none.
  bool Raw(int n, std::string& value) const;

  // The control lines of `formName` in table order.
  std::vector<TLangControlLine> FormLines(std::string_view formName) const;

  void Transliterate();

  const std::vector<std::string>& Lines() const { return lines_; }

 private:
  std::vector<std::string> lines_;
};

// The process-wide table and the lookups the windows call.
TLanguageTable& LanguageTable();
bool LoadLanguageFile(const std::string& path);
std::string LangText(int n);
std::string LangTextPlural(int n, int a, int b = 0, int c = 0);
std::string LangTextPart(int n, int k);
void Transliterate();

// Pure helpers, exposed for the windows and for tests.
std::string ResolvePluralGroups(std::string text, int a, int b, int c);
// printf-like formatting of up to three integers: %d %i %u %x %X %o %c with flags, width and
// precision, and %%. Any other directive is copied as it stands, so no text can make the
// formatter read beyond its three numbers.
std::string FormatNumbers(std::string_view format, int a, int b, int c);
std::string PipesToLineBreaks(std::string_view value);
std::string TransliterateText(std::string_view utf8);
// Decodes a language file's bytes to UTF-8 (BOM, valid UTF-8, else Windows-1251).
std::string LanguageBytesToUtf8(std::string_view bytes);
// Splits a radio group value into items at "|". When the number of items differs from
// `currentCount`, returns false and leaves `items` empty: the group keeps its items.
bool SplitRadioItems(std::string_view value, size_t currentCount, std::vector<std::string>& items);
