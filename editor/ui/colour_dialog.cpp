/*
 * Builds and runs the colour dialog, whose plane, strip, spin boxes, mode group, ten swatches and
 * preview all read and write the process-wide ColourChoiceState. Every input handler first changes
 * that shared state and then calls Redraw, which pushes the state back into every widget. The
 * plane buffer is kept between redraws and rebuilt only when the mode or the strip value changes.
 * ChooseColour runs the dialog modally and reads the preview colour back on accept.
 */
#include "editor/ui/colour_dialog.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "editor/colour_choice.h"
#include "editor/ops/mixer.h"
#include "imaging/qt/pixel_bridge.h"
#include "services/ui/backdrop.h"
#include "services/ui/radio_group.h"
#include "services/ui/window_services.h"

namespace {

// Only the low 24 bits become the six hex digits. Lowered draws an inset border, which marks the
// current swatch and the preview; otherwise the border is outset.
void Paint(QFrame* panel, uint32_t colour, bool lowered) {
  panel->setStyleSheet(QStringLiteral("background-color: #%1; border: 2px %2 #808080;")
                           .arg(colour & 0xFFFFFF, 6, 16, QLatin1Char('0'))
                           .arg(lowered ? QStringLiteral("inset") : QStringLiteral("outset")));
}

// Labels of L1..L3 (plane vertical, horizontal, strip) and L4..L6 (the spin edits) per mode.
const char* const kPlaneLabels[4][3] = {{"U", "V", "Y"}, {"G", "B", "R"}, {"R", "B", "G"}, {"R", "G", "B"}};
// Rows are indexed by the dialog mode, so ShowValues needs the shared mode to stay within 0..3.
const char* const kValueLabels[4][3] = {{"Y", "U", "V"}, {"R", "G", "B"}, {"R", "G", "B"}, {"R", "G", "B"}};

}  // namespace

