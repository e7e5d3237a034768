/*
 * Loads plug-in libraries with QLibrary, hands their exports to the plug-in table and ties the
 * table to the Qt windows: the plug-in menu, the open-with submenu, the viewer, the collection,
 * the comparison and the result preview. InstallPluginHost records the main window, creates the
 * open-with submenu and loads every library in the program's Plugins folder, in that order. It
 * then registers them, which also installs the file runner and the picture codecs. Plug-ins call
 * back through a table of service functions that FillServices builds once. Each service resets a
 * shared last-status value and may set it to 1 for a busy or open window or 2 for bad arguments.
 * UnloadPlugins reverses the loading.
 */
#include "plugins/ui/plugin_host.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QImage>
#include <QLibrary>
#include <QMainWindow>
#include <QMenu>
#include <QPixmap>
#include <algorithm>
#include <cstring>

#include "browser/file_kinds.h"
#include "browser/ui/viewer.h"
#include "imaging/picture_io.h"
#include "imaging/picture_types.h"
#include "plugins/host_bitmap.h"
#include "plugins/plugin_table.h"
#include "services/settings.h"
#include "services/ui/collection_access.h"
#include "services/ui/display_box.h"
#include "services/ui/window_services.h"
#include "tools/collection/collection.h"
#include "tools/collection/ui/collection_window.h"
#include "tools/compare/ui/compare_window.h"
#include "browser/ui/file_dialogs.h"
#include "browser/ui/settings_dialog.h"
#include "editor/ui/colour_dialog.h"
#include "editor/ui/result_window.h"
#include "services/ui/picture_dialogs.h"

