// orv_formats: the picture-formats plug-in. It reads PNG, GIF (first frame), TIFF (first page),
// WebP, PBM/PGM/PPM, ICO and XPM through Qt's image readers, TGA and PCX through its own decoders
// (plugins/formats/*.cpp), HEIF/HEIC and AVIF through libheif and JPEG XL through libjxl, both in the
// module orv_mod_formats.so loaded on the first such picture (plugins/formats/formats_module.h); it
// writes PNG, TIFF, WebP, PBM/PGM/PPM, ICO and XPM through Qt's writers. It uses the plug-in
// contract only: pictures arrive and leave as host bitmaps, which it resizes through their own
// resize entry.
//
// Options per written format (PNG compression, WebP quality, TIFF compression) are kept in the
// plug-in's own settings file and changed through Configure with "." + the extension.
#include <dlfcn.h>
#include <png.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QFormLayout>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QMessageBox>
#include <QSaveFile>
#include <QSettings>
#include <QSpinBox>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "plugins/formats/formats_module.h"
#include "plugins/formats/pcx_decoder.h"
#include "plugins/formats/tga_decoder.h"
#include "plugins/formats/whole_file.h"
#include "plugins/orv_plugin.h"


namespace {

const char kPluginName[] = "Picture formats (PNG, GIF, TIFF, WebP, TGA, PCX, HEIF, AVIF, JPEG XL)";

enum class TReader { Qt, Tga, Pcx, Heif, Jxl };

// One readable extension and who reads it.
struct TReadType {
  const char* Ext;  // upper case
  TReader Reader;
};

const TReadType kReadTypes[] = {
    {"PNG", TReader::Qt},    {"GIF", TReader::Qt},    {"TIF", TReader::Qt},    {"TIFF", TReader::Qt},
    {"WEBP", TReader::Qt},   {"PBM", TReader::Qt},    {"PGM", TReader::Qt},    {"PPM", TReader::Qt},
    {"PNM", TReader::Qt},    {"ICO", TReader::Qt},    {"XPM", TReader::Qt},    {"TGA", TReader::Tga},
    {"PCX", TReader::Pcx},
#ifdef ORV_FORMATS_HEIF
    {"HEIC", TReader::Heif}, {"HEIF", TReader::Heif}, {"AVIF", TReader::Heif},
#endif
#ifdef ORV_FORMATS_JXL
    {"JXL", TReader::Jxl},
#endif
};

// The open-dialog filters (a description, "|", the patterns).
const char* const kOpenFilters[] = {
    "PNG  (*.png)|*.png;",
    "GIF  (*.gif)|*.gif;",
    "TIFF  (*.tif)|*.tif;*.tiff;",
    "WebP  (*.webp)|*.webp;",
    "PBM/PGM/PPM  (*.pnm)|*.pbm;*.pgm;*.ppm;*.pnm;",
    "ICO  (*.ico)|*.ico;",
    "XPM  (*.xpm)|*.xpm;",
    "TGA  (*.tga)|*.tga;",
    "PCX  (*.pcx)|*.pcx;",
#ifdef ORV_FORMATS_HEIF
    "HEIF/AVIF  (*.heic)|*.heic;*.heif;*.avif;",
#endif
#ifdef ORV_FORMATS_JXL
    "JPEG XL  (*.jxl)|*.jxl;",
#endif
};

// One writable format: its save filter, its extension and Qt's writer name.
struct TSaveType {
  const char* Filter;
  const char* Ext;
  const char* QtFormat;
};

const TSaveType kSaveTypes[] = {
    {"PNG  (*.png)|*.png;", "png", "png"},      {"TIFF  (*.tif)|*.tif;*.tiff;", "tif", "tiff"},
    {"WebP  (*.webp)|*.webp;", "webp", "webp"}, {"PPM  (*.ppm)|*.ppm;", "ppm", "ppm"},
    {"PGM  (*.pgm)|*.pgm;", "pgm", "pgm"},      {"PBM  (*.pbm)|*.pbm;", "pbm", "pbm"},
    {"ICO  (*.ico)|*.ico;", "ico", "ico"},      {"XPM  (*.xpm)|*.xpm;", "xpm", "xpm"},
};

std::string ShortText(const unsigned char* s) {
  return s ? std::string(reinterpret_cast<const char*>(s + 1), s[0]) : "";
}

std::string UpperExtension(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  const size_t dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  std::string ext = path.substr(dot + 1);
  for (char& c : ext)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return ext;
}

const TSaveType* SaveTypeOf(const std::string& upperExt) {
  std::string ext = upperExt;
  for (char& c : ext)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  if (ext == "tiff") ext = "tif";
  for (const TSaveType& t : kSaveTypes)
    if (ext == t.Ext) return &t;
  return nullptr;
}

// ----- options

QSettings& Options() {
  static QSettings settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("orvane"),
                            QStringLiteral("orv_formats"));
  return settings;
}

