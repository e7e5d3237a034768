// Keeps the screen saver and display blanking off while a picture window is shown, through the
// freedesktop ScreenSaver D-Bus service where the desktop offers it; silently nothing elsewhere.
// Calls nest: the saver comes back after as many releases as there were inhibitions.
#pragma once

namespace platform {

void InhibitScreenSaver(bool on);
// Number of inhibitions in force (for tests).
int ScreenSaverInhibitions();

}  // namespace platform
