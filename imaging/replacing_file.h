// Writing a file so that a failure never damages what was there before.
//
// TReplacingFile writes into a temporary file beside the target; Commit() closes it and renames
// it over the target in one step, keeping the old file's permissions. A write error, an
// exception or a destruction without Commit() removes the temporary file and leaves the old file,
// if any, untouched.
#pragma once

#include <cstddef>
#include <filesystem>
#include <fstream>

class TReplacingFile {
 public:
  explicit TReplacingFile(const std::filesystem::path& target);
  ~TReplacingFile();
  TReplacingFile(const TReplacingFile&) = delete;
  TReplacingFile& operator=(const TReplacingFile&) = delete;

  bool IsOpen() const { return out_.is_open() && ok_; }
  bool Write(const void* data, size_t size);
  // Closes and renames over the target; false (and the target untouched) on any failure.
  bool Commit();

 private:
  std::filesystem::path target_;
  std::filesystem::path temp_;
  std::ofstream out_;
  bool ok_ = false;
  bool committed_ = false;
};
