/*
 * Lets the user load a source, a result and an optional background picture, edit a mesh over each
 * of the first two by dragging nodes, and run the morph through MorphRun. The slots in setup_ hold
 * the pictures and meshes. Img1 and Img2 show them, and current_ picks the visible one, whose mesh
 * the mouse and the mesh commands act on, with selected_ as the chosen node. A run goes through
 * CheckMorphRun, a folder check for file output, then MorphRun::Prepare. Frames then go either to
 * the viewer on request or through RunFrameLoop, with TFormMorpTs showing progress. Before any
 * slot picture is replaced or freed, the boxes showing it are frozen.
 */
#include "tools/morph/ui/morph_window.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

#include "browser/display_render.h"
#include "browser/ui/file_dialogs.h"
#include "browser/ui/viewer.h"
#include "editor/ui/colour_dialog.h"
#include "imaging/picture_io.h"
#include "imaging/picture_types.h"
#include "imaging/resample.h"
#include "platform/message_box.h"
#include "platform/system.h"
#include "services/settings.h"
#include "services/ui/collection_access.h"
#include "services/ui/display_box.h"
#include "services/ui/picture_dialogs.h"
#include "services/ui/radio_group.h"
#include "services/ui/window_services.h"
#include "tools/collection/collection.h"
#include "tools/collection/ui/collection_window.h"
#include "tools/morph/morph_frames.h"

namespace {

// Converts between the std::string used by the morph, settings and file code and Qt strings; Qt's
// fromStdString and toStdString treat the bytes as UTF-8.
QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }

// Colour of the mesh lines that touch the selected node in DrawMesh. In the header's 0x00RRGGBB
// order only the green byte is set.
constexpr uint32_t kGreen = 0x0000FF00;  // pixel order

// setRange comes before setValue so that the initial value is not clamped to QSpinBox's default
// 0..99 range.
QSpinBox* Spin(QWidget* parent, const char* name, int lo, int hi, int value) {
  auto* s = new QSpinBox(parent);
  s->setObjectName(QString::fromLatin1(name));
  s->setRange(lo, hi);
  s->setValue(value);
  return s;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Progress window

TFormMorpTs::TFormMorpTs(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("FormMorpTs"));
  setWindowTitle(LangQ(856));
  // The dialog must also be shown non-modally from FrameLoop, which keeps running its own event
  // loop while frames render.
  setWindowModality(Qt::ApplicationModal);  // nothing else takes input while a run goes on
  auto* layout = new QVBoxLayout(this);
  auto label = [&](const char* name) {
    auto* l = new QLabel(this);
    l->setObjectName(QString::fromLatin1(name));
    layout->addWidget(l);
    return l;
  };
  auto bar = [&](const char* name) {
    auto* b = new QProgressBar(this);
    b->setObjectName(QString::fromLatin1(name));
    b->setTextVisible(false);
    layout->addWidget(b);
    return b;
  };
  // The frame bar (ProgBar2) sits above the quad bar (ProgBar1); Lb3 shows the remaining-time text
  // that FrameLoop passes in.
  Lb2 = label("Lb2");
  ProgBar2 = bar("ProgBar2");
  Lb1 = label("Lb1");
  ProgBar1 = bar("ProgBar1");
  Lb3 = label("Lb3");
  But = new QPushButton(QStringLiteral("Стоп"), this);
  But->setObjectName(QStringLiteral("But"));
  layout->addWidget(But, 0, Qt::AlignHCenter);
  // The button only sets stop_. The frame loop reads it through StopRequested between its own
  // steps, so stopping takes effect at the next check and not at once.
  connect(But, &QPushButton::clicked, this, &TFormMorpTs::RequestStop);
  ApplyLanguageToForm(this);
  setMinimumWidth(320);
}

// Both counts are raised to at least 1, because a QProgressBar with range 0..0 shows a busy
// indicator instead of a value. Clearing stop_ and ended_ makes closeEvent and reject block
// closing again for the new run.
void TFormMorpTs::Prepare(int frames, int quads) {
  frames_ = std::max(1, frames);
  quads_ = std::max(1, quads);
  stop_ = false;
  ended_ = false;
  ProgBar2->setRange(0, frames_);
  ProgBar2->setValue(0);
  ProgBar1->setRange(0, quads_);
  ProgBar1->setValue(0);
  Lb1->clear();
  Lb2->clear();
  Lb3->clear();
}

// The frame bar shows completed frames, so frame k, which is only starting, sets it to k − 1; for
// example frame 1 of 12 shows 0. An empty remaining string leaves Lb3 blank instead of showing a
// bare prefix.
void TFormMorpTs::ShowFrame(int k, const QString& remaining) {
  ProgBar2->setValue(k - 1);
  Lb2->setText(LangPluralQ(591, k, frames_));
  Lb3->setText(remaining.isEmpty() ? QString() : LangQ(592) + remaining);
  ShowQuads(0);
}

// Only the bar value is clamped to 0..quads_; the label receives the raw count.
void TFormMorpTs::ShowQuads(int done) {
  ProgBar1->setValue(std::clamp(done, 0, quads_));
  Lb1->setText(LangPluralQ(593, done, quads_));
}

// Setting ended_ is what lets the dialog close normally after a run, and the frame bar is filled
// even when the loop stopped early.
void TFormMorpTs::Finish() {
  ended_ = true;
  ProgBar2->setValue(frames_);
}

void TFormMorpTs::RequestStop() { stop_ = true; }

