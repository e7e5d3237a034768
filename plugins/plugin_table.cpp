/*
 * Keeps the process-wide table of accepted plug-ins and turns what each plug-in reports into the
 * program's type tables and dialog filters. For each library the loader calls CallPutInfo and
 * AcceptPlugin, then AddPlugin. RegisterPlugins later walks the table in number order. It queries
 * each plug-in's exports through fixed-size short-string buffers and passes picture types, save
 * types, opened extensions, menu items and the service table to other modules. All state sits in
 * one function-local THostState, so ClearPlugins resets the table, both filters and the filter
 * owners together. PluginForFile, PluginsForFile and OpenInPlugin read what the last registration
 * left behind.
 */
#include "plugins/plugin_table.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "browser/file_kinds.h"
#include "imaging/picture_types.h"
#include "services/language.h"

namespace {

// Shared state: the plug-ins in number order, the two composed dialog filters, and for each
// open-filter entry the plug-in that supplied it.
struct THostState {
  std::vector<dllrec> plugins;
  std::string openFilter;
  std::string saveFilter;
  // Kept in step with the entries ComposeOpenFilter writes: three built-in entries, one per
  // plug-in filter, then all files; 0 marks a built-in entry.
  std::vector<int> openFilterOwners;  // entry 1 .. n
};

// A function-local static, built on the first call and shared by every function in this file.
THostState& State() {
  static THostState state;
  return state;
}

// Only ASCII letters change; other bytes, including those of multibyte UTF-8 text, pass through
// unchanged, so comparisons ignore case for ASCII only.
std::string UpperAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return out;
}

std::string LowerAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return out;
}

// Splits at commas, trims spaces (not tabs) from each part and drops empty parts, so "BMP, ,PNG,"
// gives BMP and PNG.
std::vector<std::string> SplitCommas(std::string_view text) {
  std::vector<std::string> out;
  size_t start = 0;
  // After a trailing comma, start equals the size; that pass sees an empty part, finds no comma
  // and stops.
  while (start <= text.size()) {
    const size_t comma = text.find(',', start);
    const std::string_view part =
        text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
    size_t b = 0, e = part.size();
    while (b < e && part[b] == ' ') ++b;
    while (e > b && part[e - 1] == ' ') --e;
    if (e > b) out.emplace_back(part.substr(b, e - b));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return out;
}

}  // namespace

// Byte 0 is the length and the text follows without a terminator, so any NUL bytes inside the text
// are kept.
std::string FromShortString(const unsigned char* buffer) {
  return std::string(reinterpret_cast<const char*>(buffer + 1), buffer[0]);
}

TShortString::TShortString(std::string_view text) { OrvPutShortString(Bytes, text.data(), text.size()); }

void CallPutInfo(OrvPutInfoFn putInfo) {
  // A missing export is skipped. Scratch only gives the callee a writable word, and nothing
  // written there is read back.
  if (!putInfo) return;
  uint32_t scratch = 0;
  putInfo(0, 2, 0, 0, 0, 0, &scratch);
}

bool AcceptPlugin(OrvGetInfoFn getInfo, std::string& name, uint32_t& capabilities) {
  if (!getInfo) return false;
  TShortString buffer;
  // version goes in as the host version and comes back as the plug-in's answer. Any answer other
  // than ORV_PLUGIN_ACCEPT rejects the plug-in and leaves name and capabilities untouched.
  uint32_t version = ORV_HOST_VERSION;
  uint32_t caps = 0;
  getInfo(buffer.Data(), &version, &caps);
  if (version != ORV_PLUGIN_ACCEPT) return false;
  name = buffer.Text();
  capabilities = caps;
  return true;
}

std::string PluginFileName(std::string_view path) {
  const size_t slash = path.find_last_of("/\\");
  std::string name(slash == std::string_view::npos ? path : path.substr(slash + 1));
  // Only one trailing NUL character is removed.
  if (!name.empty() && name.back() == '\0') name.pop_back();
  return name;
}

void ClearPlugins() { State() = THostState{}; }

int PluginCount() { return static_cast<int>(State().plugins.size()); }

dllrec& Plugin(int number) {
  // One fallback record serves every out-of-range call. It is reset on each such call, so a write
  // through an earlier out-of-range reference does not reach the next caller.
  static dllrec none;
  if (number < 1 || number > PluginCount()) {
    none = dllrec{};
    return none;
  }
  return State().plugins[static_cast<size_t>(number - 1)];
}

