// orv_mod_formats: the HEIF/AVIF reader over libheif and the JPEG XL reader over libjxl, for the
// orv_formats plug-in (plugins/formats/formats_module.h).
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QString>
#include <cstdint>
#include <vector>

#include "plugins/formats/formats_module.h"
#include "plugins/formats/whole_file.h"

#ifdef ORV_FORMATS_HEIF
#include <libheif/heif.h>
#endif
#ifdef ORV_FORMATS_JXL
#include <jxl/decode.h>
#endif

namespace {

#ifdef ORV_FORMATS_HEIF
// Reads through libheif: the primary image's size is checked on its handle before anything is
// decoded, then it is decoded to interleaved 8-bit RGBA and copied into a QImage. Every path after
// the context is allocated ends in the shared release below. `depth` is written only when a
// picture is returned.
QImage ReadHeif(const QString& path, uint64_t maxPixels, int& depth) {
  const QByteArray file = QFile::encodeName(path);
  heif_context* context = heif_context_alloc();
  if (!context) return {};
  QImage result;
  heif_image_handle* handle = nullptr;
  heif_image* decoded = nullptr;
  // When either read fails, the function falls through to the releases with a null result.
  if (heif_context_read_from_file(context, file.constData(), nullptr).code == heif_error_Ok &&
      heif_context_get_primary_image_handle(context, &handle).code == heif_error_Ok) {
    const int w = heif_image_handle_get_width(handle), h = heif_image_handle_get_height(handle);
    const bool alpha = heif_image_handle_has_alpha_channel(handle) != 0;
    // The product is taken in 64 bits: 65535 × 65535 = 4294836225 would overflow an int.
    if (w >= 1 && h >= 1 && w <= 65535 && h <= 65535 && uint64_t(w) * uint64_t(h) <= maxPixels &&
        heif_decode_image(handle, &decoded, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, nullptr)
                .code == heif_error_Ok) {
      int stride = 0;
      const uint8_t* plane = heif_image_get_plane_readonly(decoded, heif_channel_interleaved, &stride);
      const int iw = heif_image_get_width(decoded, heif_channel_interleaved);
      const int ih = heif_image_get_height(decoded, heif_channel_interleaved);
      // The decoded plane's size is checked again, apart from the handle's size.
      if (plane && iw >= 1 && ih >= 1 && iw <= 65535 && ih <= 65535) {
        // copy() is needed because the wrapping QImage points into libheif's plane, which
        // heif_image_release frees below.
        result = QImage(plane, iw, ih, stride, QImage::Format_RGBA8888).copy();
        result = result.convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        depth = alpha ? 32 : 24;
      }
    }
  }
  if (decoded) heif_image_release(decoded);
  if (handle) heif_image_handle_release(handle);
  heif_context_free(context);
  return result;
}
#endif

#ifdef ORV_FORMATS_JXL
// Reads through libjxl. The whole file is handed over at once and the input is closed, so a
// truncated file ends the loop in the error branch. Basic info allocates `target`, the buffer
// request hands the decoder target's bits, and the full image converts it.
QImage ReadJxl(const QString& path, uint64_t maxPixels, int& depth) {
  std::vector<uint8_t> bytes;
  if (!ReadWholeFile(path, bytes)) return {};
  JxlDecoder* decoder = JxlDecoderCreate(nullptr);
  if (!decoder) return {};
  QImage result;
  QImage target;
  bool alpha = false;
  // Four 8-bit channels with no row alignment: this matches Format_RGBA8888, whose rows are 4 ×
  // width bytes.
  const JxlPixelFormat format{4, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
  bool ok = JxlDecoderSubscribeEvents(decoder, JXL_DEC_BASIC_INFO | JXL_DEC_FULL_IMAGE) == JXL_DEC_SUCCESS &&
            JxlDecoderSetInput(decoder, bytes.data(), bytes.size()) == JXL_DEC_SUCCESS;
  if (ok) JxlDecoderCloseInput(decoder);
  while (ok) {
    const JxlDecoderStatus status = JxlDecoderProcessInput(decoder);
    if (status == JXL_DEC_BASIC_INFO) {
      JxlBasicInfo info;
      if (JxlDecoderGetBasicInfo(decoder, &info) != JXL_DEC_SUCCESS) break;
      // The size after orientation (the decoder turns the picture upright).
      const uint32_t w = info.orientation > 4 ? info.ysize : info.xsize;
      const uint32_t h = info.orientation > 4 ? info.xsize : info.ysize;
      // These are the same limits as the HEIF reader.
      if (w < 1 || h < 1 || w > 65535 || h > 65535 || uint64_t{w} * h > maxPixels) break;
      alpha = info.alpha_bits > 0;
      target = QImage(static_cast<int>(w), static_cast<int>(h), QImage::Format_RGBA8888);
      if (target.isNull()) break;
    } else if (status == JXL_DEC_NEED_IMAGE_OUT_BUFFER) {
      size_t needed = 0;
      // A null target means no basic info came first. The decoder's buffer size must equal the
      // QImage's byte count exactly, or the buffer is not handed over.
      if (target.isNull() || JxlDecoderImageOutBufferSize(decoder, &format, &needed) != JXL_DEC_SUCCESS ||
          needed != size_t(target.sizeInBytes()) ||
          JxlDecoderSetImageOutBuffer(decoder, &format, target.bits(), needed) != JXL_DEC_SUCCESS)
        break;
    } else if (status == JXL_DEC_FULL_IMAGE) {
      result = target.convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
      depth = alpha ? 32 : 24;
      break;
    } else {
      break;  // an error, or the end of the input without a picture
    }
  }
  // This runs on every exit from the loop; `result` stays null unless the full image arrived.
  JxlDecoderDestroy(decoder);
  return result;
}
#endif

// A reader left out of the build is null in the table, and callers test for that.
const TFormatsModule kTable = {
    kFormatsModuleVersion,
#ifdef ORV_FORMATS_HEIF
    ReadHeif,
#else
    nullptr,
#endif
#ifdef ORV_FORMATS_JXL
    ReadJxl,
#else
    nullptr,
#endif
};

}  // namespace

// The C linkage and default visibility let dlsym find this entry by kFormatsModuleEntry. It
// returns the address of a static table that lives as long as the module stays loaded.
extern "C" __attribute__((visibility("default"))) const TFormatsModule* orv_formats_module() { return &kTable; }
