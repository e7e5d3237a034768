#include "browser/ui/viewer.h"

#include <QAction>
#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QScreen>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyle>
#include <QTimer>
#include <functional>
#include <tuple>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>

#include "imaging/jpeg_codec.h"
#include "platform/screen_saver.h"
#include "services/settings.h"
#include "services/ui/display_box.h"
#include "services/ui/help_window.h"
#include "services/ui/window_services.h"
#include "tests/common/gui_app.h"
#include "tests/common/test_support.h"
#include "tests/common/when_modal.h"

namespace {

// A sequence of plain pictures of the given sizes, owned by the viewer.
struct Sequence {
  std::vector<QSize> Sizes;
  int Calls = 0;
  TFormPrev::PictureSource Source() {
    return [this](int n, QString& name, TPixelBuffer& pic, bool& owned) {
      ++Calls;
      const QSize s = Sizes.at(static_cast<size_t>(n - 1));
      AllocPixelBuffer(pic, static_cast<uint32_t>(s.width()), static_cast<uint32_t>(s.height()), 0);
      name = QString("/pictures/P%1.JPG").arg(n);
      owned = true;
    };
  }
};

class ViewerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { orvtest::GuiApp(); }
  void Open(Sequence& seq, int current = 1) {
    view.First = 1;
    view.Last = static_cast<int>(seq.Sizes.size());
    view.Current = current;
    view.SourceMode = 2;
    view.Source = seq.Source();
    view.resize(400, 300);
    view.Activate();
    view.show();
    QApplication::processEvents();
  }
  void TearDown() override {
    view.done(0);
    Settings() = TSettings{};
  }
  TFormPrev view;
};

}  // namespace

TEST_F(ViewerTest, OnePictureShowsNoNavigationAndTheBusyFlagFollowsTheWindow) {
  Sequence one{{QSize(50, 40)}};
  Open(one);
  EXPECT_TRUE(ViewerBusy());
  for (auto* b : {view.ToolB1, view.ToolB2, view.ToolB3, view.ToolB10, view.ToolB11}) EXPECT_FALSE(b->isVisible());
  EXPECT_TRUE(view.windowTitle().contains("/pictures/p1.jpg")) << view.windowTitle().toStdString();
  EXPECT_TRUE(view.windowTitle().contains("(50x40)"));
  view.done(0);
  EXPECT_FALSE(ViewerBusy());
}

// The screen saver is held off once the first frame is up, and only while the window is open: a
// window closed before that never holds it, however late the hold would have come.
TEST_F(ViewerTest, TheScreenSaverIsHeldOffFromTheFirstFrameUntilTheWindowCloses) {
  const int before = platform::ScreenSaverInhibitions();
  auto waitUntil = [](const std::function<bool()>& done) {
    for (int i = 0; i < 100 && !done(); ++i) QTest::qWait(5);
  };
  Sequence one{{QSize(50, 40)}};
  Open(one);
  waitUntil([&] { return platform::ScreenSaverInhibitions() > before; });
  EXPECT_EQ(platform::ScreenSaverInhibitions(), before + 1);
  view.done(0);
  EXPECT_EQ(platform::ScreenSaverInhibitions(), before);

  view.Activate();  // closed at once, never painted
  view.done(0);
  QTest::qWait(200);
  EXPECT_EQ(platform::ScreenSaverInhibitions(), before);
}

// The box is painted opaque, with the window's background only around the picture: its frame,
// scroll bars and their corner look in every fit mode as they do over the window's own background
// (the box not opaque), read back from the backing store.
TEST_F(ViewerTest, TheBoxLooksAsOverTheWindowsBackgroundInEveryFitMode) {
  if (QGuiApplication::platformName() != "offscreen") GTEST_SKIP() << "reads the offscreen backing store";
  Sequence one{{QSize(900, 700)}};
  Open(one);
  auto shown = [this] {
    view.repaint();
    QApplication::processEvents();
    return view.screen()->grabWindow(view.winId()).toImage().convertToFormat(QImage::Format_RGB32);
  };
  for (int mode : {2, 1, 0}) {
    SCOPED_TRACE(mode);
    view.SetFit(mode);
    const QImage opaque = shown();
    view.Img->setAttribute(Qt::WA_OpaquePaintEvent, false);
    const QImage over = shown();
    view.Img->setAttribute(Qt::WA_OpaquePaintEvent, true);
    ASSERT_EQ(opaque.size(), view.size());
    // The box only: the tool bar changes its buttons with the fit mode on its own.
    EXPECT_TRUE(opaque.copy(view.Img->geometry()) == over.copy(view.Img->geometry()));
  }
  EXPECT_TRUE(view.Img->horizontalScrollBar()->isVisible() && view.Img->verticalScrollBar()->isVisible());
}

