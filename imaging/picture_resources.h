// Pictures compiled into the program: "JERR" (the error picture, a 224 × 109 JPEG) and "J1" (the
// small tileable texture of tool bars and dialog backdrops, a JPEG). The bytes are generated from
// resources/*.jpg at build time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

struct TResourceBytes {
  const uint8_t* Data = nullptr;
  size_t Size = 0;
};

// The named resource's bytes; Data is nullptr when there is no such resource.
TResourceBytes FindPictureResource(std::string_view name);
