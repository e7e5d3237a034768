// The host with real libraries: every plug-in the build puts into Plugins/ is loaded and each of
// its exports called; two plug-ins built only for this test show the host's rules (a wrong
// acceptance code is ignored, the first claimant of an extension opens it while the open-with
// submenu offers both, at most 50 libraries are loaded). Windows a plug-in opens modally are
// closed by a watcher, which records what it saw.
#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLibrary>
#include <QMenu>
#include <QTimer>
#include <filesystem>
#include <fstream>

#include "browser/file_kinds.h"
#include "plugins/host_bitmap.h"
#include "plugins/orv_plugin.h"
#include "plugins/plugin_table.h"
#include "editor/ui/result_window.h"
#include "plugins/ui/plugin_host.h"
#include "services/language.h"
#include "tools/collection/collection.h"
#include "tools/collection/ui/collection_window.h"
#include "tests/common/gui_app.h"
#include "tests/common/test_support.h"
#include "tests/common/when_modal.h"

namespace {

namespace fs = std::filesystem;

// Closes every modal window that appears, remembering its object or class name.
class TModalWatcher {
 public:
  // Polls every 20 ms for the active modal widget. A modal dialog runs its own event loop, so this
  // timer still fires while the call that opened the dialog is blocked, and closing the dialog
  // lets that call return.
  TModalWatcher() {
    timer_.setInterval(20);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      if (QWidget* w = QApplication::activeModalWidget()) {
        // Unnamed dialogs are recorded by class, so a bare message box counts as "QMessageBox";
        // named forms count under their object name, such as "FormM".
        seen << (w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                           : w->objectName());
        w->close();
      }
    });
    timer_.start();
  }
  // Names in the order the windows appeared. Tests clear this list before a step so that they
  // count only that step's windows.
  QStringList seen;

 private:
  // A member of the watcher, so polling ends when the watcher goes out of scope at the end of each
  // test or loop pass.
  QTimer timer_;
};

// Reads a length-prefixed string: byte 0 is the length and the text follows with no terminator.
// For example, {3,'a','b','c'} gives "abc", and the cut is found by the length byte alone.
std::string Short(const unsigned char* s) { return std::string(reinterpret_cast<const char*>(s + 1), s[0]); }

void WriteText(const fs::path& file, const std::string& text) {
  // Binary mode keeps "\r\n" and the non-ASCII bytes written later exactly as given.
  std::ofstream(file, std::ios::binary) << text;
}

QString Q(const fs::path& p) { return QString::fromStdString(p.string()); }

// Test-only libraries come from their own build folder; kind "claims_txt" gives
// fake_claims_txt.so.
fs::path FakePlugin(const char* kind) {
  return fs::path(ORV_FAKE_PLUGIN_DIR) / (std::string("fake_") + kind + ".so");
}

class PluginHost : public ::testing::Test {
 protected:
  // Settings are redirected to a fresh temporary folder for each test. The language table is
  // reduced to texts 2100 to 2102, so filter captions come out as "Type ", "Supported" and "All";
  // "Type " plus the space before "JPEG" gives the double space expected in OpenDialogFilter.
  void SetUp() override {
    orvtest::GuiApp();
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString((config_.path()).string()));
    LanguageTable().Clear();
    LanguageTable().LoadBytes("#2100=Type \n#2101=Supported\n#2102=All\n");
  }
  // Host plug-in state is global, and counts such as PluginCount() in later tests assume each test
  // starts with nothing loaded.
  void TearDown() override { UnloadPlugins(); }
  orvtest::TempDir config_;
};

