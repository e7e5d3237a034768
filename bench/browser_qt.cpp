// browserbench MODE ...: the browser and the viewer as a user feels them, offscreen. Each mode does
// one thing and exits; the figure it measures inside the process goes to stderr as
// "compute SECONDS", so bench/browser_peers.sh can time either the whole run or that figure.
//
//   browserbench select FOLDER NAME   list FOLDER, then select NAME: selection → preview painted
//   browserbench next FOLDER STEPS    open the viewer on FOLDER's first picture and press "next"
//                                     STEPS times, one second apart: the median wait from the key
//                                     to the picture painted
//   browserbench details FOLDER       list FOLDER and gather every entry's details: listing → all
//                                     details filled
//   browserbench startup FOLDER       the program's start on FOLDER, then its first picture
//                                     selected until its preview is painted (the whole run counts);
//                                     the start installs what RunProgram installs, in its order
//
// Settings and registry go to a temporary folder; message boxes are answered OK silently.
// Built by bench/CMakeLists.txt when the windows are built (it needs Qt).
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QListView>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "services/settings.h"
#include "services/ui/window_services.h"
#include "services/ui/font_warm_up.h"
#include "services/ui/program_style.h"
#include "app/ui/main_window.h"
#include "browser/ui/browser_window.h"
#include "services/ui/display_box.h"
#include "services/ui/picture_dialogs.h"
#include "browser/ui/settings_dialog.h"
#include "browser/ui/viewer.h"
#include "plugins/ui/plugin_host.h"
#include "tools/collection/collection.h"
#include "tools/collection/ui/collection_window.h"
#include "tools/compare/ui/compare_window.h"
#include "tools/print/ui/print_window.h"
#include "imaging/qt/general_reader.h"
#include "platform/message_box.h"
#include "platform/registry.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

// With BROWSERBENCH_VERBOSE set, the start's stages on stdout: "at STAGE SECONDS", seconds on the
// steady clock (CLOCK_MONOTONIC, which a driver can read before it starts the program).
void Stage(const char* name) {
  if (qEnvironmentVariableIsSet("BROWSERBENCH_VERBOSE"))
    std::printf("at %s %.6f\n", name, std::chrono::duration<double>(Clock::now().time_since_epoch()).count());
}

// Marks a stage when it goes out of scope: the end of main's parts, in the reverse order of their
// declarations.
struct TStageOnExit {
  const char* Name;
  ~TStageOnExit() { Stage(Name); }
};

