// The registry as the Qt-free cores see it: string and binary values under a key path such as
// "SOFTWARE\ORV_VELK\Orvane" of the current user. platform::Registry implements it over QSettings;
// tests use a map. Header only, so a core can take a reference without linking the platform.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

class RegistryAccess {
 public:
  virtual ~RegistryAccess() = default;
  // Missing key or value gives an empty string.
  virtual std::string ReadString(const std::string& key, const std::string& name) = 0;
  // Creates the key when missing; false when the value could not be stored.
  virtual bool WriteString(const std::string& key, const std::string& name, const std::string& value) = 0;
  // False when the key or the value is missing; `bytes` is then empty.
  virtual bool ReadBinary(const std::string& key, const std::string& name, std::vector<uint8_t>& bytes) = 0;
  virtual bool WriteBinary(const std::string& key, const std::string& name,
                           const std::vector<uint8_t>& bytes) = 0;
};

}  // namespace platform
