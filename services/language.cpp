/*
 * Loads language files into one list of lines and answers lookups from it. Bytes become UTF-8
 * first, then LoadBytes appends cleaned lines to lines_. Raw finds numbered texts ("#n=...") from
 * the end, and TextPlural shapes them through ResolvePluralGroups, FormatNumbers and
 * PipesToLineBreaks. FormLines turns "form.component.property=value" lines into control entries,
 * and the free functions at the end share the one table from LanguageTable().
 */
#include "services/language.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "textreader/code_pages.h"

namespace {

// A language file larger than this is not a language file; it is refused rather than read.
constexpr std::streamsize kMaxLanguageFile = 16 * 1024 * 1024;

std::string AsciiLower(std::string_view s) {
  std::string out(s);
  for (char& ch : out)
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  return out;
}

bool IsSpace(char ch) { return ch == ' ' || ch == '\t'; }

// Strict UTF-8 check (no overlongs, no surrogates, nothing above U+10FFFF).
bool IsValidUtf8(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    auto c = static_cast<uint8_t>(s[i]);
    size_t extra;
    char32_t cp;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      extra = 1;
      cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      extra = 2;
      cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      extra = 3;
      cp = c & 0x07;
    } else {
      return false;
    }
    // The sequence's last byte, at i + extra, must lie inside the text.
    if (i + extra >= s.size()) return false;
    for (size_t k = 1; k <= extra; ++k) {
      auto cc = static_cast<uint8_t>(s[i + k]);
      if ((cc & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    // An overlong form decodes below its length's minimum and is refused: C0 80 gives 0, under
    // 0x80.
    static constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += extra + 1;
  }
  return true;
}

// Lenient decoding for text already found invalid. Continuation bytes are not checked, and a byte
// that is no lead byte is kept as its own value. A sequence cut off by the end yields one U+FFFD
// and stops decoding.
std::u32string DecodeUtf8(std::string_view s) {
  std::u32string out;
  size_t i = 0;
  while (i < s.size()) {
    auto c = static_cast<uint8_t>(s[i]);
    size_t extra = c < 0x80             ? 0
                   : (c & 0xE0) == 0xC0 ? 1
                   : (c & 0xF0) == 0xE0 ? 2
                   : (c & 0xF8) == 0xF0 ? 3
                                        : 0;
    char32_t cp = extra == 0 ? c : extra == 1 ? (c & 0x1F) : extra == 2 ? (c & 0x0F) : (c & 0x07);
    if (i + extra >= s.size() && extra > 0) {
      out.push_back(0xFFFD);
      break;
    }
    for (size_t k = 1; k <= extra; ++k) cp = (cp << 6) | (static_cast<uint8_t>(s[i + k]) & 0x3F);
    out.push_back(cp);
    i += extra + 1;
  }
  return out;
}

size_t CodePointCount(std::string_view s) {
  return static_cast<size_t>(
      std::count_if(s.begin(), s.end(), [](char ch) { return (static_cast<uint8_t>(ch) & 0xC0) != 0x80; }));
}

// "#123=..." -> 123 when the text between "#" and "=" is a plain integer of int range.
bool ParseTextNumber(const std::string& line, int& number, size_t& valueStart) {
  if (line.size() < 3 || line[0] != '#') return false;
  size_t eq = line.find('=');
  if (eq == std::string::npos) return false;
  std::string_view digits(line.data() + 1, eq - 1);
  bool negative = false;
  if (!digits.empty() && (digits[0] == '-' || digits[0] == '+')) {
    negative = digits[0] == '-';
    digits.remove_prefix(1);
  }
  // Ten digits fit in int64, so the range check below sees the true value: "#-5=x" gives -5 with
  // valueStart 4.
  if (digits.empty() || digits.size() > 10) return false;
  int64_t v = 0;
  for (char ch : digits) {
    if (ch < '0' || ch > '9') return false;
    v = v * 10 + (ch - '0');
  }
  if (negative) v = -v;
  if (v > INT32_MAX || v < INT32_MIN) return false;
  number = static_cast<int>(v);
  valueStart = eq + 1;
  return true;
}

// Table order follows the 32 consecutive code points а..я; nullptr makes the caller copy the
// character unchanged.
const char* TranslitSmall(char32_t cp) {
  static const char* const kTable[32] = {"a", "b",  "v",  "g",   "d", "e",  "zh", "z", "i",  "y", "k",
                                         "l", "m",  "n",  "o",   "p", "r",  "s",  "t", "u",  "f", "h",
                                         "c", "ch", "sh", "sh'", "'", "ji", "'",  "e", "yu", "ya"};
  if (cp >= U'а' && cp <= U'я') return kTable[cp - U'а'];
  if (cp == U'ё') return "yo";
  return nullptr;
}

bool IsCapitalLetter(char32_t cp) {
  return (cp >= U'A' && cp <= U'Z') || cp == U'Ё' || (cp >= U'А' && cp <= U'Я');
}

std::string UpperAscii(std::string s) {
  for (char& ch : s)
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
  return s;
}

}  // namespace

std::string LanguageBytesToUtf8(std::string_view bytes) {
  if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") {
    bytes.remove_prefix(3);
    // A file that says it is UTF-8 but is not: keep what decodes, replace the rest.
    if (IsValidUtf8(bytes)) return std::string(bytes);
    std::string out;
    for (char32_t cp : DecodeUtf8(bytes)) AppendUtf8(cp > 0x10FFFF ? 0xFFFD : cp, out);
    return out;
  }
  // Without a mark, valid UTF-8 (plain ASCII included) is kept; anything else goes to
  // Cp1251ToUtf8.
  if (IsValidUtf8(bytes)) return std::string(bytes);
  return Cp1251ToUtf8(bytes);
}

