/*
 * Shows the reader's document through an off-screen RGB bitmap that TReadingArea copies to the
 * screen. DrawFrame repaints the visible rows from top_line_ (the number of lines above the page)
 * and pixel_offset_ (0 down to 1 − row height), plus the selection and an optional information
 * page. The scroll bars carry the position: their handlers and the event filter move them, and
 * signals are blocked whenever the view sets them itself. Auto-scroll moves the page one pixel per
 * timer tick and uses a row-shifting shortcut in DrawFrame. Host callbacks replace language texts,
 * memory figures, beeps, the clock and the foreground test.
 */
#include "textreader/ui/page_view.h"

#include <QApplication>
#include <QDateTime>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QWheelEvent>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>

#include "textreader/code_pages.h"
#include "textreader/page_layout.h"
#include "textreader/ui/reader_tools.h"

namespace {

// The string whose height is the row height: every character from 32 to 255.
QString AllCharacters() {
  // Every byte from 32 to 255 is decoded from Windows-1251, so the row height covers the tallest
  // glyph a line can hold.
  std::string s;
  for (int c = 32; c < 256; ++c) s.push_back(static_cast<char>(c));
  return FromCp1251Q(s);
}

// Drops the alpha bits, leaving 0xRRGGBB.
QRgb ToRgb(const QColor& c) { return c.rgb() & 0xFFFFFF; }

// Memory figures from /proc/meminfo where it exists; zeros elsewhere until the platform layer
// supplies them through TPageHost::MemoryStatus.
TMemoryStatus DefaultMemoryStatus() {
  TMemoryStatus status;
  std::ifstream f("/proc/meminfo");
  std::string line;
  uint64_t total = 0, available = 0, swap_total = 0, swap_free = 0;
  // A missing file leaves every figure at zero. Values are in kB and are turned into bytes.
  while (std::getline(f, line)) {
    std::istringstream in(line);
    std::string key;
    uint64_t kb = 0;
    in >> key >> kb;
    if (key == "MemTotal:")
      total = kb * 1024;
    else if (key == "MemAvailable:")
      available = kb * 1024;
    else if (key == "SwapTotal:")
      swap_total = kb * 1024;
    else if (key == "SwapFree:")
      swap_free = kb * 1024;
  }
  status.TotalPhysical = total;
  status.AvailablePhysical = available;
  // The page-file figures are RAM plus swap.
  status.TotalPageFile = total + swap_total;
  status.AvailablePageFile = available + swap_free;
  // Integer arithmetic: 8,000,000 kB total and 2,000,000 kB available give 100 − 25 = 75.
  status.LoadPercent = total ? static_cast<int>(100 - available * 100 / total) : 0;
  return status;
}

}  // namespace

TMemoryStatus SystemMemoryStatus() { return DefaultMemoryStatus(); }

// The visible part of the bitmap; mouse presses select lines.
class TPageView::TReadingArea : public QWidget {
 public:
  explicit TReadingArea(TPageView* page) : QWidget(page), page_(page) {
    // Opaque painting is possible because the bitmap is at least the screen's size and covers the
    // whole area. NoFocus keeps keys on the scroll bars.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    QPainter p(this);
    // Copies only the dirty rectangle, clipped to the bitmap.
    const QRect r = event->rect() & QRect(QPoint(0, 0), page_->bitmap_.size());
    p.drawImage(r.topLeft(), page_->bitmap_, r);
  }
  void resizeEvent(QResizeEvent*) override {
    // Order matters: the bitmap may be reallocated first; rows per page then follow the new
    // height; the frame is drawn last.
    page_->ResizeBitmap();
    page_->RecomputeMetrics();
    page_->ApplyAlpha();
    page_->DrawFrame();
  }
  void wheelEvent(QWheelEvent* event) override { page_->wheelEvent(event); }
  void mousePressEvent(QMouseEvent* event) override {
    const bool shift = (event->modifiers() & Qt::ShiftModifier) != 0;
    // A plain left click starts a selection. A right click, or any click with Shift, extends it.
    if (event->button() == Qt::LeftButton || event->button() == Qt::RightButton || shift)
      page_->ClickAt(static_cast<int>(event->position().y()), shift || event->button() == Qt::RightButton);
    event->accept();
  }

 private:
  TPageView* page_;
};

