// The choice of a picture from a file or from the collection that the printing and wallpaper
// windows share: the collection's pick mode, or the open dialog and the first file chosen.
#pragma once

#include <QString>

#include "imaging/pixel_buffer.h"

class QWidget;

// fromCollection: PickFromCollection; otherwise OpenPictureFiles. On success `picture` is a new
// buffer the caller owns and `name` the file name of the picture; false when nothing was chosen
// or the picture could not be had.
bool ChoosePicture(QWidget* caller, bool fromCollection, TPixelBuffer& picture, QString& name);
