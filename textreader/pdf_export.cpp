#include "textreader/pdf_export.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#define POINTERHOLDER_TRANSITION 4
#include <fontconfig/fontconfig.h>
#include <iconv.h>
#include <pcre2.h>
#include <podofo/podofo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <memory>
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

#include "platform/native/replacing_file.h"
#include "textreader/ansi_text.h"
#include "textreader/code_pages.h"
#include "textreader/link_patterns.h"

namespace {

using textreader::kMailPattern;
using textreader::kUrlPattern;

// One compiled pattern, shared by every call (PCRE2 code is read-only once compiled).
class TPattern {
 public:
  explicit TPattern(const char* text) {
    int code = 0;
    PCRE2_SIZE offset = 0;
    re_ =
        pcre2_compile(reinterpret_cast<PCRE2_SPTR>(text), PCRE2_ZERO_TERMINATED, 0, &code, &offset, nullptr);
    context_ = pcre2_match_context_create(nullptr);
    // A bound on backtracking: a pathological line gives no link rather than a hang.
    if (context_) pcre2_set_match_limit(context_, 1000000);
  }
  ~TPattern() {
    pcre2_code_free(re_);
    pcre2_match_context_free(context_);
  }
  // Every non-overlapping match of `text`, as (start, length).
  std::vector<std::pair<size_t, size_t>> FindAll(std::string_view text) const {
    std::vector<std::pair<size_t, size_t>> out;
    if (!re_) return out;
    std::unique_ptr<pcre2_match_data, decltype(&pcre2_match_data_free)> data(
        pcre2_match_data_create_from_pattern(re_, nullptr), pcre2_match_data_free);
    size_t at = 0;
    while (at <= text.size()) {
      const int rc = pcre2_match(re_, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), at, 0,
                                 data.get(), context_);
      if (rc < 0) break;
      const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(data.get());
      if (ov[1] <= ov[0]) {  // an empty match cannot happen with these patterns; step on regardless
        at = ov[0] + 1;
        continue;
      }
      out.emplace_back(ov[0], ov[1] - ov[0]);
      at = ov[1];
    }
    return out;
  }

 private:
  pcre2_code* re_ = nullptr;
  pcre2_match_context* context_ = nullptr;
};

