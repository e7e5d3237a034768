// The nine exports of the text-reader plug-in orv_text (see plugins/orv_plugin.h). The library
// carries its own copy of the language table, the settings access and the window services, so
// its texts and state never mix with the program's.
#include <QApplication>
#include <QColor>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLocale>
#include <QPainter>
#include <cstring>
#include <string>

#include "imaging/picture_io.h"
#include "platform/message_box.h"
#include "platform/registry.h"
#include "platform/system.h"
#include "plugins/orv_plugin.h"
#include "services/ui/language_dialog.h"
#include "services/language.h"
#include "services/texture_tint.h"
#include "services/ui/window_services.h"
#include "textreader/reader_config.h"
#include "textreader/ui/page_view.h"
#include "textreader/ui/reader_tools.h"
#include "textreader/ui/reader_window.h"
#include "textreader/ui/scheme_dialog.h"
#include "textreader/ui/speech_controller.h"

namespace {

// Per-library state shared by all the exports. Configure sets initialised and OnCloseDll clears
// it. icon.pixels points into iconPixels, which owns that memory.
struct TLibraryState {
  bool initialised = false;
  QString folder;
  bool cyrillic = false;
  QString areaSuffix;  // " (Rus/Eng)" or " (English)", for the analysis and contents captions
  // putInfo holds the first two values from PutInfo; services is filled by ReciveProcMap.
  uint32_t putInfo[2] = {0, 0};
  OrvServiceFn services[ORV_SERVICE_COUNT] = {};
  OrvBitmap icon{};
  std::vector<uint8_t> iconPixels;
};

TLibraryState& State() {
  static TLibraryState state;
  return state;
}

// The first byte is the length and the characters follow it, so {3, 'a', 'b', 'c'} gives "abc" and
// at most 255 characters are read.
std::string ShortText(const unsigned char* s) {
  return std::string(reinterpret_cast<const char*>(s + 1), s[0]);
}

uint16_t LanguageId(const QLocale& locale) {
  switch (locale.language()) {
    case QLocale::Russian:
      return 0x0419;
    case QLocale::Ukrainian:
      return 0x0422;
    case QLocale::Belarusian:
      return 0x0423;
    case QLocale::English:
      return 0x0409;
    default:
      // Any other language gives 0.
      return 0;
  }
}

// The icon "mainicon": a small open book, drawn once.
void MakeIcon() {
  TLibraryState& s = State();
  // The image is drawn only once; later calls reuse the cached pixels.
  if (!s.iconPixels.empty()) return;
  QImage image(32, 32, QImage::Format_RGB32);
  image.fill(QColor(0xF0, 0xF0, 0xF0));
  QPainter p(&image);
  p.setPen(QColor(0x30, 0x30, 0x60));
  p.setBrush(QColor(0xFF, 0xFF, 0xF0));
  p.drawRect(3, 6, 12, 20);
  p.drawRect(16, 6, 12, 20);
  for (int y = 10; y < 24; y += 3) {
    p.drawLine(5, y, 13, y);
    p.drawLine(18, y, 26, y);
  }
  p.end();
  // The pixels are copied out so they outlive the local QImage. Each of the 32 rows is 128 bytes
  // (32 pixels of 4 bytes), read through constScanLine so the image's own row layout does not
  // matter.
  s.iconPixels.resize(32 * 32 * 4);
  for (int y = 0; y < 32; ++y) std::memcpy(s.iconPixels.data() + y * 128, image.constScanLine(y), 128);
  s.icon.width = 32;
  s.icon.height = 32;
  s.icon.bits_per_pixel = 32;
  s.icon.stride = 128;
  s.icon.pixels = s.iconPixels.data();
}

// The J1 texture tinted to the button face, for the dialog backdrops.
void MakeTexture() {
  TPixelBuffer j1;
  // If the resource is missing or empty, SetTintedTexture is not called at all.
  if (!LoadResourcePicture("J1", j1) || j1.Empty()) return;
  QImage image(static_cast<int>(j1.Width), static_cast<int>(j1.Height), QImage::Format_RGB32);
  const QColor face = QApplication::palette().color(QPalette::Button);
  for (uint32_t y = 0; y < j1.Height; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(image.scanLine(static_cast<int>(y)));
    std::memcpy(row, PixelRow(j1, static_cast<int32_t>(y)), j1.Width * 4);
    TintPixels(row, j1.Width, static_cast<uint8_t>(face.red()), static_cast<uint8_t>(face.green()),
               static_cast<uint8_t>(face.blue()));
    // After tinting, the alpha byte is forced to opaque.
    for (uint32_t x = 0; x < j1.Width; ++x) row[x] |= 0xFF000000u;
  }
  FreePixelBuffer(j1);
  SetTintedTexture(image);
}

void LoadReaderLanguages() {
  // The base file is always loaded first; the stored choice is loaded after it, and only when that
  // path still names an existing file.
  LanguageTable().Clear();
  LoadLanguageFile((State().folder + QStringLiteral("RUV_Russian.lng")).toStdString());
  const std::string chosen = platform::Registry::Current().ReadString(kReaderKey, kReaderLanguageValue);
  if (!chosen.empty() && QFileInfo::exists(QString::fromStdString(chosen))) LoadLanguageFile(chosen);
}

bool ChooseColourThroughHost(uint32_t& colour) {
  const OrvServiceFn entry = State().services[ORV_SVC_CHOOSE_COLOUR];
  // Without the host service this returns false and leaves `colour` unchanged.
  if (!entry) return false;
  uint32_t value = colour;
  const auto choose = reinterpret_cast<OrvSvcChooseColour>(entry);
  // A zero low byte in the result means nothing was chosen; only otherwise is `colour`
  // overwritten.
  if ((choose(&value, 1) & 0xFF) == 0) return false;
  colour = value;
  return true;
}

// File → Language (Alt+L): the reader's own files in its folder; the choice is stored as
// Langv12363 and applied to the window at once.
void ChooseReaderLanguage(TFormM& form) {
  TLanguageChoice choice;
  choice.Folder = State().folder;
  choice.Title = QStringLiteral("ORV Text Reader  -  Select Language");
  choice.BaseFile = QStringLiteral("RUV_Russian.lng");
  choice.ChosenPath =
      QString::fromStdString(platform::Registry::Current().ReadString(kReaderKey, kReaderLanguageValue));
  choice.TitleText = 11;
  choice.Choose = [&form](const QString& path) {
    // The path must be written before LoadReaderLanguages, because that function reads the choice
    // back from the registry.
    platform::Registry::Current().WriteString(kReaderKey, kReaderLanguageValue, path.toStdString());
    LoadReaderLanguages();
    ApplyLanguageToForm(&form);
    form.RefreshTitle();
  };
  TFormSLng dialog(choice, &form);
  dialog.exec();
}

void RunWindow(TFormM& form) {
  form.Language1->setVisible(true);
  // The language action is connected before exec, which blocks until the window closes.
  QObject::connect(form.Language1, &QAction::triggered, &form, [&form] { ChooseReaderLanguage(form); });
  form.Page->setAttribute(Qt::WA_OpaquePaintEvent);
  form.Page->SetColours(QColor(255, 255, 255), form.Page->TextColour());
  form.exec();
}

}  // namespace

