/*
 * Runs the single comparison dialog: two scroll boxes holding pictures A and B, labels with their
 * names and sizes, shared zoom tools, a one-or-two-picture switch, a scroll-link checkbox, and
 * either an OK button or a row of answer buttons. ComparePictures and AskOverwrite call
 * SetPictures, then SetMode, then Execute. Execute's Activate loads the pictures into the boxes
 * only when SetPictures has cleared loaded_, chooses buttons by mode and lays out. done freezes
 * both boxes, clears loaded_ and clears the busy flag that Activate set. InstallComparisonWindow
 * passes these entry points to the window-services layer as hooks.
 */
#include "tools/compare/ui/compare_window.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollBar>
#include <QToolButton>

#include "browser/file_command.h"
#include "browser/ui/file_dialogs.h"
#include "browser/ui/viewer.h"
#include "services/settings.h"
#include "services/ui/backdrop.h"
#include "services/ui/display_box.h"
#include "services/ui/picture_dialogs.h"
#include "services/ui/radio_group.h"
#include "services/ui/window_services.h"

namespace {

// Set by Activate and cleared only by done. Tests that call Activate without the modal loop leave
// it set until the dialog is finished.
bool g_busy = false;
// Relayout gives the boxes the client height minus this band, but never less than 50 px.
constexpr int kBand = 150;  // height of the band under the display boxes

}  // namespace

bool ComparisonBusy() { return g_busy; }

TFormCmp& FormCmp() {
  // QPointer goes null if the window is destroyed, so the next call builds a fresh one.
  static QPointer<TFormCmp> form;
  if (!form) {
    form = new TFormCmp();
    RegisterPermanentWindow(form);
  }
  return *form;
}

TFormCmp::TFormCmp(QWidget* parent) : QDialog(parent) {
  setObjectName("FormCmp");
  setMinimumSize(607, 350);
  Band = new QWidget(this);
  Band->setObjectName("Band");
  resize(800, 560);
  auto label = [this](const char* name) {
    auto* l = new QLabel(this);
    l->setObjectName(name);
    return l;
  };
  Img = new TSavScrollBox(this);
  Img->setObjectName("Img");
  Img2 = new TSavScrollBox(this);
  Img2->setObjectName("Img2");
  Lab1 = label("Lab1");
  Lab2 = label("Lab2");
  Lab3 = label("Lab3");
  Lab4 = label("Lab4");
  Lab5 = label("Lab5");
  Lab6 = label("Lab6");
  Lab7 = label("Lab7");
  auto tool = [this](const char* name, int tag, const QIcon& icon) {
    auto* b = new QToolButton(this);
    b->setObjectName(name);
    b->setProperty("Tag", tag);
    b->setIcon(icon);
    b->setAutoRaise(true);
    return b;
  };
  // The tags 4, 5 and 6 go unchanged to Command on both boxes through ZoomCommand. SpB4's tag is
  // not read; its click opens the viewer.
  SpB1 = tool("SpB1", 4, ThemeIcon({"zoom-out"}, QStyle::SP_ArrowDown));
  SpB2 = tool("SpB2", 5, ThemeIcon({"zoom-in"}, QStyle::SP_ArrowUp));
  SpB3 = tool("SpB3", 6, ThemeIcon({"zoom-original"}, QStyle::SP_TitleBarShadeButton));
  SpB4 = tool("SpB4", 0, ThemeIcon({"image-x-generic", "view-preview"}, QStyle::SP_DesktopIcon));
  for (auto* b : {SpB1, SpB2, SpB3}) {
    const int tag = b->property("Tag").toInt();
    connect(b, &QToolButton::clicked, this, [this, tag] { ZoomCommand(tag); });
  }
  connect(SpB4, &QToolButton::clicked, this, [this] { ShowInViewer(); });
  RdGr = new TRadioGroup(this);
  RdGr->setObjectName("RdGr");
  RdGr->SetItems({"дв изобр", "одн"});
  RdGr->SetItemIndex(0);
  // Radio index 1 means one picture. The layout is redone only when the choice actually changes.
  connect(RdGr, &TRadioGroup::Clicked, this, [this](int index) {
    if ((index == 1) != onePicture_) {
      onePicture_ = !onePicture_;
      Relayout();
    }
  });
  auto button = [this](const char* name, const char* text, int tag) {
    auto* b = new QPushButton(text, this);
    b->setObjectName(name);
    b->setProperty("Tag", tag);
    return b;
  };
  But1 = button("But1", "<->", 0);
  // Swaps which picture one-picture mode shows. Relayout enables this button only in that mode.
  connect(But1, &QPushButton::clicked, this, [this] {
    firstShown_ = !firstShown_;
    UpdateVisibility();
  });
  CheckB1 = new QCheckBox("сцепление", this);
  CheckB1->setObjectName("CheckB1");
  CheckB1->setChecked(true);
  // Turning the link on aligns Img2 to Img's scroll position at once. Turning it off changes
  // nothing.
  connect(CheckB1, &QCheckBox::toggled, this, [this](bool on) {
    if (on) Sync(*Img, *Img2);
  });
  CheckB2 = new QCheckBox("интерп. ув.", this);
  CheckB2->setObjectName("CheckB2");
  connect(CheckB2, &QCheckBox::toggled, this, [this](bool on) {
    Img->SetSmooth(on);
    Img2->SetSmooth(on);
  });
  But2 = button("But2", "Ok", 0);
  connect(But2, &QPushButton::clicked, this, [this] { accept(); });
  But3 = button("But3", "Пере", kAnsWrite);
  But4 = button("But4", "Пере вс", kAnsWriteAll);
  But5 = button("But5", "Проп", kAnsSkip);
  But6 = button("But6", "Отк", kAnsCancel);
  // Each answer button stores its tag, e.g. kAnsSkip, in Answer before accepting. Execute returns
  // that value.
  for (auto* b : {But3, But4, But5, But6}) {
    const int tag = b->property("Tag").toInt();
    connect(b, &QPushButton::clicked, this, [this, tag] {
      Answer = tag;
      accept();
    });
  }
  But7 = button("But7", "Н им", 10);
  connect(But7, &QPushButton::clicked, this, [this] { NewName(); });

  // Each box's draw handler pushes its scroll position to the other box while the link is checked.
  // syncing_ stops the other box's redraw from pushing back, which would otherwise recurse. Lab1
  // always shows Img's zoom, because zoom commands reach both boxes.
  for (TSavScrollBox* box : {Img, Img2}) {
    box->SetFitMode(0);
    box->SetZoom(0);
    TSavScrollBox* other = box == Img ? Img2 : Img;
    box->OnDraw = [this, other](TSavScrollBox& self) {
      if (!syncing_ && CheckB1->isChecked()) Sync(self, *other);
    };
    box->OnLayout = [this](TSavScrollBox&) { Lab1->setText(Img->ZoomText()); };
  }
  ApplyLanguageToForm(this);
}

