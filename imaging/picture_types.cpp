/*
 * Keeps two extension tables, readable image types and writable save types, as vectors whose index
 * 0 is an unused entry, so valid indices run from 1 to size - 1. Plug-in types are appended behind
 * the built-ins. ResetPictureTypes restores the built-in vectors and clears both preferences. Name
 * lookups reduce a file name to its upper-case extension and hand it to FindType, which starts at
 * the preferred plug-in's first entry. The type-name helpers and the audio and video checks write
 * into LastPictureInfo, the load record kept by picture_io.
 */
#include "imaging/picture_types.h"

#include <vector>

#include "imaging/picture_io.h"

namespace {

// Positions matter: kBmpType, kJpegType and kJpegLongType are these indices, and the "?" entries
// only hold places.
std::vector<TImageType> BuiltInImageTypes() {
  // Index 0 is unused so that table indices are the vector's.
  return {{"", kBuiltInPlugin},  {"BMP", kBuiltInPlugin}, {"?", kBuiltInPlugin},   {"?", kBuiltInPlugin},
          {"?", kBuiltInPlugin}, {"?", kBuiltInPlugin},   {"JPG", kBuiltInPlugin}, {"JPEG", kBuiltInPlugin},
          {"?", kBuiltInPlugin}, {"?", kBuiltInPlugin}};
}

std::vector<TSaveType> BuiltInSaveTypes() {
  return {{"", "", kBuiltInPlugin},
          {"BMP  (*.bmp)|*.bmp;", "bmp", kBuiltInPlugin},
          {"JPEG  (*.jpg)|*.jpeg;*.jpg;", "jpg", kBuiltInPlugin}};
}

std::vector<TImageType> g_imageTypes = BuiltInImageTypes();
std::vector<TSaveType> g_saveTypes = BuiltInSaveTypes();
// FindType starts at entry 1 when no entry carries this plug-in number, as with the default -1.
int g_preferredLoadPlugin = -1;
int g_preferredSavePlugin = -1;
// Not restored by ResetPictureTypes.
bool g_jpegBestQuality = true;

std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// The search of both tables: from the first entry of the preferred plug-in to the end, then once
// more from entry 1. `key(i)` gives entry i's upper-case text.
template <typename Table, typename Key>
int FindType(const Table& table, int preferred, const std::string& ext, Key key) {
  // A name without an extension gets 0 at once.
  if (ext.empty()) return 0;
  const int count = static_cast<int>(table.size()) - 1;
  int start = 1;
  // Example: entry 10 is PNG for plug-in 3, and entries 11 TIF and 12 PNG are for plug-in 5. With
  // preferred 5 the search starts at 11 and .png gives 12; with preferred 3 or -1 it gives 10.
  for (int i = 1; i <= count; ++i) {
    if (table[i].Plugin == preferred) {
      start = i;
      break;
    }
  }
  for (int pass = 0; pass < 2; ++pass) {
    // The second pass restarts at 1 to cover the entries before start; when start is 1 it repeats
    // the first pass and finds nothing new.
    for (int i = pass == 0 ? start : 1; i <= count; ++i) {
      const std::string k = key(table[i]);
      if (k != "?" && k == ext) return i;
    }
  }
  return 0;
}

}  // namespace

int ImageTypeCount() { return static_cast<int>(g_imageTypes.size()) - 1; }

const TImageType& ImageType(int index) {
  // Out-of-range indices, including 0, get this empty built-in entry, so callers may read Plugin
  // without a bounds check.
  static const TImageType none{"", kBuiltInPlugin};
  if (index < 1 || index > ImageTypeCount()) return none;
  return g_imageTypes[index];
}

int AddImageType(std::string_view ext, int plugin) {
  // Only one leading dot is dropped, and the same extension may be added more than once; the
  // preferred plug-in then decides which entry a lookup finds.
  if (!ext.empty() && ext.front() == '.') ext.remove_prefix(1);
  if (ext.empty()) return 0;
  g_imageTypes.push_back({Upper(ext), plugin});
  return ImageTypeCount();
}

int SaveTypeCount() { return static_cast<int>(g_saveTypes.size()) - 1; }

const TSaveType& SaveType(int index) {
  static const TSaveType none{"", "", kBuiltInPlugin};
  if (index < 1 || index > SaveTypeCount()) return none;
  return g_saveTypes[index];
}