const TPattern& UrlPattern() {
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

// Single-byte text in code page `cp` as UTF-8.
class TDecoder {
 public:
  explicit TDecoder(int cp) : cp_(cp) {
    if (cp_ != 1251) {
      const std::string name = "CP" + std::to_string(cp_);
      cd_ = iconv_open("UTF-8", name.c_str());
    }
  }
  ~TDecoder() {
    if (cd_ != reinterpret_cast<iconv_t>(-1)) iconv_close(cd_);
  }
  std::string operator()(std::string_view bytes) const {
    if (cd_ == reinterpret_cast<iconv_t>(-1)) return Cp1251ToUtf8(bytes);
    std::string out;
    // Byte by byte, so a byte the code page leaves undefined becomes "?" and the rest goes on.
    for (char c : bytes) {
      char in[1] = {c};
      char buf[8];
      char* ip = in;
      size_t il = 1;
      char* op = buf;
      size_t ol = sizeof buf;
      if (iconv(cd_, &ip, &il, &op, &ol) == static_cast<size_t>(-1))
        out += '?';
      else
        out.append(buf, static_cast<size_t>(op - buf));
    }
    return out;
  }

 private:
  int cp_;
  iconv_t cd_ = reinterpret_cast<iconv_t>(-1);
};

// A link target as a URI: UTF-8 with every byte outside printable ASCII percent-encoded.
std::string UriText(const std::string& utf8) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : utf8) {
    if (c > 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

PoDoFo::PdfString Utf8String(const std::string& s) {
  return PoDoFo::PdfString(reinterpret_cast<const PoDoFo::pdf_utf8*>(s.c_str()));
}

void SetColour(PoDoFo::PdfPainter& painter, uint32_t bgr) {
  painter.SetColor((bgr & 0xFF) / 255.0, ((bgr >> 8) & 0xFF) / 255.0, ((bgr >> 16) & 0xFF) / 255.0);
}

// Puts the closing comment line before the cross-reference table and moves the startxref offset
// by its length. False when the file has no plain table to find (then it is left as it is).
bool InsertClosingComment(std::string& pdf) {
  const size_t sx = pdf.rfind("startxref");
  if (sx == std::string::npos) return false;
  size_t p = sx + 9;
  while (p < pdf.size() && (pdf[p] == '\r' || pdf[p] == '\n' || pdf[p] == ' ')) ++p;
  size_t e = p;
  while (e < pdf.size() && pdf[e] >= '0' && pdf[e] <= '9') ++e;
  if (e == p) return false;
  const unsigned long long offset = std::stoull(pdf.substr(p, e - p));
  if (offset >= pdf.size() || pdf.compare(offset, 4, "xref") != 0) return false;
  const std::string line = std::string(kPdfClosingComment) + "\n";
  pdf.insert(offset, line);
  // startxref moved too: find it again after the insertion.
  const size_t numberAt = p + line.size();
  pdf.replace(numberAt, e - p, std::to_string(offset + line.size()));
  return true;
}

std::string FcString(FcPattern* pattern, const char* object, int n = 0) {
  FcChar8* value = nullptr;
  if (FcPatternGetString(pattern, object, n, &value) != FcResultMatch || !value) return {};
  return reinterpret_cast<const char*>(value);
}

bool SameName(std::string a, std::string b) {
  auto lower = [](std::string& s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  };
  lower(a);
  lower(b);
  return a == b;
}

}  // namespace

TPdfLayout PdfPageLayout(double width, double height, double fontSize, double testWidth, size_t lineCount) {
  TPdfLayout l;
  l.PageWidth = width;
  l.PageHeight = height;
  l.FontSize = std::max(1.0, std::fabs(fontSize));
  l.LeftMargin = testWidth <= width ? (width - testWidth) / 2 : width / 15;
  if (l.LeftMargin > width / 4) l.LeftMargin = width / 6;
  const long h = static_cast<long>(height);
  const long s = static_cast<long>(l.FontSize);
  l.LinesPerPage = std::max(1L, (h - h / 10) / std::max(1L, s));
  l.FirstLine = static_cast<double>((h / 10) / 2);
  const long lines = static_cast<long>(lineCount);
  l.PageCount = (lines + l.LinesPerPage - 1) / l.LinesPerPage;
  return l;
}

int32_t PdfPermissions(bool print, bool change, bool copy, bool annotations) {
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
    const bool overlaps = std::any_of(links.begin(), links.end(), [&](const TLink& u) {
      return !u.mail && s < u.start + u.length && u.start < s + n;
    });
    if (!overlaps) links.push_back({s, n, true});
  }
  std::sort(links.begin(), links.end(), [](const TLink& a, const TLink& b) { return a.start < b.start; });
  std::vector<TPdfTextPart> parts;
  size_t at = 0;
  for (const TLink& l : links) {
    if (l.start > at) parts.push_back({at, l.start - at, {}});
    const std::string text(line.substr(l.start, l.length));
    std::string target = l.mail ? "mailto:" + text : (StartsWithWww(text) ? "http://" + text : text);
    parts.push_back({l.start, l.length, std::move(target)});
    at = l.start + l.length;
  }
  if (at < line.size()) parts.push_back({at, line.size() - at, {}});
  return parts;
}

std::string FindTrueTypeFont(const std::string& family, bool bold, bool italic) {
  if (family.empty() || !FcInit()) return {};
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  if (!match) return {};
  std::string file;
  bool named = false;
  for (int i = 0;; ++i) {
    const std::string name = FcString(match, FC_FAMILY, i);
    if (name.empty()) break;
    if (SameName(name, family)) named = true;
  }
  if (named && FcString(match, FC_FONTFORMAT) == "TrueType") file = FcString(match, FC_FILE);
  FcPatternDestroy(match);
  return file;
}

int CodePageOfCharSet(int charSet) {
  switch (charSet) {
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
  if (languageId >= 1061 && languageId <= 1063) return 186;
  return 0;
}

std::string PdfDateString(std::time_t t) {
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "D:%Y%m%d%H%M%S", &tm);
  return buf;
}