// Only stores the pictures and fills the labels, e.g. Lab3 reads "(640x480)". Clearing loaded_
// makes the next Activate hand the new pictures to the boxes.
void TFormCmp::SetPictures(const TPixelBuffer& a, const TPixelBuffer& b, const QString& nameA,
                           const QString& extraA, const QString& nameB, const QString& extraB) {
  a_ = a;
  b_ = b;
  nameA_ = nameA;
  nameB_ = nameB;
  Lab2->setText(nameA);
  Lab3->setText(QString("(%1x%2)").arg(a.Width).arg(a.Height));
  Lab4->setText(extraA);
  Lab5->setText(nameB);
  Lab6->setText(QString("(%1x%2)").arg(b.Width).arg(b.Height));
  Lab7->setText(extraB);
  loaded_ = false;
}

// Out-of-range modes are clamped: 5 becomes 2 and -1 becomes 0.
void TFormCmp::SetMode(int mode) { mode_ = std::clamp(mode, 0, 2); }

// Answer starts as cancel, so closing by the frame answers cancel. In mode 2 the write-all and
// skip buttons are shown but disabled.
void TFormCmp::Activate() {
  g_busy = true;
  Answer = kAnsCancel;
  for (TSavScrollBox* box : {Img, Img2}) box->SetBackgr(Settings().BackColour);
  if (!loaded_) {
    Img->SetPicture(a_, false);
    Img2->SetPicture(b_, false);
    loaded_ = true;
    syncing_ = false;
  }
  const bool question = mode_ != 0;
  But2->setVisible(!question);
  for (auto* b : {But3, But4, But5, But6, But7}) b->setVisible(question);
  But4->setEnabled(mode_ == 1);
  But5->setEnabled(mode_ == 1);
  Relayout();
  Lab1->setText(Img->ZoomText());
}

