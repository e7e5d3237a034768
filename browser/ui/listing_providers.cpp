#include "browser/ui/listing_providers.h"

#include <QFileInfo>
#include <QMimeDatabase>
#include <QStorageInfo>
#include <algorithm>

int32_t TQtIconSource::IconIndex(const std::string& path, bool isFolder) {
  const QFileInfo info(QString::fromStdString(path));
  QIcon icon = provider_.icon(info);
  if (icon.isNull()) icon = provider_.icon(isFolder ? QFileIconProvider::Folder : QFileIconProvider::File);
  const QString name = icon.name();
  if (!name.isEmpty()) {
    const auto it = byName_.constFind(name);
    if (it != byName_.constEnd()) return it.value();
  }
  icons_.push_back(icon);
  const int32_t index = static_cast<int32_t>(icons_.size()) - 1;
  if (!name.isEmpty()) byName_.insert(name, index);
  return index;
}

QIcon TQtIconSource::Icon(int32_t index) const {
  if (index < 0 || index >= Count()) return {};
  return icons_[index];
}

QString TQtIconSource::TypeName(const std::string& path) {
  static const QMimeDatabase db;
  return db.mimeTypeForFile(QString::fromStdString(path)).comment();
}

std::vector<TVolume> TQtVolumeSource::Volumes() {
  static const QStringList kNetwork = {"nfs", "nfs4", "cifs", "smb3", "smbfs", "fuse.sshfs", "sshfs", "9p"};
  std::vector<TVolume> volumes;
  for (const QStorageInfo& s : QStorageInfo::mountedVolumes()) {
    if (!s.isValid() || !s.isReady()) continue;
    const QString type = QString::fromLatin1(s.fileSystemType());
    const QString device = QString::fromLocal8Bit(s.device());
    std::string root = s.rootPath().toStdString();
    if (root.empty()) continue;
    if (root.back() != '/' && root.back() != '\\') root += '/';
    TVolume v;
    v.Root = root;
    if (type == "iso9660" || type == "udf") {
      v.Kind = TVolumeKind::CdRom;
      v.TypeName = "CD drive";
    } else if (kNetwork.contains(type) || device.startsWith("//")) {
      v.Kind = TVolumeKind::Network;
      v.TypeName = "Network drive";
    } else if (type == "tmpfs" || type == "ramfs") {
      if (root != "/" && !QString::fromStdString(root).startsWith("/media/") &&
          !QString::fromStdString(root).startsWith("/mnt/"))
        continue;
      v.Kind = TVolumeKind::Ram;
      v.TypeName = "RAM disk";
    } else if (root != "/" && !device.startsWith("/dev/")) {
      continue;  // overlays and pseudo file systems
    } else if (QString::fromStdString(root).startsWith("/media/") ||
               QString::fromStdString(root).startsWith("/run/media/")) {
      v.Kind = TVolumeKind::Removable;
      v.TypeName = "Removable disk";
    } else {
      v.TypeName = "Local disk";
    }
    volumes.push_back(std::move(v));
  }
  std::sort(volumes.begin(), volumes.end(), [](const TVolume& a, const TVolume& b) {
    if ((a.Root == "/") != (b.Root == "/")) return a.Root == "/";
    return a.Root < b.Root;
  });
  if (volumes.empty() || volumes.front().Root != "/")
    volumes.insert(volumes.begin(), {"/", "Local disk", TVolumeKind::Fixed});
  return volumes;
}
