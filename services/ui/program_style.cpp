#include "services/ui/program_style.h"

#include <QApplication>
#include <QIconEngine>
#include <QPainter>
#include <QImage>
#include <QImageReader>
#include <QPixmap>
#include <QStyleOption>

namespace {

// Qt's own pictures of the extension buttons, at the sizes its style offers.
const QString kImages = QStringLiteral(":/qt-project.org/styles/commonstyle/images/");

QStringList ImageFiles(const char* stem, std::initializer_list<int> sizes) {
  QStringList files;
  for (int size : sizes) files << kImages + QString::fromLatin1(stem) + QString::number(size) + QStringLiteral(".png");
  return files;
}

bool RightToLeft(const QStyleOption* option) {
  return option ? option->direction == Qt::RightToLeft : QGuiApplication::layoutDirection() == Qt::RightToLeft;
}

}  // namespace

namespace {

QIcon ReadPngIcon(const QStringList& files) {
  QIcon icon;
  for (const QString& file : files) {
    QImageReader reader(file, "png");
    reader.setAutoDetectImageFormat(false);
    const QImage image = reader.read();
    if (!image.isNull()) icon.addPixmap(QPixmap::fromImage(image));
  }
  return icon;
}

// Reads its pictures when first drawn or asked about: a tool bar makes its extension button with
// the icon at once, and the button is only shown (and the pictures wanted) when the bar is too
// short for its buttons.
class TPngIconEngine : public QIconEngine {
 public:
  explicit TPngIconEngine(QStringList files) : files_(std::move(files)) {}
  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
    Icon().paint(painter, rect, Qt::AlignCenter, mode, state);
  }
  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return Icon().pixmap(size, mode, state);
  }
  QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override {
    return Icon().pixmap(size, scale, mode, state);
  }
  QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return Icon().actualSize(size, mode, state);
  }
  QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
    return Icon().availableSizes(mode, state);
  }
  bool isNull() override { return Icon().isNull(); }
  QString key() const override { return QStringLiteral("TPngIconEngine"); }
  QIconEngine* clone() const override { return new TPngIconEngine(*this); }

 private:
  const QIcon& Icon() {
    if (!read_) {
      icon_ = ReadPngIcon(files_);
      read_ = true;
    }
    return icon_;
  }
  QStringList files_;
  QIcon icon_;
  bool read_ = false;
};

}  // namespace

QIcon PngIcon(const QStringList& files) { return QIcon(new TPngIconEngine(files)); }

QIcon TProgramStyle::standardIcon(StandardPixmap icon, const QStyleOption* option, const QWidget* widget) const {
  switch (icon) {
    // Made once (an icon that reads its pictures when first drawn: isNull() would read them).
    case SP_ToolBarHorizontalExtensionButton: {
      QIcon& cached = RightToLeft(option) ? horizontalRtl_ : horizontal_;
      if (cached.cacheKey() == QIcon().cacheKey())
        cached = PngIcon(ImageFiles(RightToLeft(option) ? "toolbar-ext-h-rtl-" : "toolbar-ext-h-", {8, 16, 32}));
      return cached;
    }
    case SP_ToolBarVerticalExtensionButton:
      if (vertical_.cacheKey() == QIcon().cacheKey()) vertical_ = PngIcon(ImageFiles("toolbar-ext-v-", {5, 10, 20}));
      return vertical_;
    default:
      break;
  }
  if (option || widget) return QProxyStyle::standardIcon(icon, option, widget);
  // Without an option or a widget, the answer depends only on the icon, the icon theme and the
  // application's direction; the base style reads its pictures from files on every call (the file
  // list asks for the file and folder icons for each listing).
  const QString theme = QIcon::themeName();
  if (theme != cachedTheme_) {
    cached_.clear();
    cachedTheme_ = theme;
  }
  const int key = static_cast<int>(icon) * 2 + (RightToLeft(nullptr) ? 1 : 0);
  const auto it = cached_.constFind(key);
  if (it != cached_.constEnd()) return it.value();
  QIcon made = QProxyStyle::standardIcon(icon, option, widget);
  cached_.insert(key, made);
  return made;
}

void InstallProgramStyle() { QApplication::setStyle(new TProgramStyle); }
