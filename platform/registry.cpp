/*
 * Keeps registry values in one INI file per key, read and written through QSettings. KeyFile turns
 * a backslash key path into a file under Root. Value and Store do every read and write. Outside a
 * batch, each call opens the file anew and writes and syncs at once. Within a batch, they go
 * through a QSettings kept open in batch_ per file. BeginBatch and EndBatch nest by a depth count,
 * and only the outermost EndBatch syncs and drops those open files.
 */
#include "platform/registry.h"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace platform {

namespace {

// A function-local static; an empty string means no override, so Root falls back to the user's
// configuration folder.
QString& RootOverride() {
  static QString root;
  return root;
}

// QSettings treats "/" and "\" in keys as group separators; the value name is used as one key
// in the [Values] group, percent-encoded so that any name survives the round trip.
QString ValueKey(const std::string& name) {
  return QStringLiteral("Values/") +
         QString::fromLatin1(QByteArray::fromStdString(name).toPercentEncoding(" ._-"));
}

}  // namespace

QString Registry::Root() {
  if (!RootOverride().isEmpty()) return RootOverride();
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
}

void Registry::SetRootForTesting(const QString& folder) { RootOverride() = folder; }

// Example: "SOFTWARE\\\\A\\B" gives Root() + "/SOFTWARE/A/B.ini", since SkipEmptyParts drops the
// empty part between doubled backslashes. A part of only spaces trims to empty and makes the whole
// key unusable.
QString Registry::KeyFile(const std::string& key) {
  QStringList parts;
  for (const QString& part : QString::fromStdString(key).split(QChar('\\'), Qt::SkipEmptyParts)) {
    QString p = part.trimmed();
    // Key names may not leave the root or carry separators of this file system.
    if (p.isEmpty() || p == "." || p == ".." || p.contains('/')) return {};
    parts << p;
  }
  if (parts.isEmpty()) return {};
  QString root = Root();
  if (root.isEmpty()) return {};
  return root + '/' + parts.join('/') + QStringLiteral(".ini");
}

Registry::Registry() = default;
Registry::~Registry() = default;

// Null outside a batch. With create false, a file not yet touched in this batch also gives null,
// so Value reads it from disk.
QSettings* Registry::BatchFile(const QString& file, bool create) {
  if (batchDepth_ == 0) return nullptr;
  auto it = batch_.find(file);
  if (it != batch_.end()) return it->second.get();
  if (!create) return nullptr;
  return batch_.emplace(file, std::make_unique<QSettings>(file, QSettings::IniFormat)).first->second.get();
}

void Registry::BeginBatch() { ++batchDepth_; }

// An unmatched call (depth 0) and inner calls return true without writing. Every file is synced
// even after one fails, and batch_ is cleared either way.
bool Registry::EndBatch() {
  if (batchDepth_ == 0 || --batchDepth_ > 0) return true;
  bool ok = true;
  for (auto& [file, settings] : batch_) {
    settings->sync();
    ok = ok && settings->status() == QSettings::NoError;
  }
  batch_.clear();
  return ok;
}

std::string Registry::ReadString(const std::string& key, const std::string& name) {
  const QVariant v = Value(KeyFile(key), name);
  // A value stored as binary reads as an empty string rather than as text.
  if (!v.isValid() || v.typeId() == QMetaType::QByteArray) return {};
  return v.toString().toStdString();
}

bool Registry::WriteString(const std::string& key, const std::string& name, const std::string& value) {
  return Store(KeyFile(key), name, QString::fromStdString(value));
}

bool Registry::ReadBinary(const std::string& key, const std::string& name, std::vector<uint8_t>& bytes) {
  bytes.clear();
  const QVariant v = Value(KeyFile(key), name);
  if (!v.isValid() || v.typeId() != QMetaType::QByteArray) return false;
  const QByteArray data = v.toByteArray();
  bytes.assign(data.begin(), data.end());
  return true;
}

bool Registry::WriteBinary(const std::string& key, const std::string& name,
                           const std::vector<uint8_t>& bytes) {
  return Store(KeyFile(key), name,
               QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())));
}

QVariant Registry::Value(const QString& file, const std::string& name) {
  if (file.isEmpty()) return {};
  if (QSettings* open = BatchFile(file, false)) return open->value(ValueKey(name));
  if (!QFileInfo::exists(file)) return {};
  return QSettings(file, QSettings::IniFormat).value(ValueKey(name));
}

bool Registry::Store(const QString& file, const std::string& name, const QVariant& value) {
  // The key's folders are created before any write, batched or not.
  if (file.isEmpty() || !QDir().mkpath(QFileInfo(file).absolutePath())) return false;
  if (QSettings* open = BatchFile(file, true)) {
    open->setValue(ValueKey(name), value);
    // Within a batch this status covers only the in-memory change; a failure to write the file
    // shows up in EndBatch.
    return open->status() == QSettings::NoError;
  }
  QSettings s(file, QSettings::IniFormat);
  s.setValue(ValueKey(name), value);
  s.sync();
  return s.status() == QSettings::NoError;
}

Registry& Registry::Current() {
  static Registry registry;
  return registry;
}

}  // namespace platform
