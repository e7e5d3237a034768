/*
 * The picture editor window: the constructor builds the menu bar and the two-column tool grid, and
 * it wires each action to a command method. Each command that changes pixels ends in one of three
 * calls. ReplacePicture records the old picture and shows a new buffer. PasteResult writes a
 * result into picture_ in place after recording. ShowPicture takes ownership without recording.
 * UpdateTitle and UpdateCommands then refresh the caption and the enabled and checked states from
 * present_, modified_, the selection and the history. A single instance is created on first use,
 * and OpenInEditor hands it a file through PendingFileName, which Activate opens when the dialog
 * is shown.
 */
#include "editor/ui/editor_window.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include "editor/ops/effects.h"
#include "editor/lossless_jpeg.h"
#include "editor/ops/geometry.h"
#include "editor/tool_apply.h"
#include "editor/tool_modes.h"
#include "editor/ui/colour_dialog.h"
#include "editor/ui/matrix_dialogs.h"
#include "editor/ui/result_window.h"
#include "editor/ui/tool_dialogs.h"
#include "imaging/picture_cache.h"
#include "imaging/picture_io.h"
#include "imaging/qt/pixel_bridge.h"
#include "imaging/resample.h"
#include "platform/message_box.h"
#include "platform/native/replacing_file.h"
#include "platform/system.h"
#include "services/settings.h"
#include "services/ui/clipboard_component.h"
#include "services/ui/collection_access.h"
#include "services/ui/display_box.h"
#include "services/ui/picture_dialogs.h"
#include "services/ui/print_access.h"
#include "services/ui/window_services.h"
#include "tools/collection/collection.h"
#include "tools/collection/ui/collection_window.h"

// Created on the first call; every later call returns the same window, so history and state
// persist between openings.
TFormEd& EditorWindow() {
  static TFormEd* window = new TFormEd();
  return *window;
}

// The file is not loaded here: Activate picks PendingFileName up from showEvent, and exec blocks
// until the modal dialog closes.
void OpenInEditor(const QString& fileName) {
  TFormEd& editor = EditorWindow();
  editor.PendingFileName = fileName;
  editor.Execute();
}