// While a run is going on and no stop was requested, the window's close button is ignored, so the
// Stop button is the only way out.
void TFormMorpTs::closeEvent(QCloseEvent* event) {
  if (!stop_ && !ended_) {
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}

// Escape reaches reject(); it follows the same rule as closeEvent and does nothing during an
// unstopped run.
void TFormMorpTs::reject() {
  if (stop_ || ended_) QDialog::reject();
}

// ---------------------------------------------------------------------------------------------
// Morph window

TFormMorp& FormMorp() {
  // The window is created on first use and then reused, so loaded pictures, meshes and settings
  // stay in place between openings.
  static TFormMorp* form = new TFormMorp();
  return *form;
}

void OpenMorphWindow() { FormMorp().exec(); }

TFormMorp::TFormMorp(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("FormMorp"));
  setWindowFlag(Qt::WindowMaximizeButtonHint, true);
  setWindowFlag(Qt::WindowMinimizeButtonHint, true);
  setMinimumSize(500, 546);
  resize(900, 620);

  auto* outer = new QHBoxLayout(this);
  outer->setContentsMargins(2, 2, 2, 2);
  Page = new QTabWidget(this);
  Page->setObjectName(QStringLiteral("Page"));
  Page->setFixedWidth(250);
  outer->addWidget(Page);
  // Two boxes share the space, but only one is visible at a time. ShowPicture toggles them and
  // current_ records which one that is.
  Img1 = new TSavScrollBox(this);
  Img1->setObjectName(QStringLiteral("Img1"));
  Img2 = new TSavScrollBox(this);
  Img2->setObjectName(QStringLiteral("Img2"));
  outer->addWidget(Img1, 1);
  outer->addWidget(Img2, 1);
  Img2->hide();

  // The integer stored in the "tag" property is read back by the click handlers to choose a slot
  // or a box command.
  auto tool = [&](QWidget* parent, const char* name, int tag, QIcon icon) {
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setProperty("tag", tag);
    b->setIcon(icon);
    b->setAutoRaise(true);
    return b;
  };
  // autoDefault is turned off because push buttons in a QDialog otherwise become the default
  // button and would fire on Return. Alt+Return is kept for full screen in keyPressEvent.
  auto button = [&](QWidget* parent, const char* name, const QString& caption, int tag = 0) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setProperty("tag", tag);
    b->setAutoDefault(false);
    return b;
  };
  auto label = [&](QWidget* parent, const char* name) {
    auto* l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
  };
  auto radio = [&](QWidget* parent, const char* name, const QString& caption, const QStringList& items,
                   int index) {
    auto* r = new TRadioGroup(parent);
    r->setObjectName(QString::fromLatin1(name));
    r->setTitle(caption);
    r->SetItems(items);
    r->SetItemIndex(index);
    return r;
  };
  const QIcon openIcon = ThemeIcon({"document-open"}, QStyle::SP_DialogOpenButton);
  const QIcon collIcon = ThemeIcon({"view-list-icons", "folder-pictures"}, QStyle::SP_FileDialogContentsView);
  const QIcon saveIcon = ThemeIcon({"document-save"}, QStyle::SP_DialogSaveButton);

  // Setup page.
  TabSh1 = new QWidget(Page);
  TabSh1->setObjectName(QStringLiteral("TabSh1"));
  Page->addTab(TabSh1, QStringLiteral("Уст"));
  auto* g1 = new QGridLayout(TabSh1);
  g1->setContentsMargins(4, 4, 4, 4);
  // Tags 1, 2 and 4 select the source, the result and the background slot in LoadIntoSlot. The
  // first button of each pair opens a file, the second picks from the collection.
  SpB1 = tool(TabSh1, "SpB1", 1, openIcon);
  SpB2 = tool(TabSh1, "SpB2", 1, collIcon);
  Lab6 = label(TabSh1, "Lab6");
  SpB3 = tool(TabSh1, "SpB3", 2, openIcon);
  SpB4 = tool(TabSh1, "SpB4", 2, collIcon);
  Lab7 = label(TabSh1, "Lab7");
  SpB5 = tool(TabSh1, "SpB5", 4, openIcon);
  SpB6 = tool(TabSh1, "SpB6", 4, collIcon);
  g1->addWidget(SpB1, 0, 0);
  g1->addWidget(SpB2, 0, 1);
  g1->addWidget(Lab6, 0, 2);
  g1->addWidget(SpB3, 1, 0);
  g1->addWidget(SpB4, 1, 1);
  g1->addWidget(Lab7, 1, 2);
  g1->addWidget(SpB5, 2, 0);
  g1->addWidget(SpB6, 2, 1);
  // The item indices are read elsewhere. RdGr1 index 1 gives a deformation. RdGr4 index 1 gives
  // the search method and enables SpEd2. RdGr2 indices 0..3 are viewer, kept frames, collection
  // and files in Run and FrameLoop. RdGr3 index 1 draws the background picture.
  RdGr1 =
      radio(TabSh1, "RdGr1", QStringLiteral("Вид"), {QStringLiteral("Морф"), QStringLiteral("Морфодеф")}, 0);
  RdGr4 =
      radio(TabSh1, "RdGr4", QStringLiteral("Расчёт"), {QStringLiteral("MMX-FPU"), QStringLiteral("MMX")}, 0);
  RdGr2 = radio(
      TabSh1, "RdGr2", QStringLiteral("Вывод"),
      {QStringLiteral("Прос"), QStringLiteral("С пред"), QStringLiteral("В кол"), QStringLiteral("В фл")}, 1);
  RdGr3 =
      radio(TabSh1, "RdGr3", QStringLiteral("Фон"), {QStringLiteral("Фон цв"), QStringLiteral("Изобр")}, 0);
  g1->addWidget(RdGr1, 3, 0, 1, 3);
  g1->addWidget(RdGr4, 4, 0, 1, 3);
  g1->addWidget(RdGr2, 5, 0, 1, 3);
  g1->addWidget(RdGr3, 6, 0, 1, 3);
  // Panl has no click signal of its own; the event filter installed here turns a mouse press on it
  // into ChooseBackgroundColour.
  Panl = label(TabSh1, "Panl");
  Panl->setMinimumHeight(22);
  Panl->setCursor(Qt::PointingHandCursor);
  Panl->installEventFilter(this);
  g1->addWidget(Panl, 7, 0, 1, 3);
  // The tags 1 and 2 here match ChooseType's argument: 1 sets the project picture type and 2 the
  // frame type.
  But14 = button(TabSh1, "But14", QStringLiteral("..."), 1);
  Lab14 = label(TabSh1, "Lab14");
  But16 = button(TabSh1, "But16", QStringLiteral("..."), 2);
  Lab15 = label(TabSh1, "Lab15");
  SpB7 = tool(TabSh1, "SpB7", 0, ThemeIcon({"folder-open", "folder"}, QStyle::SP_DirOpenIcon));
  g1->addWidget(But14, 8, 0, 1, 2);
  g1->addWidget(Lab14, 8, 2);
  g1->addWidget(But16, 9, 0, 1, 2);
  g1->addWidget(Lab15, 9, 2);
  g1->addWidget(SpB7, 10, 0);
  g1->setColumnStretch(2, 1);
  g1->setRowStretch(11, 1);

  // Mesh and run page.
  TabSh2 = new QWidget(Page);
  TabSh2->setObjectName(QStringLiteral("TabSh2"));
  Page->addTab(TabSh2, QStringLiteral("Сеть"));
  auto* g2 = new QGridLayout(TabSh2);
  g2->setContentsMargins(4, 4, 4, 4);
  SpSB4 = tool(TabSh2, "SpSB4", 0, openIcon);
  SpSB5 = tool(TabSh2, "SpSB5", 0, saveIcon);
  But13 = button(TabSh2, "But13", QStringLiteral("Закр"));
  SpB8 = tool(TabSh2, "SpB8", 0, collIcon);
  g2->addWidget(SpSB4, 0, 0);
  g2->addWidget(SpSB5, 0, 1);
  g2->addWidget(But13, 0, 2);
  g2->addWidget(SpB8, 0, 3);
  // The tags 4, 5 and 6 are handed unchanged to the current box's Command.
  SpB9 = tool(TabSh2, "SpB9", 4, ThemeIcon({"zoom-out"}, QStyle::SP_ArrowDown));
  SpB10 = tool(TabSh2, "SpB10", 5, ThemeIcon({"zoom-in"}, QStyle::SP_ArrowUp));
  SpB11 = tool(TabSh2, "SpB11", 6, ThemeIcon({"zoom-original"}, QStyle::SP_BrowserReload));
  Lab16 = label(TabSh2, "Lab16");
  g2->addWidget(SpB9, 1, 0);
  g2->addWidget(SpB10, 1, 1);
  g2->addWidget(SpB11, 1, 2);
  g2->addWidget(Lab16, 1, 3);
  SpSB1 = tool(TabSh2, "SpSB1", 0, openIcon);
  SpSB2 = tool(TabSh2, "SpSB2", 0, saveIcon);
  But3 = button(TabSh2, "But3", QStringLiteral("нор"));
  But4 = button(TabSh2, "But4", QStringLiteral("коп"));
  g2->addWidget(SpSB1, 2, 0);
  g2->addWidget(SpSB2, 2, 1);
  g2->addWidget(But3, 2, 2);
  g2->addWidget(But4, 2, 3);
  // The two spin boxes are passed to NewMesh in this order, each between 2 and 2000.
  SpEd3 = Spin(TabSh2, "SpEd3", 2, 2000, 4);
  SpEd4 = Spin(TabSh2, "SpEd4", 2, 2000, 4);
  But5 = button(TabSh2, "But5", QStringLiteral("нов"));
  g2->addWidget(SpEd3, 3, 0, 1, 2);
  g2->addWidget(SpEd4, 3, 2);
  g2->addWidget(But5, 3, 3);
  But8 = button(TabSh2, "But8", QStringLiteral("уH"), 1);
  But9 = button(TabSh2, "But9", QStringLiteral("уV"), 2);
  But6 = button(TabSh2, "But6", QStringLiteral("нH"), 1);
  But7 = button(TabSh2, "But7", QStringLiteral("нV"), 2);
  g2->addWidget(But8, 4, 0, 1, 2);
  g2->addWidget(But9, 4, 2);
  g2->addWidget(But6, 5, 0, 1, 2);
  g2->addWidget(But7, 5, 2);
  But2 = button(TabSh2, "But2", QStringLiteral("сеть x2"));
  But12 = button(TabSh2, "But12", QStringLiteral("<-->"));
  SpSB3 = tool(TabSh2, "SpSB3", 0, QIcon());
  SpSB3->setToolButtonStyle(Qt::ToolButtonTextOnly);
  g2->addWidget(But2, 6, 0, 1, 2);
  g2->addWidget(But12, 6, 2);
  g2->addWidget(SpSB3, 6, 3);
  // SpEd6 is the supersampling F and SpEd2 the search precision; their ranges 1..100 and 1..10
  // match the limits stated for MorphRunInput.
  SpEd6 = Spin(TabSh2, "SpEd6", 1, 100, 1);
  But11 = button(TabSh2, "But11", QStringLiteral("Разр х2"));
  g2->addWidget(SpEd6, 7, 0, 1, 2);
  g2->addWidget(But11, 7, 2);
  SpEd2 = Spin(TabSh2, "SpEd2", 1, 10, 4);
  g2->addWidget(SpEd2, 8, 0, 1, 2);
  // SpEd5 starts with the maximum that LastFrameNumber gives for SpEd1's initial value of 10. The
  // valueChanged connection below keeps that maximum in step afterwards.
  SpEd1 = Spin(TabSh2, "SpEd1", int(MorphMinFrames), int(MorphMaxFrames), 10);
  But1 = button(TabSh2, "But1", QStringLiteral("Вып"), 1);
  But15 = button(TabSh2, "But15", QStringLiteral("В обр"), 2);
  g2->addWidget(SpEd1, 9, 0, 1, 2);
  g2->addWidget(But1, 9, 2);
  g2->addWidget(But15, 9, 3);
  SpEd5 = Spin(TabSh2, "SpEd5", 1, int(LastFrameNumber(10)), 1);
  But10 = button(TabSh2, "But10", QStringLiteral("Кадр"), 0);
  g2->addWidget(SpEd5, 10, 0, 1, 2);
  g2->addWidget(But10, 10, 2);
  g2->setRowStretch(11, 1);

  Progress = new TFormMorpTs(this);

  // Wiring.
  for (QToolButton* b : {SpB1, SpB3, SpB5})
    connect(b, &QToolButton::clicked, this, [this, b] {
      std::string file;
      std::vector<std::string> files;
      const bool chosen = ChoosePicture ? ChoosePicture(file) : OpenPictureFiles(this, false, files);
      if (!ChoosePicture && chosen && !files.empty()) file = files.front();
      if (chosen && !file.empty()) LoadFromFile(b->property("tag").toInt(), file);
    });
  // Nothing happens while the collection window is open. An entry number of 0 or less means
  // nothing was chosen, yet the box settings are reapplied in either case.
  for (QToolButton* b : {SpB2, SpB4, SpB6})
    connect(b, &QToolButton::clicked, this, [this, b] {
      if (CollectionWindowOpen()) return;
      const int entry = ChoosePictureFromCollection ? ChoosePictureFromCollection() : PickFromCollection();
      if (entry > 0) LoadFromCollection(b->property("tag").toInt(), entry);
      ApplyBoxSettings();
    });
  connect(RdGr4, &TRadioGroup::Clicked, this, [this](int) { UpdateButtons(); });
  connect(RdGr3, &TRadioGroup::Clicked, this, [this](int) { BackgroundKindChanged(); });
  connect(But14, &QPushButton::clicked, this, [this] { ChooseType(1); });
  connect(But16, &QPushButton::clicked, this, [this] { ChooseType(2); });
  connect(SpB7, &QToolButton::clicked, this, &TFormMorp::ChooseFolder);
  connect(SpSB4, &QToolButton::clicked, this, &TFormMorp::LoadProject);
  connect(SpSB5, &QToolButton::clicked, this, &TFormMorp::SaveProject);
  connect(But13, &QPushButton::clicked, this, &TFormMorp::CloseSetup);
  connect(SpB8, &QToolButton::clicked, this, [this] {
    if (!CollectionWindowOpen()) OpenCollectionWindow();
    ApplyBoxSettings();
  });
  for (QToolButton* b : {SpB9, SpB10, SpB11})
    connect(b, &QToolButton::clicked, this, [this, b] { CurrentBox()->Command(b->property("tag").toInt()); });
  connect(SpSB1, &QToolButton::clicked, this, &TFormMorp::LoadMap);
  connect(SpSB2, &QToolButton::clicked, this, &TFormMorp::SaveMap);
  connect(But3, &QPushButton::clicked, this, &TFormMorp::NormaliseCommand);
  connect(But4, &QPushButton::clicked, this, &TFormMorp::CopyMeshCommand);
  connect(But5, &QPushButton::clicked, this, &TFormMorp::NewMeshCommand);
  connect(But8, &QPushButton::clicked, this, [this] { RowColumnCommand(false, 1); });
  connect(But9, &QPushButton::clicked, this, [this] { RowColumnCommand(false, 2); });
  connect(But6, &QPushButton::clicked, this, [this] { RowColumnCommand(true, 1); });
  connect(But7, &QPushButton::clicked, this, [this] { RowColumnCommand(true, 2); });
  connect(But2, &QPushButton::clicked, this, &TFormMorp::DoubleDensity);
  connect(But12, &QPushButton::clicked, this, &TFormMorp::Exchange);
  connect(SpSB3, &QToolButton::clicked, this, &TFormMorp::SwitchPicture);
  connect(But11, &QPushButton::clicked, this, &TFormMorp::DoubleResolution);
  // Negative values are clamped to 0 before conversion, so the unsigned frame count never wraps.
  connect(SpEd1, &QSpinBox::valueChanged, this,
          [this](int n) { SpEd5->setMaximum(int(LastFrameNumber(uint32_t(std::max(n, 0))))); });
  connect(But1, &QPushButton::clicked, this, [this] { Run(1); });
  connect(But15, &QPushButton::clicked, this, [this] { Run(2); });
  connect(But10, &QPushButton::clicked, this, [this] { Run(0); });

  // The viewport, not the box, gets the event filter, because the box's mouse events arrive at its
  // viewport. OnDraw paints the mesh into the display buffer. OnLayout updates the zoom label only
  // for the visible box.
  for (TSavScrollBox* box : {Img1, Img2}) {
    box->SetCursorMode(0);
    box->viewport()->installEventFilter(this);
    box->OnDraw = [this](TSavScrollBox& b) { DrawMesh(b); };
    box->OnLayout = [this](TSavScrollBox& b) {
      if (&b == CurrentBox()) Lab16->setText(b.ZoomText());
    };
  }

  // UpdateCaptions runs again after ApplyLanguageToForm, so that the final caption and window
  // title are the ones current_ selects.
  PanelColour();
  UpdateTypeLabels();
  UpdateLabels();
  UpdateCaptions();
  UpdateButtons();
  ApplyLanguageToForm(this);
  UpdateCaptions();
}