namespace {

// The main window, which RunPlugin may hide while a plug-in runs; null before InstallPluginHost.
QMainWindow* g_frame = nullptr;
QMenu* OpenWithMenu(QMenu* popup);
// Status of the most recent service call, read back through the last-status service.
int32_t g_lastStatus = 0;

std::string S(const QString& s) { return s.toStdString(); }

// Returns null when the library lacks the symbol, which leaves that dllrec field null.
template <typename F>
F Resolve(QLibrary& library, const char* name) {
  return reinterpret_cast<F>(library.resolve(name));
}

// Copies the plug-in bitmap row by row into a 32-bit image. A null or unconvertible bitmap gives
// an empty icon.
QIcon IconOf(const OrvBitmap* icon) {
  if (!icon) return {};
  TPixelBuffer buffer;
  if (!BitmapToBuffer(*icon, buffer)) return {};
  QImage image(static_cast<int>(buffer.Width), static_cast<int>(buffer.Height), QImage::Format_RGB32);
  for (int y = 0; y < image.height(); ++y) {
    auto* row = reinterpret_cast<uint32_t*>(image.scanLine(y));
    // The top byte is forced to 0xFF so every pixel is opaque.
    for (int x = 0; x < image.width(); ++x) row[x] = PixelRow(buffer, y)[x] | 0xFF000000u;
  }
  FreePixelBuffer(buffer);
  return QIcon(QPixmap::fromImage(image));
}

// Registration callback. Each item goes before the current first one, so plug-ins registered as 1,
// 2, 3 are listed as 3, 2, 1. Triggering an item runs the plug-in with an empty path, which
// RunPlugin turns into Openmod.
void AddMenuItem(void* context, int number, const OrvBitmap* icon) {
  auto* menu = static_cast<QMenu*>(context);
  if (!menu) return;
  auto* item = new QAction(QString::fromStdString(Plugin(number).Name), menu);
  item->setData(number);
  item->setIcon(IconOf(icon));
  const QList<QAction*> actions = menu->actions();
  menu->insertAction(actions.isEmpty() ? nullptr : actions.first(), item);  // at the top
  QObject::connect(item, &QAction::triggered, menu, [number] { RunPlugin(number, QString()); });
  // The menu becomes visible and enabled once it holds any item.
  menu->menuAction()->setVisible(true);
  menu->menuAction()->setEnabled(true);
}

void RunForFile(int number, const std::string& path) { RunPlugin(number, QString::fromStdString(path)); }

// ----- picture codecs of picture-format plug-ins

bool DecodeThroughPlugin(int plugin, const std::string& fileName, TPixelBuffer& out, TPixelFormat& format) {
  // The host bitmap starts at 0x0 with 24 bits. A plug-in that leaves the width at 0 counts as a
  // failure, and any depth other than 1, 4, 8 or 32 is reported as 24-bit.
  dllrec& p = Plugin(plugin);
  if (!p.LoadPic) return false;
  OrvBitmap* bitmap = NewHostBitmap();
  HostResizeBitmap(bitmap, 0, 0, 24);
  const TShortString path(fileName);
  p.LoadPic(path.Data(), bitmap);
  const bool ok = bitmap->width >= 1 && BitmapToBuffer(*bitmap, out);
  if (ok) {
    switch (bitmap->bits_per_pixel) {
      case 1:
        format = TPixelFormat::Bits1;
        break;
      case 4:
        format = TPixelFormat::Bits4;
        break;
      case 8:
        format = TPixelFormat::Bits8;
        break;
      case 32:
        format = TPixelFormat::Bits32;
        break;
      default:
        format = TPixelFormat::Bits24;
    }
  }
  // Freed whether decoding succeeded or not.
  FreeHostBitmap(bitmap);
  return ok;
}

// Returns 1 when the plug-in has no SavePic or the picture cannot become a 24-bit bitmap;
// otherwise it returns SavePic's own result.
int EncodeThroughPlugin(int plugin, const std::string& fileName, const TPixelBuffer& picture,
                        bool askOptions) {
  dllrec& p = Plugin(plugin);
  if (!p.SavePic) return 1;
  OrvBitmap* bitmap = NewHostBitmap();
  int result = 1;
  if (BufferToBitmap(picture, *bitmap, 24)) {
    const TShortString path(fileName);
    result = p.SavePic(path.Data(), bitmap, askOptions ? 1 : 0);
  }
  FreeHostBitmap(bitmap);
  return result;
}

// ----- host services

int32_t Status(int32_t status) {
  // Records a status and returns it. A service can therefore write "return Status(2), 0" to set
  // the status and return a different value through the comma operator.
  g_lastStatus = status;
  return status;
}

int32_t SvcLastStatus() { return g_lastStatus; }

int32_t SvcLoadPicture(const unsigned char* path, OrvBitmap* bitmap) {
  // A null bitmap returns 0 and leaves the status at 0.
  g_lastStatus = 0;
  if (!bitmap) return 0;
  TPixelBuffer buffer;
  // An unreadable or empty picture is replaced by the error picture, so the plug-in still receives
  // a bitmap.
  if (!LoadPicture(FromShortString(path), buffer) || buffer.Empty()) ErrorPicture(buffer);
  const bool ok = BufferToBitmap(buffer, *bitmap, 24);
  FreePixelBuffer(buffer);
  return ok ? 1 : 0;
}

// Shared by both save services. Only bit 0 of flag is read, and it is passed on as a boolean.
int32_t SaveAsType(const unsigned char* path, OrvBitmap* bitmap, int32_t type, int32_t flag) {
  TPixelBuffer buffer;
  if (!bitmap || !BitmapToBuffer(*bitmap, buffer)) return 1;
  const int result = SavePicture(FromShortString(path), buffer, type, (flag & 1) != 0);
  FreePixelBuffer(buffer);
  return result;
}

int32_t SvcSaveByExtension(const unsigned char* path, OrvBitmap* bitmap, int32_t flag) {
  g_lastStatus = 0;
  const int type = SaveTypeIndex(FromShortString(path));
  // A path whose extension matches no save type sets status 2 and returns 1.
  if (type == 0) return Status(2), 1;
  return SaveAsType(path, bitmap, type, flag);
}

int32_t SvcSaveAsType(const unsigned char* path, OrvBitmap* bitmap, int32_t type, int32_t flag) {
  g_lastStatus = 0;
  // Type numbers are 1-based, as SaveType counts them.
  if (type < 1 || type > SaveTypeCount()) return Status(2), 1;
  return SaveAsType(path, bitmap, type, flag);
}

int32_t SvcShowPicture(const unsigned char* title, OrvBitmap* bitmap) {
  g_lastStatus = 0;
  // Status 1 when the viewer is already in use.
  if (ViewerBusy()) return Status(1);
  TPixelBuffer buffer;
  if (!bitmap || !BitmapToBuffer(*bitmap, buffer)) return Status(2);
  TFormPrev& viewer = FormPrev();
  viewer.First = viewer.Last = viewer.Current = 1;
  viewer.SourceMode = 2;
  const QString name = QString::fromStdString(FromShortString(title));
  // The lambda captures buffer by reference. That reference is only used while Execute runs, and
  // Source is cleared right after so no later call can reach it.
  viewer.Source = [&buffer, name](int, QString& fileName, TPixelBuffer& picture, bool& owned) {
    fileName = name;
    picture = buffer;
    // owned false leaves the buffer with this function, which frees it after Execute.
    owned = false;
  };
  viewer.Execute();
  viewer.Source = nullptr;
  FreePixelBuffer(buffer);
  return 0;
}

// Shows pictures first..last, asking the plug-in's callback for each one with a 255-byte name
// buffer. Returns the shown number when the viewer is accepted, otherwise -1.
int32_t SvcBrowsePictures(int32_t current, int32_t first, int32_t last, OrvBrowseCallback callback) {
  g_lastStatus = 0;
  if (ViewerBusy()) return Status(1), -1;
  if (!callback || first > last) return Status(2), -1;
  TFormPrev& viewer = FormPrev();
  viewer.First = first;
  viewer.Last = last;
  // current 9 with range 1..5 starts at 5.
  viewer.Current = std::clamp(current, first, last);
  viewer.SourceMode = 2;
  viewer.Source = [callback](int number, QString& fileName, TPixelBuffer& picture, bool& owned) {
    TShortString name;
    const OrvBitmap* bitmap = callback(number, name.Data(), 255);
    fileName = QString::fromStdString(name.Text());
    owned = bitmap && BitmapToBuffer(*bitmap, picture);
    // A missing or unconvertible bitmap shows the error picture, and the viewer gets ownership of
    // it.
    if (!owned) ErrorPicture(picture), owned = true;
  };
  const bool accepted = viewer.Execute();
  viewer.Source = nullptr;
  return accepted ? viewer.Current : -1;
}

// ----- the collection (10..13, 17, 18)

// Writes a name into a caller's short-string buffer of `size` bytes (the length byte included).
void PutName(const std::string& name, unsigned char* buffer, int32_t size) {
  if (!buffer || size < 1) return;
  // With size 4, at most 3 bytes of text fit, so "abcdef" is stored as "abc".
  OrvPutShortString(buffer, name.data(), std::min<size_t>(name.size(), static_cast<size_t>(size - 1)));
}

// Entry n's picture into a plug-in's bitmap: a picture entry's own, or its file loaded.
bool EntryToBitmap(int n, OrvBitmap* bitmap) {
  TPixelBuffer picture;
  bool owned = false;
  if (!bitmap || !GetCollPicture(n, picture, owned)) return false;
  const bool ok = !picture.Empty() && BufferToBitmap(picture, *bitmap, 24);
  // Only a picture GetCollPicture marked as owned is freed here.
  if (owned) FreePixelBuffer(picture);
  return ok;
}

int32_t SvcShowCollection() {
  g_lastStatus = 0;
  // Status 1 when the window is already open.
  if (CollectionWindowOpen()) return Status(1);
  OpenCollectionWindow();
  return 0;
}

int32_t SvcAddToCollection(const unsigned char* name, OrvBitmap* bitmap) {
  g_lastStatus = 0;
  TPixelBuffer buffer;
  if (!bitmap || !BitmapToBuffer(*bitmap, buffer)) return Status(2), 0;
  const bool added = AddPictureToCollection(buffer, true, QString::fromStdString(FromShortString(name)));
  FreePixelBuffer(buffer);
  return added ? 1 : 0;
}

int32_t SvcReplaceCollectionPicture(OrvBitmap* bitmap) {
  g_lastStatus = 0;
  // The window must be closed because the user picks the entry in it. A cancelled pick (n below 1)
  // returns 0 without a status.
  if (CollectionWindowOpen()) return Status(1), 0;
  TPixelBuffer buffer;
  if (!bitmap || !BitmapToBuffer(*bitmap, buffer)) return Status(2), 0;
  const int n = PickFromCollection();
  const bool replaced = n >= 1 && ReplaceCollEntryWithPicture(n, buffer);
  FreePixelBuffer(buffer);
  return replaced ? 1 : 0;
}

int32_t SvcPickFromCollection(OrvBitmap* bitmap, unsigned char* name, int32_t size) {
  g_lastStatus = 0;
  if (CollectionWindowOpen()) return Status(1), 0;
  const int n = PickFromCollection();
  if (n < 1 || !EntryToBitmap(n, bitmap)) return 0;
  PutName(CollEntry(n).FileName, name, size);
  return 1;
}

int32_t SvcCountMarked(int32_t* count) {
  g_lastStatus = 0;
  if (CollectionWindowOpen()) return Status(1), 0;
  // The user confirms by choosing in the collection window; closing it cancels.
  const int32_t marked = PickFromCollection() >= 1 ? CountMarked() : 0;
  if (count) *count = marked;
  return marked;
}

// n counts marked entries from 1 in collection order: with entries 2 and 5 marked, n 2 gives entry
// 5. The name is written before the bitmap, so it is set even when conversion fails.
int32_t SvcGetMarked(int32_t n, OrvBitmap* bitmap, unsigned char* name, int32_t size) {
  g_lastStatus = 0;
  int seen = 0;
  for (int i = 1; i <= CollCount(); ++i) {
    if (!CollEntry(i).Marked || ++seen != n) continue;
    PutName(CollEntry(i).FileName, name, size);
    return EntryToBitmap(i, bitmap) ? 1 : 0;
  }
  // n beyond the marked count sets status 2.
  return Status(2), 0;
}

int32_t SvcComparePictures(OrvBitmap* a, OrvBitmap* b, const unsigned char* text1, const unsigned char* text2,
                           const unsigned char* text3, const unsigned char* text4) {
  g_lastStatus = 0;
  // Status 1 while a comparison is already running.
  if (ComparisonBusy()) return Status(1);
  TPixelBuffer first, second;
  if (!a || !b || !BitmapToBuffer(*a, first) || !BitmapToBuffer(*b, second)) {
    // first may hold a converted picture when the second conversion failed.
    FreePixelBuffer(first);
    return Status(2);
  }
  // A missing text becomes an empty string.
  auto text = [](const unsigned char* t) { return t ? QString::fromStdString(FromShortString(t)) : QString(); };
  ComparePictures(first, second, text(text1), text(text2), text(text3), text(text4));
  FreePixelBuffer(first);
  FreePixelBuffer(second);
  return 0;
}

// ----- the open, save, save-type and colour dialogs (3, 4, 5, 19)

int32_t SvcChooseFiles(int32_t multiple, char* buffer) {
  g_lastStatus = 0;
  if (!buffer) return Status(2), 0;
  std::vector<std::string> files;
  // Returns 0 on cancel or an empty choice.
  if (!OpenPictureFiles(QApplication::activeWindow(), multiple != 0, files) || files.empty()) return 0;
  // The plug-in's buffer is taken to be 4000 bytes; the return is the number of paths packed.
  return PackFileList(files, buffer, 4000);
}

int32_t SvcSaveAs(const unsigned char* suggested, OrvBitmap* bitmap) {
  g_lastStatus = 0;
  TPixelBuffer buffer;
  if (!bitmap || !BitmapToBuffer(*bitmap, buffer)) return Status(2), 0;
  const bool saved = SavePictureAs(QApplication::activeWindow(), buffer, suggested ? FromShortString(suggested) : "");
  FreePixelBuffer(buffer);
  return saved ? 1 : 0;
}

// Returns ChooseSaveType's value. A negative value leaves the buffer as it was, 0 writes an empty
// name, and a positive value writes that save type's name.
int32_t SvcChooseSaveType(int32_t byExtension, unsigned char* extension, int32_t size) {
  g_lastStatus = 0;
  const int type = ChooseSaveType(QApplication::activeWindow(), byExtension != 0);
  if (type >= 0) PutName(type > 0 ? SaveType(type).Name : std::string(), extension, size);
  return type;
}

int32_t SvcChooseColour(uint32_t* colour, int32_t startFromGiven) {
  g_lastStatus = 0;
  if (!colour) return Status(2), 0;
  uint32_t value = *colour;
  // The colour is written back only when the dialog returns true.
  if (!ChooseColour(QApplication::activeWindow(), value, startFromGiven != 0)) return 0;
  *colour = value;
  return 1;
}

// Services whose window does not exist for plug-ins yet: the result preview (14..16). They answer
// "window not available".
int32_t SvcUnavailable() { return Status(1), 0; }

// Declared here because FillServices refers to it before its definition.
int32_t SvcConvertPixelFormat(OrvBitmap* source, OrvBitmap* target, int32_t format);

// The result preview a plug-in keeps open while it works (services 14-16): the window of the
// editor's dialogs, shown without a modal loop and without its close button; the host owns both
// pictures until the plug-in closes it.
TPixelBuffer g_previewSource, g_previewResult;

// Resetting to empty lets SvcUpdateResultPreview recognise a closed preview through
// g_previewResult.Empty().
void FreePreviewPictures() {
  FreePixelBuffer(g_previewSource);
  FreePixelBuffer(g_previewResult);
  g_previewSource = g_previewResult = TPixelBuffer{};
}

int32_t SvcOpenResultPreview(OrvBitmap* source, OrvBitmap* result, const unsigned char* title, void** window) {
  g_lastStatus = 0;
  TFormV& form = ResultWindow();
  // Only one preview at a time: a visible window gives status 1.
  if (form.isVisible()) return Status(1), 0;
  TPixelBuffer s, r;
  if (!source || !result || !BitmapToBuffer(*source, s) || !BitmapToBuffer(*result, r)) {
    FreePixelBuffer(s);
    return Status(2), 0;
  }
  // The old pictures are freed only after both new conversions have succeeded.
  FreePreviewPictures();
  g_previewSource = s;
  g_previewResult = r;
  const QString caption = QString::fromStdString(FromShortString(title));
  // An empty title falls back to text 61.
  form.setWindowTitle(caption.isEmpty() ? LangQ(61) : caption);
  form.SetPictures(g_previewSource, g_previewResult, true);
  form.SetCloseable(false);
  form.show();
  form.raise();
  // The native window id is passed back through the pointer when the caller asks for it.
  if (window) *window = reinterpret_cast<void*>(form.winId());
  return 1;
}

// Restores the close button and the default title and frees both pictures. It returns 1 even when
// no preview was open.
int32_t SvcCloseResultPreview() {
  g_lastStatus = 0;
  TFormV& form = ResultWindow();
  form.Forget();
  form.hide();
  form.SetCloseable(true);
  form.setWindowTitle(LangQ(61));
  FreePreviewPictures();
  return 1;
}

// A nonzero result replaces the result picture and redraws it; zero replaces the source. Status 1
// when no preview is open.
int32_t SvcUpdateResultPreview(OrvBitmap* bitmap, int32_t result) {
  g_lastStatus = 0;
  TFormV& form = ResultWindow();
  if (!form.isVisible() || g_previewResult.Empty()) return Status(1), 0;
  TPixelBuffer picture;
  if (!bitmap || !BitmapToBuffer(*bitmap, picture)) return Status(2), 0;
  form.Forget();
  TPixelBuffer& replaced = result ? g_previewResult : g_previewSource;
  FreePixelBuffer(replaced);
  // The old buffer is freed and the new one takes its slot, after Forget has been called on the
  // form.
  replaced = picture;
  form.SetPictures(g_previewSource, g_previewResult, false);
  if (result) form.Img->Redraw();
  return 1;
}

// Filled on the first HostServiceTable call; a non-null entry 0 shows the table has been filled.
OrvServiceFn g_services[ORV_SERVICE_COUNT] = {};

void FillServices() {
  // Functions with different signatures are stored under the single OrvServiceFn type.
  auto put = [](int n, auto fn) { g_services[n] = reinterpret_cast<OrvServiceFn>(fn); };
  // Every slot first gets SvcUnavailable, so any number without its own service still has a
  // callable function that reports status 1.
  for (int n = 0; n < ORV_SERVICE_COUNT; ++n) put(n, &SvcUnavailable);
  put(ORV_SVC_LAST_STATUS, &SvcLastStatus);
  put(ORV_SVC_LOAD_PICTURE, &SvcLoadPicture);
  put(ORV_SVC_SAVE_BY_EXTENSION, &SvcSaveByExtension);
  put(ORV_SVC_SAVE_AS_TYPE, &SvcSaveAsType);
  put(ORV_SVC_BROWSE_PICTURES, &SvcBrowsePictures);
  put(ORV_SVC_SHOW_PICTURE, &SvcShowPicture);
  put(ORV_SVC_CONVERT_PIXEL_FORMAT, &SvcConvertPixelFormat);
  put(ORV_SVC_COMPARE_PICTURES, &SvcComparePictures);
  put(ORV_SVC_CHOOSE_FILES, &SvcChooseFiles);
  put(ORV_SVC_SAVE_AS, &SvcSaveAs);
  put(ORV_SVC_CHOOSE_SAVE_TYPE, &SvcChooseSaveType);
  put(ORV_SVC_CHOOSE_COLOUR, &SvcChooseColour);
  put(ORV_SVC_SHOW_COLLECTION, &SvcShowCollection);
  put(ORV_SVC_ADD_TO_COLLECTION, &SvcAddToCollection);
  put(ORV_SVC_REPLACE_COLLECTION_PICTURE, &SvcReplaceCollectionPicture);
  put(ORV_SVC_PICK_FROM_COLLECTION, &SvcPickFromCollection);
  put(ORV_SVC_COUNT_MARKED, &SvcCountMarked);
  put(ORV_SVC_GET_MARKED, &SvcGetMarked);
  put(ORV_SVC_OPEN_RESULT_PREVIEW, &SvcOpenResultPreview);
  put(ORV_SVC_CLOSE_RESULT_PREVIEW, &SvcCloseResultPreview);
  put(ORV_SVC_UPDATE_RESULT_PREVIEW, &SvcUpdateResultPreview);
}

// An unknown format code or a missing or malformed bitmap gives status 2; a successful conversion
// returns 0.
int32_t SvcConvertPixelFormat(OrvBitmap* source, OrvBitmap* target, int32_t format) {
  g_lastStatus = 0;
  int bits = 0;
  switch (format) {
    case ORV_PF_1BIT:
      bits = 1;
      break;
    case ORV_PF_4BIT:
      bits = 4;
      break;
    case ORV_PF_8BIT:
      bits = 8;
      break;
    case ORV_PF_24BIT:
      bits = 24;
      break;
    case ORV_PF_32BIT:
      bits = 32;
      break;
    default:
      return Status(2);
  }
  if (!source || !target || !BitmapWellFormed(*source)) return Status(2);
  return ConvertBitmapFormat(*source, *target, bits) ? 0 : Status(2);
}

}  // namespace

