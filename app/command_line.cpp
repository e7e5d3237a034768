/*
 * Parses the arguments into a TCommandLine. A "/FST" anywhere, in any case, sets FirstStart. The
 * first argument alone picks the kind: an existing folder, then an existing file, then a "/R:"
 * prefix in any case, otherwise Unusable. No arguments give None.
 */
#include "app/command_line.h"

#include <filesystem>

std::string UpperCaseAscii(std::string text) {
  for (char& ch : text)
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
  return text;
}

TCommandLine ParseCommandLine(const std::vector<std::string>& args) {
  TCommandLine result;
  for (const std::string& arg : args)
    if (UpperCaseAscii(arg) == "/FST") result.FirstStart = true;
  if (args.empty()) return result;

  result.Target = args.front();
  std::error_code ec;
  const auto path = std::filesystem::u8path(result.Target);
  // An empty first argument skips both file-system checks. A check that fails sets ec and counts
  // as false, so it falls through to the next case.
  if (!result.Target.empty() && std::filesystem::is_directory(path, ec)) {
    result.TargetKind = TCommandLine::Kind::Folder;
  } else if (!result.Target.empty() && std::filesystem::exists(path, ec)) {
    result.TargetKind = TCommandLine::Kind::File;
  } else if (UpperCaseAscii(result.Target.substr(0, 3)) == "/R:") {
    result.TargetKind = TCommandLine::Kind::RunPlugin;
    result.PluginName = result.Target.substr(3);
  } else {
    result.TargetKind = TCommandLine::Kind::Unusable;
  }
  return result;
}
