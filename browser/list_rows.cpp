/*
 * Works out what a FileList row shows, each choice keyed on FileKindOf of the entry's name.
 * EntryCaption, EntryDetailsColumn and EntryRowColour only read the entry, so they are cheap
 * enough to call while drawing. GatherEntryDetails opens the file itself. GatherEntriesDetails
 * batches it: picture header probes go to worker threads, while every other kind, and each
 * picture's type lookup, stays on the calling thread.
 */
#include "browser/list_rows.h"

#include <algorithm>
#include <system_error>
#include <thread>

#include "browser/file_kinds.h"
#include "imaging/format_info.h"
#include "imaging/picture_types.h"
#include "tools/media/mpeg_audio.h"

namespace {

// No bounds check: row must be a valid index into Entries.
const brwsfil& Entry(const FileList& list, int row) { return list.Entries[static_cast<size_t>(row)]; }

bool IsMpegAudioName(const std::string& name) {
  const std::string ext = LowerExtension(name);
  return ext == "mp1" || ext == "mp2" || ext == "mp3";
}

}  // namespace

std::string EntryCaption(const FileList& list, int row, bool reportView) {
  const std::string& name = Entry(list, row).Sr.Name;
  if (EntryIsFolder(list, row)) return name;
  if (reportView && FileKindOf(name) != TFileKind::Other) {
    const size_t dot = name.rfind('.');
    // The test dot > 0 keeps a name that starts with its only dot, such as ".png", whole instead
    // of giving an empty caption.
    if (dot != std::string::npos && dot > 0) return name.substr(0, dot);
  }
  return name;
}

std::string EntryDetailsColumn(const FileList& list, int row) {
  const brwsfil& e = Entry(list, row);
  // Folder is empty only in the volume list, where a folder row's Details holds the volume type;
  // an ordinary sub-folder shows nothing.
  if (EntryIsFolder(list, row)) return list.Folder.empty() ? e.Details : std::string();
  if (!e.Details.empty()) return e.Details;
  if (FileKindOf(e.Sr.Name) == TFileKind::Other) return {};
  // Until details are gathered, the lower-case extension stands in: "Photo.JPG" shows "jpeg".
  std::string ext = LowerExtension(e.Sr.Name);
  if (ext == "jpg") ext = "jpeg";
  if (ext == "mpg") ext = "mpeg";
  return ext;
}

int64_t EntryRowColour(const FileList& list, int row) {
  if (EntryIsFolder(list, row)) return -1;
  const std::string& name = Entry(list, row).Sr.Name;
  switch (FileKindOf(name)) {
    case TFileKind::Picture: {
      const int type = PictureTypeIndex(name);
      if (type == 1) return 0x00CAEDED;  // BMP
      // Type indices 2 to 7 get this tint only when the extension also begins with "j"; every
      // other picture falls to the shared tint below.
      if (type >= 2 && type <= 7 && LowerExtension(name).starts_with("j")) return 0x00FFE3E3;
      return 0x00DAF2F2;
    }
    case TFileKind::Video:
      return 0x00EDEDCA;
    case TFileKind::Audio:
      return 0x00ADDFA9;
    case TFileKind::PluginType:
      return 0x00E0E0E0;
    case TFileKind::Other:
      break;
  }
  return -1;
}

std::string GatherEntryDetails(const FileList& list, int row) {
  if (EntryIsFolder(list, row)) return {};
  const std::string& name = Entry(list, row).Sr.Name;
  const std::string path = EntryPath(list, row);
  switch (FileKindOf(name)) {
    case TFileKind::Picture:
      return PictureInfoText(path);
    case TFileKind::Video:
      return VideoInfoText(path);
    case TFileKind::Audio:
      // Only .mp1, .mp2 and .mp3 files are read; other audio names and unreadable files give empty
      // details.
      if (IsMpegAudioName(name)) {
        TAudioInfo info;
        if (info.ReadAudioFile(path)) return AudioDetailsText(info, name);
      }
      return {};
    case TFileKind::PluginType: {
      const int at = FindOpenedExtension(name);
      // The details are the opened plug-in's description, two spaces, then the lower-case
      // extension.
      if (at >= 0) return OpenedExtension(at).Description + "  " + LowerExtension(name);
      return {};
    }
    case TFileKind::Other:
      break;
  }
  return {};
}

std::vector<std::string> GatherEntriesDetails(const FileList& list, const std::vector<int>& rows,
                                              unsigned threads) {
  std::vector<std::string> details(rows.size());
  struct TProbe {
    size_t at;  // index into rows and details
    std::string path;
    int type;
  };
  std::vector<TProbe> probes;
  for (size_t k = 0; k < rows.size(); ++k) {
    const int row = rows[k];
    // Non-picture rows are gathered at once, in order. A picture only records its path and
    // ProbeTypeIndex here, on the calling thread, for the probes below.
    if (!EntryIsFolder(list, row) && FileKindOf(Entry(list, row).Sr.Name) == TFileKind::Picture)
      probes.push_back({k, EntryPath(list, row), ProbeTypeIndex(Entry(list, row).Sr.Name)});
    else
      details[k] = GatherEntryDetails(list, row);
  }
  // The probes themselves touch no shared state but the JPEG frame-header hint (an atomic).
  const auto run = [&](size_t first, size_t last) {
    for (size_t i = first; i < last; ++i)
      details[probes[i].at] = PictureInfoText(probes[i].path, probes[i].type);
  };
  const size_t count = probes.size();
  // The worker count lies between 1 and one per eight probes: 20 probes with threads 4 gives
  // clamp(4, 1, 2) = 2.
  const size_t workers = std::clamp<size_t>(threads, 1, std::max<size_t>(1, count / 8));
  if (workers <= 1) {
    run(0, count);
    return details;
  }
  std::vector<std::thread> helpers;
  // Ceiling division: 20 probes over 2 workers gives shares of 10, so the single helper takes [10,
  // 20).
  const size_t share = (count + workers - 1) / workers;
  size_t next = share;  // the calling thread takes the first share
  try {
    for (size_t w = 1; w < workers && next < count; ++w, next += share)
      helpers.emplace_back(run, next, std::min(count, next + share));
  } catch (const std::system_error&) {
    // No thread to be had: the calling thread does the rest too.
    run(next, count);
  }
  // The caller's own share runs only after the helpers have started, then join waits for them.
  // Each run writes only the details slots of its own probes.
  run(0, std::min(count, share));
  for (std::thread& t : helpers) t.join();
  return details;
}