// The boxes are frozen before setup_.Close releases the pictures they display.
TFormMorp::~TFormMorp() {
  Img1->Freeze();
  Img2->Freeze();
  setup_.Close();
}

TSavScrollBox* TFormMorp::CurrentBox() const { return current_ == 1 ? Img1 : Img2; }

// Every message box of the window uses text 856 as its title; only the body text and the icon
// change.
void TFormMorp::Message(int text, unsigned icon) { ShowMessageBox(LangQ(856), LangQ(text), icon); }

// The colour is cut to 24 bits and written as six zero-padded hex digits. Because the pixel order
// is 0x00RRGGBB this is already CSS #RRGGBB order; for example 0x001234 gives "#001234".
void TFormMorp::PanelColour() {
  Panl->setStyleSheet(QStringLiteral("background-color: #%1; border: 1px solid #606060;")
                          .arg(backColour_ & 0xFFFFFF, 6, 16, QLatin1Char('0')));
}

// Copies the global display settings into both boxes. It runs on activation, on show and after the
// collection is used, so changes made in other windows take effect here.
void TFormMorp::ApplyBoxSettings() {
  for (TSavScrollBox* box : {Img1, Img2}) {
    box->SetBackgr(Settings().BackColour);
    box->SetIncrSmall(Settings().EnlargeSmall != 0);
  }
}

