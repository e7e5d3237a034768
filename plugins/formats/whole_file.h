// A file's bytes read whole, for the readers of the formats plug-in and of its decoder module.
#pragma once

#include <QFile>
#include <QString>
#include <cstdint>
#include <vector>

// False when the file cannot be opened, is empty, is larger than 1 GiB or is cut short while read.
inline bool ReadWholeFile(const QString& path, std::vector<uint8_t>& bytes) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return false;
  const qint64 size = file.size();
  if (size <= 0 || size > (qint64{1} << 30)) return false;
  bytes.resize(static_cast<size_t>(size));
  return file.read(reinterpret_cast<char*>(bytes.data()), size) == size;
}
