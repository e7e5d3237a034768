// TFormColor: the colour dialog. A 256 x 256 plane of two channels beside a strip of the third, in
// YUV or RGB, with a cross-hair, markers, ten swatches and a preview. Its mode, values and
// swatches are process-wide (editor/colour_choice.h), so it reopens as it was left.
#pragma once

#include <QDialog>

#include "imaging/pixel_buffer.h"

class QFrame;
class QLabel;
class QPushButton;
class QSpinBox;
class TRadioGroup;

class TFormColor : public QDialog {
  Q_OBJECT
 public:
  explicit TFormColor(QWidget* parent = nullptr);
  ~TFormColor() override;
  // The preview colour in pixel order.
  uint32_t PreviewColour() const;
  void Redraw();

  QLabel *Img1, *Img2, *Lb1, *Lb2, *L[6];
  QSpinBox* SE[3];
  TRadioGroup* RG1;
  QFrame* P[11];  // P1..P10 swatches, P11 preview
  QPushButton *B1, *B2, *B3;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ShowValues();
  void SelectSwatch(int n, bool makeCurrent);
  TPixelBuffer plane_, strip_;
  int planeMode_ = -1, planeStrip_ = -1;
  bool updating_ = false;
};

// Opens the colour dialog (captioned text 730, with a backdrop), starting from `colour` (pixel
// order) when `startFrom`; true and the chosen colour when accepted.
bool ChooseColour(QWidget* parent, uint32_t& colour, bool startFrom);
