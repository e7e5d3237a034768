/*
 * Gets one picture, either from the collection's pick mode or from the open dialog, where only the
 * first file chosen is loaded. It returns the picture as a buffer together with its file name.
 */
#include "tools/print/ui/choose_picture.h"

#include <string>
#include <vector>

#include "imaging/picture_io.h"
#include "services/ui/picture_dialogs.h"
#include "tools/collection/collection.h"
#include "tools/collection/ui/collection_window.h"

bool ChoosePicture(QWidget* caller, bool fromCollection, TPixelBuffer& picture, QString& name) {
  TPixelBuffer loaded;
  std::string file;
  if (fromCollection) {
    const int n = PickFromCollection();
    if (n < 1) return false;
    bool owned = false;
    TPixelBuffer entry;
    if (!GetCollPicture(n, entry, owned) || entry.Empty()) return false;
    // An owned entry is taken over as it is. Any other entry is duplicated, so the caller always
    // gets a buffer of its own to free.
    if (owned) {
      loaded = entry;
    } else if (!DuplicateBuffer(entry, loaded)) {
      return false;
    }
    file = CollEntry(n).FileName;
  } else {
    std::vector<std::string> files;
    if (!OpenPictureFiles(caller, false, files) || files.empty()) return false;
    file = files.front();
    if (!LoadPicture(file, loaded) || loaded.Empty()) {
      FreePixelBuffer(loaded);
      return false;
    }
  }
  picture = loaded;
  name = QString::fromStdString(file);
  return true;
}
