// The directory search under the folder listing: one record per name of a folder (without "." and
// ".."), with size, modification time and attributes taken from a single status call per name.
// POSIX systems use opendir/fstatat; other systems std::filesystem.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "browser/folder_listing.h"

// Calls `found` for each name in `folder` (a path ending with a separator). False when the folder
// cannot be opened; names whose status cannot be read are still reported, with size and time 0.
bool ScanDirectory(const std::string& folder, const std::function<void(TSearchRec&&)>& found);

// Status of one path (for RefreshFolder's existence test); false when it does not exist.
bool PathExists(const std::string& path);

// Contents of a small text file such as /proc/self/mounts ("" when unreadable; at most maxBytes).
std::string ReadSmallTextFile(const std::string& path, size_t maxBytes);

bool IsDirectoryPath(const std::string& path);
