#include "services/ui/program_module.h"

#include <dlfcn.h>

#include <QLibrary>
#include <map>
#include <string>

#include "platform/message_box.h"
#include "services/ui/window_services.h"

void* ProgramModuleEntry(const char* fileName, const char* entry, bool report, QString* error) {
  // Entries found so far, by entry name; the libraries are never unloaded.
  static std::map<std::string, void*> found;
  if (auto it = found.find(entry); it != found.end()) return it->second;
  void* fn = dlsym(RTLD_DEFAULT, entry);
  QString reason;
  if (!fn) {
    const QString path = ProgramFolder() + QString::fromUtf8(fileName);
    auto* library = new QLibrary(path);
    if (library->load()) {
      fn = reinterpret_cast<void*>(library->resolve(entry));
      if (!fn) reason = library->errorString();
    } else {
      reason = library->errorString();
    }
    if (!fn) delete library;  // a loaded library without the entry is of no use
  }
  if (fn) {
    found.emplace(entry, fn);
    return fn;
  }
  if (error) *error = reason;
  if (report)
    ShowMessageBox(LangQ(15), LangQ(26) + QString::fromUtf8(fileName) + "\n" + reason,
                   platform::MB_OK | platform::MB_ICONWARNING);
  return nullptr;
}