void TFormMorp::changeEvent(QEvent* event) {
  QDialog::changeEvent(event);
  if (event->type() == QEvent::ActivationChange && isActiveWindow()) ApplyBoxSettings();
}

// The language may have changed since the window was last open.
void TFormMorp::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  ApplyLanguageToForm(this);
  UpdateCaptions();
  UpdateTypeLabels();
  ApplyBoxSettings();
}

// Full screen is left before closing, so that the stored normal bounds are restored and the next
// exec starts in a normal window.
void TFormMorp::closeEvent(QCloseEvent* event) {
  if (fullScreen_) ToggleFullScreen();
  QDialog::closeEvent(event);
}

void TFormMorp::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_F1) {
    // The help topic depends on the kind: index 1 (deformation) opens 9 and any other opens 8.
    OpenHelpTopic(RdGr1->ItemIndex() == 1 ? 9 : 8);
    return;
  }
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
      (event->modifiers() & Qt::AltModifier)) {
    ToggleFullScreen();
    return;
  }
  // Every other key, Escape among them, keeps the standard dialog behaviour.
  QDialog::keyPressEvent(event);
}

void TFormMorp::ToggleFullScreen() { ::ToggleFullScreen(this, fullScreen_, normalBounds_); }

// ---------------------------------------------------------------------------------------------
// Pictures

bool TFormMorp::LoadFromFile(int tag, const std::string& file) {
  // On a load failure only a beep is given. On success the path serves both as the name shown and
  // as the file the slot records.
  TPixelBuffer picture;
  if (!LoadPicture(file, picture)) {
    platform::Beep();
    return false;
  }
  LoadIntoSlot(tag, picture, file, file);
  return true;
}

// Entries are numbered from 1. A picture held in memory is duplicated so the slot frees its own
// buffer, and its LastFile stays empty because no file on disk holds it.
bool TFormMorp::LoadFromCollection(int tag, int entry) {
  if (entry < 1 || entry > CollCount()) return false;
  const colltype& e = CollEntry(entry);
  TPixelBuffer picture;
  if (e.IsPicture) {
    if (e.Picture.Empty() || !DuplicateBuffer(e.Picture, picture)) return false;
    LoadIntoSlot(tag, picture, e.FileName, std::string());
  } else {
    if (!LoadPicture(e.FileName, picture)) return false;
    LoadIntoSlot(tag, picture, e.FileName, e.FileName);
  }
  return true;
}

// The slot's previous picture is freed and the new buffer assigned. Callers do not free picture
// afterwards.
void TFormMorp::LoadIntoSlot(int tag, TPixelBuffer& picture, const std::string& name,
                             const std::string& lastFile) {
  // Tag 1 selects the source and 2 the result; any other tag, 4 in practice, selects the
  // background.
  MorphPictureSlot& slot = tag == 1 ? setup_.Source : tag == 2 ? setup_.Result : setup_.Background;
  if (tag == 1) Img1->Freeze();
  if (tag == 2) Img2->Freeze();
  if (!slot.Picture.Empty()) FreePixelBuffer(slot.Picture);
  slot.Picture = picture;
  slot.DisplayName = name;
  slot.LastFile = lastFile;
  slot.Loaded = true;
  // The background has no mesh and no box of its own, so loading it ends here.
  if (tag == 4) return;
  // A first picture gets a default mesh of its size. An existing mesh is kept and only checked
  // against the new picture size.
  if (!slot.HasMesh) {
    DefaultMesh(slot.Mesh, slot.Picture.Width, slot.Picture.Height);
    slot.HasMesh = true;
  } else {
    FitCheck(slot);
  }
  ShowSlot(tag);
  UpdateLabels();
  UpdateButtons();
}

// Does nothing when there is no mesh or picture, or when the mesh already fits. Otherwise the
// yes/no answer is passed to ApplyFitAnswer, after the box of that slot has been frozen.
void TFormMorp::FitCheck(MorphPictureSlot& slot) {
  if (!slot.HasMesh || slot.Picture.Empty() ||
      MeshFitsPicture(slot.Mesh, slot.Picture.Width, slot.Picture.Height))
    return;
  const bool enlarge = ShowMessageBox(LangQ(856), LangQ(859),
                                      platform::MB_YESNO | platform::MB_ICONQUESTION) == platform::IDYES;
  if (&slot == &setup_.Source) Img1->Freeze();
  if (&slot == &setup_.Result) Img2->Freeze();
  ApplyFitAnswer(slot, enlarge);
}

// Any value other than 1 shows the result slot. A slot without a usable picture clears its box
// instead of leaving the old picture visible.
void TFormMorp::ShowSlot(int which) {
  MorphPictureSlot& slot = which == 1 ? setup_.Source : setup_.Result;
  TSavScrollBox* box = which == 1 ? Img1 : Img2;
  if (slot.Loaded && !slot.Picture.Empty())
    box->SetPicture(slot.Picture, true);
  else
    box->ClearPicture();
  box->Redraw();
}

// Any value other than 2 selects the source. The drag is cancelled so that a move cannot carry on
// a drag begun in the box now hidden.
void TFormMorp::ShowPicture(int which) {
  current_ = which == 2 ? 2 : 1;
  Img1->setVisible(current_ == 1);
  Img2->setVisible(current_ == 2);
  Lab16->setText(CurrentBox()->ZoomText());
  dragging_ = false;
  UpdateCaptions();
  UpdateButtons();
  CurrentBox()->Redraw();
}

void TFormMorp::UpdateCaptions() {
  SpSB3->setText(LangQ(current_ == 1 ? 850 : 852));
  setWindowTitle(LangQ(current_ == 1 ? 851 : 853));
}

void TFormMorp::UpdateLabels() {
  Lab6->setText(Q(FileNamePart(setup_.Source.DisplayName)));
  Lab6->setToolTip(Q(setup_.Source.DisplayName));
  Lab7->setText(Q(FileNamePart(setup_.Result.DisplayName)));
  Lab7->setToolTip(Q(setup_.Result.DisplayName));
}

void TFormMorp::UpdateTypeLabels() {
  auto ext = [](int type) {
    // Type numbers outside 1..SaveTypeCount add no extension to the label.
    return type >= 1 && type <= SaveTypeCount() ? Q(SaveType(type).Name) : QString();
  };
  Lab14->setText(LangQ(854) + ext(projectType_));
  Lab15->setText(LangQ(855) + ext(frameType_));
}

// The row, column, density and copy commands change both meshes and need both. A new mesh needs
// only the current slot's mesh. Precision is only editable for the search method.
void TFormMorp::UpdateButtons() {
  const bool both = setup_.Source.HasMesh && setup_.Result.HasMesh;
  for (QPushButton* b : {But2, But3, But4, But6, But7, But8, But9}) b->setEnabled(both);
  But5->setEnabled(CurrentSlot().HasMesh);
  SpEd2->setEnabled(RdGr4->ItemIndex() == 1);
}

// Whole slots are swapped, picture, mesh and names together, so every mesh stays with its picture.
// Both boxes are frozen first and then redisplayed.
void TFormMorp::Exchange() {
  Img1->Freeze();
  Img2->Freeze();
  std::swap(setup_.Source, setup_.Result);
  ShowSlot(1);
  ShowSlot(2);
  UpdateLabels();
  UpdateButtons();
}

