// Layout and coordinate rules of the picture display box (TSavScrollBox), as pure functions.
//
// The box shows a picture of W x H pixels in a client area either at an integer zoom (fit mode 0)
// or fitted to the window (fit mode 1: fill one direction and scroll the other; fit mode 2: the
// whole picture, never scrolled). Everything here works on plain numbers, so the widget, the
// Qt-free renderer and the tests share one set of rules:
//   - ComputeDisplayLayout: displayed size W' x H', scroll-bar visibility (with the two-pass
//     range rule and the client shrinking by the scroll-bar extent), scroll ranges and offsets;
//   - DisplayClientToPicture / DisplayPictureToDisplay: the coordinate mappings;
//   - ZoomText, the handle hit-test of the selection, selection normalisation and auto-scroll.
//
// Zoom n > 0 magnifies by n + 1, n < 0 reduces by 1 - n. The box limits zoom to kMinZoom..kMaxZoom
// so that display lengths stay far inside 32 bits.
#pragma once

#include <cstdint>
#include <string>

constexpr int kMaxZoom = 255;
constexpr int kMinZoom = -255;
// The long side of the "fill" boxes of fit mode 1.
constexpr int kFillBoxLength = 8000;

int ClampZoom(int zoom);

// Display length of n picture pixels at a zoom: n * (zoom + 1), n / (1 - zoom), n; at least 1.
int ZoomDisplayLength(int n, int zoom);

struct TDisplayLayoutInput {
  int PictureWidth = 0;  // 0 x 0: no picture
  int PictureHeight = 0;
  int ClientWidth = 0;  // the client as it is now (without the scroll bars shown now)
  int ClientHeight = 0;
  bool HBarShown = false;  // scroll bars shown now
  bool VBarShown = false;
  int BarExtent = 17;  // thickness of a scroll bar: what it takes off the client
  int FitMode = 0;
  int Zoom = 0;
  bool IncrSmall = false;
  bool Centre = true;
};

struct TDisplayLayout {
  bool HasPicture = false;
  int PictureWidth = 0, PictureHeight = 0;  // W x H
  int DisplayWidth = 0, DisplayHeight = 0;  // W' x H'
  int ClientWidth = 0, ClientHeight = 0;    // client once the scroll bars below are shown
  bool HBar = false, VBar = false;          // scroll bars visible
  int HRange = 0, VRange = 0;               // largest scroll positions (0 without a bar)
  int OffsetX = 0, OffsetY = 0;             // picture's top-left within the client
  int FitMode = 0;
  int Zoom = 0;
};

// The displayed size for a client of the given size and bar state (one pass of the layout).
void DisplaySizeFor(const TDisplayLayoutInput& in, int& displayWidth, int& displayHeight);

// The full layout: the displayed size, then the scroll ranges applied twice (a bar that appears
// shrinks the client and can make the other appear), repeated while the client that results
// from the bars changes the displayed size, then the centring offsets.
TDisplayLayout ComputeDisplayLayout(const TDisplayLayoutInput& in);

// The smallest picture size (each side at most the true size) that still shows a picture of the
// true size width x height in the box described by `box` (its picture fields are ignored) as it
// would show the picture itself: the fitted size in the fit modes 1 and 2, plus a scroll bar's
// extent, since a bar that may come and go changes the client by that much; the true size in the
// zoom modes, which show pixels as they are.
void NeededPictureSize(const TDisplayLayoutInput& box, uint32_t width, uint32_t height, uint32_t& needWidth,
                       uint32_t& needHeight);

// The ratio text: "" without a picture; fit modes: W' * 100 / W followed by "%"; zoom >= 0:
// "(zoom + 1) : 1"; zoom < 0: "1 : (1 - zoom)".
std::string ZoomText(const TDisplayLayout& layout);

// A selection: corners (X1, Y1) and (X2, Y2) in picture coordinates, not necessarily ordered.
struct TSelCorners {
  int X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
  bool operator==(const TSelCorners&) const = default;
};

// Picture coordinates of a client point (x, y in, out); true when the point lies on the picture.
// scrollX / scrollY are the scroll positions (ignored for hidden bars).
bool DisplayClientToPicture(const TDisplayLayout& layout, int scrollX, int scrollY, int& x, int& y);

// Display coordinates (within W' x H', before scrolling) of a picture point.
void DisplayPictureToDisplay(const TDisplayLayout& layout, int& x, int& y);

// The selection frame in display coordinates: left, top, right, bottom of the normalised
// corners; when the picture is enlarged the right and bottom edges cover the last pixel.
void SelectionFrameDisplay(const TDisplayLayout& layout, const TSelCorners& corners, int& left, int& top,
                           int& right, int& bottom);

// Scroll positions that put the display point (x, y) at the client's top-left, clamped to the
// ranges (0 for a hidden bar).
void ScrollToDisplayPoint(const TDisplayLayout& layout, int x, int y, int& scrollX, int& scrollY);

void NormaliseCorners(TSelCorners& c);

// Left, top, width, height of the normalised selection, inclusive of both corners.
void SelectionRectOf(const TSelCorners& c, int& x, int& y, int& w, int& h);

// Which corner coordinates a handle moves: 0 none, 1 the first (X1 / Y1), 2 the second.
enum class THandleCursor { None, DiagonalNwSe, DiagonalNeSw, Horizontal, Vertical };
struct THandle {
  int GrabX = 0;
  int GrabY = 0;
  bool Any() const { return GrabX != 0 || GrabY != 0; }
  THandleCursor Cursor() const;
};

// Tolerance of the handles in picture pixels: W * 10 / W', at least 2.
int HandleTolerance(const TDisplayLayout& layout);

// The handle of the normalised selection c under the picture point (px, py).
THandle HitTestHandle(const TSelCorners& c, int px, int py, int tolerance);

// Moves the grabbed corner coordinates of c to the picture point (px, py).
void MoveHandle(TSelCorners& c, const THandle& handle, int px, int py);

// Auto-scroll while drawing or resizing a selection: the new scroll position for a mouse at
// client coordinate pos along an axis of client length clientLength (10 pixels towards the mouse
// when it is at or beyond the low edge or beyond the high edge, within 0..range).
constexpr int kAutoScrollStep = 10;
int AutoScrollPosition(int pos, int clientLength, int scroll, int range);
