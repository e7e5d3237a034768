/*
 * Implements the editor's tool dialogs on the shared TToolDialog base. Run stores the source, the
 * rectangle and an empty result, then executes the dialog. On first show the base sets up the
 * result window, calls FirstActivation, marks the dialog activated and calls AfterActivation. Each
 * subclass's Apply or Operate rebuilds result_ from source_ and shows it through ShowResult, and
 * done hides and clears the result window. TFormRGB takes its parameter controls from the mode
 * table. TFormClrPrc inverts or greys, TFormMix mixes channels through a 3 by 3 matrix, and
 * TFormRsz resizes the whole picture.
 */
#include "editor/ui/tool_dialogs.h"

#include <QCheckBox>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

#include "editor/ops/geometry.h"
#include "editor/ui/colour_dialog.h"
#include "editor/ui/result_window.h"
#include "services/language.h"
#include "services/ui/backdrop.h"
#include "services/ui/radio_group.h"
#include "services/ui/window_services.h"

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

ColourSpace SpaceOf(int index) {
  // Index 1 maps to YUV, index 2 to YCbCr, and anything else to RGB.
  return index == 1 ? ColourSpace::Yuv : index == 2 ? ColourSpace::YCbCr : ColourSpace::Rgb;
}

QStringList SpaceItems() { return {QStringLiteral("RGB"), QStringLiteral("YUV"), QStringLiteral("YCbCr")}; }

QPushButton* NamedButton(QWidget* parent, const char* name, const QString& caption) {
  auto* b = new QPushButton(caption, parent);
  b->setObjectName(QString::fromLatin1(name));
  return b;
}

// The colour-space choice (RGB, YUV, YCbCr) of the adjustment and mixer dialogs, RGB chosen.
TRadioGroup* NewSpaceGroup(QWidget* panel) {
  auto* group = new TRadioGroup(panel);
  group->setObjectName(QStringLiteral("RadioG"));
  group->setTitle(QStringLiteral("Формат"));
  group->SetItems(SpaceItems());
  group->SetItemIndex(0);
  return group;
}

// Example: 0x12FF8040 gives "#ff8040", with the top byte masked off and the rest padded to six
// hexadecimal digits.
void ShowPanelColour(QFrame* panel, uint32_t colour) {
  // Pixel order 0xRRGGBB shown as a Qt colour.
  panel->setStyleSheet(QStringLiteral("background-color: #%1; border: 1px solid #606060;")
                           .arg(colour & 0xFFFFFF, 6, 16, QLatin1Char('0')));
}

}  // namespace

// ------------------------------------------------------------------------------------- TToolDialog

