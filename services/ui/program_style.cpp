#include "services/ui/program_style.h"

#include <QApplication>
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

QIcon PngIcon(const QStringList& files) {
  QIcon icon;
  for (const QString& file : files) {
    QImageReader reader(file, "png");
    reader.setAutoDetectImageFormat(false);
    const QImage image = reader.read();
    if (!image.isNull()) icon.addPixmap(QPixmap::fromImage(image));
  }
  return icon;
}

QIcon TProgramStyle::standardIcon(StandardPixmap icon, const QStyleOption* option, const QWidget* widget) const {
  switch (icon) {
    case SP_ToolBarHorizontalExtensionButton: {
      QIcon& cached = RightToLeft(option) ? horizontalRtl_ : horizontal_;
      if (cached.isNull())
        cached = PngIcon(ImageFiles(RightToLeft(option) ? "toolbar-ext-h-rtl-" : "toolbar-ext-h-", {8, 16, 32}));
      return cached;
    }
    case SP_ToolBarVerticalExtensionButton:
      if (vertical_.isNull()) vertical_ = PngIcon(ImageFiles("toolbar-ext-v-", {5, 10, 20}));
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