int PngCompression() {
  return std::clamp(Options().value(QStringLiteral("png/compression"), 6).toInt(), 0, 9);
}
int WebpQuality() { return std::clamp(Options().value(QStringLiteral("webp/quality"), 90).toInt(), 1, 100); }
// Qt's TIFF writer: 0 none, 1 LZW.
int TiffCompression() {
  return std::clamp(Options().value(QStringLiteral("tiff/compression"), 1).toInt(), 0, 1);
}

// The options dialog of one written format ("PNG", "WEBP", "TIF"/"TIFF"), or of all three for an
// empty `ext`; false when the format has none.
bool ShowFormatOptions(const std::string& ext) {
  const bool all = ext.empty();
  const bool png = all || ext == "PNG", webp = all || ext == "WEBP",
             tiff = all || ext == "TIF" || ext == "TIFF";
  if (!png && !webp && !tiff) return false;
  QDialog dialog(QApplication::activeWindow());
  dialog.setObjectName(QStringLiteral("FormatOptions"));
  dialog.setWindowTitle(all ? QString::fromLatin1(kPluginName) : QString::fromStdString(ext));
  auto* layout = new QFormLayout(&dialog);
  QSpinBox* pngSpin = nullptr;
  QSpinBox* webpSpin = nullptr;
  QComboBox* tiffCombo = nullptr;
  if (png) {
    pngSpin = new QSpinBox(&dialog);
    pngSpin->setObjectName(QStringLiteral("PngCompression"));
    pngSpin->setRange(0, 9);
    pngSpin->setValue(PngCompression());
    layout->addRow(QStringLiteral("PNG compression (0..9)"), pngSpin);
  }
  if (webp) {
    webpSpin = new QSpinBox(&dialog);
    webpSpin->setObjectName(QStringLiteral("WebpQuality"));
    webpSpin->setRange(1, 100);
    webpSpin->setValue(WebpQuality());
    layout->addRow(QStringLiteral("WebP quality (1..100, 100 lossless)"), webpSpin);
  }
  if (tiff) {
    tiffCombo = new QComboBox(&dialog);
    tiffCombo->setObjectName(QStringLiteral("TiffCompression"));
    tiffCombo->addItems({QStringLiteral("None"), QStringLiteral("LZW")});
    tiffCombo->setCurrentIndex(TiffCompression());
    layout->addRow(QStringLiteral("TIFF compression"), tiffCombo);
  }
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  layout->addRow(buttons);
  if (dialog.exec() != QDialog::Accepted) return true;
  if (pngSpin) Options().setValue(QStringLiteral("png/compression"), pngSpin->value());
  if (webpSpin) Options().setValue(QStringLiteral("webp/quality"), webpSpin->value());
  if (tiffCombo) Options().setValue(QStringLiteral("tiff/compression"), tiffCombo->currentIndex());
  Options().sync();
  return true;
}

// ----- reading

// The largest picture read, in pixels: what Qt's readers allow, and never a side above 65535.
uint64_t MaxPixels() {
  const int mb = QImageReader::allocationLimit();
  return mb > 0 ? uint64_t(mb) * 1024 * 1024 / 4 : kDefaultMaxRasterPixels;
}

QImage FromRaster(TRasterPicture& picture) {
  QImage image(static_cast<int>(picture.Width), static_cast<int>(picture.Height), QImage::Format_ARGB32);
  if (image.isNull()) return {};
  for (uint32_t y = 0; y < picture.Height; ++y)
    std::memcpy(image.scanLine(static_cast<int>(y)), picture.Pixels.data() + size_t{y} * picture.Width,
                size_t{picture.Width} * 4);
  return picture.HasAlpha ? image : image.convertToFormat(QImage::Format_RGB32);
}

