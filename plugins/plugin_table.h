// The plug-in table and what the host learns from each plug-in, without any knowledge of how a
// library is loaded: the loader (plugins/ui/plugin_host.h) resolves the exports and hands them to
// this core as plain function pointers, so tests can drive it with functions of their own.
//
// Registration fills the program's process-wide tables: the image and save type tables
// (imaging/picture_types.h) and the opened-extension table (browser/file_kinds.h), plus the
// open-dialog filter owners and the composed dialog filters kept here.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "plugins/orv_plugin.h"

// One loaded plug-in (numbered from 1 in load order). Missing exports are null.
struct dllrec {
  void* Library = nullptr;  // the loader's handle
  std::string Name;         // from GetInfo
  std::string FileName;     // the library's file name without folder
  uint32_t Capabilities = 0;
  OrvGetInfoFn GetInfo = nullptr;
  OrvReadExtFn ReadExt = nullptr;
  OrvOpenFilterFn OpenFilter = nullptr;
  OrvSaveFormatFn SaveFormat = nullptr;
  OrvLoadPicFn LoadPic = nullptr;
  OrvSavePicFn SavePic = nullptr;
  OrvConfigureFn Configure = nullptr;
  OrvGetIcoFn GetIco = nullptr;
  OrvOpenmodFn Openmod = nullptr;
  OrvInRunExtFn InRunExt = nullptr;
  OrvRunFn Run = nullptr;
  OrvPutInfoFn PutInfo = nullptr;
  OrvReciveProcMapFn ReciveProcMap = nullptr;
};

// ----- short strings

// The text of a short string buffer.
std::string FromShortString(const unsigned char* buffer);
// The file list of host service 3: NUL-terminated paths followed by one more NUL, all within the
// first `limit` bytes of `buffer` (limit ≥ 1); a path that does not fit is cut there and ends the
// list. Returns the number of paths written.
int32_t PackFileList(const std::vector<std::string>& files, char* buffer, size_t limit);
// A short string holding `text` cut to 255 bytes.
struct TShortString {
  OrvShortString Bytes{};
  explicit TShortString(std::string_view text = {});
  const unsigned char* Data() const { return Bytes; }
  unsigned char* Data() { return Bytes; }
  std::string Text() const { return FromShortString(Bytes); }
};

// ----- the handshake

// PutInfo's seven values: 0, 2, 0, 0, 0, 0 and the address of a scratch word.
void CallPutInfo(OrvPutInfoFn putInfo);
// Calls GetInfo with the host version; true when the plug-in answered with the acceptance code.
bool AcceptPlugin(OrvGetInfoFn getInfo, std::string& name, uint32_t& capabilities);
// The library's file name without folder, with a trailing NUL character removed.
std::string PluginFileName(std::string_view path);

// ----- the table

void ClearPlugins();
int PluginCount();
// 1-based; a number out of range gives an empty record.
dllrec& Plugin(int number);
// Appends an accepted plug-in; false (nothing added) when the table already holds 50.
bool AddPlugin(dllrec record);
// The plug-in whose file name equals `upperFileName` compared in ASCII upper case; 0 when none.
int FindPluginByFileName(std::string_view upperFileName);

// ----- registration

// What registration asks of the host's windows: a plug-in menu command and the service table.
struct TRegistrationHooks {
  // Bit 2 with its entry point: add a plug-in menu item (number, icon or null).
  void (*AddMenuItem)(void* context, int number, const OrvBitmap* icon) = nullptr;
  void* Context = nullptr;
  const OrvServiceFn* Services = nullptr;  // handed to ReciveProcMap when it exists
};

// Registers the built-in picture and save types, then every plug-in's offers in table order
// (reader types, open filters and save formats, opened extensions, menu items, service table),
// then composes the open and save filters from the language texts 2100..2102.
void RegisterPlugins(const TRegistrationHooks& hooks);

// InRunExt's text read as pairs of an upper-case extension and a description. A missing closing
// "|" is assumed; a pair without its description gets an empty one.
struct TRunExtension {
  std::string Ext;
  std::string Description;
};
std::vector<TRunExtension> ParseRunExtensions(std::string_view text);

// The open-dialog filter composed from the parts the plug-ins gave (Data model of the host):
//   allSupported + "|*.jpeg;*.jpg;*.bmp;" + extraOpenPatterns + "|" + allOfType + "JPEG  (*.jpg)|
//   *.jpeg;*.jpg;|" + allOfType + "BMP  (*.bmp)|*.bmp;" + each plug-in filter preceded by "|" +
//   "|" + allFiles + "  (*.*)|*.*;"
struct TFilterTexts {
  std::string AllSupported;  // text 2101
  std::string AllOfType;     // text 2100
  std::string AllFiles;      // text 2102
};
std::string ComposeOpenFilter(const TFilterTexts& texts, std::string_view extraPatterns,
                              const std::vector<std::string>& pluginFilters);
// allSupported + "|*.jpeg;*.jpg;*.bmp;" + extraSavePatterns + "|" + every save type's
// allOfType + filter + "|".
std::string ComposeSaveFilter(const TFilterTexts& texts, std::string_view extraPatterns);

// The composed filters and the owners of the open filter's entries (1-based; 0 built in).
const std::string& OpenDialogFilter();
const std::string& SaveDialogFilter();
int OpenFilterOwner(int entry);
int OpenFilterEntryCount();

// The plug-in the file is opened with: the plug-in of the first opened extension matching it;
// 0 when none claims it.
int PluginForFile(std::string_view fileName);
// Every plug-in that claims the file's extension, in registration order (one per matching entry:
// the open-with submenu).
std::vector<int> PluginsForFile(std::string_view fileName);

// How the host window runs a plug-in for a file (hiding and showing the main window around it);
// installed by the plug-in host. Without one, nothing is run.
using TPluginFileRunner = void (*)(int number, const std::string& path);
void SetPluginFileRunner(TPluginFileRunner runner);
// Runs the file in the plug-in that claims it first (double-click, Enter, command line); false
// when no plug-in claims it or no runner is installed.
bool OpenInPlugin(const std::string& path);

// ----- the settings dialog's plug-in page

struct TPluginPageTexts {
  std::string T901, T902, T903, T904, T905, T906, T907, T908;
};
// Texts 901..908 of the program's language table.
TPluginPageTexts PluginPageTextsFromLanguage();
// The memo text for plug-in `number` (its GetInfo is asked again), lines joined with "\n", long
// lines wrapped by WrapAtCommas.
std::string PluginPageText(int number, const TPluginPageTexts& texts);
// A line longer than 45 characters gets a line break after the last comma found scanning back
// from position 46 to position 30 (1-based); the rest is wrapped the same way.
std::string WrapAtCommas(std::string_view line);
