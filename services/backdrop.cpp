/*
 * Builds a dialog backdrop into a fresh buffer: a base of tiled texture or button-face colour,
 * then bevel channel shifts, a corner gradient and, for style 0, stripes. Style 2 returns after
 * the base.
 */
#include "services/backdrop.h"

#include "imaging/shading.h"

bool MakeBackdrop(TPixelBuffer& buffer, int32_t width, int32_t height, int32_t style,
                  const TPixelBuffer& texture, uint32_t buttonFace,
                  const std::vector<TBackdropBevel>& bevels) {
  // Reset first so every false return leaves the buffer empty.
  buffer = TPixelBuffer{};
  if (width <= 0 || height <= 0 || width > 8192 || height > 8192) return false;
  if (!AllocPixelBuffer(buffer, static_cast<uint32_t>(width), static_cast<uint32_t>(height), 8)) return false;
  if (style == 0 && !texture.Empty())
    TileBuffer(texture, buffer);
  else
    FillRect(0, 0, width, buffer, buttonFace & 0xFFFFFF, height);
  if (style == 2) return true;
  for (const TBackdropBevel& bevel : bevels) {
    if (bevel.Tag >= 1000 && bevel.Tag <= 1199) {
      // Tag 1112 shifts by +12; Tag 1000 by -100.
      const int32_t shift = bevel.Tag - 1100;
      AdjustChannels(buffer, bevel.X, bevel.Y, bevel.W, bevel.H, shift, shift, shift);
    } else if (bevel.LoweredBox) {
      AdjustChannels(buffer, bevel.X, bevel.Y, bevel.W, bevel.H, -15, -15, -15);
    }
  }
  CornerGradient(0, 0, width, height, buffer, 26, 0xFFFFFF, 0x808080, 0x808080, 0);
  if (style == 0) Stripes(buffer, 0, 0, width, height, 1, 3);
  return true;
}