TFormColor::TFormColor(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("FormColor"));
  setWindowTitle(LangQ(730));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* panel = new QWidget(this);
  panel->setObjectName(QStringLiteral("Panel1"));
  outer->addWidget(panel);
  auto* layout = new QGridLayout(panel);
  Img1 = new QLabel(panel);
  Img1->setObjectName(QStringLiteral("Img1"));
  Img1->setFixedSize(ColourPlaneSize, ColourPlaneSize);
  Img2 = new QLabel(panel);
  Img2->setObjectName(QStringLiteral("Img2"));
  Img2->setFixedSize(ColourStripWidth, ColourPlaneSize);
  Img1->installEventFilter(this);
  Img2->installEventFilter(this);
  Img1->setCursor(Qt::CrossCursor);
  auto* stripBox = new QWidget(panel);
  // The box is 12 px wider than the strip on each side and 6 px taller at the top and bottom,
  // which leaves room for the Lb1 and Lb2 markers that Redraw moves.
  stripBox->setFixedSize(ColourStripWidth + 24, ColourPlaneSize + 12);
  Img2->setParent(stripBox);
  Img2->move(12, 6);
  Lb1 = new QLabel(QStringLiteral(">"), stripBox);
  Lb1->setObjectName(QStringLiteral("Lb1"));
  Lb2 = new QLabel(QStringLiteral("<"), stripBox);
  Lb2->setObjectName(QStringLiteral("Lb2"));
  layout->addWidget(Img1, 0, 0, 1, 3);
  layout->addWidget(stripBox, 0, 3);
  for (int i = 0; i < 6; ++i) {
    L[i] = new QLabel(panel);
    L[i]->setObjectName(QStringLiteral("L%1").arg(i + 1));
  }
  auto* axes = new QHBoxLayout();
  for (int i = 0; i < 3; ++i) axes->addWidget(L[i]);
  layout->addLayout(axes, 1, 0, 1, 4);
  auto* values = new QHBoxLayout();
  for (int i = 0; i < 3; ++i) {
    SE[i] = new QSpinBox(panel);
    SE[i]->setObjectName(QStringLiteral("SE%1").arg(i + 1));
    SE[i]->setRange(0, 255);
    values->addWidget(L[3 + i]);
    values->addWidget(SE[i]);
    connect(SE[i], &QSpinBox::valueChanged, this, [this, i](int v) {
      // ShowValues sets updating_ while it writes the spin boxes, so its own setValue calls
      // neither write back into the state nor start another Redraw.
      if (updating_) return;
      ColourChoiceState().V[i] = std::clamp(v, 0, 255);
      Redraw();
    });
  }
  layout->addLayout(values, 2, 0, 1, 4);
  RG1 = new TRadioGroup(panel);
  RG1->setObjectName(QStringLiteral("RG1"));
  RG1->setTitle(QStringLiteral("Отобр"));
  RG1->SetItems(
      {QStringLiteral("UV  Y"), QStringLiteral("GB  R"), QStringLiteral("RB  G"), QStringLiteral("RG  B")});
  connect(RG1, &TRadioGroup::Clicked, this, [this](int index) {
    ChangeColourMode(ColourChoiceState(), index);
    Redraw();
  });
  layout->addWidget(RG1, 0, 4);
  auto* swatches = new QHBoxLayout();
  for (int k = 0; k < 11; ++k) {
    P[k] = new QFrame(panel);
    P[k]->setObjectName(QStringLiteral("P%1").arg(k + 1));
    P[k]->setFixedSize(k == 10 ? QSize(48, 32) : QSize(22, 22));
    if (k < 10) {
      P[k]->installEventFilter(this);
      swatches->addWidget(P[k]);
    }
  }
  layout->addLayout(swatches, 3, 0, 1, 4);
  layout->addWidget(P[10], 1, 4, 2, 1);
  B1 = new QPushButton(QStringLiteral("<-"), panel);
  B1->setObjectName(QStringLiteral("B1"));
  B2 = new QPushButton(QStringLiteral("OK"), panel);
  B2->setObjectName(QStringLiteral("B2"));
  B3 = new QPushButton(QStringLiteral("От"), panel);
  B3->setObjectName(QStringLiteral("B3"));
  layout->addWidget(B1, 3, 4);
  auto* buttons = new QHBoxLayout();
  buttons->addStretch(1);
  buttons->addWidget(B2);
  buttons->addWidget(B3);
  layout->addLayout(buttons, 4, 0, 1, 5);
  connect(B1, &QPushButton::clicked, this, [this] {
    TColourChoiceState& s = ColourChoiceState();
    // CurrentSwatch counts from 1. B1 stores the preview in that swatch and then reselects it, so
    // the frames repaint and the values reload.
    s.Swatches[s.CurrentSwatch - 1] = PreviewColour();
    SelectSwatch(s.CurrentSwatch, true);
  });
  connect(B2, &QPushButton::clicked, this, &QDialog::accept);
  connect(B3, &QPushButton::clicked, this, &QDialog::reject);
  ApplyLanguageToForm(this);
  RG1->SetItemIndex(ColourChoiceState().Mode);
  Redraw();
  for (int k = 1; k <= 10; ++k)
    Paint(P[k - 1], ColourChoiceState().Swatches[k - 1], k == ColourChoiceState().CurrentSwatch);
  adjustSize();
  DrawBackdrop(panel);
}

TFormColor::~TFormColor() {
  FreePixelBuffer(plane_);
  FreePixelBuffer(strip_);
}

uint32_t TFormColor::PreviewColour() const {
  const TColourChoiceState& s = ColourChoiceState();
  return ColourDialogPreview(s.Mode, s.V[0], s.V[1], s.V[2]);
}

void TFormColor::ShowValues() {
  const TColourChoiceState& s = ColourChoiceState();
  updating_ = true;
  for (int i = 0; i < 3; ++i) SE[i]->setValue(s.V[i]);
  updating_ = false;
  for (int i = 0; i < 3; ++i) {
    L[i]->setText(QString::fromLatin1(kPlaneLabels[s.Mode][i]));
    L[3 + i]->setText(QString::fromLatin1(kValueLabels[s.Mode][i]));
  }
}

