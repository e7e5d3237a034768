// The viewer's reduced first frame of a big JPEG and the full decode that replaces it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "browser/ui/viewer.h"
#include "imaging/jpeg_codec.h"
#include "imaging/picture_cache.h"
#include "imaging/picture_types.h"
#include "services/settings.h"
#include "services/ui/display_box.h"
#include "tests/common/gui_app.h"
#include "tests/common/test_support.h"

namespace {

using namespace std::chrono_literals;

// Holds every full decode until opened; records whether one saw its cancel flag.
struct TGate {
  std::mutex m;
  std::condition_variable cv;
  bool open = false;
  bool sawCancel = false;
  std::atomic<bool> started{false};  // a full decode has begun (and waits at the gate)
  int decodes = 0;
  void Open() {
    std::lock_guard lock(m);
    open = true;
    cv.notify_all();
  }
  // Wraps a full decode so that it starts only once the gate is open (or gives up when cancelled).
  void Hold(TViewerPicture& p) {
    if (!p.DecodeFull) return;
    p.DecodeFull = [this, decode = std::move(p.DecodeFull)](const std::atomic<bool>* cancel,
                                                            TPixelBuffer& full) {
      started = true;
      {
        std::unique_lock lock(m);
        while (!open) {
          if (cancel->load()) {
            sawCancel = true;
            return false;
          }
          cv.wait_for(lock, 1ms);
        }
        ++decodes;
      }
      return decode(cancel, full);
    };
  }
};

// What the user sees of the shown picture.
struct TView {
  QString Title, ZoomText;
  int DisplayWidth, DisplayHeight, OffsetX, OffsetY, HRange, VRange, ScrollX, ScrollY;
  bool operator==(const TView&) const = default;
};

void PrintTo(const TView& v, std::ostream* os) {
  *os << v.Title.toStdString() << " [" << v.ZoomText.toStdString() << "] " << v.DisplayWidth << "x"
      << v.DisplayHeight << " at " << v.OffsetX << "," << v.OffsetY << " ranges " << v.HRange << ","
      << v.VRange << " scrolled " << v.ScrollX << "," << v.ScrollY;
}

class ViewerReduced : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    orvtest::GuiApp();
    ResetPictureTypes();
    SetJpegBestQuality(true);
    // A 2400 x 1600 photograph-like picture: gradients with fine detail, so that a reduced decode
    // differs from the full one wherever it is shown enlarged.
    TPixelBuffer p;
    ASSERT_TRUE(AllocPixelBuffer(p, 2400, 1600, 0));
    for (uint32_t y = 0; y < p.Height; ++y)
      for (uint32_t x = 0; x < p.Width; ++x)
        PixelRow(p, int32_t(y))[x] =
            ((x * 255 / p.Width) << 16) | ((y * 255 / p.Height) << 8) | (((x ^ y) & 4) ? 200u : 40u);
    dir_ = new orvtest::TempDir;
    file_ = (*dir_ / "big.jpg").string();
    ASSERT_EQ(SaveJpeg(file_, p, 90), 0);
    FreePixelBuffer(p);
  }
  static void TearDownTestSuite() { delete dir_; }
  void SetUp() override { PictureCache().Clear(); }
  void TearDown() override {
    gate_.Open();
    view.done(0);
    view.Reduced = nullptr;
    view.Source = nullptr;
    Settings() = TSettings{};
  }

  // Opens the viewer on the file: through the reduced source with held full decodes, or the full
  // picture straight from the decoder.
  void Open(bool reduced, int fitMode) {
    view.First = view.Last = view.Current = 1;
    view.SourceMode = 2;
    view.Reduced = nullptr;
    if (reduced) {
      view.Reduced = [this](int, const TNeededSize& needed, TViewerPicture& out) {
        if (!LoadPictureForViewer(file_, needed, out)) return false;
        gate_.Hold(out);
        return true;
      };
    }
    view.Source = [](int, QString& name, TPixelBuffer& p, bool& owned) {
      LoadJpeg(file_, p, nullptr, true);
      name = QString::fromStdString(file_);
      owned = true;
    };
    view.SetFit(fitMode);
    // A landscape picture fills a portrait window's height and scrolls sideways in fit mode 1.
    view.resize(fitMode == 1 ? QSize(300, 400) : QSize(400, 300));
    view.Activate();
    view.show();
    QApplication::processEvents();
  }
  TView Seen() {
    view.UpdateCaption();
    const TDisplayLayout& l = view.Img->Layout();
    return {view.windowTitle(),
            view.Img->ZoomText(),
            l.DisplayWidth,
            l.DisplayHeight,
            l.OffsetX,
            l.OffsetY,
            l.HRange,
            l.VRange,
            view.Img->ScrollX(),
            view.Img->ScrollY()};
  }
  // Lets the held decode run and waits until the viewer has put its result in.
  void FinishFullDecode() {
    gate_.Open();
    for (int i = 0; i < 5000 && view.FullPending(); ++i) QTest::qWait(2);
  }

  static orvtest::TempDir* dir_;
  static std::string file_;
  TGate gate_;
  TFormPrev view;
};