// The initial states set at the end of the constructor (cursor mode 1, fit mode 0) must match the
// checked buttons, because UpdateCommands derives those checks from the box's modes.
TFormEd::TFormEd(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("FormEd"));
  setWindowFlag(Qt::WindowMaximizeButtonHint, true);
  setWindowFlag(Qt::WindowMinimizeButtonHint, true);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  Menu = new QMenuBar(this);
  outer->setMenuBar(Menu);

  // Adds the new menu under parentMenu, or straight to the menu bar when parentMenu is null.
  auto menu = [&](QMenu* parentMenu, const char* name, const QString& caption) {
    auto* m = new QMenu(caption, this);
    m->setObjectName(QString::fromLatin1(name));
    if (parentMenu)
      parentMenu->addMenu(m);
    else
      Menu->addMenu(m);
    return m;
  };
  // The handler may be a member pointer or a lambda; an empty key sequence leaves the action
  // without a shortcut.
  auto item = [&](QMenu* m, const char* name, const QString& caption, auto handler,
                  QKeySequence key = QKeySequence()) {
    auto* a = new QAction(caption, this);
    a->setObjectName(QString::fromLatin1(name));
    if (!key.isEmpty()) a->setShortcut(key);
    m->addAction(a);
    connect(a, &QAction::triggered, this, handler);
    return a;
  };
  // The colour, rot and size helpers bind an operation code into ToolDialogCommand,
  // GeometryCommand or SizeCommand respectively; the number passed is that command's code, not a
  // menu position.
  auto colour = [&](QMenu* m, const char* name, const QString& caption, int code) {
    return item(m, name, caption, [this, code] { ToolDialogCommand(code); });
  };
  auto rot = [&](QMenu* m, const char* name, const QString& caption, int code) {
    return item(m, name, caption, [this, code] { GeometryCommand(code); });
  };
  auto size = [&](QMenu* m, const char* name, const QString& caption, int code) {
    return item(m, name, caption, [this, code] { SizeCommand(code); });
  };

  N1 = menu(nullptr, "N1", QStringLiteral("Фл"));
  N23 = item(N1, "N23", QStringLiteral("Отк"), &TFormEd::OpenCommand, QKeySequence(Qt::CTRL | Qt::Key_O));
  N24 = item(N1, "N24", QStringLiteral("Сохр как"), &TFormEd::SaveAsCommand,
             QKeySequence(Qt::CTRL | Qt::Key_S));
  N1->addSeparator();
  N26 = item(N1, "N26", QStringLiteral("Коп"), &TFormEd::CopyCommand, QKeySequence(Qt::CTRL | Qt::Key_C));
  N27 = item(N1, "N27", QStringLiteral("Вст"), &TFormEd::PasteCommand, QKeySequence(Qt::CTRL | Qt::Key_V));
  N2702 = colour(N1, "N2702", QStringLiteral("Вст+"), 17);
  N2703 = colour(N1, "N2703", QStringLiteral("Кол+"), 25);
  N2701 = item(N1, "N2701", QStringLiteral("Прин"), &TFormEd::PrintCommand);
  // Hidden when printing is not installed; UpdateCommands re-checks this every time it runs.
  N2701->setVisible(PrintingInstalled());
  N1->addSeparator();
  N301 = colour(N1, "N301", QStringLiteral("Нов"), 23);
  N30 = item(N1, "N30", QStringLiteral("Закр"), &TFormEd::DropPicture);
  N8 = item(N1, "N8", QStringLiteral("Зак"), [this] { close(); });
  // Refreshing on aboutToShow picks up clipboard changes made since the last update, for example
  // before the paste items are shown.
  connect(N1, &QMenu::aboutToShow, this, &TFormEd::UpdateCommands);

  QMenu* edit = menu(nullptr, "N2", QStringLiteral("Ред"));
  NUndo = item(edit, "NUndo", QString(), &TFormEd::Undo, QKeySequence(Qt::CTRL | Qt::Key_Z));
  NRedo = item(edit, "NRedo", QString(), &TFormEd::Redo, QKeySequence(Qt::CTRL | Qt::Key_Y));
  NUndo->setIcon(ThemeIcon({"edit-undo"}, QStyle::SP_ArrowBack));
  NRedo->setIcon(ThemeIcon({"edit-redo"}, QStyle::SP_ArrowForward));
  // The captions were created empty and receive arrow-plus-shortcut texts here, after the icons.
  NUndo->setText(QStringLiteral("← Ctrl+Z"));
  NRedo->setText(QStringLiteral("→ Ctrl+Y"));

  QMenu* geometry = menu(nullptr, "N5", QStringLiteral("Геом"));
  Nrot = rot(geometry, "Nrot", QStringLiteral("Пов вл"), 1);
  N902 = rot(geometry, "N902", QStringLiteral("Пов вп"), 2);
  N1801 = rot(geometry, "N1801", QStringLiteral("Пов"), 3);
  N903 = colour(geometry, "N903", QStringLiteral("ПовX"), 9);
  N6 = rot(geometry, "N6", QStringLiteral("Гор отр"), 4);
  N7 = rot(geometry, "N7", QStringLiteral("Верт отр"), 5);
  N32 = rot(geometry, "N32", QStringLiteral("Выр"), 6);
  N904 = rot(geometry, "N904", QStringLiteral("Очист"), 7);
  // Lossless turns of the JPEG file itself, offered while the editor holds it unmodified.
  NLossless = menu(geometry, "NLossless", LangQ(1971));
  const char* const losslessNames[] = {"NLossLeft", "NLossRight", "NLoss180", "NLossMirrorH", "NLossMirrorV",
                                       "NLossCrop"};
  for (int turn = 0; turn < 6; ++turn)
    item(NLossless, losslessNames[turn], LangQ(1972 + turn), [this, turn] { LosslessCommand(turn); });
  geometry->addSeparator();
  N9 = size(geometry, "N9", QStringLiteral("Пр разм"), 1);
  N10 = size(geometry, "N10", QStringLiteral("Дис"), 2);
  N11 = size(geometry, "N11", QStringLiteral("Проп"), 3);
  N21 = size(geometry, "N21", QStringLiteral("Ум2"), 4);
  N22 = size(geometry, "N22", QStringLiteral("Ув2"), 5);
  N2201 = colour(geometry, "N2201", QStringLiteral("Борд"), 18);

  QMenu* colours = menu(nullptr, "N3", QStringLiteral("Цв"));
  N12 = colour(colours, "N12", QStringLiteral("Инв"), 1);
  N13 = colour(colours, "N13", QStringLiteral("Чер-бел"), 2);
  N14 = colour(colours, "N14", QStringLiteral("Ярк"), 3);
  N1401 = colour(colours, "N1401", QStringLiteral("Гам"), 10);
  N1405 = colour(colours, "N1405", QStringLiteral("Конт"), 22);
  N1402 = colour(colours, "N1402", QStringLiteral("Конт2"), 11);
  N15 = colour(colours, "N15", QStringLiteral("Насщ"), 4);
  N16 = colour(colours, "N16", QStringLiteral("Кн цв"), 5);
  N31 = colour(colours, "N31", QStringLiteral("Лин кн"), 6);
  N1404 = colour(colours, "N1404", QStringLiteral("cmy"), 13);
  N1403 = colour(colours, "N1403", QStringLiteral("hsl"), 12);
  N17 = colour(colours, "N17", QStringLiteral("Мик кн"), 50);

  QMenu* filters = menu(nullptr, "N4", QStringLiteral("Флтр"));
  N33 = menu(filters, "N33", QStringLiteral("Шум"));
  N34 = colour(N33, "N34", QStringLiteral("Rnd"), 7);
  N35 = colour(N33, "N35", QStringLiteral("Dif"), 8);
  N36 = colour(N33, "N36", QStringLiteral("Mos"), 16);
  N18 = item(filters, "N18", QStringLiteral("Нал флтр"), &TFormEd::MatrixFilterCommand);
  N20 = item(filters, "N20", QStringLiteral("Ред флтр"), &TFormEd::MatrixEditorCommand);
  filters->addSeparator();
  N1430 = colour(filters, "N1430", QStringLiteral("Разв"), 14);
  N1435 = colour(filters, "N1435", QStringLiteral("Растр"), 24);
  N1434 = colour(filters, "N1434", QStringLiteral("Тр"), 21);
  N1431 = colour(filters, "N1431", QStringLiteral("Рам"), 15);
  N1433 = colour(filters, "N1433", QStringLiteral("Тень"), 20);
  N1432 = colour(filters, "N1432", QStringLiteral("Гр"), 19);

  // The left tool column and the box.
  auto* body = new QHBoxLayout();
  body->setContentsMargins(0, 0, 0, 0);
  body->setSpacing(0);
  outer->addLayout(body, 1);
  auto* column = new QWidget(this);
  column->setObjectName(QStringLiteral("Panel1"));
  auto* grid = new QGridLayout(column);
  grid->setContentsMargins(2, 2, 2, 2);
  grid->setSpacing(1);
  body->addWidget(column);
  // Buttons fill the grid two per row: cell 5 lands at row 2, column 1.
  int cell = 0;
  auto button = [&](const char* name, QIcon icon, auto handler, bool checkable = false) {
    auto* b = new QToolButton(column);
    b->setObjectName(QString::fromLatin1(name));
    b->setIcon(icon);
    b->setAutoRaise(true);
    b->setCheckable(checkable);
    b->setIconSize(QSize(20, 20));
    grid->addWidget(b, cell / 2, cell % 2);
    ++cell;
    connect(b, &QToolButton::clicked, this, handler);
    return b;
  };
  SpBf1 = button("SpBf1", ThemeIcon({"document-open"}, QStyle::SP_DialogOpenButton), &TFormEd::OpenCommand);
  SpBf2 =
      button("SpBf2", ThemeIcon({"document-save-as"}, QStyle::SP_DialogSaveButton), &TFormEd::SaveAsCommand);
  SpBclip1 =
      button("SpBclip1", ThemeIcon({"edit-copy"}, QStyle::SP_FileDialogDetailedView), &TFormEd::CopyCommand);
  SpBclip2 =
      button("SpBclip2", ThemeIcon({"edit-paste"}, QStyle::SP_FileDialogListView), &TFormEd::PasteCommand);
  SpBUndo = button("SpBUndo", ThemeIcon({"edit-undo"}, QStyle::SP_ArrowBack), &TFormEd::Undo);
  SpBRedo = button("SpBRedo", ThemeIcon({"edit-redo"}, QStyle::SP_ArrowForward), &TFormEd::Redo);
  // The three checkable fit buttons are not exclusive by themselves; UpdateCommands sets SpB8,
  // SpB9 and SpB10 checked for fit modes 2, 1 and 0 after every ZoomCommand.
  SpB8 = button(
      "SpB8", ThemeIcon({"zoom-fit-best"}, QStyle::SP_TitleBarMaxButton), [this] { ZoomCommand(2); }, true);
  SpB9 = button(
      "SpB9", ThemeIcon({"zoom-fit-width"}, QStyle::SP_ToolBarHorizontalExtensionButton),
      [this] { ZoomCommand(1); }, true);
  SpB10 = button(
      "SpB10", ThemeIcon({"zoom-original"}, QStyle::SP_TitleBarNormalButton), [this] { ZoomCommand(3); },
      true);
  SpB1 = button("SpB1", ThemeIcon({"zoom-out"}, QStyle::SP_ArrowDown), [this] { ZoomCommand(4); });
  SpB2 = button("SpB2", ThemeIcon({"zoom-in"}, QStyle::SP_ArrowUp), [this] { ZoomCommand(5); });
  SpB3 =
      button("SpB3", ThemeIcon({"zoom-original"}, QStyle::SP_DialogResetButton), [this] { ZoomCommand(6); });
  // The cursor-mode buttons SpSel4, SpSel1 and SpSel2 mirror cursor modes 0, 1 and 2; mode 0 is
  // the pen handled in eventFilter.
  SpSel4 = button(
      "SpSel4", ThemeIcon({"draw-freehand", "document-edit"}, QStyle::SP_DialogApplyButton),
      [this] { ZoomCommand(7); }, true);
  SpSel1 = button(
      "SpSel1", ThemeIcon({"transform-move", "input-mouse"}, QStyle::SP_DirHomeIcon),
      [this] { ZoomCommand(8); }, true);
  SpSel2 = button(
      "SpSel2", ThemeIcon({"edit-select", "select-rectangular"}, QStyle::SP_FileDialogContentsView),
      [this] { ZoomCommand(9); }, true);
  SpSel3 = button("SpSel3", ThemeIcon({"edit-select-none", "edit-clear"}, QStyle::SP_DialogDiscardButton),
                  [this] { ZoomCommand(10); });
  SpB5 = button("SpB5", ThemeIcon({"folder-pictures"}, QStyle::SP_DirIcon), [this] { ShowCollection(); });
  SpB7 = button("SpB7", ThemeIcon({"go-previous"}, QStyle::SP_ArrowLeft), [this] { TakeFromCollection(); });
  SpB6 = button("SpB6", ThemeIcon({"list-add"}, QStyle::SP_FileDialogNewFolder), [this] { AddToCollectionCommand(); });
  SpB4 = button("SpB4", ThemeIcon({"view-refresh"}, QStyle::SP_BrowserReload), [this] { ReplaceInCollection(); });
  // The swatch showing DrawColour; the event filter turns a mouse release on it into
  // ChooseDrawColour.
  PClr = new QFrame(column);
  PClr->setObjectName(QStringLiteral("PClr"));
  PClr->setFixedHeight(28);
  PClr->setCursor(Qt::PointingHandCursor);
  PClr->installEventFilter(this);
  // Placed below the last button row: with 20 buttons, cell is 20, so the swatch goes to row 11,
  // the zoom label to row 12, and row 13 takes the spare height.
  grid->addWidget(PClr, cell / 2 + 1, 0, 1, 2);
  Lab1 = new QLabel(column);
  Lab1->setObjectName(QStringLiteral("Lab1"));
  Lab1->setAlignment(Qt::AlignCenter);
  grid->addWidget(Lab1, cell / 2 + 2, 0, 1, 2);
  grid->setRowStretch(cell / 2 + 3, 1);

  Img = new TSavScrollBox(this);
  Img->setObjectName(QStringLiteral("Img"));
  body->addWidget(Img, 1);
  Img->SetCursorMode(1);
  // The viewport filter is how pen strokes and the eyedropper receive mouse events.
  Img->viewport()->installEventFilter(this);
  // The selection affects the caption (its rectangle) and SpSel3's enabled state, so both are
  // refreshed.
  Img->OnSelChange = [this](TSavScrollBox&) {
    UpdateTitle();
    UpdateCommands();
  };
  Img->OnLayout = [this](TSavScrollBox&) { UpdateTitle(); };

  // Keeps the paste commands' enabled state in step with clipboard changes.
  PBClipB = new TPBClipBoard(this);
  PBClipB->OnChange = [this] { UpdateCommands(); };

  SpSel1->setChecked(true);
  Img->SetFitMode(0);
  SpB10->setChecked(true);
  resize(760, 540);
  ShowDrawColour();
  UpdateTitle();
  UpdateCommands();
}

