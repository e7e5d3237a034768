/*
 * Turns a file name into a decoded picture, and a picture back into a file, while keeping one
 * process-wide record of the last load in g_lastInfo. A load classifies the name with
 * PictureTypeIndex and tries the picture cache first. On a miss it decodes with the built-in BMP
 * or JPEG reader or with the installed plug-in decoder, and stores a successful result back in the
 * cache. Every failure of a known type ends in UseErrorPicture, which hands out a copy of the
 * error picture decoded once from the JERR resource. BeginLoad must run before decoding so that a
 * pixel-limit refusal left over from an earlier load is not reported for this one. Saving
 * dispatches by save-type index to the built-in writers, the options handler or the plug-in
 * encoder.
 */
#include "imaging/picture_io.h"

#include <filesystem>
#include <system_error>

#include "imaging/bmp_codec.h"
#include "imaging/decode_limits.h"
#include "imaging/jpeg_codec.h"
#include "imaging/picture_cache.h"
#include "imaging/picture_resources.h"

namespace {

// The size ErrorPicture expects of the JERR resource; a decoded resource of any other size is
// replaced by a grey panel of this size.
constexpr uint32_t kErrorWidth = 224;
constexpr uint32_t kErrorHeight = 109;

TPictureInfo g_lastInfo;
TPluginDecoder g_pluginDecoder = nullptr;
TPluginEncoder g_pluginEncoder = nullptr;
TJpegOptionsHandler g_jpegOptions = nullptr;
int g_jpegQuality = 75;
int g_lastSaveType = 0;

bool FileExists(const std::string& fileName) {
  std::error_code ec;
  return std::filesystem::exists(std::filesystem::path(fileName), ec);
}

// Gives the error picture and records it as the last picture: depth 24 and its size, and why.
// Without a reason given, a refusal by the pixel limit recorded while decoding on this thread is
// told apart from any other failure.
bool UseErrorPicture(TPixelBuffer& buffer, TLoadError reason = TLoadError::Undecodable) {
  FreePixelBuffer(buffer);
  const bool ok = ErrorPicture(buffer);
  g_lastInfo.Depth = 24;
  g_lastInfo.Width = buffer.Width;
  g_lastInfo.Height = buffer.Height;
  g_lastInfo.Error = reason;
  const TDecodeRefusalInfo refusal = LastDecodeRefusal();
  // Only an unspecified reason is upgraded: a Missing file keeps its reason even if a refusal is
  // still recorded.
  if (reason == TLoadError::Undecodable && refusal.Reason == TDecodeRefusal::PixelLimit) {
    g_lastInfo.Error = TLoadError::PixelLimit;
    g_lastInfo.DeclaredWidth = refusal.Width;
    g_lastInfo.DeclaredHeight = refusal.Height;
  }
  // The record is filled in either way; the caller sees false only when ErrorPicture could not
  // produce a copy.
  return ok;
}

// Starts the record of a new load: no error yet, no refusal seen.
void BeginLoad() {
  ClearDecodeRefusal();
  g_lastInfo.Error = TLoadError::None;
  g_lastInfo.DeclaredWidth = 0;
  g_lastInfo.DeclaredHeight = 0;
}

}  // namespace

TPictureInfo& LastPictureInfo() { return g_lastInfo; }

void SetPluginCodecs(TPluginDecoder decoder, TPluginEncoder encoder) {
  g_pluginDecoder = decoder;
  g_pluginEncoder = encoder;
}

void SetJpegOptionsHandler(TJpegOptionsHandler handler) { g_jpegOptions = handler; }

// Clamped to 1..100, so 0 becomes 1 and 150 becomes 100.
void SetJpegQuality(int quality) { g_jpegQuality = quality < 1 ? 1 : quality > 100 ? 100 : quality; }
int JpegQuality() { return g_jpegQuality; }