TEST_F(ViewerTest, ForwardSlideshowWithoutLoopStopsAtTheLastPicture) {
  Sequence seq{{QSize(10, 10), QSize(10, 10), QSize(10, 10)}};
  Settings().SlideOrder = 0;
  Settings().SlideLoop = 0;
  Open(seq, 2);
  view.ToggleSlideshow();
  EXPECT_TRUE(view.SlideshowRunning());
  view.SlideStep();
  EXPECT_EQ(view.Current, 3);
  EXPECT_TRUE(view.SlideshowRunning());
  view.SlideStep();
  EXPECT_FALSE(view.SlideshowRunning());
  EXPECT_EQ(view.Current, 3);
  EXPECT_FALSE(view.ToolB3->isEnabled());
}

TEST_F(ViewerTest, KeysNavigateAndEnterAccepts) {
  Sequence seq{{QSize(10, 10), QSize(10, 10), QSize(10, 10), QSize(10, 10)}};
  Open(seq, 1);
  QTest::keyClick(&view, Qt::Key_End);
  EXPECT_EQ(view.Current, 4);
  QTest::keyClick(&view, Qt::Key_PageUp);
  EXPECT_EQ(view.Current, 3);
  QTest::keyClick(&view, Qt::Key_Home);
  EXPECT_EQ(view.Current, 1);
  QTest::keyClick(&view, Qt::Key_Right);  // no scroll bar: next
  EXPECT_EQ(view.Current, 2);
  QTest::keyClick(&view, Qt::Key_Return);
  EXPECT_TRUE(view.Accepted);
  EXPECT_EQ(view.FileName(), "/pictures/P2.JPG");
}

TEST_F(ViewerTest, ZoomStopsAtFortyNineEitherWay) {
  Sequence seq{{QSize(20, 20)}};
  Open(seq);
  for (int i = 0; i < 60; ++i) view.ZoomCommand(5);
  EXPECT_EQ(view.Img->Zoom(), 49);
  EXPECT_FALSE(view.ToolB20->isEnabled());
  for (int i = 0; i < 120; ++i) view.ZoomCommand(4);
  EXPECT_EQ(view.Img->Zoom(), -49);
  EXPECT_EQ(view.Img->FitMode(), 0);
  QTest::keyClick(&view, Qt::Key_3);
  EXPECT_EQ(view.Img->Zoom(), 2);
}

TEST_F(ViewerTest, ATallPictureIsPannedInFillModeOnlyAndBack) {
  Sequence seq{{QSize(30, 30), QSize(300, 3000), QSize(30, 30)}};
  Settings().PanInSlideshow = 1;
  Settings().PanBack = 1;
  Settings().PanStep = 50;
  Settings().PanDelay = 0;
  Open(seq, 1);
  view.SetFit(1);
  view.ToggleSlideshow();
  view.SlideStep();
  ASSERT_EQ(view.Current, 2);
  ASSERT_TRUE(view.Panning());
  for (int i = 0; i < 2000 && view.Panning(); ++i) QTest::qWait(1);
  ASSERT_FALSE(view.Panning());
  const auto& trace = view.PanTrace();
  ASSERT_GT(trace.size(), 4u);
  const int end = *std::max_element(trace.begin(), trace.end());
  EXPECT_EQ(trace.front(), 50);
  EXPECT_EQ(trace.back(), 0);  // back to the start
  EXPECT_EQ(end, view.Img->verticalScrollBar()->maximum());
  EXPECT_TRUE(view.SlideshowRunning());

  // Zoom mode: no panning.
  view.SetFit(0);
  view.GoFirst();
  view.SlideStep();
  EXPECT_EQ(view.Current, 2);
  EXPECT_FALSE(view.Panning());
}