bool AddPlugin(dllrec record) {
  // The count is checked before appending, so it never exceeds ORV_MAX_PLUGINS.
  if (PluginCount() >= ORV_MAX_PLUGINS) return false;
  State().plugins.push_back(std::move(record));
  return true;
}

int FindPluginByFileName(std::string_view upperFileName) {
  // Both sides are upper-cased, so the argument may be in any case. The first match wins and is
  // returned as a 1-based number.
  const std::string wanted = UpperAscii(upperFileName);
  for (int i = 1; i <= PluginCount(); ++i)
    if (UpperAscii(Plugin(i).FileName) == wanted) return i;
  return 0;
}

// "jpg|JPEG picture|png" becomes "jpg|JPEG picture|png|", which gives JPG with "JPEG picture" and
// PNG with an empty description. Pairs with an empty extension are dropped.
std::vector<TRunExtension> ParseRunExtensions(std::string_view text) {
  std::string list(text);
  // An empty text becomes "|"; its one pair has an empty extension, so the result is empty.
  if (list.empty() || list.back() != '|') list += '|';
  std::vector<TRunExtension> out;
  size_t at = 0;
  while (at < list.size()) {
    const size_t bar = list.find('|', at);
    if (bar == std::string::npos) break;
    TRunExtension item;
    item.Ext = UpperAscii(list.substr(at, bar - at));
    at = bar + 1;
    const size_t bar2 = list.find('|', at);
    if (bar2 != std::string::npos) {
      item.Description = list.substr(at, bar2 - at);
      at = bar2 + 1;
    } else {
      at = list.size();
    }
    if (!item.Ext.empty()) out.push_back(std::move(item));
  }
  return out;
}

std::string ComposeOpenFilter(const TFilterTexts& texts, std::string_view extraPatterns,
                              const std::vector<std::string>& pluginFilters) {
  std::string filter = texts.AllSupported + "|*.jpeg;*.jpg;*.bmp;";
  filter += extraPatterns;
  filter += "|" + texts.AllOfType + "JPEG  (*.jpg)|*.jpeg;*.jpg;|" + texts.AllOfType + "BMP  (*.bmp)|*.bmp;";
  // Each plug-in filter is appended after a bar and counts as one entry in openFilterOwners.
  for (const std::string& f : pluginFilters) filter += "|" + f;
  filter += "|" + texts.AllFiles + "  (*.*)|*.*;";
  return filter;
}

// Unlike the open filter, this one ends with a bar and has no all-files entry. Its entries come
// from the save type table, so it must run after the save types are registered.
std::string ComposeSaveFilter(const TFilterTexts& texts, std::string_view extraPatterns) {
  std::string filter = texts.AllSupported + "|*.jpeg;*.jpg;*.bmp;";
  filter += extraPatterns;
  filter += "|";
  for (int i = 1; i <= SaveTypeCount(); ++i) filter += texts.AllOfType + SaveType(i).Filter + "|";
  return filter;
}

