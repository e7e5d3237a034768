// minwindow: the smallest Qt window program, the reference for the program's start-up. It opens a
// 1280 x 800 window with a list and a label, waits for the window's first paint and exits. It
// prints when the label was first painted ("painted-at SECONDS" on stderr, CLOCK_MONOTONIC), so a
// driver has the time from the process's start to its first paint, as browserbench startup prints
// it for the program's first preview.
// Built beside browserbench by bench/CMakeLists.txt.
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <cstdio>

namespace {

class TFirstPaint : public QLabel {
 public:
  using QLabel::QLabel;

 protected:
  void paintEvent(QPaintEvent* e) override {
    QLabel::paintEvent(e);
    if (painted_) return;
    painted_ = true;
    const auto at = std::chrono::steady_clock::now().time_since_epoch();
    std::fprintf(stderr, "painted-at %.6f\n", std::chrono::duration<double>(at).count());
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
  }

 private:
  bool painted_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  if (qgetenv("QT_QPA_PLATFORM").isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QWidget window;
  auto* layout = new QHBoxLayout(&window);
  auto* list = new QListWidget;
  list->addItems({"a", "b", "c"});
  layout->addWidget(list);
  layout->addWidget(new TFirstPaint("picture"));
  window.resize(1280, 800);
  window.show();
  return QApplication::exec();
}