TFormEd::~TFormEd() { ReleasePicture(); }

// The four tool dialogs are created on first use and parented to the editor, so Qt deletes them
// with it.
TFormRGB* TFormEd::RgbDialog() {
  if (!rgb_) rgb_ = new TFormRGB(this);
  return rgb_;
}
TFormClrPrc* TFormEd::ColourProcessDialog() {
  if (!clrPrc_) clrPrc_ = new TFormClrPrc(this);
  return clrPrc_;
}
TFormMix* TFormEd::MixDialog() {
  if (!mix_) mix_ = new TFormMix(this);
  return mix_;
}
TFormRsz* TFormEd::ResizeDialog() {
  if (!rsz_) rsz_ = new TFormRsz(this);
  return rsz_;
}

void TFormEd::Execute() { exec(); }

// Both the first show and each later reactivation run Activate, so language, background and the
// pending file are re-applied whenever the window returns to the front.
void TFormEd::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  Activate();
}

void TFormEd::changeEvent(QEvent* event) {
  QDialog::changeEvent(event);
  if (event->type() == QEvent::ActivationChange && isActiveWindow()) Activate();
}

void TFormEd::Activate() {
  ApplyLanguageToForm(this);
  // Clearing the cached caption makes the next UpdateTitle call setWindowTitle even if the
  // computed text equals the old one.
  title_.clear();  // the language lines may have set a caption of their own
  Img->SetBackgr(Settings().BackColour);
  if (!PendingFileName.isEmpty()) {
    // The pending name is taken and cleared before loading, so a later Activate does not load the
    // same file again.
    const QString name = PendingFileName;
    PendingFileName.clear();
    openredimg(name);
  }
  // Passes the current file name on to the result window.
  if (!EditorFileName.isEmpty()) ResultWindow().FileName = EditorFileName;
  UpdateTitle();
  UpdateCommands();
}