TEST_F(PluginHost, EveryBuiltPluginAnswersTheHandshakeAndEachExport) {
  const QDir dir(QStringLiteral(ORV_PLUGIN_DIR));
  const QStringList files = dir.entryList({PluginFilePattern()}, QDir::Files);
  // Requiring the text reader stops an empty or wrong folder from passing with zero iterations.
  ASSERT_TRUE(files.contains(QStringLiteral("orv_text.so")));
  for (const QString& name : files) {
    if (name == QStringLiteral("orv_formats.so")) continue;  // a picture-format plug-in: its own tests
    SCOPED_TRACE(name.toStdString());
    QLibrary library(dir.filePath(name));
    ASSERT_TRUE(library.load()) << library.errorString().toStdString();
    const char* names[] = {ORV_EXPORT_GETINFO,       ORV_EXPORT_CONFIGURE,  ORV_EXPORT_GETICO,
                           ORV_EXPORT_RECIVEPROCMAP, ORV_EXPORT_OPENMOD,    ORV_EXPORT_INRUNEXT,
                           ORV_EXPORT_RUN,           ORV_EXPORT_ONCLOSEDLL, ORV_EXPORT_PUTINFO};
    // Each export is checked on its own, so a failure names the missing one before the combined
    // ASSERT below stops the pass.
    for (const char* e : names) EXPECT_NE(library.resolve(e), nullptr) << e;
    auto putInfo = reinterpret_cast<OrvPutInfoFn>(library.resolve(ORV_EXPORT_PUTINFO));
    auto getInfo = reinterpret_cast<OrvGetInfoFn>(library.resolve(ORV_EXPORT_GETINFO));
    auto configure = reinterpret_cast<OrvConfigureFn>(library.resolve(ORV_EXPORT_CONFIGURE));
    auto inRunExt = reinterpret_cast<OrvInRunExtFn>(library.resolve(ORV_EXPORT_INRUNEXT));
    auto getIco = reinterpret_cast<OrvGetIcoFn>(library.resolve(ORV_EXPORT_GETICO));
    auto procMap = reinterpret_cast<OrvReciveProcMapFn>(library.resolve(ORV_EXPORT_RECIVEPROCMAP));
    auto openmod = reinterpret_cast<OrvOpenmodFn>(library.resolve(ORV_EXPORT_OPENMOD));
    auto run = reinterpret_cast<OrvRunFn>(library.resolve(ORV_EXPORT_RUN));
    auto close = reinterpret_cast<OrvOnCloseDllFn>(library.resolve(ORV_EXPORT_ONCLOSEDLL));
    ASSERT_TRUE(putInfo && getInfo && configure && inRunExt && getIco && procMap && openmod && run && close);
    // Created before the first call, since the handshake itself may open a message box.
    TModalWatcher watcher;
    CallPutInfo(putInfo);

    // Too old a host: refused with a message, name and kind untouched.
    OrvShortString buffer{};
    // Kind is preset to 77 to show that a refusal does not write it. 20031024 is one below the
    // version accepted further down.
    uint32_t version = 20031024, kind = 77;
    getInfo(buffer, &version, &kind);
    EXPECT_EQ(version, 0u);
    EXPECT_EQ(kind, 77u);
    EXPECT_EQ(buffer[0], 0);
    EXPECT_EQ(watcher.seen.count(QStringLiteral("QMessageBox")), 1);
    // Accepted: the plug-in reports kind 6 and a name whose length byte is 28, the length of "ORV
    // Text Reader Plugin v1.23".
    version = 20031025;
    getInfo(buffer, &version, &kind);
    EXPECT_EQ(version, ORV_PLUGIN_ACCEPT);
    EXPECT_EQ(kind, 6u);
    EXPECT_EQ(buffer[0], 28);
    EXPECT_EQ(Short(buffer), "ORV Text Reader Plugin v1.23");

    // Configure with a folder whose base language file gives texts 33 and 34 one letter each.
    orvtest::TempDir folder;
    // Texts 33 and 34 of this file become the descriptions in the extension list: LZTXT takes text
    // 34 and every other extension takes text 33.
    WriteText(folder / "RUV_Russian.lng", "#33=a\n#34=b\n");
    const TShortString path(folder.path().string() + "/");
    configure(path.Data());
    OrvShortString list{};
    inRunExt(list);
    EXPECT_EQ(Short(list), "TXT|a|ASC|a|ANS|a|RTF|a|DIZ|a|NFO|a|RUS|a|ENG|a|INI|a|LOG|a|LZTXT|b");
    // Each pair is now "TXT|" plus 30 letters plus "|", which is 35 bytes. Ten pairs overflow a
    // short string, so the list is cut with its length byte at 255, and only the first pair is
    // compared.
    WriteText(folder / "RUV_Russian.lng", "#33=" + std::string(30, 'd') + "\n#34=e\n");
    configure(path.Data());
    inRunExt(list);
    EXPECT_EQ(list[0], 255);
    EXPECT_EQ(Short(list).substr(0, 35), "TXT|" + std::string(30, 'd') + "|");

    // "i" and "I" open the information window.
    watcher.seen.clear();
    // Given "i" or "I" instead of a folder, configure opens the information window, so two calls
    // give two FormInf windows.
    configure(TShortString("i").Data());
    configure(TShortString("I").Data());
    EXPECT_EQ(watcher.seen.count(QStringLiteral("FormInf")), 2);

    const OrvBitmap* icon = getIco(0);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->width, 32);
    EXPECT_EQ(icon->bits_per_pixel, 32);
    // Hands the plug-in the host service table and its size before openmod and run use it.
    procMap(HostServiceTable(), ORV_SERVICE_COUNT);

    watcher.seen.clear();
    openmod();
    const fs::path book = folder / "book.txt";
    WriteText(book, "\xcf\xf0\xe8\xe2\xe5\xf2\r\n");
    run(TShortString(book.string()).Data());
    // Between openmod and running the file, the watcher closes two FormM windows in all.
    EXPECT_EQ(watcher.seen, (QStringList{"FormM", "FormM"}));
    // Called while the library is still loaded, since the plug-in's code must be present to run
    // it.
    close();
    library.unload();
  }
}