TToolDialog::TToolDialog(QWidget* parent) : QDialog(parent) {
  // Subclasses build their controls inside Panel, which fills the dialog without margins.
  setModal(true);
  Panel = new QWidget(this);
  Panel->setObjectName(QStringLiteral("Panel1"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(Panel);
}

void TToolDialog::AddApplyRows(const QString& autoCaption, const QString& applyCaption,
                               std::function<void()> apply, QCheckBox*& check, QPushButton*& applyButton,
                               QPushButton*& ok, QPushButton*& cancel, bool stacked) {
  // The auto-apply check box beside the apply button, then OK and Cancel, under the panel's rows.
  auto* layout = qobject_cast<QBoxLayout*>(Panel->layout());
  check = new QCheckBox(autoCaption, Panel);
  check->setObjectName(QStringLiteral("CheckB"));
  // The box starts checked, so the toggled signal does not fire at once. Subclasses disable the
  // apply button themselves in FirstActivation.
  check->setChecked(true);
  applyButton = NamedButton(Panel, "Butexe", applyCaption);
  if (stacked) {  // a narrow dialog: the button under the check box
    layout->addWidget(check, 0, Qt::AlignLeft);  // as wide as its box and text, which take the clicks
    layout->addWidget(applyButton);
  } else {
    auto* row = new QHBoxLayout();
    row->addWidget(check);
    row->addWidget(applyButton);
    layout->addLayout(row);
  }
  ok = NamedButton(Panel, "But2", QStringLiteral("OK"));
  cancel = NamedButton(Panel, "But3", QStringLiteral("От"));
  auto* buttons = new QHBoxLayout();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);
  // The lambda keeps a copy of the pointer rather than the reference parameter.
  QPushButton* applyNow = applyButton;
  connect(check, &QCheckBox::toggled, this, [applyNow](bool on) { applyNow->setEnabled(!on); });
  connect(applyButton, &QPushButton::clicked, this, std::move(apply));
  connect(ok, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });
  connect(cancel, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
}

bool TToolDialog::Run(const TPixelBuffer& source, int32_t x, int32_t y, int32_t w, int32_t h,
                      TPixelBuffer& result) {
  source_ = source;
  x_ = x;
  y_ = y;
  w_ = w;
  h_ = h;
  result_ = TPixelBuffer{};
  resultExists_ = false;
  // Cleared so that every exec goes through first activation again in showEvent.
  activated_ = false;
  // A result counts only when OK closed the dialog and a non-empty result exists. On acceptance
  // the caller's record takes result_ and result_ is cleared without freeing, so the caller then
  // holds the pixels; otherwise they are freed here.
  const bool accepted = exec() == QDialog::Accepted && resultExists_ && !result_.Empty();
  if (accepted) {
    result = result_;
  } else {
    FreePixelBuffer(result_);
  }
  result_ = TPixelBuffer{};
  return accepted;
}

void TToolDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Later show events, such as those after SetCloseable re-shows windows, do not repeat the
  // set-up.
  if (activated_) return;
  ApplyLanguageToForm(this);
  DrawBackdrop(Panel);
  TFormV& v = ResultWindow();
  v.SetCloseable(false);
  // The window starts with the source record and an empty result, so it shows no picture until
  // Apply runs.
  v.SetPictures(source_, result_, true);
  // FirstActivation runs before activated_ is set, so Apply calls raised by its control changes
  // are ignored.
  FirstActivation();
  activated_ = true;
  v.PlaceBeside(this);
  v.show();
  AfterActivation();
}

void TToolDialog::moveEvent(QMoveEvent* event) {
  QDialog::moveEvent(event);
  // Before activation the window is not yet placed, so moves are ignored.
  if (activated_ && ResultWindow().isVisible()) ResultWindow().PlaceBeside(this);
}

void TToolDialog::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  if (isVisible()) DrawBackdrop(Panel);
}

void TToolDialog::ShowResult(bool resetZoom) { ResultWindow().SetPictures(source_, result_, resetZoom); }

void TToolDialog::FreeResult() {
  ResultWindow().Forget();
  FreePixelBuffer(result_);
  resultExists_ = false;
}

void TToolDialog::done(int r) {
  TFormV& v = ResultWindow();
  // The window is hidden and its close button restored before the dialog closes, and Forget drops
  // the display of a result that Run may be about to free.
  v.hide();
  v.SetCloseable(true);
  v.Forget();
  RemoveBackdrop(Panel);
  QDialog::done(r);
}

// ---------------------------------------------------------------------------------------- TFormRGB

