/*
 * Keeps a process-wide list of file extensions that plugins open, each with a description and
 * plugin number, and sorts file names into kinds. Extensions are stored uppercase without their
 * dot. A lookup compares the name's UpperExtension with them in order, so the first match wins.
 */
#include "browser/file_kinds.h"

#include <vector>

#include "imaging/picture_types.h"

namespace {

std::vector<TOpenedExt> g_openedExts;

// Only ASCII letters change; other bytes, UTF-8 included, stay as they are.
std::string UpperAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return out;
}

}  // namespace

void AddOpenedExtension(std::string_view ext, std::string_view description, int plugin) {
  // One leading dot is dropped and an empty extension is ignored; duplicates are kept, and the
  // earlier one wins lookups.
  if (!ext.empty() && ext.front() == '.') ext.remove_prefix(1);
  if (ext.empty()) return;
  g_openedExts.push_back({UpperAscii(ext), std::string(description), plugin});
}

void ClearOpenedExtensions() { g_openedExts.clear(); }

int OpenedExtensionCount() { return static_cast<int>(g_openedExts.size()); }

const TOpenedExt& OpenedExtension(int index) {
  static const TOpenedExt none;
  // An index out of range gives one shared empty entry instead of failing.
  if (index < 0 || index >= OpenedExtensionCount()) return none;
  return g_openedExts[static_cast<size_t>(index)];
}

int FindOpenedExtension(std::string_view fileName) {
  if (g_openedExts.empty()) return -1;
  const std::string ext = UpperExtension(fileName);
  if (ext.empty()) return -1;
  for (size_t i = 0; i < g_openedExts.size(); ++i)
    if (g_openedExts[i].Ext == ext) return static_cast<int>(i);
  return -1;
}

bool IsPluginType(std::string_view fileName) { return FindOpenedExtension(fileName) >= 0; }

TFileKind FileKindOf(std::string_view fileName) {
  // Built-in picture, video and audio types win over a plugin that registered the same extension.
  if (IsPictureFile(fileName)) return TFileKind::Picture;
  if (IsVideoFile(fileName)) return TFileKind::Video;
  if (IsAudioFile(fileName)) return TFileKind::Audio;
  if (IsPluginType(fileName)) return TFileKind::PluginType;
  return TFileKind::Other;
}
