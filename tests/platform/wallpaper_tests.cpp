// The wallpaper class with a runner that records commands: nothing here touches the desktop.
#include <gtest/gtest.h>

#include <QMap>

#include "platform/registry.h"
#include "platform/wallpaper.h"
#include "tests/common/test_support.h"

namespace {

class WallpaperTest : public ::testing::Test {
 protected:
  // The registry root is pointed into the per-test temp dir, so the Wallpaper entries each test
  // writes start empty.
  void SetUp() override {
    platform::Registry::SetRootForTesting(QString::fromStdString(dir_.path().string()));
  }
  // An empty root undoes the redirection for tests that follow.
  void TearDown() override { platform::Registry::SetRootForTesting({}); }

  // Records every command; answers from `answers` (keyed by the joined command line); programs in
  // `missing` are not installed.
  platform::CommandRunner Recorder() {
    // Each call is logged as "program args…" before the missing check, so a tool that never starts
    // still appears in commands_.
    return [this](const QString& program, const QStringList& args) {
      const QString line = (QStringList{program} + args).join(' ');
      commands_ << line;
      platform::CommandResult r;
      // A missing program returns the result before Started is set.
      if (missing_.contains(program)) return r;
      r.Started = true;
      r.ExitCode = 0;
      r.Output = answers_.value(line);
      return r;
    };
  }
  // Reads what Wallpaper wrote under the Desktop key of the test registry.
  std::string Reg(const char* name) {
    return platform::Registry::Current().ReadString("Control Panel\\Desktop", name);
  }

  orvtest::TempDir dir_;
  QStringList commands_;
  QStringList missing_;
  QMap<QString, QString> answers_;
};

}  // namespace

TEST_F(WallpaperTest, DesktopNames) {
  using platform::DesktopKind;
  // A colon-separated name such as "ubuntu:GNOME" still maps to Gnome.
  EXPECT_EQ(platform::DesktopFromName("ubuntu:GNOME"), DesktopKind::Gnome);
  EXPECT_EQ(platform::DesktopFromName("X-Cinnamon"), DesktopKind::Cinnamon);
  EXPECT_EQ(platform::DesktopFromName("MATE"), DesktopKind::Mate);
  EXPECT_EQ(platform::DesktopFromName("KDE"), DesktopKind::Kde);
  EXPECT_EQ(platform::DesktopFromName("XFCE"), DesktopKind::Xfce);
  // An empty name and an unknown desktop both map to Other.
  EXPECT_EQ(platform::DesktopFromName(""), DesktopKind::Other);
  EXPECT_EQ(platform::DesktopFromName("i3"), DesktopKind::Other);
}

TEST_F(WallpaperTest, GnomeSetsTheUriCentredAndRecordsThePreviousPicture) {
  // The answer mimics gsettings output: a quoted file URI with %20 and a newline; Current must
  // unquote it and decode it to a plain path.
  answers_["gsettings get org.gnome.desktop.background picture-uri"] = "'file:///home/u/Sea%20view.jpg'\n";
  platform::Wallpaper w(Recorder(), "GNOME");
  EXPECT_EQ(w.Current(), "/home/u/Sea view.jpg");
  QString tool;
  ASSERT_EQ(w.Set("/home/u/.local/share/Orvane/ORV.bmp", tool), platform::WallpaperFailure::None);
  EXPECT_TRUE(commands_.contains(
      "gsettings set org.gnome.desktop.background picture-uri file:///home/u/.local/share/Orvane/ORV.bmp"));
  EXPECT_TRUE(commands_.contains("gsettings set org.gnome.desktop.background picture-options centered"));
  // Set records the old picture as PrevWallpaper, the new path as Wallpaper, and TileWallpaper
  // "0".
  EXPECT_EQ(Reg("PrevWallpaper"), "/home/u/Sea view.jpg");
  EXPECT_EQ(Reg("Wallpaper"), "/home/u/.local/share/Orvane/ORV.bmp");
  EXPECT_EQ(Reg("TileWallpaper"), "0");
  // Applying again while the program's own picture is shown keeps the recorded previous one.
  answers_["gsettings get org.gnome.desktop.background picture-uri"] =
      "'file:///home/u/.local/share/Orvane/ORV.bmp'";
  // The second Set sees its own file as current and must not overwrite the recorded previous
  // picture with it.
  ASSERT_EQ(w.Set("/home/u/.local/share/Orvane/ORV.bmp", tool), platform::WallpaperFailure::None);
  EXPECT_EQ(platform::Wallpaper::RecordedPrevious(), "/home/u/Sea view.jpg");
}

TEST_F(WallpaperTest, XfceSetsEveryMonitorAndOtherDesktopsUseFeh) {
  // The xfconf listing drives the work: each last-image property found is set to the new file, and
  // each image-style property is set to 1.
  answers_["xfconf-query -c xfce4-desktop -l"] =
      "/backdrop/screen0/monitor0/workspace0/last-image\n/backdrop/screen0/monitor0/workspace0/image-style\n"
      "/backdrop/screen0/monitorHDMI-1/workspace0/last-image\n";
  platform::Wallpaper xfce(Recorder(), "XFCE");
  QString tool;
  ASSERT_EQ(xfce.Set("/d/ORV.bmp", tool), platform::WallpaperFailure::None);
  EXPECT_TRUE(commands_.contains(
      "xfconf-query -c xfce4-desktop -p /backdrop/screen0/monitor0/workspace0/last-image -s /d/ORV.bmp"));
  EXPECT_TRUE(
      commands_.contains("xfconf-query -c xfce4-desktop -p "
                         "/backdrop/screen0/monitorHDMI-1/workspace0/last-image -s /d/ORV.bmp"));
  EXPECT_TRUE(commands_.contains(
      "xfconf-query -c xfce4-desktop -p /backdrop/screen0/monitor0/workspace0/image-style -s 1"));

  // Cleared so that last() below is the i3 wallpaper's final command.
  commands_.clear();
  platform::Wallpaper other(Recorder(), "i3");
  ASSERT_EQ(other.Set("/d/ORV.bmp", tool), platform::WallpaperFailure::None);
  // A desktop classed as Other falls back to feh.
  EXPECT_EQ(commands_.last(), "feh --no-fehbg --bg-center /d/ORV.bmp");
  // The desktop cannot tell: the recorded picture serves.
  EXPECT_EQ(other.Current(), "/d/ORV.bmp");
}

TEST_F(WallpaperTest, AMissingToolIsNamedAndNothingIsRecorded) {
  missing_ << "feh"
           << "plasma-apply-wallpaperimage";
  QString tool;
  // An empty desktop name also goes through feh; with feh missing, Set reports ToolMissing and
  // names the tool.
  platform::Wallpaper other(Recorder(), "");
  EXPECT_EQ(other.Set("/d/ORV.bmp", tool), platform::WallpaperFailure::ToolMissing);
  EXPECT_EQ(tool, "feh");
  // A failed Set leaves the registry Wallpaper value empty.
  EXPECT_EQ(Reg("Wallpaper"), "");
  platform::Wallpaper kde(Recorder(), "KDE");
  EXPECT_EQ(kde.Set("/d/ORV.bmp", tool), platform::WallpaperFailure::ToolMissing);
  // KDE needs plasma-apply-wallpaperimage, and Set reports that name through the same
  // out-parameter.
  EXPECT_EQ(tool, "plasma-apply-wallpaperimage");
}
