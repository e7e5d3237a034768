// viewerbench MODE ...: opening pictures in the viewer from the browser, offscreen. Each mode does
// one thing and exits; a time it measures inside the process goes to stderr as "compute SECONDS"
// (bench/viewer_peers.sh reads it).
//
//   viewerbench make FILE WIDTH HEIGHT   writes a photograph-like JPEG (quality 90) to test with
//   viewerbench open FILE WxH            lists FILE's folder with FILE selected (its preview shown),
//                                        then opens the viewer at WxH as a double click does: the
//                                        time from the click to the viewer's first frame painted
//                                        (VIEWERBENCH_REOPEN=N: N more opens, each verbose only)
//   viewerbench walk FOLDER MIB          sets the picture memory budget to MIB, opens the viewer
//                                        on FOLDER's first picture and steps through every picture,
//                                        letting each full decode and the decodes ahead finish;
//                                        prints the most decoded-picture bytes seen at once
//
// Settings and registry go to a temporary folder; message boxes are answered OK silently.
#include <QApplication>
#include <QDir>
#include <QEvent>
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

#include "app/ui/main_window.h"
#include "browser/ui/browser_window.h"
#include "browser/ui/viewer.h"
#include "imaging/jpeg_codec.h"
#include "imaging/picture_cache.h"
#include "imaging/qt/general_reader.h"
#include "platform/message_box.h"
#include "platform/registry.h"
#include "services/settings.h"
#include "services/ui/display_box.h"
#include "services/ui/window_services.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

// Notes that a paint event reached the watched widget; the paint itself is done once the event
// loop call that delivered it returns.
struct TPaintSeen : QObject {
  bool Painted = false;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) Painted = true;
    return false;
  }
};