// Supersampling goes back to 1, undoing what DoubleResolution raised, since the pictures it was
// raised for are gone.
void TFormMorp::CloseSetup() {
  Img1->Freeze();
  Img2->Freeze();
  setup_.Close();
  Img1->ClearPicture();
  Img2->ClearPicture();
  selected_ = {};
  dragging_ = false;
  SpEd6->setValue(1);
  UpdateLabels();
  UpdateButtons();
}

// Choosing the picture background without a loaded background picture is undone at once. The
// warning is only shown while the setup page is the visible tab.
void TFormMorp::BackgroundKindChanged() {
  if (RdGr3->ItemIndex() != 1 || setup_.Background.Loaded) return;
  RdGr3->SetItemIndex(0);
  if (Page->currentWidget() == TabSh1) {
    Message(865, platform::MB_ICONWARNING);
    RdGr3->setFocus();
  }
}

void TFormMorp::ChooseBackgroundColour() {
  uint32_t colour = backColour_;
  const bool chosen = ChooseColourValue ? ChooseColourValue(colour) : ChooseColour(this, colour, true);
  if (!chosen) return;
  // The top byte of the chosen value is dropped so that only the 24-bit colour is kept.
  backColour_ = colour & 0xFFFFFF;
  PanelColour();
}

void TFormMorp::ChooseType(int tag) {
  int type = ChooseSaveTypeNumber ? ChooseSaveTypeNumber() : ChooseSaveType(this, false);
  // A negative result means cancel, and 0 is taken as type 1, so the stored type is never 0.
  if (type < 0) return;
  if (type == 0) type = 1;
  (tag == 1 ? projectType_ : frameType_) = type;
  UpdateTypeLabels();
}

void TFormMorp::ChooseFolder() {
  const QString folder = ChooseFolderName
                             ? ChooseFolderName()
                             : QFileDialog::getExistingDirectory(this, LangQ(868), outputFolder_);
  if (folder.isEmpty()) return;
  // An unusable folder gives a beep and leaves the previous folder in place.
  if (!UsableFrameFolder(S(folder))) {
    platform::Beep();
    return;
  }
  outputFolder_ = folder;
  SpB7->setToolTip(folder);
}

// ---------------------------------------------------------------------------------------------
// Mesh commands

bool TFormMorp::BothReady(bool message) {
  const bool ok =
      setup_.Source.Loaded && setup_.Result.Loaded && setup_.Source.HasMesh && setup_.Result.HasMesh;
  if (!ok && message) Message(857, platform::MB_ICONWARNING);
  return ok;
}

bool TFormMorp::SameSizes(bool message) {
  const bool ok = SameMeshSize(setup_.Source.Mesh, setup_.Result.Mesh);
  if (!ok && message) Message(858, platform::MB_ICONWARNING);
  return ok;
}

// Fails with a beep when the slot has no picture or NewMesh refuses. The selection is reset
// because the old indices may lie outside the new mesh.
void TFormMorp::NewMeshCommand() {
  MorphPictureSlot& slot = CurrentSlot();
  if (!slot.Loaded || !NewMesh(slot.Mesh, uint32_t(SpEd3->value()), uint32_t(SpEd4->value()),
                               slot.Picture.Width, slot.Picture.Height)) {
    platform::Beep();
    return;
  }
  slot.HasMesh = true;
  selected_ = {};
  CurrentBox()->Redraw();
  UpdateButtons();
}

void TFormMorp::NormaliseCommand() {
  MorphPictureSlot& slot = CurrentSlot();
  MorphPictureSlot& other = current_ == 1 ? setup_.Result : setup_.Source;
  if (!slot.HasMesh || !other.HasMesh) return;
  NormaliseMesh(slot.Mesh, other.Mesh, slot.Picture.Width, slot.Picture.Height);
  // NormaliseMesh may change the mesh size, so the selection is clamped to its last column and
  // row.
  selected_.Col = std::min(selected_.Col, slot.Mesh.W - 1);
  selected_.Row = std::min(selected_.Row, slot.Mesh.H - 1);
  CurrentBox()->Redraw();
}

void TFormMorp::CopyMeshCommand() {
  MorphPictureSlot& slot = CurrentSlot();
  MorphPictureSlot& other = current_ == 1 ? setup_.Result : setup_.Source;
  // Both meshes must exist. Only the other picture's box is redrawn afterwards.
  if (!slot.HasMesh || !other.HasMesh ||
      !CopyMesh(slot.Mesh, slot.Picture.Width, slot.Picture.Height, other.Mesh, other.Picture.Width,
                other.Picture.Height)) {
    platform::Beep();
    return;
  }
  (current_ == 1 ? Img2 : Img1)->Redraw();
}

void TFormMorp::RowColumnCommand(bool insert, int tag) {
  // Each change is made to both meshes at the same selected row or column, so they stay the same
  // size. Tag 1 acts on rows and tag 2 on columns.
  if (!BothReady(true) || !SameSizes(true)) return;
  MorphMesh& a = setup_.Source.Mesh;
  MorphMesh& b = setup_.Result.Mesh;
  bool done;
  if (insert)
    done = tag == 1 ? InsertMeshRow(a, selected_.Row) && InsertMeshRow(b, selected_.Row)
                    : InsertMeshColumn(a, selected_.Col) && InsertMeshColumn(b, selected_.Col);
  else
    done = tag == 1 ? DeleteMeshRow(a, selected_.Row) && DeleteMeshRow(b, selected_.Row)
                    : DeleteMeshColumn(a, selected_.Col) && DeleteMeshColumn(b, selected_.Col);
  if (!done) platform::Beep();
  // After a deletion the selection may point past the end, so it is clamped to the source mesh's
  // size.
  selected_.Col = std::min(selected_.Col, a.W - 1);
  selected_.Row = std::min(selected_.Row, a.H - 1);
  Img1->Redraw();
  Img2->Redraw();
}

void TFormMorp::DoubleDensity() {
  if (!BothReady(false) || !SameSizes(false)) {
    platform::Beep();
    return;
  }
  MeshPoint small;
  // A quad below the threshold 3 in either mesh needs confirmation. Answering no selects the small
  // quad's node and scrolls to it instead of doubling.
  if (FindSmallQuad(setup_.Source.Mesh, 3, small) || FindSmallQuad(setup_.Result.Mesh, 3, small)) {
    if (ShowMessageBox(LangQ(856), LangQ(862), platform::MB_YESNO | platform::MB_ICONQUESTION) !=
        platform::IDYES) {
      selected_ = small;
      ScrollToSelected();
      CurrentBox()->Redraw();
      return;
    }
  }
  const MorphPictureSlot& slot = CurrentSlot();
  // The picture must be at least three times the mesh's column and row counts; for example 400
  // columns need a width of at least 1200. The 64-bit products cannot overflow.
  if (uint64_t{slot.Picture.Width} < 3ull * slot.Mesh.W ||
      uint64_t{slot.Picture.Height} < 3ull * slot.Mesh.H) {
    platform::Beep();
    return;
  }
  // The doubling works on copies and stores them only when both succeed, so the two meshes change
  // together or not at all.
  MorphMesh a = setup_.Source.Mesh, b = setup_.Result.Mesh;
  if (!::DoubleDensity(a) || !::DoubleDensity(b)) {
    platform::Beep();
    return;
  }
  setup_.Source.Mesh = std::move(a);
  setup_.Result.Mesh = std::move(b);
  // The selection indices are doubled to follow the denser mesh.
  selected_.Col *= 2;
  selected_.Row *= 2;
  ScrollToSelected();
  Img1->Redraw();
  Img2->Redraw();
}

