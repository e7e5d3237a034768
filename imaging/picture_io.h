// Loading and saving pictures by file name: type dispatch, the picture cache, the record of the
// last decoded picture and the error picture.
//
// LoadPicture reads BMP and JPEG itself and every other registered type through the plug-in
// decoder the host installs; an unreadable file of a known type becomes the error picture (224 ×
// 109), a file of no known type an empty buffer. A picture above the pixel limit
// (SetDecodedPixelLimit, imaging/decode_limits.h) is not decoded: it gives the error picture, and
// LastPictureInfo().Error says PixelLimit with the declared size, for the window to explain. SavePicture
// writes BMP and JPEG itself and other save types through the plug-in encoder. Saving never damages an
// existing file when it fails. All state here is process-wide and belongs to the UI thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "imaging/jpeg_codec.h"
#include "imaging/picture_types.h"
#include "imaging/pixel_buffer.h"

// Why LoadPicture gave the error picture.
enum class TLoadError {
  None,         // the picture was decoded (or came from the cache)
  Missing,      // the file does not exist
  Undecodable,  // unreadable, damaged, or declaring a size its data cannot describe
  PixelLimit,   // its declared size is above DecodedPixelLimit() (imaging/decode_limits.h): not decoded
};

struct TPictureInfo {
  uint32_t Width = 0;    // 0..65535
  uint32_t Height = 0;   // 0..65535
  int Depth = 0;         // bits per pixel of the file: 1, 4, 8, 15, 16, 24 or 32
  std::string TypeName;  // "bmp", "jpeg", a plug-in's extension, or an audio/video type
  TLoadError Error = TLoadError::None;
  // With PixelLimit: the size the file declares (Width and Height are the error picture's).
  uint64_t DeclaredWidth = 0;
  uint64_t DeclaredHeight = 0;
};

// The picture most recently decoded by LoadPicture (or LoadPictureForView), with the reason when
// it had to give the error picture.
TPictureInfo& LastPictureInfo();

// Decoder and encoder entries of the plug-in host. The decoder fills a new buffer (fourth byte 0)
// and the file's pixel format, and returns false when the plug-in failed; the encoder returns 0
// on success.
using TPluginDecoder = bool (*)(int plugin, const std::string& fileName, TPixelBuffer& out,
                                TPixelFormat& format);
using TPluginEncoder = int (*)(int plugin, const std::string& fileName, const TPixelBuffer& picture,
                               bool askOptions);
void SetPluginCodecs(TPluginDecoder decoder, TPluginEncoder encoder);
// Runs the installed plug-in decoder (false when none is installed or it failed); no cache.
bool DecodeWithPlugin(int plugin, const std::string& fileName, TPixelBuffer& out, int* depth);

// The JPEG options dialog, installed by the user interface: asked to save `picture` as a JPEG
// under `fileName`. Without it, saving with options uses the JpegQuality setting.
using TJpegOptionsHandler = int (*)(const std::string& fileName, const TPixelBuffer& picture);
void SetJpegOptionsHandler(TJpegOptionsHandler handler);

// The JPEG quality used when saving without asking (the settings' JpegQuality, default 75).
void SetJpegQuality(int quality);
int JpegQuality();

// Fills `buffer` with a new copy of the error picture (224 × 109). True unless out of memory.
bool ErrorPicture(TPixelBuffer& buffer);

// Loads a picture file into a new buffer and updates LastPictureInfo(). Returns false when the
// buffer is left empty (a file of no known type); the error picture counts as loaded.
bool LoadPicture(const std::string& fileName, TPixelBuffer& buffer);

// LoadPicture for a picture shown reduced: a JPEG is decoded at the largest reduction (1/2, 1/4,
// 1/8) that keeps both sides at or above what `needed` asks for its true size; other types load
// in full. LastPictureInfo() still reports the true size, depth and type. `scale` receives the
// reduction of the buffer (1 for a full picture); reduced pictures are cached under their scale
// and never given to LoadPicture, unless `cacheReduced` is false: a caller that decodes the full
// picture straight after (the viewer) would only pay for a copy that holds budget. `fromCache`
// tells whether the cache still has the picture given: false for one decoded from the file, and
// for a preview decoded ahead that the cache held for this view and handed over without a copy.
bool LoadPictureForView(const std::string& fileName, TPixelBuffer& buffer, const TNeededSize& needed,
                        int* scale, bool cacheReduced = true, bool* fromCache = nullptr);

// Full decoding without process-wide state, for a worker thread: true for the types that allows
// (built-in JPEG), which DecodePictureFile then decodes with the given quality, polling `cancel`.
bool CanDecodeOffThread(int type);
bool DecodePictureFile(const std::string& fileName, int type, bool bestQuality,
                       const std::atomic<bool>* cancel, TPixelBuffer& buffer, int* depth);

// Saves by save type index (1 BMP, 2 JPEG, then plug-in types): 0 on success, non-zero otherwise.
int SavePicture(const std::string& fileName, const TPixelBuffer& buffer, int saveType, bool askOptions);
// The save type last passed to SavePicture (0 before any).
int LastSaveType();

// Decodes a JPEG resource compiled into the program ("JERR", "J1") into a new buffer.
bool LoadResourcePicture(std::string_view name, TPixelBuffer& buffer);