int TFormCmp::Execute() {
  Activate();
  exec();
  return Answer;
}

void TFormCmp::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  Relayout();
  DrawBand();
}

void TFormCmp::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  Relayout();
  DrawBand();
}

// The band spans from just below Img to the bottom edge and is at least 1 px high. It is lowered
// so the labels and buttons stay clickable. The backdrop is drawn only once the dialog is visible;
// showEvent calls this again.
void TFormCmp::DrawBand() {
  // The band below the boxes carries the dialog backdrop, behind the labels and buttons.
  const int top = Img->geometry().bottom() + 1;
  Band->setGeometry(0, top, width(), std::max(1, height() - top));
  Band->lower();
  if (isVisible()) DrawBackdrop(Band);
}

// Worked case at 800×560 with two pictures: boxHeight 410, imgWidth (800−12)/2 = 394, Img2 at x
// 397, labelWidth 398, B labels at x 400. With one picture both boxes take x 4 and width 789 and
// overlap. UpdateVisibility then hides one of them.
void TFormCmp::Relayout() {
  const int w = width();
  const int h = height();
  const int labelWidth = onePicture_ ? w - 4 : (w - 4) / 2;
  const int boxHeight = std::max(50, h - kBand);
  int imgWidth, img2Left;
  if (onePicture_) {
    imgWidth = w - 11;
    img2Left = 4;
  } else {
    imgWidth = (w - 12) / 2;
    img2Left = w - imgWidth - 9;
  }
  Img->setGeometry(4, 4, imgWidth, boxHeight);
  Img2->setGeometry(img2Left, 4, imgWidth, boxHeight);
  int y = boxHeight + 8;
  const int lh = fontMetrics().height() + 2;
  const int lab5Left = onePicture_ ? 2 : w - labelWidth - 2;
  for (QLabel* l : {Lab2, Lab3, Lab4}) {
    l->setGeometry(2, y, labelWidth, lh);
    y += lh;
  }
  y = boxHeight + 8;
  for (QLabel* l : {Lab5, Lab6, Lab7}) {
    l->setGeometry(lab5Left, y, labelWidth, lh);
    y += lh;
  }
  // The tool row sits 4 px below the third B label. Here y has already advanced past Lab5–Lab7.
  const int row = y + 4;
  int x = 4;
  for (QToolButton* b : {SpB1, SpB2, SpB3, SpB4}) {
    b->setGeometry(x, row, 28, 28);
    x += 30;
  }
  Lab1->setGeometry(x + 4, row, 70, 28);
  x += 80;
  RdGr->setGeometry(x, row - 16, 170, 78);
  x += 176;
  But1->setGeometry(x, row, 44, 26);
  CheckB1->setGeometry(x + 50, row, 150, 24);
  CheckB2->setGeometry(x + 50, row + 26, 150, 24);
  // The answers, or OK, right-aligned on the row below.
  const int answerRow = std::min(h - 32, row + 52);
  int bx = w - 6;
  const QList<QPushButton*> answers = {But7, But6, But5, But4, But3};
  for (QPushButton* b : answers) {
    const int bw = std::max(60, b->sizeHint().width());
    bx -= bw + 4;
    b->setGeometry(bx, answerRow, bw, 26);
  }
  But2->setGeometry(w - 86, answerRow, 80, 26);
  But1->setEnabled(onePicture_);
  UpdateVisibility();
}

// Does nothing before Activate or after done, while the boxes hold no loaded pictures. In
// two-picture mode both columns show. Otherwise firstShown_ picks A or B.
void TFormCmp::UpdateVisibility() {
  if (!loaded_) return;
  const bool showA = !onePicture_ || firstShown_;
  const bool showB = !onePicture_ || !firstShown_;
  for (QWidget* c : std::initializer_list<QWidget*>{Img, Lab2, Lab3, Lab4}) c->setVisible(showA);
  for (QWidget* c : std::initializer_list<QWidget*>{Img2, Lab5, Lab6, Lab7}) c->setVisible(showB);
}