// With nothing loaded, the menu stays hidden and empty, and the open-dialog filter lists only JPEG
// and BMP, as "caption|patterns|" pairs.
TEST_F(PluginHost, EmptyFolderLeavesThePluginMenuHidden) {
  orvtest::TempDir empty;
  QMenu n11;
  n11.menuAction()->setVisible(false);
  EXPECT_TRUE(LoadPluginLibraries(Q(empty.path())).isEmpty());
  RegisterLoadedPlugins(&n11);
  EXPECT_FALSE(n11.menuAction()->isVisible());
  EXPECT_TRUE(n11.actions().isEmpty());
  EXPECT_EQ(OpenDialogFilter(),
            "Supported|*.jpeg;*.jpg;*.bmp;|Type JPEG  (*.jpg)|*.jpeg;*.jpg;|Type BMP  (*.bmp)|"
            "*.bmp;|All  (*.*)|*.*;");
}

TEST_F(PluginHost, WrongCodeIsIgnored) {
  orvtest::TempDir folder;
  fs::copy_file(FakePlugin("wrong_code"), folder / "wrong.so");
  QMenu n11;
  n11.menuAction()->setVisible(false);
  // The library loads but is neither returned nor registered: the count stays 0 and .doc stays
  // unclaimed.
  EXPECT_TRUE(LoadPluginLibraries(Q(folder.path())).isEmpty());
  RegisterLoadedPlugins(&n11);
  EXPECT_EQ(PluginCount(), 0);
  EXPECT_FALSE(IsPluginType("a.doc"));
  EXPECT_FALSE(n11.menuAction()->isVisible());
}