// The box is frozen and cleared before the buffer is freed; the buffer is then reset to empty so
// that present_, Empty() and the box agree.
void TFormEd::ReleasePicture() {
  Img->Freeze();
  Img->ClearPicture();
  FreePixelBuffer(picture_);
  picture_ = TPixelBuffer{};
  present_ = false;
}

// Takes ownership of picture. The old buffer is freed only when its pixel pointer differs, so
// passing the buffer already held does not free it. Marks the picture modified; a reset of the
// zoom also drops the selection.
void TFormEd::ShowPicture(const TPixelBuffer& picture, bool resetZoom) {
  Img->Freeze();
  if (picture_.Pixels != picture.Pixels) FreePixelBuffer(picture_);
  picture_ = picture;
  modified_ = true;  // openredimg clears it for a picture that is the file's
  present_ = !picture_.Empty();
  if (resetZoom) {
    Img->SetZoom(0);
    Img->ClearSelection();
  }
  if (present_)
    Img->SetPicture(picture_, resetZoom);
  else
    Img->ClearPicture();
  UpdateTitle();
  UpdateCommands();
}

// Only a present picture is recorded, together with the file name, so Undo can restore both. The
// old buffer itself is released by ShowPicture.
void TFormEd::ReplacePicture(const TPixelBuffer& picture, bool resetZoom, bool cancelSelection) {
  if (present_) history_.Record(picture_, EditorFileName.toStdString());
  if (cancelSelection) Img->ClearSelection();
  ShowPicture(picture, resetZoom);
}

// Empty results are ignored without a history entry. Otherwise the old picture is recorded, result
// is copied into picture_ at (x, y) keeping the picture's size, and then result is freed.
void TFormEd::PasteResult(const TPixelBuffer& result, int32_t x, int32_t y) {
  if (result.Empty()) return;
  history_.Record(picture_, EditorFileName.toStdString());
  modified_ = true;
  CopyRect(result, x, y, picture_, int32_t(result.Height), int32_t(result.Width), 0, 0);
  TPixelBuffer r = result;
  FreePixelBuffer(r);
  Img->SetPicture(picture_, false);
  Img->Redraw();
  UpdateTitle();
  UpdateCommands();
}

// Gate for the commands that need a picture: beeps and refuses when none is loaded.
bool TFormEd::NeedPicture() {
  if (present_) return true;
  platform::Beep();
  return false;
}

// No picture gives an empty rectangle; no selection gives the whole picture, for example (0, 0,
// 640, 480) for a 640 x 480 picture.
QRect TFormEd::SelectionRect() const {
  if (!present_) return QRect();
  if (!Img->Selected()) return QRect(0, 0, int(picture_.Width), int(picture_.Height));
  int x = 0, y = 0, w = 0, h = 0;
  Img->SelectionRect(x, y, w, h);
  return QRect(x, y, w, h);
}