bool DecodeWithPlugin(int plugin, const std::string& fileName, TPixelBuffer& out, int* depth) {
  // Cleared first so that every false return leaves an empty buffer, whether no decoder is
  // installed, it threw, or it returned nothing usable.
  out = TPixelBuffer{};
  if (!g_pluginDecoder) return false;
  // The decoder may leave the format untouched, and the file then reports depth 24.
  TPixelFormat format = TPixelFormat::Bits24;
  bool ok = false;
  try {
    ok = g_pluginDecoder(plugin, fileName, out, format);
  } catch (...) {
    // Exceptions do not cross into the loader; a throwing plug-in counts as a failed decode.
    ok = false;
  }
  // A plug-in that claims success but gives no pixels or a zero side is treated as failed, and
  // whatever it allocated is freed.
  if (!ok || out.Empty() || out.Width < 1 || out.Height < 1) {
    FreePixelBuffer(out);
    out = TPixelBuffer{};
    return false;
  }
  if (depth) *depth = DepthOfPixelFormat(format);
  return true;
}

bool LoadResourcePicture(std::string_view name, TPixelBuffer& buffer) {
  buffer = TPixelBuffer{};
  const TResourceBytes res = FindPictureResource(name);
  if (!res.Data) return false;
  return LoadJpegFromMemory(res.Data, res.Size, buffer, nullptr, true);
}

bool ErrorPicture(TPixelBuffer& buffer) {
  // Decoded once; every caller gets its own copy.
  static TPixelBuffer master;
  static bool tried = false;
  if (!tried) {
    // Set before decoding, so nothing is retried: if even the grey panel cannot be allocated,
    // master stays empty and every later call returns false.
    tried = true;
    if (!LoadResourcePicture("JERR", master) || master.Width != kErrorWidth ||
        master.Height != kErrorHeight) {
      FreePixelBuffer(master);
      // A plain grey panel stands in should the resource ever fail to decode.
      if (AllocPixelBuffer(master, kErrorWidth, kErrorHeight, 10))
        FillRect(0, 0, kErrorWidth, master, 0x00C0C0C0u, kErrorHeight);
    }
  }
  buffer = TPixelBuffer{};
  if (master.Empty()) return false;
  // Each caller gets a separate allocation and must free it; master itself is never handed out.
  return DuplicateBuffer(master, buffer);
}

bool LoadPicture(const std::string& fileName, TPixelBuffer& buffer) {
  buffer = TPixelBuffer{};
  BeginLoad();
  const int type = PictureTypeIndex(fileName);
  g_lastInfo.TypeName = TypeNameOf(type);

  // Checked before the type, so a missing file of no known type also gets the error picture, while
  // an existing one reaches the final return false.
  if (!FileExists(fileName)) return UseErrorPicture(buffer, TLoadError::Missing);

  int depth = 0;
  if (type != 0 && PictureCache().Fetch(fileName, buffer, &depth)) {
    // The cache keeps the depth too, so the record describes the cached picture, not the last one.
    g_lastInfo.Width = buffer.Width;
    g_lastInfo.Height = buffer.Height;
    g_lastInfo.Depth = depth;
    return true;
  }

  // For type 0, ImageType returns its empty entry with kBuiltInPlugin, so the chain falls to the
  // last branch: an existing notes.txt leaves the buffer empty and returns false.
  const int plugin = ImageType(type).Plugin;
  // A plug-in registration wins over built-in decoding. JPEG arrives as kJpegType because
  // PictureTypeIndex folds the long spelling into it.
  if (type != 0 && plugin != kBuiltInPlugin) {
    if (!DecodeWithPlugin(plugin, fileName, buffer, &depth)) return UseErrorPicture(buffer);
  } else if (type == kBmpType) {
    if (!LoadBmp(fileName, buffer, &depth)) return UseErrorPicture(buffer);
  } else if (type == kJpegType) {
    if (!LoadJpeg(fileName, buffer, &depth)) return UseErrorPicture(buffer);
  } else {
    return false;
  }
  g_lastInfo.Depth = depth;
  g_lastInfo.Width = buffer.Width;
  g_lastInfo.Height = buffer.Height;
  // Only successful decodes are cached, together with their depth; error pictures never are.
  PictureCache().Insert(fileName, buffer, depth);
  return true;
}

