// The reader window's side of the HTML and GIF exports: the page's appearance for the HTML
// writer, and the drawing of the lines for the GIF writer.
#include <QFileInfo>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <algorithm>

#include "imaging/pixel_buffer.h"
#include "platform/message_box.h"
#include "platform/native/replacing_file.h"
#include "services/ui/window_services.h"
#include "textreader/code_pages.h"
#include "textreader/gif_export.h"
#include "textreader/html_export.h"
#include "textreader/page_layout.h"
#include "textreader/ui/page_view.h"
#include "textreader/ui/reader_tools.h"
#include "textreader/ui/reader_window.h"

namespace {

constexpr int kGifQuestionHeight = 1500;  // taller pictures are asked about first
constexpr int kGifMaxWidth = 2000;
constexpr int kGifMinSide = 5;
constexpr long long kGifMaxHeight = 65535;  // the most a picture (and a GIF) holds

}  // namespace

bool TFormM::ExportHtmlLines(const QString& path, int variant, long first, long last) {
  const TScheme look = CurrentAppearance();
  THtmlPage page;
  page.Title = ToCp1251Q(QFileInfo(QString::fromStdString(Reader.FileName)).completeBaseName());
  // The document is held in Windows-1251 whatever the system's language, so that is the page's
  // code page.
  page.AnsiCodePage = 1251;
  page.FontName = ToCp1251Q(Page->PageFont().family());
  page.FontSize = look.Size;
  page.Bold = (look.Style & 1) != 0;
  page.Italic = (look.Style & 2) != 0;
  page.TextColour = Page->TextColour().rgb() & 0xFFFFFF;
  page.Background = Page->Background().rgb() & 0xFFFFFF;
  const std::string html = ExportHtml(Reader.Doc, static_cast<size_t>(std::max(first, 1L)),
                                      static_cast<size_t>(std::max(last, 0L)), variant, page);
  if (!platform::WriteFileReplacing(path.toStdString(), html.data(), html.size())) {
    ShowMessageBox(LangQ(11), LangQ(15), platform::MB_ICONWARNING);
    return false;
  }
  return true;
}

bool TFormM::ExportGifLines(const QString& path, long first, long last) {
  first = std::max(first, 1L);
  last = std::min(last, static_cast<long>(Reader.Doc.Count()));
  if (first > last) return false;
  const int row = Page->RowHeight();
  if (static_cast<long long>(last - first) * row > kGifQuestionHeight &&
      ShowMessageBox(LangQ(11), LangQ(36), platform::MB_ICONWARNING | platform::MB_YESNO) != platform::IDYES)
    return false;
  const long long count = last - first + 1;
  const long long height = std::max<long long>(count * row + 2, kGifMinSide);
  if (height > kGifMaxHeight) {
    ShowMessageBox(LangQ(11), LangQ(15), platform::MB_ICONWARNING);
    return false;
  }
  const QFont font = Page->PageFont();
  const QFontMetrics metrics(font);
  std::vector<QString> rows;
  rows.reserve(static_cast<size_t>(count));
  int width = 0;
  for (long line = first; line <= last; ++line) {
    rows.push_back(FromCp1251Q(RowText(Reader.Doc.Line(static_cast<size_t>(line)))));
    width = std::max(width, metrics.horizontalAdvance(rows.back()));
  }
  width = std::clamp(width, kGifMinSide, kGifMaxWidth);

  TPixelBuffer picture;
  if (!AllocPixelBuffer(picture, static_cast<uint32_t>(width), static_cast<uint32_t>(height), 0)) {
    ShowMessageBox(LangQ(11), LangQ(15), platform::MB_ICONWARNING);
    return false;
  }
  {
    // The buffer's pixels are 0x00RRGGBB words, the layout of a 32-bit QImage.
    QImage image(picture.Pixels, width, static_cast<int>(height), width * 4, QImage::Format_RGB32);
    image.fill(Page->Background());
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Page->TextColour());
    for (size_t i = 0; i < rows.size(); ++i)
      painter.drawText(QPoint(0, 1 + static_cast<int>(i) * row + metrics.ascent()), rows[i]);
  }
  const TGifError error = WriteTextPictureGif(path.toStdString(), picture);
  FreePixelBuffer(picture);
  if (error != TGifError::kNone) {
    ShowMessageBox(LangQ(11), LangQ(15), platform::MB_ICONWARNING);
    return false;
  }
  return true;
}