int AddSaveType(std::string_view filter, std::string_view name, int plugin) {
  if (!name.empty() && name.front() == '.') name.remove_prefix(1);
  if (name.empty()) return 0;
  // The filter is kept verbatim. The name is stored in lower case and compared upper-cased by
  // SaveTypeIndex.
  g_saveTypes.push_back({std::string(filter), Lower(name), plugin});
  return SaveTypeCount();
}

void ResetPictureTypes() {
  g_imageTypes = BuiltInImageTypes();
  g_saveTypes = BuiltInSaveTypes();
  g_preferredLoadPlugin = -1;
  g_preferredSavePlugin = -1;
}

void SetPreferredLoadPlugin(int plugin) { g_preferredLoadPlugin = plugin; }
int PreferredLoadPlugin() { return g_preferredLoadPlugin; }
void SetPreferredSavePlugin(int plugin) { g_preferredSavePlugin = plugin; }
int PreferredSavePlugin() { return g_preferredSavePlugin; }

// Only the last path component counts, so a dot in a directory is ignored: "pics.d/readme" gives
// "", "a.tar.gz" gives "GZ", and "name." gives "".
std::string UpperExtension(std::string_view fileName) {
  const size_t slash = fileName.find_last_of("/\\");
  const std::string_view base = slash == std::string_view::npos ? fileName : fileName.substr(slash + 1);
  const size_t dot = base.rfind('.');
  if (dot == std::string_view::npos) return {};
  return Upper(base.substr(dot + 1));
}

std::string LowerExtension(std::string_view fileName) {
  std::string ext = UpperExtension(fileName);
  for (char& c : ext)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return ext;
}

int PictureTypeIndex(std::string_view fileName) {
  const int i = FindType(g_imageTypes, g_preferredLoadPlugin, UpperExtension(fileName),
                         [](const TImageType& t) { return t.Ext; });
  // Both JPEG spellings come back as kJpegType, so callers compare with one index; TypeNameOf and
  // BuiltInTypeName still accept 7.
  return i == kJpegLongType ? kJpegType : i;
}

int SaveTypeIndex(std::string_view fileName) {
  return FindType(g_saveTypes, g_preferredSavePlugin, UpperExtension(fileName),
                  [](const TSaveType& t) { return Upper(t.Name); });
}

bool IsPictureFile(std::string_view fileName) { return PictureTypeIndex(fileName) != 0; }

std::string BuiltInTypeName(int index) {
  switch (index) {
    case kBmpType:
      return "bmp";
    case kJpegType:
    case kJpegLongType:
      return "jpeg";
    default:
      return {};
  }
}

std::string TypeNameOf(int index) {
  if (index < 1 || index > ImageTypeCount()) return {};
  const TImageType& t = g_imageTypes[index];
  // Built-in types take their fixed names, so placeholder entries give "". Plug-in types use their
  // stored extension in lower case.
  if (t.Plugin == kBuiltInPlugin) return BuiltInTypeName(index);
  return Lower(t.Ext);
}

bool IsAudioFile(std::string_view fileName) {
  static const char* const kAudio[] = {"MP1", "MP2", "MP3", "WMA", "WAV", "MID", "MIDI"};
  const std::string ext = UpperExtension(fileName);
  for (const char* a : kAudio) {
    if (ext == a) {
      // Writes the load record as a side effect, so the record names this audio type although no
      // picture was decoded.
      LastPictureInfo().TypeName = Lower(ext);
      return true;
    }
  }
  return false;
}

bool IsVideoFile(std::string_view fileName) {
  const std::string ext = UpperExtension(fileName);
  if (ext == "MPG") {
    LastPictureInfo().TypeName = "mpeg";
    return true;
  }
  if (ext == "AVI") {
    LastPictureInfo().TypeName = "avi";
    return true;
  }
  return false;
}

int DepthOfPixelFormat(TPixelFormat format) {
  switch (format) {
    case TPixelFormat::Bits1:
      return 1;
    case TPixelFormat::Bits4:
      return 4;
    case TPixelFormat::Bits15:
      return 15;
    case TPixelFormat::Bits16:
      return 16;
    case TPixelFormat::Bits24:
      return 24;
    case TPixelFormat::Bits32:
      return 32;
    // Device, Bits8 and Custom all land here.
    default:
      return 8;
  }
}

bool JpegBestQuality() { return g_jpegBestQuality; }
void SetJpegBestQuality(bool best) { g_jpegBestQuality = best; }
