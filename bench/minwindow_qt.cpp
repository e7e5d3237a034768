// minwindow: the smallest Qt window program, the reference for the program's start-up. It opens a
// 1280 x 800 window with a list and a label, waits for the window's first paint and exits.
// Built beside browserbench by bench/CMakeLists.txt.
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QTimer>
#include <QWidget>

namespace {

class TFirstPaint : public QLabel {
 public:
  using QLabel::QLabel;

 protected:
  void paintEvent(QPaintEvent* e) override {
    QLabel::paintEvent(e);
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
  }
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
