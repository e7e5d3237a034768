/*
 * Sets up the application, installs the picture reader, style, dialogs, comparison and printing,
 * then builds the main window and hands it to the browser, collection and plug-in host before
 * running the event loop. A "--screenshot FILE" pair is taken out of the arguments first. When it
 * is present, the window's StartupFinished signal starts a half-second timer that prints the
 * program folder's counts, saves a grab of the window as a PNG and ends the loop.
 */
#include "app/ui/program.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QTimer>
#include <cstdio>

#include "services/ui/window_services.h"
#include "services/ui/font_warm_up.h"
#include "services/ui/program_style.h"
#include "app/ui/main_window.h"
#include "browser/ui/browser_window.h"
#include "imaging/qt/general_reader.h"
#include "tools/collection/collection.h"
#include "tools/collection/ui/collection_window.h"
#include "plugins/ui/plugin_host.h"
#include "browser/ui/settings_dialog.h"
#include "services/ui/picture_dialogs.h"
#include "tools/compare/ui/compare_window.h"
#include "tools/print/ui/print_window.h"

int RunProgram(int argc, char** argv) {
  // Declared before the application, so it is destroyed after it.
  const TFontWarmUp fonts;
  QApplication app(argc, argv);
  QApplication::setApplicationName("Orvane");
  QApplication::setApplicationVersion(QStringLiteral(ORV_VERSION_TEXT));
  InstallGeneralReader();
  InstallProgramStyle();
  InstallPictureDialogs();
  InstallComparisonWindow();
  InstallPrinting();

  QStringList args = QApplication::arguments().mid(1);
  QString screenshot;
  // Both the flag and its file name are removed, so the window sees only the rest:
  // ["--screenshot", "a.png", "dir"] leaves ["dir"].
  const qsizetype at = args.indexOf("--screenshot");
  if (at >= 0) {
    if (at + 1 >= args.size()) {
      std::fprintf(stderr, "orv: --screenshot needs a file name\n");
      return 2;
    }
    screenshot = args.at(at + 1);
    args.remove(at, 2);
  }

  auto* form = new TForm1(args);
  InstallBrowser(form);
  InstallCollection();
  InstallPluginHost(form, form->N11);
  SetPluginPageSource(PluginPageSource());
  form->SetPluginRunner([](const QString& name) { return RunPluginByFileName(name); });
  // Closing must not free the window, because the delete after the loop is its only release.
  form->setAttribute(Qt::WA_DeleteOnClose, false);
  CentreOnScreen(form);
  ApplyLanguage();

  int status = 0;
  if (!screenshot.isEmpty()) {
    // status is captured by reference, which works because these lambdas run inside app.exec(),
    // while status is still alive.
    QObject::connect(form, &TForm1::StartupFinished, form, [form, screenshot, &status] {
      // Let the list and the preview settle, then take the picture.
      QTimer::singleShot(500, form, [form, screenshot, &status] {
        // What the start found, for whoever checks an installation.
        const QDir folder(ProgramFolder());
        std::printf("orv: program folder %s, %lld language files, %lld plug-ins\n", qPrintable(ProgramFolder()),
                    static_cast<long long>(folder.entryList({"*.lng"}, QDir::Files).size()),
                    static_cast<long long>(QDir(ProgramFolder() + "Plugins").entryList({"*.so", "*.dll", "*.dylib"}, QDir::Files).size()));
        std::fflush(stdout);
        const QPixmap picture = form->grab();
        if (picture.isNull() || !picture.save(screenshot, "PNG")) {
          std::fprintf(stderr, "orv: cannot write %s\n", qPrintable(screenshot));
          status = 1;
        }
        form->close();
        QCoreApplication::exit(status);
      });
    });
  }
  const int result = app.exec();
  DeleteAllCollEntries();  // the collection lives for the run only
  UnloadPlugins();
  delete form;
  // A failed screenshot's status 1 takes precedence over the loop's own result.
  return status != 0 ? status : result;
}
