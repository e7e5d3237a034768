// The 32-bit pixel buffer every picture of the program lives in, and its primitives.
//
// A TPixelBuffer is a plain value record: copying it copies the reference to the pixels, not the
// pixels; exactly one copy may free the block. Rows are top first with no padding, each pixel is
// four bytes blue, green, red, unused (0xQQRRGGBB read as a little-endian word). Colours handed
// to the primitives as one number are in pixel order (0x00RRGGBB).
//
// Limits: width and height come from 16-bit values (0..65535). Width × Height × 4 + headroom must
// fit in a signed 32-bit DataSize; AllocPixelBuffer refuses larger pictures (and an allocation the
// system cannot satisfy) by leaving an empty buffer (Pixels == nullptr, Width == Height == 0) and
// returning false. Callers treat an empty buffer as "nothing loaded".
//
// Argument orders follow the program's historical calling order (for example CopyRect takes
// height before width and source y before source x); the parameter names say which is which.
#pragma once

#include <cstdint>

struct TPixelBuffer {
  uint32_t Width = 0;
  uint32_t Height = 0;
  uint8_t* Pixels = nullptr;  // pixel (0,0), a multiple of 32
  int32_t DataSize = 0;       // Width * Height * 4 + headroom
  void* Block = nullptr;      // the allocation Pixels lies in; nullptr once freed

  bool Empty() const { return Pixels == nullptr || Block == nullptr; }
};

// A colour above 0xFFFFFF given to DrawLine selects the dashed two-tone marquee line.
constexpr uint32_t MarqueeColour = 0xFFFFFFFFu;

// The one shared pixel value GetPixel and SetPixel pass through.
extern uint32_t CurrentPixel;

// True when the vector paths (streaming copies, rounding averages) are used. Set at start-up by
// DetectFastPath(); tests may switch it to run both paths.
bool FastPathAvailable();
void SetFastPathAvailable(bool on);
bool DetectFastPath();

// True when the processor runs AVX2 (AVX-512BW) and the kernels that have such a form may use it;
// else a narrower form runs, with the same results. Tests may switch them off to run every form.
bool Avx2Available();
void SetAvx2Available(bool on);
bool Avx512Available();
void SetAvx512Available(bool on);
// What the processor itself runs, whatever the switches above say.
bool ProcessorHasAvx2();
bool ProcessorHasAvx512Bw();
bool ProcessorHasAvx512Vbmi();

// Allocation. The old block, if any, is not freed. Returns false (empty buffer) when the size
// does not fit or the memory is not to be had.
bool AllocPixelBuffer(TPixelBuffer& buffer, uint32_t width, uint32_t height, int32_t headroom);
void FreePixelBuffer(TPixelBuffer& buffer);

inline uint8_t* PixelAddress(const TPixelBuffer& buffer, int32_t x, int32_t y) {
  return buffer.Pixels + (static_cast<intptr_t>(y) * buffer.Width + x) * 4;
}
inline uint32_t* PixelRow(const TPixelBuffer& buffer, int32_t y) {
  return reinterpret_cast<uint32_t*>(buffer.Pixels) + static_cast<intptr_t>(y) * buffer.Width;
}
void GetPixel(const TPixelBuffer& buffer, int32_t x, int32_t y);
void SetPixel(TPixelBuffer& buffer, int32_t x, int32_t y);

bool DuplicateBuffer(const TPixelBuffer& source, TPixelBuffer& target);

// Rectangle copy with clipping against source and target.
void CopyRect(const TPixelBuffer& source, int32_t targetX, int32_t targetY, TPixelBuffer& target,
              int32_t height, int32_t width, int32_t sourceY, int32_t sourceX);
// Copies a rectangle into packed memory (row stride = columns * 4). No clipping.
void CopyRectToMemory(const TPixelBuffer& buffer, int32_t x, int32_t y, void* address, int32_t rows,
                      int32_t columns);
// Sets every pixel of the rectangle to (blue, green, red, 0). No clipping.
void FillRect(int32_t x, int32_t y, int32_t columns, TPixelBuffer& buffer, uint8_t blue, uint8_t green,
              uint8_t red, int32_t rows);
void FillRect(int32_t x, int32_t y, int32_t columns, TPixelBuffer& buffer, uint32_t colour, int32_t rows);
// Mixes the source rectangle into the target with weight 0..256.
void BlendRect(int32_t targetX, int32_t targetY, int32_t sourceX, TPixelBuffer& target,
               const TPixelBuffer& source, int32_t weight, int32_t height, int32_t width, int32_t sourceY);
void TileBuffer(const TPixelBuffer& source, TPixelBuffer& target);
bool AddBorder(int32_t leftRight, int32_t topBottom, uint32_t colour, TPixelBuffer& target,
               const TPixelBuffer& source);
bool ExtendEdges(int32_t x, int32_t y, int32_t columns, TPixelBuffer& target, const TPixelBuffer& source,
                 int32_t margin, int32_t rows);
void DrawLine(int32_t x1, int32_t y1, int32_t x2, TPixelBuffer& buffer, uint32_t colour, int32_t y2);

struct TClipBounds {
  int32_t Left = -1, Right = -1, Top = -1, Bottom = -1;  // a negative bound leaves that side open
};
bool ClipLine(int32_t& x1, int32_t& y1, int32_t& x2, int32_t& y2, const TClipBounds& bounds);

// Cuts the rectangle (x, y, w, h) to the buffer; false when nothing of it lies inside. Shared by the
// operations that work in place on a rectangle of one buffer.
bool ClipRectToBuffer(const TPixelBuffer& buffer, int32_t& x, int32_t& y, int32_t& w, int32_t& h);

// The clipping of copies shared by CopyRect, BlendRect and the bitmap copies: adjusts the
// rectangle against a target of targetWidth × targetHeight. Returns false when nothing is left.
bool ClipToTarget(int32_t& targetX, int32_t& targetY, int32_t& sourceX, int32_t& sourceY, int32_t& width,
                  int32_t& height, int32_t targetWidth, int32_t targetHeight);
// The full clipping of CopyRect and BlendRect: first against the source's right and bottom edges
// (when sourceX + width >= 0 and exceeds the source width, width := sourceWidth - sourceX; the same
// downwards), then a part left of or above the source is dropped with the target origin moved by
// the same amount (no pixel outside the source is ever read), then ClipToTarget.
bool ClipToSourceAndTarget(int32_t& targetX, int32_t& targetY, int32_t& sourceX, int32_t& sourceY,
                           int32_t& width, int32_t& height, int32_t sourceWidth, int32_t sourceHeight,
                           int32_t targetWidth, int32_t targetHeight);
