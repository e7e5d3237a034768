/*
 * Maps file names to save-dialog filter numbers and back, strips extensions, and computes the size
 * and ratio texts of the JPEG dialog.
 */
#include "browser/save_names.h"

#include "imaging/picture_types.h"

int SaveFilterForName(const std::string& name) {
  const int t = SaveTypeIndex(name);
  // A save type index t > 0 selects filter t + 1, e.g. 2 gives 3; an index of 0 or less selects
  // filter 1.
  return t > 0 ? t + 1 : 1;
}

std::string SaveAsFinalName(const std::string& name, int filter) {
  if (SaveTypeIndex(name) != 0) return name;
  if (filter > 1 && filter - 1 <= SaveTypeCount()) return name + "." + SaveType(filter - 1).Name;
  return name + ".bmp";
}

std::string WithoutExtension(const std::string& name) {
  const size_t slash = name.rfind('/');
  const size_t dot = name.rfind('.');
  // A dot before the last slash belongs to a folder name: "/a.b/c" is returned as it is.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return name;
  return name.substr(0, dot);
}

std::string JpegRatioText(uint64_t uncompressed, uint64_t compressed) {
  if (compressed == 0) return "0";
  std::string text = std::to_string(uncompressed / compressed);
  const uint64_t rest = uncompressed % compressed;
  const uint64_t tenth = compressed / 10;
  // One decimal from the remainder, e.g. 1000 / 300: quotient 3, rest 100, tenth 30, digit 100 /
  // 30 % 10 = 3, giving "3.3"; when compressed is below 10, tenth is 0 and no decimal is added.
  if (tenth > 0 && rest >= tenth) text += "." + std::to_string(rest / tenth % 10);
  return text;
}

uint64_t UncompressedBmpSize(uint32_t width, uint32_t height) {
  return static_cast<uint64_t>(width) * height * 3 + 54;
}
