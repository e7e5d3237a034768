#include "textreader/rtf_extract.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "textreader/code_pages.h"
#include "textreader/rtf_code_pages.h"

namespace {

// Groups deeper than this are not pushed; overflow_ counts them instead, so the stack never grows
// past this size.
constexpr size_t kMaxDepth = 1024;
constexpr int kMaxNameLength = 32;
// Numeric parameters saturate here while digits are read, so the value, even negated, always fits
// in an int.
constexpr int64_t kParamLimit = 2000000000;

// Where the current group's text goes: kText is output, kSkip drops it, kFontTable feeds the
// font-to-code-page map.
enum class TDest : uint8_t { kText, kSkip, kFontTable };

struct TGroupState {
  TDest Dest = TDest::kText;
  int Uc = 1;     // fallback characters after \uN
  int Font = -1;  // current font (\fN), -1 for none
};

// Returns the table of the upper 128 characters for a listed single-byte page, or null when the
// page is not listed.
const char16_t* PageTable(int code_page) {
  for (const TSingleBytePage& page : kSingleBytePages)
    if (page.Number == code_page) return page.Upper;
  return nullptr;
}

// Windows character sets of \fcharset → code pages (0 = the document's code page).
int CharsetToCodePage(int charset) {
  switch (charset) {
    case 0:
      return 1252;
    case 77:
      return 10000;
    case 161:
      return 1253;
    case 162:
      return 1254;
    case 163:
      return 1258;
    case 177:
      return 1255;
    case 178:
      return 1256;
    case 186:
      return 1257;
    case 204:
      return 1251;
    case 222:
      return 874;
    case 238:
      return 1250;
    case 255:
      return 437;
    default:
      return 0;  // default, symbol and the multi-byte sets
  }
}

// A linear search over a fixed list; only an exact, case-sensitive match marks a destination as
// skipped.
bool IsSkippedDestination(std::string_view name) {
  static constexpr std::string_view kNames[] = {
      "colortbl",  "stylesheet",   "info",      "pict",
      "object",    "header",       "headerl",   "headerr",
      "headerf",   "footer",       "footerl",   "footerr",
      "footerf",   "fldinst",      "listtable", "listoverridetable",
      "revtbl",    "rsidtbl",      "themedata", "colorschememapping",
      "datastore", "latentstyles", "xmlnsinfo", "generator",
      "filetbl",   "datafield",    "pntxta",    "pntxtb",
      "xe",        "tc",           "txe",       "private",
      "userprops", "nonshppict",   "shpinst",   "atnid",
      "atnauthor", "annotation",   "atrfstart", "atrfend",
      "bkmkstart", "bkmkend",      "mmathPr",   "wgrffmtfilter",
      "fchars",    "lchars",       "pgdsctbl",  "template",
  };
  return std::find(std::begin(kNames), std::end(kNames), name) != std::end(kNames);
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Holds the read position, the output and all parse state for one document; each instance is meant
// for a single Run.
class TRtfExtractor {
 public:
  explicit TRtfExtractor(std::string_view in) : in_(in) { out_.reserve(in.size() / 2); }

  std::string Run() {
    stack_.reserve(64);
    while (pos_ < in_.size()) {
      const char c = in_[pos_++];
      switch (c) {
        case '{':
          // A fallback count never carries across a group boundary.
          ucskip_ = 0;
          // Once one group overflows, every nested '{' is only counted, so the matching '}'
          // characters unwind overflow_ before the stack is touched again.
          if (overflow_ > 0 || stack_.size() >= kMaxDepth) {
            ++overflow_;
          } else {
            stack_.push_back(state_);
          }
          break;
        case '}':
          ucskip_ = 0;
          if (overflow_ > 0) {
            --overflow_;
          } else if (!stack_.empty()) {
            state_ = stack_.back();
            stack_.pop_back();
            if (stack_.empty()) pos_ = in_.size();  // the document's group is closed: the rest is not RTF
          }
          break;
        case '\\':
          ControlSequence();
          break;
        // Raw line ends in RTF are not text; only \par and similar words break lines.
        case '\r':
        case '\n':
          break;
        case '\t':
          Char(U'\t');
          break;
        default:
          // Other control bytes below 0x20 are dropped without consuming a fallback character.
          if (static_cast<uint8_t>(c) >= 0x20) Byte(static_cast<uint8_t>(c));
          break;
      }
    }
    // Only one trailing CR LF is removed: output ending in two paragraph breaks keeps the first.
    if (out_.size() >= 2 && out_.compare(out_.size() - 2, 2, "\r\n") == 0) out_.resize(out_.size() - 2);
    return std::move(out_);
  }

 private:
  // Text is written only in a kText group that is not inside an overflowed nesting.
  bool Emitting() const { return state_.Dest == TDest::kText && overflow_ == 0; }

  // Consumes one fallback character after \uN; true when the character is to be dropped.
  bool ConsumeFallback() {
    if (ucskip_ == 0) return false;
    --ucskip_;
    return true;
  }

  void Char(char32_t ch) {
    // The fallback is consumed even when not emitting, so the count stays right across skipped
    // destinations.
    if (ConsumeFallback() || !Emitting()) return;
    out_.push_back(UnicodeToCp1251(ch));
  }

  // A character of a \uN escape. Combining accents are composed with the letter before them where
  // Windows-1251 has the composed letter (й, ё, ї, ў, ѓ, ќ and their capitals); other accents
  // become "?". The second half of a surrogate pair adds nothing: the first gave the "?".
  void Unicode(char32_t cp) {
    if (cp >= 0xDC00 && cp <= 0xDFFF) return;
    if (cp >= 0x0300 && cp <= 0x036F && !out_.empty()) {
      static constexpr struct {
        uint8_t Base;
        char32_t Mark;
        uint8_t Composed;
      } kCompositions[] = {
          {0xE8, 0x0306, 0xE9}, {0xC8, 0x0306, 0xC9}, {0xE5, 0x0308, 0xB8}, {0xC5, 0x0308, 0xA8},
          {0xB3, 0x0308, 0xBF}, {0xB2, 0x0308, 0xAF}, {0xF3, 0x0306, 0xA2}, {0xD3, 0x0306, 0xA1},
          {0xE3, 0x0301, 0x83}, {0xC3, 0x0301, 0x81}, {0xEA, 0x0301, 0x9D}, {0xCA, 0x0301, 0x8D},
      };
      // Composition looks only at the last output byte, so an accent after a break or a tab is
      // converted on its own.
      const uint8_t last = static_cast<uint8_t>(out_.back());
      for (const auto& c : kCompositions) {
        if (c.Base == last && c.Mark == cp) {
          out_.back() = static_cast<char>(c.Composed);
          return;
        }
      }
    }
    out_.push_back(UnicodeToCp1251(cp));
  }

  void Break(const char* text) {
    if (ConsumeFallback() || !Emitting()) return;
    out_.append(text);
  }

  int CurrentCodePage() const {
    if (state_.Font >= 0) {
      auto it = font_pages_.find(state_.Font);
      // A font mapped to 0, or not in the table, falls back to the document's code page.
      if (it != font_pages_.end() && it->second != 0) return it->second;
    }
    return doc_page_;
  }

  void Byte(uint8_t b) {
    if (ConsumeFallback() || !Emitting()) return;
    if (b < 0x80) {
      out_.push_back(static_cast<char>(b));
      return;
    }
    const int page = CurrentCodePage();
    if (page == 1251) {
      out_.push_back(static_cast<char>(b));
      return;
    }
    const char16_t* table = PageTable(page);
    // An unlisted code page gives "?" for every byte of 0x80 and above.
    out_.push_back(table ? UnicodeToCp1251(table[b - 0x80]) : '?');
  }

  void ControlSequence() {
    // A backslash at the very end of the input is ignored.
    if (pos_ >= in_.size()) return;
    const char c = in_[pos_];
    if (!IsLetter(c)) {
      ++pos_;
      ControlSymbol(c);
      return;
    }
    char name[kMaxNameLength + 1];
    int len = 0;
    while (pos_ < in_.size() && IsLetter(in_[pos_])) {
      // Letters beyond the limit are still consumed, so the parameter is read from the right
      // position even for an over-long name.
      if (len < kMaxNameLength) name[len++] = in_[pos_];
      ++pos_;
    }
    name[len] = 0;
    bool has_param = false;
    bool negative = false;
    int64_t param = 0;
    // A '-' counts as a sign only when a digit follows it; otherwise it is left as text.
    if (pos_ < in_.size() && in_[pos_] == '-' && pos_ + 1 < in_.size() && in_[pos_ + 1] >= '0' &&
        in_[pos_ + 1] <= '9') {
      negative = true;
      ++pos_;
    }
    while (pos_ < in_.size() && in_[pos_] >= '0' && in_[pos_] <= '9') {
      has_param = true;
      param = std::min<int64_t>(param * 10 + (in_[pos_] - '0'), kParamLimit);
      ++pos_;
    }
    // No digits leave param at 0 and has_param false; words such as \f and \deff then act with 0.
    if (negative) param = -param;
    // One space after a control word is its delimiter and is not text.
    if (pos_ < in_.size() && in_[pos_] == ' ') ++pos_;
    ControlWord(std::string_view(name, static_cast<size_t>(len)), has_param, static_cast<int>(param));
  }

  void ControlSymbol(char c) {
    switch (c) {
      case '\'': {
        int value = -1;
        // Both characters must be hex digits; otherwise nothing is consumed and they are read as
        // ordinary text, with no fallback used.
        if (pos_ + 1 < in_.size()) {
          const int hi = HexValue(in_[pos_]);
          const int lo = HexValue(in_[pos_ + 1]);
          if (hi >= 0 && lo >= 0) value = hi * 16 + lo;
        }
        if (value < 0) return;
        pos_ += 2;
        Byte(static_cast<uint8_t>(value));
        return;
      }
      case '\\':
      case '{':
      case '}':
        // Escaped braces and backslashes are ASCII, so Byte writes them unchanged.
        Byte(static_cast<uint8_t>(c));
        return;
      case '~':
        Char(U'\u00A0');
        return;
      case '_':
        Char(U'-');
        return;
      case '-':
        Char(U'\u00AD');  // optional hyphen, kept as the soft hyphen
        return;
      case '*':
        // Changes only the current group's state, so the skip ends at its closing brace.
        state_.Dest = TDest::kSkip;
        return;
      case '\r':
      case '\n':
        Break("\r\n");
        return;
      default:  // \: index subentry, \| formula and unknown symbols
        ConsumeFallback();
        return;
    }
  }

  void ControlWord(std::string_view name, bool has_param, int param) {
    if (name == "bin") {
      // Raw bytes follow; skip them whatever the destination.
      const size_t count = has_param && param > 0 ? static_cast<size_t>(param) : 0;
      // The count is clamped to the bytes left, so a large \binN cannot move pos_ past the end.
      pos_ += std::min(count, in_.size() - pos_);
      ConsumeFallback();
      return;
    }
    if (name == "u") {
      if (!has_param) return;
      const int cp = param < 0 ? param + 65536 : param;
      if (ConsumeFallback()) return;
      if (Emitting()) Unicode(static_cast<char32_t>(cp));
      ucskip_ = state_.Uc;
      return;
    }
    if (name == "uc") {
      // Without a parameter the count is 1; the upper bound keeps it in range of ucskip_.
      state_.Uc = std::clamp(has_param ? param : 1, 0, 1 << 20);
      return;
    }
    if (name == "fonttbl") {
      state_.Dest = TDest::kFontTable;
      return;
    }
    if (IsSkippedDestination(name)) {
      state_.Dest = TDest::kSkip;
      return;
    }
    if (name == "f") {
      // Inside the font table \fN names the font being defined; elsewhere it selects the current
      // font.
      if (state_.Dest == TDest::kFontTable) {
        defining_font_ = param;
      } else {
        state_.Font = param;
      }
      return;
    }
    if (name == "fcharset" || name == "cpg") {
      if (state_.Dest == TDest::kFontTable && defining_font_ >= 0) {
        const int page = name == "cpg" ? param : CharsetToCodePage(param);
        // A 0 never overwrites a page already stored for the font: "\f1\fcharset204\cpg0" keeps
        // 1251.
        if (page != 0 || font_pages_.count(defining_font_) == 0) font_pages_[defining_font_] = page;
      }
      return;
    }
    if (name == "ansicpg") {
      // Zero, negative or missing values leave the document's page as it was.
      if (has_param && param > 0) doc_page_ = param;
      return;
    }
    if (name == "mac") {
      doc_page_ = 10000;
      return;
    }
    if (name == "pc") {
      doc_page_ = 437;
      return;
    }
    if (name == "pca") {
      doc_page_ = 850;
      return;
    }
    if (name == "deff") {
      default_font_ = param;
      // The default font applies only where no \fN has been seen in this group.
      if (state_.Font < 0) state_.Font = param;
      return;
    }
    if (name == "plain") {
      // Resets the font to the one set by \deff, or to none when no \deff was seen.
      state_.Font = default_font_;
      return;
    }
    if (name == "par" || name == "line" || name == "sect" || name == "page" || name == "row" ||
        name == "nestrow") {
      Break("\r\n");
      return;
    }
    if (name == "tab" || name == "cell" || name == "nestcell") {
      Break("\t");
      return;
    }
    static constexpr struct {
      std::string_view Name;
      char32_t Ch;
    } kSymbols[] = {
        {"emdash", U'\u2014'}, {"endash", U'\u2013'},    {"bullet", U'\u2022'},    {"lquote", U'\u2018'},
        {"rquote", U'\u2019'}, {"ldblquote", U'\u201C'}, {"rdblquote", U'\u201D'}, {"emspace", U' '},
        {"enspace", U' '},     {"qmspace", U' '},
    };
    // Each symbol goes through Char, so it too counts as a fallback character and is dropped
    // outside body text.
    for (const auto& s : kSymbols) {
      if (name == s.Name) {
        Char(s.Ch);
        return;
      }
    }
    // Any other control word is formatting; it still counts as a fallback character.
    ConsumeFallback();
  }

  std::string_view in_;
  size_t pos_ = 0;
  std::string out_;
  TGroupState state_;
  std::vector<TGroupState> stack_;
  // Depth of groups opened beyond kMaxDepth and not yet closed; text is dropped while it is above
  // 0.
  size_t overflow_ = 0;
  int ucskip_ = 0;
  int doc_page_ = 1251;
  int default_font_ = -1;
  // The font number set by the last \fN inside a font table; \fcharset and \cpg apply to it.
  int defining_font_ = -1;
  // Font number to code page; 0 means the document's page.
  std::unordered_map<int, int> font_pages_;
};

}  // namespace

bool LooksLikeRtf(std::string_view bytes) {
  size_t i = 0;
  while (i < bytes.size() && (bytes[i] == ' ' || bytes[i] == '\t' || bytes[i] == '\r' || bytes[i] == '\n'))
    ++i;
  // substr is safe even when only blanks were found, and the match is case-sensitive.
  return bytes.substr(i, 5) == "{\\rtf";
}

std::string ExtractRtfText(std::string_view rtf) {
  // Non-RTF input is copied unchanged, not converted.
  if (!LooksLikeRtf(rtf)) return std::string(rtf);
  return TRtfExtractor(rtf).Run();
}
