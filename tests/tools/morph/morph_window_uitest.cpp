/*
 * Drives the morph window through real clicks, key presses and mouse moves, then checks what it
 * produced: recorded message texts, collection entries, written files and the pixels the viewer
 * was given. SetUp swaps the message box for a handler that records each text and answers with
 * answer_. It also swaps the window's ViewerRunner for a lambda that copies the shown frame into
 * fields and closes the viewer at once. The helpers load pictures by filling ChoosePicture for a
 * single click, pick radio items, type into spin boxes and turn picture points into viewport
 * points.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <cstring>
#include <filesystem>

#include "browser/ui/viewer.h"
#include "imaging/picture_io.h"
#include "platform/message_box.h"
#include "services/language.h"
#include "services/settings.h"
#include "services/ui/display_box.h"
#include "services/ui/help_window.h"
#include "services/ui/radio_group.h"
#include "services/ui/window_services.h"
#include "tests/common/gui_app.h"
#include "tests/common/test_pictures.h"
#include "tests/common/test_support.h"
#include "tools/collection/collection.h"
#include "tools/collection/ui/collection_window.h"
#include "tools/morph/ui/morph_window.h"

namespace {

class MorphWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    orvtest::GuiApp();
    // Settings go back to defaults and the collection is emptied before the window exists, so each
    // test starts from the same frame count, mesh and output choice.
    Settings() = TSettings{};
    DeleteAllCollEntries();
    InstallCollection();
    messages_.clear();
    // No dialog ever blocks: each text is kept for comparison with LangText strings, and answer_
    // (IDNO unless a test sets it) is returned as the user's choice.
    platform::SetMessageBoxHandler([this](const QString&, const QString& text, unsigned) {
      messages_.push_back(text);
      return answer_;
    });
    form_ = new TFormMorp();
    // Stands in for the viewer's own loop: it counts the run, keeps First/Last, and after Activate
    // copies the picture row by row through PixelRow before done(0) hands control back.
    form_->ViewerRunner = [this](TFormPrev& viewer) {
      ++viewerRuns_;
      first_ = viewer.First;
      last_ = viewer.Last;
      viewer.Activate();
      // Cleared on every run, so a viewer with no picture leaves shown_ empty, while shownWidth_
      // and shownHeight_ keep the values of the previous run.
      shown_.clear();
      if (viewer.Img->HasPicture()) {
        const TPixelBuffer& p = viewer.Img->Picture();
        shownWidth_ = p.Width;
        shownHeight_ = p.Height;
        for (uint32_t y = 0; y < p.Height; ++y)
          shown_.insert(shown_.end(), PixelRow(p, y), PixelRow(p, y) + p.Width);
      }
      shownName_ = viewer.FileName();
      viewer.done(0);
    };
    form_->resize(900, 620);
    form_->show();
    // The viewport clicks need the window mapped; if the wait fails, SetUp stops and the test does
    // not run.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form_));
  }
  void TearDown() override {
    // The window is deleted before the handler is removed, so a message it raises while closing
    // still goes to the recorder.
    delete form_;
    platform::SetMessageBoxHandler({});
    DeleteAllCollEntries();
  }

  // Writes a picture file and loads it through the window's open button of `tag` (1 or 2).
  void LoadPictureFile(int tag, const TPixelBuffer& picture, const char* name) {
    const std::string path = (dir_ / name).string();
    ASSERT_EQ(SavePicture(path, picture, 1, false), 0);
    // The open button takes this path in place of a file dialog; resetting to nullptr afterwards
    // stops a later click from reusing it.
    form_->ChoosePicture = [path](std::string& file) {
      file = path;
      return true;
    };
    // Tag 1 clicks SpB1; any other tag clicks SpB3.
    QTest::mouseClick(tag == 1 ? form_->SpB1 : form_->SpB3, Qt::LeftButton);
    form_->ChoosePicture = nullptr;
  }
  void LoadBoth(int w = 60, int h = 40) {
    // The source is the pattern picture and the result is filled with 0x0000FF, so frames near the
    // end are plain blue. Both buffers are freed after loading because the window read its
    // pictures from the saved files. ShowPicture(1) leaves Img1 as the current box for ClientOf.
    TPixelBuffer a = orvtest::MakePatternPicture(w, h);
    TPixelBuffer b;
    ASSERT_TRUE(AllocPixelBuffer(b, uint32_t(w), uint32_t(h), 10));
    std::fill_n(reinterpret_cast<uint32_t*>(b.Pixels), size_t(w) * h, 0x0000FFu);
    LoadPictureFile(1, a, "source.bmp");
    LoadPictureFile(2, b, "result.bmp");
    FreePixelBuffer(a);
    FreePixelBuffer(b);
    form_->ShowPicture(1);
  }
  void ClickItem(TRadioGroup* group, int index) {
    // Fails when index is not below the number of radio buttons found in the group.
    const QList<QRadioButton*> items = group->findChildren<QRadioButton*>();
    ASSERT_GT(items.size(), index);
    form_->Page->setCurrentWidget(form_->TabSh1);
    // TabSh1 is brought forward first, so the click lands on a button that is on screen, 5 pixels
    // in from its left edge and halfway down.
    QTest::mouseClick(items[index], Qt::LeftButton, {}, QPoint(5, items[index]->height() / 2));
  }
  void TypeInto(QSpinBox* spin, const QString& text) {
    // selectAll makes the typed digits replace the old value rather than join it, and Return
    // commits it.
    form_->Page->setCurrentWidget(form_->TabSh2);
    spin->setFocus();
    spin->selectAll();
    QTest::keyClicks(spin, text);
    QTest::keyClick(spin, Qt::Key_Return);
  }
  // The client point of a picture point in the current box.
  QPoint ClientOf(int x, int y) {
    // RenderNow runs before the conversion so the layout is current. PictureToDisplay rewrites x
    // and y in place, and the layout offset then turns them into a viewport point.
    TSavScrollBox* box = form_->CurrentBox();
    box->RenderNow();
    box->PictureToDisplay(x, y);
    return QPoint(x + box->Layout().OffsetX, y + box->Layout().OffsetY);
  }

  orvtest::TempDir dir_;
  TFormMorp* form_ = nullptr;
  std::vector<QString> messages_;
  // IDNO by default; a test sets IDYES to accept a question.
  int answer_ = platform::IDNO;
  int viewerRuns_ = 0, first_ = 0, last_ = 0;
  uint32_t shownWidth_ = 0, shownHeight_ = 0;
  std::vector<uint32_t> shown_;
  QString shownName_;
};

TEST_F(MorphWindowTest, FrameCountLimitsTheSingleFrameNumber) {
  // The single-frame spin box SpEd5 reaches the frame count plus 2: 10 frames give 12 and 253 give
  // 255, and 20 typed into SpEd5 is held at 12 or below.
  TypeInto(form_->SpEd1, QStringLiteral("10"));
  EXPECT_EQ(form_->SpEd1->value(), 10);
  EXPECT_EQ(form_->SpEd5->maximum(), 12);
  TypeInto(form_->SpEd5, QStringLiteral("20"));
  EXPECT_LE(form_->SpEd5->value(), 12);
  TypeInto(form_->SpEd1, QStringLiteral("253"));
  EXPECT_EQ(form_->SpEd5->maximum(), 255);
}

TEST_F(MorphWindowTest, DraggingANodeFollowsTheMouseUnlessAQuadWouldFold) {
  // With 120 × 80 pictures the default 3 × 3 mesh puts node (1, 1) at (60, 40). A press at (59,
  // 41), one pixel off, still picks that node.
  LoadBoth(120, 80);
  QWidget* viewport = form_->Img1->viewport();
  // The centre node of the default mesh is at (60, 40).
  QTest::mousePress(viewport, Qt::LeftButton, {}, ClientOf(59, 41));
  EXPECT_TRUE(form_->Dragging());
  EXPECT_EQ(form_->SelectedNode().Col, 1u);
  EXPECT_EQ(form_->SelectedNode().Row, 1u);
  QTest::mouseMove(viewport, ClientOf(70, 30));
  const MorphMesh& mesh = form_->Setup().Source.Mesh;
  EXPECT_EQ(mesh.At(1, 1), MakeNode(70, 30));
  // Beyond the right-hand column the quads on the left fold: the node stays where it was valid.
  QTest::mouseMove(viewport, ClientOf(119, 30));
  EXPECT_EQ(mesh.At(1, 1), MakeNode(70, 30));
  QTest::mouseRelease(viewport, Qt::LeftButton, {}, ClientOf(119, 30));
  EXPECT_FALSE(form_->Dragging());
  EXPECT_TRUE(messages_.empty());
}

TEST_F(MorphWindowTest, PressWithoutBothPicturesAsksForThem) {
  TPixelBuffer a = orvtest::MakePatternPicture(40, 30);
  LoadPictureFile(1, a, "only.bmp");
  FreePixelBuffer(a);
  // Only picture 1 is loaded, so the press gives one message and starts no drag.
  QTest::mousePress(form_->Img1->viewport(), Qt::LeftButton, {}, ClientOf(20, 15));
  EXPECT_FALSE(form_->Dragging());
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0], QString::fromStdString(LangText(857)));
  // The right button shows the other picture.
  QTest::mouseClick(form_->Img1->viewport(), Qt::RightButton, {}, QPoint(5, 5));
  EXPECT_EQ(form_->CurrentPicture(), 2);
  EXPECT_FALSE(form_->Img1->isVisible());
}

TEST_F(MorphWindowTest, FrameOneShowsTheSourceThroughItsOwnMesh) {
  LoadBoth(60, 40);
  // Bend the source mesh so that frame 1 is not the picture itself.
  form_->Setup().Source.Mesh.At(1, 1) = MakeNode(35, 15);
  TypeInto(form_->SpEd5, QStringLiteral("1"));
  QTest::mouseClick(form_->But10, Qt::LeftButton);
  ASSERT_EQ(viewerRuns_, 1);
  EXPECT_EQ(first_, 1);
  EXPECT_EQ(last_, 1);
  EXPECT_EQ(shownName_, QStringLiteral("frame_001"));
  // The same frame from a run whose result is the source itself: the result takes no part.
  MorphRunInput in;
  // Result and source are the same picture and mesh here, so the result picture plays no part in
  // this frame. If the window's frame 1 matches it, the window's result picture plays no part
  // either.
  in.Source = in.Result = &form_->Setup().Source.Picture;
  in.SourceMesh = in.ResultMesh = &form_->Setup().Source.Mesh;
  in.Frames = 10;
  in.BackgroundColour = 0x9F9F9F;
  MorphRun run;
  ASSERT_EQ(run.Prepare(in), MorphRunStatus::Ready);
  MorphFrame frame;
  ASSERT_TRUE(run.RenderFrame(1, frame));
  ASSERT_EQ(shownWidth_, frame.Picture.Width);
  ASSERT_EQ(shownHeight_, frame.Picture.Height);
  std::vector<uint32_t> expected;
  for (uint32_t y = 0; y < frame.Picture.Height; ++y)
    expected.insert(expected.end(), PixelRow(frame.Picture, y),
                    PixelRow(frame.Picture, y) + frame.Picture.Width);
  EXPECT_EQ(shown_, expected);
  // The last frame is the all-blue result.
  TypeInto(form_->SpEd5, QStringLiteral("12"));
  QTest::mouseClick(form_->But10, Qt::LeftButton);
  ASSERT_EQ(viewerRuns_, 2);
  EXPECT_EQ(shownName_, QStringLiteral("frame_012"));
  ASSERT_FALSE(shown_.empty());
  EXPECT_EQ(shown_[shown_.size() / 2] & 0xFFFFFF, 0x0000FFu);
}

TEST_F(MorphWindowTest, MeshesOfDifferentSizesRenderNothing) {
  LoadBoth();
  ClickItem(form_->RdGr2, 2);  // to the collection
  form_->Page->setCurrentWidget(form_->TabSh2);
  // With 3 in SpEd3, But5 builds a 4 × 4 mesh on the source only. Meshes of different sizes make
  // the render give one message and produce no frames and no viewer run.
  TypeInto(form_->SpEd3, QStringLiteral("3"));
  QTest::mouseClick(form_->But5, Qt::LeftButton);  // a 4 × 4 mesh on the source only
  ASSERT_EQ(form_->Setup().Source.Mesh.W, 4u);
  QTest::mouseClick(form_->But1, Qt::LeftButton);
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0], QString::fromStdString(LangText(863)));
  EXPECT_EQ(CollCount(), 0);
  EXPECT_EQ(viewerRuns_, 0);
}

TEST_F(MorphWindowTest, FramesGoToTheCollectionInOrder) {
  LoadBoth();
  ClickItem(form_->RdGr2, 2);
  // 2 frames give 4 entries, named frame_001 to frame_004 in order. Afterwards the progress window
  // is hidden and the window is back.
  TypeInto(form_->SpEd1, QStringLiteral("2"));
  QTest::mouseClick(form_->But1, Qt::LeftButton);
  ASSERT_EQ(CollCount(), 4);
  for (int n = 1; n <= 4; ++n) EXPECT_EQ(CollEntry(n).FileName, "frame_00" + std::to_string(n));
  EXPECT_TRUE(form_->isVisible());
  EXPECT_FALSE(form_->Progress->isVisible());
  EXPECT_EQ(form_->Progress->Lb2->text(), QString::fromStdString(LangTextPlural(591, 4, 4)));
}

TEST_F(MorphWindowTest, FramesAreWrittenAsNumberedFilesAndAFolderIsAskedForWhenThereIsNone) {
  LoadBoth();
  ClickItem(form_->RdGr2, 3);  // to files
  // 1 frame gives 3 numbered files, and frame_004 must not exist.
  TypeInto(form_->SpEd1, QStringLiteral("1"));
  // No folder chosen yet and the question cancelled: nothing is written anywhere.
  int asked = 0;
  form_->ChooseFolderName = [&] {
    ++asked;
    // An empty folder name stands for a cancelled question, and the run writes nothing.
    return QString();
  };
  QTest::mouseClick(form_->But1, Qt::LeftButton);
  EXPECT_EQ(asked, 1);
  const std::filesystem::path out = dir_ / "frames";
  std::filesystem::create_directory(out);
  form_->ChooseFolderName = [&] {
    ++asked;
    return QString::fromStdString(out.string());
  };
  QTest::mouseClick(form_->But1, Qt::LeftButton);
  EXPECT_EQ(asked, 2);
  for (const char* name : {"frame_001.bmp", "frame_002.bmp", "frame_003.bmp"}) {
    TPixelBuffer p;
    ASSERT_TRUE(LoadPicture((out / name).string(), p)) << name;
    EXPECT_EQ(p.Width, 60u);
    FreePixelBuffer(p);
  }
  EXPECT_FALSE(std::filesystem::exists(out / "frame_004.bmp"));
  // The folder is kept for the next run.
  EXPECT_EQ(form_->OutputFolder(), QString::fromStdString(out.string()));
  std::filesystem::remove_all(out);
  // The kept folder no longer exists, so the run asks for a folder again and the count rises to 3.
  QTest::mouseClick(form_->But1, Qt::LeftButton);  // the kept folder is gone: asked again
  EXPECT_EQ(asked, 3);
}

TEST_F(MorphWindowTest, ExchangeAndDoubleDensityKeepBothMeshesAlike) {
  LoadBoth(120, 80);
  const std::string source = form_->Setup().Source.DisplayName;
  // But12 exchanges the two pictures, so the result now carries the source's display name.
  QTest::mouseClick(form_->But12, Qt::LeftButton);
  EXPECT_EQ(form_->Setup().Result.DisplayName, source);
  // Doubling takes a side of n nodes to 2n − 1, so 3 becomes 5 and later 9, on both meshes.
  QTest::mouseClick(form_->But2, Qt::LeftButton);
  EXPECT_EQ(form_->Setup().Source.Mesh.W, 5u);
  EXPECT_EQ(form_->Setup().Result.Mesh.H, 5u);
  EXPECT_TRUE(messages_.empty());
  // A side shorter than 3 pixels: the question first; No selects the quad's corner node.
  form_->Setup().Source.Mesh.At(1, 1) = MakeNode(2, 20);
  QTest::mouseClick(form_->But2, Qt::LeftButton);
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0], QString::fromStdString(LangText(862)));
  EXPECT_EQ(form_->Setup().Source.Mesh.W, 5u);
  EXPECT_EQ(form_->SelectedNode().Col, 0u);
  EXPECT_EQ(form_->SelectedNode().Row, 0u);
  answer_ = platform::IDYES;
  QTest::mouseClick(form_->But2, Qt::LeftButton);
  EXPECT_EQ(form_->Setup().Source.Mesh.W, 9u);
  EXPECT_EQ(form_->Setup().Result.Mesh.W, 9u);
}

TEST_F(MorphWindowTest, TheSampleProjectOpensAndRenders) {
  const std::filesystem::path project = std::filesystem::path(ORV_SOURCE_DIR) / "samples/morph/faces.mpr";
  // Kind 3 is the file kind the project-open button asks for; ChooseFile returns the sample path
  // in place of a dialog.
  form_->ChooseFile = [&](int kind) {
    EXPECT_EQ(kind, 3);
    return QString::fromStdString(project.string());
  };
  form_->Page->setCurrentWidget(form_->TabSh2);
  QTest::mouseClick(form_->SpSB4, Qt::LeftButton);
  // The streamed messages_[0] is read only when the assertion fails, which is when the vector is
  // not empty.
  ASSERT_TRUE(messages_.empty()) << messages_[0].toStdString();
  ASSERT_EQ(form_->Setup().Source.Mesh.W, 4u);
  EXPECT_EQ(form_->Setup().Result.Picture.Width, 128u);
  EXPECT_EQ(form_->SpEd1->value(), 10);
  EXPECT_EQ(form_->RdGr2->ItemIndex(), 1);  // render, then view
  // With 10 frames the viewer shows the range 1 to 12, and choosing item 2 then puts all 12 frames
  // into the collection.
  QTest::mouseClick(form_->But1, Qt::LeftButton);
  ASSERT_EQ(viewerRuns_, 1);
  EXPECT_EQ(first_, 1);
  EXPECT_EQ(last_, 12);
  EXPECT_EQ(shownName_, QStringLiteral("frame_001"));
  ClickItem(form_->RdGr2, 2);
  QTest::mouseClick(form_->But1, Qt::LeftButton);
  ASSERT_EQ(CollCount(), 12);
  // The face's centre goes from the yellow face to the green one.
  auto centre = [](int n) { return PixelRow(CollEntry(n).Picture, 64)[64] & 0xFFFFFF; };
  EXPECT_EQ(centre(1), 0xF2C744u);
  EXPECT_EQ(centre(12), 0x5CB85Cu);
  EXPECT_NE(centre(6), centre(1));
  EXPECT_NE(centre(6), centre(12));
}

TEST_F(MorphWindowTest, TheProgressWindowsStopButtonEndsTheRun) {
  LoadBoth();
  ClickItem(form_->RdGr2, 2);
  // 20 frames would make 22; the callback below stops the run at the third.
  TypeInto(form_->SpEd1, QStringLiteral("20"));
  int frames = 0;
  bool closable = true;
  // Runs after each frame while the main window is hidden.
  form_->OnProgressFrame = [&](TFormMorpTs& progress) {
    EXPECT_TRUE(progress.isVisible());
    EXPECT_FALSE(form_->isVisible());
    if (++frames == 3) {
      // The window refuses to close while the run goes on; its button asks for the stop.
      progress.close();
      // close() is refused while the run goes on, so the window stays visible and closable becomes
      // false.
      closable = !progress.isVisible();
      QTest::mouseClick(progress.But, Qt::LeftButton);
    }
  };
  QTest::mouseClick(form_->But1, Qt::LeftButton);
  EXPECT_FALSE(closable);
  // Frames are made two at a time: the stop is seen before the frame after the third.
  EXPECT_EQ(CollCount(), 3);
  EXPECT_TRUE(form_->isVisible());
}

TEST_F(MorphWindowTest, F1OpensTheHelpOfTheChosenKind) {
  SetProgramFolder(QStringLiteral(ORV_SOURCE_DIR "/resources/"));
  for (int kind : {0, 1}) {
    // Item 0 of RdGr1 should open morphm.htm and item 1 morphd.htm; the help window is a single
    // instance reused for both.
    ClickItem(form_->RdGr1, kind);
    form_->activateWindow();
    QTest::keyClick(form_, Qt::Key_F1);
    ASSERT_NE(TFormHelp::Instance(), nullptr);
    EXPECT_TRUE(TFormHelp::Instance()->CurrentPage().endsWith(kind == 0 ? "morphm.htm" : "morphd.htm"))
        << TFormHelp::Instance()->CurrentPage().toStdString();
  }
  TFormHelp::Instance()->close();
}

TEST_F(MorphWindowTest, DoubleResolutionKeepsTheFrameSize) {
  TPixelBuffer a = orvtest::MakePatternPicture(60, 40);
  LoadPictureFile(1, a, "one.bmp");
  form_->Page->setCurrentWidget(form_->TabSh2);
  // With one picture the doubling is refused with the same message the drag gets.
  QTest::mouseClick(form_->But11, Qt::LeftButton);  // one picture only: refused
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0], QString::fromStdString(LangText(857)));
  EXPECT_EQ(form_->Setup().Source.Picture.Width, 60u);
  LoadPictureFile(2, a, "two.bmp");
  FreePixelBuffer(a);
  QTest::mouseClick(form_->But11, Qt::LeftButton);
  // Both pictures double to 120 × 80 and the mesh corner moves to (119, 79). LastFile is cleared
  // and SpEd6 shows 2, yet the viewer still gets a 60 × 40 frame.
  EXPECT_EQ(form_->Setup().Source.Picture.Width, 120u);
  EXPECT_EQ(form_->Setup().Result.Picture.Height, 80u);
  EXPECT_EQ(form_->Setup().Source.Mesh.At(2, 2), MakeNode(119, 79));
  EXPECT_TRUE(form_->Setup().Source.LastFile.empty());
  EXPECT_EQ(form_->SpEd6->value(), 2);
  QTest::mouseClick(form_->But10, Qt::LeftButton);
  ASSERT_EQ(viewerRuns_, 1);
  EXPECT_EQ(shownWidth_, 60u);
  EXPECT_EQ(shownHeight_, 40u);
}

TEST_F(MorphWindowTest, AltEnterSwitchesToABorderlessMaximisedWindowAndBack) {
  const QRect before = form_->geometry();
  // Alt+Enter switches to a frameless maximised window; a second press restores the frame and the
  // earlier geometry.
  QTest::keyClick(form_, Qt::Key_Return, Qt::AltModifier);
  EXPECT_TRUE(form_->windowFlags() & Qt::FramelessWindowHint);
  EXPECT_TRUE(form_->isMaximized());
  QTest::keyClick(form_, Qt::Key_Return, Qt::AltModifier);
  EXPECT_FALSE(form_->windowFlags() & Qt::FramelessWindowHint);
  EXPECT_EQ(form_->geometry(), before);
}

}  // namespace