TPageView::TPageView(QWidget* parent) : QWidget(parent) {
  setFocusPolicy(Qt::StrongFocus);
  font_ = QFont(QStringLiteral("Courier New"));
  // The size is in pixels, so pointSize() reports -1; FontBigger and FontSmaller handle that case.
  font_.setPixelSize(13);

  area_ = new TReadingArea(this);
  vbar_ = new QScrollBar(Qt::Vertical, this);
  bottom_panel_ = new QWidget(this);
  hbar_ = new QScrollBar(Qt::Horizontal, bottom_panel_);
  auto* bottom = new QHBoxLayout(bottom_panel_);
  bottom->setContentsMargins(0, 0, 0, 0);
  bottom->addWidget(hbar_);
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setSpacing(0);
  grid->addWidget(area_, 0, 0);
  grid->addWidget(vbar_, 0, 1);
  grid->addWidget(bottom_panel_, 1, 0, 1, 2);
  // The reading area takes every extra pixel; the bottom panel stays as tall as its scroll bar.
  bottom_panel_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  grid->setRowStretch(0, 1);

  vbar_->setObjectName(QStringLiteral("ScrollBar1"));
  hbar_->setObjectName(QStringLiteral("ScrollBar2"));
  vbar_->setFocusPolicy(Qt::StrongFocus);
  hbar_->setFocusPolicy(Qt::StrongFocus);
  hbar_->setRange(0, 0);
  hbar_->setSingleStep(1);
  hbar_->setPageStep(20);
  // Wheel and key events on both bars go through eventFilter first.
  vbar_->installEventFilter(this);
  hbar_->installEventFilter(this);
  connect(vbar_, &QScrollBar::valueChanged, this, &TPageView::VerticalMoved);
  connect(hbar_, &QScrollBar::valueChanged, this, &TPageView::HorizontalMoved);

  timer_.setInterval(interval_);
  connect(&timer_, &QTimer::timeout, this, &TPageView::AutoScrollTick);
  info_timer_.setInterval(1000);
  // Redraws every second while the information page is on, keeping its clock row current.
  connect(&info_timer_, &QTimer::timeout, this, [this] {
    if (isVisible()) DrawFrame();
  });
  ResizeBitmap();
  RecomputeMetrics();
}

// Stopping here also restores a screen saver that auto-scroll switched off.
TPageView::~TPageView() { StopAutoScroll(); }

QWidget* TPageView::ReadingArea() const { return area_; }

void TPageView::SetHost(TPageHost host) { host_ = std::move(host); }

void TPageView::SetDocument(const TTextDoc* doc) { doc_ = doc; }

// No document, or one that is not loaded, counts as zero lines.
long TPageView::LineCount() const { return doc_ && doc_->Loaded() ? static_cast<long>(doc_->Count()) : 0; }

int TPageView::ScrollMax() const { return VerticalScrollMax(LineCount(), rows_per_page_); }

void TPageView::DocumentLoaded(bool appended) {
  // An appended document keeps the position, the selection and the horizontal offset; a new one
  // resets them.
  if (!appended) {
    StopAutoScroll();
    top_line_ = 0;
    pixel_offset_ = 0;
    sel_first_ = sel_last_ = 0;
  }
  RecomputeMetrics();
  const long longest = doc_ ? static_cast<long>(LongestLine(*doc_)) : 0;
  {
    // Blocked so that setting the range and value does not trigger HorizontalMoved; the frame is
    // drawn once below.
    const QSignalBlocker block(hbar_);
    hbar_->setRange(0, static_cast<int>(std::min<long>(3 * longest, INT32_MAX)));
    hbar_->setSingleStep(1);
    hbar_->setPageStep(20);
    if (!appended) hbar_->setValue(0);
  }
  DrawFrame();
}

void TPageView::ResizeBitmap() {
  QSize size = area_->size();
  // Sizing to at least the screen means most resizes return early without reallocating.
  if (const QScreen* s = screen()) size = size.expandedTo(s->geometry().size());
  size = size.expandedTo(QSize(1, 1));
  if (bitmap_.size() == size) return;
  bitmap_ = QImage(size, QImage::Format_RGB888);
  bitmap_.fill(background_);
  // -100 can never match: position = top_line_ × h − pixel_offset_ is never negative, so position
  // == frame_cache_ + 1 fails and the next frame is a full repaint.
  frame_cache_ = -100;
}