// Appends without clearing, so a later load adds lines whose numbers then win in Raw.
void TLanguageTable::LoadBytes(std::string_view bytes) {
  const std::string text = LanguageBytesToUtf8(bytes);
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();

    size_t first = 0;
    while (first < line.size() && IsSpace(line[first])) ++first;
    // A first non-blank ';' skips the whole line, and "///" cuts a trailing comment. Leading
    // blanks go after the cut, with first capped because the cut may have shortened the line: "
    // ///x" ends empty.
    if (first < line.size() && line[first] == ';') continue;
    size_t comment = line.find("///");
    if (comment != std::string::npos) line.erase(comment);
    line.erase(0, std::min(first, line.size()));
    if (line.empty()) continue;
    if (line.back() == '"') line.pop_back();
    // A '+' line takes the previous stored line's text up to and including its first '.'. After
    // "Main.Ok.c=OK", "+Cancel.c=No" becomes "Main.Cancel.c=No"; with no dot the '+' is just
    // dropped.
    if (!line.empty() && line[0] == '+') {
      std::string prefix;
      if (!lines_.empty()) {
        size_t dot = lines_.back().find('.');
        if (dot != std::string::npos) prefix = lines_.back().substr(0, dot + 1);
      }
      line = prefix + line.substr(1);
    }
    lines_.push_back(std::move(line));
    if (end == text.size()) break;
  }
}

bool TLanguageTable::LoadFile(const std::string& path) {
  // The size comes from seeking, so the file is read in one call; an unknown size or one over
  // kMaxLanguageFile is refused.
  std::ifstream in(std::filesystem::u8path(path), std::ios::binary);
  if (!in) return false;
  in.seekg(0, std::ios::end);
  std::streamsize size = in.tellg();
  if (size < 0 || size > kMaxLanguageFile) return false;
  in.seekg(0);
  std::string bytes(static_cast<size_t>(size), '\0');
  if (!in.read(bytes.data(), size)) return false;
  LoadBytes(bytes);
  return true;
}

// Searching from the end makes the newest line win. Numbers are compared as 16-bit values, so
// 65537 and 1 find the same line.
bool TLanguageTable::Raw(int n, std::string& value) const {
  for (auto it = lines_.rbegin(); it != lines_.rend(); ++it) {
    int number;
    size_t at;
    if (ParseTextNumber(*it, number, at) && static_cast<int16_t>(number) == static_cast<int16_t>(n)) {
      value = it->substr(at);
      return true;
    }
  }
  return false;
}

std::string TLanguageTable::Text(int n) const {
  std::string value;
  if (!Raw(n, value)) return {};
  return PipesToLineBreaks(value);
}

std::string TLanguageTable::TextPlural(int n, int a, int b, int c) const {
  std::string value;
  if (!Raw(n, value)) return {};
  // Groups are resolved before '|' becomes a line break because they use '|' between forms.
  // Numbers are formatted afterwards, so a chosen form may hold its own %d.
  return PipesToLineBreaks(FormatNumbers(ResolvePluralGroups(value, a, b, c), a, b, c));
}

// Parts count from 1: for "a|b|c", k = 2 gives "b", while k = 4 or k < 1 gives empty; no line
// breaks are made.
std::string TLanguageTable::TextPart(int n, int k) const {
  std::string value;
  if (k < 1 || !Raw(n, value)) return {};
  size_t start = 0;
  for (int part = 1;; ++part) {
    size_t bar = value.find('|', start);
    if (part == k) return value.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
    if (bar == std::string::npos) return {};
    start = bar + 1;
  }
}

