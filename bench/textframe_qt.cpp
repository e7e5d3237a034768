// textframe [RUNS] [FRAMES]: times the page renderer offscreen. For each run it draws FRAMES
// automatic-scrolling frames (one pixel each: the bitmap is shifted and only the bottom rows are
// painted) and FRAMES full repaints of the same page, alternating, and prints the medians:
//
//   scroll_frame ours=SECONDS full_repaint=SECONDS ratio=OURS/PEER
//
// SECONDS is the time of one frame. Built by textreader/CMakeLists.txt (it needs Qt).
#include <QApplication>
#include <QFont>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "textreader/ui/page_view.h"

namespace {

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM",
          qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
  QApplication app(argc, argv);
  const int runs = std::max(5, argc > 1 ? std::atoi(argv[1]) : 5);
  const int frames = std::max(10, argc > 2 ? std::atoi(argv[2]) : 300);

  std::string text;
  for (int i = 0; i < 20000; ++i)
    text += "\xD2\xE5\xEA\xF1\xF2 \xEA\xED\xE8\xE3\xE8, line " + std::to_string(i) +
            " - the quick brown fox jumps over the lazy dog again and again\r\n";
  TTextDoc doc = MakeTextDoc(text);
  SplitLines(doc, 0);

  TPageView view;
  TPageHost host;
  host.IsForeground = [] { return true; };
  view.SetHost(host);
  QFont font(QStringLiteral("DejaVu Sans Mono"));
  font.setPixelSize(15);
  view.SetPageFont(font);
  view.resize(1000, 750);
  view.show();
  view.SetDocument(&doc);
  view.DocumentLoaded(false);
  view.SetTopLine(100);
  view.DrawFrame();

  using Clock = std::chrono::steady_clock;
  std::vector<double> step_times, full_times;
  for (int r = 0; r < runs; ++r) {
    auto t0 = Clock::now();
    for (int f = 0; f < frames; ++f) view.AutoScrollTick();
    step_times.push_back(std::chrono::duration<double>(Clock::now() - t0).count() / frames);
    t0 = Clock::now();
    for (int f = 0; f < frames; ++f) view.DrawFrame();  // no scroll step: every row is painted
    full_times.push_back(std::chrono::duration<double>(Clock::now() - t0).count() / frames);
  }
  const double ours = Median(step_times);
  const double full = Median(full_times);
  std::printf("scroll_frame ours=%.6f full_repaint=%.6f ratio=%.3f\n", ours, full, ours / full);
  return 0;
}
