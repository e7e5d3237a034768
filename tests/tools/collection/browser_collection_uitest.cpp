// The browser's collection buttons (ToolB1 picture entries, ToolB2 shortcut entries) through the
// calls the collection installs at start-up.
#include <gtest/gtest.h>

#include <QFile>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>

#include "app/ui/main_window.h"
#include "browser/ui/browser_window.h"
#include "imaging/bmp_codec.h"
#include "platform/message_box.h"
#include "platform/registry.h"
#include "services/settings.h"
#include "services/ui/window_services.h"
#include "tests/common/gui_app.h"
#include "tests/common/test_pictures.h"
#include "tests/common/test_support.h"
#include "tools/collection/collection.h"
#include "tools/collection/ui/collection_window.h"

namespace {

// Converts a filesystem path to a QString through its narrow string form, for the Qt calls that
// take the program folder, the registry root and the browser folder.
QString Q(const std::filesystem::path& p) { return QString::fromStdString(p.string()); }

class BrowserCollectionTest : public ::testing::Test {
 protected:
  // The order matters: the language files are copied before SetProgramFolder and LoadLanguages
  // read that folder, and the three 160×90 pictures are written before InstallCollection, the form
  // and GoToFolder, so the browser lists them when it opens. The handler records each message-box
  // text in boxes_ and answers IDOK, so no box blocks a test.
  void SetUp() override {
    orvtest::GuiApp();
    DeleteAllCollEntries();
    for (const char* name : {"ORV_Russian.lng", "ORV_English.lng"})
      QFile::copy(QString(ORV_SOURCE_DIR) + "/lang/" + name, Q(prog_ / name));
    SetProgramFolder(Q(prog_.path()));
    platform::Registry::SetRootForTesting(Q(prog_ / "registry"));
    LoadLanguages();
    platform::SetMessageBoxHandler([this](const QString&, const QString& text, unsigned) {
      boxes_ << text;
      return platform::IDOK;
    });
    for (const char* name : {"a.bmp", "b.bmp", "c.bmp"}) {
      TPixelBuffer p = orvtest::MakePatternPicture(160, 90);
      ASSERT_EQ(WriteBmp24((tree_ / name).string(), p), 0);
      FreePixelBuffer(p);
    }
    InstallCollection();
    form_ = std::make_unique<TForm1>(QStringList{});
    browser_ = new TBrowser(form_.get());
    form_->SetBrowserPart(std::unique_ptr<TBrowserPart>(browser_));
    form_->AddTim->stop();
    form_->show();
    browser_->GoToFolder(Q(tree_.path()) + "/");
  }
  void TearDown() override {
    form_.reset();
    platform::SetMessageBoxHandler(nullptr);
    // Restores default settings so a test that changed them does not affect the next one.
    Settings() = TSettings{};
    DeleteAllCollEntries();
  }
  // Finds the list row whose entry name matches, focuses the list and makes that row current. The
  // assertion then requires the browser to preview exactly that file, so an unknown name fails the
  // test.
  void Preview(const std::string& name) {
    for (int i = 0; i < browser_->Model().rowCount(); ++i)
      if (browser_->List().Entries[static_cast<size_t>(i)].Sr.Name == name) {
        form_->ListView->setFocus();
        form_->ListView->setCurrentIndex(browser_->Model().index(i, 0));
      }
    ASSERT_EQ(browser_->PreviewedFile(), Q(tree_ / name));
  }
  void Click(const char* button) {
    // Buttons are looked up by object name on ToolBar2; the name is streamed into the failure
    // message when the button is absent.
    auto* b = form_->ToolBar2->findChild<QToolButton*>(button);
    ASSERT_NE(b, nullptr) << button;
    QTest::mouseClick(b, Qt::LeftButton);
  }

  orvtest::TempDir prog_;
  orvtest::TempDir tree_;
  std::unique_ptr<TForm1> form_;
  TBrowser* browser_ = nullptr;
  QStringList boxes_;
};

// With one previewed picture and no selection, ToolB2 adds it as a shortcut (entry 1: IsPicture 0,
// its 160×90 thumbnail fitted to 80 wide), and ToolB1 then adds the picture itself at its full 160
// width.
TEST_F(BrowserCollectionTest, ThePreviewedPictureIsAddedDirectly) {
  Preview("b.bmp");
  Click("ToolB2");
  Click("ToolB1");
  ASSERT_EQ(CollCount(), 2);
  EXPECT_EQ(CollEntry(1).FileName, (tree_ / "b.bmp").string());
  EXPECT_EQ(CollEntry(1).IsPicture, 0);
  EXPECT_EQ(CollEntry(2).IsPicture, 1);
  EXPECT_EQ(CollEntry(2).Picture.Width, 160u);
  EXPECT_EQ(CollEntry(1).Thumb.Width, 80u);
}

// After every file is selected, ToolB2 adds all three as shortcuts in list order, so c.bmp comes
// last.
TEST_F(BrowserCollectionTest, ASelectionGoesThroughTheAddDialog) {
  Preview("a.bmp");
  browser_->SelectAllFiles();
  Click("ToolB2");  // the dialog adds and closes itself
  ASSERT_EQ(CollCount(), 3);
  for (int n = 1; n <= 3; ++n) EXPECT_EQ(CollEntry(n).IsPicture, 0);
  EXPECT_EQ(CollEntry(3).FileName, (tree_ / "c.bmp").string());
}

// The table is filled to kCollectionCapacity with 1×1 shortcuts first. ToolB1 must then add
// nothing and show exactly one box with language text 810. The last check requires that text to be
// non-empty, so the comparison cannot pass on two empty strings.
TEST_F(BrowserCollectionTest, AFullCollectionRefusesWithAMessage) {
  TPixelBuffer p = orvtest::MakePatternPicture(1, 1);
  for (int i = 0; i < kCollectionCapacity; ++i) ASSERT_EQ(AddToCollection(p, false, "x"), TAddResult::Added);
  FreePixelBuffer(p);
  Preview("b.bmp");
  Click("ToolB1");
  EXPECT_EQ(CollCount(), kCollectionCapacity);
  ASSERT_EQ(boxes_.size(), 1);
  EXPECT_EQ(boxes_.front(), LangQ(810));
  EXPECT_FALSE(boxes_.front().isEmpty());
}

}  // namespace