void Wait(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

int Usage() {
  std::fprintf(stderr, "usage: viewerbench make FILE WIDTH HEIGHT | open FILE WxH | walk FOLDER MIB\n");
  return 2;
}

QString FolderOf(const QString& path) {
  QString f = QFileInfo(path).absoluteFilePath();
  if (!f.endsWith('/')) f += '/';
  return f;
}

struct TBench {
  std::unique_ptr<TForm1> form;
  TBrowser* browser = nullptr;
  TBench() {
    form = std::make_unique<TForm1>(QStringList{});
    browser = new TBrowser(form.get());
    form->SetBrowserPart(std::unique_ptr<TBrowserPart>(browser));
    form->AddTim->stop();
    ApplyLanguage();
    form->resize(1280, 800);
    form->show();
    // What the program's start prepares during its one-shot, which the bench does not run.
    PrepareViewerWindow();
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

int Make(const char* file, int width, int height) {
  TPixelBuffer p;
  if (width < 16 || height < 16 || !AllocPixelBuffer(p, uint32_t(width), uint32_t(height), 0)) return Usage();
  // Smooth gradients with a fine pattern and grain in every channel: a file about the size of a
  // photograph's at this quality (3 to 4 bits per pixel).
  uint32_t seed = 12345;
  auto grain = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 27;  // 0..31
  };
  for (uint32_t y = 0; y < p.Height; ++y)
    for (uint32_t x = 0; x < p.Width; ++x) {
      const uint32_t r = x * 220 / p.Width + grain(), g = y * 220 / p.Height + grain(),
                     b = ((x / 7 ^ y / 5) & 31) * 6 + grain();
      PixelRow(p, int32_t(y))[x] = (std::min(r, 255u) << 16) | (std::min(g, 255u) << 8) | std::min(b, 255u);
    }
  const int rc = SaveJpeg(file, p, 90);
  FreePixelBuffer(p);
  return rc;
}

int Open(const char* file, int width, int height) {
  TBench b;
  const QString path = QFileInfo(QString::fromLocal8Bit(file)).absoluteFilePath();
  b.browser->GoToFolder(FolderOf(QFileInfo(path).absolutePath()));
  const int row = b.RowOf(QFileInfo(path).fileName());
  if (row < 0) return 1;
  b.Select(row);
  b.form->Img1->viewport()->repaint();
  Wait(100);
  bool painted = false;
  Clock::time_point t0, t1;
  b.browser->ViewerRunner = [&](TFormPrev& v) {
    const auto tr = Clock::now();
    v.resize(width, height);
    v.Activate();
    const auto ta = Clock::now();
    v.show();
    const auto ts = Clock::now();
    // The frame counts once the box has painted it: show() only queues the expose, so the events
    // run until the viewport's paint has been delivered (at most two seconds).
    TPaintSeen seen;
    v.Img->viewport()->installEventFilter(&seen);
    v.Img->viewport()->update();
    int turns = 0;
    for (const auto stop = ts + std::chrono::seconds(2); !seen.Painted && Clock::now() < stop; ++turns)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    v.Img->viewport()->removeEventFilter(&seen);
    t1 = Clock::now();
    if (qEnvironmentVariableIsSet("VIEWERBENCH_VERBOSE"))
      std::printf("to runner %.6f activate %.6f show %.6f paint %.6f (clicked at %.6f)\n", Seconds(t0, tr),
                  Seconds(tr, ta), Seconds(ta, ts), Seconds(ts, t1),
                  std::chrono::duration<double>(t0.time_since_epoch()).count());
    painted = seen.Painted && v.Img->HasPicture();
    if (qEnvironmentVariableIsSet("VIEWERBENCH_VERBOSE"))
      std::printf("first frame %.6f from %ux%u, full pending %d, %d event loop turns\n", Seconds(t0, t1),
                  v.Img->Picture().Width, v.Img->Picture().Height, int(v.FullPending()), turns);
    v.done(QDialog::Rejected);
  };
  t0 = Clock::now();
  b.browser->ShowViewer();
  if (!painted) {
    std::fprintf(stderr, "viewerbench: no first frame\n");
    return 1;
  }
  const double first = Seconds(t0, t1);
  // VIEWERBENCH_REOPEN=N opens the viewer N times more on the same picture (the window and its
  // buffers exist by then); with VIEWERBENCH_VERBOSE each open prints its lines.
  for (int i = qEnvironmentVariableIntValue("VIEWERBENCH_REOPEN"); i > 0; --i) {
    Wait(50);
    t0 = Clock::now();
    b.browser->ShowViewer();
  }
  std::fprintf(stderr, "compute %.6f\n", first);
  return 0;
}

int Walk(const char* folder, uint64_t mib) {
  TBench b;
  PictureCache().SetBudget(mib << 20);
  b.browser->GoToFolder(FolderOf(QString::fromLocal8Bit(folder)));
  int first = -1;
  for (int i = 0; i < b.browser->Model().rowCount() && first < 0; ++i)
    if (b.browser->List().Entries[static_cast<size_t>(i)].Sr.Name.find(".jpg") != std::string::npos)
      first = i;
  if (first < 0) return 1;
  b.Select(first);
  uint64_t most = 0;
  int shown = 0;
  // The decoded pictures held now: the cache's (held ones included) and the viewer's.
  auto sample = [&] { most = std::max(most, PictureCache().TotalBytes() + PictureCache().ShownBytes()); };
  QTimer sampler;
  QObject::connect(&sampler, &QTimer::timeout, sample);
  sampler.start(5);
  b.browser->ViewerRunner = [&](TFormPrev& v) {
    v.resize(1280, 800);
    v.Activate();
    v.show();
    for (;;) {
      v.Img->viewport()->repaint();
      v.WaitForFull();
      ++shown;
      Wait(1500);  // the decodes ahead run meanwhile
      sample();
      if (v.Current >= v.Last) break;
      v.Next();
      sample();
    }
    v.done(QDialog::Rejected);
  };
  b.browser->ShowViewer();
  std::printf("shown %d pictures, budget %llu MiB, most decoded at once %.1f MiB\n", shown,
              static_cast<unsigned long long>(mib), double(most) / (1 << 20));
  return shown > 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (qgetenv("QT_QPA_PLATFORM").isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");
  if (argc == 5 && !std::strcmp(argv[1], "make"))
    return Make(argv[2], std::atoi(argv[3]), std::atoi(argv[4]));
  QApplication app(argc, argv);
  QApplication::setApplicationName("Orvane");
  InstallGeneralReader();
  QTemporaryDir home;
  platform::Registry::SetRootForTesting(home.path() + "/registry");
  const QString exeDir = QCoreApplication::applicationDirPath();
  SetProgramFolder(QDir(exeDir + "/../bin").exists() ? QDir(exeDir + "/../bin").absolutePath() + "/"
                                                     : exeDir + "/");
  platform::SetMessageBoxHandler([](const QString&, const QString&, unsigned) { return platform::IDOK; });

  if (argc != 4) return Usage();
  if (!std::strcmp(argv[1], "open")) {
    int w = 0, h = 0;
    if (std::sscanf(argv[3], "%dx%d", &w, &h) != 2 || w < 100 || h < 100) return Usage();
    return Open(argv[2], w, h);
  }
  if (!std::strcmp(argv[1], "walk"))
    return Walk(argv[2], std::max(1ull, std::strtoull(argv[3], nullptr, 10)));
  return Usage();
}
