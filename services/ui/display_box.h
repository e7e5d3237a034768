// TSavScrollBox: the program's picture control. A scrolling window that shows a TPixelBuffer at
// an integer zoom or fitted to the window, drawn through an off-screen 32-bit buffer of exactly
// the client size (rendered by TDisplayRenderer, display_render.h), with panning by a hand
// cursor, a rectangular selection with handles and auto-scroll, and its zoom as text.
//
// The box keeps a copy of the caller's pixel buffer record and never frees the pixels: they must
// outlive their display. An owner that frees or replaces the pixels calls Freeze() first;
// SetPicture() clears the frozen state again.
//
// Colours of the interface (Backgr) are Windows colour values 0x00BBGGRR.
#pragma once

#include <QAbstractScrollArea>
#include <QCursor>
#include <QPoint>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

#include "browser/display_layout.h"
#include "browser/display_render.h"
#include "imaging/pixel_buffer.h"
#include "platform/native/zeroed_block.h"

// The program's cursor slots. Slot 1 is the open hand, slot 2 the closed hand until start-up
// installs the program's own cursors; unknown slots give the arrow.
void SetProgramCursor(int slot, const QCursor& cursor);
QCursor ProgramCursor(int slot);

// For a top-level window about to show big pictures, called when it is shown: sizes its backing
// store to the window now, as its first paint would, and prepares those pixels
// (platform::PrepareFreshMemory), whose first touches by that paint would otherwise fault page by page. The
// whole window is marked for that paint. Nothing happens when the store already has the window's
// size or its pixels are not an image in the process's memory.
void PrepareBackingStore(QWidget* window);
// The same for a top-level window not shown yet whose size is the one it will show at: creates
// its platform window when it has none and sizes the store now. Its pixels are prepared by
// whoever runs the steps of the preparation returned (a helper thread while this one does other
// work); every step must be done (the window's own thread taking over what is left) before
// anything paints into the store or changes it. Null when the window is shown, the store has the
// window's size already or its pixels are not an image in the process's memory.
std::shared_ptr<platform::TFreshMemoryPreparation> SizeBackingStoreAhead(QWidget* window);

class TSavScrollBox : public QAbstractScrollArea {
  Q_OBJECT

 public:
  explicit TSavScrollBox(QWidget* parent = nullptr);
  ~TSavScrollBox() override;

  // 0 zoom mode; 1 fill one direction and scroll the other; 2 the whole picture.
  int FitMode() const { return fitMode_; }
  void SetFitMode(int mode);
  // Fit mode 0: 0 is 1 : 1, n > 0 magnifies by n + 1, n < 0 reduces by 1 - n.
  int Zoom() const { return zoom_; }
  void SetZoom(int zoom);
  bool Smooth() const { return smooth_; }
  void SetSmooth(bool on);
  bool IncrSmall() const { return incrSmall_; }
  void SetIncrSmall(bool on);
  bool Centre() const { return centre_; }
  void SetCentre(bool on);
  // 0 plain cursor; 1 hand (drag to pan); 2 selection (drag to select).
  int CursorMode() const { return cursorMode_; }
  void SetCursorMode(int mode);
  uint32_t Backgr() const { return backgr_; }
  void SetBackgr(uint32_t colour);
  int CurHand1() const { return curHand1_; }
  void SetCurHand1(int slot) { curHand1_ = slot; }
  int CurHand2() const { return curHand2_; }
  void SetCurHand2(int slot) { curHand2_ = slot; }
  bool Selected() const { return selected_; }

  // Fired after each rendering of the picture into the display buffer, before the selection
  // frame is drawn; handlers draw overlays into DisplayBuffer().
  std::function<void(TSavScrollBox&)> OnDraw;
  // Fired when the selection rectangle changed.
  std::function<void(TSavScrollBox&)> OnSelChange;
  // Fired after a layout that changed the displayed size of the picture (a resized client in a
  // fit mode, a new picture, a zoom step): owners refresh what they show of the zoom.
  std::function<void(TSavScrollBox&)> OnLayout;