extern "C" {

ORV_PLUGIN_EXPORT void GetInfo(unsigned char* name, uint32_t* version, uint32_t* kind) {
  if (!version) return;
  // An older host is shown a message and declined by setting *version to 0. A null version pointer
  // makes the call do nothing.
  if (*version < kOldestHost) {
    platform::MessageBox(nullptr, QString(),
                         QStringLiteral("Text Reader: Very old version of ORV!\r\nPlugin closed!"),
                         platform::MB_OK);
    *version = 0;
    return;
  }
  *version = ORV_PLUGIN_ACCEPT;
  if (kind) *kind = ORV_CAP_OPENS_FILES | ORV_CAP_MENU_COMMAND;
  if (name) OrvPutShortCString(name, kPluginName);
}

ORV_PLUGIN_EXPORT void Configure(const unsigned char* text) {
  const std::string argument = text ? ShortText(text) : std::string();
  // After the information is shown, the argument is still tried as a folder below; when it names
  // no directory, the call simply returns.
  if (argument == "I" || argument == "i") ShowReaderInformation(QApplication::activeWindow());
  if (argument.empty()) {
    platform::Beep();
    return;
  }
  const QString folder = QString::fromStdString(argument);
  if (!QFileInfo(folder).isDir()) return;
  TLibraryState& s = State();
  // A trailing separator lets file names be appended directly, as LoadReaderLanguages does.
  s.folder = folder.endsWith('/') || folder.endsWith('\\') ? folder : folder + '/';
  SetProgramFolder(s.folder);
  MakeTexture();
  MakeIcon();
  // This must come after s.folder is set, because LoadReaderLanguages builds the base file's path
  // from it.
  LoadReaderLanguages();
  const QLocale system = QLocale::system();
  s.cyrillic = CyrillicArea(LanguageId(system), LanguageId(QLocale()));
  s.areaSuffix = s.cyrillic ? QStringLiteral(" (Rus/Eng)") : QStringLiteral(" (English)");
  SetReaderLanguageArea(s.cyrillic, s.areaSuffix);
  ReaderSearch().Text.clear();
  SetHostColourChooser(ChooseColourThroughHost);
  // The closing flag is reset here; OnCloseDll sets it again.
  SetReaderClosing(false);
  s.initialised = true;
}

ORV_PLUGIN_EXPORT const OrvBitmap* GetIco(uint32_t) {
  // The icon is drawn on demand, so this works even before Configure. The returned pointer refers
  // to static state and stays valid.
  MakeIcon();
  return &State().icon;
}

ORV_PLUGIN_EXPORT void ReciveProcMap(const OrvServiceFn* table, int32_t) {
  if (!table) return;
  // Exactly ORV_SERVICE_COUNT entries are copied, so the host's table must hold at least that
  // many.
  for (int i = 0; i < ORV_SERVICE_COUNT; ++i) State().services[i] = table[i];
}

ORV_PLUGIN_EXPORT void InRunExt(unsigned char* list) {
  if (!list) return;
  std::string d, e;
  // The two raw language entries are combined by RunExtensionList and returned to the host as a
  // length-prefixed string.
  LanguageTable().Raw(33, d);
  LanguageTable().Raw(34, e);
  const std::string text = RunExtensionList(d, e);
  OrvPutShortString(list, text.data(), text.size());
}

ORV_PLUGIN_EXPORT void Run(const unsigned char* path) {
  // A null or empty path opens an empty window instead of loading a file.
  const QString file = QString::fromStdString(path ? ShortText(path) : std::string());
  TFormM form;
  ApplyLanguageToForm(&form);
  form.HasDocument = false;
  form.Reader.FileName = file.toStdString();
  form.RefreshTitle();
  if (!file.isEmpty() && !form.OpenFile(file, false)) return;  // refused: nothing is shown
  RunWindow(form);
}

ORV_PLUGIN_EXPORT void Openmod(void) {
  TFormM form;
  ApplyLanguageToForm(&form);
  // The window starts blank, as StartBlank sets it up, instead of opening a file.
  form.StartBlank();
  RunWindow(form);
}

ORV_PLUGIN_EXPORT void OnCloseDll(void) {
  // This undoes Configure: the closing flag is set, the speech engines are destroyed, the chooser,
  // texture and language table are dropped, and the library is marked uninitialised.
  SetReaderClosing(true);
  TSpeechController::DestroyEngines();
  SetHostColourChooser(nullptr);
  SetTintedTexture(QImage());
  LanguageTable().Clear();
  State().initialised = false;
}

ORV_PLUGIN_EXPORT void PutInfo(uint32_t a, uint32_t b, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t*) {
  // Only the first two values are kept; the remaining arguments are ignored.
  State().putInfo[0] = a;
  State().putInfo[1] = b;
}

}  // extern "C"
