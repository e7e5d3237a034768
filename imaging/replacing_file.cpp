/*
 * Writes into a sibling temporary file and later renames it over the target. ok_ records the first
 * failure, after which Write and Commit return false. The destructor deletes the temporary file
 * unless Commit succeeded.
 */
#include "imaging/replacing_file.h"

#include <atomic>
#include <chrono>
#include <string>
#include <system_error>

namespace {
// The counter is shared by the whole process and is atomic, so objects built at the same moment
// still get different names.
std::atomic<unsigned> g_serial{0};
}

TReplacingFile::TReplacingFile(const std::filesystem::path& target) : target_(target) {
  const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
  // Up to eight names are tried, made of the target, the last six digits of the clock stamp and
  // the serial. A name that already exists is skipped so that another file is never truncated.
  for (int attempt = 0; attempt < 8 && !out_.is_open(); ++attempt) {
    temp_ = target_;
    temp_ += ".~orv" + std::to_string(stamp % 1000000) + "-" + std::to_string(g_serial++);
    std::error_code ec;
    if (std::filesystem::exists(temp_, ec)) continue;
    out_.open(temp_, std::ios::binary | std::ios::trunc);
  }
  ok_ = out_.is_open();
}

TReplacingFile::~TReplacingFile() {
  if (committed_) return;
  if (out_.is_open()) out_.close();
  std::error_code ec;
  if (!temp_.empty()) std::filesystem::remove(temp_, ec);
}

bool TReplacingFile::Write(const void* data, size_t size) {
  if (!ok_) return false;
  out_.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
  if (!out_) ok_ = false;
  return ok_;
}

bool TReplacingFile::Commit() {
  if (!ok_ || committed_) return false;
  out_.close();
  // Closing flushes the buffered data, so a write that fails only now is still reported.
  if (out_.fail()) {
    ok_ = false;
    return false;
  }
  std::error_code ec;
  // The new file keeps the old one's permissions (a private file stays private), made writable
  // for its owner as the old program cleared a read-only attribute.
  const auto old = std::filesystem::status(target_, ec);
  if (!ec && std::filesystem::is_regular_file(old))
    std::filesystem::permissions(temp_, old.permissions() | std::filesystem::perms::owner_write, ec);
  // A target that does not exist yet only means no permissions to copy, so that error is dropped
  // before the rename.
  ec.clear();
  std::filesystem::rename(temp_, target_, ec);
  // committed_ stays false here, so the destructor removes the temporary file.
  if (ec) {
    ok_ = false;
    return false;
  }
  committed_ = true;
  return true;
}
