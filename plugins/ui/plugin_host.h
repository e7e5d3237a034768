// The plug-in host on the window side: loads the libraries of "Plugins/" beside the program with
// QLibrary, fills the plug-in menu and the open-with submenu, runs plug-ins for the user (hiding
// the main window meanwhile when the setting HideOnExternal is on), serves the host service table
// and unloads every library at the end. What is learnt from the plug-ins is kept by the Qt-free
// table (plugins/plugin_table.h).
#pragma once

#include <QString>
#include <QStringList>

class QMainWindow;
class QMenu;

#include "plugins/orv_plugin.h"

// The platform's library name pattern ("*.so" here).
QString PluginFilePattern();

// Loads up to 50 libraries from `folder` (in the order the file system lists them): PutInfo,
// GetInfo with the acceptance check, the exports bound by name, Configure with the folder. Returns
// the file names of the accepted ones.
QStringList LoadPluginLibraries(const QString& folder);
// Loads the plug-ins of ProgramFolder() + "Plugins/", registers what they offer (menu items under
// `pluginMenu`, named N11, shown only when an item was added) and installs the file runner and the
// picture codecs. `frame` is hidden while a plug-in runs.
void InstallPluginHost(QMainWindow* frame, QMenu* pluginMenu);
// Registers the loaded plug-ins (tests call this after LoadPluginLibraries).
void RegisterLoadedPlugins(QMenu* pluginMenu);

// Runs plug-in `number`'s Run with `path`, or its Openmod with an empty path.
void RunPlugin(int number, const QString& path);
// "/R:" + file name: Openmod of the plug-in with that library file name; false when none.
bool RunPluginByFileName(const QString& upperFileName);

// The open-with submenu N12 of the list's popup menu for `path`: one item per plug-in claiming the
// file's extension; disabled when none does. Created inside `popup` on first use.
void UpdateOpenWithMenu(QMenu* popup, const QString& path);

// OnCloseDll of each plug-in in table order, then unloading; empties the table.
void UnloadPlugins();

// The host service table handed to plug-ins.
const OrvServiceFn* HostServiceTable();

// What the settings dialog's plug-in page shows of the loaded plug-ins (file names, the memo text
// of one, its Configure call).
struct TPluginPageSource;
TPluginPageSource PluginPageSource();
