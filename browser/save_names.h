// The naming rules of the save-as and JPEG options dialogs: which dialog filter a proposed name
// selects, the extension a chosen name receives, and the size and ratio texts of the JPEG dialog.
#pragma once

#include <cstdint>
#include <string>

// The dialog filter (1 all supported types, t + 1 save type t) a proposed name selects.
int SaveFilterForName(const std::string& name);
// The name to save under after the dialog: with the first filter a name that is no save type
// gets ".bmp"; with filter i > 1 it gets "." + the name of save type i − 1.
std::string SaveAsFinalName(const std::string& name, int filter);
// The name without the extension of its file name part.
std::string WithoutExtension(const std::string& name);
// The compression ratio text of the JPEG dialog: the integer quotient of uncompressed by
// compressed size, then "." and one digit when the remainder is at least compressed div 10.
std::string JpegRatioText(uint64_t uncompressed, uint64_t compressed);
// The uncompressed size the JPEG dialog compares with: width × height × 3 + 54.
uint64_t UncompressedBmpSize(uint32_t width, uint32_t height);