// Keys match formName + "." case-insensitively. Component keeps the file's spelling, and Property
// is lower-cased with c, h and t expanded. For form "main", "Main.Btn.C=OK" gives Btn, caption,
// OK; a key with no further dot is kept only for caption.
std::vector<TLangControlLine> TLanguageTable::FormLines(std::string_view formName) const {
  std::vector<TLangControlLine> out;
  const std::string prefix = AsciiLower(formName) + ".";
  for (const std::string& line : lines_) {
    if (line.empty() || line[0] == '#') continue;
    size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string key = AsciiLower(std::string_view(line).substr(0, eq));
    if (key.compare(0, prefix.size(), prefix) != 0) continue;
    std::string restLower = key.substr(prefix.size());
    std::string rest = line.substr(prefix.size(), eq - prefix.size());
    TLangControlLine entry;
    entry.Value = line.substr(eq + 1);
    size_t dot = restLower.rfind('.');
    if (dot == std::string::npos) {
      if (restLower != "caption" && restLower != "c") continue;
      entry.Property = "caption";
    } else {
      entry.Component = rest.substr(0, dot);
      std::string property = restLower.substr(dot + 1);
      std::string pathLower = restLower.substr(0, dot);
      // "list.items.t" gives Component "list" and Property "items.text".
      if (pathLower.size() >= 6 && pathLower.compare(pathLower.size() - 6, 6, ".items") == 0) {
        entry.Component.resize(entry.Component.size() - 6);
        property = "items." + property;
      }
      if (property == "c") property = "caption";
      if (property == "h") property = "hint";
      if (property == "t") property = "text";
      if (property == "items.t") property = "items.text";
      entry.Property = property;
    }
    out.push_back(std::move(entry));
  }
  return out;
}

void TLanguageTable::Transliterate() {
  for (std::string& line : lines_) line = TransliterateText(line);
}

std::string PipesToLineBreaks(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (char ch : value) {
    if (ch == '|')
      out += kLangLineBreak;
    else
      out.push_back(ch);
  }
  return out;
}

// Markers "@1", "@2", "@3" are handled in order, each choosing by its own number. The pass stops
// at text of three code points or fewer, or at the first missing marker, so "@2" stays when no
// "@1" is present.
std::string ResolvePluralGroups(std::string text, int a, int b, int c) {
  const int numbers[3] = {a, b, c};
  for (int d = 1; d <= 3; ++d) {
    if (CodePointCount(text) <= 3) break;
    const std::string marker = "@" + std::to_string(d);
    if (text.find(marker) == std::string::npos) break;
    int64_t v = numbers[d - 1];
    if (v < 0) v = -v;
    // Tens digit 1 gives form 3, last digit 1 form 1, last digit 2..4 form 2, the rest form 3: 21
    // gives 1, 12 gives 3, 22 gives 2.
    int form = (v % 100) / 10 == 1 ? 3 : (v % 10 == 1 ? 1 : (v % 10 >= 2 && v % 10 <= 4) ? 2 : 3);
    // Each replacement is shorter than the group it replaces, so this ends.
    for (size_t at; (at = text.find(marker)) != std::string::npos;) {
      // Each form ends at a '|'; a form without one runs to the end and the later forms are empty.
      // With a = 22, "@1A|B|C| left" becomes "B left".
      size_t pos = at + marker.size();
      std::string forms[3];
      for (int k = 0; k < 3; ++k) {
        size_t bar = text.find('|', pos);
        if (bar == std::string::npos) {
          forms[k] = text.substr(std::min(pos, text.size()));
          pos = text.size();
          for (int rest = k + 1; rest < 3; ++rest) forms[rest].clear();
          break;
        }
        forms[k] = text.substr(pos, bar - pos);
        pos = bar + 1;
      }
      text.replace(at, pos - at, forms[form - 1]);
    }
  }
  return text;
}