QImage ReadOwn(const QString& path, TReader reader, int& depth) {
  std::vector<uint8_t> bytes;
  if (!ReadWholeFile(path, bytes)) return {};
  TRasterPicture picture;
  const bool ok = reader == TReader::Tga ? DecodeTga(bytes.data(), bytes.size(), picture, MaxPixels())
                                         : DecodePcx(bytes.data(), bytes.size(), picture, MaxPixels());
  if (!ok) return {};
  depth = picture.Depth;
  return FromRaster(picture);
}

#if defined(ORV_FORMATS_HEIF) || defined(ORV_FORMATS_JXL)
// The module with the HEIF/AVIF and JPEG XL readers, loaded on the first such picture and kept:
// the process's own entry first (a program linked with the module), else orv_mod_formats.so in the
// program folder, the folder above Plugins/ where this library lies. Null when it cannot be loaded
// (the picture is then not read, as any unreadable file).
const TFormatsModule* FormatsModule() {
  static const TFormatsModule* const table = []() -> const TFormatsModule* {
    void* entry = dlsym(RTLD_DEFAULT, kFormatsModuleEntry);
    if (!entry) {
      Dl_info self{};
      if (!dladdr(reinterpret_cast<void*>(&MaxPixels), &self) || !self.dli_fname) return nullptr;
      std::string folder = self.dli_fname;
      folder.erase(folder.find_last_of('/') + 1);
      void* library = dlopen((folder + "../" + kFormatsModuleFile).c_str(), RTLD_NOW | RTLD_LOCAL);
      if (!library) {
        std::fprintf(stderr, "orv_formats: %s\n", dlerror());
        return nullptr;
      }
      entry = dlsym(library, kFormatsModuleEntry);  // the library stays loaded for the run
    }
    const TFormatsModule* t = entry ? reinterpret_cast<TFormatsModuleEntry>(entry)() : nullptr;
    return t && t->Version == kFormatsModuleVersion ? t : nullptr;
  }();
  return table;
}
#endif

#ifdef ORV_FORMATS_HEIF
QImage ReadHeif(const QString& path, int& depth) {
  const TFormatsModule* module = FormatsModule();
  return module && module->ReadHeif ? module->ReadHeif(path, MaxPixels(), depth) : QImage();
}
#endif

#ifdef ORV_FORMATS_JXL
QImage ReadJxl(const QString& path, int& depth) {
  const TFormatsModule* module = FormatsModule();
  return module && module->ReadJxl ? module->ReadJxl(path, MaxPixels(), depth) : QImage();
}
#endif

// True for a PNG of 16 bits a channel. Qt's reader leaves the pixels of such a file undefined when it
// has a tRNS chunk (they change from one read to the next), so these files are read by libpng.
bool IsSixteenBitPng(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return false;
  const QByteArray head = file.read(25);
  return head.size() == 25 && head.startsWith("\x89PNG\r\n\x1a\n") && head.mid(12, 4) == "IHDR" &&
         static_cast<uint8_t>(head[24]) == 16;
}

struct TPngRead {
  png_structp png = nullptr;
  png_infop info = nullptr;
  FILE* file = nullptr;
  ~TPngRead() {
    if (png) png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    if (file) std::fclose(file);
  }
};