void Wait(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

int Usage() {
  std::fprintf(
      stderr,
      "usage: browserbench select FOLDER NAME | next FOLDER STEPS | details FOLDER | startup FOLDER\n");
  return 2;
}

QString FolderArg(const char* arg) {
  QString f = QFileInfo(QString::fromLocal8Bit(arg)).absoluteFilePath();
  if (!f.endsWith('/')) f += '/';
  return f;
}

// The main window with the browser, as the program makes it, without the start-up timer.
struct TBench {
  std::unique_ptr<TForm1> form;
  TBrowser* browser = nullptr;

  // `start`: the program's own start (app/ui/program.cpp's RunProgram): the installs in its order,
  // the start-up timer running and the window left to place itself; else a plain window.
  explicit TBench(const QStringList& args, bool start) {
    if (start) {
      InstallPictureDialogs();
      InstallComparisonWindow();
      InstallPrinting();
    }
    Stage("installs");
    form = std::make_unique<TForm1>(args);
    Stage("main-window");
    browser = new TBrowser(form.get());
    form->SetBrowserPart(std::unique_ptr<TBrowserPart>(browser));
    Stage("browser");
    if (start) {
      InstallCollection();
      InstallPluginHost(form.get(), form->N11);
      Stage("plug-ins");
      SetPluginPageSource(PluginPageSource());
      form->SetPluginRunner([](const QString& name) { return RunPluginByFileName(name); });
      form->setAttribute(Qt::WA_DeleteOnClose, false);
      CentreOnScreen(form.get());
    } else {
      form->AddTim->stop();
    }
    ApplyLanguage();
    form->resize(1280, 800);
    if (!start) form->show();
    Stage("language");
  }
  ~TBench() {
    DeleteAllCollEntries();
    UnloadPlugins();
    Stage("plug-ins-unloaded");
    form.reset();
    Stage("window-freed");
  }
  int RowOf(const QString& name) const {
    for (int i = 0; i < browser->Model().rowCount(); ++i)
      if (QString::fromStdString(browser->List().Entries[static_cast<size_t>(i)].Sr.Name) == name) return i;
    return -1;
  }
  void Select(int row) {
    form->ListView->setFocus();
    form->ListView->setCurrentIndex(browser->Model().index(row, 0));
  }
};

int Select(const char* folder, const char* name) {
  TBench b({}, false);
  b.browser->GoToFolder(FolderArg(folder));
  const int row = b.RowOf(QString::fromLocal8Bit(name));
  if (row < 0) {
    std::fprintf(stderr, "browserbench: %s not listed\n", name);
    return 1;
  }
  Wait(50);
  const auto t0 = Clock::now();
  b.Select(row);
  const auto tSelected = Clock::now();
  b.form->Img1->viewport()->repaint();
  const auto t1 = Clock::now();
  if (qEnvironmentVariableIsSet("BROWSERBENCH_VERBOSE"))
    std::printf("selected %.6f paint %.6f scale %d pane %dx%d (selected at %.6f)\n", Seconds(t0, tSelected),
                Seconds(tSelected, t1), b.browser->PreviewScale(), b.form->Img1->viewport()->width(),
                b.form->Img1->viewport()->height(), std::chrono::duration<double>(t0.time_since_epoch()).count());
  if (!b.form->Img1->HasPicture()) {
    std::fprintf(stderr, "browserbench: no preview\n");
    return 1;
  }
  std::fprintf(stderr, "compute %.6f\n", Seconds(t0, t1));
  return 0;
}

int Next(const char* folder, int steps) {
  TBench b({}, false);
  b.browser->GoToFolder(FolderArg(folder));
  int first = -1;
  for (int i = 0; i < b.browser->Model().rowCount() && first < 0; ++i)
    if (b.browser->List().Entries[static_cast<size_t>(i)].Sr.Name.find(".jpg") != std::string::npos)
      first = i;
  if (first < 0) return 1;
  b.Select(first);
  std::vector<double> waits;
  bool ok = true;
  b.browser->ViewerRunner = [&](TFormPrev& v) {
    v.Activate();
    v.resize(1280, 800);
    v.show();
    for (int s = 0; s < steps; ++s) {
      Wait(1000);  // reading pace
      if (v.Current >= v.Last) {
        ok = false;
        break;
      }
      const auto t0 = Clock::now();
      v.Next();
      const auto t1 = Clock::now();
      v.Img->viewport()->repaint();
      const auto t2 = Clock::now();
      waits.push_back(Seconds(t0, t2));
      if (qEnvironmentVariableIsSet("BROWSERBENCH_VERBOSE"))
        std::printf("next %.6f paint %.6f\n", Seconds(t0, t1), Seconds(t1, t2));
    }
    v.done(QDialog::Rejected);
  };
  b.browser->ShowViewer();
  if (!ok || waits.empty()) {
    std::fprintf(stderr, "browserbench: the folder has too few pictures for %d steps\n", steps);
    return 1;
  }
  std::sort(waits.begin(), waits.end());
  for (double w : waits) std::printf("step %.6f\n", w);
  std::fprintf(stderr, "compute %.6f\n", waits[waits.size() / 2]);
  return 0;
}

int Details(const char* folder) {
  TBench b({}, false);
  // From the listing to the last entry's details: the user's wait once the window is up.
  const auto t0 = Clock::now();
  b.browser->GoToFolder(FolderArg(folder));
  if (qEnvironmentVariableIsSet("BROWSERBENCH_VERBOSE"))
    std::printf("listed %.6f\n", Seconds(t0, Clock::now()));
  const int count = b.browser->Model().rowCount();
  while (b.browser->DetailsCursor() < count && b.form->Tim1->isActive()) b.browser->DetailsTick();
  int filled = 0;
  for (int i = 0; i < count; ++i)
    filled += b.browser->List().Entries[static_cast<size_t>(i)].Details.empty() ? 0 : 1;
  std::fprintf(stderr, "compute %.6f\n", Seconds(t0, Clock::now()));
  std::printf("%d of %d entries have details\n", filled, count);
  return filled > 0 ? 0 : 1;
}

int Startup(const char* folder) {
  const auto t0 = Clock::now();
  TBench b({FolderArg(folder)}, true);
  const auto t1 = Clock::now();
  const bool verbose = qEnvironmentVariableIsSet("BROWSERBENCH_VERBOSE");
  if (verbose) std::printf("window %.6f\n", Seconds(t0, t1));
  bool painted = false;
  Clock::time_point paintedAt;
  // The start lists the folder with its first entry ("..") focused; the first picture is then
  // selected, as the user's first key press would, and its preview painted.
  QObject::connect(b.form.get(), &TForm1::StartupFinished, b.form.get(), [&] {
    const auto t2 = Clock::now();
    Stage("started");
    if (verbose) std::printf("started %.6f\n", Seconds(t0, t2));
    for (int i = 0; i < b.browser->Model().rowCount(); ++i) {
      if (b.browser->List().Entries[static_cast<size_t>(i)].Sr.Name.find(".jpg") == std::string::npos)
        continue;
      b.Select(i);
      break;
    }
    if (b.form->Img1->HasPicture()) {
      b.form->Img1->viewport()->repaint();
      painted = true;
      paintedAt = Clock::now();
    }
    if (verbose)
      std::printf("preview %.6f scale %d pane %dx%d\n", Seconds(t2, Clock::now()), b.browser->PreviewScale(),
                  b.form->Img1->viewport()->width(), b.form->Img1->viewport()->height());
    Stage("preview");
    QCoreApplication::quit();
  });
  QTimer::singleShot(20000, [] { QCoreApplication::quit(); });
  QCoreApplication::exec();
  Stage("loop-ended");
  if (!painted) {
    std::fprintf(stderr, "browserbench: no preview after the start\n");
    return 1;
  }
  // When the preview was painted, on the steady clock (CLOCK_MONOTONIC): a driver that noted the
  // clock when it started the process has the time from the process's start to the preview.
  std::fprintf(stderr, "painted-at %.6f\n", std::chrono::duration<double>(paintedAt.time_since_epoch()).count());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Stage("main");
  const TStageOnExit fontsGone{"fonts-gone"};
  const TFontWarmUp fonts;
  const TStageOnExit appGone{"app-gone"};
  if (qgetenv("QT_QPA_PLATFORM").isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  Stage("application");
  QApplication::setApplicationName("Orvane");
  InstallGeneralReader();
  InstallProgramStyle();
  const TStageOnExit homeGone{"home-gone"};
  QTemporaryDir home;
  platform::Registry::SetRootForTesting(home.path() + "/registry");
  // The language files live beside the program in bin/.
  const QString exeDir = QCoreApplication::applicationDirPath();
  SetProgramFolder(QDir(exeDir + "/../bin").exists() ? QDir(exeDir + "/../bin").absolutePath() + "/"
                                                     : exeDir + "/");
  platform::SetMessageBoxHandler([](const QString&, const QString&, unsigned) { return platform::IDOK; });

  if (argc < 3) return Usage();
  const char* mode = argv[1];
  if (!std::strcmp(mode, "select") && argc == 4) return Select(argv[2], argv[3]);
  if (!std::strcmp(mode, "next") && argc == 4) return Next(argv[2], std::max(1, std::atoi(argv[3])));
  if (!std::strcmp(mode, "details") && argc == 3) return Details(argv[2]);
  if (!std::strcmp(mode, "startup") && argc == 3) {
    const int rc = Startup(argv[2]);
    Stage("bench-done");
    return rc;
  }
  return Usage();
}