const OrvServiceFn* HostServiceTable() {
  // Fills the table once; later calls return the same array.
  if (!g_services[0]) FillServices();
  return g_services;
}

// The shared-library suffix of the build platform.
QString PluginFilePattern() {
#if defined(_WIN32)
  return QStringLiteral("*.dll");
#elif defined(__APPLE__)
  return QStringLiteral("*.dylib");
#else
  return QStringLiteral("*.so");
#endif
}

// Files are listed unsorted, so plug-in numbers follow the file system's order. Each library gets
// PutInfo, then GetInfo must accept it. Libraries that fail to load or are rejected are unloaded
// and deleted. Accepted ones keep their QLibrary in dllrec.Library until UnloadPlugins.
QStringList LoadPluginLibraries(const QString& folder) {
  QStringList loaded;
  const QDir dir(folder);
  const QFileInfoList files = dir.entryInfoList({PluginFilePattern()}, QDir::Files, QDir::Unsorted);
  // The absolute folder with native separators and a trailing separator, passed to Configure.
  const QString withSlash = QDir::toNativeSeparators(QFileInfo(folder).absoluteFilePath() + "/");
  for (const QFileInfo& file : files) {
    // Checked before each load, so the AddPlugin below cannot hit the cap.
    if (PluginCount() >= ORV_MAX_PLUGINS) break;
    auto* library = new QLibrary(file.absoluteFilePath());
    if (!library->load()) {
      delete library;
      continue;
    }
    dllrec r;
    CallPutInfo(Resolve<OrvPutInfoFn>(*library, ORV_EXPORT_PUTINFO));
    r.GetInfo = Resolve<OrvGetInfoFn>(*library, ORV_EXPORT_GETINFO);
    if (!AcceptPlugin(r.GetInfo, r.Name, r.Capabilities)) {
      library->unload();
      delete library;
      continue;
    }
    r.Library = library;
    r.FileName = PluginFileName(S(file.fileName()));
    r.Configure = Resolve<OrvConfigureFn>(*library, ORV_EXPORT_CONFIGURE);
    r.GetIco = Resolve<OrvGetIcoFn>(*library, ORV_EXPORT_GETICO);
    r.ReadExt = Resolve<OrvReadExtFn>(*library, ORV_EXPORT_READEXT);
    r.OpenFilter = Resolve<OrvOpenFilterFn>(*library, ORV_EXPORT_OPENFILTER);
    r.SaveFormat = Resolve<OrvSaveFormatFn>(*library, ORV_EXPORT_SAVEFORMAT);
    r.LoadPic = Resolve<OrvLoadPicFn>(*library, ORV_EXPORT_LOADPIC);
    r.SavePic = Resolve<OrvSavePicFn>(*library, ORV_EXPORT_SAVEPIC);
    r.Openmod = Resolve<OrvOpenmodFn>(*library, ORV_EXPORT_OPENMOD);
    r.InRunExt = Resolve<OrvInRunExtFn>(*library, ORV_EXPORT_INRUNEXT);
    r.Run = Resolve<OrvRunFn>(*library, ORV_EXPORT_RUN);
    r.ReciveProcMap = Resolve<OrvReciveProcMapFn>(*library, ORV_EXPORT_RECIVEPROCMAP);
    // Configure is copied out because r is moved into the table, and it is called only after
    // AddPlugin.
    const OrvConfigureFn configure = r.Configure;
    AddPlugin(std::move(r));
    loaded << file.fileName();
    if (configure) {
      const TShortString path(S(withSlash));
      configure(path.Data());
    }
  }
  return loaded;
}

