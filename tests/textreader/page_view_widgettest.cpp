// The page renderer offscreen: metrics, frames (the one-pixel shift path against a full repaint),
// selection by mouse, automatic scrolling with its time estimate and screen-saver handling,
// brightness, scroll-bar rules and keys.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <memory>
#include <string>

#include "textreader/code_pages.h"
#include "textreader/page_layout.h"
#include "textreader/ui/page_view.h"

namespace {

// The application object lives to the end of the process and is never destroyed: destroying it
// from a static destructor races with the input devices QTest creates (a crash at exit).
void EnsureApp() {
  if (QCoreApplication::instance() != nullptr) return;
  static int argc = 1;
  static char name[] = "textreader_page_view_widgettest";
  static char* argv[] = {name, nullptr};
  new QApplication(argc, argv);
}

TTextDoc MakeDoc(int lines, const std::string& prefix = "line ") {
  std::string text;
  for (int i = 1; i <= lines; ++i) {
    if (i > 1) text += "\r\n";
    text += prefix + std::to_string(i);
  }
  TTextDoc doc = MakeTextDoc(text);
  SplitLines(doc, 0);
  return doc;
}

// Height of the text of every character 32..255 (Windows-1251) in `font`.
int TextHeight(const QFont& font) {
  QString all;
  for (int c = 32; c < 256; ++c) {
    const std::string one(1, static_cast<char>(c));
    all += QString::fromStdU16String(Cp1251ToUnicode(one));
  }
  return QFontMetrics(font).size(Qt::TextSingleLine, all).height();
}

// DejaVu Sans Mono at the pixel size whose row height is `height` (a default font when none is).
QFont FontWithRowHeight(int height) {
  for (int px = 6; px < 40; ++px) {
    QFont f(QStringLiteral("DejaVu Sans Mono"));
    f.setPixelSize(px);
    if (TextHeight(f) == height) return f;
  }
  return QFont();
}

class FakeScreenSaver : public IScreenSaverControl {
 public:
  bool active = false;
  int switches = 0;
  bool IsActive() const override { return active; }
  void SetActive(bool on) override {
    active = on;
    ++switches;
  }
};

struct Page {
  std::unique_ptr<TPageView> view;
  TTextDoc doc;
  int beeps = 0;
  int titles = 0;
  long speech_line = -1;
  uint64_t clock = 0;

