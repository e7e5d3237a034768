// TAVICompressor: writes an AVI file, one picture per frame, through FFmpeg (libavformat's AVI
// muxer, libavcodec's encoders, libswscale for the pixel format). The writer settings record
// chooses the size, the rate (frames per Scale seconds), the codec by its four-character code,
// the quality, the key-frame interval and the data rate.
//
//   TAVICompressor avi;
//   TAviSettings s; s.Width = 320; s.Height = 240; s.Codec = "MJPG"; s.AskOptions = false;
//   if (avi.Open("/videos/a.avi", s) == 0) {
//     for (...) avi.WriteFrame(frame);   // 320 × 240 pixel buffers
//     if (avi.Close() == 0) ...          // the file is complete and in place
//   }
//
// Codecs (AviCodecs lists those the FFmpeg build can encode): code 0 (empty Codec) or "DIB "
// uncompressed 24-bit rows (BI_RGB), "MJPG" Motion JPEG, "FFV1" lossless FFV1, "FMP4" (also
// "XVID", "DIVX", "DX50", "MP4V") MPEG-4 Visual, "H264" (also "X264", "AVC1") H.264 through
// libx264 or another software H.264 encoder. Without Compress the frames go uncompressed whatever
// the code. Quality 0..10000 sets the quantiser of MJPEG and MPEG-4 (10000 best) and the constant
// rate factor of H.264; with the data-rate flag of CompressFlags, BytesPerSecond becomes the mean
// bit rate of MPEG-4 and H.264 (MJPEG frames stand alone and keep to the quality); with the
// key-frame flag every KeyFrameEvery-th frame is a key frame. FFV1 and uncompressed are lossless.
//
// Safety: the file is written under a temporary name beside the target (platform::TReplacingFile)
// and takes the target's place only when Close succeeds; a cancelled, failed or abandoned run
// leaves an existing file as it was and no temporary file behind.
//
// Limits: width and height 1..kAviMaxSide (4:2:0 codecs need even sides); Rate and Scale above 0.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "imaging/pixel_buffer.h"

constexpr uint32_t kAviMaxSide = 8192;
// CompressFlags bits.
constexpr uint32_t kAviCompressKeyFrames = 4;
constexpr uint32_t kAviCompressDataRate = 2;

// The writer settings record; the values are the defaults set before each use.
struct TAviSettings {
  uint32_t Width = 0;
  uint32_t Height = 0;
  std::string Codec;  // four-character code; up to 7 characters kept, the first 4 used
  uint32_t Quality = 5000;
  uint32_t Rate = 18;
  uint32_t Scale = 1;
  std::string Name;  // stream name, up to 63 characters kept
  uint32_t KeyFrameEvery = 18;
  uint32_t BytesPerSecond = 153600;
  uint32_t CompressFlags = kAviCompressKeyFrames | kAviCompressDataRate;
  bool Compress = true;
  bool AskOptions = true;
};

// The four-character code of Codec: its first four characters, the first in the low byte; 0 for
// an empty Codec.
uint32_t AviCodecCode(const std::string& codec);

// One codec the options dialog offers.
struct TAviCodec {
  std::string FourCC;   // "" for uncompressed
  std::string Encoder;  // the FFmpeg encoder's name ("" for uncompressed)
  std::string Title;    // the encoder's own long name
};
// The offered codecs whose encoder this FFmpeg build has, uncompressed first.
std::vector<TAviCodec> AviCodecs();
// The encoder a code selects ("" uncompressed), or nothing (false) for a code no encoder serves.
bool AviEncoderOf(const std::string& codec, std::string& encoder);

// The options dialog: gets the settings to show, changes them, and returns false for cancel.
using TAviOptionsDialog = std::function<bool(TAviSettings& settings)>;

// Result codes of Open and Close.
constexpr int kAviOk = 0;
constexpr int kAviCancelled = -1;

class TAVICompressor {
 public:
  TAVICompressor();
  ~TAVICompressor();
  TAVICompressor(const TAVICompressor&) = delete;
  TAVICompressor& operator=(const TAVICompressor&) = delete;

  // 0 success, −1 cancelled in the options dialog (asked when settings.AskOptions is set and a
  // dialog is given), otherwise an error code (positive; AviErrorText tells it). Everything opened
  // is released on failure. A writer already open is closed (and its file dropped) first.
  int Open(const std::string& fileName, const TAviSettings& settings, const TAviOptionsDialog& dialog = {});
  // Encodes `frame` (Width × Height of the settings) as the next frame; false on failure (the
  // file is then dropped at Close).
  bool WriteFrame(const TPixelBuffer& frame);
  // Finishes the file and puts it in place: 0, or an error code (the target left as it was).
  // Without Open, 0.
  int Close();
  // Closes without writing anything: the target is left as it was.
  void Abandon();

  bool IsOpen() const;
  // The settings Open ended with (after the dialog).
  const TAviSettings& Settings() const { return settings_; }
  int64_t FramesWritten() const;
  // Samples and bytes of the last written frame.
  int64_t LastSamples() const;
  int64_t LastBytes() const;

  // Writers alive in the process.
  static int LiveWriters();

 private:
  struct TState;
  std::unique_ptr<TState> state_;
  TAviSettings settings_;
};

// A readable description of an error code of Open or Close.
std::string AviErrorText(int code);
