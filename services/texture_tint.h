// The tint of the tool bar and backdrop texture: each pixel's blue, green and red move by the
// matching channel of the button colour minus 194, saturated to 0..255, so the texture follows
// the colour scheme. Pixels are 32-bit words 0xXXRRGGBB; the top byte is kept.
#pragma once

#include <cstddef>
#include <cstdint>

void TintPixels(uint32_t* pixels, size_t count, uint8_t buttonRed, uint8_t buttonGreen, uint8_t buttonBlue);