void TPageView::RecomputeMetrics() {
  const QFontMetrics fm(font_);
  row_height_ = std::max(1, fm.size(Qt::TextSingleLine, AllCharacters()).height());
  ascent_ = fm.ascent();
  char_h_width_ = fm.horizontalAdvance(QLatin1Char('H'));
  char_k_width_ = fm.horizontalAdvance(QLatin1Char('k'));
  rows_per_page_ = RowsPerPage(area_->height(), row_height_);
  {
    const QSignalBlocker block(vbar_);
    const int max = ScrollMax();
    vbar_->setRange(0, max);
    vbar_->setSingleStep(1);
    // Paging moves one row less than the page, so one row stays in view.
    vbar_->setPageStep(std::max(1, rows_per_page_ - 1));
    vbar_->setValue(static_cast<int>(std::min<long>(top_line_, max)));
    // The bar is disabled when every line fits on the page.
    vbar_->setEnabled(rows_per_page_ < LineCount());
  }
  frame_cache_ = -100;
}

// Clamps and drops the pixel offset but does not redraw; the caller draws the frame.
void TPageView::SetTopLine(long line) {
  top_line_ = std::clamp<long>(line, 0, ScrollMax());
  pixel_offset_ = 0;
  const QSignalBlocker block(vbar_);
  vbar_->setValue(static_cast<int>(top_line_));
}

QString TPageView::Text(int number) const { return host_.LangText ? host_.LangText(number) : QString(); }

QString TPageView::RowString(long line) const {
  // Row r shows line top_line_ + r, so the line passed here is already 1-based.
  return FromCp1251Q(RowText(doc_->Line(static_cast<size_t>(line))));
}

QString TPageView::InfoRowString(int row) const {
  // Pads the label to 38 characters and shows decimal millions of bytes: 8,000,000,000 gives 8000.
  auto memory_row = [this](int text, uint64_t bytes) {
    return QStringLiteral(" ") + Text(text).leftJustified(38, QLatin1Char(' ')) +
           QString::number(bytes / 1000000) + QStringLiteral(" ") + Text(506);
  };
  TMemoryStatus m;
  // Memory is read only for the rows that show it.
  if (row >= 9) m = host_.MemoryStatus ? host_.MemoryStatus() : DefaultMemoryStatus();
  switch (row) {
    case 1:
      return QStringLiteral(" Orvane - Text Reader Plugin v1.23");
    case 3:
      return QStringLiteral(" build 73");
    case 6:
      return QStringLiteral(" ") + Text(500) + QDateTime::currentDateTime().toString(Qt::TextDate);
    case 9:
      return QStringLiteral(" ") + Text(501) + QString::number(m.LoadPercent) + QStringLiteral("%");
    case 11:
      return memory_row(502, m.TotalPhysical);
    case 12:
      return memory_row(503, m.AvailablePhysical);
    case 14:
      return memory_row(504, m.TotalPageFile);
    case 15:
      return memory_row(505, m.AvailablePageFile);
    default:
      return QString();
  }
}