TEST_F(ViewerTest, FullScreenCycleRestoresTheBounds) {
  Sequence seq{{QSize(20, 20)}};
  Open(seq);
  view.setGeometry(100, 120, 420, 310);
  QApplication::processEvents();
  const QRect before = view.geometry();
  std::vector<int> states;
  for (int i = 0; i < 4; ++i) {
    view.FullScreenCommand();
    QApplication::processEvents();
    states.push_back(view.FullScreenState());
  }
  EXPECT_EQ(states, (std::vector<int>{1, 2, 1, 0}));
  EXPECT_TRUE(view.isVisible()) << "the modal window must stay shown through the cycle";
  EXPECT_EQ(view.geometry(), before);
  EXPECT_TRUE(view.ToolB->isVisible());
}

TEST_F(ViewerTest, ToolbarMovesRoundTheFourSides) {
  Sequence seq{{QSize(20, 20)}};
  Open(seq);
  QTest::keyClick(&view, Qt::Key_Q, Qt::ControlModifier);
  EXPECT_EQ(view.ToolbarSide(), slideshow::Side::Left);
  EXPECT_EQ(view.ToolB->orientation(), Qt::Vertical);
  for (int i = 0; i < 3; ++i) QTest::keyClick(&view, Qt::Key_Q, Qt::ControlModifier);
  EXPECT_EQ(view.ToolbarSide(), slideshow::Side::Top);
  EXPECT_EQ(view.ToolB->orientation(), Qt::Horizontal);
}

TEST_F(ViewerTest, FullScreenKeepsTheModalLoopRunning) {
  Sequence seq{{QSize(20, 20)}};
  view.First = 1;
  view.Last = 1;
  view.Current = 1;
  view.Source = seq.Source();
  bool returned = false;
  int stateSeen = -1;
  QTimer::singleShot(0, &view, [&] {
    view.FullScreenCommand();
    QTimer::singleShot(50, &view, [&] {
      stateSeen = returned ? -2 : view.FullScreenState();
      view.FullScreenCommand();
      view.FullScreenCommand();
      view.FullScreenCommand();
      view.done(QDialog::Rejected);
    });
  });
  view.Execute();
  returned = true;
  EXPECT_EQ(stateSeen, 1);
}

TEST_F(ViewerTest, SpaceEscAltGAndHThroughTheKeyboard) {
  Sequence seq{{QSize(10, 10), QSize(10, 10), QSize(10, 10), QSize(10, 10), QSize(10, 10)}};
  Open(seq, 1);
  QTest::keyClick(&view, Qt::Key_Space);
  EXPECT_TRUE(view.SlideshowRunning());
  // Esc first stops a running slideshow; the viewer stays.
  QTest::keyClick(&view, Qt::Key_Escape);
  EXPECT_FALSE(view.SlideshowRunning());
  EXPECT_TRUE(view.isVisible());

  // H swaps the picture for the product label with the program's version, and back.
  QTest::keyClick(&view, Qt::Key_H);
  EXPECT_TRUE(view.Lab->isVisible());
  EXPECT_FALSE(view.Img->isVisible());
  EXPECT_EQ(view.Lab->text(), "Orvane " ORV_VERSION_TEXT);
  QTest::keyClick(&view, Qt::Key_H);
  EXPECT_FALSE(view.Lab->isVisible());
  EXPECT_TRUE(view.Img->isVisible());

  // Alt+G asks for a picture number; the user types 4 and presses Enter.
  bool asked = false;
  std::function<void()> answer = [&] {
    QWidget* dialog = QApplication::activeModalWidget();
    auto* spin = dialog ? dialog->findChild<QSpinBox*>("SpinEdit1") : nullptr;
    if (!spin) {
      QTimer::singleShot(10, answer);
      return;
    }
    asked = true;
    QTest::keyClicks(spin, "4");
    QTest::keyClick(spin, Qt::Key_Return);
  };
  QTimer::singleShot(0, answer);
  QTest::keyClick(&view, Qt::Key_G, Qt::AltModifier);
  EXPECT_TRUE(asked);
  EXPECT_EQ(view.Current, 4);

  // Esc without a slideshow closes the viewer.
  QTest::keyClick(&view, Qt::Key_Escape);
  EXPECT_FALSE(view.isVisible());
  EXPECT_FALSE(view.Accepted);
}

TEST_F(ViewerTest, F1OpensTheViewersHelpPage) {
  // The source tree's resources/ holds help/ as the program folder does.
  const QString before = ProgramFolder();
  SetProgramFolder(QStringLiteral(ORV_SOURCE_DIR "/resources/"));
  Sequence seq{{QSize(10, 10)}};
  Open(seq);
  QTest::keyClick(&view, Qt::Key_F1);
  EXPECT_TRUE(TFormHelp::Instance()->isVisible());
  EXPECT_TRUE(TFormHelp::Instance()->CurrentPage().endsWith("/view.htm"))
      << TFormHelp::Instance()->CurrentPage().toStdString();
  TFormHelp::Instance()->close();
  SetProgramFolder(before);
}

