// The current user's registry, kept as one INI file per key under the user's configuration
// folder: key "SOFTWARE\ORV_VELK\Orvane" lives in <config>/SOFTWARE/ORV_VELK/Orvane.ini. Value
// names are kept as given (case and spaces included); binary values are stored byte-exact.
//
// Tests call Registry::SetRootForTesting with a temporary folder before touching any value, so
// nothing outside that folder is written.
#pragma once

#include <QString>
#include <map>
#include <memory>

#include "platform/registry_access.h"

class QSettings;
class QVariant;

namespace platform {

class Registry : public RegistryAccess {
 public:
  std::string ReadString(const std::string& key, const std::string& name) override;
  bool WriteString(const std::string& key, const std::string& name, const std::string& value) override;
  bool ReadBinary(const std::string& key, const std::string& name, std::vector<uint8_t>& bytes) override;
  bool WriteBinary(const std::string& key, const std::string& name,
                   const std::vector<uint8_t>& bytes) override;

  // The INI file that holds `key`; empty when the key path is unusable (empty, "..", absolute).
  static QString KeyFile(const std::string& key);
  // Where the key files live; the user's configuration folder unless set for tests.
  static QString Root();
  static void SetRootForTesting(const QString& folder);

  // The process-wide instance the program uses.
  static Registry& Current();

  // Every write reaches the disk at once (a locked, synced replacement of the key file), which
  // costs a few milliseconds each. Between BeginBatch and the matching EndBatch, writes stay in
  // memory, reads see them, and each key file touched is written once when the outermost batch
  // ends; EndBatch is false when a file could not be written. For writes that may be lost
  // together, such as defaults a later start would write again. Use TRegistryBatch.
  void BeginBatch();
  bool EndBatch();

  Registry();
  ~Registry() override;
  Registry(const Registry&) = delete;
  Registry& operator=(const Registry&) = delete;

 private:
  QSettings* BatchFile(const QString& file, bool create);
  // A value of the key file (invalid when missing), and a value stored into it: through the
  // batch's open file within a batch, else straight from and to the disk.
  QVariant Value(const QString& file, const std::string& name);
  bool Store(const QString& file, const std::string& name, const QVariant& value);

  int batchDepth_ = 0;
  std::map<QString, std::unique_ptr<QSettings>> batch_;
};

// The writes of one scope go to disk together when it ends.
class TRegistryBatch {
 public:
  explicit TRegistryBatch(Registry& registry) : registry_(registry) { registry_.BeginBatch(); }
  ~TRegistryBatch() { registry_.EndBatch(); }
  TRegistryBatch(const TRegistryBatch&) = delete;
  TRegistryBatch& operator=(const TRegistryBatch&) = delete;

 private:
  Registry& registry_;
};

}  // namespace platform
