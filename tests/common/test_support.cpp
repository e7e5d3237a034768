/*
 * Helpers shared by the tests. They locate the data folders, make a uniquely named scratch
 * directory that is removed with its contents on destruction, write 16- and 32-bit values in
 * either byte order into a buffer grown as needed, and read or write whole files as bytes.
 */
#include "tests/common/test_support.h"

#include <fstream>
#include <random>

namespace orvtest {

std::filesystem::path TestDataDir() { return ORV_TEST_DATA_DIR; }

// An absent folder gives an empty path that callers can test; otherwise the result is the resolved
// absolute path.
std::filesystem::path CorporaDir() {
  std::filesystem::path p = ORV_CORPORA_DIR;
  std::error_code ec;
  if (!std::filesystem::is_directory(p, ec)) return {};
  return std::filesystem::canonical(p, ec);
}

TempDir::TempDir() {
  std::random_device rd;
  auto base = std::filesystem::temp_directory_path();
  // Retries with a new random suffix until create_directory makes a directory that was not already
  // there.
  for (;;) {
    path_ = base / ("orvtest-" + std::to_string(rd()));
    std::error_code ec;
    if (std::filesystem::create_directory(path_, ec)) break;
  }
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

void PutLe16(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  // Grows the buffer to fit, zero-filling any gap: writing at 10 into 4 bytes leaves bytes 4 to 9
  // zero.
  if (b.size() < at + 2) b.resize(at + 2);
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}
void PutLe32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  // Low half first, so 0x11223344 is stored as the bytes 44 33 22 11.
  PutLe16(b, at, v & 0xFFFF);
  PutLe16(b, at + 2, v >> 16);
}
void PutBe16(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  if (b.size() < at + 2) b.resize(at + 2);
  b[at] = static_cast<uint8_t>(v >> 8);
  b[at + 1] = static_cast<uint8_t>(v);
}
void PutBe32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  PutBe16(b, at, v >> 16);
  PutBe16(b, at + 2, v & 0xFFFF);
}

// A file that cannot be opened yields an empty vector.
std::vector<uint8_t> ReadBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const std::filesystem::path& file, const std::vector<uint8_t>& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace orvtest