TFormRGB::TFormRGB(QWidget* parent) : TToolDialog(parent) {
  setObjectName(QStringLiteral("FormRGB"));
  // The dialog keeps the fixed narrow size of its mode (146 or 172 wide): a slightly smaller font,
  // narrow margins, and parameter columns that share the width equally.
  QFont compact = font();
  compact.setPointSizeF(compact.pointSizeF() * 0.85);
  Panel->setFont(compact);
  auto* layout = new QVBoxLayout(Panel);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->setSpacing(3);
  Lab1 = new QLabel(Panel);
  Lab1->setObjectName(QStringLiteral("Lab1"));
  Lab1->setWordWrap(true);
  Lab1->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  layout->addWidget(Lab1);
  auto* grid = new QGridLayout();
  grid->setHorizontalSpacing(3);
  grid->setVerticalSpacing(2);
  layout->addLayout(grid, 1);
  for (int i = 0; i < 3; ++i) {
    Lb[i] = new QLabel(Panel);
    Lb[i]->setObjectName(QStringLiteral("Lb%1").arg(i + 1));
    Lb[i]->setAlignment(Qt::AlignCenter);
    SpinEd[i] = new QSpinBox(Panel);
    SpinEd[i]->setObjectName(QStringLiteral("SpinEd%1").arg(i + 1));
    TrkB[i] = new QSlider(Qt::Vertical, Panel);
    TrkB[i]->setObjectName(QStringLiteral("TrkB%1").arg(i + 1));
    TrkB[i]->setTickPosition(QSlider::TicksBothSides);
    Butt[i] = NamedButton(Panel, "", QStringLiteral("0"));
    Butt[i]->setObjectName(QStringLiteral("Butt%1").arg(i + 1));
    grid->addWidget(Lb[i], 0, i);
    grid->addWidget(SpinEd[i], 1, i);
    grid->addWidget(TrkB[i], 2, i, Qt::AlignHCenter);
    grid->addWidget(Butt[i], 3, i);
    // A track bar's position is minus its spin edit's value, so larger values are higher.
    connect(TrkB[i], &QSlider::valueChanged, this, [this, i](int v) {
      // Example: the slider at -30 sets the spin box to 30; the comparison stops an echo when the
      // values already agree.
      if (SpinEd[i]->value() != -v) SpinEd[i]->setValue(-v);
    });
    connect(SpinEd[i], &QSpinBox::valueChanged, this, [this, i](int v) {
      if (TrkB[i]->value() != -v) {
        // Blocking the slider keeps its valueChanged from setting the spin box back while the two
        // are synchronised.
        const QSignalBlocker block(TrkB[i]);
        TrkB[i]->setValue(-v);
      }
      // Only the spin box applies, once per change and only with auto-apply on, so a slider drag
      // does not apply twice.
      if (!settingUp_ && CheckB->isChecked()) Apply();
    });
    connect(Butt[i], &QPushButton::clicked, this,
            [this, i] { SpinEd[i]->setValue(ToolModeRow(mode_).Default); });
  }
  auto* panels = new QHBoxLayout();
  layout->addLayout(panels);
  for (int k = 0; k < 4; ++k) {
    Clr[k] = new QFrame(Panel);
    Clr[k]->setObjectName(QStringLiteral("Clr%1").arg(k + 1));
    Clr[k]->setMinimumWidth(24);
    Clr[k]->setCursor(Qt::PointingHandCursor);
    // Clicks on the colour panels reach eventFilter.
    Clr[k]->installEventFilter(this);
    panels->addWidget(Clr[k]);
  }
  RadioG = NewSpaceGroup(Panel);
  layout->addWidget(RadioG);
  connect(RadioG, &TRadioGroup::Clicked, this, [this](int) {
    UpdateTexts();
    Apply();
  });
  AddApplyRows(
      QStringLiteral("авт."), QStringLiteral("Пр ->"), [this] { Apply(); }, CheckB, Butexe, But2, But3, true);
}

void TFormRGB::SetOverlay(const TPixelBuffer* overlay) { overlay_ = overlay; }

bool TFormRGB::RunMode(int mode, int captionText, const TPixelBuffer& source, int32_t x, int32_t y, int32_t w,
                       int32_t h, TPixelBuffer& result) {
  // Modes outside 1..22 fall back to mode 1.
  mode_ = (mode >= 1 && mode <= 22) ? mode : 1;
  captionText_ = captionText;
  const bool accepted = Run(source, x, y, w, h, result);
  // The overlay is cleared after each run, so a later mode does not reuse it.
  overlay_ = nullptr;
  return accepted;
}

