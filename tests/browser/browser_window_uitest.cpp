/*
 * Drives the picture browser's main window through Qt test events and direct calls, checking
 * folder navigation, list captions and colours, preview decoding at reduced scale, the picture
 * cache, the viewer dialog, media players and the zoom shown in the window title. Every test
 * starts from BrowserTest: a temporary program folder with the language files, a registry root
 * inside it, a message-box handler that records texts, and a small picture tree, with a TForm1
 * that owns the TBrowser handed to SetBrowserPart. Viewer tests replace ViewerRunner with a lambda
 * that drives the dialog and records what it saw. Folder watching and decoding ahead finish later
 * on the event loop, so many checks poll with Eventually or qWait loops.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QSplitter>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <fstream>

#include "app/ui/main_window.h"
#include "browser/ui/browser_window.h"
#include "browser/ui/viewer.h"
#include "imaging/bmp_codec.h"
#include "imaging/decode_limits.h"
#include "imaging/jpeg_codec.h"
#include "imaging/picture_cache.h"
#include "imaging/picture_io.h"
#include "platform/message_box.h"
#include "platform/registry.h"
#include "services/settings.h"
#include "services/ui/display_box.h"
#include "services/ui/window_services.h"
#include "tests/common/gui_app.h"
#include "tests/common/test_pictures.h"
#include "tests/common/test_support.h"

namespace {

// Converts a filesystem path to QString through its narrow string form.
QString Q(const std::filesystem::path& p) { return QString::fromStdString(p.string()); }

// Writes a w×h 24-bit BMP whose second byte in each four-byte pixel is the pixel index cut to 8
// bits, so the picture is not uniform; the ASSERT returns only from this helper, not from the
// calling test.
void WritePicture(const std::filesystem::path& file, int w, int h) {
  TPixelBuffer b;
  AllocPixelBuffer(b, static_cast<uint32_t>(w), static_cast<uint32_t>(h), 0);
  for (uint32_t i = 0; i < b.Width * b.Height; ++i) b.Pixels[i * 4 + 1] = static_cast<uint8_t>(i);
  ASSERT_EQ(WriteBmp24(file.string(), b), 0);
  FreePixelBuffer(b);
}

// Saves a w×h JPEG of one solid colour at quality 85; the single colour lets later tests check a
// centre pixel within a small tolerance despite JPEG loss.
void WriteJpegPicture(const std::filesystem::path& file, uint32_t w, uint32_t h, uint32_t colour) {
  TPixelBuffer b;
  ASSERT_TRUE(AllocPixelBuffer(b, w, h, 0));
  FillRect(0, 0, static_cast<int32_t>(w), b, colour, static_cast<int32_t>(h));
  ASSERT_EQ(SaveJpeg(file.string(), b, 85), 0);
  FreePixelBuffer(b);
}

// Runs the event loop until `done` holds or two seconds have passed.
template <typename F>
bool Eventually(F done) {
  // 400 waits of 5 ms make the two seconds; `done` is checked once more after the loop so a
  // condition that turns true during the last wait still counts.
  for (int i = 0; i < 400 && !done(); ++i) QTest::qWait(5);
  return done();
}

// A main window with the browser installed, over a temporary program folder, registry and tree:
//   root/photos/2004/a.bmp, root/photos/my.photo.jpg (a BMP in disguise is enough for the list)
class BrowserTest : public ::testing::Test {
 protected:
  // GuiApp comes first so widgets can be built; the language files, program folder and registry
  // root must be in place before TForm1 is constructed, since it is built last.
  void SetUp() override {
    orvtest::GuiApp();
    for (const char* name : {"ORV_Russian.lng", "ORV_English.lng"})
      QFile::copy(QString(ORV_SOURCE_DIR) + "/lang/" + name, Q(prog_ / name));
    SetProgramFolder(Q(prog_.path()));
    platform::Registry::SetRootForTesting(Q(prog_ / "registry"));
    // Answering IDOK at once keeps any message box from blocking, and each text is kept in boxes_
    // for tests to inspect.
    platform::SetMessageBoxHandler([this](const QString&, const QString& text, unsigned) {
      boxes_ << text;
      return platform::IDOK;
    });
    std::filesystem::create_directories(tree_ / "photos/2004");
    WritePicture(tree_ / "photos/2004/a.bmp", 8, 6);
    WritePicture(tree_ / "photos/b.bmp", 8, 6);
    // Holds plain text, not JPEG data; the list judges the file by its name, so it still appears
    // as a known picture type.
    std::ofstream(tree_ / "photos/my.photo.jpg") << "not really a jpeg";
    form_ = std::make_unique<TForm1>(QStringList{});
    // browser_ is a non-owning pointer: ownership passes to form_ on the next line, so browser_ is
    // valid only while form_ lives.
    browser_ = new TBrowser(form_.get());
    form_->SetBrowserPart(std::unique_ptr<TBrowserPart>(browser_));
    form_->AddTim->stop();
    form_->show();
  }
  void TearDown() override {
    // Destroying the form also destroys the browser it owns; Settings are reset so a view style or
    // other setting chosen in one test does not carry into the next.
    form_.reset();
    platform::SetMessageBoxHandler(nullptr);
    Settings() = TSettings{};
  }
  // Ends in '/', the form CurrentFolder returns, so the two compare equal as strings.
  QString Folder(const char* sub) const { return Q(tree_.path() / sub) + "/"; }
  // Maps a file name to its model row through List().Entries, taking entry i to be row i; -1 when
  // absent, which polling loops use to wait for a file to appear.
  int RowOf(const std::string& name) const {
    for (int i = 0; i < browser_->Model().rowCount(); ++i)
      if (browser_->List().Entries[static_cast<size_t>(i)].Sr.Name == name) return i;
    return -1;
  }
  // Makes the main window active with the focus in the list, as a click into it would.
  void FocusList() {
    // Key clicks only reach the list once the window is really active, so this waits for
    // activation before setting focus.
    form_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form_.get()));
    form_->ListView->setFocus();
  }
  QPoint RowCentre(int row) const {
    return form_->ListView->visualRect(browser_->Model().index(row, 0)).center();
  }
  std::string FocusedName() const {
    const QString path = browser_->CurrentEntryPath();
    // A folder's path ends in '/', which would give an empty file name; chopping it turns
    // ".../photos/2004/" into "2004".
    return QFileInfo(path.endsWith('/') ? path.chopped(1) : path).fileName().toStdString();
  }

  orvtest::TempDir prog_;
  orvtest::TempDir tree_;
  std::unique_ptr<TForm1> form_;
  TBrowser* browser_ = nullptr;
  QStringList boxes_;
};

}  // namespace

// Going up from photos/2004 should land in photos with "2004" as the current entry.
TEST_F(BrowserTest, GoingUpFocusesTheFolderWeCameFrom) {
  browser_->GoToFolder(Folder("photos/2004"));
  browser_->GoUp();
  EXPECT_EQ(browser_->CurrentFolder(), Folder("photos"));
  EXPECT_EQ(FocusedName(), "2004");
}

TEST_F(BrowserTest, KnownFilesShowTheirStemAndTypeUntilTheirDetailsArrive) {
  // The details timer is stopped before and again after listing so details are filled only by the
  // manual DetailsTick calls below, and the first checks see the state before any details arrive.
  form_->Tim1->stop();
  // Style 3 is the report view (btnReport), where known files show their stem and type in place of
  // details.
  browser_->SetViewStyle(3);
  browser_->GoToFolder(Folder("photos"));
  form_->Tim1->stop();
  const int row = RowOf("my.photo.jpg");
  ASSERT_GE(row, 0);
  EXPECT_EQ(browser_->Model().Caption(row), "my.photo");
  EXPECT_EQ(browser_->Model().DetailsColumn(row), "jpeg");
  EXPECT_EQ(browser_->Model().RowColour(row), 0x00FFE3E3);
  EXPECT_EQ(browser_->Model().RowColour(RowOf("b.bmp")), 0x00CAEDED);
  // Ticks by hand up to 100 times, stopping once the details cursor leaves 0 or the timer is
  // running again.
  for (int i = 0; i < 100 && form_->Tim1->isActive() == false && browser_->DetailsCursor() == 0; ++i)
    browser_->DetailsTick();
  EXPECT_EQ(browser_->Model().DetailsColumn(RowOf("b.bmp")), "8x6x24b bmp");
  // Other views show the whole name.
  browser_->SetViewStyle(2);
  EXPECT_EQ(browser_->Model().Caption(row), "my.photo.jpg");
}

TEST_F(BrowserTest, SelectingAPicturePreviewsItAndTitlesTheWindow) {
  browser_->GoToFolder(Folder("photos"));
  form_->ListView->setFocus();
  form_->ListView->setCurrentIndex(browser_->Model().index(RowOf("b.bmp"), 0));
  // Selecting a picture row previews it at once; selecting the folder "2004" below clears both the
  // previewed path and the pane.
  EXPECT_EQ(browser_->PreviewedFile(), Folder("photos") + "b.bmp");
  EXPECT_TRUE(form_->Img1->HasPicture());
  EXPECT_TRUE(form_->windowTitle().contains("b.bmp")) << form_->windowTitle().toStdString();
  form_->ListView->setCurrentIndex(browser_->Model().index(RowOf("2004"), 0));
  EXPECT_TRUE(browser_->PreviewedFile().isEmpty());
  EXPECT_FALSE(form_->Img1->HasPicture());
}

TEST_F(BrowserTest, ANewFileInTheWatchedFolderAppearsAndTheSelectionStays) {
  browser_->GoToFolder(Folder("photos"));
  // The watcher must be running for the new file to be noticed without a manual refresh.
  ASSERT_TRUE(browser_->Monitor().Running());
  form_->ListView->setCurrentIndex(browser_->Model().index(RowOf("b.bmp"), 0));
  WritePicture(tree_ / "photos/c.bmp", 4, 4);
  // Polls up to 60 × 50 ms = 3 s for the monitor to report c.bmp and the list to refresh.
  for (int i = 0; i < 60 && RowOf("c.bmp") < 0; ++i) QTest::qWait(50);
  EXPECT_GE(RowOf("c.bmp"), 0);
  EXPECT_EQ(FocusedName(), "b.bmp");
}

TEST_F(BrowserTest, DeletingTheListedFolderMovesToItsParent) {
  browser_->GoToFolder(Folder("photos/2004"));
  // Removing the listed folder from outside should make the watcher move the browser to photos.
  std::filesystem::remove_all(tree_ / "photos/2004");
  for (int i = 0; i < 60 && browser_->CurrentFolder() != Folder("photos"); ++i) QTest::qWait(50);
  EXPECT_EQ(browser_->CurrentFolder(), Folder("photos"));
}

TEST_F(BrowserTest, EnterInTheViewerReturnsWithThatFileFocused) {
  browser_->GoToFolder(Folder("photos"));
  form_->ListView->setFocus();
  form_->ListView->setCurrentIndex(browser_->Model().index(RowOf("b.bmp"), 0));
  int shownFirst = 0, count = 0;
  // ShowViewer calls this lambda in place of running the dialog itself; Current and Last are read
  // before any key is pressed.
  browser_->ViewerRunner = [&](TFormPrev& v) {
    v.Activate();
    shownFirst = v.Current;
    count = v.Last;
    v.show();
    QTest::keyClick(&v, Qt::Key_End);  // the other picture of the folder
    QTest::keyClick(&v, Qt::Key_Return);
  };
  browser_->ShowViewer();
  // shownFirst of 1 with a count of 2 means b.bmp, the first of the two pictures, was the one
  // opened.
  EXPECT_EQ(count, 2);  // b.bmp and my.photo.jpg; a.bmp lies in a sub-folder
  EXPECT_EQ(shownFirst, 1);
  EXPECT_TRUE(form_->isVisible());
  EXPECT_EQ(FocusedName(), "my.photo.jpg");
  EXPECT_EQ(browser_->PreviewedFile(), Folder("photos") + "my.photo.jpg");
}

TEST_F(BrowserTest, TheFiftyFirstPlayerIsRefusedAndNonMediaGetsAMessage) {
  browser_->GoToFolder(Folder("photos"));
  form_->ListView->setCurrentIndex(browser_->Model().index(RowOf("b.bmp"), 0));
  // b.bmp is not media, so playing it fails and shows exactly one message, language text 19.
  EXPECT_FALSE(browser_->PlayFocused());
  ASSERT_EQ(boxes_.size(), 1);
  EXPECT_EQ(boxes_.front(), LangQ(19));
  // 2000 zero bytes named .mp3 suffice for the list to treat it as media; RefreshList adds it
  // without waiting for the monitor.
  std::ofstream(tree_ / "photos/song.mp3") << std::string(2000, '\0');
  browser_->RefreshList();
  form_->ListView->setCurrentIndex(browser_->Model().index(RowOf("song.mp3"), 0));
  // Each of kMaxPlayers attempts must succeed; the next one, checked after the count, is refused.
  for (int i = 0; i < TPlayerList::kMaxPlayers; ++i) ASSERT_TRUE(browser_->PlayFocused()) << i;
  EXPECT_EQ(browser_->Players().Count(), TPlayerList::kMaxPlayers);
  EXPECT_FALSE(browser_->PlayFocused());
  // Closes the players so none outlive the test.
  browser_->Players().CloseAll();
}

TEST_F(BrowserTest, ALargeJpegPreviewsReducedButReportsAndServesItsTrueSize) {
  std::filesystem::create_directories(tree_ / "big");
  WriteJpegPicture(tree_ / "big/wide.jpg", 2400, 1600, 0x00406080u);
  WriteJpegPicture(tree_ / "big/other.jpg", 64, 48, 0x00804020u);
  // Cleared so the first selection below must decode the file rather than find it cached.
  PictureCache().Clear();
  // A 700×500 window leaves a pane much smaller than 2400×1600, so the preview is decoded reduced
  // and PreviewScale exceeds 1.
  form_->resize(700, 500);
  browser_->GoToFolder(Folder("big"));
  form_->ListView->setFocus();
  form_->ListView->setCurrentIndex(browser_->Model().index(RowOf("wide.jpg"), 0));
  ASSERT_TRUE(form_->Img1->HasPicture());
  EXPECT_GT(browser_->PreviewScale(), 1);
  EXPECT_LT(form_->Img1->Picture().Width, 2400u);
  // The pane's picture still covers what the pane shows.
  EXPECT_GE(form_->Img1->Picture().Width, static_cast<uint32_t>(form_->Img1->Layout().DisplayWidth));
  // Details, title and ratio describe the picture itself.
  EXPECT_EQ(browser_->Model().DetailsColumn(RowOf("wide.jpg")), "2400x1600x24b jpeg");
  // Integer percent of the true width: for example a display width of 480 gives 480 * 100 / 2400 =
  // 20, so "20%".
  const QString ratio = QString::number(form_->Img1->Layout().DisplayWidth * 100 / 2400) + "%";
  EXPECT_TRUE(form_->windowTitle().endsWith("   " + ratio + "   (2400x1600)"))
      << form_->windowTitle().toStdString();
  // Nothing reduced is left where the whole picture is asked for.
  TPixelBuffer whole;
  // Loading the whole file afterwards must give the full 2400 width, not a reduced copy left over
  // from the preview.
  ASSERT_TRUE(LoadPicture((tree_ / "big/wide.jpg").string(), whole));
  EXPECT_EQ(whole.Width, 2400u);
  FreePixelBuffer(whole);

  // Zoom mode shows pixels 1 : 1, so the preview is decoded in full.
  auto* nofit = form_->findChild<QToolButton*>("nofit");
  ASSERT_NE(nofit, nullptr);
  // Switching to 1 : 1 decodes the preview again at scale 1.
  nofit->click();
  EXPECT_EQ(browser_->PreviewScale(), 1);
  EXPECT_EQ(form_->Img1->Picture().Width, 2400u);
  EXPECT_TRUE(form_->windowTitle().endsWith("1 : 1   (2400x1600)")) << form_->windowTitle().toStdString();

  // Back in fit mode on another picture and back again: reduced once more, and the viewer,
  // which decodes it for itself, still lays out and hands on the whole picture.
  form_->findChild<QToolButton*>("fit2")->click();
  // Moving to other.jpg and back forces wide.jpg to be previewed afresh in fit mode.
  form_->ListView->setCurrentIndex(browser_->Model().index(RowOf("other.jpg"), 0));
  form_->ListView->setCurrentIndex(browser_->Model().index(RowOf("wide.jpg"), 0));
  EXPECT_GT(browser_->PreviewScale(), 1);
  uint32_t viewerWidth = 0, laidOutWidth = 0;
  browser_->ViewerRunner = [&](TFormPrev& v) {
    v.Activate();
    laidOutWidth = static_cast<uint32_t>(v.Img->Layout().PictureWidth);
    viewerWidth = v.FullPicture().Width;
    v.done(QDialog::Rejected);
  };
  browser_->ShowViewer();
  EXPECT_EQ(laidOutWidth, 2400u);
  EXPECT_EQ(viewerWidth, 2400u);
}

TEST_F(BrowserTest, TheViewerDecodesItsNeighboursAheadAndLetsGoWhenClosed) {
  std::filesystem::create_directories(tree_ / "seq");
  std::vector<std::string> paths;
  for (int i = 1; i <= 4; ++i) {
    const auto file = tree_ / "seq" / (std::to_string(i) + ".jpg");
    // Widths 321 to 324 tell the four pictures apart; the second, 2.jpg, is 322 wide.
    WriteJpegPicture(file, 320 + i, 200, 0x00101010u * static_cast<uint32_t>(i));
    paths.push_back(file.string());
  }
  PictureCache().Clear();
  browser_->GoToFolder(Folder("seq"));
  form_->ListView->setFocus();
  form_->ListView->setCurrentIndex(browser_->Model().index(RowOf("1.jpg"), 0));
  bool heldSecond = false, heldThird = false, heldFirstAfterwards = false;
  uint32_t secondWidth = 0;
  browser_->ViewerRunner = [&](TFormPrev& v) {
    v.Activate();
    // Picture 1 comes from the preview; picture 2 is decoded ahead.
    heldSecond = Eventually([&] { return PictureCache().IsHeld(paths[1]); });
    v.Next();
    secondWidth = v.Img->Picture().Width;
    EXPECT_FALSE(PictureCache().IsHeld(paths[1]));  // taken by the viewer
    heldThird = Eventually([&] { return PictureCache().IsHeld(paths[2]); });
    heldFirstAfterwards = PictureCache().IsHeld(paths[0]);  // the preview serves it: never decoded ahead
    v.done(QDialog::Rejected);
  };
  browser_->ShowViewer();
  EXPECT_TRUE(heldSecond);
  EXPECT_TRUE(heldThird);
  EXPECT_FALSE(heldFirstAfterwards);
  EXPECT_EQ(secondWidth, 322u);
  // After the viewer closes, none of the four pictures is still held in the cache.
  for (const auto& p : paths) EXPECT_FALSE(PictureCache().IsHeld(p)) << p;
}

TEST_F(BrowserTest, EnterDoubleClickAndBackspaceInTheListMoveBetweenFolders) {
  // Only in the report style is the current view ListView, which the key and mouse events below
  // target.
  browser_->SetViewStyle(3);
  browser_->GoToFolder(Folder("photos"));
  FocusList();
  form_->ListView->setCurrentIndex(browser_->Model().index(RowOf("2004"), 0));
  // Return on a folder opens it; Backspace then goes up and leaves that folder focused.
  QTest::keyClick(form_->ListView, Qt::Key_Return);
  EXPECT_EQ(browser_->CurrentFolder(), Folder("photos/2004"));
  QTest::keyClick(form_->ListView, Qt::Key_Backspace);
  EXPECT_EQ(browser_->CurrentFolder(), Folder("photos"));
  EXPECT_EQ(FocusedName(), "2004");
  // A double click reaches a widget as press, release, double-click, release.
  const QPoint at = RowCentre(RowOf("2004"));
  QTest::mouseClick(form_->ListView->viewport(), Qt::LeftButton, {}, at);
  QTest::mouseDClick(form_->ListView->viewport(), Qt::LeftButton, {}, at);
  EXPECT_EQ(browser_->CurrentFolder(), Folder("photos/2004"));
  // Backspace in the folder list goes up again; in the path box it only edits the text.
  QTest::keyClick(form_->ListView, Qt::Key_Backspace);
  EXPECT_EQ(browser_->CurrentFolder(), Folder("photos"));
}

TEST_F(BrowserTest, AFolderTypedIntoThePathBoxIsListed) {
  browser_->GoToFolder(Folder("photos"));
  FocusList();
  QLineEdit* edit = form_->cbPath->lineEdit();
  ASSERT_NE(edit, nullptr);
  // Clicking the edit moves focus from the list into the path box before typing.
  QTest::mouseClick(edit, Qt::LeftButton);
  edit->selectAll();
  QTest::keyClicks(edit, Folder("photos/2004"));
  QTest::keyClick(edit, Qt::Key_Backspace);  // "…/2004" without its separator is the same folder
  QTest::keyClick(edit, Qt::Key_Return);
  EXPECT_EQ(browser_->CurrentFolder(), Folder("photos/2004"));
  EXPECT_GE(RowOf("a.bmp"), 0);
}

TEST_F(BrowserTest, TheViewButtonsSwitchTheListsLook) {
  browser_->GoToFolder(Folder("photos"));
  FocusList();
  const char* names[] = {"btnLargeIcons", "btnSmallIcons", "btnList", "btnReport"};
  // names is indexed by style; the order 2, 0, 1, 3 ends on 3, which the settings check after the
  // loop relies on.
  for (int style : {2, 0, 1, 3}) {
    auto* button = form_->findChild<QToolButton*>(names[style]);
    ASSERT_NE(button, nullptr) << names[style];
    EXPECT_FALSE(button->icon().isNull()) << names[style];
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(browser_->ViewStyle(), style);
    EXPECT_TRUE(button->isChecked());
    // Only the report style (3) shows ListView; each other style shows a different view.
    EXPECT_EQ(browser_->CurrentView() == form_->ListView, style == 3) << style;
    EXPECT_TRUE(browser_->CurrentView()->isVisible());
  }
  // The settings remember the last look for the next start.
  EXPECT_EQ(Settings().ViewStyle, 3);
}

TEST_F(BrowserTest, APictureNamedOnTheCommandLineIsListedFocusedAndOpened) {
  // Rebuilds the form with b.bmp as its command-line argument; the old form and browser are
  // destroyed first.
  form_.reset();
  form_ = std::make_unique<TForm1>(QStringList{Q(tree_ / "photos/b.bmp")});
  browser_ = new TBrowser(form_.get());
  form_->SetBrowserPart(std::unique_ptr<TBrowserPart>(browser_));
  QString viewed;
  browser_->ViewerRunner = [&](TFormPrev& v) {
    v.Activate();
    viewed = v.FileName();
    v.done(QDialog::Rejected);
  };
  // Startup completes only after the language is applied; the viewer lambda must already be in
  // place because startup opens the named picture.
  ApplyLanguage();
  ASSERT_TRUE(QTest::qWaitFor([&] { return form_->StartupCompleted(); }, 5000));
  EXPECT_EQ(browser_->CurrentFolder(), Folder("photos"));
  EXPECT_EQ(FocusedName(), "b.bmp");
  EXPECT_TRUE(QTest::qWaitFor([&] { return !viewed.isEmpty(); }, 5000));
  EXPECT_EQ(viewed.toStdString(), (Folder("photos") + "b.bmp").toStdString());
  EXPECT_TRUE(form_->isVisible());
}

TEST_F(BrowserTest, AStartOnAFolderDecodesItsFirstPicturesPreviewAheadAndShowsItWhenSelected) {
  std::filesystem::create_directories(tree_ / "start/sub");
  // Two same-sized pictures of different colours: m.jpg's low byte is 0x99 and bits 16–23 are
  // 0x33, the reverse of n.jpg, so the centre-pixel checks below tell which file is shown.
  WriteJpegPicture(tree_ / "start/m.jpg", 3200, 2400, 0x00336699);
  WriteJpegPicture(tree_ / "start/n.jpg", 3200, 2400, 0x00996633);
  // Cleared before the form is built so only the startup's decoding ahead can fill the cache.
  PictureCache().Clear();
  form_.reset();
  form_ = std::make_unique<TForm1>(QStringList{Folder("start")});
  browser_ = new TBrowser(form_.get());
  form_->SetBrowserPart(std::unique_ptr<TBrowserPart>(browser_));
  form_->resize(900, 600);
  ApplyLanguage();
  ASSERT_TRUE(QTest::qWaitFor([&] { return form_->StartupCompleted(); }, 5000));
  const std::string first = (Folder("start") + "m.jpg").toStdString();
  // The first picture in the list's order, reduced; nothing else.
  EXPECT_TRUE(Eventually([&] { return orvtest::CachedViewScale(first) > 1; }));
  const int ahead = orvtest::CachedViewScale(first);
  // A cached view scale of 0 for n.jpg means only the first picture was decoded ahead.
  EXPECT_EQ(orvtest::CachedViewScale((Folder("start") + "n.jpg").toStdString()), 0);
  EXPECT_FALSE(form_->Img1->HasPicture());

  // The user goes down from ".." past the folder to the picture: the pane shows it fitted, from a
  // picture at least as large as shown, under the true size and zoom.
  FocusList();
  // The list order is "..", then the folder "sub", then the pictures, so two Down presses reach
  // m.jpg.
  EXPECT_EQ(FocusedName(), "..");
  QTest::keyClick(form_->ListView, Qt::Key_Down);
  EXPECT_EQ(FocusedName(), "sub");
  QTest::keyClick(form_->ListView, Qt::Key_Down);
  ASSERT_EQ(FocusedName(), "m.jpg");
  ASSERT_TRUE(form_->Img1->HasPicture());
  const TDisplayLayout& layout = form_->Img1->Layout();
  EXPECT_EQ(form_->Img1->FitMode(), 2);
  EXPECT_LE(layout.DisplayWidth, static_cast<int>(form_->Img1->Picture().Width));
  EXPECT_LE(layout.DisplayHeight, static_cast<int>(form_->Img1->Picture().Height));
  // The shown picture is the reduced one decoded ahead: a scale of 4 gives 3200 / 4 = 800; max
  // guards the division against 0.
  EXPECT_EQ(form_->Img1->Picture().Width,
            3200u / static_cast<uint32_t>(std::max(ahead, 1)));  // the one decoded ahead
  const QString title = form_->windowTitle();
  EXPECT_TRUE(title.contains("(3200x2400)")) << title.toStdString();
  EXPECT_TRUE(title.contains(QString::number(layout.DisplayWidth * 100 / 3200) + "%")) << title.toStdString();
  const uint32_t centre =
      PixelRow(form_->Img1->Picture(), form_->Img1->Picture().Height / 2)[form_->Img1->Picture().Width / 2];
  // Tolerance 3 allows for JPEG loss on the solid colour.
  EXPECT_NEAR(static_cast<int>(centre & 0xFF), 0x99, 3);
  EXPECT_NEAR(static_cast<int>(centre >> 16 & 0xFF), 0x33, 3);
}

TEST_F(BrowserTest, AReducedPreviewGoesIntoTheCacheOnceShownAndServesTheNextSelection) {
  WriteJpegPicture(tree_ / "photos/wide.jpg", 3200, 2400, 0x00336699);
  PictureCache().Clear();
  form_->resize(900, 600);
  browser_->GoToFolder(Folder("photos"));
  FocusList();
  const std::string path = (Folder("photos") + "wide.jpg").toStdString();
  form_->ListView->setCurrentIndex(browser_->Model().index(RowOf("wide.jpg"), 0));
  ASSERT_TRUE(form_->Img1->HasPicture());
  const int scale = browser_->PreviewScale();
  ASSERT_GT(scale, 1);
  // The reduced preview reaches the cache only after it was shown, possibly later on the event
  // loop, hence the polling.
  EXPECT_TRUE(Eventually([&] { return orvtest::CachedViewScale(path) == scale; }));
  // Away and back: the pane takes the cached picture instead of decoding again. The file's bytes
  // are wiped under the same size and time, so only the cache still has the picture.
  form_->ListView->setCurrentIndex(browser_->Model().index(RowOf("b.bmp"), 0));
  const auto file = tree_ / "photos/wide.jpg";
  const auto time = std::filesystem::last_write_time(file);
  const auto size = std::filesystem::file_size(file);
  // Overwrites the file with zeros of the same length and then restores its modification time, so
  // size and time look unchanged while only the cache still holds the picture.
  std::ofstream(file, std::ios::binary | std::ios::trunc) << std::string(size, '\0');
  std::filesystem::last_write_time(file, time);
  form_->ListView->setCurrentIndex(browser_->Model().index(RowOf("wide.jpg"), 0));
  EXPECT_EQ(browser_->PreviewScale(), scale);
  const TPixelBuffer& shown = form_->Img1->Picture();
  // Same scale as before and correct centre colours prove the pane took the cached reduced picture
  // rather than the zeroed file.
  ASSERT_EQ(shown.Width, 3200u / static_cast<uint32_t>(scale));
  const uint32_t centre = PixelRow(shown, shown.Height / 2)[shown.Width / 2];
  EXPECT_NEAR(static_cast<int>(centre & 0xFF), 0x99, 3);
  EXPECT_NEAR(static_cast<int>(centre >> 16 & 0xFF), 0x33, 3);
}

TEST_F(BrowserTest, ResizingThePaneKeepsTheTitlesZoomTrue) {
  WritePicture(tree_ / "photos/big.bmp", 2000, 1000);
  browser_->GoToFolder(Folder("photos"));
  FocusList();
  form_->resize(900, 600);
  form_->ListView->setCurrentIndex(browser_->Model().index(RowOf("big.bmp"), 0));
  // Reads the run of digits just before '%' in the title, for example "... 45%   (2000x1000)"
  // gives 45.
  auto zoomInTitle = [&] {
    const QString t = form_->windowTitle();
    const int pct = t.indexOf('%');
    int start = pct;
    while (start > 0 && t[start - 1].isDigit()) --start;
    return t.mid(start, pct - start).toInt();
  };
  // Integer percent of the true 2000 width, matching how the title's figure is compared.
  auto trueZoom = [&] { return form_->Img1->Layout().DisplayWidth * 100 / 2000; };
  ASSERT_GT(zoomInTitle(), 0) << form_->windowTitle().toStdString();
  EXPECT_EQ(zoomInTitle(), trueZoom());
  const int before = zoomInTitle();
  form_->resize(1400, 900);
  // Lets the resize and layout events run before the title is read again.
  QTest::qWait(20);
  EXPECT_NE(zoomInTitle(), before);
  EXPECT_EQ(zoomInTitle(), trueZoom()) << form_->windowTitle().toStdString();
  // Moving the splitter changes the pane too.
  QList<int> sizes = form_->Splitter1->sizes();
  // Moves 200 pixels between the splitter's first two panes, keeping their total, so the picture
  // pane changes size.
  sizes[0] += 200;
  sizes[1] -= 200;
  form_->Splitter1->setSizes(sizes);
  QTest::qWait(20);
  EXPECT_EQ(zoomInTitle(), trueZoom()) << form_->windowTitle().toStdString();
}

TEST_F(BrowserTest, APictureAboveThePixelLimitIsRefusedWithItsReasonInTheDetails) {
  browser_->SetViewStyle(3);
  browser_->GoToFolder(Folder("photos"));
  const uint64_t before = DecodedPixelLimit();
  // 40 is below the 8 × 6 = 48 pixels of b.bmp, so its decode is refused; the limit is restored
  // right after selecting, as the preview is decoded during setCurrentIndex.
  SetDecodedPixelLimit(40);  // b.bmp is 8 x 6 = 48 pixels
  form_->ListView->setCurrentIndex(browser_->Model().index(RowOf("b.bmp"), 0));
  SetDecodedPixelLimit(before);
  EXPECT_TRUE(form_->Img1->HasPicture());  // the error picture
  // The pane shows the error picture, not the 8-pixel-wide bitmap, while the details give the
  // reason through language text 46 with the size 8 by 6.
  EXPECT_NE(form_->Img1->Picture().Width, 8u);
  const QString details = browser_->Model().DetailsColumn(RowOf("b.bmp"));
  EXPECT_TRUE(details.contains("8x6")) << details.toStdString();
  EXPECT_EQ(details, LangPluralQ(46, 8, 6));
}
