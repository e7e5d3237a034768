// What one row of the browser's folder list shows, worked out from the FileList alone: the
// caption, the second column, the row colour and the details gathered in the background. The
// window's model only turns these into display roles.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "browser/folder_listing.h"

// Folders show their name; files of a known kind drop their extension in the report view.
std::string EntryCaption(const FileList& list, int row, bool reportView);
// The second column: the gathered details, else for a file of a known kind its extension in lower
// case ("jpg" as "jpeg", "mpg" as "mpeg"); empty for folders (volume rows show their type).
std::string EntryDetailsColumn(const FileList& list, int row);
// Row background as a Windows colour 0x00BBGGRR by kind, or -1 for the window colour.
int64_t EntryRowColour(const FileList& list, int row);
// Reads the entry's details from its file (pictures, videos, MPEG audio, plug-in types); empty
// for folders and for files that give none.
std::string GatherEntryDetails(const FileList& list, int row);
// GatherEntryDetails of each of `rows`, in their order, with the pictures' header probes (the
// bulk of the work: an open, a read and a close each) spread over up to `threads` threads. Every
// other kind is read on the calling thread, as are the picture types (they depend on the chosen
// reading plug-ins).
std::vector<std::string> GatherEntriesDetails(const FileList& list, const std::vector<int>& rows,
                                              unsigned threads);