void TFormRGB::FirstActivation() {
  // settingUp_ suppresses Apply while ranges and values change below.
  settingUp_ = true;
  const TToolMode& row = ToolModeRow(mode_);
  for (int i = 0; i < 3; ++i) {
    const bool shown = i < row.Parameters;
    for (QWidget* wdg : {static_cast<QWidget*>(Lb[i]), static_cast<QWidget*>(SpinEd[i]),
                         static_cast<QWidget*>(TrkB[i]), static_cast<QWidget*>(Butt[i])})
      wdg->setVisible(shown);
    TToolRange range = row.Ranges[i];
    // Mode 15 with an overlay lets the first two parameters place it partly off the picture.
    // Example: a 100-wide overlay on a 640-wide source gives -99..639.
    if (mode_ == 15 && i < 2 && overlay_ && !overlay_->Empty()) {
      range = i == 0 ? TToolRange{1 - int32_t(overlay_->Width), int32_t(source_.Width) - 1}
                     : TToolRange{1 - int32_t(overlay_->Height), int32_t(source_.Height) - 1};
    }
    SpinEd[i]->setRange(range.Min, range.Max);
    // The slider's range is the negated spin range, as the sliders run inverted.
    TrkB[i]->setRange(-range.Max, -range.Min);
    TrkB[i]->setTickInterval(TrackTickFrequency(range));
    // The default is clamped into the range, which may be the overlay range.
    SpinEd[i]->setValue(std::clamp(row.Default, range.Min, range.Max));
    TrkB[i]->setValue(-SpinEd[i]->value());
  }
  RadioG->setVisible(row.ColourSpaces);
  // Modes without colour spaces always run in RGB.
  if (!row.ColourSpaces) RadioG->SetItemIndex(0);
  // Fewer than three colour panels get tall panels (64) and more get short ones (28).
  const int panelHeight = row.ColourPanels < 3 ? 64 : 28;
  for (int k = 0; k < 4; ++k) {
    Clr[k]->setVisible(k < row.ColourPanels);
    Clr[k]->setFixedHeight(panelHeight);
  }
  ShowColours();
  UpdateTexts();
  // The shown parameter columns share the fixed width equally.
  const int columns = std::clamp(row.Parameters, 1, 3);
  const int columnWidth = (ToolDialogWidth(row) - 8 - 3 * (columns - 1)) / columns;
  for (int i = 0; i < 3; ++i)
    for (QWidget* wdg :
         {static_cast<QWidget*>(Lb[i]), static_cast<QWidget*>(SpinEd[i]), static_cast<QWidget*>(Butt[i])})
      wdg->setFixedWidth(columnWidth);
  setFixedSize(ToolDialogWidth(row), ToolDialogHeight(row));
  // Activating the layout gives the labels their final widths before they are elided.
  layout()->activate();
  ElideLabels();
  Butexe->setEnabled(!CheckB->isChecked());
  But2->setEnabled(false);
  settingUp_ = false;
}

void TFormRGB::AfterActivation() {
  // Modes whose default gives no visible result get one at once: the first parameter is nudged
  // up by one and back.
  if (!NudgedAtStart(mode_)) return;
  // Auto-apply is forced on for the nudge so each spin change applies. Apply runs directly if no
  // result came of it, and the user's auto-apply choice is restored.
  const int v = SpinEd[0]->value();
  const bool autoApply = CheckB->isChecked();
  CheckB->setChecked(true);
  SpinEd[0]->setValue(v + 1);
  SpinEd[0]->setValue(v);
  if (!resultExists_) Apply();
  CheckB->setChecked(autoApply);
}

void TFormRGB::UpdateTexts() {
  const TToolMode& row = ToolModeRow(mode_);
  // The mode text as written in the language file: LangText turns its "|" separators into line
  // breaks.
  std::string modeText;
  // When the text is missing the caption comes out empty and the generic title is used.
  if (!LanguageTable().Raw(captionText_, modeText)) modeText.clear();
  const TModeTexts texts = SplitModeText(modeText, row.ColourSpaces, RadioG->ItemIndex());
  setWindowTitle(texts.Caption.empty() ? LangQ(550) : Q(texts.Caption));
  Lab1->setText(Q(texts.Description));
  for (int i = 0; i < 3; ++i) labels_[i] = Q(texts.Labels[i]);
  ElideLabels();
  for (int k = 0; k < 4; ++k)
    Clr[k]->setToolTip(k < int(texts.PanelHints.size()) ? Q(texts.PanelHints[k]) : QString());
}

void TFormRGB::ElideLabels() {
  // A parameter label longer than its column ends in an ellipsis and shows the whole text as its
  // hint.
  for (int i = 0; i < 3; ++i) {
    // Example: a label wider than its column shows its start with an ellipsis, and its hint gives
    // the full text.
    const QString shown = Lb[i]->fontMetrics().elidedText(labels_[i], Qt::ElideRight, Lb[i]->width());
    Lb[i]->setText(shown);
    Lb[i]->setToolTip(shown != labels_[i] ? labels_[i] : QString());
  }
}

void TFormRGB::resizeEvent(QResizeEvent* event) {
  TToolDialog::resizeEvent(event);
  // Widths change with the size, so labels are elided again.
  ElideLabels();
}

void TFormRGB::ShowColours() {
  for (int k = 0; k < 4; ++k) ShowPanelColour(Clr[k], ToolColours()[k]);
}

