// WritePdf (textreader/pdf_export.h): the document built with PoDoFo and written out through
// libqpdf. It is the static library orv_text_pdf, carried into the text reader by the module
// orv_mod_pdf.so (textreader/pdf_module.h), so the reader loads those libraries only on export.
#define POINTERHOLDER_TRANSITION 4
#include <iconv.h>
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
#include "textreader/pdf_export.h"

namespace {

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

}  // namespace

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