void RegisterPlugins(const TRegistrationHooks& hooks) {
  THostState& state = State();
  ResetPictureTypes();
  ClearOpenedExtensions();
  state.openFilterOwners.assign(3, 0);  // the entry for all supported files, JPEG, BMP

  // Texts 2101, 2100 and 2102 fill AllSupported, AllOfType and AllFiles, in field order.
  const TFilterTexts texts{LangText(2101), LangText(2100), LangText(2102)};
  std::string extraOpen, extraSave;
  std::vector<std::string> pluginFilters;

  for (int number = 1; number <= PluginCount(); ++number) {
    dllrec& p = Plugin(number);
    if ((p.Capabilities & ORV_CAP_PICTURE_FORMATS) != 0) {
      if (p.ReadExt) {
        TShortString exts;
        p.ReadExt(exts.Data());
        // Each comma-separated extension becomes an image type owned by this plug-in's number.
        for (const std::string& ext : SplitCommas(exts.Text())) AddImageType(ext, number);
      }
      if (p.OpenFilter) {
        TShortString buffer;
        uint16_t count = 0;
        // The first call, with index 1, only learns the count. Indexes 1..count give the filters
        // and count+1 gives the extra patterns for the all-supported entry; with count 2 the calls
        // use 1, 1, 2 and then 3.
        p.OpenFilter(buffer.Data(), 1, &count);
        for (int i = 1; i <= count; ++i) {
          TShortString f;
          // c is a copy, so a filter call cannot change the loop bound.
          uint16_t c = count;
          p.OpenFilter(f.Data(), i, &c);
          pluginFilters.push_back(f.Text());
          state.openFilterOwners.push_back(number);
        }
        TShortString patterns;
        uint16_t c = count;
        p.OpenFilter(patterns.Data(), count + 1, &c);
        extraOpen += patterns.Text();
      }
      if (p.SaveFormat) {
        TShortString buffer, ext;
        uint16_t count = 0;
        p.SaveFormat(buffer.Data(), 1, &count, ext.Data(), 255);
        for (int i = 1; i <= count; ++i) {
          TShortString f, e;
          uint16_t c = count;
          p.SaveFormat(f.Data(), i, &c, e.Data(), 255);
          // Extensions are stored in lower case, and each format becomes a save type owned by this
          // plug-in.
          AddSaveType(f.Text(), LowerAscii(e.Text()), number);
        }
        TShortString patterns, e;
        uint16_t c = count;
        p.SaveFormat(patterns.Data(), count + 1, &c, e.Data(), 255);
        extraSave += patterns.Text();
      }
    }
    if ((p.Capabilities & ORV_CAP_OPENS_FILES) != 0 && p.InRunExt) {
      TShortString list;
      p.InRunExt(list.Data());
      for (const TRunExtension& item : ParseRunExtensions(list.Text()))
        AddOpenedExtension(item.Ext, item.Description, number);
    }
    // A menu item needs the capability bit and an Openmod export, because the menu item runs the
    // plug-in with no file.
    if ((p.Capabilities & ORV_CAP_MENU_COMMAND) != 0 && p.Openmod && hooks.AddMenuItem)
      hooks.AddMenuItem(hooks.Context, number, p.GetIco ? p.GetIco(0) : nullptr);
    // This does not depend on any capability bit: every plug-in exporting ReciveProcMap gets the
    // service table and its size.
    if (p.ReciveProcMap && hooks.Services) p.ReciveProcMap(hooks.Services, ORV_SERVICE_COUNT);
  }
  // Closes the owner list with the all-files entry, matching the last pair ComposeOpenFilter
  // appends.
  state.openFilterOwners.push_back(0);  // all files
  state.openFilter = ComposeOpenFilter(texts, extraOpen, pluginFilters);
  state.saveFilter = ComposeSaveFilter(texts, extraSave);
}

const std::string& OpenDialogFilter() { return State().openFilter; }
const std::string& SaveDialogFilter() { return State().saveFilter; }

int OpenFilterEntryCount() { return static_cast<int>(State().openFilterOwners.size()); }

int OpenFilterOwner(int entry) {
  // An entry out of range reads as 0, the same as a built-in entry.
  if (entry < 1 || entry > OpenFilterEntryCount()) return 0;
  return State().openFilterOwners[static_cast<size_t>(entry - 1)];
}

int PluginForFile(std::string_view fileName) {
  // A negative index means no opened extension matches.
  const int at = FindOpenedExtension(fileName);
  return at >= 0 ? OpenedExtension(at).Plugin : 0;
}

std::vector<int> PluginsForFile(std::string_view fileName) {
  std::vector<int> out;
  const std::string ext = UpperExtension(fileName);
  // A file without an extension is claimed by no plug-in.
  if (ext.empty()) return out;
  for (int i = 0; i < OpenedExtensionCount(); ++i)
    if (OpenedExtension(i).Ext == ext) out.push_back(OpenedExtension(i).Plugin);
  return out;
}

namespace {
TPluginFileRunner g_fileRunner = nullptr;
}

void SetPluginFileRunner(TPluginFileRunner runner) { g_fileRunner = runner; }

bool OpenInPlugin(const std::string& path) {
  const int number = PluginForFile(path);
  // Both a claiming plug-in and an installed runner are required; the UI host installs the runner
  // after registration and removes it on unload.
  if (number == 0 || !g_fileRunner) return false;
  g_fileRunner(number, path);
  return true;
}