bool LoadPictureForView(const std::string& fileName, TPixelBuffer& buffer, const TNeededSize& needed,
                        int* scale, bool cacheReduced, bool* fromCache) {
  // Defaults for every path, including the fallback to LoadPicture, which never reduces.
  if (scale) *scale = 1;
  if (fromCache) *fromCache = false;
  const int type = PictureTypeIndex(fileName);
  // Only built-in JPEG can decode reduced. Without a needed-size callback, for any other type, or
  // for a missing file, the ordinary full load runs and supplies the error picture.
  if (!needed || type != kJpegType || ImageType(type).Plugin != kBuiltInPlugin || !FileExists(fileName))
    return LoadPicture(fileName, buffer);
  buffer = TPixelBuffer{};
  BeginLoad();
  g_lastInfo.TypeName = TypeNameOf(type);

  // Asks needed for the size it wants at true size w × h and turns the pair into a JPEG
  // denominator, so the cache can judge whether a copy it holds at some scale suits this view.
  const TScaleAllowed allowed = [&needed](uint32_t w, uint32_t h) {
    uint32_t nw = w, nh = h;
    needed(w, h, nw, nh);
    return static_cast<int>(JpegScaleDenominator(w, h, nw, nh));
  };
  int depth = 0, got = 1;
  uint32_t trueW = 0, trueH = 0;
  bool taken = false;
  // trueW and trueH carry the file's full size, so the record reports the true size even for a
  // reduced buffer. taken means the cache handed its own copy over rather than a duplicate.
  if (PictureCache().FetchForView(fileName, allowed, buffer, &depth, &got, &trueW, &trueH, &taken)) {
    g_lastInfo.Width = trueW;
    g_lastInfo.Height = trueH;
    g_lastInfo.Depth = depth;
    if (scale) *scale = got;
    if (fromCache) *fromCache = !taken;
    return true;
  }

  TJpegDecodeOptions options;
  options.BestQuality = JpegBestQuality();
  options.NeededSize = needed;
  TJpegDecodeInfo info;
  if (!LoadJpegScaled(fileName, buffer, options, &info)) return UseErrorPicture(buffer);
  g_lastInfo.Depth = info.Depth;
  g_lastInfo.Width = info.TrueWidth;
  g_lastInfo.Height = info.TrueHeight;
  if (scale) *scale = info.Scale;
  // A full-size decode goes into the ordinary cache where LoadPicture finds it; a reduced one is
  // kept under its scale only when cacheReduced is set.
  if (info.Scale == 1)
    PictureCache().Insert(fileName, buffer, info.Depth);
  else if (cacheReduced)
    PictureCache().InsertScaled(fileName, buffer, info.Depth, info.Scale, info.TrueWidth, info.TrueHeight);
  return true;
}

bool CanDecodeOffThread(int type) { return type == kJpegType && ImageType(type).Plugin == kBuiltInPlugin; }

bool DecodePictureFile(const std::string& fileName, int type, bool bestQuality,
                       const std::atomic<bool>* cancel, TPixelBuffer& buffer, int* depth) {
  buffer = TPixelBuffer{};
  // Only the type is checked here; whether JPEG is built in is CanDecodeOffThread's question.
  // Nothing here touches g_lastInfo or the cache.
  if (type != kJpegType) return false;
  TJpegDecodeOptions options;
  options.BestQuality = bestQuality;
  options.Cancel = cancel;
  TJpegDecodeInfo info;
  if (!LoadJpegScaled(fileName, buffer, options, &info)) return false;
  if (depth) *depth = info.Depth;
  return true;
}

int SavePicture(const std::string& fileName, const TPixelBuffer& buffer, int saveType, bool askOptions) {
  g_lastSaveType = saveType;
  // The type is recorded even when rejected. Out-of-range indices and empty pictures fail with 1
  // before any writer runs.
  if (saveType < 1 || saveType > SaveTypeCount() || buffer.Empty()) return 1;
  const int plugin = SaveType(saveType).Plugin;
  try {
    if (plugin == kBuiltInPlugin) {
      if (saveType == kBmpSaveType) return WriteBmp24(fileName, buffer);
      if (saveType == kJpegSaveType) {
        // With options asked and a handler installed, the handler does the whole save and its
        // result is returned; otherwise the stored quality is used without asking.
        if (askOptions && g_jpegOptions) return g_jpegOptions(fileName, buffer);
        return SaveJpeg(fileName, buffer, g_jpegQuality);
      }
      return 1;
    }
    if (!g_pluginEncoder) return 1;
    return g_pluginEncoder(plugin, fileName, buffer, askOptions);
  } catch (...) {
    return 1;
  }
}

int LastSaveType() { return g_lastSaveType; }