orvtest::TempDir* ViewerReduced::dir_ = nullptr;
std::string ViewerReduced::file_;

}  // namespace

TEST_F(ViewerReduced, TheReducedFirstFrameLooksLikeTheFullPictureWhichThenReplacesItInPlace) {
  for (const int fitMode : {2, 1}) {
    SCOPED_TRACE(fitMode);
    Open(false, fitMode);
    if (fitMode == 1) QTest::keyClick(&view, Qt::Key_Right);  // the fill mode scrolls one way
    const TView full = Seen();
    ASSERT_FALSE(full.ZoomText.isEmpty());
    if (fitMode == 1) {
      ASSERT_EQ(full.ScrollX, 10);
    }
    ASSERT_TRUE(full.Title.contains("(2400x1600)")) << full.Title.toStdString();
    view.done(0);

    PictureCache().Clear();
    Open(true, fitMode);
    ASSERT_TRUE(view.FullPending());
    ASSERT_TRUE(view.Img->ShowsReduced());
    const TPixelBuffer& first = view.Img->Picture();
    EXPECT_LT(first.Width, 2400u);
    // The reduced picture still covers the fitted view: it is never shown enlarged.
    EXPECT_GE(int(first.Width), full.DisplayWidth);
    EXPECT_GE(int(first.Height), full.DisplayHeight);
    // It counts against the memory budget at its own size.
    EXPECT_EQ(PictureCache().ShownBytes(), uint64_t{first.Width} * first.Height * 4);
    if (fitMode == 1) QTest::keyClick(&view, Qt::Key_Right);
    EXPECT_EQ(Seen(), full);

    FinishFullDecode();
    ASSERT_FALSE(view.FullPending());
    EXPECT_FALSE(view.Img->ShowsReduced());
    EXPECT_EQ(view.Img->Picture().Width, 2400u);
    EXPECT_EQ(view.FullPicture().Height, 1600u);
    EXPECT_EQ(PictureCache().ShownBytes(), uint64_t{2400} * 1600 * 4);
    EXPECT_EQ(Seen(), full);
    view.done(0);
    gate_.open = false;
  }
}

TEST_F(ViewerReduced, OneToOneBeforeTheFullDecodeWaitsForItAndShowsItsPixels) {
  TPixelBuffer reference;
  ASSERT_TRUE(LoadJpeg(file_, reference, nullptr, true));
  Open(true, 2);
  ASSERT_TRUE(view.FullPending());
  // The decode is let go only a while after the key: the key must wait for it.
  std::thread opener([this] {
    std::this_thread::sleep_for(100ms);
    gate_.Open();
  });
  QTest::keyClick(&view, Qt::Key_Slash, Qt::KeypadModifier);
  opener.join();
  EXPECT_FALSE(view.FullPending());
  EXPECT_EQ(view.Img->FitMode(), 0);
  EXPECT_EQ(view.Img->Zoom(), 0);
  view.Img->RenderNow();
  const TPixelBuffer& shown = view.Img->DisplayBuffer();
  ASSERT_GT(shown.Width, 100u);
  int differing = 0;
  for (uint32_t y = 0; y < shown.Height; ++y)
    for (uint32_t x = 0; x < shown.Width; ++x)
      if ((PixelRow(shown, int32_t(y))[x] & 0xFFFFFF) != (PixelRow(reference, int32_t(y))[x] & 0xFFFFFF))
        ++differing;
  EXPECT_EQ(differing, 0);
  EXPECT_TRUE(view.windowTitle().contains("1 : 1")) << view.windowTitle().toStdString();
  FreePixelBuffer(reference);
}

