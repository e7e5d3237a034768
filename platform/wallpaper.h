// The desktop wallpaper: which picture the desktop shows and setting a picture file as the
// wallpaper, centred and untiled. The desktop is told through its own tool:
//   GNOME, Unity, Budgie, Pantheon: gsettings, org.gnome.desktop.background
//   Cinnamon: gsettings, org.cinnamon.desktop.background
//   MATE: gsettings, org.mate.background
//   KDE Plasma: plasma-apply-wallpaperimage (read back from the Plasma desktop's configuration)
//   XFCE: xfconf-query on every monitor's last-image
//   anything else: feh --bg-center
// Commands run through a command runner with an argument list, never a shell string; tests hand
// the class a runner that records the commands instead of running them.
//
// Besides the desktop, the program records in the registry key "Control Panel\Desktop" the
// wallpaper it set ("Wallpaper", "TileWallpaper") and the one the desktop showed before it did so
// ("PrevWallpaper").
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace platform {

struct CommandResult {
  bool Started = false;  // false: the program is not installed (or could not be run)
  int ExitCode = -1;
  QString Output;  // standard output
};
using CommandRunner = std::function<CommandResult(const QString& program, const QStringList& arguments)>;

// Runs the program with QProcess (10 seconds at most) and collects its standard output.
CommandResult RunCommand(const QString& program, const QStringList& arguments);
// The runner windows use: RunCommand, unless tests installed another.
CommandRunner DefaultCommandRunner();
void SetDefaultCommandRunnerForTesting(CommandRunner runner);

enum class DesktopKind { Gnome, Cinnamon, Mate, Kde, Xfce, Other };
// From XDG_CURRENT_DESKTOP (a colon-separated list, e.g. "ubuntu:GNOME").
DesktopKind DesktopFromName(const QString& currentDesktop);

enum class WallpaperFailure { None, ToolMissing, ToolFailed };

class Wallpaper {
 public:
  explicit Wallpaper(CommandRunner runner = DefaultCommandRunner(),
                     QString currentDesktop = qEnvironmentVariable("XDG_CURRENT_DESKTOP"));

  DesktopKind Desktop() const { return desktop_; }
  // The path of the picture the desktop shows; the one the program recorded when the desktop
  // cannot tell; empty when neither is known.
  QString Current();
  // The wallpaper recorded as shown before the program last set its own.
  static QString RecordedPrevious();
  // Sets `path` as the wallpaper. When the desktop showed another picture than the program's own
  // "ORV.bmp", that picture is recorded as "PrevWallpaper" first. On failure `tool` names the
  // program that is missing or failed.
  WallpaperFailure Set(const QString& path, QString& tool);

  // The folder of the program's own files of the user ($XDG_DATA_HOME/Orvane/), ending in "/".
  static QString AppDataFolder();

 private:
  CommandResult Run(const QString& program, const QStringList& arguments);
  QString GSettingsSchema() const;
  CommandRunner runner_;
  DesktopKind desktop_;
};

}  // namespace platform