// Menu items go into pluginMenu. After registration, the file runner and the picture codecs point
// at this file's functions.
void RegisterLoadedPlugins(QMenu* pluginMenu) {
  TRegistrationHooks hooks;
  hooks.AddMenuItem = AddMenuItem;
  hooks.Context = pluginMenu;
  hooks.Services = HostServiceTable();
  RegisterPlugins(hooks);
  SetPluginFileRunner(RunForFile);
  SetPluginCodecs(DecodeThroughPlugin, EncodeThroughPlugin);
}

void InstallPluginHost(QMainWindow* frame, QMenu* pluginMenu) {
  g_frame = frame;
  // The open-with submenu exists from the start, so the language texts reach it.
  if (auto* popup = frame->findChild<QMenu*>(QStringLiteral("PpM1"))) OpenWithMenu(popup);
  LoadPluginLibraries(ProgramFolder() + QStringLiteral("Plugins/"));
  RegisterLoadedPlugins(pluginMenu);
}

// An empty path runs Openmod; otherwise Run gets the path as a short string cut to 255 bytes.
// Out-of-range numbers do nothing.
void RunPlugin(int number, const QString& path) {
  dllrec& p = Plugin(number);
  if (number < 1 || number > PluginCount()) return;
  // The main window is hidden only when the settings ask for it and it is visible, and it is shown
  // again after the plug-in call returns.
  const bool hide = g_frame && Settings().HideOnExternal != 0 && g_frame->isVisible();
  if (hide) g_frame->hide();
  if (path.isEmpty()) {
    if (p.Openmod) p.Openmod();
  } else if (p.Run) {
    const TShortString shortPath(S(path));
    p.Run(shortPath.Data());
  }
  if (hide) g_frame->show();
}

