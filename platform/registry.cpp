#include "platform/registry.h"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace platform {

namespace {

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

QSettings* Registry::BatchFile(const QString& file, bool create) {
  if (batchDepth_ == 0) return nullptr;
  auto it = batch_.find(file);
  if (it != batch_.end()) return it->second.get();
  if (!create) return nullptr;
  return batch_.emplace(file, std::make_unique<QSettings>(file, QSettings::IniFormat)).first->second.get();
}

void Registry::BeginBatch() { ++batchDepth_; }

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
  QString file = KeyFile(key);
  if (file.isEmpty()) return {};
  if (QSettings* open = BatchFile(file, false)) {
    const QVariant v = open->value(ValueKey(name));
    if (!v.isValid() || v.typeId() == QMetaType::QByteArray) return {};
    return v.toString().toStdString();
  }
  if (!QFileInfo::exists(file)) return {};
  QSettings s(file, QSettings::IniFormat);
  QVariant v = s.value(ValueKey(name));
  if (!v.isValid() || v.typeId() == QMetaType::QByteArray) return {};
  return v.toString().toStdString();
}

bool Registry::WriteString(const std::string& key, const std::string& name, const std::string& value) {
  QString file = KeyFile(key);
  if (file.isEmpty() || !QDir().mkpath(QFileInfo(file).absolutePath())) return false;
  if (QSettings* open = BatchFile(file, true)) {
    open->setValue(ValueKey(name), QString::fromStdString(value));
    return open->status() == QSettings::NoError;
  }
  QSettings s(file, QSettings::IniFormat);
  s.setValue(ValueKey(name), QString::fromStdString(value));
  s.sync();
  return s.status() == QSettings::NoError;
}

bool Registry::ReadBinary(const std::string& key, const std::string& name, std::vector<uint8_t>& bytes) {
  bytes.clear();
  QString file = KeyFile(key);
  if (file.isEmpty()) return false;
  QVariant v;
  if (QSettings* open = BatchFile(file, false)) {
    v = open->value(ValueKey(name));
  } else {
    if (!QFileInfo::exists(file)) return false;
    v = QSettings(file, QSettings::IniFormat).value(ValueKey(name));
  }
  if (!v.isValid() || v.typeId() != QMetaType::QByteArray) return false;
  QByteArray data = v.toByteArray();
  bytes.assign(data.begin(), data.end());
  return true;
}

bool Registry::WriteBinary(const std::string& key, const std::string& name,
                           const std::vector<uint8_t>& bytes) {
  QString file = KeyFile(key);
  if (file.isEmpty() || !QDir().mkpath(QFileInfo(file).absolutePath())) return false;
  const QByteArray data(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
  if (QSettings* open = BatchFile(file, true)) {
    open->setValue(ValueKey(name), data);
    return open->status() == QSettings::NoError;
  }
  QSettings s(file, QSettings::IniFormat);
  s.setValue(ValueKey(name), data);
  s.sync();
  return s.status() == QSettings::NoError;
}

Registry& Registry::Current() {
  static Registry registry;
  return registry;
}

}  // namespace platform
