// Gathering the picture list the viewer, the collection and the file commands work on, from the
// browser's selection: single files, the whole listed folder, or selected folders walked
// recursively (each folder's pictures in sort order, then its sub-folders in sort order).
// Qt-free; the window supplies the progress window through TCollectProgress.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "browser/folder_listing.h"

class TCollectProgress {
 public:
  virtual ~TCollectProgress() = default;
  // Called before each folder is scanned; true stops the collection (the folder is not read).
  virtual bool Cancelled() = 0;
  // The folder about to be scanned, so a progress window can show it.
  virtual void Scanning(const std::string& folder) = 0;
};

struct TPictureList {
  std::vector<std::string> Paths;
  int32_t StartIndex = -1;  // position of the previewed file, -1 when it is not in the list
  bool Cancelled = false;
};

// forViewer: a single selected file yields the whole list's pictures (the viewer shows the
// folder around it); otherwise only the selection. `previewedFile` marks the start position.
TPictureList CollectPictures(const FileList& list, bool forViewer, const std::string& previewedFile,
                             TCollectProgress* progress = nullptr);

// Appends the pictures of `folder` and of all its sub-folders, each folder's pictures sorted by
// name (sort key 0) or by extension then name, in the given direction. Folders reached twice
// (through links) are walked once.
void CollectFolder(const std::string& folder, uint8_t sortKey, bool descending, TPictureList& out,
                   TCollectProgress* progress = nullptr);

// A folder path shortened to fit `maxChars`: the first component kept, leading folders replaced
// by "..." + separator ("/home/.../2004/summer/").
std::string ShortenFolder(const std::string& folder, size_t maxChars);
