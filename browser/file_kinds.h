// File kinds of the folder list, decided from the extension alone: picture, video, audio, a type a
// plug-in claims, or other. The picture, video and audio tests are the picture type tables'
// (imaging/picture_types.h); this file adds the table of extensions plug-ins open through their
// Run entry and the combined classification the listing uses.
//
// The opened-extension table is process-wide and unsynchronised, filled by the plug-in host at
// start-up on the user-interface thread. Extensions are stored in ASCII upper case without the dot.
#pragma once

#include <string>
#include <string_view>

enum class TFileKind { Other, Picture, Video, Audio, PluginType };

struct TOpenedExt {
  std::string Ext;          // upper case, without the dot
  std::string Description;  // as the plug-in gave it
  int Plugin = 0;           // the plug-in that opens it
};

// Appends an opened extension (with or without the dot, any case); empty extensions are ignored.
void AddOpenedExtension(std::string_view ext, std::string_view description, int plugin);
void ClearOpenedExtensions();
int OpenedExtensionCount();
const TOpenedExt& OpenedExtension(int index);  // 0-based
// Index of the first entry matching the file's extension, or -1.
int FindOpenedExtension(std::string_view fileName);
// True when a plug-in claims the file's extension; the first matching entry decides which.
bool IsPluginType(std::string_view fileName);

// The kind of a file name or path (tested in the order picture, video, audio, plug-in type).
TFileKind FileKindOf(std::string_view fileName);
