/*
 * Finds a module's entry function through the platform loader, searching both program folders, and
 * reports failures in a warning box.
 */
#include "services/ui/program_module.h"

#include "platform/message_box.h"
#include "platform/module_loader.h"
#include "platform/system.h"
#include "services/ui/window_services.h"

void* ProgramModuleEntry(const char* fileName, const char* entry, bool report, QString* error) {
  // The program folder, and the executable's own when a plug-in has set another.
  QString reason;
  // Both folders are searched, and on failure `reason` holds the loader's text for the error and
  // the box.
  void* fn = platform::ModuleEntry({ProgramFolder(), platform::ProgramFolder()}, fileName, entry, reason);
  if (fn) return fn;
  if (error) *error = reason;
  // The error text is filled whether or not the box is shown.
  if (report)
    ShowMessageBox(LangQ(15), LangQ(26) + QString::fromUtf8(fileName) + "\n" + reason,
                   platform::MB_OK | platform::MB_ICONWARNING);
  return nullptr;
}

void ReportUnusableProgramModule(const char* fileName) {
  ShowMessageBox(LangQ(15), LangQ(26) + QString::fromUtf8(fileName),
                 platform::MB_OK | platform::MB_ICONWARNING);
}
