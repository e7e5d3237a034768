/*
 * Finds the link parts of a line, lays out export pages, builds the permissions value, looks up an
 * installed TrueType font and maps character sets, language identifiers and times to the values
 * the PDF writer needs. The functions are independent of each other, except that SplitLinks runs
 * two regular expressions held in function-local statics, compiled on first use and then shared by
 * every later call. FindTrueTypeFont asks fontconfig for the best match and then accepts it only
 * if one of its family names equals the one asked for and its format is TrueType.
 */
#include "textreader/pdf_export.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <fontconfig/fontconfig.h>
#include <pcre2.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "textreader/link_patterns.h"

namespace {

using textreader::kMailPattern;
using textreader::kUrlPattern;

// One compiled pattern, shared by every call (PCRE2 code is read-only once compiled).
class TPattern {
 public:
  // If compilation fails, re_ stays null and FindAll returns nothing, so every line is then plain
  // text with no links.
  explicit TPattern(const char* text) {
    int code = 0;
    PCRE2_SIZE offset = 0;
    re_ =
        pcre2_compile(reinterpret_cast<PCRE2_SPTR>(text), PCRE2_ZERO_TERMINATED, 0, &code, &offset, nullptr);
    // If the context cannot be created, context_ stays null and matching runs with PCRE2's default
    // limits instead of the bound below.
    context_ = pcre2_match_context_create(nullptr);
    // A bound on backtracking: a pathological line gives no link rather than a hang.
    if (context_) pcre2_set_match_limit(context_, 1000000);
  }
  // Both PCRE2 free functions accept null, so a failed compile or a failed context creation needs
  // no special case here.
  ~TPattern() {
    pcre2_code_free(re_);
    pcre2_match_context_free(context_);
  }
  // Every non-overlapping match of `text`, as (start, length).
  std::vector<std::pair<size_t, size_t>> FindAll(std::string_view text) const {
    std::vector<std::pair<size_t, size_t>> out;
    if (!re_) return out;
    // The match data is sized from the pattern's own capture count and freed by the unique_ptr on
    // every return.
    std::unique_ptr<pcre2_match_data, decltype(&pcre2_match_data_free)> data(
        pcre2_match_data_create_from_pattern(re_, nullptr), pcre2_match_data_free);
    size_t at = 0;
    while (at <= text.size()) {
      const int rc = pcre2_match(re_, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), at, 0,
                                 data.get(), context_);
      // Any negative result, whether no further match or the match limit reached, ends the scan;
      // matches found so far are kept.
      if (rc < 0) break;
      const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(data.get());
      if (ov[1] <= ov[0]) {  // an empty match cannot happen with these patterns; step on regardless
        at = ov[0] + 1;
        continue;
      }
      out.emplace_back(ov[0], ov[1] - ov[0]);
      // Resuming at the end of the last match keeps the results non-overlapping and ordered by
      // start.
      at = ov[1];
    }
    return out;
  }

 private:
  pcre2_code* re_ = nullptr;
  pcre2_match_context* context_ = nullptr;
};

const TPattern& UrlPattern() {
  // The pattern is compiled once, on the first call; C++ makes this initialisation thread-safe.
  static const TPattern p(kUrlPattern);
  return p;
}
const TPattern& MailPattern() {
  static const TPattern p(kMailPattern);
  return p;
}

bool StartsWithWww(std::string_view s) {
  if (s.size() < 4) return false;
  return (s[0] == 'w' || s[0] == 'W') && (s[1] == 'w' || s[1] == 'W') && (s[2] == 'w' || s[2] == 'W') &&
         s[3] == '.';
}

// Returns "" when the n-th value is absent, so callers can walk the indexes until they get "". The
// result is a copy, so it stays valid after the pattern is destroyed.
std::string FcString(FcPattern* pattern, const char* object, int n = 0) {
  FcChar8* value = nullptr;
  if (FcPatternGetString(pattern, object, n, &value) != FcResultMatch || !value) return {};
  return reinterpret_cast<const char*>(value);
}

// Both names are taken by value so they can be lower-cased in place.
bool SameName(std::string a, std::string b) {
  auto lower = [](std::string& s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  };
  lower(a);
  lower(b);
  return a == b;
}

}  // namespace