bool TFormRGB::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonRelease) {
    for (int k = 0; k < 4; ++k) {
      // A released mouse button on a panel opens the colour chooser. A chosen colour is stored in
      // ToolColours(), shown and applied; the event is consumed either way.
      if (watched != Clr[k]) continue;
      uint32_t colour = ToolColours()[k];
      if (ChooseColour(this, colour, true)) {
        ToolColours()[k] = colour;
        ShowColours();
        Apply();
      }
      return true;
    }
  }
  return TToolDialog::eventFilter(watched, event);
}

void TFormRGB::Apply() {
  // Nothing applies before activation or during set-up.
  if (!activated_ || settingUp_) return;
  TToolRun run;
  run.Mode = mode_;
  run.X = x_;
  run.Y = y_;
  run.W = w_;
  run.H = h_;
  run.Space = SpaceOf(RadioG->ItemIndex());
  run.P1 = SpinEd[0]->value();
  run.P2 = SpinEd[1]->value();
  run.P3 = SpinEd[2]->value();
  run.Colours = ToolColours();
  run.Overlay = overlay_;
  ResultWindow().Forget();
  // Modes 7, 16 and 21 can change the result's size, so a repeated run resets the zoom.
  const bool sizeChanges = resultExists_ && (mode_ == 7 || mode_ == 16 || mode_ == 21);
  // With no result, result_ is emptied before ApplyToolMode writes into it.
  if (!resultExists_) result_ = TPixelBuffer{};
  // A failed mode clears the result flag and disables OK, and the window shows whatever result_
  // holds.
  if (!ApplyToolMode(run, source_, result_)) {
    resultExists_ = false;
    But2->setEnabled(false);
    ShowResult();
    return;
  }
  resultExists_ = true;
  ShowResult(sizeChanges);
  But2->setEnabled(true);
}

// ------------------------------------------------------------------------------------- TFormClrPrc

TFormClrPrc::TFormClrPrc(QWidget* parent) : TToolDialog(parent) {
  setObjectName(QStringLiteral("FormClrPrc"));
  auto* layout = new QVBoxLayout(Panel);
  But4 = NamedButton(Panel, "But4", QStringLiteral("Инв"));
  But5 = NamedButton(Panel, "But5", QStringLiteral("Чер-бел"));
  CheckB = new QCheckBox(QStringLiteral("ав"), Panel);
  CheckB->setObjectName(QStringLiteral("CheckB"));
  But1 = NamedButton(Panel, "But1", QStringLiteral("Ис->"));
  But2 = NamedButton(Panel, "But2", QStringLiteral("OK"));
  But3 = NamedButton(Panel, "But3", QStringLiteral("От"));
  for (QWidget* w : {static_cast<QWidget*>(But4), static_cast<QWidget*>(But5), static_cast<QWidget*>(CheckB),
                     static_cast<QWidget*>(But1)})
    layout->addWidget(w);
  layout->addStretch(1);
  auto* buttons = new QHBoxLayout();
  buttons->addWidget(But2);
  buttons->addWidget(But3);
  layout->addLayout(buttons);
  connect(But4, &QPushButton::clicked, this, [this] { Operate(1); });
  connect(But5, &QPushButton::clicked, this, [this] { Operate(2); });
  connect(But1, &QPushButton::clicked, this, &TFormClrPrc::Restore);
  connect(But2, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });
  connect(But3, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
  setWindowTitle(LangQ(740));
}

bool TFormClrPrc::RunMode(int mode, const TPixelBuffer& source, int32_t x, int32_t y, int32_t w, int32_t h,
                          TPixelBuffer& result) {
  (mode == 2 ? But5 : But4)->setDefault(true);
  return Run(source, x, y, w, h, result);
}

void TFormClrPrc::FirstActivation() {
  setWindowTitle(LangQ(740));
  // Restore and OK wait for the first operation.
  But1->setEnabled(false);
  But2->setEnabled(false);
}

void TFormClrPrc::Operate(int tag) {
  if (!activated_) return;
  ResultWindow().Forget();
  // The first operation copies the whole source. Later, with the box checked, the rectangle is
  // reset from the source first, so operations replace each other; unchecked they accumulate, and
  // inverting twice gives the original back.
  if (!resultExists_) {
    if (!DuplicateBuffer(source_, result_)) return;
    resultExists_ = true;
  } else if (CheckB->isChecked()) {
    CopyRect(source_, x_, y_, result_, h_, w_, y_, x_);
  }
  if (tag == 1)
    InvertColours(result_, x_, y_, w_, h_);
  else
    GreyColours(result_, x_, y_, w_, h_);
  But1->setEnabled(true);
  But2->setEnabled(true);
  ShowResult();
}

