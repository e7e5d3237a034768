/*
 * Checks ParseCommandLine against a table of argument lists: the kind of the first argument, the
 * plug-in name with its case kept, and the first-start switch. A first path that does not exist
 * makes the line Unusable even when a later argument exists. "/FST" is found in any case, either
 * alone or after another argument.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

#include "tests/common/test_support.h"

namespace {

TEST(CommandLine, ClassifiesTheFirstArgument) {
  orvtest::TempDir dir;
  orvtest::WriteBytes(dir / "a.bmp", {'B', 'M'});
  using K = TCommandLine::Kind;
  struct Case {
    std::vector<std::string> args;
    K kind;
    std::string plugin;
    bool firstStart;
  } cases[] = {
      {{}, K::None, "", false},
      {{(dir / "a.bmp").string()}, K::File, "", false},
      {{dir.path().string()}, K::Folder, "", false},
      {{"/R:orv_text.so"}, K::RunPlugin, "orv_text.so", false},
      {{"/r:Orv_Text.so", "/FST"}, K::RunPlugin, "Orv_Text.so", true},
      {{"just some words"}, K::Unusable, "", false},
      {{"/fst"}, K::Unusable, "", true},
      {{""}, K::Unusable, "", false},
      {{(dir / "missing.jpg").string(), (dir / "a.bmp").string()}, K::Unusable, "", false},
  };
  // The message names the first argument, or "(none)" for an empty list.
  for (const Case& c : cases) {
    TCommandLine cl = ParseCommandLine(c.args);
    EXPECT_EQ(cl.TargetKind, c.kind) << (c.args.empty() ? "(none)" : c.args[0]);
    EXPECT_EQ(cl.PluginName, c.plugin);
    EXPECT_EQ(cl.FirstStart, c.firstStart);
  }
}

}  // namespace