// The caption is set only when its text changes; the label shows the zoom text only while a
// picture is present.
void TFormEd::UpdateTitle() {
  const QRect r = SelectionRect();
  const QString title =
      QString::fromStdString(EditorTitle(LangQ(750).toStdString(), present_, picture_.Width, picture_.Height,
                                         present_ && Img->Selected(), r.x(), r.y(), r.width(), r.height()));
  if (title != title_) {
    title_ = title;
    setWindowTitle(title);
  }
  Lab1->setText(present_ ? Img->ZoomText() : QString());
}

void TFormEd::UpdateCommands() {
  // Every listed action depends only on a picture being present; New, Open, Close window and the
  // filter editor stay enabled without one.
  for (QAction* a :
       {N24,   N26,   N2701, N2703, N30, N902, N903,  N904,  N1801, N6,    N7,    N9,    N10,   N11,
        N21,   N22,   N2201, N32,   N12, N13,  N14,   N15,   N16,   N17,   N31,   N1401, N1402, N1403,
        N1404, N1405, N34,   N35,   N36, N18,  N1430, N1431, N1432, N1433, N1434, N1435, Nrot})
    a->setEnabled(present_);
  N2701->setVisible(PrintingInstalled());
  N33->menuAction()->setEnabled(present_);
  // Lossless turns work on the file's bytes, so they are offered only for a JPEG that passed the
  // check and has not been changed since loading.
  NLossless->menuAction()->setEnabled(present_ && losslessJpeg_ && !modified_);
  // A missing clipboard counts as no image. Plain paste needs only an image, while paste-onto
  // (N2702) also needs a picture.
  const QMimeData* data = QGuiApplication::clipboard() ? QGuiApplication::clipboard()->mimeData() : nullptr;
  const bool clip = data && data->hasImage();
  N27->setEnabled(clip);
  N2702->setEnabled(clip && present_);
  SpBclip2->setEnabled(clip);
  for (QToolButton* b : {SpBf2, SpBclip1, SpB1, SpB2, SpB3}) b->setEnabled(present_);
  SpSel3->setEnabled(present_ && Img->Selected());
  NUndo->setEnabled(history_.CanUndo());
  NRedo->setEnabled(history_.CanRedo());
  SpBUndo->setEnabled(history_.CanUndo());
  SpBRedo->setEnabled(history_.CanRedo());
  const int fit = Img->FitMode();
  SpB8->setChecked(fit == 2);
  SpB9->setChecked(fit == 1);
  SpB10->setChecked(fit == 0);
  const int cursor = Img->CursorMode();
  SpSel4->setChecked(cursor == 0);
  SpSel1->setChecked(cursor == 1);
  SpSel2->setChecked(cursor == 2);
}

// Zoom steps stop at the limits: with a zoom of 39, zoom-in (tag 5) does nothing, and zoom-out
// (tag 4) stops below -38.
void TFormEd::ZoomCommand(int tag) {
  if (tag == 4 && Img->Zoom() < -38) return;
  if (tag == 5 && Img->Zoom() > 38) return;
  Img->Command(tag);
  // Pen mode (0) gets a crosshair; for other modes the cursor is unset again, leaving the
  // viewport's default.
  Img->viewport()->setCursor(Img->CursorMode() == 0 ? Qt::CrossCursor : Qt::ArrowCursor);
  if (Img->CursorMode() != 0) Img->viewport()->unsetCursor();
  UpdateTitle();
  UpdateCommands();
}