// A 16-bit PNG as 8-bit ARGB: tRNS becomes alpha, channels are scaled with rounding, the file's
// gamma is left alone (as Qt's reader does).
QImage ReadPngWithLibpng(const QString& path, int& depth) {
  TPngRead r;
  r.file = std::fopen(QFile::encodeName(path).constData(), "rb");
  if (!r.file) return {};
  r.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!r.png) return {};
  r.info = png_create_info_struct(r.png);
  if (!r.info) return {};
  QImage image;
  if (setjmp(png_jmpbuf(r.png))) return {};  // libpng reports every error by jumping here
  png_init_io(r.png, r.file);
  png_read_info(r.png, r.info);
  const png_uint_32 w = png_get_image_width(r.png, r.info), h = png_get_image_height(r.png, r.info);
  if (w < 1 || h < 1 || w > 65535 || h > 65535 || uint64_t{w} * h > MaxPixels()) return {};
  const int colourType = png_get_color_type(r.png, r.info);
  const bool alpha =
      (colourType & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(r.png, r.info, PNG_INFO_tRNS) != 0;
  png_set_scale_16(r.png);
  png_set_expand(r.png);  // palette to RGB, low grey depths to 8 bits, tRNS to alpha
  png_set_gray_to_rgb(r.png);
  png_set_bgr(r.png);
  if (!alpha) png_set_filler(r.png, 0xFF, PNG_FILLER_AFTER);
  png_set_interlace_handling(r.png);
  png_read_update_info(r.png, r.info);
  if (png_get_rowbytes(r.png, r.info) != size_t{w} * 4) return {};
  image = QImage(int(w), int(h), QImage::Format_ARGB32);
  if (image.isNull()) return {};
  std::vector<png_bytep> rows(h);
  for (png_uint_32 y = 0; y < h; ++y) rows[y] = image.scanLine(int(y));
  png_read_image(r.png, rows.data());
  png_read_end(r.png, nullptr);
  depth = alpha ? 32 : 24;
  return alpha ? image : image.convertToFormat(QImage::Format_RGB32);
}

QImage ReadWithQt(const QString& path, int& depth) {
  if (IsSixteenBitPng(path)) return ReadPngWithLibpng(path, depth);
  QImageReader reader(path);
  reader.setAutoTransform(true);  // an orientation tag turns the picture upright
  reader.setDecideFormatFromContent(true);
  QImage image;
  if (!reader.read(&image)) return {};
  depth = image.depth();
  if (image.format() == QImage::Format_Mono || image.format() == QImage::Format_MonoLSB)
    image = image.convertToFormat(QImage::Format_Indexed8);
  if (image.format() == QImage::Format_Indexed8)
    depth = image.colorCount() <= 2 ? 1 : image.colorCount() <= 16 ? 4 : 8;
  return image;
}

// The picture of `path`, or a null image when it cannot be read.
QImage ReadPicture(const QString& path, int& depth) {
  const std::string ext = UpperExtension(path.toStdString());
  TReader reader = TReader::Qt;
  bool known = false;
  for (const TReadType& t : kReadTypes)
    if (ext == t.Ext) reader = t.Reader, known = true;
  if (!known) return {};
  switch (reader) {
    case TReader::Tga:
    case TReader::Pcx:
      return ReadOwn(path, reader, depth);
#ifdef ORV_FORMATS_HEIF
    case TReader::Heif:
      return ReadHeif(path, depth);
#endif
#ifdef ORV_FORMATS_JXL
    case TReader::Jxl:
      return ReadJxl(path, depth);
#endif
    default:
      return ReadWithQt(path, depth);
  }
}

uint8_t Over(uint32_t channel, uint32_t alpha, uint32_t background) {
  return static_cast<uint8_t>((channel * alpha + background * (255 - alpha) + 127) / 255);
}

