// The editor, its tool dialogs and the dialog backdrop driven through their windows: menu commands,
// mouse on the display box and buttons, keys for the clipboard and undo.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <memory>

#include "editor/colour_choice.h"
#include "editor/ops/convolution.h"
#include "editor/tool_apply.h"
#include "editor/ui/colour_dialog.h"
#include "editor/ui/editor_window.h"
#include "editor/ui/matrix_dialogs.h"
#include "editor/ui/result_window.h"
#include "editor/ui/tool_dialogs.h"
#include "tools/collection/collection.h"
#include "tools/collection/ui/collection_window.h"
#include "imaging/qt/pixel_bridge.h"
#include "services/settings.h"
#include "services/ui/backdrop.h"
#include "services/ui/display_box.h"
#include "services/ui/radio_group.h"
#include "tests/common/gui_app.h"

namespace {

// With ORV_SCREENSHOT_DIR set, the windows named are saved there side by side as NAME.png (for
// looking at them; nothing is checked).
void Shot(const QString& name, std::initializer_list<QWidget*> windows) {
  const QByteArray dir = qgetenv("ORV_SCREENSHOT_DIR");
  if (dir.isEmpty()) return;
  // Lets pending repaints run so that each grab shows the windows' current state.
  QApplication::processEvents();
  QList<QPixmap> shots;
  int w = 0, h = 0;
  for (QWidget* window : windows) {
    shots.push_back(window->grab());
    // Each window takes its width plus an 8-pixel gap. For example, windows 200 and 300 wide give
    // a 516-wide image whose last 8 columns stay grey.
    w += shots.back().width() + 8;
    h = std::max(h, shots.back().height());
  }
  QImage image(w, h, QImage::Format_RGB32);
  // The grey shows in the gaps and below windows shorter than the tallest one.
  image.fill(Qt::darkGray);
  QPainter painter(&image);
  int x = 0;
  for (const QPixmap& p : shots) {
    painter.drawPixmap(x, 0, p);
    x += p.width() + 8;
  }
  painter.end();
  image.save(QString::fromLocal8Bit(dir) + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// PixelRow gives row y; the top byte is masked off so the result compares with 24-bit colours.
uint32_t At(const TPixelBuffer& b, int x, int y) { return PixelRow(b, y)[x] & 0xFFFFFF; }

// A picture whose pixel (x, y) is x | y << 8 | 0x40 << 16, on the clipboard.
QImage Pattern(int w, int h) {
  QImage image(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) image.setPixel(x, y, qRgb(0x40, y & 0xFF, x & 0xFF));
  return image;
}
// Same value as a pixel of Pattern. For example, (29, 19) gives 0x40131D, and x = 299 wraps to
// blue 0x2B.
uint32_t PatternAt(int x, int y) { return 0x400000u | uint32_t(y & 0xFF) << 8 | uint32_t(x & 0xFF); }

// Runs `act` on the modal dialog of type T once it is shown (polling), while `trigger` opens it.
template <class T>
void WithModal(const std::function<void()>& trigger, const std::function<void(T*)>& act) {
  bool done = false;
  // The timer is started before trigger because trigger blocks in the dialog's modal loop, and the
  // timer's ticks run inside that loop.
  auto* timer = new QTimer();
  timer->setInterval(10);
  int tries = 0;
  // The lambda captures done and tries by reference; they stay valid because the timer is stopped
  // and deleted before this function returns.
  QObject::connect(timer, &QTimer::timeout, [&, timer] {
    T* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
    // A modal window of another type, or one not yet visible, counts as a miss.
    if (dialog && dialog->isVisible()) {
      // Stopping first means act runs once, even if its clicks process events while the timer is
      // still due.
      timer->stop();
      done = true;
      act(dialog);
    } else if (++tries > 500) {
      timer->stop();
      // Closing whatever modal is open ends trigger's loop, so the test fails instead of hanging.
      if (QWidget* w = QApplication::activeModalWidget()) w->close();
    }
  });
  timer->start();
  trigger();
  // Trigger can return without the dialog ever being found, so the timer is stopped here as well.
  timer->stop();
  delete timer;
  EXPECT_TRUE(done) << "the dialog was not shown";
}

// Chooses a menu item with the mouse: the menu bar's title, then each submenu, then the item.
void ClickMenuItem(QMenuBar* bar, QAction* item) {
  // The menu an action is shown in.
  const auto menuOf = [](QAction* action) -> QMenu* {
    // The first menu the action is attached to; actions outside any menu give null, which ends the
    // climb below.
    for (QObject* o : action->associatedObjects())
      if (auto* menu = qobject_cast<QMenu*>(o)) return menu;
    return nullptr;
  };
  std::vector<QAction*> chain = {item};  // from the item up to the bar's title
  // Each step puts the parent menu's own action in front. An item two levels deep ends as [title
  // action, submenu action, item].
  for (QMenu* menu = menuOf(item); menu; menu = menuOf(menu->menuAction())) {
    chain.insert(chain.begin(), menu->menuAction());
    if (bar->actions().contains(menu->menuAction())) break;
  }
  // If the climb ran out of menus without reaching the bar, the first entry is not one of the
  // bar's titles.
  ASSERT_TRUE(bar->actions().contains(chain.front())) << "not in the menu bar";
  // Clicking the centre of the title's geometry opens its popup.
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(chain.front()).center());
  for (size_t i = 1; i < chain.size(); ++i) {
    // Lets the popup opened by the previous click appear, so activePopupWidget returns it.
    QApplication::processEvents();
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(menu->actions().contains(chain[i]));
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(chain[i]).center());
  }
  // Lets the popups close and the triggered action's effects settle before the caller checks the
  // editor.
  QApplication::processEvents();
}

class Editor : public ::testing::Test {
 protected:
  void SetUp() override {
    orvtest::GuiApp();
    // A fresh editor per test, so no picture, history or selection carries over between tests.
    ed = std::make_unique<TFormEd>();
    // A fixed size gives the display box the same layout in every test.
    ed->resize(900, 700);
    ed->show();
    // The editor is shown and its events processed so its widgets have real geometry before
    // Display computes points.
    QApplication::processEvents();
  }
  void TearDown() override {
    // Closed before destruction so the window goes through its normal close path.
    ed->close();
    ed.reset();
  }
  // Puts a w x h pattern on the clipboard and pastes it with Ctrl+V.
  void PastePattern(int w, int h) {
    QGuiApplication::clipboard()->setImage(Pattern(w, h));
    // The clipboard change is delivered before the paste key is sent.
    QApplication::processEvents();
    QTest::keyClick(ed.get(), Qt::Key_V, Qt::ControlModifier);
    QApplication::processEvents();
  }
  // The client point of a picture pixel.
  QPoint Display(int x, int y) {
    // Rendering first brings the layout up to date with the current picture and scroll position.
    ed->Img->RenderNow();
    // The call's result is unused, so x and y are converted in place. The layout's offset is then
    // added and the scroll position taken off to reach viewport coordinates.
    ed->Img->PictureToDisplay(x, y);
    const TDisplayLayout& l = ed->Img->Layout();
    return {x + l.OffsetX - ed->Img->ScrollX(), y + l.OffsetY - ed->Img->ScrollY()};
  }
  void Mouse(QEvent::Type type, QPoint pos, Qt::MouseButtons buttons, Qt::MouseButton button) {
    QWidget* vp = ed->Img->viewport();
    // The event is built by hand and sent straight to the viewport. This sets the held buttons and
    // the changed button exactly: LeftButton held while moving, with NoButton as the changed one,
    // and nothing held on release.
    QMouseEvent event(type, QPointF(pos), vp->mapToGlobal(QPointF(pos)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(vp, &event);
  }
  // Drags a selection over picture pixels (x1, y1) to (x2, y2) with the selection cursor.
  void Select(int x1, int y1, int x2, int y2) {
    // Switches the display box to the selection cursor before dragging.
    QTest::mouseClick(ed->SpSel2, Qt::LeftButton);
    // Press, move and release are all sent at picture points that pass through Display, so zoom or
    // scroll offsets do not matter.
    Mouse(QEvent::MouseButtonPress, Display(x1, y1), Qt::LeftButton, Qt::LeftButton);
    Mouse(QEvent::MouseMove, Display(x2, y2), Qt::LeftButton, Qt::NoButton);
    Mouse(QEvent::MouseButtonRelease, Display(x2, y2), Qt::NoButton, Qt::LeftButton);
    QApplication::processEvents();
  }
  // Made in SetUp and destroyed in TearDown.
  std::unique_ptr<TFormEd> ed;
};

TEST_F(Editor, CropAndFillWithoutSelectionTakeTheWholePicture) {
  PastePattern(30, 20);
  ASSERT_TRUE(ed->PicturePresent());
  EXPECT_EQ(ed->EditorFileName, QStringLiteral("clipboard"));
  // With no selection, the crop keeps the whole 30 x 20 picture.
  ClickMenuItem(ed->Menu, ed->N32);
  ASSERT_EQ(ed->EditorPicture().Width, 30u);
  ASSERT_EQ(ed->EditorPicture().Height, 20u);
  // The far corner still holds its own pattern value, so nothing was shifted or cut.
  EXPECT_EQ(At(ed->EditorPicture(), 29, 19), PatternAt(29, 19));
  // With no selection, the fill makes every pixel white.
  ClickMenuItem(ed->Menu, ed->N904);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 30; ++x) ASSERT_EQ(At(ed->EditorPicture(), x, y), 0xFFFFFFu);
}

TEST_F(Editor, QuarterTurnWithSelectionTurnsTheWholePicture) {
  PastePattern(300, 200);
  Select(10, 10, 60, 50);
  ASSERT_TRUE(ed->Img->Selected());
  // The title reports the selection's top-left corner.
  EXPECT_TRUE(ed->windowTitle().contains(QStringLiteral("X:10  Y:10"))) << ed->windowTitle().toStdString();
  Shot(QStringLiteral("editor"), {ed.get()});
  // The turn ignores the selection: 300 x 200 becomes 200 x 300, and the selection is cleared.
  ClickMenuItem(ed->Menu, ed->Nrot);
  EXPECT_EQ(ed->EditorPicture().Width, 200u);
  EXPECT_EQ(ed->EditorPicture().Height, 300u);
  EXPECT_FALSE(ed->Img->Selected());
  // Counter-clockwise: output (c, r) = source (W - 1 - r, c).
  EXPECT_EQ(At(ed->EditorPicture(), 5, 0), PatternAt(299, 5));
}

TEST_F(Editor, HalfTurnOfASelectedRectangleLeavesTheRest) {
  PastePattern(120, 90);
  // Both drag ends are included: 59 - 10 + 1 = 50 wide and 59 - 20 + 1 = 40 high.
  Select(10, 20, 59, 59);
  const QRect r = ed->SelectionRect();
  ASSERT_EQ(r, QRect(10, 20, 50, 40));
  ClickMenuItem(ed->Menu, ed->N1801);
  const TPixelBuffer& p = ed->EditorPicture();
  // Inside the rectangle, (x, y) takes source (69 - x, 79 - y), so the corners swap.
  EXPECT_EQ(At(p, 10, 20), PatternAt(59, 59));
  EXPECT_EQ(At(p, 59, 59), PatternAt(10, 20));
  // Pixels just left of, right of and below the rectangle keep their own values.
  EXPECT_EQ(At(p, 9, 20), PatternAt(9, 20));
  EXPECT_EQ(At(p, 60, 59), PatternAt(60, 59));
  EXPECT_EQ(At(p, 30, 60), PatternAt(30, 60));
}

TEST_F(Editor, TwoPastesAreBothNamedClipboardAndCopyNamesContinue) {
  PastePattern(10, 10);
  EXPECT_EQ(ed->EditorFileName, QStringLiteral("clipboard"));
  PastePattern(12, 8);
  EXPECT_EQ(ed->EditorFileName, QStringLiteral("clipboard"));
  EXPECT_EQ(ed->EditorPicture().Width, 12u);
  // The result window takes the same name as the editor.
  EXPECT_EQ(ResultWindow().FileName, QStringLiteral("clipboard"));
  // Each NextCopyName call uses the counter and moves it on, so the second call gets n + 1.
  const int n = CopyCounter();
  EXPECT_EQ(NextCopyName(ed->EditorFileName.toStdString()), "clipboard_copy" + std::to_string(n));
  // The folder and only the last extension are dropped: "/pics/a.b.jpg" becomes "a.b".
  EXPECT_EQ(NextCopyName("/pics/a.b.jpg"), "a.b_copy" + std::to_string(n + 1));
}

TEST_F(Editor, EyedropperThenRedLines) {
  QImage image = Pattern(80, 60);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 5; ++x) image.setPixel(x, y, qRgb(255, 0, 0));
  QGuiApplication::clipboard()->setImage(image);
  QTest::keyClick(ed.get(), Qt::Key_V, Qt::ControlModifier);
  QTest::mouseClick(ed->SpSel4, Qt::LeftButton);
  ASSERT_EQ(ed->Img->CursorMode(), 0);
  // A right click in the red block takes its colour as the drawing colour and shows it in the
  // colour panel.
  Mouse(QEvent::MouseButtonPress, Display(2, 2), Qt::RightButton, Qt::RightButton);
  Mouse(QEvent::MouseButtonRelease, Display(2, 2), Qt::NoButton, Qt::RightButton);
  EXPECT_EQ(ed->DrawColour, 0xFF0000u);
  EXPECT_TRUE(ed->PClr->styleSheet().contains(QStringLiteral("ff0000")));
  // A left drag along row 30 draws with the picked colour.
  Mouse(QEvent::MouseButtonPress, Display(20, 30), Qt::LeftButton, Qt::LeftButton);
  Mouse(QEvent::MouseMove, Display(60, 30), Qt::LeftButton, Qt::NoButton);
  Mouse(QEvent::MouseButtonRelease, Display(60, 30), Qt::NoButton, Qt::LeftButton);
  // Every pixel from 20 to 60 on row 30 is red, while row 31 is untouched.
  for (int x = 20; x <= 60; ++x) ASSERT_EQ(At(ed->EditorPicture(), x, 30), 0xFF0000u) << x;
  EXPECT_EQ(At(ed->EditorPicture(), 40, 31), PatternAt(40, 31));
  // The stroke is one undo step.
  QTest::keyClick(ed.get(), Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(At(ed->EditorPicture(), 40, 30), PatternAt(40, 30));
}

TEST_F(Editor, NewPictureCancelledLeavesTheEditorEmpty) {
  ASSERT_FALSE(ed->PicturePresent());
  WithModal<TFormRGB>([&] { ClickMenuItem(ed->Menu, ed->N301); },
                      [](TFormRGB* d) {
                        // The nudge made a first result from the smallest size.
                        EXPECT_EQ(d->Result().Width, 1u);
                        // Cancelling leaves the editor without a picture, and the N30 item stays
                        // disabled.
                        QTest::mouseClick(d->But3, Qt::LeftButton);
                      });
  EXPECT_FALSE(ed->PicturePresent());
  EXPECT_FALSE(ed->N30->isEnabled());
  // Accepted, the new picture takes the chosen size.
  WithModal<TFormRGB>([&] { ClickMenuItem(ed->Menu, ed->N301); },
                      [](TFormRGB* d) {
                        // selectAll makes the typed digits replace the value instead of adding to
                        // it.
                        d->SpinEd[0]->selectAll();
                        QTest::keyClicks(d->SpinEd[0], QStringLiteral("40"));
                        d->SpinEd[1]->selectAll();
                        QTest::keyClicks(d->SpinEd[1], QStringLiteral("30"));
                        QTest::mouseClick(d->But2, Qt::LeftButton);
                      });
  ASSERT_TRUE(ed->PicturePresent());
  EXPECT_EQ(ed->EditorPicture().Width, 40u);
  EXPECT_EQ(ed->EditorPicture().Height, 30u);
}

TEST_F(Editor, AutoApplyAndParametersResetOnEachRun) {
  PastePattern(40, 30);
  // Auto-apply on: typing a value shows a result at once.
  WithModal<TFormRGB>([&] { ClickMenuItem(ed->Menu, ed->N14); },
                      [](TFormRGB* d) {
                        // Each run starts at 0. Nothing can be accepted before there is a result,
                        // and while auto-apply is on the explicit apply button is disabled.
                        EXPECT_EQ(d->SpinEd[0]->value(), 0);
                        EXPECT_FALSE(d->But2->isEnabled());
                        ASSERT_TRUE(d->CheckB->isChecked());
                        EXPECT_FALSE(d->Butexe->isEnabled());
                        d->SpinEd[0]->selectAll();
                        QTest::keyClicks(d->SpinEd[0], QStringLiteral("50"));
                        EXPECT_TRUE(d->But2->isEnabled());
                        // 50 = 0x32 is added to each channel: pattern (1, 1) is 0x400101, which
                        // becomes 0x723333 with no carries.
                        EXPECT_EQ(At(d->Result(), 1, 1), PatternAt(1, 1) + 0x323232u);
                        EXPECT_EQ(At(ResultWindow().Result(), 1, 1), PatternAt(1, 1) + 0x323232u);
                        QTest::mouseClick(d->But3, Qt::LeftButton);
                      });
  // Cancelling leaves the editor's picture as it was.
  EXPECT_EQ(At(ed->EditorPicture(), 1, 1), PatternAt(1, 1));
  // The next run starts at the default; with auto-apply off nothing happens until "Пр ->".
  WithModal<TFormRGB>([&] { ClickMenuItem(ed->Menu, ed->N14); },
                      [](TFormRGB* d) {
                        EXPECT_EQ(d->SpinEd[0]->value(), 0);
                        QTest::mouseClick(d->CheckB, Qt::LeftButton);
                        ASSERT_FALSE(d->CheckB->isChecked());
                        d->SpinEd[0]->selectAll();
                        QTest::keyClicks(d->SpinEd[0], QStringLiteral("16"));
                        // With auto-apply off, typing leaves no result, so accepting stays
                        // disabled until Butexe computes one.
                        EXPECT_FALSE(d->But2->isEnabled());
                        EXPECT_TRUE(d->Result().Empty());
                        QTest::mouseClick(d->Butexe, Qt::LeftButton);
                        EXPECT_TRUE(d->But2->isEnabled());
                        // CheckB is turned back on because its state is remembered for later runs.
                        QTest::mouseClick(d->CheckB, Qt::LeftButton);  // back on for later runs
                        QTest::mouseClick(d->But2, Qt::LeftButton);
                      });
  // The accepted result adds 16 = 0x10 to each channel, and accepting hides the result window.
  EXPECT_EQ(At(ed->EditorPicture(), 1, 1), PatternAt(1, 1) + 0x101010u);
  EXPECT_FALSE(ResultWindow().isVisible());
}

TEST_F(Editor, HslModeBesideTheResultWindow) {
  // A solid red picture, so a hue shift has a known result.
  QImage red(40, 30, QImage::Format_RGB32);
  red.fill(qRgb(255, 0, 0));
  QGuiApplication::clipboard()->setImage(red);
  QTest::keyClick(ed.get(), Qt::Key_V, Qt::ControlModifier);
  WithModal<TFormRGB>([&] { ClickMenuItem(ed->Menu, ed->N1403); },
                      [](TFormRGB* d) {
                        EXPECT_TRUE(ResultWindow().isVisible());
                        // The result window sits to the right of the dialog.
                        EXPECT_GE(ResultWindow().x(), d->frameGeometry().right());
                        EXPECT_TRUE(d->SpinEd[2]->isVisible());
                        EXPECT_FALSE(d->RadioG->isVisible());
                        // This mode shows three spin boxes, no radio group, and a range of -255 to
                        // 255.
                        EXPECT_EQ(d->SpinEd[0]->minimum(), -255);
                        EXPECT_EQ(d->TrkB[0]->maximum(), 255);
                        // Half a turn of hue turns red into cyan.
                        d->SpinEd[0]->selectAll();
                        QTest::keyClicks(d->SpinEd[0], QStringLiteral("255"));
                        // The track bar runs opposite to the spin box: 255 typed puts it at -255.
                        EXPECT_EQ(d->TrkB[0]->value(), -255);
                        EXPECT_EQ(At(d->Result(), 3, 3), 0x00FFFFu);
                        Shot(QStringLiteral("rgb-hsl"), {d, &ResultWindow()});
                        // Moving the result window takes the dialog along, on its left.
                        ResultWindow().move(ResultWindow().pos() + QPoint(30, 20));
                        QApplication::processEvents();
                        // QRect::right is left + width - 1, so right + 1 meeting the result
                        // window's left means the two windows touch with no gap.
                        EXPECT_EQ(d->frameGeometry().right() + 1, ResultWindow().frameGeometry().left());
                        EXPECT_EQ(d->frameGeometry().top(), ResultWindow().frameGeometry().top());
                        QTest::mouseClick(d->But3, Qt::LeftButton);
                      });
}

TEST_F(Editor, UndoAndRedoOfEveryKindOfAcceptedResult) {
  PastePattern(20, 10);  // into an empty editor: nothing to undo yet
  // The first paste into an empty editor leaves nothing to undo.
  EXPECT_FALSE(ed->NUndo->isEnabled());
  PastePattern(40, 30);  // 1: paste
  // This step turns the 40 x 30 picture, so its width becomes 30.
  ClickMenuItem(ed->Menu, ed->N902);   // 2: geometry, whole picture
  ASSERT_EQ(ed->EditorPicture().Width, 30u);
  ClickMenuItem(ed->Menu, ed->N21);  // 3: size
  // The size step halves the width from 30 to 15.
  ASSERT_EQ(ed->EditorPicture().Width, 15u);
  const uint32_t halved = At(ed->EditorPicture(), 0, 0);
  WithModal<TFormClrPrc>([&] { ClickMenuItem(ed->Menu, ed->N12); },  // 4: tool dialog
                         [](TFormClrPrc* d) {
                           QTest::mouseClick(d->But4, Qt::LeftButton);
                           // The tool dialog's steps invert the picture, XOR-ing every channel
                           // with 0xFF.
                           QTest::mouseClick(d->But2, Qt::LeftButton);
                         });
  ASSERT_EQ(At(ed->EditorPicture(), 0, 0), halved ^ 0xFFFFFFu);
  QTest::mouseClick(ed->SpSel4, Qt::LeftButton);  // 5: a pen stroke
  // A single click with the pen marks the pixel under it in the drawing colour, here white.
  Mouse(QEvent::MouseButtonPress, Display(0, 0), Qt::LeftButton, Qt::LeftButton);
  Mouse(QEvent::MouseButtonRelease, Display(0, 0), Qt::NoButton, Qt::LeftButton);
  ASSERT_EQ(At(ed->EditorPicture(), 0, 0), 0xFFFFFFu);
  EXPECT_EQ(ed->History().UndoCount(), 5u);
  // After the dialogs the user comes back to the editor's window.
  QApplication::setActiveWindow(ed.get());
  auto key = [&](Qt::Key k) { QTest::keyClick(ed.get(), k, Qt::ControlModifier); };
  key(Qt::Key_Z);  // stroke undone
  EXPECT_EQ(At(ed->EditorPicture(), 0, 0), halved ^ 0xFFFFFFu);
  key(Qt::Key_Z);  // invert undone
  EXPECT_EQ(At(ed->EditorPicture(), 0, 0), halved);
  key(Qt::Key_Z);  // halving undone
  EXPECT_EQ(ed->EditorPicture().Width, 30u);
  key(Qt::Key_Z);  // turn undone
  EXPECT_EQ(ed->EditorPicture().Width, 40u);
  // Undoing the turn restores the pixels as well as the size.
  EXPECT_EQ(At(ed->EditorPicture(), 7, 3), PatternAt(7, 3));
  key(Qt::Key_Z);  // the second paste undone
  EXPECT_EQ(ed->EditorPicture().Width, 20u);
  // Five undos use up the history, so the undo item is disabled again.
  EXPECT_FALSE(ed->NUndo->isEnabled());
  key(Qt::Key_Y);
  key(Qt::Key_Y);
  // Two redos bring back the paste and the turn.
  EXPECT_EQ(ed->EditorPicture().Width, 30u);
  EXPECT_TRUE(ed->NRedo->isEnabled());
  // A new change drops the redo side.
  ClickMenuItem(ed->Menu, ed->N6);
  EXPECT_FALSE(ed->NRedo->isEnabled());
}

TEST_F(Editor, ResizeDialogProportionalMode) {
  PastePattern(100, 75);
  WithModal<TFormRsz>([&] { ClickMenuItem(ed->Menu, ed->N11); },
                      [](TFormRsz* d) {
                        d->SpinEd1->selectAll();
                        QTest::keyClicks(d->SpinEd1, QStringLiteral("40"));
                        // The height follows the width in proportion: 40 x 75 / 100 = 30.
                        EXPECT_EQ(d->SpinEd2->value(), 30);
                        QTest::mouseClick(d->But1, Qt::LeftButton);
                        QTest::mouseClick(d->But4, Qt::LeftButton);
                      });
  EXPECT_EQ(ed->EditorPicture().Width, 40u);
  EXPECT_EQ(ed->EditorPicture().Height, 30u);
}

TEST_F(Editor, MatrixEditorEditsTheList) {
  // The shared matrix list is reset to the default blur alone, so the counts below are exact.
  MatrixList().Count = 0;
  ASSERT_EQ(AppendMatrix(DefaultBlurMatrix()), MatrixStatus::Ok);
  PastePattern(40, 30);
  WithModal<TFormMEd>([&] { ClickMenuItem(ed->Menu, ed->N20); },
                      [](TFormMEd* d) {
                        ASSERT_EQ(d->ListB->count(), 1);
                        // Cell (7, 7) is the centre of a 15 x 15 grid, and the default blur fills
                        // only that cell.
                        EXPECT_EQ(d->StrGrd->item(7, 7)->text(), QStringLiteral("1"));
                        EXPECT_EQ(d->StrGrd->item(0, 0)->text(), QString());
                        EXPECT_EQ(d->SpEd->value(), 9);
                        EXPECT_EQ(d->But7->text(), QStringLiteral("9"));
                        // Deleting the only matrix does nothing; a duplicate can be deleted.
                        QTest::mouseClick(d->But4, Qt::LeftButton);
                        EXPECT_EQ(MatrixList().Count, 1);
                        QTest::mouseClick(d->But3, Qt::LeftButton);
                        EXPECT_EQ(MatrixList().Count, 2);
                        // The duplicate is appended and becomes the current row.
                        EXPECT_EQ(d->ListB->currentRow(), 1);
                        // A typed cell is stored when the grid is written back; nonsense becomes 0.
                        d->StrGrd->item(0, 14)->setText(QStringLiteral("300"));
                        d->StrGrd->item(1, 14)->setText(QStringLiteral("x"));
                        Shot(QStringLiteral("matrix-editor"), {d});
                        QTest::mouseClick(d->But4, Qt::LeftButton);
                        // But4 deleted the current duplicate, leaving the original with its typed
                        // cells.
                        EXPECT_EQ(MatrixList().Count, 1);
                        d->StrGrd->item(0, 14)->setText(QStringLiteral("-5"));
                        d->reject();
                      });
  // The dialog was closed with reject, yet the typed -5 is in the first matrix, so the grid is
  // also written back on closing.
  EXPECT_EQ(MatrixList().Items[0].At(14, 0), -5);
  // A non-zero cell in column 14 lies 7 from the centre column 7, which gives radius 7.
  EXPECT_EQ(MatrixRadius(MatrixList().Items[0]), 7);
  // The filter dialog applies the first matrix to the selection.
  Select(0, 0, 9, 9);
  WithModal<TFormMtx>([&] { ClickMenuItem(ed->Menu, ed->N18); },
                      [](TFormMtx* d) {
                        ASSERT_EQ(d->ListB->count(), 1);
                        QTest::mouseClick(d->ListB->viewport(), Qt::LeftButton, {},
                                          d->ListB->visualItemRect(d->ListB->item(0)).center());
                        EXPECT_TRUE(d->But2->isEnabled());
                        QTest::mouseClick(d->But2, Qt::LeftButton);
                      });
  // Pixel (5, 5) inside the 10 x 10 selection changed, while (20, 20) outside it kept its value.
  EXPECT_NE(At(ed->EditorPicture(), 5, 5), PatternAt(5, 5));
  EXPECT_EQ(At(ed->EditorPicture(), 20, 20), PatternAt(20, 20));
  // The list is put back to the default blur alone for later tests.
  MatrixList().Count = 0;
  AppendMatrix(DefaultBlurMatrix());
}

TEST(ColourDialog, RemembersItsModeAndValues) {
  orvtest::GuiApp();
  uint32_t colour = 0x336699;
  WithModal<TFormColor>([&] { EXPECT_TRUE(ChooseColour(nullptr, colour, true)); },
                        [](TFormColor* d) {
                          QList<QRadioButton*> items = d->RG1->findChildren<QRadioButton*>();
                          ASSERT_EQ(items.size(), 4);
                          QTest::mouseClick(items[2], Qt::LeftButton);
                          // Switching to the third mode keeps the colour, so the first box still
                          // shows red 0x33.
                          EXPECT_EQ(d->RG1->ItemIndex(), 2);
                          EXPECT_EQ(d->SE[0]->value(), 0x33);
                          // A click in the plane: vertical axis R = 255 - y, horizontal B = x.
                          // G stays what the mode change made of the YUV values.
                          const uint32_t green = uint32_t(d->SE[1]->value());
                          EXPECT_NEAR(int(green), 0x66, 1);
                          QTest::mouseClick(d->Img1, Qt::LeftButton, {}, QPoint(200, 55));
                          // For the click at (200, 55): R = 255 - 55 = 200 = 0xC8 and B = 200 =
                          // 0xC8.
                          EXPECT_EQ(d->PreviewColour(), 0xC800C8u | green << 8);
                          Shot(QStringLiteral("colour"), {d});
                          QTest::mouseClick(d->B2, Qt::LeftButton);
                        });
  // Only red and blue are checked, because green came through the YUV round trip.
  EXPECT_EQ(colour & 0xFF00FFu, 0xC800C8u);
  WithModal<TFormColor>([&] { ChooseColour(nullptr, colour, false); },
                        [](TFormColor* d) {
                          // The second call opens in the mode and with the values of the last
                          // accepted choice.
                          EXPECT_EQ(d->RG1->ItemIndex(), 2);
                          EXPECT_EQ(d->SE[0]->value(), 200);
                          EXPECT_EQ(d->SE[2]->value(), 200);
                          QTest::mouseClick(d->B3, Qt::LeftButton);
                        });
}

TEST(Backdrop, SameSizeAndStyleReusedOtherwiseReplacedAndStyleTwoIsFlat) {
  orvtest::GuiApp();
  QWidget panel;
  panel.resize(120, 80);
  QPalette palette = panel.palette();
  palette.setColor(QPalette::Button, QColor(0xC0, 0xB0, 0xA0));
  panel.setPalette(palette);
  // Settings is shared by every test, so the style is set to 0 again at the end.
  Settings().BackdropStyle = 1;
  DrawBackdrop(&panel);
  QLabel* first = BackdropOf(&panel);
  ASSERT_TRUE(first);
  first->move(5, 5);
  // Redrawing at the same size and style reuses the same label and moves it back to the corner.
  DrawBackdrop(&panel);
  EXPECT_EQ(BackdropOf(&panel), first);
  EXPECT_EQ(first->pos(), QPoint(0, 0));
  panel.resize(121, 80);
  // A one-pixel change in width replaces the label with one as wide as the panel.
  DrawBackdrop(&panel);
  QLabel* second = BackdropOf(&panel);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->width(), 121);
  Settings().BackdropStyle = 2;
  DrawBackdrop(&panel);
  QLabel* flat = BackdropOf(&panel);
  ASSERT_TRUE(flat);
  EXPECT_EQ(flat->property("Tag").toInt(), 2);
  const QImage image = flat->pixmap().toImage();
  // Style 2 fills with the panel's button colour right up to the far corner (120, 79).
  EXPECT_EQ(image.pixel(0, 0) & 0xFFFFFF, 0xC0B0A0u);
  EXPECT_EQ(image.pixel(120, 79) & 0xFFFFFF, 0xC0B0A0u);
  RemoveBackdrop(&panel);
  EXPECT_EQ(BackdropOf(&panel), nullptr);
  // The three styles on a tool dialog, to look at.
  TFormClrPrc dialog;
  dialog.resize(160, 240);
  for (int style = 0; style < 3; ++style) {
    Settings().BackdropStyle = style;
    dialog.show();
    DrawBackdrop(dialog.Panel);
    // Each style is drawn on the same dialog for screenshots only; nothing is checked.
    Shot(QStringLiteral("backdrop-%1").arg(style), {&dialog});
  }
  dialog.reject();
  Settings().BackdropStyle = 0;
}

}  // namespace