// Worked example: width 600, height 800, fontSize 10, lineCount 150. Then h / 10 = 80,
// LinesPerPage = (800 - 80) / 10 = 72, FirstLine = 40 and PageCount = (150 + 71) / 72 = 3. With
// testWidth 700 the margin is 600 / 15 = 40. With testWidth 100 it is 250, which exceeds 150 and
// becomes 600 / 6 = 100.
TPdfLayout PdfPageLayout(double width, double height, double fontSize, double testWidth, size_t lineCount) {
  TPdfLayout l;
  l.PageWidth = width;
  l.PageHeight = height;
  l.FontSize = std::max(1.0, std::fabs(fontSize));
  l.LeftMargin = testWidth <= width ? (width - testWidth) / 2 : width / 15;
  if (l.LeftMargin > width / 4) l.LeftMargin = width / 6;
  const long h = static_cast<long>(height);
  const long s = static_cast<long>(l.FontSize);
  // A tenth of the height is reserved and split evenly above and below the text. The max(1L)
  // guards make sure there is at least one line per page and no division by zero.
  l.LinesPerPage = std::max(1L, (h - h / 10) / std::max(1L, s));
  l.FirstLine = static_cast<double>((h / 10) / 2);
  const long lines = static_cast<long>(lineCount);
  // Ceiling division; zero lines gives zero pages, which WritePdf raises to one page.
  l.PageCount = (lines + l.LinesPerPage - 1) / l.LinesPerPage;
  return l;
}

int32_t PdfPermissions(bool print, bool change, bool copy, bool annotations) {
  // -64 has bits 1 to 6 clear and every higher bit set, so each allowed right simply adds its bit.
  // With all four allowed the result is -64 | 60 = -4.
  int32_t p = -64;
  if (print) p |= 4;
  if (change) p |= 8;
  if (copy) p |= 16;
  if (annotations) p |= 32;
  return p;
}

std::vector<TPdfTextPart> SplitLinks(std::string_view line) {
  struct TLink {
    size_t start, length;
    bool mail;
  };
  std::vector<TLink> links;
  for (auto [s, n] : UrlPattern().FindAll(line)) links.push_back({s, n, false});
  for (auto [s, n] : MailPattern().FindAll(line)) {
    // The intervals are half-open. Mail matches are checked only against URLs, because FindAll
    // already keeps mail matches apart from each other.
    const bool overlaps = std::any_of(links.begin(), links.end(), [&](const TLink& u) {
      return !u.mail && s < u.start + u.length && u.start < s + n;
    });
    if (!overlaps) links.push_back({s, n, true});
  }
  // After sorting, no range starts before the end of the previous one, so `at` only moves forward.
  std::sort(links.begin(), links.end(), [](const TLink& a, const TLink& b) { return a.start < b.start; });
  std::vector<TPdfTextPart> parts;
  size_t at = 0;
  for (const TLink& l : links) {
    // With one link at start 4 and length 9 in a 17-byte line, the parts are (0, 4), the link (4,
    // 9) and (13, 4).
    if (l.start > at) parts.push_back({at, l.start - at, {}});
    const std::string text(line.substr(l.start, l.length));
    std::string target = l.mail ? "mailto:" + text : (StartsWithWww(text) ? "http://" + text : text);
    parts.push_back({l.start, l.length, std::move(target)});
    at = l.start + l.length;
  }
  // An empty line, or one with no text after its last link, adds no trailing part.
  if (at < line.size()) parts.push_back({at, line.size() - at, {}});
  return parts;
}

std::string FindTrueTypeFont(const std::string& family, bool bold, bool italic) {
  // An empty family, or a failure to initialise fontconfig, gives "", which WritePdf reports as
  // kNoFont.
  if (family.empty() || !FcInit()) return {};
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  // Fontconfig requires both substitution steps before FcFontMatch. FcFontMatch returns its
  // closest font even for a family that is not installed, which is why the names are checked
  // below.
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  if (!match) return {};
  std::string file;
  bool named = false;
  // A match can list several family names; a case-insensitive equality with any one of them is
  // enough.
  for (int i = 0;; ++i) {
    const std::string name = FcString(match, FC_FAMILY, i);
    if (name.empty()) break;
    if (SameName(name, family)) named = true;
  }
  // A font in any format other than TrueType also gives "".
  if (named && FcString(match, FC_FONTFORMAT) == "TrueType") file = FcString(match, FC_FILE);
  FcPatternDestroy(match);
  return file;
}

int CodePageOfCharSet(int charSet) {
  switch (charSet) {
    // ANSI and Russian both give 1251. An unknown set gives 0, and WritePdf then falls back to
    // 1251.
    case 0:
    case 204:
      return 1251;
    case 238:
      return 1250;
    case 161:
      return 1253;
    case 162:
      return 1254;
    case 186:
      return 1257;
    default:
      return 0;
  }
}

int CharSetOfLanguage(int languageId) {
  if (languageId == 1032) return 161;
  if (languageId == 1049) return 204;
  if (languageId == 1055) return 162;
  // The range is inclusive: 1061, 1062 and 1063 all give 186.
  if (languageId >= 1061 && languageId <= 1063) return 186;
  return 0;
}

std::string PdfDateString(std::time_t t) {
  std::tm tm{};
  // The result has 16 characters and no time-zone part.
  localtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "D:%Y%m%d%H%M%S", &tm);
  return buf;
}
