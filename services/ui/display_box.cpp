/*
 * A picture control built on Qt's QAbstractScrollArea, plus a process-wide cursor registry and
 * helpers that size a top-level window's backing store early. SetPicture and SetReducedPicture
 * store the caller's buffer record and call Relayout. Relayout computes a TDisplayLayout from the
 * picture, the client size and the options, settles the scroll bars and keeps a display buffer of
 * exactly the client size. paintEvent calls RenderNow, which renders through renderer_ into that
 * buffer and lets OnDraw and the selection frame draw over it, then copies the requested region to
 * the viewport. Mouse events pan (cursor mode 1) or drive a selection state machine (mode 2) whose
 * corners are picture coordinates, reported through OnSelChange.
 */
#include "services/ui/display_box.h"

#include <QBackingStore>
#include <QEvent>
#include <QImage>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyle>
#include <algorithm>
#include <map>

#include "platform/native/zeroed_block.h"

namespace {

// A function-local static: the map is built on first use and shared by every box and caller in the
// process.
std::map<int, QCursor>& CursorSlots() {
  static std::map<int, QCursor> registry;
  return registry;
}

// Maps a handle's cursor kind to Qt's resize shapes; None falls through to the arrow.
QCursor CursorFor(THandleCursor kind) {
  switch (kind) {
    case THandleCursor::DiagonalNwSe:
      return QCursor(Qt::SizeFDiagCursor);
    case THandleCursor::DiagonalNeSw:
      return QCursor(Qt::SizeBDiagCursor);
    case THandleCursor::Horizontal:
      return QCursor(Qt::SizeHorCursor);
    case THandleCursor::Vertical:
      return QCursor(Qt::SizeVerCursor);
    case THandleCursor::None:
      break;
  }
  return QCursor(Qt::ArrowCursor);
}

}  // namespace

// Installing replaces any earlier cursor in that slot, and ProgramCursor then returns it instead
// of the built-in default.
void SetProgramCursor(int slot, const QCursor& cursor) { CursorSlots()[slot] = cursor; }

// An installed cursor wins; otherwise slots 1 and 2 give Qt's open and closed hand, so panning has
// hands before start-up installs its own, and every other slot gives the arrow.
QCursor ProgramCursor(int slot) {
  auto& registry = CursorSlots();
  if (auto it = registry.find(slot); it != registry.end()) return it->second;
  if (slot == 1) return QCursor(Qt::OpenHandCursor);
  if (slot == 2) return QCursor(Qt::ClosedHandCursor);
  return QCursor(Qt::ArrowCursor);
}

namespace {

// Sizes a top-level window's backing store to the window: the preparation of its fresh pixels, or
// null when there is nothing to size or its pixels are not an image in the process's memory.
std::shared_ptr<platform::TFreshMemoryPreparation> SizeBackingStore(QWidget* window) {
  QBackingStore* store = window->backingStore();
  const QSize size = window->size();
  // A store that already has the window's size gets no new pixels, so there is nothing to prepare;
  // an empty window size is skipped as well.
  if (!store || size.isEmpty() || store->size() == size) return nullptr;
  store->resize(size);
  QPaintDevice* device = store->paintDevice();
  // Only an image device exposes its bytes through constBits; any other device type gives null.
  if (!device || device->devType() != QInternal::Image) return nullptr;
  const auto* image = static_cast<const QImage*>(device);
  return std::make_shared<platform::TFreshMemoryPreparation>(image->constBits(),
                                                             static_cast<size_t>(image->sizeInBytes()));
}

}  // namespace

// Only a top-level window owns a backing store, so null and child widgets do nothing; the
// preparation's steps all run on this thread before returning.
void PrepareBackingStore(QWidget* window) {
  if (!window || !window->isWindow()) return;
  if (const auto preparation = SizeBackingStore(window)) preparation->StepAll();
  // A store resized by the window's own paint is repainted whole; this one must be as well.
  window->update();
}

std::shared_ptr<platform::TFreshMemoryPreparation> SizeBackingStoreAhead(QWidget* window) {
  if (!window || !window->isWindow() || window->isVisible()) return nullptr;
  // Asking for winId creates the platform window, so the store exists before SizeBackingStore
  // looks for it; the id itself is discarded.
  if (!window->testAttribute(Qt::WA_WState_Created)) (void)window->winId();
  return SizeBackingStore(window);
}