  explicit Page(int lines, int area_height = 200, const std::string& prefix = "line ") {
    EnsureApp();
    doc = MakeDoc(lines, prefix);
    view = std::make_unique<TPageView>();
    TPageHost host;
    host.Beep = [this] { ++beeps; };
    host.RefreshTitle = [this] { ++titles; };
    host.SpeechStartLine = [this](long l) { speech_line = l; };
    host.LangText = [](int n) { return n == 552 ? QStringLiteral(" sec") : QStringLiteral("[%1]").arg(n); };
    host.IsForeground = [] { return true; };
    host.TickCount = [this] { return clock; };
    view->SetHost(host);
    QFont f(QStringLiteral("DejaVu Sans Mono"));
    f.setPixelSize(13);
    view->SetPageFont(f);
    view->resize(300, area_height);
    view->show();
    view->SetDocument(&doc);
    view->DocumentLoaded(false);
  }
  int AreaHeight() const { return view->ReadingArea()->height(); }
  QImage Visible() const {
    return view->Bitmap().copy(0, 0, view->ReadingArea()->width(), view->ReadingArea()->height());
  }
};

TEST(PageView, MetricsForAKnownFont) {
  Page page(100);
  QFont f(QStringLiteral("DejaVu Sans Mono"));
  f.setPixelSize(13);
  const int h = TextHeight(f);
  EXPECT_GE(h, QFontMetrics(f).height());  // Cyrillic and symbols may reach beyond the Latin font
  EXPECT_EQ(page.view->RowHeight(), h);
  const int area = page.AreaHeight();
  EXPECT_EQ(page.view->RowsPerPageCount(), ((area - 3) - h / 4 + h) / h);
  const QScrollBar* v = page.view->VerticalBar();
  EXPECT_EQ(v->maximum(), 100 - page.view->RowsPerPageCount() + 1);
  EXPECT_EQ(v->pageStep(), page.view->RowsPerPageCount() - 1);
  EXPECT_TRUE(v->isEnabled());
  // The bitmap is as large as the screen, whatever the window.
  EXPECT_GE(page.view->Bitmap().width(), page.view->screen()->geometry().width());
  EXPECT_EQ(page.view->Bitmap().format(), QImage::Format_RGB888);
  // Horizontal range: 0 .. 3 x longest line ("line 100" = 8 bytes).
  EXPECT_EQ(page.view->HorizontalBar()->maximum(), 24);
  EXPECT_EQ(page.view->HorizontalBar()->pageStep(), 20);

  page.view->FontBigger();
  EXPECT_GT(page.view->RowHeight(), h);
}

TEST(PageView, ShortDocumentDisablesTheBarAndShowsBackgroundBelow) {
  Page page(3);
  EXPECT_FALSE(page.view->VerticalBar()->isEnabled());
  EXPECT_EQ(page.view->VerticalBar()->maximum(), 0);
  const QImage img = page.Visible();
  const int h = page.view->RowHeight();
  const int below = h / 4 + 3 * h + 1;
  ASSERT_LT(below, img.height());
  for (int y = below; y < img.height(); y += 3)
    for (int x = 0; x < img.width(); x += 7) ASSERT_EQ(img.pixel(x, y), qRgb(255, 255, 255)) << x << "," << y;
  // The first rows hold text: some pixel is not background.
  bool ink = false;
  for (int y = h / 4; y < h / 4 + h && !ink; ++y)
    for (int x = 0; x < img.width() && !ink; ++x) ink = img.pixel(x, y) != qRgb(255, 255, 255);
  EXPECT_TRUE(ink);
}

TEST(PageView, ATallWindowGivesTheExtraHeightToTheReadingArea) {
  Page page(3, 600);
  QApplication::processEvents();
  EXPECT_EQ(page.view->BottomPanel()->height(), page.view->HorizontalBar()->sizeHint().height());
  EXPECT_EQ(page.view->BottomPanel()->geometry().bottom(), page.view->height() - 1);
  EXPECT_GE(page.view->VerticalBar()->height(), 600 - page.view->BottomPanel()->height());
}

TEST(PageView, OnePixelStepPaintsOnlyTheBottomRowsAndMatchesAFullRepaint) {
  Page stepped(200);
  Page full(200);
  const int h = stepped.view->RowHeight();
  stepped.view->SetTopLine(10);
  stepped.view->DrawFrame();
  EXPECT_GE(stepped.view->LastPaintedRows(), stepped.view->RowsPerPageCount());
  // Through a whole line and across the line boundary.
  for (int tick = 0; tick < h + 3; ++tick) {
    stepped.view->AutoScrollTick();
    EXPECT_LE(stepped.view->LastPaintedRows(), 2) << tick;
  }
  full.view->SetTopLine(stepped.view->TopLine());
  full.view->SetPixelOffset(stepped.view->PixelOffset());
  full.view->DrawFrame();
  EXPECT_GT(full.view->LastPaintedRows(), 2);
  EXPECT_EQ(stepped.Visible(), full.Visible());

  // A frame that is not one pixel further repaints everything.
  stepped.view->SetScrollStep();
  stepped.view->DrawFrame();
  EXPECT_GT(stepped.view->LastPaintedRows(), 2);
}

TEST(PageView, TabAtLineStartIsEightSpaces) {
  Page tab(2, 200, "\t");
  Page spaces(2, 200, "        ");
  EXPECT_EQ(tab.Visible(), spaces.Visible());
}

TEST(PageView, SelectionByClickAndShiftClick) {
  Page page(100);
  QWidget* area = page.view->ReadingArea();
  const int h = page.view->RowHeight();
  page.view->SetTopLine(5);
  auto row_y = [h](int row) { return h / 4 + (row - 1) * h + h / 2; };

  QTest::mouseClick(area, Qt::LeftButton, Qt::NoModifier, QPoint(10, row_y(8)));
  EXPECT_EQ(page.view->SelectionFirst(), 13);
  EXPECT_EQ(page.view->SelectionLast(), 13);
  EXPECT_EQ(page.speech_line, 13);
  // Shift-click above the selection: the ends swap so that first <= last.
  QTest::mouseClick(area, Qt::LeftButton, Qt::ShiftModifier, QPoint(10, row_y(2)));
  EXPECT_EQ(page.view->SelectionFirst(), 7);
  EXPECT_EQ(page.view->SelectionLast(), 13);
  // The right button extends too.
  QTest::mouseClick(area, Qt::RightButton, Qt::NoModifier, QPoint(10, row_y(10)));
  EXPECT_EQ(page.view->SelectionFirst(), 7);
  EXPECT_EQ(page.view->SelectionLast(), 15);
  // Selected rows are drawn on the highlight colour (white background → black).
  EXPECT_EQ(page.Visible().pixel(page.Visible().width() - 2, row_y(3)), qRgb(0, 0, 0));

  page.view->SelectAll();
  EXPECT_EQ(page.view->SelectionFirst(), 1);
  EXPECT_EQ(page.view->SelectionLast(), 100);

  // With no document a click clears the selection.
  page.view->SetDocument(nullptr);
  page.view->DocumentLoaded(false);
  QTest::mouseClick(area, Qt::LeftButton, Qt::NoModifier, QPoint(10, row_y(2)));
  EXPECT_EQ(page.view->SelectionFirst(), 0);
}

TEST(PageView, BrightnessUpOnWhiteBeepsAndChangesNothing) {
  Page page(10);
  const QImage before = page.Visible();
  page.view->BrightnessUp();
  EXPECT_EQ(page.beeps, 1);
  EXPECT_EQ(page.view->Background(), QColor(255, 255, 255));
  EXPECT_EQ(page.view->TextColour(), QColor(0, 0, 0));
  EXPECT_EQ(page.Visible(), before);

  page.view->SetColours(QColor(100, 100, 100), QColor(10, 20, 30));
  page.view->BrightnessUp();
  EXPECT_EQ(page.beeps, 1);
  EXPECT_EQ(page.view->Background(), QColor(101, 101, 101));
  EXPECT_EQ(page.view->TextColour(), QColor(11, 21, 31));
}

TEST(PageView, RemainingTimeDuringAutomaticScrolling) {
  const QFont f16 = FontWithRowHeight(16);
  if (f16.pixelSize() <= 0) GTEST_SKIP() << "no font size with 16-pixel rows";
  Page page(10);
  page.view->SetPageFont(f16);
  ASSERT_EQ(page.view->RowHeight(), 16);
  // Lines such that after two line steps exactly two lines remain to the scroll maximum.
  const int n = page.view->RowsPerPageCount();
  page.doc = MakeDoc(n + 3);
  page.view->DocumentLoaded(false);
  ASSERT_EQ(page.view->ScrollMax(), 4);

  FakeScreenSaver saver;
  saver.active = true;
  page.view->SetScreenSaverControl(&saver);
  EXPECT_EQ(page.view->Interval(), kDefaultScrollInterval);
  page.view->ToggleAutoScroll();
  ASSERT_TRUE(page.view->AutoScrolling());
  EXPECT_FALSE(saver.active);
  EXPECT_EQ(page.view->SpeedCountdownLeft(), 2000 / 101);

  int ticks = 0;
  while (page.view->TopLine() < 2) {
    page.clock += 101;
    page.view->AutoScrollTick();
    ++ticks;
  }
  EXPECT_EQ(ticks, 32);                                            // 16 ticks a line
  EXPECT_EQ(page.view->RemainingTime(), QStringLiteral("3 sec"));  // 2 x 1617 ms = 3.234 s

  while (page.view->AutoScrolling() && ticks < 1000) {
    page.clock += 101;
    page.view->AutoScrollTick();
    ++ticks;
  }
  EXPECT_FALSE(page.view->AutoScrolling());  // stopped by itself at the last page
  EXPECT_EQ(page.view->TopLine(), 4);
  EXPECT_TRUE(page.view->RemainingTime().isEmpty());
  EXPECT_TRUE(saver.active);  // restored: it was on before
  // At the end it will not start again.
  page.view->ToggleAutoScroll();
  EXPECT_FALSE(page.view->AutoScrolling());

  // A screen saver that was off stays off.
  saver.active = false;
  saver.switches = 0;
  page.view->SetTopLine(0);
  page.view->ToggleAutoScroll();
  page.view->ToggleAutoScroll();
  EXPECT_EQ(saver.switches, 0);
}

TEST(PageView, SpeedSteps) {
  Page page(100);
  page.view->Slower();
  EXPECT_EQ(page.view->Interval(), 106);
  page.view->SetInterval(10);
  page.view->Faster();
  EXPECT_EQ(page.view->Interval(), 1);
  EXPECT_EQ(page.view->SpeedCountdownLeft(), 200);
}

TEST(PageView, KeysAndWheelOnTheScrollBars) {
  Page page(300, 200, "a long line of text that is wide ");
  QScrollBar* v = page.view->VerticalBar();
  QScrollBar* hbar = page.view->HorizontalBar();
  QTest::keyClick(v, Qt::Key_Right);
  EXPECT_EQ(hbar->value(), 1);
  QTest::keyClick(hbar, Qt::Key_Down);
  EXPECT_EQ(v->value(), 1);
  EXPECT_EQ(page.view->TopLine(), 1);
  QTest::keyClick(v, Qt::Key_Space);
  EXPECT_TRUE(page.view->AutoScrolling());
  QTest::keyClick(hbar, Qt::Key_Space);
  EXPECT_FALSE(page.view->AutoScrolling());

  // The wheel moves the vertical bar by the system's wheel lines.
  v->setFocus();
  QWheelEvent wheel(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(page.view->ReadingArea(), &wheel);
  EXPECT_EQ(v->value(), 1 + QApplication::wheelScrollLines());
}

TEST(PageView, InformationModeShowsRowsWithoutADocument) {
  Page page(1);
  page.view->SetDocument(nullptr);
  page.view->DocumentLoaded(false);
  const QImage blank = page.Visible();
  page.view->SetInformationMode(true);
  EXPECT_NE(page.Visible(), blank);
  page.view->SetInformationMode(false);
  EXPECT_EQ(page.Visible(), blank);
}

}  // namespace