void TFormClrPrc::Restore() {
  if (!resultExists_) return;
  ResultWindow().Forget();
  // The rectangle is copied back from the source and OK disabled; the result buffer itself is
  // kept.
  CopyRect(source_, x_, y_, result_, h_, w_, y_, x_);
  But1->setEnabled(false);
  But2->setEnabled(false);
  ShowResult();
}

// ---------------------------------------------------------------------------------------- TFormMix

TFormMix::TFormMix(QWidget* parent) : TToolDialog(parent) {
  setObjectName(QStringLiteral("FormMix"));
  auto* layout = new QVBoxLayout(Panel);
  auto* grid = new QGridLayout();
  layout->addLayout(grid);
  for (int c = 0; c < 3; ++c) {
    Lab[c] = new QLabel(Panel);
    Lab[c]->setObjectName(QStringLiteral("Lab%1").arg(c + 1));
    grid->addWidget(Lab[c], 0, c + 1, Qt::AlignCenter);
    Lb[c] = new QLabel(Panel);
    Lb[c]->setObjectName(QStringLiteral("Lb%1").arg(c + 1));
    grid->addWidget(Lb[c], c + 1, 0);
  }
  for (int c = 0; c < 3; ++c) {
    // Each column c holds the factors for output channel c. The start is the identity (1 on the
    // diagonal, 0 elsewhere) with divisors of 1.
    for (int r = 0; r < 3; ++r) {
      auto* e = new QSpinBox(Panel);
      e->setObjectName(QStringLiteral("SpEd%1%2").arg(c + 1).arg(r + 1));
      e->setRange(-100, 100);
      e->setValue(c == r ? 1 : 0);
      SpEd[c][r] = e;
      grid->addWidget(e, r + 1, c + 1);
      connect(e, &QSpinBox::valueChanged, this, [this] {
        UpdateLabels();
        if (CheckB->isChecked()) Apply();
      });
    }
    SpE[c] = new QSpinBox(Panel);
    SpE[c]->setObjectName(QStringLiteral("SpE%1").arg(c + 1));
    SpE[c]->setRange(-1000, 1000);
    SpE[c]->setValue(1);
    grid->addWidget(SpE[c], 4, c + 1);
    connect(SpE[c], &QSpinBox::valueChanged, this, [this] {
      if (CheckB->isChecked()) Apply();
    });
    Bt[c] = NamedButton(Panel, "", QStringLiteral("1"));
    Bt[c]->setObjectName(QStringLiteral("Bt%1").arg(c + 1));
    grid->addWidget(Bt[c], 5, c + 1);
    // Each Bt button shows its column's sum, and clicking it makes that sum the column's divisor.
    connect(Bt[c], &QPushButton::clicked, this, [this, c] { SpE[c]->setValue(MixerColumnSum(Matrix(), c)); });
  }
  RadioG = NewSpaceGroup(Panel);
  layout->addWidget(RadioG);
  connect(RadioG, &TRadioGroup::Clicked, this, [this](int) {
    UpdateLabels();
    if (CheckB->isChecked()) Apply();
  });
  AddApplyRows(
      QStringLiteral("ав"), QStringLiteral("Пр->"), [this] { Apply(); }, CheckB, Butexe, But2, But3);
  UpdateLabels();
}

MixerMatrix TFormMix::Matrix() const {
  MixerMatrix m;
  for (int c = 0; c < 3; ++c) {
    for (int r = 0; r < 3; ++r) m.K[c][r] = SpEd[c][r]->value();
    m.D[c] = SpE[c]->value();
  }
  return m;
}

void TFormMix::UpdateLabels() {
  static const char* kNames[3][3] = {{"R", "G", "B"}, {"Y", "U", "V"}, {"Y", "Cb", "Cr"}};
  const int s = std::clamp(RadioG->ItemIndex(), 0, 2);
  const MixerMatrix m = Matrix();
  for (int i = 0; i < 3; ++i) {
    Lab[i]->setText(QString::fromLatin1(kNames[s][i]) + QLatin1Char('='));
    Lb[i]->setText(QString::fromLatin1(kNames[s][i]) + QLatin1Char('*'));
    Bt[i]->setText(QString::number(MixerColumnSum(m, i)));
  }
}