// Every new picture is made before any old one is freed. On a failure the ones already made are
// freed and the setup stays as it was.
void TFormMorp::DoubleResolution() {
  if (!BothReady(true) || !SameSizes(true)) return;
  const bool background = RdGr3->ItemIndex() == 1 && setup_.Background.Loaded;
  TPixelBuffer p1, p2, pf;
  auto twice = [](const TPixelBuffer& src, TPixelBuffer& out) {
    return DoubleBuffer(0, 0, int32_t(src.Width), int32_t(src.Height), src, out);
  };
  if (!twice(setup_.Source.Picture, p1) || !twice(setup_.Result.Picture, p2) ||
      (background && !twice(setup_.Background.Picture, pf))) {
    for (TPixelBuffer* p : {&p1, &p2, &pf})
      if (!p->Empty()) FreePixelBuffer(*p);
    platform::Beep();
    return;
  }
  Img1->Freeze();
  Img2->Freeze();
  // The meshes are scaled while the slots still hold the old pictures, because ScaleMesh2 receives
  // the old picture sizes.
  ScaleMesh2(setup_.Source.Mesh, setup_.Source.Picture.Width, setup_.Source.Picture.Height);
  ScaleMesh2(setup_.Result.Mesh, setup_.Result.Picture.Width, setup_.Result.Picture.Height);
  FreePixelBuffer(setup_.Source.Picture);
  setup_.Source.Picture = p1;
  FreePixelBuffer(setup_.Result.Picture);
  setup_.Result.Picture = p2;
  if (background) {
    FreePixelBuffer(setup_.Background.Picture);
    setup_.Background.Picture = pf;
  }
  // The doubled pictures no longer match any file on disk, so the last-file paths are cleared.
  setup_.Source.LastFile.clear();
  setup_.Result.LastFile.clear();
  FitCheck(setup_.Source);
  FitCheck(setup_.Result);
  ShowSlot(1);
  ShowSlot(2);
  // F is doubled along with the pictures but capped at the spin's maximum; for example 60 becomes
  // 100.
  SpEd6->setValue(std::min(SpEd6->value() * 2, SpEd6->maximum()));
}

// RenderNow makes the layout current before the node is mapped to display coordinates. An axis
// scrolls only when its bar is shown and the node lies within 5 pixels of an edge or outside the
// view, and then the node is centred. For example, with a client width of 400, a bar at 0 and the
// node at 398, 398 > 395, so the bar moves to 198.
void TFormMorp::ScrollToSelected() {
  TSavScrollBox* box = CurrentBox();
  const MorphPictureSlot& slot = CurrentSlot();
  if (!slot.HasMesh || selected_.Col >= slot.Mesh.W || selected_.Row >= slot.Mesh.H) return;
  box->RenderNow();
  const TDisplayLayout& layout = box->Layout();
  const uint32_t node = slot.Mesh.At(selected_.Col, selected_.Row);
  int x = int(NodeX(node)), y = int(NodeY(node));
  box->PictureToDisplay(x, y);
  auto axis = [](QScrollBar* bar, bool visible, int pos, int client) {
    if (!visible) return;
    const int first = bar->value();
    if (pos < first + 5 || pos > first + client - 5) bar->setValue(pos - client / 2);
  };
  axis(box->horizontalScrollBar(), layout.HBar, x, layout.ClientWidth);
  axis(box->verticalScrollBar(), layout.VBar, y, layout.ClientHeight);
}

void TFormMorp::LoadMap() {
  MorphPictureSlot& slot = CurrentSlot();
  // A map can only be loaded over a loaded picture.
  if (!slot.Loaded) {
    platform::Beep();
    return;
  }
  const QString file = ChooseFile ? ChooseFile(1)
                                  : QFileDialog::getOpenFileName(this, QString(), QString(),
                                                                 LangQ(860) + QStringLiteral(" (*.map)"));
  if (file.isEmpty()) return;
  MorphMesh mesh;
  if (LoadMapFile(S(file), mesh) != MorphFileStatus::Ok) {
    ShowMessageBox(LangQ(856), LangQ(25), platform::MB_ICONERROR);
    return;
  }
  // A map of a size different from the other mesh needs confirmation; answering no leaves the
  // current mesh untouched.
  const MorphPictureSlot& other = current_ == 1 ? setup_.Result : setup_.Source;
  if (other.HasMesh && !SameMeshSize(mesh, other.Mesh) &&
      ShowMessageBox(LangQ(856), LangQ(861), platform::MB_YESNO | platform::MB_ICONQUESTION) !=
          platform::IDYES)
    return;
  slot.Mesh = std::move(mesh);
  slot.HasMesh = true;
  FitCheck(slot);
  selected_ = {};
  ShowSlot(current_);
  UpdateButtons();
}

void TFormMorp::SaveMap() {
  MorphPictureSlot& slot = CurrentSlot();
  if (!slot.Loaded || !slot.HasMesh) {
    platform::Beep();
    return;
  }
  QString file = ChooseFile ? ChooseFile(2)
                            : QFileDialog::getSaveFileName(this, QString(), QString(),
                                                           LangQ(860) + QStringLiteral(" (*.map)"));
  if (file.isEmpty()) return;
  // A name without a suffix gets ".map"; a name with any other suffix is kept as typed.
  if (QFileInfo(file).suffix().isEmpty()) file += QStringLiteral(".map");
  if (SaveMapFile(S(file), slot.Mesh) != MorphFileStatus::Ok)
    ShowMessageBox(LangQ(856), LangQ(24), platform::MB_ICONERROR);
}

// An item index below 0, which means no item is selected, is stored as 0.
MorphSettings TFormMorp::CurrentSettings() const {
  MorphSettings s;
  s.PictureType = projectType_;
  s.Frames = uint32_t(SpEd1->value());
  s.Precision = uint32_t(SpEd2->value());
  s.Supersampling = uint32_t(SpEd6->value());
  s.Kind = uint32_t(std::max(0, RdGr1->ItemIndex()));
  s.Output = uint32_t(std::max(0, RdGr2->ItemIndex()));
  s.BackgroundKind = uint32_t(std::max(0, RdGr3->ItemIndex()));
  s.BackgroundColour = backColour_;
  s.Method = uint32_t(std::max(0, RdGr4->ItemIndex()));
  return s;
}

void TFormMorp::ApplySettings(const MorphSettings& s) {
  // A picture type outside 1..SaveTypeCount falls back to 1, and the colour is cut to 24 bits, as
  // ChooseBackgroundColour does.
  projectType_ = s.PictureType >= 1 && s.PictureType <= SaveTypeCount() ? s.PictureType : 1;
  SpEd1->setValue(int(s.Frames));
  SpEd2->setValue(int(s.Precision));
  SpEd6->setValue(int(s.Supersampling));
  RdGr1->SetItemIndex(int(s.Kind));
  RdGr2->SetItemIndex(int(s.Output));
  RdGr3->SetItemIndex(int(s.BackgroundKind));
  backColour_ = s.BackgroundColour & 0xFFFFFF;
  RdGr4->SetItemIndex(int(s.Method));
  PanelColour();
  UpdateTypeLabels();
  UpdateButtons();
}

namespace {

MorphProjectHooks WindowProjectHooks() {
  MorphProjectHooks hooks;
  // Returns true, meaning stop, when the user answers anything but yes to going on after a write
  // error.
  hooks.StopAfterWriteError = [](const std::string&) {
    return ShowMessageBox(LangQ(15), LangQ(2008), platform::MB_YESNO | platform::MB_ICONERROR) !=
           platform::IDYES;
  };
  hooks.EnlargeForMesh = [](int) {
    return ShowMessageBox(LangQ(856), LangQ(859), platform::MB_YESNO | platform::MB_ICONQUESTION) ==
           platform::IDYES;
  };
  return hooks;
}

}  // namespace