TPdfError WritePdf(const std::string& path, const TTextDoc& doc, size_t first, size_t last,
                   const TPdfSettings& settings, const TPdfProgress& progress, std::string* error) {
  using namespace PoDoFo;
  const std::string fontFile = FindTrueTypeFont(settings.FontFamily, settings.Bold, settings.Italic);
  if (fontFile.empty()) return TPdfError::kNoFont;
  first = std::max<size_t>(first, 1);
  last = std::min(last, doc.Count());
  const size_t lineCount = last >= first ? last - first + 1 : 0;

  std::string pdf;
  try {
    PdfMemDocument pdfDoc;
    pdfDoc.SetPdfVersion(ePdfVersion_1_3);
    // Unicode text through the font's own glyph numbers: every letter of the chosen code page can
    // be shown, and a ToUnicode map keeps the text searchable and copyable.
    PdfFont* font =
        pdfDoc.CreateFont(settings.FontFamily.c_str(), settings.Bold, settings.Italic, false,
                          PdfEncodingFactory::GlobalIdentityEncodingInstance(),
                          PdfFontCache::eFontCreationFlags_None, settings.EmbedFont, fontFile.c_str());
    if (!font) {
      if (error) *error = "the font cannot be loaded: " + fontFile;
      return TPdfError::kLibrary;
    }
    const PdfRect pageSize = PdfPage::CreateStandardPageSize(ePdfPageSize_A4);
    const double fontSize = std::max(1.0, std::fabs(static_cast<double>(settings.FontSize)));
    font->SetFontSize(static_cast<float>(fontSize));
    const PdfFontMetrics* metrics = font->GetFontMetrics();

    const TDecoder decode(CodePageOfCharSet(settings.CharSet) ? CodePageOfCharSet(settings.CharSet) : 1251);
    size_t longest = 0;
    for (size_t n = first; n <= last && lineCount; ++n)
      longest = std::max(longest, ExpandTabs(doc.Line(n)).size());
    const double testWidth = metrics->StringWidth(std::string(longest, 'Q').c_str());
    const TPdfLayout layout =
        PdfPageLayout(pageSize.GetWidth(), pageSize.GetHeight(), fontSize, testWidth, lineCount);
    const double ascent = metrics->GetAscent();
    const double spaceWidth = metrics->StringWidth(" ");

    const long pages = std::max(1L, layout.PageCount);
    const long step = std::max(1L, pages / 200);
    for (long pg = 0; pg < pages; ++pg) {
      PdfPage* page = pdfDoc.CreatePage(pageSize);
      PdfPainter painter;
      painter.SetPage(page);
      if ((settings.Background & 0xFFFFFF) != 0xFFFFFF) {
        SetColour(painter, settings.Background);
        painter.Rectangle(0, 0, layout.PageWidth, layout.PageHeight);
        painter.Fill();
      }
      SetColour(painter, settings.TextColour);
      painter.SetFont(font);
      for (long i = 0; i < layout.LinesPerPage; ++i) {
        const size_t n = first + static_cast<size_t>(pg * layout.LinesPerPage + i);
        if (n > last || !lineCount) break;
        std::string text = ExpandTabs(doc.Line(n));
        if (!text.empty() && text.back() == ' ') text.pop_back();
        size_t lead = 0;
        while (lead < text.size() && text[lead] == ' ') ++lead;
        if (lead == text.size()) continue;
        text.erase(0, lead);
        double x = layout.LeftMargin + spaceWidth * static_cast<double>(lead);
        const double top = layout.FirstLine + fontSize * static_cast<double>(i);
        const double baseline = layout.PageHeight - top - ascent;
        for (const TPdfTextPart& part : SplitLinks(text)) {
          const PdfString s = Utf8String(decode(std::string_view(text).substr(part.Start, part.Length)));
          const double w = metrics->StringWidth(s);
          font->SetUnderlined(!part.Target.empty());
          painter.DrawText(x, baseline, s);
          if (!part.Target.empty()) {
            // From 4 points below the baseline up by the line height.
            PdfAnnotation* link =
                page->CreateAnnotation(ePdfAnnotation_Link, PdfRect(x, baseline - 4, w, fontSize));
            PdfAction action(ePdfAction_URI, &pdfDoc);
            action.SetURI(PdfString(UriText(decode(part.Target))));
            link->SetAction(action);
            link->SetBorderStyle(0, 0, 0);
          }
          x += w;
        }
      }
      font->SetUnderlined(false);
      painter.FinishPage();
      if (progress && ((pg + 1) % step == 0 || pg + 1 == pages)) progress(pg + 1, pages);
    }

    pdfDoc.SetPageMode(ePdfPageModeUseThumbs);
    pdfDoc.SetPageLayout(ePdfPageLayoutSinglePage);
    PdfInfo* info = pdfDoc.GetInfo();
    info->SetTitle(Utf8String(settings.Title));
    info->SetSubject(Utf8String(settings.Subject));
    info->SetAuthor(Utf8String(settings.Author));
    info->SetKeywords(
        Utf8String(settings.Keywords.empty() ? std::string("ORV Text Reader") : settings.Keywords));
    info->SetCreator(PdfString("ORV Text Reader"));
    info->SetProducer(PdfString("Text Reader "));
    info->GetObject()->GetDictionary().AddKey("CreationDate", PdfString(PdfDateString(std::time(nullptr))));
    // No modification date: the document is written once.
    info->GetObject()->GetDictionary().RemoveKey("ModDate");

    PdfRefCountedBuffer buffer;
    {
      PdfOutputDevice device(&buffer);
      pdfDoc.Write(&device);
      pdf.assign(buffer.GetBuffer(), device.GetLength());
    }
  } catch (const PdfError& e) {
    if (error) *error = std::string("PoDoFo: ") + PdfError::ErrorMessage(e.GetError());
    return TPdfError::kLibrary;
  } catch (const std::exception& e) {
    if (error) *error = e.what();
    return TPdfError::kLibrary;
  }

  // Compression and encryption.
  try {
    QPDF qpdf;
    qpdf.setSuppressWarnings(true);
    qpdf.processMemoryFile("export", pdf.data(), pdf.size());
    QPDFWriter writer(qpdf);
    writer.setOutputMemory();
    // Streams PoDoFo has compressed already pass through as they are; without compression they
    // are written decoded.
    writer.setCompressStreams(settings.Compress);
    writer.setDecodeLevel(settings.Compress ? qpdf_dl_none : qpdf_dl_generalized);
    writer.setObjectStreamMode(qpdf_o_disable);
    if (settings.Encrypt) {
      const std::string user = settings.UseUserPassword ? settings.UserPassword : std::string();
      // With only the user password on, it serves as the owner password too: an empty owner
      // password would let anyone open the file by giving that empty password as the owner's.
      const std::string owner = settings.UseOwnerPassword ? settings.OwnerPassword : user;
      if (settings.OldEncryption) {
        writer.setR2EncryptionParametersInsecure(user.c_str(), owner.c_str(), settings.AllowPrint,
                                                 settings.AllowChange, settings.AllowCopy,
                                                 settings.AllowAnnotations);
      } else {
        // The bits above the four choices stay set, as in the permissions value: accessibility,
        // assembly and form filling are allowed, printing is full quality when allowed at all.
        writer.setR6EncryptionParameters(user.c_str(), owner.c_str(), true, settings.AllowCopy, true,
                                         settings.AllowAnnotations, true, settings.AllowChange,
                                         settings.AllowPrint ? qpdf_r3p_full : qpdf_r3p_none, true);
      }
    }
    writer.write();
    std::shared_ptr<Buffer> out = writer.getBufferSharedPointer();
    pdf.assign(reinterpret_cast<const char*>(out->getBuffer()), out->getSize());
  } catch (const std::exception& e) {
    if (error) *error = std::string("qpdf: ") + e.what();
    return TPdfError::kLibrary;
  }
  InsertClosingComment(pdf);

  platform::TReplacingFile file(path);
  if (!file.IsOpen() || !file.Write(pdf.data(), pdf.size()) || !file.Commit()) return TPdfError::kWrite;
  return TPdfError::kNone;
}