void TPageView::DrawFrame() {
  if (suspended_ || bitmap_.isNull()) return;
  {
    const int max = ScrollMax();
    // Pulls the top back when the document or page has shrunk since the last frame.
    if (top_line_ > max) top_line_ = max;
    const QSignalBlocker block(vbar_);
    vbar_->setValue(static_cast<int>(top_line_));
  }
  const int h = row_height_;
  const int n = rows_per_page_;
  const int width = std::min(area_->width(), bitmap_.width());
  const int height = std::min(area_->height(), bitmap_.height());  // the part anyone can see
  if (width <= 0 || height <= 0) return;
  // The horizontal bar counts columns of the "k" width. With H and k both 8 px wide and the bar at
  // 2, x = 4 − 16 + 1 = −11.
  const int x = char_h_width_ / 2 - char_k_width_ * hbar_->value() + 1;
  const int m = h / 4;
  const QColor highlight = QColor::fromRgb(HighlightColour(ToRgb(background_)));
  const long count = LineCount();
  // Page position in pixels: with h = 16, top 10 and offset −3 it is 163. Each auto-scroll tick
  // adds exactly one, including the tick that wraps the offset to 0 and advances the top line.
  const long long position = static_cast<long long>(top_line_) * h - pixel_offset_;

  int first = 1;
  // Taken only after an auto-scroll tick, and only when the previous frame was exactly one pixel
  // behind.
  if (scroll_step_ && position == frame_cache_ + 1 && n >= 1) {
    // One pixel further than the last frame: move the rows above row n up by one pixel row and
    // paint rows n and n + 1 only.
    const int row_n_top = (n - 1) * h + pixel_offset_ + m;
    const int end = std::clamp(row_n_top + 1, m, height);
    uchar* bits = bitmap_.bits();
    const qsizetype bpl = bitmap_.bytesPerLine();
    // Three bytes per pixel in Format_RGB888.
    const size_t row_bytes = static_cast<size_t>(width) * 3;
    for (int y = m; y + 1 < end; ++y) std::memcpy(bits + y * bpl, bits + (y + 1) * bpl, row_bytes);
    first = n;
  }

  QPainter p(&bitmap_);
  p.setFont(font_);
  // The top margin is cleared only on a full repaint.
  if (first == 1) p.fillRect(0, 0, width, std::min(m, height), background_);
  // The information page paints at most 15 rows per frame; row n + 1 is the partial row revealed
  // by the pixel offset.
  const int last_row = info_mode_ ? std::min(n + 1, first + 14) : n + 1;
  int bottom = m;
  int painted = 0;
  for (int r = first; r <= last_row; ++r) {
    const long line = top_line_ + r;
    const int row_top = (r - 1) * h + pixel_offset_ + m;
    if (row_top >= height) break;
    // With h = 16, m = 4 and offset −3, row 1 starts at 1 but is painted from 4, so the margin
    // stays background.
    const int rect_top = r == 1 ? std::max(row_top, m) : row_top;
    bottom = std::min(row_top + h, height);
    const QRect rect(0, rect_top, width, bottom - rect_top);
    if (rect.height() <= 0) continue;
    // Selection lines are 1-based; sel_first_ 0 means no selection.
    const bool selected = sel_first_ > 0 && line >= sel_first_ && line <= sel_last_;
    p.fillRect(rect, selected ? highlight : background_);
    ++painted;
    // Rows past the document's end get only background; information rows are drawn regardless of
    // the line count.
    if (line <= count || info_mode_) {
      const QString text = info_mode_ ? InfoRowString(r) : RowString(line);
      if (!text.isEmpty()) {
        // Clipped so glyphs of partly visible rows do not spill into neighbouring rows or the
        // margin.
        p.setClipRect(rect);
        p.setPen(selected ? QColor(Qt::white) : text_colour_);
        p.drawText(QPoint(x, row_top + ascent_), text);
        p.setClipping(false);
      }
    }
  }
  if (bottom < height) p.fillRect(0, bottom, width, height - bottom, background_);
  p.end();

  last_painted_rows_ = painted;
  frame_cache_ = position;
  // Cleared so that only tick-driven frames can use the one-pixel shortcut.
  scroll_step_ = false;
  area_->update(0, 0, width, height);
}

void TPageView::SetPageFont(const QFont& font) {
  font_ = font;
  RecomputeMetrics();
  DrawFrame();
}

void TPageView::FontBigger() {
  int size = font_.pointSize();
  // A pixel-sized font is converted to points: 13 px at 96 dpi gives round(9.75) = 10, so the font
  // becomes 11 pt.
  if (size <= 0) size = qRound(font_.pixelSize() * 72.0 / std::max(1, logicalDpiY()));
  font_.setPointSize(std::clamp(size + 1, 1, 72));
  SetPageFont(font_);
}

void TPageView::FontSmaller() {
  int size = font_.pointSize();
  if (size <= 0) size = qRound(font_.pixelSize() * 72.0 / std::max(1, logicalDpiY()));
  font_.setPointSize(std::clamp(size - 1, 1, 72));
  SetPageFont(font_);
}

void TPageView::SetColours(const QColor& background, const QColor& text) {
  background_ = background;
  text_colour_ = text;
  // A full repaint is forced, since shifted rows would keep the old colours.
  frame_cache_ = -100;
  DrawFrame();
}