// Writes `image` into the host's bitmap: 24 bits, or 32 (fourth byte 0) for a picture with an
// alpha channel, which is shown over white; 8 or 1 bits with a palette for an opaque palette
// picture. The bitmap keeps its 0 × 0 size when the host has no memory for it.
void FillBitmap(const QImage& source, int depth, OrvBitmap* bitmap) {
  const int w = source.width(), h = source.height();
  if (w < 1 || h < 1 || w > 65535 || h > 65535 || !bitmap->resize) return;
  const bool alpha = source.hasAlphaChannel();
  if (!alpha && source.format() == QImage::Format_Indexed8 && (depth == 1 || depth == 4 || depth == 8) &&
      source.colorCount() <= (1 << depth)) {
    // A palette picture keeps its depth: indices packed first pixel in the high bits.
    if (bitmap->resize(bitmap, w, h, depth) != 1) return;
    const QList<QRgb> table = source.colorTable();
    for (int i = 0; i < bitmap->palette_count && i < table.size(); ++i)
      bitmap->palette[i] = table[i] & 0xFFFFFFu;
    const int perByte = 8 / depth;
    for (int y = 0; y < h; ++y) {
      const uchar* src = source.constScanLine(y);
      uint8_t* dst = bitmap->pixels + size_t(y) * size_t(bitmap->stride);
      for (int x = 0; x < w; ++x)
        dst[x / perByte] |=
            static_cast<uint8_t>((src[x] & ((1 << depth) - 1)) << (8 - depth * (x % perByte + 1)));
    }
    return;
  }
  const QImage image = source.convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  if (image.isNull() || bitmap->resize(bitmap, w, h, alpha ? 32 : 24) != 1) return;
  for (int y = 0; y < h; ++y) {
    const auto* src = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    uint8_t* dst = bitmap->pixels + size_t(y) * size_t(bitmap->stride);
    for (int x = 0; x < w; ++x) {
      const QRgb c = src[x];
      const uint32_t a = alpha ? uint32_t(qAlpha(c)) : 255u;
      dst[0] = Over(uint32_t(qBlue(c)), a, 255);
      dst[1] = Over(uint32_t(qGreen(c)), a, 255);
      dst[2] = Over(uint32_t(qRed(c)), a, 255);
      if (alpha) {
        dst[3] = 0;
        dst += 4;
      } else {
        dst += 3;
      }
    }
  }
}

// ----- writing

// The host bitmap as an opaque picture; null when the bitmap is malformed.
QImage FromBitmap(const OrvBitmap& bitmap) {
  const int w = bitmap.width, h = bitmap.height, bits = bitmap.bits_per_pixel;
  if (w < 1 || h < 1 || !bitmap.pixels || (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32))
    return {};
  if (int64_t{bitmap.stride} < (int64_t{w} * bits + 7) / 8) return {};
  if (bits < 24 && (!bitmap.palette || bitmap.palette_count < 1)) return {};
  QImage image(w, h, QImage::Format_RGB32);
  if (image.isNull()) return {};
  for (int y = 0; y < h; ++y) {
    const uint8_t* row = bitmap.pixels + size_t(y) * size_t(bitmap.stride);
    auto* dst = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < w; ++x) {
      if (bits >= 24) {
        const uint8_t* p = row + size_t(x) * size_t(bits / 8);
        dst[x] = qRgb(p[2], p[1], p[0]);
      } else {
        const int perByte = 8 / bits;
        const int shift = 8 - bits * (x % perByte + 1);
        const int index = (row[x / perByte] >> shift) & ((1 << bits) - 1);
        dst[x] = index < bitmap.palette_count ? (bitmap.palette[index] | 0xFF000000u) : 0xFF000000u;
      }
    }
  }
  return image;
}

// Saves through a temporary file that replaces the target only when everything was written.
int WritePicture(const QString& path, const QImage& picture, const TSaveType& type) {
  QImage image = picture;
  if (std::strcmp(type.QtFormat, "pgm") == 0) image = image.convertToFormat(QImage::Format_Grayscale8);
  if (std::strcmp(type.QtFormat, "pbm") == 0)
    image = image.convertToFormat(QImage::Format_Mono, Qt::MonoOnly | Qt::ThresholdDither);
  if (std::strcmp(type.QtFormat, "ico") == 0 && (image.width() > 256 || image.height() > 256))
    return 2;  // an icon holds at most 256 × 256
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return 3;
  QImageWriter writer(&file, type.QtFormat);
  // Qt's PNG writer takes its zlib level from the quality: level = (100 − quality) × 9 / 91.
  if (std::strcmp(type.QtFormat, "png") == 0) writer.setQuality(100 - (PngCompression() * 91 + 8) / 9);
  if (std::strcmp(type.QtFormat, "webp") == 0) writer.setQuality(WebpQuality());
  if (std::strcmp(type.QtFormat, "tiff") == 0) writer.setCompression(TiffCompression());
  if (!writer.write(image)) {
    file.cancelWriting();
    return 4;
  }
  return file.commit() ? 0 : 5;
}

template <typename T, size_t N>
constexpr int CountOf(const T (&)[N]) {
  return static_cast<int>(N);
}

}  // namespace