TEST_F(PluginHost, TwoClaimantsFirstOpensBothOffered) {
  orvtest::TempDir folder;
  fs::copy_file(FakePlugin("claims_txt"), folder / "fake_claims_txt.so");
  fs::copy_file(fs::path(ORV_PLUGIN_DIR) / "orv_text.so", folder / "orv_text.so");
  // The reader's extension descriptions come from this language file, so it is copied next to the
  // library.
  fs::copy_file(fs::path(ORV_PLUGIN_DIR) / "RUV_Russian.lng", folder / "RUV_Russian.lng");
  QMenu n11;
  n11.menuAction()->setVisible(false);
  EXPECT_EQ(LoadPluginLibraries(Q(folder.path())).size(), 2);
  RegisterLoadedPlugins(&n11);
  EXPECT_TRUE(n11.menuAction()->isVisible());
  ASSERT_EQ(n11.actions().size(), 2);
  for (QAction* item : n11.actions()) {
    if (item->text() == QStringLiteral("ORV Text Reader Plugin v1.23")) {
      EXPECT_FALSE(item->icon().isNull());
    }
  }
  // File names are given in upper case here. The ASSERT takes valid indices to be positive.
  const int fake = FindPluginByFileName("FAKE_CLAIMS_TXT.SO");
  const int reader = FindPluginByFileName("ORV_TEXT.SO");
  ASSERT_TRUE(fake > 0 && reader > 0);
  QStringList menuCaptions;
  for (QAction* item : n11.actions()) menuCaptions << item->text();
  EXPECT_TRUE(menuCaptions.contains(QStringLiteral("ORV Text Reader Plugin v1.23")));
  // The first menu item carries index 2, the second library registered, because each new item is
  // inserted on top.
  EXPECT_EQ(n11.actions().first()->data().toInt(), 2);  // each new item goes on top
  // Both claim TXT, and the lower index, the first claimant, wins. The upper-case extension still
  // matches. Only the reader claims LZTXT.
  EXPECT_EQ(PluginForFile("/x/book.TXT"), std::min(fake, reader));
  EXPECT_EQ(PluginForFile("/x/book.lztxt"), reader);

  QMenu popup;
  UpdateOpenWithMenu(&popup, QStringLiteral("/x/book.txt"));
  // The open-with entries live in a child submenu named N12. It is enabled and lists both
  // claimants for a .txt file, and it is disabled for .bmp, which no plug-in claims.
  QMenu* n12 = popup.findChild<QMenu*>(QStringLiteral("N12"));
  ASSERT_NE(n12, nullptr);
  EXPECT_TRUE(n12->menuAction()->isEnabled());
  QStringList captions;
  for (QAction* a : n12->actions()) captions << a->text();
  EXPECT_EQ(captions.size(), 2);
  EXPECT_TRUE(captions.contains("ORV Text Reader Plugin v1.23"));
  EXPECT_TRUE(captions.contains("Fake claimant"));
  UpdateOpenWithMenu(&popup, QStringLiteral("/x/picture.bmp"));
  EXPECT_FALSE(n12->menuAction()->isEnabled());

  // A claimed file opens in its plug-in; "/R:" runs the menu command of the named library.
  auto runs = reinterpret_cast<int (*)()>(static_cast<QLibrary*>(Plugin(fake).Library)->resolve("FakeRuns"));
  auto opens =
      reinterpret_cast<int (*)()>(static_cast<QLibrary*>(Plugin(fake).Library)->resolve("FakeOpens"));
  ASSERT_TRUE(runs && opens);
  // Opening a claimed file raises FakeRuns. Running by library name raises FakeOpens. Unclaimed
  // files and unknown names return false.
  EXPECT_TRUE(OpenInPlugin("/x/letter.doc"));
  EXPECT_EQ(runs(), 1);
  EXPECT_FALSE(OpenInPlugin("/x/picture.bmp"));
  EXPECT_TRUE(RunPluginByFileName(QStringLiteral("FAKE_CLAIMS_TXT.SO")));
  EXPECT_EQ(opens(), 1);
  EXPECT_FALSE(RunPluginByFileName(QStringLiteral("NONE.SO")));
  // The details column describes claimed files with the first claimant's description.
  EXPECT_EQ(OpenedExtension(FindOpenedExtension("x.doc")).Description, "Fake doc");
}

