/*
 * Implements the single result window shared by the tool dialogs. A dialog hands it copies of its
 * source and result records through SetPictures and calls Forget before freeing a result.
 * PlaceBeside and moveEvent keep the window and its dialog side by side. Toolbar buttons send
 * numeric tags to ButtonCommand, which passes display commands to the TSavScrollBox or compares,
 * adds or saves the result. UpdateButtons keeps the fit-mode checks and the visibility of the zoom
 * buttons in step with the display box.
 */
#include "editor/ui/result_window.h"

#include <QAction>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QScreen>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "editor/tool_apply.h"
#include "imaging/picture_io.h"
#include "imaging/picture_types.h"
#include "platform/message_box.h"
#include "services/settings.h"
#include "services/ui/collection_access.h"
#include "services/ui/display_box.h"
#include "services/ui/picture_dialogs.h"
#include "services/ui/window_services.h"
#include "tools/compare/ui/compare_window.h"

TFormV& ResultWindow() {
  // Created on first use, without a parent, and never deleted.
  static TFormV* window = new TFormV();
  return *window;
}

namespace {

void SetButtonVisible(QToolButton* button, bool on) {
  // Buttons without a stored action are left as they are.
  if (auto* action = button->property("barAction").value<QAction*>()) action->setVisible(on);
}

}  // namespace