// A 60-character line with commas at indices 20 and 40 breaks after index 40, the only one within
// 29..45, and the remaining 19 characters stay on the next line. When no comma lies in that range,
// the rest is left long.
std::string WrapAtCommas(std::string_view line) {
  std::string out;
  std::string rest(line);
  while (rest.size() > 45) {
    // Positions 46 down to 30 (1-based) are indices 45 down to 29.
    size_t cut = std::string::npos;
    // i + 1 >= 30 stops after index 29 without the unsigned index wrapping below zero.
    for (size_t i = 45; i + 1 >= 30; --i) {
      if (rest[i] == ',') {
        cut = i;
        break;
      }
    }
    if (cut == std::string::npos) break;
    out += rest.substr(0, cut + 1) + "\n";
    rest.erase(0, cut + 1);
  }
  return out + rest;
}

TPluginPageTexts PluginPageTextsFromLanguage() {
  return {LangText(901), LangText(902), LangText(903), LangText(904),
          LangText(905), LangText(906), LangText(907), LangText(908)};
}

std::string PluginPageText(int number, const TPluginPageTexts& texts) {
  dllrec& p = Plugin(number);
  if (number < 1 || number > PluginCount()) return {};
  std::string name = p.Name;
  uint32_t caps = p.Capabilities;
  // Uses the name and capabilities from a fresh GetInfo call when it accepts, otherwise those
  // stored in the table.
  if (p.GetInfo) {
    // The page asks again, as the user may look at it long after loading.
    std::string again;
    uint32_t c = 0;
    if (AcceptPlugin(p.GetInfo, again, c)) {
      name = again;
      caps = c;
    }
  }
  std::vector<std::string> lines;
  lines.push_back(texts.T901 + name);
  lines.push_back(texts.T902);
  if ((caps & ORV_CAP_PICTURE_FORMATS) != 0) {
    lines.push_back(texts.T903);
    std::string exts;
    if (p.ReadExt) {
      TShortString b;
      p.ReadExt(b.Data());
      exts = b.Text();
    }
    lines.push_back(texts.T904 + exts);
    if (p.SaveFormat) {
      TShortString f, e;
      uint16_t count = 0;
      // Only the first save format is shown, and only when the reported count is at least 1.
      p.SaveFormat(f.Data(), 1, &count, e.Data(), 255);
      if (count >= 1) lines.push_back(texts.T905 + f.Text());
    }
    // A blank line ends the picture-format section.
    lines.emplace_back();
  }
  if ((caps & ORV_CAP_OPENS_FILES) != 0) {
    lines.push_back(texts.T906);
    std::string joined;
    if (p.InRunExt) {
      TShortString b;
      p.InRunExt(b.Data());
      // Cut one extension-and-description pair at a time; stop when no "|" remains.
      std::string rest = b.Text();
      // "jpg|JPEG|png|PNG|" gives "jpg,png", with case kept as given. No closing bar is added
      // here, so in "jpg|JPEG|png" the last extension is not shown.
      while (true) {
        const size_t bar = rest.find('|');
        if (bar == std::string::npos) break;
        if (!joined.empty()) joined += ",";
        joined += rest.substr(0, bar);
        rest.erase(0, bar + 1);
        const size_t bar2 = rest.find('|');
        if (bar2 == std::string::npos) break;
        rest.erase(0, bar2 + 1);
      }
    }
    lines.push_back("  " + joined + texts.T907);
  }
  if ((caps & ORV_CAP_MENU_COMMAND) != 0) lines.push_back(texts.T908);

  std::string out;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) out += "\n";
    out += WrapAtCommas(lines[i]);
  }
  return out;
}

// With limit 10 and files "abc" and "defgh": "abc\0" fills 4 bytes, then "defg\0" is cut to the 4
// bytes left before the final NUL. at reaches 9, the cut ends the list and 2 is returned.
int32_t PackFileList(const std::vector<std::string>& files, char* buffer, size_t limit) {
  size_t at = 0;
  int32_t written = 0;
  for (const std::string& f : files) {
    if (at + 2 > limit) break;  // room for one byte of a path, its NUL and the closing NUL
    const size_t n = std::min(f.size(), limit - at - 2);
    std::memcpy(buffer + at, f.data(), n);
    at += n;
    buffer[at++] = '\0';
    ++written;
    if (n < f.size()) break;
  }
  // at is at most limit-1 here, so the closing NUL stays within the limit; an empty list writes
  // only this byte.
  buffer[at] = '\0';
  return written;
}