void TFormMorp::SaveProject() {
  // Both pictures and meshes must be present before a file is even asked for.
  if (!BothReady(true)) return;
  QString file = ChooseFile ? ChooseFile(4)
                            : QFileDialog::getSaveFileName(this, QString(), QString(),
                                                           LangQ(866) + QStringLiteral(" (*.mpr)"));
  if (file.isEmpty()) return;
  if (QFileInfo(file).suffix().isEmpty()) file += QStringLiteral(".mpr");
  const MorphProjectResult r = SaveMorphProject(S(file), setup_, CurrentSettings(), WindowProjectHooks());
  if (r.Status == MorphProjectStatus::NeedPicturesAndMeshes)
    Message(857, platform::MB_ICONWARNING);
  else if (r.Status == MorphProjectStatus::WriteFailed)
    ShowMessageBox(LangQ(856), LangQ(24) + QStringLiteral("\n") + Q(r.FailedPath), platform::MB_ICONERROR);
}

void TFormMorp::LoadProject() {
  const QString file = ChooseFile ? ChooseFile(3)
                                  : QFileDialog::getOpenFileName(this, QString(), QString(),
                                                                 LangQ(866) + QStringLiteral(" (*.mpr)"));
  if (file.isEmpty()) return;
  // LoadMorphProject writes straight into setup_, so the boxes are frozen first. The settings
  // start from the current ones, and the loaded values are only applied when the status is Done.
  Img1->Freeze();
  Img2->Freeze();
  MorphSettings settings = CurrentSettings();
  const MorphProjectResult r = LoadMorphProject(S(file), setup_, settings, WindowProjectHooks());
  switch (r.Status) {
    case MorphProjectStatus::Done:
      ApplySettings(settings);
      selected_ = {};
      break;
    case MorphProjectStatus::MissingFiles:
      for (const std::string& missing : r.MissingFiles)
        ShowMessageBox(LangQ(856), LangQ(867) + Q(missing), platform::MB_ICONERROR);
      break;
    default:
      ShowMessageBox(LangQ(856),
                     LangQ(25) + (r.FailedPath.empty() ? QString() : QStringLiteral("\n") + Q(r.FailedPath)),
                     platform::MB_ICONERROR);
      break;
  }
  // The slots are redisplayed whatever the status, since setup_ is passed to the loader in every
  // case.
  ShowSlot(1);
  ShowSlot(2);
  UpdateLabels();
  UpdateButtons();
}

// ---------------------------------------------------------------------------------------------
// Mesh display and the mouse

void TFormMorp::DrawMesh(TSavScrollBox& box) {
  // Only the visible box gets a mesh. dx and dy move picture positions, once mapped to display
  // scale, to the picture's place in the buffer after scrolling. Lines are clipped to the buffer
  // before drawing.
  if (&box != CurrentBox()) return;
  const MorphPictureSlot& slot = CurrentSlot();
  if (!slot.HasMesh || slot.Mesh.Empty() || !box.Layout().HasPicture) return;
  TPixelBuffer& display = box.DisplayBuffer();
  if (display.Empty()) return;
  const TDisplayLayout& layout = box.Layout();
  const int dx = layout.OffsetX - EffectiveScrollX(layout, box.ScrollX());
  const int dy = layout.OffsetY - EffectiveScrollY(layout, box.ScrollY());
  TClipBounds bounds;
  bounds.Left = 0;
  bounds.Top = 0;
  bounds.Right = int32_t(display.Width) - 1;
  bounds.Bottom = int32_t(display.Height) - 1;
  const MorphMesh& m = slot.Mesh;
  auto point = [&](uint32_t col, uint32_t row, int& x, int& y) {
    const uint32_t node = m.At(col, row);
    x = int(NodeX(node));
    y = int(NodeY(node));
    DisplayPictureToDisplay(layout, x, y);
    x += dx;
    y += dy;
  };
  auto line = [&](uint32_t c1, uint32_t r1, uint32_t c2, uint32_t r2, bool selected) {
    int x1, y1, x2, y2;
    point(c1, r1, x1, y1);
    point(c2, r2, x2, y2);
    if (ClipLine(x1, y1, x2, y2, bounds))
      DrawLine(x1, y1, x2, display, selected ? kGreen : MarqueeColour, y2);
  };
  // Dashed lines first, so the green ones at the selected node lie on top.
  const MeshPoint sel = selected_;
  // Pass 0 draws the unselected edges and pass 1 the selected ones. An edge counts as selected
  // when one of its ends is the selected node. For example, with the selection at column 2, row 1,
  // these are the horizontal edges 1–2 and 2–3 in row 1 and the vertical edges 0–1 and 1–2 in
  // column 2.
  for (int pass = 0; pass < 2; ++pass)
    for (uint32_t row = 0; row < m.H; ++row)
      for (uint32_t col = 0; col < m.W; ++col) {
        if (col + 1 < m.W) {
          const bool selected = row == sel.Row && (col == sel.Col || col + 1 == sel.Col);
          if (selected == (pass == 1)) line(col, row, col + 1, row, selected);
        }
        if (row + 1 < m.H) {
          const bool selected = col == sel.Col && (row == sel.Row || row + 1 == sel.Row);
          if (selected == (pass == 1)) line(col, row, col, row + 1, selected);
        }
      }
}