// Both bars start off and are switched on only by ApplyScrollBars; mouse tracking lets
// mouseMoveEvent run with no button down, for the hover hand and handle cursors.
TSavScrollBox::TSavScrollBox(QWidget* parent) : QAbstractScrollArea(parent) {
  setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  viewport()->setMouseTracking(true);
  // Every pixel of the viewport is painted from the display buffer.
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  viewport()->setAutoFillBackground(false);
}

// Only the display buffer that this box allocated is freed; picture_'s pixels stay with the
// caller.
TSavScrollBox::~TSavScrollBox() { FreePixelBuffer(display_); }

int TSavScrollBox::ScrollBarExtent() const {
  // Styles that frame only the contents leave spacing between the frame and the bar; it is added
  // so the extent matches what a bar really takes off the client.
  int extent = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
  if (style()->styleHint(QStyle::SH_ScrollView_FrameOnlyAroundContents, nullptr, this))
    extent += style()->pixelMetric(QStyle::PM_ScrollView_ScrollBarSpacing, nullptr, this);
  return extent;
}

int TSavScrollBox::ScrollX() const { return EffectiveScrollX(layout_, horizontalScrollBar()->value()); }
int TSavScrollBox::ScrollY() const { return EffectiveScrollY(layout_, verticalScrollBar()->value()); }

// Example: backgr_ 0x00112233 gives 0x00332211; the low byte moves up to bits 16 to 23, the middle
// byte stays, and the high byte comes down.
uint32_t TSavScrollBox::BackgroundPixel() const {
  // Windows colour 0x00BBGGRR to pixel order 0x00RRGGBB.
  return ((backgr_ & 0xFF) << 16) | (backgr_ & 0xFF00) | ((backgr_ >> 16) & 0xFF);
}

void TSavScrollBox::Relayout(bool force) {
  // Guards re-entry: changing bar policies resizes the viewport, which calls resizeEvent and so
  // Relayout again. Without force, an unchanged client with a layout already made does nothing.
  if (inLayout_) return;
  const QSize client = viewport()->size();
  if (!force && haveLayout_ && client.width() == layout_.ClientWidth &&
      client.height() == layout_.ClientHeight)
    return;
  inLayout_ = true;
  // Keeps paintEvent from rendering while the bars and buffer are in flux; it is cleared before
  // the update below, so that paint is not skipped.
  updating_ = true;
  const int extent = ScrollBarExtent();
  // Showing or hiding a bar resizes the client, which lays the picture out again; the style's
  // own bar thickness may differ from the extent, so settle on the client Qt really gives.
  for (int pass = 0; pass < 3; ++pass) {
    TDisplayLayoutInput in;
    if (shown_) {
      // In a fit mode a reduced picture is laid out at its true size: a 1000x750 buffer standing
      // for 4000x3000 lays out as 4000x3000. Zoom mode uses the buffer's own size.
      const bool standIn = trueWidth_ > 0 && fitMode_ != 0;
      in.PictureWidth = standIn ? trueWidth_ : static_cast<int>(picture_.Width);
      in.PictureHeight = standIn ? trueHeight_ : static_cast<int>(picture_.Height);
    }
    const QSize now = viewport()->size();
    in.ClientWidth = now.width();
    in.ClientHeight = now.height();
    // The bar state comes from the policies ApplyScrollBars set on the previous pass, so each pass
    // sees the bars the last one chose.
    in.HBarShown = horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOn;
    in.VBarShown = verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn;
    in.BarExtent = extent;
    in.FitMode = fitMode_;
    in.Zoom = zoom_;
    in.IncrSmall = incrSmall_;
    in.Centre = centre_;
    layout_ = ComputeDisplayLayout(in);
    ApplyScrollBars();
    if (viewport()->width() == layout_.ClientWidth && viewport()->height() == layout_.ClientHeight) break;
  }
  // Whatever the style did, the display buffer and the ranges follow the real client.
  const QSize real = viewport()->size();
  if (real.width() != layout_.ClientWidth || real.height() != layout_.ClientHeight) {
    layout_.ClientWidth = real.width();
    layout_.ClientHeight = real.height();
    // With a bar, a display 1200 wide in a client 1000 wide gives HRange 200; without a bar the
    // range is 0.
    layout_.HRange = layout_.HBar ? std::max(layout_.DisplayWidth - layout_.ClientWidth, 0) : 0;
    layout_.VRange = layout_.VBar ? std::max(layout_.DisplayHeight - layout_.ClientHeight, 0) : 0;
    if (centre_ && layout_.HasPicture) {
      // Centring applies only on an axis without a bar: a client 1000 wide and a display 600 wide
      // give OffsetX 200.
      if (!layout_.HBar) layout_.OffsetX = (layout_.ClientWidth - layout_.DisplayWidth) / 2;
      if (!layout_.VBar) layout_.OffsetY = (layout_.ClientHeight - layout_.DisplayHeight) / 2;
    }
    ApplyScrollBars();
  }
  haveLayout_ = true;
  // The scaled copy was made for the old layout and must not be reused.
  renderer_.DiscardScaledCopy();
  const auto cw = static_cast<uint32_t>(std::max(layout_.ClientWidth, 0));
  const auto ch = static_cast<uint32_t>(std::max(layout_.ClientHeight, 0));
  // A buffer of the same size is kept. A new one is left unfilled: the forced rendering of the
  // next paint covers every pixel (the background included), and a paint that shows the buffer
  // without rendering fills it first.
  if (display_.Empty() || display_.Width != cw || display_.Height != ch) {
    FreePixelBuffer(display_);
    display_ = TPixelBuffer{};
    // The allocator's result is kept as the blank flag, and the pages are prepared only when it is
    // set.
    displayBlank_ = AllocPixelBuffer(display_, cw, ch, 0);
    // Its pages are made present here, on one thread: the first rendering would fault them in
    // page by page, on the worker threads of a shrink at once, which costs about twice as much.
    if (displayBlank_)
      platform::PrepareFreshMemory(display_.Pixels,
                                   static_cast<size_t>(display_.Width) * display_.Height * 4);
  }
  // Every layout forces the next rendering, since offsets, sizes or the buffer itself may have
  // changed.
  redrawPending_ = true;
  updating_ = false;
  inLayout_ = false;
  viewport()->update();
  // OnLayout fires only when the displayed size changed; the initial -1 differs from any
  // non-negative size.
  if (OnLayout && (layout_.DisplayWidth != shownWidth_ || layout_.DisplayHeight != shownHeight_)) {
    shownWidth_ = layout_.DisplayWidth;
    shownHeight_ = layout_.DisplayHeight;
    OnLayout(*this);
  }
}