TFormV::TFormV(QWidget* parent) : QDialog(parent), FileName(QStringLiteral("untitled.jpg")) {
  setObjectName(QStringLiteral("FormV"));
  setWindowTitle(QStringLiteral("Просмотр результата"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* bar = new QToolBar(this);
  layout->addWidget(bar);
  // Each button sends its tag to ButtonCommand: 1..3 choose a fit mode, 4..6 zoom, 7 compares, 8
  // adds to the collection and 9 saves.
  auto button = [&](const char* name, int tag, QIcon icon) {
    auto* b = new QToolButton(bar);
    b->setObjectName(QString::fromLatin1(name));
    b->setIcon(icon);
    b->setAutoRaise(true);
    // A widget on a tool bar is shown and hidden through its action.
    b->setProperty("barAction", QVariant::fromValue(bar->addWidget(b)));
    connect(b, &QToolButton::clicked, this, [this, tag] { ButtonCommand(tag); });
    return b;
  };
  ToolB7 = button("ToolB7", 2, ThemeIcon({"zoom-fit-best"}, QStyle::SP_TitleBarMaxButton));
  ToolB8 =
      button("ToolB8", 1,
             ThemeIcon({"zoom-fit-width", "view-fullscreen"}, QStyle::SP_ToolBarHorizontalExtensionButton));
  ToolB9 = button("ToolB9", 3, ThemeIcon({"zoom-original"}, QStyle::SP_TitleBarNormalButton));
  for (QToolButton* b : {ToolB7, ToolB8, ToolB9}) b->setCheckable(true);
  ToolB1 = button("ToolB1", 4, ThemeIcon({"zoom-out"}, QStyle::SP_ArrowDown));
  ToolB2 = button("ToolB2", 5, ThemeIcon({"zoom-in"}, QStyle::SP_ArrowUp));
  ToolB3 = button("ToolB3", 6, ThemeIcon({"zoom-original"}, QStyle::SP_DialogResetButton));
  bar->addSeparator();
  ToolB4 = button("ToolB4", 7, ThemeIcon({"view-split-left-right"}, QStyle::SP_FileDialogContentsView));
  ToolB5 = button("ToolB5", 8, ThemeIcon({"list-add"}, QStyle::SP_FileDialogNewFolder));
  ToolB6 = button("ToolB6", 9, ThemeIcon({"document-save-as"}, QStyle::SP_DialogSaveButton));
  Img = new TSavScrollBox(this);
  Img->setObjectName(QStringLiteral("Img"));
  layout->addWidget(Img, 1);
  // Starts in fit mode 2, the mode shown by ToolB7's check.
  Img->SetFitMode(2);
  Img->SetBackgr(Settings().BackColour);
  // Any layout change of the display box refreshes the button states.
  Img->OnLayout = [this](TSavScrollBox&) { UpdateButtons(); };
  resize(420, 412);
  UpdateButtons();
  ApplyLanguageToForm(this);
}

void TFormV::SetPictures(const TPixelBuffer& source, const TPixelBuffer& result, bool resetZoom) {
  source_ = source;
  result_ = result;
  Img->SetBackgr(Settings().BackColour);
  if (result.Empty()) {
    Img->ClearPicture();
  } else {
    // Zoom is reset to 0 before the picture is set, so the new picture does not inherit the old
    // scale.
    if (resetZoom) Img->SetZoom(0);
    Img->SetPicture(result, resetZoom);
  }
  UpdateButtons();
}

void TFormV::Forget() {
  // After Forget the display box holds no picture, and the emptied result_ makes compare, add and
  // save ignore their buttons.
  Img->Freeze();
  Img->ClearPicture();
  result_ = TPixelBuffer{};
}

void TFormV::PlaceBeside(QWidget* dialog) {
  if (!dialog || placing_) return;
  companion_ = dialog;
  const QRect frame = dialog->frameGeometry();
  // Without a screen an area of 1280 by 800 is assumed.
  QRect area = dialog->screen() ? dialog->screen()->availableGeometry() : QRect(0, 0, 1280, 800);
  int left = frame.right() + 1;
  // Example: a dialog frame spanning 480..900 on a screen ending at 1279, with a window 420 wide,
  // gives 901 + 420 > 1279, so the window goes to 60 on the left. Without room on the left it
  // stays on the right.
  if (left + width() > area.right() && frame.left() - width() >= area.left()) left = frame.left() - width();
  // placing_ makes the moveEvent caused by this move return early, so the window does not drag the
  // dialog back.
  placing_ = true;
  move(left, frame.top());
  placing_ = false;
}

void TFormV::moveEvent(QMoveEvent* event) {
  QDialog::moveEvent(event);
  // Moved by the user, the window takes its dialog along, on the side the dialog was.
  QWidget* dialog = companion_.data();
  if (placing_ || !dialog || !dialog->isVisible() || !isVisible()) return;
  const QRect mine = frameGeometry();
  const QRect theirs = dialog->frameGeometry();
  // The side is decided by comparing frame centres, so the dialog keeps its side as the window
  // moves.
  const bool dialogLeft = theirs.center().x() < mine.center().x();
  // With placing_ set, the dialog's own moveEvent calling PlaceBeside returns at once, which ends
  // the chain of moves.
  placing_ = true;
  dialog->move(dialogLeft ? mine.left() - theirs.width() : mine.right() + 1, mine.top());
  placing_ = false;
}

void TFormV::SetCloseable(bool on) {
  const bool visible = isVisible();
  setWindowFlag(Qt::WindowCloseButtonHint, on);
  setWindowFlag(Qt::WindowSystemMenuHint, on);
  // Changing window flags hides a visible Qt window, so it is shown again.
  if (visible) show();
}

void TFormV::ButtonCommand(int tag) {
  if (tag == 9) {
    SaveResultAs();
    return;
  }
  if (tag == 7) {
    if (!ComparisonBusy() && !result_.Empty())
      ComparePictures(source_, result_, LangQ(60), QString(), LangQ(61), QString());
    return;
  }
  if (tag == 8) {
    if (!result_.Empty())
      AddPictureToCollection(result_, true, QString::fromStdString(NextCopyName(FileName.toStdString())));
    return;
  }
  // Tags 1..6 are the display box's commands; the zoom steps stop at -38 and +38.
  if (tag == 4 && Img->Zoom() < -38) return;
  if (tag == 5 && Img->Zoom() > 38) return;
  if (tag >= 1 && tag <= 6) Img->Command(tag);
  UpdateButtons();
}

void TFormV::SaveResultAs() {
  if (result_.Empty() || ComparisonBusy()) return;
  // The proposed name is the file part of FileName in the local 8-bit file-name encoding.
  SavePictureAs(this, result_, QFile::encodeName(QFileInfo(FileName).fileName()).toStdString());
}

void TFormV::UpdateButtons() {
  const int fit = Img->FitMode();
  ToolB7->setChecked(fit == 2);
  ToolB8->setChecked(fit == 1);
  ToolB9->setChecked(fit == 0);
  // The zoom buttons appear only in fit mode 0, and save needs a result.
  for (QToolButton* b : {ToolB1, ToolB2, ToolB3}) SetButtonVisible(b, fit == 0);
  ToolB6->setEnabled(!result_.Empty());
}

void TFormV::keyPressEvent(QKeyEvent* event) {
  // While the close button is off, Escape is swallowed so it cannot close the window during a tool
  // dialog's run.
  if (event->key() == Qt::Key_Escape && !windowFlags().testFlag(Qt::WindowCloseButtonHint)) return;
  QDialog::keyPressEvent(event);
}

