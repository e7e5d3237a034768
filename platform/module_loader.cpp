/*
 * Looks an entry up in the running process, then in each listed folder's library, under one lock,
 * and keeps each found address for the rest of the run.
 */
#include "platform/module_loader.h"

#include <dlfcn.h>

#include <QLibrary>
#include <map>
#include <mutex>
#include <string>

namespace platform {

void* ModuleEntry(const QStringList& folders, const char* fileName, const char* entry, QString& reason) {
  static std::mutex lock;
  static std::map<std::string, void*> found;
  const std::lock_guard<std::mutex> hold(lock);
  // The cache is keyed by entry name alone, so folders and fileName play no part once an entry is
  // found.
  if (auto it = found.find(entry); it != found.end()) return it->second;
  void* fn = dlsym(RTLD_DEFAULT, entry);
  for (qsizetype i = 0; !fn && i < folders.size(); ++i) {
    if (i > 0 && folders.indexOf(folders[i]) < i) continue;  // a folder named twice
    auto* library = new QLibrary(folders[i] + QString::fromUtf8(fileName));
    if (library->load()) {
      fn = reinterpret_cast<void*>(library->resolve(entry));
      if (!fn) reason = library->errorString();
    } else if (i == 0 || reason.isEmpty()) {
      reason = library->errorString();
    }
    if (!fn) delete library;  // deleting a QLibrary does not unload it
  }
  if (fn) found.emplace(entry, fn);
  return fn;
}

}  // namespace platform
