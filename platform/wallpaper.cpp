/*
 * Reads and sets the desktop background through each desktop's own command-line tool or config
 * file, chosen from a colon-separated desktop name list. Commands go through a replaceable runner
 * that tests can install in place of QProcess. Set records the picture shown before as
 * PrevWallpaper, unless it is orv.bmp, and applies the new one centred. It records the new one as
 * Wallpaper, with tiling off, only after every checked step succeeded. Current falls back to that
 * record when the desktop gives no answer.
 */
#include "platform/wallpaper.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTextStream>
#include <QUrl>

#include "platform/registry.h"

namespace platform {

namespace {

const std::string DesktopKey = "Control Panel\\Desktop";

CommandRunner& InstalledRunner() {
  // Empty until a test installs one; DefaultCommandRunner then prefers it.
  static CommandRunner runner;
  return runner;
}

// gsettings prints strings quoted: 'file:///x/y.bmp'.
QString Unquote(QString text) {
  text = text.trimmed();
  // Strips only a matching pair of quotes, so 'x" stays as it is.
  if (text.size() >= 2 && (text.startsWith('\'') || text.startsWith('"')) && text.back() == text.front())
    text = text.mid(1, text.size() - 2);
  return text;
}

QString PathFromUriOrPath(const QString& text) {
  if (text.startsWith("file:")) return QUrl(text).toLocalFile();
  return text;
}

bool IsOwnFile(const QString& path) {
  return QFileInfo(path).fileName().compare("orv.bmp", Qt::CaseInsensitive) == 0;
}

}  // namespace

CommandResult RunCommand(const QString& program, const QStringList& arguments) {
  CommandResult result;
  // A program not found on the path returns before Started is set, which callers report as a
  // missing tool.
  if (QStandardPaths::findExecutable(program).isEmpty()) return result;
  QProcess process;
  process.setProcessChannelMode(QProcess::SeparateChannels);
  process.start(program, arguments);
  if (!process.waitForStarted(5000)) return result;
  result.Started = true;
  // Allows 5 s to start and 10 s to finish. A hung tool is killed and reported as started, with no
  // exit code or output taken.
  if (!process.waitForFinished(10000)) {
    process.kill();
    process.waitForFinished(1000);
    return result;
  }
  // An abnormal exit counts as -1, so callers see a failure.
  result.ExitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  result.Output = QString::fromLocal8Bit(process.readAllStandardOutput());
  return result;
}

CommandRunner DefaultCommandRunner() {
  if (InstalledRunner()) return InstalledRunner();
  return RunCommand;
}

void SetDefaultCommandRunnerForTesting(CommandRunner runner) { InstalledRunner() = std::move(runner); }

DesktopKind DesktopFromName(const QString& currentDesktop) {
  // Checks entries in order, ignoring case, and the first known one wins, so "ubuntu:GNOME" gives
  // Gnome.
  for (const QString& part : currentDesktop.split(':', Qt::SkipEmptyParts)) {
    const QString name = part.trimmed().toUpper();
    if (name == "GNOME" || name == "UNITY" || name == "BUDGIE" || name == "PANTHEON" ||
        name == "GNOME-CLASSIC" || name == "GNOME-FLASHBACK")
      return DesktopKind::Gnome;
    if (name == "X-CINNAMON" || name == "CINNAMON") return DesktopKind::Cinnamon;
    if (name == "MATE") return DesktopKind::Mate;
    if (name == "KDE") return DesktopKind::Kde;
    if (name == "XFCE") return DesktopKind::Xfce;
  }
  return DesktopKind::Other;
}

Wallpaper::Wallpaper(CommandRunner runner, QString currentDesktop)
    : runner_(runner ? std::move(runner) : CommandRunner(RunCommand)),
      desktop_(DesktopFromName(currentDesktop)) {}

CommandResult Wallpaper::Run(const QString& program, const QStringList& arguments) {
  return runner_(program, arguments);
}

QString Wallpaper::GSettingsSchema() const {
  switch (desktop_) {
    case DesktopKind::Cinnamon:
      return "org.cinnamon.desktop.background";
    case DesktopKind::Mate:
      return "org.mate.background";
    default:
      return "org.gnome.desktop.background";
  }
}

QString Wallpaper::AppDataFolder() {
  QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  if (base.isEmpty()) base = QDir::homePath() + "/.local/share";
  return base + "/Orvane/";
}

QString Wallpaper::RecordedPrevious() {
  return QString::fromStdString(Registry::Current().ReadString(DesktopKey, "PrevWallpaper"));
}

QString Wallpaper::Current() {
  QString path;
  switch (desktop_) {
    case DesktopKind::Gnome:
    case DesktopKind::Cinnamon:
    case DesktopKind::Mate: {
      // MATE keeps a plain path under picture-filename; GNOME and Cinnamon keep a file URI under
      // picture-uri.
      const QString key = desktop_ == DesktopKind::Mate ? "picture-filename" : "picture-uri";
      const CommandResult r = Run("gsettings", {"get", GSettingsSchema(), key});
      if (r.Started && r.ExitCode == 0) path = PathFromUriOrPath(Unquote(r.Output));
      break;
    }
    case DesktopKind::Xfce: {
      const CommandResult list = Run("xfconf-query", {"-c", "xfce4-desktop", "-l"});
      if (!list.Started || list.ExitCode != 0) break;
      for (const QString& line : list.Output.split('\n', Qt::SkipEmptyParts)) {
        // The first property ending in /last-image decides, whether or not reading it succeeds.
        if (!line.trimmed().endsWith("/last-image")) continue;
        const CommandResult r = Run("xfconf-query", {"-c", "xfce4-desktop", "-p", line.trimmed()});
        if (r.Started && r.ExitCode == 0) path = r.Output.trimmed();
        break;
      }
      break;
    }
    case DesktopKind::Kde: {
      // The desktop containments keep their picture as "Image=file:///…" in this file.
      QFile file(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                 "/plasma-org.kde.plasma.desktop-appletsrc");
      if (file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        QTextStream in(&file);
        while (!in.atEnd()) {
          const QString line = in.readLine().trimmed();
          // Only the first Image= line in the file counts.
          if (line.startsWith("Image=")) {
            path = PathFromUriOrPath(line.mid(6));
            break;
          }
        }
      }
      break;
    }
    case DesktopKind::Other:
      break;
  }
  // An empty answer from the desktop falls back to the path last recorded by Set.
  if (path.isEmpty()) path = QString::fromStdString(Registry::Current().ReadString(DesktopKey, "Wallpaper"));
  return path;
}

WallpaperFailure Wallpaper::Set(const QString& path, QString& tool) {
  const QString shown = Current();
  // The program's own orv.bmp is not recorded, so the earlier wallpaper stays available for
  // restoring.
  if (!shown.isEmpty() && !IsOwnFile(shown))
    Registry::Current().WriteString(DesktopKey, "PrevWallpaper", shown.toStdString());

  // Stores the failing program in tool and tells a tool that could not start apart from one that
  // exited non-zero.
  auto run = [&](const QString& program, const QStringList& arguments) {
    const CommandResult r = Run(program, arguments);
    if (!r.Started || r.ExitCode != 0) {
      tool = program;
      return r.Started ? WallpaperFailure::ToolFailed : WallpaperFailure::ToolMissing;
    }
    return WallpaperFailure::None;
  };
  WallpaperFailure failure = WallpaperFailure::None;
  const QString uri = QUrl::fromLocalFile(path).toString();
  switch (desktop_) {
    case DesktopKind::Gnome:
    case DesktopKind::Cinnamon: {
      failure = run("gsettings", {"set", GSettingsSchema(), "picture-uri", uri});
      if (failure == WallpaperFailure::None && desktop_ == DesktopKind::Gnome)
        Run("gsettings", {"set", GSettingsSchema(), "picture-uri-dark", uri});  // absent before GNOME 42
      if (failure == WallpaperFailure::None)
        failure = run("gsettings", {"set", GSettingsSchema(), "picture-options", "centered"});
      break;
    }
    case DesktopKind::Mate:
      failure = run("gsettings", {"set", GSettingsSchema(), "picture-filename", path});
      if (failure == WallpaperFailure::None)
        failure = run("gsettings", {"set", GSettingsSchema(), "picture-options", "centered"});
      break;
    case DesktopKind::Kde:
      failure = run("plasma-apply-wallpaperimage", {path});
      break;
    case DesktopKind::Xfce: {
      const CommandResult list = Run("xfconf-query", {"-c", "xfce4-desktop", "-l"});
      if (!list.Started || list.ExitCode != 0) {
        tool = "xfconf-query";
        failure = list.Started ? WallpaperFailure::ToolFailed : WallpaperFailure::ToolMissing;
        break;
      }
      // Sets each listed property ending in /last-image or /image-style, and the first failure
      // stops the loop.
      for (const QString& line : list.Output.split('\n', Qt::SkipEmptyParts)) {
        const QString property = line.trimmed();
        if (property.endsWith("/last-image"))
          failure = run("xfconf-query", {"-c", "xfce4-desktop", "-p", property, "-s", path});
        else if (property.endsWith("/image-style"))  // 1: centred
          failure = run("xfconf-query", {"-c", "xfce4-desktop", "-p", property, "-s", "1"});
        if (failure != WallpaperFailure::None) break;
      }
      break;
    }
    case DesktopKind::Other:
      // Any other desktop tries feh; --no-fehbg keeps it from writing its restore script.
      failure = run("feh", {"--no-fehbg", "--bg-center", path});
      break;
  }
  // The registry is updated only on success, so a failed attempt leaves the recorded wallpaper as
  // it was.
  if (failure == WallpaperFailure::None) {
    Registry::Current().WriteString(DesktopKey, "Wallpaper", path.toStdString());
    Registry::Current().WriteString(DesktopKey, "TileWallpaper", "0");
  }
  return failure;
}

}  // namespace platform