TEST_F(ViewerTest, TheSettingsButtonOpensTheSettingsDialog) {
  Sequence seq{{QSize(10, 10)}};
  Open(seq);
  EXPECT_TRUE(view.ToolB9->isVisible());
  EXPECT_TRUE(view.ToolB12->isVisible());
  QString shown;
  orvtest::WhenModal([&](QWidget* window) {
    shown = window->objectName();
    window->close();
  });
  QTest::mouseClick(view.ToolB9, Qt::LeftButton);
  EXPECT_EQ(shown, "FormProp");
  EXPECT_TRUE(view.isVisible());
}

TEST_F(ViewerTest, HShowsTheCameraDateAndExposureOfAJpegUnderTheProductName) {
  // A JPEG with an EXIF block (little-endian): model, original date, exposure 1/250 s.
  TPixelBuffer pic;
  ASSERT_TRUE(AllocPixelBuffer(pic, 8, 8, 0));
  std::vector<uint8_t> jpeg;
  ASSERT_TRUE(CompressJpeg(pic, 90, jpeg));
  FreePixelBuffer(pic);
  std::vector<uint8_t> tiff = {'I', 'I', 42, 0, 8, 0, 0, 0, 2, 0};
  auto entry = [&tiff](uint16_t tag, uint16_t type, uint32_t count, uint32_t value) {
    for (uint32_t v : {uint32_t(tag) | uint32_t(type) << 16, count, value})
      for (int i = 0; i < 4; ++i) tiff.push_back(uint8_t(v >> (8 * i)));
  };
  entry(0x0110, 2, 6, 38);   // model at 38
  entry(0x8769, 4, 1, 44);   // Exif IFD at 44
  for (int i = 0; i < 4; ++i) tiff.push_back(0);
  for (char c : std::string("DX-7", 6)) tiff.push_back(uint8_t(c));
  tiff.insert(tiff.end(), {2, 0});
  entry(0x829A, 5, 1, 74);   // exposure at 74
  entry(0x9003, 2, 20, 82);  // date at 82
  for (int i = 0; i < 4; ++i) tiff.push_back(0);
  for (uint32_t v : {1u, 250u})
    for (int i = 0; i < 4; ++i) tiff.push_back(uint8_t(v >> (8 * i)));
  for (char c : std::string("2024:02:29 08:30:00", 20)) tiff.push_back(uint8_t(c));
  std::vector<uint8_t> app1 = {0xFF, 0xE1, 0, 0, 'E', 'x', 'i', 'f', 0, 0};
  app1.insert(app1.end(), tiff.begin(), tiff.end());
  app1[2] = uint8_t((app1.size() - 2) >> 8);
  app1[3] = uint8_t(app1.size() - 2);
  jpeg.insert(jpeg.begin() + 2, app1.begin(), app1.end());
  orvtest::TempDir dir;
  const std::string file = (dir / "camera.jpg").string();
  orvtest::WriteBytes(dir / "camera.jpg", jpeg);

  view.First = 1;
  view.Last = 1;
  view.Current = 1;
  view.SourceMode = 2;
  view.Source = [&file](int, QString& name, TPixelBuffer& p, bool& owned) {
    AllocPixelBuffer(p, 8, 8, 0);
    name = QString::fromStdString(file);
    owned = true;
  };
  view.resize(400, 300);
  view.Activate();
  view.show();
  QApplication::processEvents();
  QTest::keyClick(&view, Qt::Key_H);
  ASSERT_TRUE(view.Lab->isVisible());
  EXPECT_EQ(view.Lab->text(), "Orvane " ORV_VERSION_TEXT "\nDX-7, 2024:02:29 08:30:00, 1/250 s");
}