// The collection buttons: SpB6 adds the selected rectangle under a "_copy" name, SpB4 puts the
// selection in place of the entry picked in the collection window, SpB7 takes an entry's picture.
TEST_F(Editor, CollectionButtonsExchangePicturesWithTheCollection) {
  InstallCollection();
  // The collection starts empty, so the new entry is number 1.
  DeleteAllCollEntries();
  const auto pick = [](int n) {
    return [n](TFormColl* form) {
      // Entries are numbered from 1 and fill the grid row by row. For example, with 4 columns, n =
      // 6 is row 1, column 1.
      const QRect cell = form->DrGrid->CellRect((n - 1) / form->DrGrid->ColCount(), (n - 1) % form->DrGrid->ColCount());
      QTest::mouseDClick(form->DrGrid->viewport(), Qt::LeftButton, {}, cell.center());
    };
  };
  PastePattern(120, 90);
  Select(10, 20, 59, 59);
  const int n = CopyCounter();
  // SpB6 copies only the 50 x 40 selection, and its first pixel is the selection's top-left corner
  // (10, 20).
  QTest::mouseClick(ed->SpB6, Qt::LeftButton);
  ASSERT_EQ(CollCount(), 1);
  EXPECT_EQ(CollEntry(1).FileName, "clipboard_copy" + std::to_string(n));
  ASSERT_EQ(CollEntry(1).Picture.Width, 50u);
  EXPECT_EQ(At(CollEntry(1).Picture, 0, 0), PatternAt(10, 20));

  Select(0, 0, 9, 4);  // a 10 x 5 rectangle replaces entry 1, which keeps its name
  WithModal<TFormColl>([&] { QTest::mouseClick(ed->SpB4, Qt::LeftButton); }, pick(1));
  ASSERT_EQ(CollCount(), 1);
  EXPECT_EQ(CollEntry(1).Picture.Width, 10u);
  EXPECT_EQ(CollEntry(1).FileName, "clipboard_copy" + std::to_string(n));

  // SpB7 loads the entry's picture into the editor under the entry's name.
  WithModal<TFormColl>([&] { QTest::mouseClick(ed->SpB7, Qt::LeftButton); }, pick(1));
  EXPECT_EQ(ed->EditorPicture().Width, 10u);
  EXPECT_EQ(ed->EditorFileName.toStdString(), "clipboard_copy" + std::to_string(n));
  EXPECT_NE(ed->EditorPicture().Pixels, CollEntry(1).Picture.Pixels);  // a copy
  // The collection is emptied again so later tests start clean.
  DeleteAllCollEntries();
}