// Copies both scroll positions from one box to the other. The target is redrawn at once only if a
// position actually changed.
void TFormCmp::Sync(TSavScrollBox& from, TSavScrollBox& to) {
  syncing_ = true;
  bool moved = false;
  if (to.horizontalScrollBar()->value() != from.horizontalScrollBar()->value()) {
    to.horizontalScrollBar()->setValue(from.horizontalScrollBar()->value());
    moved = true;
  }
  if (to.verticalScrollBar()->value() != from.verticalScrollBar()->value()) {
    to.verticalScrollBar()->setValue(from.verticalScrollBar()->value());
    moved = true;
  }
  if (moved) {
    to.Redraw();
    to.RenderNow();
  }
  syncing_ = false;
}

// Both boxes get the same command so their zoom stays equal. syncing_ keeps their redraws from
// re-linking scroll positions mid-zoom.
void TFormCmp::ZoomCommand(int tag) {
  syncing_ = true;
  Img->Command(tag);
  Img2->Command(tag);
  syncing_ = false;
  UpdateVisibility();
  Lab1->setText(Img->ZoomText());
}

// A cancelled rename leaves the dialog open. Answer 10 is not a final answer; AskOverwrite turns
// it into a write under the new name.
void TFormCmp::NewName() {
  const auto name = RenameOne(this, ProposedName);
  if (!name) return;
  ProposedName = *name;
  Answer = 10;
  accept();
}

// Refuses while the viewer is already in use. The viewer sees entry 1 as A and entry 2 as B. The
// source captures the buffers and names by value rather than this. owned = false tells the viewer
// it must not take over the pictures.
void TFormCmp::ShowInViewer() {
  if (ViewerBusy()) return;
  TFormPrev& v = FormPrev();
  v.First = 1;
  v.Last = 2;
  v.Current = 1;
  v.SourceMode = 2;
  const TPixelBuffer a = a_, b = b_;
  const QString na = nameA_, nb = nameB_;
  v.Source = [a, b, na, nb](int n, QString& file, TPixelBuffer& picture, bool& owned) {
    picture = n == 1 ? a : b;
    file = n == 1 ? na : nb;
    owned = false;
  };
  v.Execute();
}

// Every way of closing, whether accept, reject or the frame, passes through here. So the boxes are
// always frozen and the busy flag is always cleared.
void TFormCmp::done(int result) {
  Img->Freeze();
  Img2->Freeze();
  loaded_ = false;
  g_busy = false;
  RemoveBackdrop(Band);
  QDialog::done(result);
}

// Mode 0 shows only OK, so the answer is ignored.
void ComparePictures(const TPixelBuffer& a, const TPixelBuffer& b, const QString& nameA,
                     const QString& extraA, const QString& nameB, const QString& extraB) {
  TFormCmp& f = FormCmp();
  f.SetPictures(a, b, nameA, extraA, nameB, extraB);
  f.SetMode(0);
  f.setWindowTitle(LangQ(2006));
  f.Execute();
}

// Passes through answers 1–4 unchanged. Answer 10 replaces proposed with the entered name after
// OverwriteNewName, and is reported as a write.
int AskOverwrite(const TPixelBuffer& newPicture, const TPixelBuffer& existing, int mode,
                 std::string& proposed, const QString& nameA, const QString& extraA, const QString& nameB,
                 const QString& extraB) {
  TFormCmp& f = FormCmp();
  f.SetPictures(newPicture, existing, nameA, extraA, nameB, extraB);
  f.ProposedName = proposed;
  f.SetMode(mode);
  f.setWindowTitle(LangQ(2007));
  int answer = f.Execute();
  if (answer == 10) {
    proposed = OverwriteNewName(f.ProposedName);
    answer = kAnsWrite;
  }
  return answer;
}

// The hooks forward their arguments unchanged to the functions above.
void InstallComparisonWindow() {
  TComparisonHooks hooks;
  hooks.AskOverwrite = [](const TPixelBuffer& incoming, const TPixelBuffer& existing, int mode,
                          std::string& proposed, const QString& nameA, const QString& extraA,
                          const QString& nameB, const QString& extraB) {
    return AskOverwrite(incoming, existing, mode, proposed, nameA, extraA, nameB, extraB);
  };
  hooks.Compare = [](const TPixelBuffer& a, const TPixelBuffer& b, const QString& nameA,
                     const QString& extraA, const QString& nameB,
                     const QString& extraB) { ComparePictures(a, b, nameA, extraA, nameB, extraB); };
  hooks.Busy = [] { return ComparisonBusy(); };
  SetComparisonHooks(std::move(hooks));
}