bool TFormMorp::eventFilter(QObject* watched, QEvent* event) {
  // A press on the colour panel opens the colour choice and is consumed.
  if (watched == Panl && event->type() == QEvent::MouseButtonPress) {
    ChooseBackgroundColour();
    return true;
  }
  // Press, move and release on either viewport are consumed (true), so they are handled only here.
  // A left release ends any drag.
  for (TSavScrollBox* box : {Img1, Img2}) {
    if (watched != box->viewport()) continue;
    switch (event->type()) {
      case QEvent::MouseButtonPress:
        MousePress(*box, static_cast<QMouseEvent*>(event));
        return true;
      case QEvent::MouseMove:
        MouseMove(*box, static_cast<QMouseEvent*>(event));
        return true;
      case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) dragging_ = false;
        return true;
      default:
        break;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void TFormMorp::MousePress(TSavScrollBox& box, QMouseEvent* event) {
  // A right click on either box switches pictures. Left presses are ignored on the hidden box and
  // during a drag.
  if (event->button() == Qt::RightButton) {
    SwitchPicture();
    return;
  }
  if (event->button() != Qt::LeftButton || &box != CurrentBox() || dragging_) return;
  MorphPictureSlot& slot = CurrentSlot();
  if (!slot.HasMesh || !BothReady(false)) {
    Message(857, platform::MB_ICONWARNING);
    return;
  }
  int x = event->position().toPoint().x(), y = event->position().toPoint().y();
  box.ClientToPicture(x, y);
  // The nearest node becomes the selection, and its current position is remembered as the last
  // valid one for MouseMove.
  selected_ = NearestNode(slot.Mesh, x, y);
  lastValid_ = slot.Mesh.At(selected_.Col, selected_.Row);
  dragging_ = true;
  box.Redraw();
}

void TFormMorp::MouseMove(TSavScrollBox& box, QMouseEvent* event) {
  if (!dragging_ || !(event->buttons() & Qt::LeftButton) || &box != CurrentBox()) return;
  MorphPictureSlot& slot = CurrentSlot();
  if (!slot.HasMesh || selected_.Col >= slot.Mesh.W || selected_.Row >= slot.Mesh.H) return;
  int x = event->position().toPoint().x(), y = event->position().toPoint().y();
  box.ClientToPicture(x, y);
  uint32_t& node = slot.Mesh.At(selected_.Col, selected_.Row);
  // The node follows the pointer, with negative coordinates clamped to 0. If the quads around it
  // stop being convex, it goes back to the last position where they were.
  node = MakeNode(uint32_t(std::max(0, x)), uint32_t(std::max(0, y)));
  if (NodeNeighbourhoodConvex(slot.Mesh, selected_.Col, selected_.Row))
    lastValid_ = node;
  else
    node = lastValid_;
  box.Redraw();
}

// ---------------------------------------------------------------------------------------------
// Running

void TFormMorp::RunViewer(int first, int last, int start,
                          const std::function<void(int, QString&, TPixelBuffer&, bool&)>& source) {
  // Does nothing while the viewer is busy. The source callback is cleared after the viewer returns
  // because it may hold references to locals of the caller, such as the run or the kept frames.
  if (ViewerBusy()) return;
  TFormPrev& viewer = FormPrev();
  viewer.First = first;
  viewer.Last = last;
  viewer.Current = start;
  viewer.SourceMode = 2;
  viewer.Source = source;
  if (ViewerRunner)
    ViewerRunner(viewer);
  else
    viewer.Execute();
  viewer.Source = nullptr;
}

void TFormMorp::Run(int mode) {
  // Mode 0 renders one frame, mode 1 runs forward and mode 2 in reverse. reverse_ is reset on
  // every way out.
  reverse_ = mode == 2;
  MorphRunInput in;
  // A slot missing its picture or mesh leaves the pointers null, which CheckMorphRun reports as
  // MissingInput.
  if (setup_.Source.Loaded && setup_.Source.HasMesh) {
    in.Source = &setup_.Source.Picture;
    in.SourceMesh = &setup_.Source.Mesh;
  }
  if (setup_.Result.Loaded && setup_.Result.HasMesh) {
    in.Result = &setup_.Result.Picture;
    in.ResultMesh = &setup_.Result.Mesh;
  }
  const MorphSettings s = CurrentSettings();
  in.Frames = s.Frames;
  in.Reverse = reverse_;
  in.Kind = s.Kind == 1 ? MorphKind::Deformation : MorphKind::Morph;
  in.Method = s.Method == 1 ? MorphMethod::Search : MorphMethod::Exact;
  in.Precision = s.Precision;
  in.BackgroundColour = backColour_;
  // The background picture is used only when it is selected and loaded; otherwise the colour alone
  // is drawn.
  in.Background = s.BackgroundKind == 1 && setup_.Background.Loaded ? &setup_.Background.Picture : nullptr;
  in.Supersampling = s.Supersampling;

  switch (CheckMorphRun(in)) {
    case MorphRunCheck::Ok:
      break;
    case MorphRunCheck::MissingInput:
      Message(857, platform::MB_ICONWARNING);
      reverse_ = false;
      return;
    case MorphRunCheck::MeshSizesDiffer:
      Message(863, platform::MB_ICONWARNING);
      reverse_ = false;
      return;
    case MorphRunCheck::QuadTooSmall:
      Message(864, platform::MB_ICONWARNING);
      reverse_ = false;
      return;
  }
  // Files need a folder that exists: ask for one rather than writing anywhere else.
  const int output = mode == 0 ? -1 : int(s.Output);
  if (output == 3 && !UsableFrameFolder(S(outputFolder_))) {
    const QString folder = ChooseFolderName ? ChooseFolderName()
                                            : QFileDialog::getExistingDirectory(this, LangQ(868), QString());
    if (folder.isEmpty() || !UsableFrameFolder(S(folder))) {
      if (!folder.isEmpty()) platform::Beep();
      reverse_ = false;
      return;
    }
    outputFolder_ = folder;
    SpB7->setToolTip(folder);
  }

  MorphRun run;
  const MorphRunStatus status = run.Prepare(in);
  if (status != MorphRunStatus::Ready) {
    // A quad that is too tall gets the same warning as a quad that is too small. Every other
    // failure only beeps.
    if (status == MorphRunStatus::QuadTooTall)
      Message(864, platform::MB_ICONWARNING);
    else
      platform::Beep();
    reverse_ = false;
    return;
  }
  // When RenderFrame fails the outputs are left as they were. The ownership flag is passed on
  // because with F = 1 the frame is the run's own picture, valid only until the next frame.
  auto renderOnRequest = [&run](int k, QString& name, TPixelBuffer& picture, bool& owned) {
    MorphFrame frame;
    if (!run.RenderFrame(uint32_t(k), frame)) return;
    picture = frame.Picture;
    owned = frame.OwnedByCaller;
    name = Q(FrameName(uint32_t(k)));
  };
  if (mode == 0) {
    // The spin value is clamped to the run's frame count.
    const int k = std::clamp(SpEd5->value(), 1, int(run.FrameCount()));
    RunViewer(k, k, k, renderOnRequest);
  } else if (output == 0) {
    RunViewer(1, int(run.FrameCount()), 1, renderOnRequest);
  } else {
    FrameLoop(run, output);
  }
  reverse_ = false;
}

void TFormMorp::FrameLoop(MorphRun& run, int output) {
  const MorphMesh& mesh = setup_.Source.Mesh;
  // The quad count is (W − 1)·(H − 1) of the source mesh, so a 4 × 4 mesh has 9 quads; it sets the
  // range of the progress bar.
  const int quads = int((mesh.W - 1) * (mesh.H - 1));
  const uint32_t total = run.FrameCount();
  // The morph window is hidden during the loop and shown again afterwards only if it was visible
  // before.
  const bool wasVisible = isVisible();
  hide();
  Progress->Prepare(int(total), quads);
  Progress->show();
  SetClientSize(Progress, Progress->width(), 126, false);

  std::vector<TPixelBuffer> kept;
  const int type = frameType_;
  const std::string folder = S(outputFolder_);
  MorphFrameLoopHooks hooks;
  hooks.FrameStarting = [this](uint32_t k, uint32_t, const std::string& remaining) {
    Progress->ShowFrame(int(k), Q(remaining));
  };
  hooks.StopRequested = [this] { return Progress->StopRequested(); };
  // Waits in a local event loop that checks finished every 10 ms, so the progress window stays
  // responsive. finished is tested once before exec so that no loop is entered when the work is
  // already done.
  hooks.Wait = [](const std::function<bool()>& finished) {
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
      if (finished()) loop.quit();
    });
    poll.start(10);
    if (!finished()) loop.exec();
  };
  hooks.Deliver = [&](uint32_t k, TPixelBuffer& frame) {
    bool go = true;
    // Output 1 keeps the frame and resets the caller's buffer so the loop no longer refers to it.
    // Output 2 adds it to the collection. Any other output saves a file, and after a save error
    // the run goes on only if the user answers yes.
    if (output == 1) {
      kept.push_back(frame);
      frame = TPixelBuffer{};
    } else if (output == 2) {
      go = AddPictureToCollection(frame, true, Q(FrameName(k)));
    } else {
      const std::string path = FrameFilePath(folder, k, SaveType(type).Name);
      if (SavePicture(path, frame, type, false) != 0)
        go = ShowMessageBox(LangQ(15), LangQ(2008), platform::MB_YESNO | platform::MB_ICONERROR) ==
             platform::IDYES;
    }
    // The quad bar is filled once the frame is delivered, and processEvents lets the Stop button
    // and the labels update before the next frame.
    Progress->ShowQuads(quads);
    if (OnProgressFrame) OnProgressFrame(*Progress);
    QCoreApplication::processEvents();
    return go;
  };
  const MorphFrameLoopResult result = RunFrameLoop(run, 2, hooks);
  if (result.Failed) platform::Beep();
  Progress->Finish();
  Progress->hide();

  // Kept frames are shown in the viewer as not owned, because the window frees them itself right
  // after the viewer returns.
  if (output == 1 && !kept.empty()) {
    RunViewer(1, int(kept.size()), 1, [&kept](int k, QString& name, TPixelBuffer& picture, bool& owned) {
      if (k < 1 || k > int(kept.size())) return;
      picture = kept[size_t(k - 1)];
      owned = false;
      name = Q(FrameName(uint32_t(k)));
    });
  }
  for (TPixelBuffer& p : kept)
    if (!p.Empty()) FreePixelBuffer(p);
  if (wasVisible) show();
}
