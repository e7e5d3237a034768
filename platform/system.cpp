/*
 * Answers operating-system questions with Qt calls and, on Linux, sysfs files and CD-ROM ioctls.
 * The program folder is the executable's folder unless the language file is found only under
 * ../lib/orvane. The volume kind comes first from the file system type, then from the removable
 * flag of the whole disk behind the mount's device.
 */
#include "platform/system.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QStorageInfo>

#ifdef __linux__
#include <fcntl.h>
#include <linux/cdrom.h>
#include <sys/ioctl.h>
#include <unistd.h>
#endif

namespace platform {

namespace {

QString WithSlash(QString path) {
  if (!path.endsWith('/')) path += '/';
  return path;
}

// "/dev/sdb1" -> "sdb"; "/dev/mmcblk0p1" -> "mmcblk0"; "" when not a block device name.
QString BaseBlockDevice(const QString& device) {
  if (!device.startsWith("/dev/")) return {};
  // Symlinked device names resolve to the real node, and the given name is kept if resolving
  // fails.
  QString name = QFileInfo(device).canonicalFilePath();
  if (name.isEmpty()) name = device;
  name = name.mid(name.lastIndexOf('/') + 1);
  // A partition has a "partition" file in its sysfs folder; its parent is the disk.
  QString sys = "/sys/class/block/" + name;
  if (QFile::exists(sys + "/partition")) {
    // The sysfs entry links into its disk's folder, so the parent folder names the disk:
    // .../sdb/sdb1 gives sdb.
    QString disk = QFileInfo(sys).canonicalFilePath();
    disk = disk.left(disk.lastIndexOf('/'));
    return disk.mid(disk.lastIndexOf('/') + 1);
  }
  return name;
}

}  // namespace

QString ProgramFolder() { return ResolveProgramFolder(WithSlash(QCoreApplication::applicationDirPath())); }

QString ResolveProgramFolder(const QString& executableFolder) {
  const QString here = WithSlash(executableFolder);
  // A language file beside the executable means a build tree, and it wins over the installed
  // layout.
  if (QFileInfo::exists(here + QStringLiteral("ORV_Russian.lng"))) return here;
  const QString installed = WithSlash(QDir::cleanPath(here + QStringLiteral("../lib/orvane")));
  if (QFileInfo::exists(installed + QStringLiteral("ORV_Russian.lng"))) return installed;
  return here;
}

bool ProgramIsInstalled() {
  return ProgramFolder() != WithSlash(QCoreApplication::applicationDirPath());
}

QString VolumeRoot(const QString& folder) {
  QStorageInfo info(folder);
  // Falls back to "/" when Qt finds no volume.
  if (!info.isValid()) return QStringLiteral("/");
  return WithSlash(info.rootPath());
}

QRect ScreenRect() {
  QScreen* s = QGuiApplication::primaryScreen();
  // 1024x768 stands in when no screen exists.
  return s ? s->geometry() : QRect(0, 0, 1024, 768);
}

QRect WorkArea() {
  QScreen* s = QGuiApplication::primaryScreen();
  return s ? s->availableGeometry() : QRect(0, 0, 1024, 768);
}

void Beep() { QApplication::beep(); }

TVolumeKind VolumeKindOf(const QString& folder) {
  const QStorageInfo info(folder);
  if (!info.isValid()) return TVolumeKind::Fixed;
  const QByteArray type = info.fileSystemType().toLower();
  if (type == "iso9660" || type == "udf") return TVolumeKind::Cd;
  const QString disk = BaseBlockDevice(QString::fromLocal8Bit(info.device()));
  if (disk.isEmpty()) return TVolumeKind::Fixed;
  QFile f("/sys/class/block/" + disk + "/removable");
  if (!f.open(QIODevice::ReadOnly)) return TVolumeKind::Fixed;
  // Only the first byte counts: "1" is removable, and anything else is fixed.
  return f.read(1) == "1" ? TVolumeKind::Removable : TVolumeKind::Fixed;
}

bool IsOnCdVolume(const QString& folder) { return VolumeKindOf(folder) == TVolumeKind::Cd; }

bool IsOnRemovableVolume(const QString& folder) { return VolumeKindOf(folder) == TVolumeKind::Removable; }

bool SetCdDoor(bool open) {
#ifdef __linux__
  // The first node that opens decides; a refused ioctl returns false without trying the rest.
  for (const char* path : {"/dev/cdrom", "/dev/sr0", "/dev/sr1"}) {
    int fd = ::open(path, O_RDONLY | O_NONBLOCK);
    if (fd < 0) continue;
    int rc = ::ioctl(fd, open ? CDROMEJECT : CDROMCLOSETRAY, 0);
    ::close(fd);
    return rc == 0;
  }
#else
  (void)open;
#endif
  return false;
}

}  // namespace platform