// Handles %d, %u and %x in either case, with optional index, '-', width and precision, and "%%".
// Without an index the argument after the last one used follows: "%1:d %d" with 1, 2, 3 gives "2
// 3".
std::string FormatNumbers(std::string_view format, int a, int b, int c) {
  const int args[3] = {a, b, c};
  int next = 0;
  std::string out;
  size_t i = 0;
  while (i < format.size()) {
    char ch = format[i];
    if (ch != '%') {
      out.push_back(ch);
      ++i;
      continue;
    }
    if (i + 1 < format.size() && format[i + 1] == '%') {
      out.push_back('%');
      i += 2;
      continue;
    }
    // % [index:] [-] [width] [.precision] type
    size_t j = i + 1;
    auto readNumber = [&](int& value) {
      size_t start = j;
      value = 0;
      while (j < format.size() && format[j] >= '0' && format[j] <= '9')
        value = std::min(value * 10 + (format[j++] - '0'), 9999);  // widths are capped
      return j > start;
    };
    int index = -1, width = 0, precision = -1, number;
    size_t save = j;
    if (readNumber(number) && j < format.size() && format[j] == ':') {
      index = number;
      ++j;
    } else {
      j = save;
    }
    bool left = false;
    if (j < format.size() && format[j] == '-') {
      left = true;
      ++j;
    }
    readNumber(width);
    if (j < format.size() && format[j] == '.') {
      ++j;
      readNumber(precision);
    }
    char type = j < format.size() ? static_cast<char>(format[j] | 0x20) : '\0';
    int argIndex = index >= 0 ? index : next;
    if ((type != 'd' && type != 'u' && type != 'x') || argIndex > 2) {
      out.push_back('%');  // not a directive this formatter knows: copied as it stands
      ++i;
      continue;
    }
    next = argIndex + 1;
    int value = args[argIndex];
    std::string digits;
    bool negative = false;
    if (type == 'd') {
      int64_t v = value;
      negative = v < 0;
      digits = std::to_string(negative ? -v : v);
    } else if (type == 'u') {
      // -1 gives 4294967295.
      digits = std::to_string(static_cast<uint32_t>(value));
    } else {
      static const char kHex[] = "0123456789ABCDEF";
      uint32_t v = static_cast<uint32_t>(value);
      do {
        digits.insert(digits.begin(), kHex[v & 15]);
        v >>= 4;
      } while (v);
    }
    // Zeros for precision go in before the sign, blanks for width after: -7 with "%5.3d" gives "
    // -007".
    if (precision > static_cast<int>(digits.size())) digits.insert(0, precision - digits.size(), '0');
    if (negative) digits.insert(digits.begin(), '-');
    if (width > static_cast<int>(digits.size())) {
      if (left)
        digits.append(width - digits.size(), ' ');
      else
        digits.insert(0, width - digits.size(), ' ');
    }
    out += digits;
    i = j + 1;
  }
  return out;
}

// Capitals are looked up through their small letter. A capital next to another capital (Latin or
// Cyrillic) is written in full capitals, otherwise only its first letter: "Жук" gives "Zhuk",
// "ЖУК" gives "ZHUK".
std::string TransliterateText(std::string_view utf8) {
  const std::u32string text = DecodeUtf8(utf8);
  std::string out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t cp = text[i];
    bool capital = (cp >= U'А' && cp <= U'Я') || cp == U'Ё';
    const char* latin = TranslitSmall(capital ? (cp == U'Ё' ? U'ё' : cp + 0x20) : cp);
    if (!latin) {
      AppendUtf8(cp, out);
      continue;
    }
    std::string replacement = latin;
    if (capital) {
      bool neighbourCapital =
          (i + 1 < text.size() && IsCapitalLetter(text[i + 1])) || (i > 0 && IsCapitalLetter(text[i - 1]));
      if (neighbourCapital)
        replacement = UpperAscii(replacement);
      else if (replacement[0] >= 'a' && replacement[0] <= 'z')
        replacement[0] = static_cast<char>(replacement[0] - 'a' + 'A');
    }
    out += replacement;
  }
  return out;
}

// Succeeds only when the count equals currentCount, and items stays empty otherwise. A trailing
// '|' adds no empty item: "A|B|" gives two.
bool SplitRadioItems(std::string_view value, size_t currentCount, std::vector<std::string>& items) {
  items.clear();
  std::vector<std::string> parts;
  size_t start = 0;
  while (start < value.size()) {
    size_t bar = value.find('|', start);
    if (bar == std::string_view::npos) bar = value.size();
    parts.emplace_back(value.substr(start, bar - start));
    start = bar + 1;
  }
  if (parts.size() != currentCount) return false;
  items = std::move(parts);
  return true;
}

// Created on first call and shared by the wrappers below.
TLanguageTable& LanguageTable() {
  static TLanguageTable table;
  return table;
}

bool LoadLanguageFile(const std::string& path) { return LanguageTable().LoadFile(path); }
std::string LangText(int n) { return LanguageTable().Text(n); }
std::string LangTextPlural(int n, int a, int b, int c) { return LanguageTable().TextPlural(n, a, b, c); }
std::string LangTextPart(int n, int k) { return LanguageTable().TextPart(n, k); }
void Transliterate() { LanguageTable().Transliterate(); }
