// The current user's registry, kept as one INI file per key under the user's configuration
// folder: key "SOFTWARE\ORV_VELK\Orvane" lives in <config>/SOFTWARE/ORV_VELK/Orvane.ini. Value
// names are kept as given (case and spaces included); binary values are stored byte-exact.
//
// Tests call Registry::SetRootForTesting with a temporary folder before touching any value, so
// nothing outside that folder is written.
#pragma once

#include <QString>

#include "platform/registry_access.h"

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
};

}  // namespace platform
