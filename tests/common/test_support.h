// Shared helpers of the test suites: where fixtures live, temporary folders, file bytes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace orvtest {

// tests/data of the source tree.
std::filesystem::path TestDataDir();
// The public corpora folder beside the checkout; empty when it is absent.
std::filesystem::path CorporaDir();
// A fresh, empty folder removed again when the object goes out of scope.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// Little- and big-endian fields written into a byte vector at `at`; the vector grows to hold them.
void PutLe16(std::vector<uint8_t>& bytes, size_t at, uint32_t value);
void PutLe32(std::vector<uint8_t>& bytes, size_t at, uint32_t value);
void PutBe16(std::vector<uint8_t>& bytes, size_t at, uint32_t value);
void PutBe32(std::vector<uint8_t>& bytes, size_t at, uint32_t value);

std::vector<uint8_t> ReadBytes(const std::filesystem::path& file);
void WriteBytes(const std::filesystem::path& file, const std::vector<uint8_t>& bytes);

}  // namespace orvtest

// Skips the current test when the corpora folder (or one of its sub-folders) is missing.
#define ORV_REQUIRE_CORPUS(sub)                                                       \
  do {                                                                                \
    if (orvtest::CorporaDir().empty() ||                                              \
        !std::filesystem::is_directory(orvtest::CorporaDir() / (sub)))                \
      GTEST_SKIP() << "corpus folder " << (sub) << " not present";                    \
  } while (0)
