// The reader's page: draws the document's lines in one font and two colours into a screen-sized
// off-screen bitmap and shows its top-left part, with a vertical scroll bar at the right and a
// horizontal one in a bottom panel.
//
// Besides drawing it owns line selection by mouse, scrolling by bars, keys and wheel, smooth
// automatic scrolling (one pixel per tick; when the previous frame was exactly one pixel earlier
// the bitmap is shifted up in place and only the bottom rows are painted), the remaining-time
// estimate, the information mode, brightness and font-size steps and the window alpha.
//
// The page does not own the document. The reader window sets it, supplies the callbacks of
// TPageHost (title refresh, speech start line, language texts, beep, memory figures) and the
// screen-saver control, and calls DocumentLoaded after every open.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <optional>

#include "textreader/text_doc.h"
#include "textreader/ui/screen_saver.h"

class QScrollBar;

// Memory figures of the information mode (bytes; load in percent).
struct TMemoryStatus {
  int LoadPercent = 0;
  uint64_t TotalPhysical = 0;
  uint64_t AvailablePhysical = 0;
  uint64_t TotalPageFile = 0;
  uint64_t AvailablePageFile = 0;
};

// The system's memory figures (from /proc/meminfo where it exists; zeros elsewhere).
TMemoryStatus SystemMemoryStatus();

struct TPageHost {
  std::function<void()> RefreshTitle;              // the title shows position, time left, speed
  std::function<void(long line)> SpeechStartLine;  // a click sets where speech starts
  std::function<QString(int number)> LangText;     // texts 500..506 and 550..552
  std::function<void()> Beep;
  std::function<TMemoryStatus()> MemoryStatus;
  // Automatic scrolling moves only while this answers true; by default: the page's window is
  // the active window and not minimised.
  std::function<bool()> IsForeground;
  // Milliseconds of a monotonic clock; by default std::chrono::steady_clock.
  std::function<uint64_t()> TickCount;
};

class TPageView : public QWidget {
  Q_OBJECT

 public:
  explicit TPageView(QWidget* parent = nullptr);
  ~TPageView() override;

  void SetHost(TPageHost host);
  void SetScreenSaverControl(IScreenSaverControl* control) { screen_saver_ = control; }
  // The document drawn (not owned); nullptr for none.
  void SetDocument(const TTextDoc* doc);
  // After a document was opened: a fresh document starts at the top with automatic scrolling off
  // and no selection; an appended one keeps its place. Recomputes the metrics, sets the
  // horizontal range to 0..3 x longest line and redraws.
  void DocumentLoaded(bool appended);

  // Geometry.
  void RecomputeMetrics();
  int RowHeight() const { return row_height_; }
  int RowsPerPageCount() const { return rows_per_page_; }
  long TopLine() const { return top_line_; }
  int PixelOffset() const { return pixel_offset_; }
  void SetTopLine(long line);
  int ScrollMax() const;
  QScrollBar* VerticalBar() const { return vbar_; }
  QScrollBar* HorizontalBar() const { return hbar_; }
  QWidget* BottomPanel() const { return bottom_panel_; }
  QWidget* ReadingArea() const;

  // Drawing.
  void DrawFrame();
  void SetSuspended(bool suspended) { suspended_ = suspended; }
  const QImage& Bitmap() const { return bitmap_; }
  // Marks the next frame as an automatic-scrolling step (the shift path may be taken).
  void SetScrollStep() { scroll_step_ = true; }
  void SetPixelOffset(int offset) { pixel_offset_ = offset; }
  // Number of rows painted by the last frame (the shift path paints only the bottom ones).
  int LastPaintedRows() const { return last_painted_rows_; }

  // Appearance.
  QFont PageFont() const { return font_; }
  void SetPageFont(const QFont& font);
  void FontBigger();
  void FontSmaller();
  QColor Background() const { return background_; }
  QColor TextColour() const { return text_colour_; }
  void SetColours(const QColor& background, const QColor& text);
  void BrightnessUp() { StepBrightness(+1); }
  void BrightnessDown() { StepBrightness(-1); }
  int Alpha() const { return alpha_; }
  void SetAlpha(int alpha);
  void LessTransparent() { SetAlpha(alpha_ + 1); }
  void MoreTransparent() { SetAlpha(alpha_ - 1); }
  void ApplyAlpha();
  // False on platforms without window opacity (the transparency commands are not offered there).
  static bool WindowAlphaSupported();
  bool InformationMode() const { return info_mode_; }
  void SetInformationMode(bool on);

  // Selection (1-based lines; first 0 = none).
  long SelectionFirst() const { return sel_first_; }
  long SelectionLast() const { return sel_last_; }
  void ClearSelection();
  // Selects lines first..last (the search and the line commands set it).
  void SetSelection(long first, long last) {
    sel_first_ = first;
    sel_last_ = last;
    DrawFrame();
  }
  void SelectAll();
  // Selects lines first … last (clamped to the document) and redraws.
  void SelectLines(long first, long last);
  // A click at height `y` of the reading area; `extend` = Shift held or the right button.
  void ClickAt(int y, bool extend);

  // Automatic scrolling.
  void ToggleAutoScroll();
  void StopAutoScroll();
  bool AutoScrolling() const { return timer_.isActive(); }
  void Slower();
  void Faster();
  int Interval() const { return interval_; }
  void SetInterval(int ms);
  int SpeedCountdownLeft() const { return countdown_; }
  QString RemainingTime() const { return remaining_; }
  // One tick of the timer (public so that the window and tests can drive it).
  void AutoScrollTick();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  class TReadingArea;
  friend class TReadingArea;

  long LineCount() const;
  QString RowString(long line) const;
  QString InfoRowString(int row) const;
  QString Text(int number) const;
  void StepBrightness(int delta);
  void ShowSpeed();
  void ResizeBitmap();
  void VerticalMoved(int value);
  void HorizontalMoved(int value);
  void Wheel(int direction, QScrollBar* target);
  void RefreshTitle();
  void Beep();
  uint64_t Now() const;
  bool Foreground() const;

  const TTextDoc* doc_ = nullptr;
  TPageHost host_;
  IScreenSaverControl* screen_saver_ = nullptr;
  bool screen_saver_was_active_ = false;

  TReadingArea* area_ = nullptr;
  QScrollBar* vbar_ = nullptr;
  QScrollBar* hbar_ = nullptr;
  QWidget* bottom_panel_ = nullptr;

  QImage bitmap_;
  QFont font_;
  QColor background_ = QColor(255, 255, 255);
  QColor text_colour_ = QColor(0, 0, 0);
  int row_height_ = 1;
  int rows_per_page_ = 0;
  int char_h_width_ = 0;
  int char_k_width_ = 0;
  int ascent_ = 0;
  long top_line_ = 0;
  int pixel_offset_ = 0;
  long sel_first_ = 0;
  long sel_last_ = 0;
  long long frame_cache_ = -100;
  bool scroll_step_ = false;
  bool suspended_ = false;
  bool info_mode_ = false;
  int alpha_ = 255;
  int last_painted_rows_ = 0;

  QTimer timer_;
  QTimer info_timer_;
  int interval_ = 101;
  int countdown_ = 0;
  std::optional<uint64_t> line_time_;
  QString remaining_;
};