void TFormColor::Redraw() {
  const TColourChoiceState& s = ColourChoiceState();
  ShowValues();
  if (RG1->ItemIndex() != s.Mode) RG1->SetItemIndex(s.Mode);
  Paint(P[10], PreviewColour(), true);
  const int32_t strip = StripValue(s);
  // The plane depends only on the mode and the strip's channel, so it is refilled only when either
  // differs from the last successful fill. Both fields start at -1, which forces the first fill. A
  // failed fill returns early and leaves the old images shown.
  if (planeMode_ != s.Mode || planeStrip_ != strip) {
    if (!FillColourPlane(s.Mode, s.V[0], s.V[1], s.V[2], plane_)) return;
    planeMode_ = s.Mode;
    planeStrip_ = strip;
  }
  // The cross-hair is drawn on a copy, so the plane itself stays clean.
  TPixelBuffer marked;
  if (DuplicateBuffer(plane_, marked)) {
    int32_t cx = 0, cy = 0;
    CrossHairPoint(s, cx, cy);
    DrawCrossHair(marked, cx, cy);
    QImage image;
    BufferToBitmap32(marked, image);
    Img1->setPixmap(QPixmap::fromImage(image));
    FreePixelBuffer(marked);
  }
  // The strip's other two channels follow the current values, so the strip is refilled on every
  // redraw.
  if (FillColourStrip(s.Mode, s.V[0], s.V[1], s.V[2], strip_)) {
    QImage image;
    BufferToBitmap32(strip_, image);
    Img2->setPixmap(QPixmap::fromImage(image));
  }
  // Strip row y holds the value 255 - y, and the strip sits 6 px down in its box, so this centres
  // the markers on the value's row. For a strip value of 255 the row is 6 minus half the label
  // height. Lb2 sits one pixel past the strip's right edge at 12 + 23.
  const int row = 255 - strip + 6 - Lb1->sizeHint().height() / 2;
  Lb1->move(2, row);
  Lb2->move(ColourStripWidth + 13, row);
}

void TFormColor::SelectSwatch(int n, bool makeCurrent) {
  TColourChoiceState& s = ColourChoiceState();
  // A right click passes false: the swatch's colour is loaded into the values, but the current
  // swatch, which is B1's target, stays as it was.
  if (makeCurrent) s.CurrentSwatch = n;
  for (int k = 1; k <= 10; ++k) Paint(P[k - 1], s.Swatches[k - 1], k == s.CurrentSwatch);
  LoadColourValues(s, s.Swatches[n - 1]);
  Redraw();
}

bool TFormColor::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type t = event->type();
  if (t == QEvent::MouseButtonPress || t == QEvent::MouseMove) {
    auto* me = static_cast<QMouseEvent*>(event);
    const QPoint pos = me->position().toPoint();
    // A press counts when the pressed button is the left one; a move counts while the left button
    // is held.
    const bool left = (t == QEvent::MouseButtonPress ? me->button() : Qt::NoButton) == Qt::LeftButton ||
                      (me->buttons() & Qt::LeftButton);
    if (watched == Img1 && left) {
      SetFromPlane(ColourChoiceState(), pos.x(), pos.y());
      Redraw();
      return true;
    }
    if (watched == Img2 && left) {
      SetFromStrip(ColourChoiceState(), pos.y());
      Redraw();
      return true;
    }
    // A press on a swatch is consumed whatever the button, but only left and right clicks act on
    // it.
    if (t == QEvent::MouseButtonPress) {
      for (int k = 0; k < 10; ++k) {
        if (watched != P[k]) continue;
        if (me->button() == Qt::LeftButton) SelectSwatch(k + 1, true);
        if (me->button() == Qt::RightButton) SelectSwatch(k + 1, false);
        return true;
      }
    }
  }
  return QDialog::eventFilter(watched, event);
}

bool ChooseColour(QWidget* parent, uint32_t& colour, bool startFrom) {
  // The colour is loaded before the dialog is built, so the constructor's Redraw already shows it.
  // On rejection the colour argument is left unchanged, but any edits remain in the shared state.
  if (startFrom) LoadColourValues(ColourChoiceState(), colour);
  TFormColor dialog(parent);
  dialog.Redraw();
  if (dialog.exec() != QDialog::Accepted) return false;
  colour = dialog.PreviewColour();
  return true;
}