void TFormEd::openredimg(const QString& fileName) {
  TPixelBuffer loaded;
  EditorFileName = fileName;
  // A failed or empty load is replaced by ErrorPicture's picture; the method returns only if that
  // fails too.
  if (!LoadPicture(fileName.toStdString(), loaded) || loaded.Empty()) {
    FreePixelBuffer(loaded);
    if (!ErrorPicture(loaded)) return;
  }
  ReplacePicture(loaded, true, true);
  ResultWindow().FileName = EditorFileName;
  // ReplacePicture marked the picture modified; it is cleared because the picture now matches its
  // file.
  modified_ = false;
  losslessJpeg_ = false;
  // The whole file is read to check whether lossless turns are possible, but only after a clean
  // load of a file typed as JPEG.
  if (LastPictureInfo().Error == TLoadError::None && PictureTypeIndex(fileName.toStdString()) == kJpegType) {
    QFile file(fileName);
    if (file.open(QIODevice::ReadOnly)) {
      const QByteArray bytes = file.readAll();
      losslessJpeg_ = CanTurnLosslessly(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    }
  }
  UpdateCommands();
}

// Works on the file, not on picture_: it reads the bytes, turns them in memory, writes them back,
// and reloads. The reload goes through ReplacePicture, so the turn can be undone like any other
// change.
void TFormEd::LosslessCommand(int turn) {
  if (!present_ || modified_ || !losslessJpeg_) return;
  const QRect selection = SelectionRect();
  // Crop needs a selection, since SelectionRect would otherwise give the whole picture.
  if (turn == static_cast<int>(TLosslessTurn::Crop) && !Img->Selected()) {
    platform::Beep();
    return;
  }
  QFile file(EditorFileName);
  std::vector<uint8_t> turned;
  std::string error = "cannot read the file";
  bool done = false;
  if (file.open(QIODevice::ReadOnly)) {
    const QByteArray bytes = file.readAll();
    file.close();
    done = TurnJpegLosslessly(std::vector<uint8_t>(bytes.begin(), bytes.end()), static_cast<TLosslessTurn>(turn),
                              turned, error, selection.x(), selection.y(), selection.width(), selection.height());
  }
  // The file is replaced only by a complete new one.
  if (done && !platform::WriteFileReplacing(EditorFileName.toStdString(), turned.data(), turned.size())) {
    done = false;
    error = "cannot write the file";
  }
  if (!done) {
    ShowMessageBox(LangQ(15), LangQ(1978) + QStringLiteral(" ") + QString::fromStdString(error),
                   platform::MB_OK | platform::MB_ICONERROR);
    return;
  }
  // The cached decode of the old bytes is dropped so that openredimg reads the new file.
  PictureCache().Remove(EditorFileName.toStdString());
  openredimg(EditorFileName);
}

void TFormEd::OpenCommand() {
  std::vector<std::string> files;
  // Only the first chosen file is opened.
  if (OpenPictureFiles(this, false, files) && !files.empty()) openredimg(QString::fromStdString(files.front()));
}

void TFormEd::SaveAsCommand() {
  if (!NeedPicture()) return;
  // Only the base name is offered to the save dialog, or a default name when the picture has no
  // file.
  const QString name = EditorFileName.isEmpty() ? DefaultFileName() : EditorFileName;
  SavePictureAs(this, picture_, QFileInfo(name).fileName().toStdString());
}

// The copy is exactly SelectionRect's size: the whole picture without a selection. The caller owns
// and frees part.
bool TFormEd::SelectedPart(TPixelBuffer& part) {
  const QRect r = SelectionRect();
  if (!AllocPixelBuffer(part, uint32_t(r.width()), uint32_t(r.height()), 8)) {
    ShowMessageBox(LangQ(15), LangQ(504), platform::MB_OK | platform::MB_ICONERROR);
    return false;
  }
  CopyRect(picture_, 0, 0, part, r.height(), r.width(), r.y(), r.x());
  return true;
}

bool TFormEd::ChooseOverlaySource(bool& fromCollection) {
  fromCollection = false;
  // An empty collection leaves only files, so no menu is shown and the answer is "from file".
  if (CollCount() == 0) return true;  // nothing to choose from but files
  // The two sources, named by the hints of the open command and of the collection button.
  QMenu menu(this);
  // The open action's status tip is used when it is set; otherwise its text is used.
  QAction* file = menu.addAction(N23->icon(), N23->statusTip().isEmpty() ? N23->text() : N23->statusTip());
  QAction* collection = menu.addAction(SpB7->icon(), SpB7->toolTip());
  file->setObjectName(QStringLiteral("FromFile"));
  collection->setObjectName(QStringLiteral("FromCollection"));
  QAction* chosen = menu.exec(QCursor::pos());
  // Closing the popup without a choice cancels the whole paste.
  if (!chosen) return false;
  fromCollection = chosen == collection;
  return true;
}

void TFormEd::ShowCollection() {
  // The background setting is re-read and the box redrawn after the collection window call.
  OpenCollectionWindow();
  Img->SetBackgr(Settings().BackColour);
  Img->Redraw();
}

void TFormEd::TakeFromCollection() {
  TPixelBuffer picture;
  std::string name;
  // The chosen picture's name becomes the file name. ShowPicture leaves it marked modified, so
  // lossless turns stay disabled.
  if (!ChoosePicture(this, true, picture, name)) return;
  EditorFileName = QString::fromStdString(name);
  ReplacePicture(picture, true, true);
  ResultWindow().FileName = EditorFileName;
}

void TFormEd::AddToCollectionCommand() {
  if (!NeedPicture()) return;
  TPixelBuffer part;
  if (!SelectedPart(part)) return;
  // The selection is stored under a copy name derived from the current file name.
  AddPictureToCollection(part, true, QString::fromStdString(NextCopyName(EditorFileName.toStdString())));
  FreePixelBuffer(part);
}

void TFormEd::ReplaceInCollection() {
  // Not available while the collection window is open; entries are picked from 1, and a smaller
  // answer means nothing was chosen.
  if (!NeedPicture() || CollectionWindowOpen()) return;
  TPixelBuffer part;
  if (!SelectedPart(part)) return;
  const int n = PickFromCollection();
  if (n >= 1) ReplaceCollEntryWithPicture(n, part);
  FreePixelBuffer(part);
}

// The clipboard gets a 24-bit image of the selection or of the whole picture; conversion failure
// and a missing clipboard share one error message.
void TFormEd::CopyCommand() {
  if (!NeedPicture()) return;
  TPixelBuffer part;
  if (!SelectedPart(part)) return;
  QImage image;
  BufferToBitmap24(part, image);
  FreePixelBuffer(part);
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (image.isNull() || !clipboard) {
    ShowMessageBox(LangQ(15), LangQ(504), platform::MB_OK | platform::MB_ICONERROR);
    return;
  }
  clipboard->setImage(image);
}

void TFormEd::PrintCommand() {
  // Skipped while printing is busy; a failed allocation returns silently here, unlike in
  // SelectedPart.
  if (!present_ || PrintingBusy()) return;
  const QRect r = SelectionRect();
  TPixelBuffer part;
  if (!AllocPixelBuffer(part, uint32_t(r.width()), uint32_t(r.height()), 8)) return;
  CopyRect(picture_, 0, 0, part, r.height(), r.width(), r.y(), r.x());
  // The editor is hidden during printing and shown again afterwards.
  hide();
  PrintPictureBuffer(this, part, EditorFileName);
  show();
  FreePixelBuffer(part);
}

void TFormEd::PasteCommand() {
  TPixelBuffer pasted;
  if (!PasteFromClipboard(pasted) || pasted.Empty()) {
    FreePixelBuffer(pasted);
    return;
  }
  // A pasted picture gets the name "clipboard", which also goes to the result window and to the
  // history.
  EditorFileName = QStringLiteral("clipboard");
  ReplacePicture(pasted, true, true);
  ResultWindow().FileName = EditorFileName;
}

// The picture is recorded before release, so Undo can bring it back; Undo then starts from an
// empty current picture.
void TFormEd::DropPicture() {
  if (!NeedPicture()) return;
  history_.Record(picture_, EditorFileName.toStdString());
  ReleasePicture();
  UpdateTitle();
  UpdateCommands();
}

void TFormEd::GeometryCommand(int code) {
  if (!NeedPicture()) return;
  // Left and right turns swap width and height, so they always act on the whole picture and
  // replace it. Codes 3 to 5 act in place on the selection.
  if (code == 1 || code == 2) Img->ClearSelection();
  const QRect r = SelectionRect();
  const int32_t x = r.x(), y = r.y(), w = r.width(), h = r.height();
  TPixelBuffer result;
  switch (code) {
    case 1:
    case 2:
      if ((code == 1 ? RotateLeft : RotateRight)(x, y, w, h, picture_, result))
        ReplacePicture(result, false, true);
      break;
    case 3:
    case 4:
    case 5: {
      const auto op = code == 3 ? Rotate180 : code == 4 ? MirrorHorizontal : MirrorVertical;
      if (op(x, y, w, h, picture_, result)) PasteResult(result, x, y);
      break;
    }
    // Code 6 keeps just the selected rectangle as the new picture; code 7 fills the rectangle with
    // DrawColour.
    case 6:
      if (AllocPixelBuffer(result, uint32_t(w), uint32_t(h), 10)) {
        CopyRectToMemory(picture_, x, y, result.Pixels, h, w);
        ReplacePicture(result, false, true);
      }
      break;
    case 7:
      if (AllocPixelBuffer(result, uint32_t(w), uint32_t(h), 10)) {
        FillRect(0, 0, w, result, DrawColour, h);
        PasteResult(result, x, y);
      }
      break;
  }
  UpdateTitle();
  UpdateCommands();
}

void TFormEd::SizeCommand(int code) {
  if (!NeedPicture()) return;
  TPixelBuffer result;
  bool ok = false;
  const int32_t w = int32_t(picture_.Width), h = int32_t(picture_.Height);
  // Codes 1 to 3 are resize dialog modes, and a cancelled dialog only redraws. Code 4 halves both
  // sides, and code 5 doubles them.
  if (code >= 1 && code <= 3) {
    ok = ResizeDialog()->RunMode(code, picture_, result);
    if (!ok) {
      Img->Redraw();
      return;
    }
  } else if (code == 4) {
    ok = ShrinkByFactors(0, 0, w, h, picture_, 2, 2, result);
  } else if (code == 5) {
    // The doubled size is computed in 64 bits before the check, so a 40000 x 30000 picture is
    // tested as 80000 x 60000 without overflow.
    ok = PictureSizeAllowed(int64_t{w} * 2, int64_t{h} * 2) && DoubleBuffer(0, 0, w, h, picture_, result);
  }
  // The zoom is kept and the selection dropped.
  if (ok) ReplacePicture(result, false, true);
}

void TFormEd::ToolDialogCommand(int code) {
  // Code 23 (New) is the only code allowed without a picture.
  const bool creating = code == 23;
  if (!creating && !NeedPicture()) return;
  bool createdHere = false;
  if (creating && !present_) {
    // "Нов" without a picture starts from a 10 x 10 white one, selected whole.
    TPixelBuffer blank;
    if (!NewPicture(10, 10, 0xFFFFFF, blank)) return;
    ShowPicture(blank, true);
    createdHere = true;
  }
  const QRect r = SelectionRect();
  const int32_t x = r.x(), y = r.y(), w = r.width(), h = r.height();
  TPixelBuffer result;
  TPixelBuffer overlay;
  bool accepted = false;
  // Routing: codes 1 and 2 use the colour process dialog, code 50 uses the mix dialog, and codes 3
  // to 25 use the RGB dialog with mode code - 2, so code 17 is mode 15.
  if (code == 1 || code == 2) {
    accepted = ColourProcessDialog()->RunMode(code, picture_, x, y, w, h, result);
  } else if (code == 50) {
    accepted = MixDialog()->Run(picture_, x, y, w, h, result);
  } else if (code >= 3 && code <= 25) {
    // Code 17 takes its overlay from the clipboard, and code 25 from a file or the collection;
    // without an overlay the command stops before any dialog.
    if (code == 17 || code == 25) {
      bool have = false;
      bool fromCollection = false;
      if (code == 17) {
        have = PasteFromClipboard(overlay) && !overlay.Empty();
      } else {
        std::string name;
        have = ChooseOverlaySource(fromCollection) && ChoosePicture(this, fromCollection, overlay, name);
      }
      if (!have) {
        FreePixelBuffer(overlay);
        return;
      }
      RgbDialog()->SetOverlay(&overlay);
    }
    accepted = RgbDialog()->RunMode(code - 2, ToolModeTextNumber(code), picture_, x, y, w, h, result);
  }
  // The overlay is freed whether or not the dialog was accepted.
  FreePixelBuffer(overlay);
  if (!accepted) {
    // A cancelled New that made its own blank picture removes it again, leaving the editor without
    // a picture as before.
    if (createdHere) {
      ReleasePicture();
      UpdateTitle();
      UpdateCommands();
    }
    Img->Redraw();
    return;
  }
  if (createdHere) {
    // The blank picture only served the dialog; the new picture replaces nothing worth undoing.
    ShowPicture(result, true);
    return;
  }
  // Whole-picture results replace the picture, and only New resets the zoom. Overlay results are
  // pasted at the origin; all others go to the selection's corner.
  if (ToolResultIsWhole(code)) {
    ReplacePicture(result, code == 23, true);
  } else if (code == 17 || code == 25) {
    PasteResult(result, 0, 0);
  } else {
    PasteResult(result, x, y);
  }
}

void TFormEd::MatrixFilterCommand() {
  if (!NeedPicture()) return;
  // Without the matrix filter the command only beeps.
  if (!MatrixFilterAvailable()) {
    platform::Beep();
    return;
  }
  const QRect r = SelectionRect();
  TPixelBuffer result;
  // The result replaces the picture, keeping both the zoom and the selection.
  if (RunMatrixFilter(this, picture_, r.x(), r.y(), r.width(), r.height(), result))
    ReplacePicture(result, false, false);
  else
    Img->Redraw();
}

void TFormEd::MatrixEditorCommand() { RunMatrixEditor(this, picture_, present_); }

// The history exchanges the current picture and name for the stored ones. picture_ is emptied
// first so that ShowPicture does not free the buffer just handed to the history. Without a
// picture, an empty buffer is handed over.
void TFormEd::Undo() {
  std::string name = EditorFileName.toStdString();
  TPixelBuffer current = present_ ? picture_ : TPixelBuffer{};
  Img->Freeze();
  if (!history_.Undo(current, name)) return;
  picture_ = TPixelBuffer{};
  EditorFileName = QString::fromStdString(name);
  Img->ClearSelection();
  ShowPicture(current, false);
}

void TFormEd::Redo() {
  std::string name = EditorFileName.toStdString();
  TPixelBuffer current = present_ ? picture_ : TPixelBuffer{};
  Img->Freeze();
  if (!history_.Redo(current, name)) return;
  picture_ = TPixelBuffer{};
  EditorFileName = QString::fromStdString(name);
  Img->ClearSelection();
  ShowPicture(current, false);
}

void TFormEd::ChooseDrawColour() {
  uint32_t colour = DrawColour;
  // DrawColour changes only when the chooser is accepted.
  if (ChooseColour(this, colour, true)) {
    DrawColour = colour;
    ShowDrawColour();
  }
}

// The low 24 bits are printed as six hex digits with zero padding: 0xFF becomes "0000ff".
void TFormEd::ShowDrawColour() {
  PClr->setStyleSheet(QStringLiteral("background-color: #%1; border: 1px solid #606060;")
                          .arg(DrawColour & 0xFFFFFF, 6, 16, QLatin1Char('0')));
}

// The full-screen flag and the saved normal bounds live in the editor between toggles.
void TFormEd::ToggleFullScreen() { ::ToggleFullScreen(this, fullScreen_, normalBounds_); }

// Alt+Enter toggles full screen and F1 opens help topic 5; any other key goes to QDialog, which
// keeps its usual Esc handling.
void TFormEd::keyPressEvent(QKeyEvent* event) {
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
      (event->modifiers() & Qt::AltModifier)) {
    ToggleFullScreen();
    return;
  }
  if (event->key() == Qt::Key_F1) {
    OpenHelpTopic(5);
    return;
  }
  QDialog::keyPressEvent(event);
}

