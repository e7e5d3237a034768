// How windows reach the printing window without knowing it: the printing area installs these
// calls at start-up (InstallPrinting, called by app/), and the main menu, the browser, the viewer
// and the editor call them. Each call does nothing until it is installed.
#pragma once

#include <QString>
#include <functional>

#include "imaging/pixel_buffer.h"

class QWidget;

struct TPrintAccess {
  // Opens printing with the picture of the file; an empty or unreadable name opens it without one.
  std::function<void(QWidget* caller, const QString& file)> PrintFile;
  // Opens printing with a copy of the picture (which stays the caller's), shown under `name`.
  std::function<void(QWidget* caller, const TPixelBuffer& picture, const QString& name)> PrintPicture;
  // True while the printing window is open.
  std::function<bool()> Busy;
};

void SetPrintAccess(const TPrintAccess& access);
// True once printing is installed (its menu items and buttons show only then).
bool PrintingInstalled();
bool PrintingBusy();
void PrintPictureFile(QWidget* caller, const QString& file);
void PrintPictureBuffer(QWidget* caller, const TPixelBuffer& picture, const QString& name);
