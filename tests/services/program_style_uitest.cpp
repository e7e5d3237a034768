// The program's style serves the tool bars' extension-button icons itself: the same pictures as
// the style underneath, in both directions, and a tool bar built and painted under it loads no
// image-format plug-in.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QMainWindow>
#include <QStyleOption>
#include <QToolBar>
#include <cstdlib>

#include "services/ui/program_style.h"
#include "tests/common/gui_app.h"

namespace {

bool ImageFormatPluginLoaded() {
  QFile maps(QStringLiteral("/proc/self/maps"));
  if (!maps.open(QIODevice::ReadOnly)) return true;
  return maps.readAll().contains("/imageformats/");
}

TEST(ProgramStyle, ExtensionIconsAreTheUnderlyingStylesPictures) {
  orvtest::GuiApp();
  TProgramStyle style;
  for (const auto icon : {QStyle::SP_ToolBarHorizontalExtensionButton, QStyle::SP_ToolBarVerticalExtensionButton}) {
    for (const auto direction : {Qt::LeftToRight, Qt::RightToLeft}) {
      SCOPED_TRACE(testing::Message() << "icon " << int(icon) << " direction " << int(direction));
      QStyleOption option;
      option.direction = direction;
      const QIcon ours = style.standardIcon(icon, &option);
      const QIcon theirs = style.baseStyle()->standardIcon(icon, &option);
      ASSERT_FALSE(ours.isNull());
      ASSERT_EQ(ours.availableSizes(), theirs.availableSizes());
      // The sizes offered, and the sizes between and beyond them that the icon scales to.
      QList<QSize> sizes = theirs.availableSizes();
      sizes << QSize(12, 12) << QSize(24, 24) << QSize(64, 64);
      for (const QSize& size : sizes)
        EXPECT_EQ(ours.pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32),
                  theirs.pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32))
            << size.width() << "x" << size.height();
    }
  }
}

TEST(ProgramStyle, OtherIconsAreTheUnderlyingStylesMadeOncePerDirection) {
  orvtest::GuiApp();
  TProgramStyle style;
  for (const auto direction : {Qt::LeftToRight, Qt::RightToLeft}) {
    QGuiApplication::setLayoutDirection(direction);
    for (const auto icon :
         {QStyle::SP_FileIcon, QStyle::SP_DirIcon, QStyle::SP_DirOpenIcon, QStyle::SP_ArrowBack}) {
      SCOPED_TRACE(testing::Message() << "icon " << int(icon) << " direction " << int(direction));
      const QIcon ours = style.standardIcon(icon);
      const QIcon theirs = style.baseStyle()->standardIcon(icon);
      ASSERT_EQ(ours.availableSizes(), theirs.availableSizes());
      for (const QSize& size : {QSize(16, 16), QSize(32, 32)})
        EXPECT_EQ(ours.pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32),
                  theirs.pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32));
      // Asked again, the same icon, not read again.
      EXPECT_EQ(style.standardIcon(icon).cacheKey(), ours.cacheKey());
    }
  }
  QGuiApplication::setLayoutDirection(Qt::LeftToRight);
  // The arrows point the other way right to left: one icon per direction.
  const qint64 leftToRight = style.standardIcon(QStyle::SP_ArrowBack).cacheKey();
  QGuiApplication::setLayoutDirection(Qt::RightToLeft);
  EXPECT_NE(style.standardIcon(QStyle::SP_ArrowBack).cacheKey(), leftToRight);
  QGuiApplication::setLayoutDirection(Qt::LeftToRight);
}

TEST(ProgramStyle, AToolBarLoadsNoImageFormatPlugin) {
  // In a fresh process: the other case has loaded the plug-ins through the underlying style.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        orvtest::GuiApp();
        if (ImageFormatPluginLoaded()) std::_Exit(2);
        InstallProgramStyle();
        QMainWindow window;
        auto* bar = window.addToolBar(QStringLiteral("bar"));
        for (int i = 0; i < 40; ++i) bar->addAction(QStringLiteral("action %1").arg(i));  // overflows
        window.resize(200, 100);
        window.show();
        const QImage shot = window.grab().toImage();
        std::_Exit(shot.isNull() ? 3 : ImageFormatPluginLoaded() ? 1 : 0);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
