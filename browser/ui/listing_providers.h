// The window's sources of icons and volumes for the folder listing: icons from QFileIconProvider
// kept in one list that the file list's rows index, volumes from QStorageInfo.
#pragma once

#include <QFileIconProvider>
#include <QHash>
#include <QIcon>
#include <QList>
#include <QString>

#include "browser/folder_listing.h"

class TQtIconSource final : public TIconSource {
 public:
  int32_t IconIndex(const std::string& path, bool isFolder) override;
  // Makes the icons a listing of `folder` starts with (its own, a file's, a folder's) ready ahead,
  // while nothing waits for them; the list itself is left as it is.
  void Prepare(const std::string& folder) const;
  // The icon of a row's ImageIndex; a null icon for -1 or an unknown index.
  QIcon Icon(int32_t index) const;
  int32_t Count() const { return static_cast<int32_t>(icons_.size()); }
  // The type name of a file as the desktop names it ("JPEG image").
  static QString TypeName(const std::string& path);

 private:
  QFileIconProvider provider_;
  QList<QIcon> icons_;
  QHash<QString, int32_t> byName_;  // theme icons are shared by their names
};

class TQtVolumeSource final : public TVolumeSource {
 public:
  std::vector<TVolume> Volumes() override;
};