TEST_F(ViewerReduced, TheFullDecodeStartsAfterTheFirstFramePaintedAndMovingOnCancelsIt) {
  // Nothing painted yet: the full decode waits, leaving the cores to the first frame.
  view.First = view.Last = view.Current = 1;
  view.SourceMode = 2;
  view.Reduced = [this](int, const TNeededSize& needed, TViewerPicture& out) {
    if (!LoadPictureForViewer(file_, needed, out)) return false;
    gate_.Hold(out);
    return true;
  };
  view.SetFit(2);
  view.resize(400, 300);
  view.Activate();
  ASSERT_TRUE(view.FullPending());
  std::this_thread::sleep_for(20ms);
  EXPECT_FALSE(gate_.started);
  view.done(0);

  Open(true, 2);
  ASSERT_TRUE(view.FullPending());
  // Once the frame is painted the decode begins.
  for (int i = 0; i < 200 && !gate_.started; ++i) QTest::qWait(5);
  ASSERT_TRUE(gate_.started);
  view.ShowNumber(1);  // moving on (here: to the same file again) drops the decode under way
  EXPECT_TRUE(gate_.sawCancel);
  EXPECT_EQ(gate_.decodes, 0);
  ASSERT_TRUE(view.FullPending());
  view.done(0);
  EXPECT_FALSE(view.FullPending());
  EXPECT_EQ(PictureCache().ShownBytes(), 0u);

  // A shown window whose box does not paint starts it a moment after it was shown.
  gate_.started = false;
  view.Img->viewport()->setUpdatesEnabled(false);
  Open(true, 2);
  ASSERT_TRUE(view.FullPending());
  for (int i = 0; i < 200 && !gate_.started; ++i) QTest::qWait(5);
  EXPECT_TRUE(gate_.started);
  view.Img->viewport()->setUpdatesEnabled(true);
  view.done(0);

  // In zoom mode nothing is shown reduced.
  Open(true, 0);
  EXPECT_FALSE(view.FullPending());
  EXPECT_EQ(view.Img->Picture().Width, 2400u);
}

// What the window shows after its first paint, read back from its backing store, is the window as
// it renders itself, with the reduced frame's display buffer in the box; the same after the full
// picture replaced it.
TEST_F(ViewerReduced, TheWindowShowsTheFirstFrameWhole) {
  if (QGuiApplication::platformName() != "offscreen") GTEST_SKIP() << "reads the offscreen backing store";
  Open(true, 2);
  ASSERT_TRUE(view.FullPending());
  auto check = [this](const char* what) {
    SCOPED_TRACE(what);
    QApplication::processEvents();
    const QImage shown = view.screen()->grabWindow(view.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    const QImage rendered = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shown.size(), view.size());
    ASSERT_EQ(rendered.size(), view.size());
    int differ = 0;
    for (int y = 0; y < shown.height(); ++y)
      for (int x = 0; x < shown.width(); ++x) differ += shown.pixel(x, y) != rendered.pixel(x, y);
    EXPECT_EQ(differ, 0);
    const QPoint origin = view.Img->viewport()->mapTo(&view, QPoint(0, 0));
    const TPixelBuffer& d = view.Img->DisplayBuffer();
    int wrong = 0;
    for (int y = 0; y < int(d.Height); ++y)
      for (int x = 0; x < int(d.Width); ++x)
        wrong += (shown.pixel(origin.x() + x, origin.y() + y) & 0xFFFFFF) != (PixelRow(d, y)[x] & 0xFFFFFF);
    EXPECT_EQ(wrong, 0);
  };
  check("reduced");
  FinishFullDecode();
  ASSERT_FALSE(view.FullPending());
  check("full");
}
