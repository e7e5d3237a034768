// A registry in memory for the settings tests.
#pragma once

#include <map>
#include <utility>

#include "platform/registry_access.h"

// Keeps string and binary values in two maps keyed by the pair (key, name). The maps are public so
// tests can seed a stored value or read back what the settings code wrote.
class MemoryRegistry : public platform::RegistryAccess {
 public:
  std::string ReadString(const std::string& key, const std::string& name) override {
    auto it = strings.find({key, name});
    // A string that was never written reads as empty, the same as one stored empty.
    return it == strings.end() ? std::string() : it->second;
  }
  bool WriteString(const std::string& key, const std::string& name, const std::string& value) override {
    // Writes always succeed and overwrite any earlier value.
    strings[{key, name}] = value;
    return true;
  }
  bool ReadBinary(const std::string& key, const std::string& name, std::vector<uint8_t>& bytes) override {
    auto it = binaries.find({key, name});
    // An absent binary value clears the output and returns false.
    bytes = it == binaries.end() ? std::vector<uint8_t>() : it->second;
    return it != binaries.end();
  }
  bool WriteBinary(const std::string& key, const std::string& name,
                   const std::vector<uint8_t>& bytes) override {
    binaries[{key, name}] = bytes;
    return true;
  }

  std::map<std::pair<std::string, std::string>, std::string> strings;
  std::map<std::pair<std::string, std::string>, std::vector<uint8_t>> binaries;
};