extern "C" {

ORV_PLUGIN_EXPORT void GetInfo(unsigned char* name, uint32_t* version, uint32_t* capabilities) {
  if (!version) return;
  *version = ORV_PLUGIN_ACCEPT;
  if (capabilities) *capabilities = ORV_CAP_PICTURE_FORMATS;
  if (name) OrvPutShortCString(name, kPluginName);
}

ORV_PLUGIN_EXPORT void Configure(const unsigned char* text) {
  const std::string argument = ShortText(text);
  if (argument == "i" || argument == "I") {
    QString readers;
    for (const TReadType& t : kReadTypes) readers += QString::fromLatin1(t.Ext) + ' ';
    QMessageBox::information(QApplication::activeWindow(), QString::fromLatin1(kPluginName),
                             QStringLiteral("Reads: %1").arg(readers.trimmed()));
    return;
  }
  if (argument.size() > 1 && argument[0] == '.') {
    ShowFormatOptions(UpperExtension(argument));
    return;
  }
  if (argument.empty()) ShowFormatOptions("");
  // Otherwise the plug-in's folder at load: nothing to set up.
}

ORV_PLUGIN_EXPORT void ReadExt(unsigned char* extensions) {
  if (!extensions) return;
  std::string list;
  for (const TReadType& t : kReadTypes) {
    if (!list.empty()) list += ',';
    list += t.Ext;
  }
  OrvPutShortString(extensions, list.data(), list.size());
}

ORV_PLUGIN_EXPORT void OpenFilter(unsigned char* filter, int32_t index, uint16_t* count) {
  if (!filter) return;
  if (count) *count = static_cast<uint16_t>(CountOf(kOpenFilters));
  if (index >= 1 && index <= CountOf(kOpenFilters)) {
    OrvPutShortCString(filter, kOpenFilters[index - 1]);
  } else if (index == CountOf(kOpenFilters) + 1) {
    std::string patterns;
    for (const char* f : kOpenFilters) patterns += std::strchr(f, '|') + 1;
    OrvPutShortString(filter, patterns.data(), patterns.size());
  } else {
    OrvPutShortCString(filter, "");
  }
}

ORV_PLUGIN_EXPORT void SaveFormat(unsigned char* filter, int32_t index, uint16_t* count,
                                  unsigned char* extension, int32_t extensionSize) {
  if (!filter) return;
  if (count) *count = static_cast<uint16_t>(CountOf(kSaveTypes));
  const char* ext = "";
  if (index >= 1 && index <= CountOf(kSaveTypes)) {
    OrvPutShortCString(filter, kSaveTypes[index - 1].Filter);
    ext = kSaveTypes[index - 1].Ext;
  } else if (index == CountOf(kSaveTypes) + 1) {
    std::string patterns;
    for (const TSaveType& t : kSaveTypes) patterns += std::strchr(t.Filter, '|') + 1;
    OrvPutShortString(filter, patterns.data(), patterns.size());
  } else {
    OrvPutShortCString(filter, "");
  }
  if (extension && extensionSize >= 1) {
    const size_t room = static_cast<size_t>(std::min(extensionSize - 1, 255));
    OrvPutShortString(extension, ext, std::min(std::strlen(ext), room));
  }
}

ORV_PLUGIN_EXPORT void LoadPic(const unsigned char* path, OrvBitmap* bitmap) {
  if (!path || !bitmap) return;
  try {
    int depth = 24;
    const QImage image = ReadPicture(QString::fromStdString(ShortText(path)), depth);
    if (!image.isNull()) FillBitmap(image, depth, bitmap);
  } catch (...) {
    // Nothing crosses the boundary: the bitmap stays as it was (empty), which the host reports.
  }
}

ORV_PLUGIN_EXPORT int32_t SavePic(const unsigned char* path, OrvBitmap* bitmap, int32_t) {
  if (!path || !bitmap) return 1;
  try {
    const std::string file = ShortText(path);
    const TSaveType* type = SaveTypeOf(UpperExtension(file));
    if (!type) return 1;
    const QImage image = FromBitmap(*bitmap);
    if (image.isNull()) return 1;
    return WritePicture(QString::fromStdString(file), image, *type);
  } catch (...) {
    return 1;
  }
}

}  // extern "C"