  void SetPicture(const TPixelBuffer& buffer, bool resetScroll);
  // Shows a reduced decode standing for a picture of trueWidth x trueHeight: the fit modes lay out,
  // scroll, select and give the zoom text as for the true picture and draw from the reduced one.
  // Only for the fit modes: zoom mode lays out the buffer as it is, so the owner puts the full
  // picture in (SetPicture, same layout, scroll kept) before it zooms.
  void SetReducedPicture(const TPixelBuffer& reduced, int trueWidth, int trueHeight, bool resetScroll);
  bool ShowsReduced() const { return shown_ && trueWidth_ > 0; }
  void ClearPicture();
  void Freeze() { frozen_ = true; }
  void Unfreeze() { frozen_ = false; }
  bool Frozen() const { return frozen_; }
  QString ZoomText() const;
  // 1 fit mode 1; 2 fit mode 2; 3 fit mode 0; 4 zoom - 1; 5 zoom + 1; 6 zoom 0; 7, 8, 9 cursor
  // mode 0, 1, 2; 10 clear the selection.
  void Command(int n);
  void ZoomOut() { SetZoom(zoom_ - 1); }
  void ZoomIn() { SetZoom(zoom_ + 1); }
  void ZoomReset() { SetZoom(0); }
  // The normalised selection inclusive of both corners; without a selection 0, 0, W, H.
  void SelectionRect(int& x, int& y, int& w, int& h) const;
  void ClearSelection();
  // Picture coordinates of a client point; true when the point lies on the picture.
  bool ClientToPicture(int& x, int& y) const;
  // Display coordinates of a picture point.
  void PictureToDisplay(int& x, int& y) const;

  // The off-screen buffer (client size), as last rendered.
  TPixelBuffer& DisplayBuffer() { return display_; }
  const TDisplayLayout& Layout() const { return layout_; }
  bool HasPicture() const { return shown_; }
  const TPixelBuffer& Picture() const { return picture_; }
  int ScrollX() const;
  int ScrollY() const;
  const TSelCorners& SelectionCorners() const { return corners_; }
  // Renders into the display buffer now when anything changed (or a redraw is pending); the
  // window paint does the same. True when a rendering happened.
  bool RenderNow();
  // Renders again on the next paint even when nothing changed, and schedules that paint.
  void Redraw();
  // What a scroll bar takes off the client: the style's scroll-bar extent (and spacing).
  int ScrollBarExtent() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void Relayout(bool force);
  void ApplyScrollBars();
  void SetViewportCursor(const QCursor* cursor);
  void FireSelChange(bool always);
  void AutoScroll(const QPoint& pos);
  uint32_t BackgroundPixel() const;

  int fitMode_ = 0;
  int zoom_ = 0;
  bool smooth_ = false;
  bool incrSmall_ = false;
  bool centre_ = true;
  int cursorMode_ = 1;
  uint32_t backgr_ = 0;
  int curHand1_ = 1;
  int curHand2_ = 2;

  TPixelBuffer picture_;  // the caller's record; its pixels are never freed here
  int trueWidth_ = 0, trueHeight_ = 0;  // the size picture_ stands for when reduced, else 0
  bool shown_ = false;
  bool frozen_ = false;
  bool updating_ = false;
  int shownWidth_ = -1, shownHeight_ = -1;
  bool inLayout_ = false;
  bool redrawPending_ = true;
  TDisplayLayout layout_;
  bool haveLayout_ = false;
  TPixelBuffer display_;
  bool displayBlank_ = false;  // display_ was made and nothing has been drawn into it yet
  TDisplayRenderer renderer_;

  bool selected_ = false;
  int selState_ = 0;  // 0 none, 1 drawing, 2 idle, 3 resizing
  TSelCorners corners_;
  THandle handle_;
  bool reportedSelected_ = false;
  TSelCorners reported_;
  QPoint panAnchor_;
};
