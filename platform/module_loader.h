// Finding the entry of a program module (services/ui/program_module.h): in the process itself
// first (a test program linked with the module), then in the file `fileName` of each folder in
// turn. Entries found are kept for the run, and their libraries are never unloaded.
#pragma once

#include <QString>
#include <QStringList>

namespace platform {

// The entry, or null with the loader's reason in `reason`.
void* ModuleEntry(const QStringList& folders, const char* fileName, const char* entry, QString& reason);

}  // namespace platform