// Always runs Openmod, never Run. Returns true once the file name matched, even if the plug-in has
// no Openmod.
bool RunPluginByFileName(const QString& upperFileName) {
  const int number = FindPluginByFileName(S(upperFileName));
  if (number == 0) return false;
  dllrec& p = Plugin(number);
  if (p.Openmod) p.Openmod();
  return true;
}

namespace {

// Finds or creates popup's N12 submenu, which starts disabled; the object name is set on both the
// menu and its action.
QMenu* OpenWithMenu(QMenu* popup) {
  QMenu* n12 = popup->findChild<QMenu*>(QStringLiteral("N12"));
  if (!n12) {
    n12 = new QMenu(popup);
    n12->setObjectName(QStringLiteral("N12"));
    n12->menuAction()->setObjectName(QStringLiteral("N12"));
    n12->setTitle(QStringLiteral("Откр"));  // the caption comes from the language file (Form1.N12)
    popup->addMenu(n12);
    n12->menuAction()->setEnabled(false);
  }
  return n12;
}

}  // namespace

// Rebuilt on each call, with one item per matching opened-extension entry, so a plug-in that
// claims an extension twice appears twice. The path is captured by value for the trigger.
void UpdateOpenWithMenu(QMenu* popup, const QString& path) {
  QMenu* n12 = OpenWithMenu(popup);
  n12->clear();
  const std::vector<int> owners = path.isEmpty() ? std::vector<int>{} : PluginsForFile(S(path));
  for (int number : owners) {
    dllrec& p = Plugin(number);
    QAction* item = n12->addAction(IconOf(p.GetIco ? p.GetIco(0) : nullptr), QString::fromStdString(p.Name));
    item->setData(number);
    QObject::connect(item, &QAction::triggered, n12, [number, path] { RunPlugin(number, path); });
  }
  // Enabled only when some plug-in claims the file.
  n12->menuAction()->setEnabled(!owners.empty());
}

