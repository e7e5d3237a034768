// The program's command line: what to open at start-up.
//   a file      list its folder and open the file;
//   a folder    list it;
//   /R:NAME     run the plug-in whose library file name is NAME (compared in upper case), then end;
//   /fst        recorded as the first-start switch (any argument, case ignored).
// The first argument decides; anything else falls back to the normal start.
#pragma once

#include <string>
#include <vector>

struct TCommandLine {
  enum class Kind { None, File, Folder, RunPlugin, Unusable };
  Kind TargetKind = Kind::None;
  std::string Target;      // the first argument as given (a path for File and Folder)
  std::string PluginName;  // for RunPlugin: the text after "/R:"
  bool FirstStart = false;
};

// `args` excludes the program name. Paths are checked on the file system.
TCommandLine ParseCommandLine(const std::vector<std::string>& args);

// ASCII upper case, as the "/R:" comparison uses.
std::string UpperCaseAscii(std::string text);
