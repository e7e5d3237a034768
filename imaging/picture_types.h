// The picture type tables: which file extensions the program reads, which types it writes, and
// who (the program itself or a plug-in) decodes or encodes each.
//
// Image type table (readable types), numbered from 1: entry 1 "BMP", 6 "JPG", 7 "JPEG" are built
// in; entries 2..5, 8 and 9 are placeholders holding "?" that never match; entries from 10 on are
// added by the plug-in host with AddImageType. Save type table (writable types), numbered from 1:
// entry 1 is BMP, entry 2 JPEG, plug-in types follow (AddSaveType).
//
// Lookups take the extension of a file name (the text after the last dot of the last path
// component), compare in ASCII upper case, and start at the first entry of the preferred plug-in
// (the one whose filter the user last chose) before wrapping round to entry 1. The tables are
// process-wide and unsynchronised: fill them at start-up on the user-interface thread.
#pragma once

#include <string>
#include <string_view>

// Plug-in number of the types the program decodes and encodes itself.
constexpr int kBuiltInPlugin = 0;

// Image type table indices of the built-in types.
constexpr int kBmpType = 1;
constexpr int kJpegType = 6;      // "JPG"
constexpr int kJpegLongType = 7;  // "JPEG", reported as kJpegType
constexpr int kFirstPluginImageType = 10;

// Save type table indices of the built-in types.
constexpr int kBmpSaveType = 1;
constexpr int kJpegSaveType = 2;

struct TImageType {
  std::string Ext;  // upper case, without the dot; "?" for a placeholder
  int Plugin = kBuiltInPlugin;
};

struct TSaveType {
  // The dialog filter text that follows the language text "all files of type" (LangText 2100),
  // e.g. "BMP  (*.bmp)|*.bmp;".
  std::string Filter;
  std::string Name;  // lower case; also the default extension
  int Plugin = kBuiltInPlugin;
};

// Image type table. Indices run from 1 to ImageTypeCount().
int ImageTypeCount();
const TImageType& ImageType(int index);
// Appends a plug-in's readable extension (given with or without the dot, any case); returns its
// index. Empty extensions are not added (result 0).
int AddImageType(std::string_view ext, int plugin);

// Save type table. Indices run from 1 to SaveTypeCount().
int SaveTypeCount();
const TSaveType& SaveType(int index);
int AddSaveType(std::string_view filter, std::string_view name, int plugin);

// Restores both tables to their built-in entries and clears the preferred plug-ins.
void ResetPictureTypes();

// The plug-in whose types are searched first; -1 (the default) means none.
void SetPreferredLoadPlugin(int plugin);
int PreferredLoadPlugin();
void SetPreferredSavePlugin(int plugin);
int PreferredSavePlugin();

// The extension of a file name in upper case, without the dot ("" when there is none).
std::string UpperExtension(std::string_view fileName);
// The same in lower case.
std::string LowerExtension(std::string_view fileName);

// Index in the image type table, 0 if none. "JPEG" is reported as 6.
int PictureTypeIndex(std::string_view fileName);
// Index in the save type table, 0 if none.
int SaveTypeIndex(std::string_view fileName);
bool IsPictureFile(std::string_view fileName);

// The type name shown for a built-in image type: 1 "bmp", 6 and 7 "jpeg", otherwise "".
std::string BuiltInTypeName(int index);
// The name LoadPicture reports for image type `index`: the built-in name, or the plug-in's
// extension in lower case.
std::string TypeNameOf(int index);

// Audio and video files recognised in the listing; both set LastPictureInfo().TypeName when they
// recognise the name ("mp3", …; "mpeg" or "avi").
bool IsAudioFile(std::string_view fileName);
bool IsVideoFile(std::string_view fileName);

// Pixel formats of bitmaps as the decoders report them.
enum class TPixelFormat { Device, Bits1, Bits4, Bits8, Bits15, Bits16, Bits24, Bits32, Custom };
// Bits per pixel of a pixel format: 1, 4, 15, 16, 24, 32; any other format counts as 8.
int DepthOfPixelFormat(TPixelFormat format);

// The decoder mode flag: true selects the best-quality JPEG decoding, false the fast one.
bool JpegBestQuality();
void SetJpegBestQuality(bool best);