void TFormEd::closeEvent(QCloseEvent* event) {
  // Full screen is left before closing, so the next opening does not start full screen.
  if (fullScreen_) ToggleFullScreen();
  QDialog::closeEvent(event);
}

// Window coordinates are converted to picture coordinates first. A left-button press records the
// picture once, so a whole stroke is undone in one step, and it marks the picture modified, which
// disables lossless turns.
void TFormEd::PenAt(const QPoint& client, Qt::MouseButtons buttons, bool start) {
  int x = client.x(), y = client.y();
  Img->ClientToPicture(x, y);
  if (start) {
    lastPen_ = QPoint(x, y);
    if (buttons & Qt::LeftButton) {
      history_.Record(picture_, EditorFileName.toStdString());
      modified_ = true;
      UpdateCommands();
    }
  }
  // The right button wins over the left: the eyedropper takes the pixel's low 24 bits, but only
  // inside the picture.
  if (buttons & Qt::RightButton) {
    if (x >= 0 && y >= 0 && x < int(picture_.Width) && y < int(picture_.Height)) {
      DrawColour = PixelRow(picture_, y)[x] & 0xFFFFFF;
      ShowDrawColour();
    }
  } else if (buttons & Qt::LeftButton) {
    // Draws from the previous point to this one and then moves the point; the first call of a
    // stroke draws from the press point to itself.
    DrawLine(lastPen_.x(), lastPen_.y(), x, picture_, DrawColour, y);
    Img->Redraw();
    lastPen_ = QPoint(x, y);
  }
}

bool TFormEd::eventFilter(QObject* watched, QEvent* event) {
  // A release on the swatch opens the colour chooser and is consumed.
  if (watched == PClr && event->type() == QEvent::MouseButtonRelease) {
    ChooseDrawColour();
    return true;
  }
  // Pen mode takes every press and move on the viewport while a picture is shown. Moves without a
  // button are swallowed too, and releases fall through to the box.
  if (watched == Img->viewport() && present_ && Img->CursorMode() == 0) {
    if (event->type() == QEvent::MouseButtonPress) {
      auto* me = static_cast<QMouseEvent*>(event);
      PenAt(me->position().toPoint(), me->buttons(), true);
      return true;
    }
    if (event->type() == QEvent::MouseMove) {
      auto* me = static_cast<QMouseEvent*>(event);
      if (me->buttons() & (Qt::LeftButton | Qt::RightButton))
        PenAt(me->position().toPoint(), me->buttons(), false);
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}
