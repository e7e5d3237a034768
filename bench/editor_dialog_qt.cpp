// editorbench [MODE ...]: the editor's adjustment dialog as a user feels it, offscreen. For a
// 6000 x 4000 picture with auto-apply on, each tool mode's first parameter is changed a few times;
// each change is timed from the new value to the result drawn in the result window's display box
// (the dialog's apply, then the box's rendering of the new result). Prints per mode
//   rgb-MODE ours=SECONDS frame=0.0333 ratio=OURS/FRAME
// with the median of the changes, the figure set against two display frames (33 ms), and cpu= the
// median processor time the process spent on a change, all threads together (steadier than the
// elapsed time on a busy machine; on an idle one the elapsed time lies between cpu / threads and
// cpu). Without
// arguments every point-wise colour mode and a few effects are run; "mtx" adds the 3 x 3 blur of
// the matrix filter dialog.
#include <QApplication>
#include <QListWidget>
#include <QSpinBox>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "bench/bench_pictures.h"
#include "editor/ops/convolution.h"
#include "editor/ui/matrix_dialogs.h"
#include "editor/ui/result_window.h"
#include "editor/ui/tool_dialogs.h"
#include "services/ui/display_box.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kFrame = 0.0333;
constexpr int kChanges = 7;

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Processor time of the whole process, every thread together.
double ProcessSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

void Report(const std::string& name, const std::vector<double>& times, const std::vector<double>& cpu) {
  const double m = Median(times);
  std::printf("%s ours=%.4f frame=%.4f ratio=%.2f cpu=%.4f\n", name.c_str(), m, kFrame, m / kFrame,
              Median(cpu));
  std::fflush(stdout);
}

void RunMode(TFormRGB& dialog, int mode, const TPixelBuffer& picture) {
  std::vector<double> times, cpu;
  QTimer::singleShot(0, [&] {
    QSpinBox* spin = dialog.SpinEd[0];
    for (int i = 0; i < kChanges; ++i) {
      const int value = std::clamp(spin->value() + ((i % 2) ? -7 : 9), spin->minimum(), spin->maximum());
      const auto t0 = Clock::now();
      const double c0 = ProcessSeconds();
      spin->setValue(value);
      ResultWindow().Img->RenderNow();
      times.push_back(std::chrono::duration<double>(Clock::now() - t0).count());
      cpu.push_back(ProcessSeconds() - c0);
    }
    dialog.reject();
  });
  TPixelBuffer result;
  dialog.RunMode(mode, 0, picture, 0, 0, int32_t(picture.Width), int32_t(picture.Height), result);
  FreePixelBuffer(result);
  Report("rgb-" + std::to_string(mode), times, cpu);
}

void RunMatrix(const TPixelBuffer& picture) {
  if (MatrixList().Count == 0) AppendMatrix(DefaultBlurMatrix());
  TFormMtx dialog;
  std::vector<double> times, cpu;
  QTimer::singleShot(0, [&] {
    for (int i = 0; i < kChanges; ++i) {
      const auto t0 = Clock::now();
      const double c0 = ProcessSeconds();
      dialog.ListB->setCurrentRow(0);
      dialog.Apply();
      ResultWindow().Img->RenderNow();
      times.push_back(std::chrono::duration<double>(Clock::now() - t0).count());
      cpu.push_back(ProcessSeconds() - c0);
    }
    dialog.reject();
  });
  TPixelBuffer result;
  dialog.Run(picture, 0, 0, int32_t(picture.Width), int32_t(picture.Height), result);
  FreePixelBuffer(result);
  Report("mtx-blur3x3", times, cpu);
}

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  TPixelBuffer picture = MakeBenchPicture(6000, 4000);
  std::vector<std::string> modes;
  for (int i = 1; i < argc; ++i) modes.push_back(argv[i]);
  if (modes.empty())
    modes = {"1", "2", "3", "4", "8", "9", "10", "11", "20", "22", "12", "13", "5", "14", "17", "19"};
  TFormRGB dialog;
  for (const std::string& m : modes) {
    if (m == "mtx")
      RunMatrix(picture);
    else
      RunMode(dialog, std::atoi(m.c_str()), picture);
  }
  FreePixelBuffer(picture);
  return 0;
}