TEST_F(PluginHost, ServicesThroughTheTable) {
  const OrvServiceFn* table = HostServiceTable();
  // Services are looked up by index in the table and cast to their own signatures. status()
  // reports the outcome of the previous service call.
  auto status = reinterpret_cast<OrvSvcLastStatus>(table[ORV_SVC_LAST_STATUS]);
  auto load = reinterpret_cast<OrvSvcLoadPicture>(table[ORV_SVC_LOAD_PICTURE]);
  auto convert = reinterpret_cast<OrvSvcConvertPixelFormat>(table[ORV_SVC_CONVERT_PIXEL_FORMAT]);
  auto collection = reinterpret_cast<OrvSvcShowCollection>(table[ORV_SVC_SHOW_COLLECTION]);
  auto colour = reinterpret_cast<OrvSvcChooseColour>(table[ORV_SVC_CHOOSE_COLOUR]);
  OrvBitmap* picture = NewHostBitmap();
  EXPECT_EQ(load(TShortString(ORV_SOURCE_DIR "/samples/squares.bmp").Data(), picture), 1);
  EXPECT_EQ(picture->width, 128);
  EXPECT_EQ(picture->height, 96);
  EXPECT_EQ(picture->bits_per_pixel, 24);
  EXPECT_EQ(status(), 0);
  // A file that cannot be read gives the error picture.
  EXPECT_EQ(load(TShortString("/nonexistent/x.bmp").Data(), picture), 1);
  EXPECT_EQ(picture->width, 224);
  EXPECT_EQ(picture->height, 109);
  OrvBitmap* reduced = NewHostBitmap();
  // Conversion returns 0 on success. Unknown format 5 returns 2, and status repeats that 2.
  EXPECT_EQ(convert(picture, reduced, ORV_PF_8BIT), 0);
  EXPECT_EQ(reduced->bits_per_pixel, 8);
  EXPECT_EQ(reduced->width, 224);
  EXPECT_EQ(convert(picture, reduced, 5), 2);  // no such pixel format
  EXPECT_EQ(status(), 2);
  // The collection: a picture added through service 11, marked, and read back through 18.
  InstallCollection();
  auto add = reinterpret_cast<OrvSvcAddToCollection>(table[ORV_SVC_ADD_TO_COLLECTION]);
  auto getMarked = reinterpret_cast<OrvSvcGetMarked>(table[ORV_SVC_GET_MARKED]);
  DeleteAllCollEntries();
  EXPECT_EQ(add(TShortString("/pictures/first.bmp").Data(), picture), 1);
  EXPECT_EQ(add(TShortString("/pictures/second.bmp").Data(), reduced), 1);
  ASSERT_EQ(CollCount(), 2);
  // Entries are numbered from 1. Only the second is marked, so request 1 returns that entry's
  // data.
  CollEntry(2).Marked = 1;
  OrvBitmap* marked = NewHostBitmap();
  // One length byte plus seven text bytes: "/pictures/second.bmp" comes back as "/pictur".
  unsigned char name[8];  // a short buffer cuts the name to 7 bytes after its length
  EXPECT_EQ(getMarked(1, marked, name, sizeof name), 1);
  EXPECT_EQ(status(), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(name + 1), name[0]), "/pictur");
  EXPECT_EQ(marked->width, 224);
  EXPECT_EQ(marked->bits_per_pixel, 24);
  // Asking for a second marked entry when only one exists returns 0 with status 2.
  EXPECT_EQ(getMarked(2, marked, name, sizeof name), 0);
  EXPECT_EQ(status(), 2);  // there is no second marked entry
  FreeHostBitmap(marked);
  DeleteAllCollEntries();
  // Service 9 shows both pictures with their texts in the comparison window.
  auto compare = reinterpret_cast<OrvSvcComparePictures>(table[ORV_SVC_COMPARE_PICTURES]);
  QString shownWindow;
  bool textShown = false;
  // The handler is set before the service call that opens the window. It reads the labels and then
  // closes the window so the call can return.
  orvtest::WhenModal([&](QWidget* window) {
    shownWindow = window->objectName();
    for (QLabel* label : window->findChildren<QLabel*>())
      if (label->text().contains("left picture")) textShown = true;
    window->close();
  });
  EXPECT_EQ(compare(picture, reduced, TShortString("left picture").Data(), TShortString("a").Data(),
                    TShortString("right picture").Data(), TShortString("b").Data()),
            0);
  EXPECT_EQ(status(), 0);
  EXPECT_EQ(shownWindow, "FormCmp");
  EXPECT_TRUE(textShown);
  (void)collection;
  // Service 19 opens the colour dialog; closed without choosing, the colour stays.
  uint32_t c = 0x123456;
  QString colourWindow;
  orvtest::WhenModal([&](QWidget* window) {
    colourWindow = window->objectName();
    window->close();
  });
  // The dialog is closed without choosing, so the colour passed in is returned unchanged.
  EXPECT_EQ(colour(&c, 1), 0);
  EXPECT_EQ(colourWindow, "FormColor");
  EXPECT_EQ(c, 0x123456u);
  // Services 14-16: the result preview stays open without a modal loop while the plug-in works.
  auto openPreview = reinterpret_cast<OrvSvcOpenResultPreview>(table[ORV_SVC_OPEN_RESULT_PREVIEW]);
  auto updatePreview = reinterpret_cast<OrvSvcUpdateResultPreview>(table[ORV_SVC_UPDATE_RESULT_PREVIEW]);
  auto closePreview = reinterpret_cast<OrvSvcCloseResultPreview>(table[ORV_SVC_CLOSE_RESULT_PREVIEW]);
  // Updating a preview that is not open fails with status 1.
  EXPECT_EQ(updatePreview(reduced, 1), 0);
  EXPECT_EQ(status(), 1);  // not visible
  void* handle = nullptr;
  // The preview opens without a modal loop. It reports its native window id as the handle and
  // drops its close button while open. A second open while it is visible returns 0 with status 1.
  EXPECT_EQ(openPreview(picture, reduced, TShortString("plug-in result").Data(), &handle), 1);
  TFormV& preview = ResultWindow();
  EXPECT_TRUE(preview.isVisible());
  EXPECT_EQ(handle, reinterpret_cast<void*>(preview.winId()));
  EXPECT_EQ(preview.windowTitle(), "plug-in result");
  EXPECT_FALSE(preview.windowFlags().testFlag(Qt::WindowCloseButtonHint));
  EXPECT_EQ(preview.Result().Width, 224u);
  EXPECT_EQ(openPreview(picture, reduced, TShortString("again").Data(), &handle), 0);
  EXPECT_EQ(status(), 1);  // already visible
  OrvBitmap* small = NewHostBitmap();
  ASSERT_EQ(load(TShortString(ORV_SOURCE_DIR "/samples/squares.bmp").Data(), small), 1);
  // Flag 1 replaces the shown result, so the 128-wide picture appears. Flag 0 targets the source,
  // so the result stays 128 wide.
  EXPECT_EQ(updatePreview(small, 1), 1);
  EXPECT_EQ(preview.Result().Width, 128u);
  EXPECT_EQ(updatePreview(small, 0), 1);  // the source: the result shown stays
  EXPECT_EQ(preview.Result().Width, 128u);
  FreeHostBitmap(small);
  // Closing hides the window, empties its result and restores the close button.
  EXPECT_EQ(closePreview(), 1);
  EXPECT_FALSE(preview.isVisible());
  EXPECT_TRUE(preview.Result().Empty());
  EXPECT_TRUE(preview.windowFlags().testFlag(Qt::WindowCloseButtonHint));
  // Service 8 shows the picture in the viewer.
  auto show = reinterpret_cast<OrvSvcShowPicture>(table[ORV_SVC_SHOW_PICTURE]);
  // Service 8 shows the picture modally, so the watcher must close FormPrev before show can
  // return.
  TModalWatcher watcher;
  EXPECT_EQ(show(TShortString("error picture").Data(), picture), 0);
  EXPECT_EQ(status(), 0);
  EXPECT_EQ(watcher.seen, QStringList{"FormPrev"});
  FreeHostBitmap(picture);
  FreeHostBitmap(reduced);
}

TEST_F(PluginHost, TheFiftyFirstLibraryIsNotLoaded) {
  orvtest::TempDir folder;
  // There are 51 copies of one fake under distinct names, and the loader stops after 50.
  for (int i = 1; i <= 51; ++i)
    fs::copy_file(FakePlugin("claims_txt"), folder / ("p" + std::to_string(i) + ".so"));
  EXPECT_EQ(LoadPluginLibraries(Q(folder.path())).size(), 50);
  EXPECT_EQ(PluginCount(), 50);
}

}  // namespace
