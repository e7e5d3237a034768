/*
 * Provides the folder listing with icons and volumes taken from Qt. Icons come from
 * QFileIconProvider into a growing list that rows refer to by index; icons with a theme name are
 * stored once and reused, while unnamed ones get a new slot on each request. Volumes come from
 * SystemVolumes, with their type text translated.
 */
#include "browser/ui/listing_providers.h"

#include <QFileInfo>
#include <QMimeDatabase>
#include <algorithm>

#include "services/ui/window_services.h"

int32_t TQtIconSource::IconIndex(const std::string& path, bool isFolder) {
  const QFileInfo info(QString::fromStdString(path));
  QIcon icon = provider_.icon(info);
  // A null icon falls back to the generic folder or file icon.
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

void TQtIconSource::Prepare(const std::string& folder) const {
  // The returned icons are discarded; the calls only make the provider load them ahead of time.
  provider_.icon(QFileInfo(QString::fromStdString(folder)));
  provider_.icon(QFileIconProvider::Folder);
  provider_.icon(QFileIconProvider::File);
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
  std::vector<TVolume> volumes = SystemVolumes();
  for (TVolume& v : volumes) {
    const QString text = LangQ(VolumeTypeText(v.Kind));
    // A kind without translated text keeps the type name SystemVolumes gave.
    if (!text.isEmpty()) v.TypeName = text.toStdString();
  }
  return volumes;
}
