// Program modules found by file in the program folder: a missing file or entry is reported in one
// warning box naming the file, and a real module's entry is found and gives its table.
#include <gtest/gtest.h>

#include <QFile>
#include <QStringList>
#include <filesystem>

#include "platform/message_box.h"
#include "services/language.h"
#include "services/ui/program_module.h"
#include "services/ui/window_services.h"
#include "tests/common/gui_app.h"
#include "tests/common/test_support.h"
#include "tools/scan/scan_module.h"

namespace {

class ProgramModuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    orvtest::GuiApp();
    ASSERT_TRUE(LoadLanguageFile(ORV_SOURCE_DIR "/lang/ORV_English.lng"));
    SetProgramFolder(QString::fromStdString(prog_.path().string()));
    platform::SetMessageBoxHandler([this](const QString&, const QString& text, unsigned type) {
      boxes_ << text;
      types_.push_back(type);
      return platform::IDOK;
    });
    // A real module, copied into the program folder under the names the cases use.
    for (const char* name : {"orv_mod_scan.so", "orv_mod_copy.so"})
      std::filesystem::copy_file(ORV_MODULE_DIR "/orv_mod_scan.so", prog_ / name);
  }
  void TearDown() override { platform::SetMessageBoxHandler(nullptr); }

  orvtest::TempDir prog_;
  QStringList boxes_;
  std::vector<unsigned> types_;
};

TEST_F(ProgramModuleTest, AModuleThatCannotBeLoadedIsReportedOnceWithItsFileName) {
  struct Case {
    const char* file;
    const char* entry;
  };
  const Case cases[] = {
      {"orv_mod_absent.so", "orv_absent_module"},  // no such file
      {"orv_mod_copy.so", "orv_no_such_entry"},    // the file lacks the entry
  };
  for (const Case& c : cases) {
    boxes_.clear();
    types_.clear();
    EXPECT_EQ(ProgramModuleEntry(c.file, c.entry), nullptr) << c.file;
    ASSERT_EQ(boxes_.size(), 1) << c.file;
    EXPECT_TRUE(boxes_[0].startsWith(QString::fromStdString(LangText(26)) + c.file))
        << boxes_[0].toStdString();
    EXPECT_GT(boxes_[0].size(), QString::fromStdString(LangText(26)).size() + int(strlen(c.file)) + 1)
        << "the loader's reason follows";
    EXPECT_EQ(types_[0], platform::MB_OK | platform::MB_ICONWARNING);
    // Unreported: nothing shown, the reason handed back.
    QString reason;
    EXPECT_EQ(ProgramModuleEntry(c.file, c.entry, false, &reason), nullptr);
    EXPECT_EQ(boxes_.size(), 1);
    EXPECT_FALSE(reason.isEmpty());
  }
  EXPECT_EQ(LangText(26), "A part of the program could not be loaded: ");
}

TEST_F(ProgramModuleTest, AModuleInTheProgramFolderGivesItsTable) {
  auto entry = reinterpret_cast<TScanModuleEntry>(ProgramModuleEntry(kScanModuleFile, kScanModuleEntry));
  ASSERT_NE(entry, nullptr);
  const TScanModule* table = entry();
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->Version, kScanModuleVersion);
  EXPECT_NE(table->NewSession, nullptr);
  // Found once, the entry is kept: the file may go away.
  std::filesystem::remove(prog_ / kScanModuleFile);
  EXPECT_EQ(ProgramModuleEntry(kScanModuleFile, kScanModuleEntry), reinterpret_cast<void*>(entry));
  EXPECT_TRUE(boxes_.isEmpty());
}

}  // namespace