void TFormMix::FirstActivation() {
  setWindowTitle(LangQ(700));
  UpdateLabels();
  // The other two Bt buttons get the first button's hint.
  for (int c = 1; c < 3; ++c) Bt[c]->setToolTip(Bt[0]->toolTip());
  Butexe->setEnabled(!CheckB->isChecked());
  But2->setEnabled(false);
}

void TFormMix::AfterActivation() {
  // With auto-apply on, a result exists as soon as the dialog opens.
  if (CheckB->isChecked()) Apply();
}

void TFormMix::Apply() {
  if (!activated_) return;
  const ColourSpace space = SpaceOf(RadioG->ItemIndex());
  ResultWindow().Forget();
  // The first run copies the source. RGB re-copies only the rectangle, but the colour conversions
  // below act on the whole buffer, so other spaces refresh the whole picture from the source.
  if (!resultExists_) {
    if (!DuplicateBuffer(source_, result_)) return;
    resultExists_ = true;
  } else if (space == ColourSpace::Rgb) {
    CopyRect(source_, x_, y_, result_, h_, w_, y_, x_);
  } else {
    CopyRect(source_, 0, 0, result_, int32_t(source_.Height), int32_t(source_.Width), 0, 0);
  }
  std::array<int32_t, 3> divisors;
  std::array<std::array<int32_t, 3>, 3> coefficients;
  // MixerArguments turns the matrix into per-channel divisors and coefficients for MixChannels.
  MixerArguments(Matrix(), space == ColourSpace::Rgb, divisors, coefficients);
  ConvertFromRgb(result_, space);
  MixChannels(result_, x_, y_, w_, h_, divisors, coefficients);
  ConvertToRgb(result_, space);
  ShowResult();
  But2->setEnabled(true);
}

// ---------------------------------------------------------------------------------------- TFormRsz

TFormRsz::TFormRsz(QWidget* parent) : TToolDialog(parent) {
  setObjectName(QStringLiteral("FormRsz"));
  auto* layout = new QGridLayout(Panel);
  auto label = [&](const char* name) {
    auto* l = new QLabel(Panel);
    l->setObjectName(QString::fromLatin1(name));
    return l;
  };
  Lab3 = label("Lab3");
  Lab4 = label("Lab4");
  Lab1 = label("Lab1");
  Lab2 = label("Lab2");
  Lab5 = label("Lab5");
  Lab6 = label("Lab6");
  auto spin = [&](const char* name, int lo, int hi) {
    auto* e = new QSpinBox(Panel);
    e->setObjectName(QString::fromLatin1(name));
    e->setRange(lo, hi);
    return e;
  };
  SpinEd1 = spin("SpinEd1", 1, 8000);
  SpinEd2 = spin("SpinEd2", 1, 8000);
  // Mode 2 uses step controls in place of sizes. Each step value is shown as a factor by
  // UpDownFactorText and turned into a size by UpDownSize.
  UpDow1 = spin("UpDow1", -98, 63);
  UpDow2 = spin("UpDow2", -98, 63);
  But2 = NamedButton(Panel, "But2", QStringLiteral("исх."));
  But3 = NamedButton(Panel, "But3", QStringLiteral("исх."));
  But1 = NamedButton(Panel, "But1", QStringLiteral("Прим ->"));
  But4 = NamedButton(Panel, "But4", QStringLiteral("OK"));
  But5 = NamedButton(Panel, "But5", QStringLiteral("Отк"));
  layout->addWidget(Lab3, 0, 0, 1, 3);
  layout->addWidget(Lab1, 1, 0);
  layout->addWidget(SpinEd1, 1, 1);
  // The size and step controls share each grid cell, and FirstActivation shows one of the pair.
  layout->addWidget(UpDow1, 1, 1);
  layout->addWidget(Lab5, 1, 2);
  layout->addWidget(But2, 1, 3);
  layout->addWidget(Lab2, 2, 0);
  layout->addWidget(SpinEd2, 2, 1);
  layout->addWidget(UpDow2, 2, 1);
  layout->addWidget(Lab6, 2, 2);
  layout->addWidget(But3, 2, 3);
  layout->addWidget(Lab4, 3, 0, 1, 4);
  layout->addWidget(But1, 4, 0, 1, 2);
  layout->addWidget(But4, 5, 0, 1, 2);
  layout->addWidget(But5, 5, 2, 1, 2);
  connect(SpinEd1, &QSpinBox::valueChanged, this, [this](int v) {
    // Mode 3 keeps proportions: a new width sets the matching height and the reverse. recomputing_
    // stops the second box from sending its change back.
    if (mode_ != 3 || recomputing_ || v < 1) return;
    recomputing_ = true;
    SpinEd2->setValue(int(ProportionalForWidth(source_.Width, source_.Height, v).Height));
    recomputing_ = false;
  });
  connect(SpinEd2, &QSpinBox::valueChanged, this, [this](int v) {
    if (mode_ != 3 || recomputing_ || v < 1) return;
    recomputing_ = true;
    SpinEd1->setValue(int(ProportionalForHeight(source_.Width, source_.Height, v).Width));
    recomputing_ = false;
  });
  connect(UpDow1, &QSpinBox::valueChanged, this,
          [this](int p) { Lab5->setText(QString::fromStdString(UpDownFactorText(p))); });
  connect(UpDow2, &QSpinBox::valueChanged, this,
          [this](int p) { Lab6->setText(QString::fromStdString(UpDownFactorText(p))); });
  connect(But2, &QPushButton::clicked, this, [this] {
    // Mode 2 resets its step to 0; other modes reset the size to the source's.
    if (mode_ == 2)
      UpDow1->setValue(0);
    else
      SpinEd1->setValue(int(source_.Width));
  });
  connect(But3, &QPushButton::clicked, this, [this] {
    if (mode_ == 2)
      UpDow2->setValue(0);
    else
      SpinEd2->setValue(int(source_.Height));
  });
  connect(But1, &QPushButton::clicked, this, &TFormRsz::Apply);
  connect(But4, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });
  connect(But5, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
}

