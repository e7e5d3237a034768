// How the windows below the frame reach the collection's windows without knowing them: the
// collection area installs these calls at start-up (InstallCollection, called by app/), and the
// browser and the viewer call them. Each call does nothing until it is installed.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

#include "imaging/pixel_buffer.h"

class QWidget;

struct TCollectionAccess {
  // True while the collection window is open (it is then "in use").
  std::function<bool()> WindowOpen;
  // Opens the collection window (nothing when it is open already).
  std::function<void()> OpenWindow;
  // Adds picture files through the add dialog, as picture entries or as shortcut entries.
  std::function<void(const QStringList& files, bool pictures)> AddFiles;
  // Adds one picture (which stays the caller's); tells the user when the collection is full.
  std::function<bool(const TPixelBuffer& picture, bool keepCopy, const QString& fileName)> AddPicture;
};

void SetCollectionAccess(const TCollectionAccess& access);
const TCollectionAccess& CollectionAccess();

// The installed calls, safe to call when nothing is installed.
bool CollectionWindowOpen();
void OpenCollectionWindow();
void AddFilesToCollection(const QStringList& files, bool pictures);
bool AddPictureToCollection(const TPixelBuffer& picture, bool keepCopy, const QString& fileName);