void UnloadPlugins() {
  for (int number = 1; number <= PluginCount(); ++number) {
    auto* library = static_cast<QLibrary*>(Plugin(number).Library);
    if (!library) continue;
    // OnCloseDll, when exported, runs before the library is unloaded.
    if (auto close = Resolve<OrvOnCloseDllFn>(*library, ORV_EXPORT_ONCLOSEDLL)) close();
    library->unload();
    delete library;
  }
  // Clears the table and the opened extensions and removes the runner, so OpenInPlugin then
  // returns false.
  ClearPlugins();
  ClearOpenedExtensions();
  SetPluginFileRunner(nullptr);
}

// The settings page counts from 0 and the table from 1, hence index + 1.
TPluginPageSource PluginPageSource() {
  TPluginPageSource source;
  source.Names = [] {
    QStringList names;
    for (int n = 1; n <= PluginCount(); ++n) names << QString::fromStdString(Plugin(n).FileName);
    return names;
  };
  source.Info = [](int index) {
    return QString::fromStdString(PluginPageText(index + 1, PluginPageTextsFromLanguage()));
  };
  source.Configure = [](int index, const QString& argument) {
    // Indexes without a plug-in, or plug-ins without Configure, are ignored.
    if (index < 0 || index >= PluginCount() || !Plugin(index + 1).Configure) return;
    const TShortString text(argument.toStdString());
    Plugin(index + 1).Configure(text.Data());
  };
  return source;
}