void TPageView::StepBrightness(int delta) {
  uint32_t bg = ToRgb(background_);
  uint32_t fg = ToRgb(text_colour_);
  // The free function adjusts both colours; when it declines to, the view beeps and nothing
  // changes.
  if (!::StepBrightness(bg, fg, delta)) {
    Beep();
    return;
  }
  SetColours(QColor::fromRgb(bg), QColor::fromRgb(fg));
}

void TPageView::SetAlpha(int alpha) {
  alpha_ = std::clamp(alpha, 0, 255);
  ApplyAlpha();
}

void TPageView::ApplyAlpha() {
  QWidget* w = window();
  if (w == nullptr) return;
  // 255 means fully opaque; 128 gives an opacity of about 0.5.
  w->setWindowOpacity(alpha_ < 255 ? alpha_ / 255.0 : 1.0);
}

bool TPageView::WindowAlphaSupported() {
  const QString platform = QGuiApplication::platformName();
  // The offscreen and minimal Qt platforms have no window opacity.
  return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

void TPageView::SetInformationMode(bool on) {
  info_mode_ = on;
  if (on)
    info_timer_.start();
  else
    info_timer_.stop();
  frame_cache_ = -100;
  DrawFrame();
}

void TPageView::ClearSelection() {
  sel_first_ = sel_last_ = 0;
  DrawFrame();
}

void TPageView::SelectAll() {
  if (LineCount() == 0) return;
  sel_first_ = 1;
  sel_last_ = LineCount();
  DrawFrame();
}

void TPageView::SelectLines(long first, long last) {
  const long count = long(LineCount());
  if (count == 0 || first < 1 || first > count) return;
  sel_first_ = first;
  sel_last_ = std::clamp(last, first, count);
  DrawFrame();
}

void TPageView::ClickAt(int y, bool extend) {
  if (LineCount() == 0) {
    ClearSelection();
    return;
  }
  const long line = LineAtHeight(y, row_height_, pixel_offset_, top_line_, LineCount());
  ClickSelection(sel_first_, sel_last_, line, extend);
  DrawFrame();
  // The host learns the new selection start as the line to read aloud from.
  if (host_.SpeechStartLine) host_.SpeechStartLine(sel_first_);
}

void TPageView::VerticalMoved(int value) {
  // The vertical bar's value is the top line; any pixel offset from auto-scroll is dropped.
  top_line_ = value;
  pixel_offset_ = 0;
  area_->setToolTip(QString());
  DrawFrame();
  RefreshTitle();
}

// Redraws through VerticalMoved, which also re-reads the top line from the vertical bar.
void TPageView::HorizontalMoved(int) { VerticalMoved(vbar_->value()); }

void TPageView::Wheel(int direction, QScrollBar* target) {
  // A positive direction (wheel away from the user) moves up or left by the system's wheel line
  // count.
  target->setValue(target->value() - direction * QApplication::wheelScrollLines());
}

void TPageView::wheelEvent(QWheelEvent* event) {
  const int dy = event->angleDelta().y();
  // The horizontal bar gets the wheel only while it has focus.
  if (dy != 0) Wheel(dy > 0 ? 1 : -1, hbar_->hasFocus() ? hbar_ : vbar_);
  event->accept();
}

void TPageView::keyPressEvent(QKeyEvent* event) {
  if (event->matches(QKeySequence::SelectAll)) {
    SelectAll();
    return;
  }
  QWidget::keyPressEvent(event);
}

bool TPageView::eventFilter(QObject* watched, QEvent* event) {
  if (watched != vbar_ && watched != hbar_) return QWidget::eventFilter(watched, event);
  if (event->type() == QEvent::Wheel) {
    wheelEvent(static_cast<QWheelEvent*>(event));
    return true;
  }
  if (event->type() != QEvent::KeyPress) return false;
  const int key = static_cast<QKeyEvent*>(event)->key();
  // Space toggles auto-scroll from either bar instead of pressing the bar.
  if (key == Qt::Key_Space) {
    ToggleAutoScroll();
    return true;
  }
  if (watched == vbar_ && (key == Qt::Key_Left || key == Qt::Key_Right)) {
    // Left and Right on the vertical bar move the horizontal one; focus passes to it only when it
    // is enabled and visible.
    if (hbar_->isEnabled() && hbar_->isVisible()) hbar_->setFocus();
    hbar_->setValue(hbar_->value() + (key == Qt::Key_Left ? -1 : 1) * hbar_->singleStep());
    return true;
  }
  if (watched == hbar_ && (key == Qt::Key_Up || key == Qt::Key_Down)) {
    if (vbar_->isEnabled()) vbar_->setFocus();
    // Up and Down on the horizontal bar move the page one line.
    vbar_->setValue(vbar_->value() + (key == Qt::Key_Up ? -1 : 1));
    return true;
  }
  return false;
}

// The work for a resize is done in the reading area's resizeEvent.
void TPageView::resizeEvent(QResizeEvent* event) { QWidget::resizeEvent(event); }

void TPageView::RefreshTitle() {
  if (host_.RefreshTitle) host_.RefreshTitle();
}

void TPageView::Beep() {
  if (host_.Beep)
    host_.Beep();
  else
    QApplication::beep();
}

uint64_t TPageView::Now() const {
  if (host_.TickCount) return host_.TickCount();
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}

bool TPageView::Foreground() const {
  if (host_.IsForeground) return host_.IsForeground();
  const QWidget* w = window();
  // Without a host test, the window must be active and not minimised; auto-scroll ticks do nothing
  // otherwise.
  return w != nullptr && w->isActiveWindow() && !w->isMinimized();
}

void TPageView::ShowSpeed() {
  // AutoScrollTick counts this down and refreshes the title when it reaches zero.
  countdown_ = SpeedCountdown(interval_);
  RefreshTitle();
}

void TPageView::ToggleAutoScroll() {
  if (timer_.isActive()) {
    StopAutoScroll();
    RefreshTitle();
    return;
  }
  // At the end of the document auto-scroll does not start.
  if (top_line_ == ScrollMax()) return;
  // The screen saver's state is remembered so that StopAutoScroll switches it back on only if it
  // was on before.
  screen_saver_was_active_ = screen_saver_ != nullptr && screen_saver_->IsActive();
  if (screen_saver_was_active_) screen_saver_->SetActive(false);
  timer_.start(interval_);
  ShowSpeed();
}

void TPageView::StopAutoScroll() {
  timer_.stop();
  if (screen_saver_was_active_ && screen_saver_ != nullptr) screen_saver_->SetActive(true);
  screen_saver_was_active_ = false;
}

void TPageView::SetInterval(int ms) {
  // At least 1 ms; setInterval also applies to a timer that is already running.
  interval_ = std::max(1, ms);
  timer_.setInterval(interval_);
}

void TPageView::Slower() {
  SetInterval(SlowerInterval(interval_));
  ShowSpeed();
}

void TPageView::Faster() {
  SetInterval(FasterInterval(interval_));
  ShowSpeed();
}

void TPageView::AutoScrollTick() {
  if (!Foreground()) return;
  if (countdown_ > 0 && --countdown_ == 0) RefreshTitle();
  // The offset runs 0, −1 … 1 − h; the next tick resets it and advances a line, so with h = 16 a
  // line takes 16 ticks.
  if (pixel_offset_ > 1 - row_height_) {
    --pixel_offset_;
  } else {
    pixel_offset_ = 0;
    ++top_line_;
    {
      const QSignalBlocker block(vbar_);
      vbar_->setValue(static_cast<int>(std::min<long>(top_line_, ScrollMax())));
    }
    const uint64_t t = Now();
    // The remaining time needs the time of the previous line step. The first step after start, or
    // a clock that went back, leaves it blank.
    if (line_time_ && t >= *line_time_) {
      remaining_ = QString::fromStdString(RemainingTimeText(ScrollMax() - top_line_, *line_time_, t,
                                                            Text(550).toStdString(), Text(551).toStdString(),
                                                            Text(552).toStdString()));
    } else {
      remaining_.clear();
    }
    line_time_ = t;
    RefreshTitle();
    // At the end the scroll stops, its timing state is cleared and the top line is pinned to the
    // last page.
    if (top_line_ >= ScrollMax()) {
      StopAutoScroll();
      countdown_ = 0;
      line_time_.reset();
      remaining_.clear();
      top_line_ = ScrollMax();
      RefreshTitle();
    }
  }
  // Marks this frame as a one-pixel step so DrawFrame can shift rows instead of repainting them
  // all.
  scroll_step_ = true;
  DrawFrame();
}
