// The wallpaper window through real clicks and keys. The desktop is never touched: the command
// runner records the commands, the registry and the data folder are temporary.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTest>
#include <QToolButton>

#include "imaging/bmp_codec.h"
#include "platform/registry.h"
#include "platform/wallpaper.h"
#include "services/ui/radio_group.h"
#include "tests/common/gui_app.h"
#include "tests/common/test_support.h"
#include "tools/wallpaper/ui/wallpaper_window.h"

namespace {

class WallpaperWindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { orvtest::GuiApp(); }
  void SetUp() override {
    platform::Registry::SetRootForTesting(Q(tmp.path().string()));
    qputenv("XDG_DATA_HOME", Q((tmp / "data").string()).toUtf8());
    qputenv("XDG_CURRENT_DESKTOP", "GNOME");
    platform::SetDefaultCommandRunnerForTesting([this](const QString& program, const QStringList& args) {
      commands << (QStringList{program} + args).join(' ');
      platform::CommandResult r;
      r.Started = true;
      r.ExitCode = 0;
      if (args.value(0) == "get") r.Output = "'file://" + shown + "'";
      return r;
    });
    // The desktop shows the program's own wallpaper; the one before it is recorded.
    shown = Q((tmp / "data/Orvane/ORV.bmp").string());
    TPixelBuffer prev;
    ASSERT_TRUE(AllocPixelBuffer(prev, 100, 100, 0));
    for (int y = 0; y < 100; ++y)
      for (int x = 0; x < 100; ++x) PixelRow(prev, y)[x] = static_cast<uint32_t>(x * 2 + (y << 8));
    ASSERT_EQ(WriteBmp24((tmp / "Prev.bmp").string(), prev), 0);
    FreePixelBuffer(prev);
    platform::Registry::Current().WriteString("Control Panel\\Desktop", "PrevWallpaper",
                                              (tmp / "Prev.bmp").string());
  }
  void TearDown() override {
    platform::SetDefaultCommandRunnerForTesting({});
    platform::Registry::SetRootForTesting({});
  }
  static QString Q(const std::string& s) { return QString::fromStdString(s); }
  static void ClickItem(TRadioGroup* group, int index) {
    const QList<QRadioButton*> items = group->findChildren<QRadioButton*>();
    ASSERT_GT(items.size(), index);
    // On the indicator: a short caption leaves the middle of the button outside its hit area.
    QTest::mouseClick(items[index], Qt::LeftButton, {}, QPoint(6, items[index]->height() / 2));
  }
  static void Type(QSpinBox* box, int value) {
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, QString::number(value));
    QTest::keyClick(box, Qt::Key_Tab);
  }

  orvtest::TempDir tmp;
  QStringList commands;
  QString shown;
};

}  // namespace

TEST_F(WallpaperWindowTest, PreviousWallpaperShiftScalingAndApply) {
  TFormWal form;
  form.SetScreenSize(800, 600);
  EXPECT_EQ(form.PreviousWallpaper(), Q((tmp / "Prev.bmp").string()));
  form.show();
  EXPECT_FALSE(form.But1->isEnabled());  // nothing to apply yet
  QTest::mouseClick(form.But2, Qt::LeftButton);
  ASSERT_FALSE(form.Result().Empty());
  EXPECT_EQ(form.Result().Width, 100u);  // "Ориг": the source fits the screen
  Type(form.SpEd1, 130);                 // shifted by 30
  EXPECT_EQ(PixelRow(form.Result(), 0)[30] & 0xFFFFFFu, PixelRow(form.Source(), 0)[0] & 0xFFFFFFu);
  EXPECT_EQ(PixelRow(form.Result(), 0)[0] & 0xFFFFFFu, PixelRow(form.Source(), 0)[70] & 0xFFFFFFu);
  ClickItem(form.RdGr2, 2);  // fitted to the screen: 600 x 600
  EXPECT_EQ(form.Result().Width, 600u);
  EXPECT_EQ(form.Result().Height, 600u);
  ClickItem(form.RdGr1, 1);  // tiled: the whole screen
  EXPECT_FALSE(form.RdGr2->isEnabled());
  EXPECT_EQ(form.Result().Width, 800u);
  EXPECT_EQ(form.Result().Height, 600u);

  QTest::mouseClick(form.But1, Qt::LeftButton);
  TPixelBuffer written;
  ASSERT_TRUE(LoadBmp((tmp / "data/Orvane/ORV.bmp").string(), written));
  EXPECT_EQ(written.Width, 800u);
  EXPECT_EQ(written.Height, 600u);
  FreePixelBuffer(written);
  EXPECT_TRUE(commands.contains("gsettings set org.gnome.desktop.background picture-uri file://" + shown));
  // The desktop showed the program's own picture: the recorded previous one stays.
  EXPECT_EQ(platform::Wallpaper::RecordedPrevious(), Q((tmp / "Prev.bmp").string()));
  form.close();
}

TEST_F(WallpaperWindowTest, APreviousWallpaperThatIsNotBmpIsIgnored) {
  orvtest::WriteBytes(tmp / "Prev.jpg", {0xFF, 0xD8, 0xFF, 0xD9});
  platform::Registry::Current().WriteString("Control Panel\\Desktop", "PrevWallpaper",
                                            (tmp / "Prev.jpg").string());
  TFormWal form;
  form.show();
  QTest::mouseClick(form.But2, Qt::LeftButton);
  EXPECT_TRUE(form.Source().Empty());
  EXPECT_TRUE(form.Result().Empty());
  form.close();
}
