// The main menu's HTML item: it opens the album window with the browser's selected pictures.
#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

#include "app/ui/main_window.h"
#include "browser/ui/browser_window.h"
#include "imaging/picture_io.h"
#include "imaging/picture_types.h"
#include "platform/message_box.h"
#include "platform/registry.h"
#include "services/ui/main_frame.h"
#include "services/ui/window_services.h"
#include "tests/common/gui_app.h"
#include "tests/common/test_pictures.h"
#include "tests/common/test_support.h"
#include "tests/common/when_modal.h"
#include "tools/album/ui/album_window.h"

namespace {

// Turns a path into a QString through its narrow string form.
QString Q(const std::filesystem::path& p) { return QString::fromStdString(p.string()); }

}  // namespace

TEST(AlbumMenu, TheHtmlItemOpensTheAlbumWithTheSelectedPictures) {
  orvtest::GuiApp();
  // The copied language files make the temporary folder a usable program folder. The registry root
  // and the message-box handler keep the test away from the real settings and answer every box
  // with OK.
  orvtest::TempDir dir;
  for (const char* name : {"ORV_Russian.lng", "ORV_English.lng"})
    ASSERT_TRUE(QFile::copy(QString(ORV_SOURCE_DIR) + "/lang/" + name, Q(dir / name)));
  SetProgramFolder(Q(dir.path()));
  platform::Registry::SetRootForTesting(Q(dir / "registry"));
  platform::SetMessageBoxHandler([](const QString&, const QString&, unsigned) { return platform::IDOK; });
  std::filesystem::create_directories(dir / "pics");
  for (const char* name : {"a.bmp", "b.bmp", "c.bmp"}) {
    TPixelBuffer p = orvtest::MakePatternPicture(30, 20);
    ASSERT_EQ(SavePicture((dir / "pics" / name).string(), p, kBmpSaveType, false), 0);
    FreePixelBuffer(p);
  }
  {
    // Scoped so the window is destroyed before the handler and the registry root are reset.
    TForm1 form(QStringList{});
    auto* browser = new TBrowser(&form);
    form.SetBrowserPart(std::unique_ptr<TBrowserPart>(browser));
    form.AddTim->stop();
    ApplyLanguage();
    form.show();
    browser->GoToFolder(Q(dir / "pics") + "/");
    // The rows arrive through the event loop, so the test waits up to 5000 ms for all three
    // pictures.
    ASSERT_TRUE(QTest::qWaitFor([&] { return browser->Model().rowCount() >= 3; }, 5000));
    EXPECT_TRUE(form.N30->isVisible());
    form.BrowserPart()->SelectAllFiles();
    QString count, caption;
    bool browserHidden = false;
    // Runs while the album is open modally: the values are captured there and But3 closes the
    // album, so the checks after trigger() read what was seen while it was open.
    orvtest::WhenModal([&](QWidget* w) {
      auto* album = qobject_cast<TFormHTML*>(w);
      ASSERT_NE(album, nullptr);
      count = album->Lab2->text();
      caption = album->windowTitle();
      browserHidden = !form.isVisible();
      QTest::mouseClick(album->But3, Qt::LeftButton);
    });
    form.N30->trigger();
    // The album's Lab2 ends with the number of selected pictures. The main window is hidden while
    // the album is open and shown again after it closes.
    EXPECT_TRUE(count.endsWith("3")) << count.toStdString();
    EXPECT_EQ(caption, LangQ(2600));
    EXPECT_TRUE(browserHidden);
    EXPECT_TRUE(form.isVisible());
  }
  platform::SetMessageBoxHandler(nullptr);
  platform::Registry::SetRootForTesting({});
}
