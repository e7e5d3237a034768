// What the program asks of the operating system outside the registry: its own folder, the screen
// and work area, the beep, the kind of volume a folder lies on, and the CD door.
// Paths are returned with "/" separators; folder paths end with "/".
#pragma once

#include <QRect>
#include <QString>

namespace platform {

// Folder of the running executable, ending in "/". Needs the QCoreApplication.
QString ProgramFolder();
// The program folder for an executable in `executableFolder`: that folder itself in the build tree
// (the language files lie beside the executable), or <prefix>/lib/orvane/ for an executable
// installed in <prefix>/bin/.
QString ResolveProgramFolder(const QString& executableFolder);
// True when the program runs installed: its folder may be read-only and is never written.
bool ProgramIsInstalled();
// The root of the volume holding `folder` ("/" for most paths), ending in "/".
QString VolumeRoot(const QString& folder);

// Geometry of the primary screen and its work area (without panels and task bars).
QRect ScreenRect();
QRect WorkArea();

void Beep();

// The kind of medium `folder` lies on: an optical disc (iso9660 or udf), a removable medium (USB
// stick, card, floppy; optical discs are their own kind, as the drive kinds of the list are), or
// anything else (fixed, and folders that cannot be examined). One look at the mounts.
enum class TVolumeKind { Fixed, Removable, Cd };
TVolumeKind VolumeKindOf(const QString& folder);
// VolumeKindOf(folder) is Removable, or Cd.
bool IsOnRemovableVolume(const QString& folder);
bool IsOnCdVolume(const QString& folder);

// Opens (open = true) or closes the door of the first optical drive. Does nothing and returns
// false when there is no such drive or it refuses.
bool SetCdDoor(bool open);

}  // namespace platform
