// Program modules: the parts that bring large libraries with them (the AVI encoder over FFmpeg,
// the media player over Qt Multimedia, scanning over SANE) are shared libraries of their own in
// the program folder, loaded on first use, so starting the program never loads those libraries.
//
// A module exports one extern "C" function, its entry, which returns the module's table of
// functions (declared by the area that owns the module). ProgramModuleEntry finds the entry in the
// process itself first (a test program linked with the module's library), then loads the file
// `fileName` from ProgramFolder() (or the executable's program folder, platform::ProgramFolder(),
// when a plug-in has set another). A module stays loaded for the rest of the run.
//
//   using TEntry = const TAviModule* (*)();
//   if (auto entry = reinterpret_cast<TEntry>(ProgramModuleEntry("orv_mod_avi.so", "orv_avi_module")))
//     ...
#pragma once

#include <QString>

// The entry function, or null. Failure shows a warning box (language text 26, the file and the
// loader's reason) unless `report` is false; `error` (may be null) receives the reason.
void* ProgramModuleEntry(const char* fileName, const char* entry, bool report = true,
                         QString* error = nullptr);

// Shows the warning box for a module whose entry gave no table of the version the program knows.
void ReportUnusableProgramModule(const char* fileName);

// The module's table, loaded once and kept: null, after a warning box, when the module cannot be
// loaded or gives a table of another version than `version` (TTable has an int Version).
template <class TTable>
const TTable* ProgramModuleTable(const char* fileName, const char* entry, int version) {
  using TEntry = const TTable* (*)();
  const auto find = reinterpret_cast<TEntry>(ProgramModuleEntry(fileName, entry));
  if (!find) return nullptr;
  const TTable* table = find();
  if (table && table->Version == version) return table;
  ReportUnusableProgramModule(fileName);
  return nullptr;
}