void TSavScrollBox::ApplyScrollBars() {
  QScrollBar* h = horizontalScrollBar();
  QScrollBar* v = verticalScrollBar();
  h->setRange(0, layout_.HRange);
  // The page step is a whole client and the single step a twentieth of it: a client 1000 wide
  // gives 1000 and 50. The max keeps both at least 1 for an empty client.
  h->setPageStep(std::max(layout_.ClientWidth, 1));
  h->setSingleStep(std::max(layout_.ClientWidth / 20, 1));
  v->setRange(0, layout_.VRange);
  v->setPageStep(std::max(layout_.ClientHeight, 1));
  v->setSingleStep(std::max(layout_.ClientHeight / 20, 1));
  // Switching a policy can resize the viewport, which is why Relayout runs this in a loop.
  setHorizontalScrollBarPolicy(layout_.HBar ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(layout_.VBar ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
}

bool TSavScrollBox::RenderNow() {
  // A frozen box does not read the picture's pixels; paintEvent shows the buffer as it stands.
  if (frozen_) return false;
  if (!haveLayout_) Relayout(true);
  const bool force = redrawPending_;
  const TPixelBuffer none;
  // A reduced picture is drawn into the display size laid out for the picture it stands for.
  TDisplayLayout drawn = layout_;
  // The layout keeps the true display size while the picture size becomes the buffer's, so the
  // renderer scales the reduced buffer to the full display size.
  if (shown_ && drawn.HasPicture) {
    drawn.PictureWidth = static_cast<int>(picture_.Width);
    drawn.PictureHeight = static_cast<int>(picture_.Height);
  }
  const bool rendered =
      renderer_.Render(shown_ ? picture_ : none, drawn, horizontalScrollBar()->value(),
                       verticalScrollBar()->value(), smooth_, BackgroundPixel(), display_, force);
  // The pending flag is cleared even when nothing was rendered.
  redrawPending_ = false;
  if (rendered) displayBlank_ = false;
  if (!rendered || !shown_) return rendered;
  // The copy is kept before any overlay touches display_, and DisplayDrawnOver runs only after the
  // last one; the frame is drawn after OnDraw, so it lies on top.
  if (OnDraw || selected_) renderer_.KeepScaledCopy(display_);
  if (OnDraw) OnDraw(*this);
  if (selected_) DrawSelectionFrame(display_, layout_, ScrollX(), ScrollY(), corners_);
  if (OnDraw || selected_) renderer_.DisplayDrawnOver();
  return true;
}

void TSavScrollBox::Redraw() {
  // Nothing renders here: the flag makes the next RenderNow render whether or not anything
  // changed.
  redrawPending_ = true;
  viewport()->update();
}

void TSavScrollBox::paintEvent(QPaintEvent* event) {
  if (updating_) return;
  RenderNow();
  // There is nothing to show when the buffer is empty, for instance for a zero client.
  if (display_.Empty() || display_.Width == 0 || display_.Height == 0) return;
  if (displayBlank_) {
    // Not rendered into since it was made (a frozen box): it shows the background.
    FillRect(0, 0, int(display_.Width), display_, BackgroundPixel(), int(display_.Height));
    displayBlank_ = false;
  }
  // The QImage wraps display_'s pixels with a stride of width times 4; Format_RGB32 matches the
  // 0x00RRGGBB pixel order.
  const QImage image(display_.Pixels, static_cast<int>(display_.Width), static_cast<int>(display_.Height),
                     static_cast<qsizetype>(display_.Width) * 4, QImage::Format_RGB32);
  QPainter painter(viewport());
  // Source mode replaces the window's pixels without blending.
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  // Only the region the paint asks for is copied to the window (a part of the client exposed).
  const QRect whole(0, 0, image.width(), image.height());
  for (const QRect& r : event->region()) {
    // Each exposed rectangle is clipped to the buffer, so a region reaching past it copies only
    // what exists.
    const QRect part = r & whole;
    if (!part.isEmpty()) painter.drawImage(part.topLeft(), image, part);
  }
}

// Not forced: a resize to the same client size returns early in Relayout.
void TSavScrollBox::resizeEvent(QResizeEvent*) { Relayout(false); }

void TSavScrollBox::changeEvent(QEvent* event) {
  QAbstractScrollArea::changeEvent(event);
  // A style change can change the scroll-bar extent, so the layout is redone even at the same
  // size.
  if (event->type() == QEvent::StyleChange) Relayout(true);
}

// Pixels are not shifted; the repaint's RenderNow renders at the new bar values.
void TSavScrollBox::scrollContentsBy(int, int) { viewport()->update(); }

void TSavScrollBox::SetFitMode(int mode) {
  // Out-of-range modes are clamped: 5 becomes 2 and -1 becomes 0.
  mode = std::clamp(mode, 0, 2);
  if (mode == fitMode_) return;
  fitMode_ = mode;
  Relayout(true);
}

void TSavScrollBox::SetZoom(int zoom) {
  zoom = ClampZoom(zoom);
  if (zoom == zoom_) return;
  // In a fit mode the zoom is only stored until fit mode 0 uses it; without a picture, zoom mode
  // relays out with no position to keep.
  if (fitMode_ != 0 || !shown_) {
    zoom_ = zoom;
    if (fitMode_ == 0) Relayout(true);
    return;
  }
  // Keep the picture point under the top-left corner in place.
  int px = 0, py = 0;
  // The picture point under client 0,0 is mapped back to display coordinates under the new zoom,
  // and these become the bar values. For example, point 100,50 going from 1:1 to 2x lands near
  // 200,100.
  ClientToPicture(px, py);
  zoom_ = zoom;
  Relayout(true);
  PictureToDisplay(px, py);
  if (layout_.HBar) horizontalScrollBar()->setValue(px);
  if (layout_.VBar) verticalScrollBar()->setValue(py);
}

void TSavScrollBox::SetSmooth(bool on) {
  if (on == smooth_) return;
  smooth_ = on;
  // Only fit mode 0 at a magnifying zoom is laid out again; otherwise the flag is just stored and
  // passed to later renderings.
  if (fitMode_ == 0 && zoom_ > 0) Relayout(true);
}

void TSavScrollBox::SetIncrSmall(bool on) {
  if (on == incrSmall_) return;
  incrSmall_ = on;
  // The flag is laid out only in fit mode 2.
  if (fitMode_ == 2) Relayout(true);
}

void TSavScrollBox::SetCentre(bool on) {
  if (on == centre_) return;
  centre_ = on;
  Relayout(true);
}

void TSavScrollBox::SetCursorMode(int mode) {
  cursorMode_ = mode;
  // Mode 0 sets the arrow here; modes 1 and 2 set their cursors on mouse events.
  if (mode == 0) SetViewportCursor(nullptr);
}

void TSavScrollBox::SetBackgr(uint32_t colour) {
  // The top byte is dropped: 0xFF123456 is stored as 0x123456.
  backgr_ = colour & 0xFFFFFF;
  Redraw();
}

void TSavScrollBox::SetViewportCursor(const QCursor* cursor) {
  if (cursor)
    viewport()->setCursor(*cursor);
  else
    viewport()->setCursor(Qt::ArrowCursor);
}

void TSavScrollBox::SetPicture(const TPixelBuffer& buffer, bool resetScroll) {
  // A true size of 0,0 marks the buffer as not standing in for anything.
  SetReducedPicture(buffer, 0, 0, resetScroll);
}

void TSavScrollBox::SetReducedPicture(const TPixelBuffer& buffer, int trueWidth, int trueHeight,
                                      bool resetScroll) {
  if (buffer.Empty() || buffer.Width == 0 || buffer.Height == 0) {
    ClearPicture();
    return;
  }
  const bool standIn = trueWidth > 0 && trueHeight > 0 &&
                       (static_cast<uint32_t>(trueWidth) != buffer.Width ||
                        static_cast<uint32_t>(trueHeight) != buffer.Height);
  trueWidth_ = standIn ? trueWidth : 0;
  trueHeight_ = standIn ? trueHeight : 0;
  const bool wasShown = shown_;
  picture_ = buffer;
  shown_ = true;
  // A new picture unfreezes the box, since the caller is handing over live pixels.
  frozen_ = false;
  renderer_.DiscardScaledCopy();
  Relayout(true);
  // The reset comes after the layout, so the bars already have their new ranges; replacing a shown
  // picture without a reset keeps the scroll.
  if (resetScroll || !wasShown) {
    horizontalScrollBar()->setValue(0);
    verticalScrollBar()->setValue(0);
  }
  Redraw();
}

void TSavScrollBox::ClearPicture() {
  // The selection is left as it is.
  shown_ = false;
  trueWidth_ = trueHeight_ = 0;
  picture_ = TPixelBuffer{};
  renderer_.DiscardScaledCopy();
  Relayout(true);
  Redraw();
}

QString TSavScrollBox::ZoomText() const { return QString::fromStdString(::ZoomText(layout_)); }

void TSavScrollBox::Command(int n) {
  switch (n) {
    case 1:
      SetFitMode(1);
      break;
    case 2:
      SetFitMode(2);
      break;
    case 3:
      SetFitMode(0);
      break;
    case 4:
      ZoomOut();
      break;
    case 5:
      ZoomIn();
      break;
    case 6:
      ZoomReset();
      break;
    case 7:
    case 8:
    case 9:
      // Commands 7, 8 and 9 give cursor modes 0, 1 and 2; unknown numbers are ignored.
      SetCursorMode(n - 7);
      break;
    case 10:
      ClearSelection();
      break;
    default:
      break;
  }
}

void TSavScrollBox::SelectionRect(int& x, int& y, int& w, int& h) const {
  if (selected_) {
    SelectionRectOf(corners_, x, y, w, h);
    return;
  }
  x = y = 0;
  // Without a selection the whole picture is reported, at its true size when a reduced picture is
  // shown in a fit mode.
  const bool standIn = trueWidth_ > 0 && fitMode_ != 0;
  w = !shown_ ? 0 : standIn ? trueWidth_ : static_cast<int>(picture_.Width);
  h = !shown_ ? 0 : standIn ? trueHeight_ : static_cast<int>(picture_.Height);
}

void TSavScrollBox::ClearSelection() {
  selected_ = false;
  selState_ = 0;
  handle_ = THandle{};
  // Only the selection mode resets the cursor; the change is always reported.
  if (cursorMode_ == 2) SetViewportCursor(nullptr);
  Redraw();
  FireSelChange(true);
}

void TSavScrollBox::FireSelChange(bool always) {
  // A reason-free call reports only when the selected flag or the corners differ from the last
  // report.
  if (!always && reportedSelected_ == selected_ && reported_ == corners_) return;
  reportedSelected_ = selected_;
  reported_ = corners_;
  if (OnSelChange) OnSelChange(*this);
}

bool TSavScrollBox::ClientToPicture(int& x, int& y) const {
  // Without a picture the point becomes 0,0 and counts as off the picture.
  if (!shown_) {
    x = y = 0;
    return false;
  }
  return DisplayClientToPicture(layout_, ScrollX(), ScrollY(), x, y);
}

void TSavScrollBox::PictureToDisplay(int& x, int& y) const { DisplayPictureToDisplay(layout_, x, y); }

void TSavScrollBox::AutoScroll(const QPoint& pos) {
  // Only an axis that has a bar is scrolled.
  if (layout_.HBar) {
    QScrollBar* h = horizontalScrollBar();
    h->setValue(AutoScrollPosition(pos.x(), layout_.ClientWidth, h->value(), layout_.HRange));
  }
  if (layout_.VBar) {
    QScrollBar* v = verticalScrollBar();
    v->setValue(AutoScrollPosition(pos.y(), layout_.ClientHeight, v->value(), layout_.VRange));
  }
}

void TSavScrollBox::mousePressEvent(QMouseEvent* event) {
  // Other buttons, and any press without a picture, go to the base class.
  if (event->button() != Qt::LeftButton || !shown_) {
    QAbstractScrollArea::mousePressEvent(event);
    return;
  }
  const QPoint pos = event->position().toPoint();
  if (cursorMode_ == 1) {
    panAnchor_ = pos;
    const QCursor hand = ProgramCursor(curHand2_);
    SetViewportCursor(&hand);
  } else if (cursorMode_ == 2) {
    int px = pos.x(), py = pos.y();
    // A press off the picture is ignored in selection mode.
    if (!ClientToPicture(px, py)) return;
    // In the idle state, a press on a handle starts resizing (3); a press anywhere else drops to
    // 0, and a new selection starts there with both corners at the point.
    if (selState_ == 2) {
      NormaliseCorners(corners_);
      handle_ = HitTestHandle(corners_, px, py, HandleTolerance(layout_));
      selState_ = handle_.Any() ? 3 : 0;
    }
    if (selState_ == 0) {
      selState_ = 1;
      corners_ = TSelCorners{px, py, px, py};
      selected_ = true;
      SetViewportCursor(nullptr);
      Redraw();
    }
    FireSelChange(false);
  }
}

void TSavScrollBox::mouseMoveEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  const bool left = event->buttons() & Qt::LeftButton;
  if (cursorMode_ == 1) {
    if (!shown_) return;
    if (left) {
      // The delta is subtracted so the picture follows the cursor: a drag 10 pixels right lowers
      // the value by 10. Moving the anchor each time keeps the deltas from adding up.
      const QPoint delta = pos - panAnchor_;
      panAnchor_ = pos;
      if (layout_.HBar) horizontalScrollBar()->setValue(horizontalScrollBar()->value() - delta.x());
      if (layout_.VBar) verticalScrollBar()->setValue(verticalScrollBar()->value() - delta.y());
      const QCursor hand = ProgramCursor(curHand2_);
      SetViewportCursor(&hand);
    } else {
      const QCursor hand = ProgramCursor(curHand1_);
      SetViewportCursor(&hand);
    }
    return;
  }
  if (cursorMode_ != 2 || !shown_) return;
  if (left) {
    if (selState_ != 1 && selState_ != 3) return;
    int px = pos.x(), py = pos.y();
    // The result is not checked here, unlike on press.
    ClientToPicture(px, py);
    if (selState_ == 1) {
      corners_.X2 = px;
      corners_.Y2 = py;
    } else {
      MoveHandle(corners_, handle_, px, py);
    }
    AutoScroll(pos);
    Redraw();
    FireSelChange(false);
    return;
  }
  // Hovering with no selection returns to the no-selection state.
  if (!selected_) {
    selState_ = 0;
    SetViewportCursor(nullptr);
    return;
  }
  // Handle cursors are hit-tested only in the idle state; drawing and resizing keep theirs.
  if (selState_ != 2) return;
  int px = pos.x(), py = pos.y();
  if (!ClientToPicture(px, py)) {
    handle_ = THandle{};
    SetViewportCursor(nullptr);
    return;
  }
  // The corners are put in order first, so the handle hit test sees them sorted.
  NormaliseCorners(corners_);
  handle_ = HitTestHandle(corners_, px, py, HandleTolerance(layout_));
  const QCursor cursor = CursorFor(handle_.Cursor());
  SetViewportCursor(&cursor);
}

void TSavScrollBox::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QAbstractScrollArea::mouseReleaseEvent(event);
    return;
  }
  if (cursorMode_ == 1) {
    SetViewportCursor(nullptr);
  } else if (cursorMode_ == 2 && (selState_ == 1 || selState_ == 3)) {
    // Ending a drag moves to idle, which enables hover hit-testing of the handles.
    selState_ = 2;
  }
}