// Buttons that start hidden get their icons when they show; the slideshow button's icon follows
// the slideshow, through the window and after it closes.
TEST_F(ViewerTest, EveryShownButtonHasItsIcon) {
  auto image = [](const QIcon& icon) { return icon.pixmap(16, 16).toImage(); };
  const QImage play = image(ThemeIcon({"media-playback-start"}, QStyle::SP_MediaPlay));
  const QImage pause = image(ThemeIcon({"media-playback-pause"}, QStyle::SP_MediaPause));
  ASSERT_NE(play, pause);
  // A button is shown on the bar when its action is (a narrow bar moves some into its menu).
  auto shown = [](QToolButton* b) {
    auto* action = qobject_cast<QAction*>(b->property("BarAction").value<QObject*>());
    return action && action->isVisible();
  };
  auto expectIcons = [&](const char* when) {
    for (QToolButton* b : view.ToolB->findChildren<QToolButton*>()) {
      if (!shown(b)) continue;
      EXPECT_FALSE(b->icon().isNull()) << b->objectName().toStdString() << " " << when;
    }
  };
  Sequence one{{QSize(50, 40)}};
  Open(one);
  expectIcons("with one picture");
  QTest::mouseClick(view.ToolB7, Qt::LeftButton);  // zoom mode shows the zoom buttons
  ASSERT_TRUE(shown(view.ToolB20));
  expectIcons("in zoom mode");
  QTest::mouseClick(view.ToolB5, Qt::LeftButton);
  view.done(0);

  Sequence three{{QSize(10, 10), QSize(10, 10), QSize(10, 10)}};
  Settings().SlideOrder = 0;
  Settings().SlideLoop = 1;
  Open(three, 2);
  ASSERT_TRUE(shown(view.ToolB3));
  expectIcons("with three pictures");
  EXPECT_EQ(image(view.ToolB3->icon()), play);
  QTest::mouseClick(view.ToolB3, Qt::LeftButton);
  ASSERT_TRUE(view.SlideshowRunning());
  EXPECT_EQ(image(view.ToolB3->icon()), pause);
  view.done(0);  // closing stops the slideshow
  EXPECT_EQ(image(view.ToolB3->icon()), play);
}

// A viewer readied ahead (its window created and its icons made, never shown) opens exactly as
// one built on the spot: the same caption, layout and window pixels; buttons the preparation left
// out (zoom mode's) still get their icons when they show.
TEST_F(ViewerTest, APreparedViewerOpensAsOneBuiltOnTheSpot) {
  if (QGuiApplication::platformName() != "offscreen") GTEST_SKIP() << "reads the offscreen backing store";
  TFormPrev prepared;
  prepared.Prepare();
  EXPECT_FALSE(prepared.isVisible());
  EXPECT_TRUE(prepared.ToolB19->icon().isNull());  // zoom mode is not the one set
  Sequence seq{{QSize(900, 700), QSize(10, 10), QSize(10, 10)}};
  auto open = [&seq](TFormPrev& v) {
    v.First = 1;
    v.Last = 3;
    v.Current = 1;
    v.SourceMode = 0;
    v.Source = seq.Source();
    v.resize(800, 300);
    v.Activate();
    v.show();
    QApplication::processEvents();
  };
  open(view);
  open(prepared);
  auto shown = [](TFormPrev& v) {
    return v.screen()->grabWindow(v.winId()).toImage().convertToFormat(QImage::Format_RGB32);
  };
  // A button is shown on the bar when its action is (a narrow bar moves some into its menu).
  auto onBar = [](QToolButton* b) {
    auto* action = qobject_cast<QAction*>(b->property("BarAction").value<QObject*>());
    return action && action->isVisible();
  };
  auto compare = [&](const char* when) {
    SCOPED_TRACE(when);
    view.UpdateCaption();
    prepared.UpdateCaption();
    EXPECT_EQ(prepared.windowTitle(), view.windowTitle());
    const TDisplayLayout &a = view.Img->Layout(), &b = prepared.Img->Layout();
    EXPECT_EQ(std::tie(b.DisplayWidth, b.DisplayHeight, b.OffsetX, b.OffsetY),
              std::tie(a.DisplayWidth, a.DisplayHeight, a.OffsetX, a.OffsetY));
    EXPECT_EQ(shown(prepared), shown(view));
    for (QToolButton* button : prepared.ToolB->findChildren<QToolButton*>()) {
      if (!onBar(button)) continue;
      EXPECT_FALSE(button->icon().isNull()) << button->objectName().toStdString();
    }
  };
  compare("opened");
  for (TFormPrev* v : {&view, &prepared}) QTest::mouseClick(v->ToolB7, Qt::LeftButton);
  ASSERT_TRUE(onBar(prepared.ToolB19));
  compare("in zoom mode");
  prepared.done(0);
}