bool TFormRsz::RunMode(int mode, const TPixelBuffer& source, TPixelBuffer& result) {
  mode_ = (mode >= 1 && mode <= 3) ? mode : 1;
  // Resizing always works on the whole picture.
  return Run(source, 0, 0, int32_t(source.Width), int32_t(source.Height), result);
}

void TFormRsz::FirstActivation() {
  setWindowTitle(LangQ(530));
  // The texts are chosen by mode: each label's text number is its base plus the mode.
  Lab3->setText(LangQ(530 + mode_));
  Lab4->setText(LangQ(533 + mode_));
  Lab1->setText(LangQ(536 + mode_));
  Lab2->setText(LangQ(539 + mode_));
  const bool steps = mode_ == 2;
  SpinEd1->setVisible(!steps);
  SpinEd2->setVisible(!steps);
  UpDow1->setVisible(steps);
  UpDow2->setVisible(steps);
  Lab5->setVisible(steps);
  Lab6->setVisible(steps);
  // recomputing_ keeps the proportional handlers from adjusting while both sizes are set to the
  // source's. Sizes above the spin limit of 8000 are capped.
  recomputing_ = true;
  SpinEd1->setValue(int(std::min<uint32_t>(source_.Width, 8000)));
  SpinEd2->setValue(int(std::min<uint32_t>(source_.Height, 8000)));
  UpDow1->setValue(0);
  UpDow2->setValue(0);
  Lab5->setText(QString::fromStdString(UpDownFactorText(0)));
  Lab6->setText(QString::fromStdString(UpDownFactorText(0)));
  recomputing_ = false;
  But4->setEnabled(false);
}

int64_t TFormRsz::ChosenWidth() const {
  // Mode 2 derives the width from the source width and the step; other modes use the spin box.
  return mode_ == 2 ? UpDownSize(source_.Width, UpDow1->value()) : SpinEd1->value();
}
int64_t TFormRsz::ChosenHeight() const {
  return mode_ == 2 ? UpDownSize(source_.Height, UpDow2->value()) : SpinEd2->value();
}

void TFormRsz::Apply() {
  if (!activated_) return;
  // The old result is freed first, so a failed resize leaves no result and OK disabled.
  FreeResult();
  if (!ResizePicture(source_, ChosenWidth(), ChosenHeight(), result_)) {
    But4->setEnabled(false);
    ShowResult();
    return;
  }
  resultExists_ = true;
  // A resized result has a new size, so the zoom is reset.
  ShowResult(true);
  But4->setEnabled(true);
}
