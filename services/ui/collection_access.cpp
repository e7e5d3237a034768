/*
 * Holds one TCollectionAccess in a function-local static; each wrapper checks that its
 * std::function is set, and otherwise returns false or does nothing.
 */
#include "services/ui/collection_access.h"

namespace {
TCollectionAccess& Access() {
  static TCollectionAccess access;
  return access;
}
}  // namespace

// Replaces all four calls at once, so a member left unset in the new value clears the installed
// one.
void SetCollectionAccess(const TCollectionAccess& access) { Access() = access; }
const TCollectionAccess& CollectionAccess() { return Access(); }

bool CollectionWindowOpen() { return Access().WindowOpen && Access().WindowOpen(); }

void OpenCollectionWindow() {
  if (Access().OpenWindow) Access().OpenWindow();
}

void AddFilesToCollection(const QStringList& files, bool pictures) {
  if (Access().AddFiles) Access().AddFiles(files, pictures);
}

bool AddPictureToCollection(const TPixelBuffer& picture, bool keepCopy, const QString& fileName) {
  return Access().AddPicture && Access().AddPicture(picture, keepCopy, fileName);
}
