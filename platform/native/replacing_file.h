// Saving a file so that a failure never harms what was there, and success keeps what surrounds it.
//
// Every save of the program goes through TReplacingFile (or WriteFileReplacing for data already
// in memory):
// - a symbolic link is written through: the file it leads to (following a chain of links) gets the
//   new contents and the link stays a link;
// - the new contents go into a temporary file with a unique name in the target's own folder (never a
//   fixed name that could be a user's file), are flushed to the disk, and only then renamed over
//   the target, which keeps the old file's mode (a read-only file stays read-only) and, where the
//   system allows, its owner and group;
// - a file with several hard links is not replaced but overwritten in place, so every name keeps
//   showing the same file: the new contents are first written out whole beside it, the room for
//   them is reserved and the old contents are kept in a second temporary file until the overwrite
//   has succeeded (on failure they are written back);
// - on any failure (no room, a size limit, no permission, a write error, destruction without
//   Commit) the old file is left as it was and the temporary files are removed.
// Targets that exist but are not regular files (folders, devices, pipes) are refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

namespace platform {

class TReplacingFile {
 public:
  explicit TReplacingFile(const std::filesystem::path& target);
  ~TReplacingFile();
  TReplacingFile(const TReplacingFile&) = delete;
  TReplacingFile& operator=(const TReplacingFile&) = delete;

  // False when the temporary file could not be made (or a write has failed since).
  bool IsOpen() const { return ok_; }
  bool Write(const void* data, size_t size);
  // Writes at `position` (at most the number of bytes written so far), for formats whose headers
  // are completed after their data; later Writes go on at the end. False on failure.
  bool WriteAt(uint64_t position, const void* data, size_t size);
  // Bytes of the new contents so far.
  uint64_t Size() const { return written_; }
  // Flushes and puts the new contents in place; false (old file untouched, temporary files gone)
  // on any failure. Call once.
  bool Commit();

 private:
  bool Flush();
  bool OverwriteInPlace();
  void Discard();

  std::filesystem::path final_;  // the file that receives the contents (links resolved)
  std::filesystem::path temp_;
  int fd_ = -1;
  bool ok_ = false;
  bool committed_ = false;
  bool exists_ = false;  // the final file existed when the writer was made
  uint64_t written_ = 0;
  std::vector<unsigned char> pending_;  // writes are gathered into blocks
};

// Writes `size` bytes as the new contents of `target` through TReplacingFile; false on failure.
bool WriteFileReplacing(const std::filesystem::path& target, const void* data, size_t size);

}  // namespace platform
