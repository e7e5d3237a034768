// The editor's tool dialogs: TFormRGB (the adjustment dialog in its 22 tool modes), TFormClrPrc
// (invert, grey), TFormMix (channel mixer) and TFormRsz (resize in three modes). Each is run with a
// copy of the picture record, a rectangle and a slot for the result, shows source and result in
// the result window TFormV beside itself, and returns whether the user accepted; an accepted result
// belongs to the caller, any other is freed when the dialog closes. Each dialog is created once.
#pragma once

#include <QDialog>
#include <QList>
#include <functional>

#include "editor/ops/mixer.h"
#include "editor/tool_apply.h"
#include "editor/tool_modes.h"

class QCheckBox;
class QFrame;
class QLabel;
class QPushButton;
class QSlider;
class QSpinBox;
class TRadioGroup;

// What every tool dialog shares: the run's source, rectangle and result, the first activation,
// TFormV beside it, the backdrop and the closing rules.
class TToolDialog : public QDialog {
  Q_OBJECT
 public:
  explicit TToolDialog(QWidget* parent);
  // Shows the dialog modally; true when accepted (result then holds the new buffer).
  bool Run(const TPixelBuffer& source, int32_t x, int32_t y, int32_t w, int32_t h, TPixelBuffer& result);
  bool Activated() const { return activated_; }
  const TPixelBuffer& Result() const { return result_; }
  // The main panel that carries the backdrop.
  QWidget* Panel = nullptr;

 protected:
  virtual void FirstActivation() = 0;
  // Runs once the first activation has finished (first results, nudges).
  virtual void AfterActivation() {}
  void ShowResult(bool resetZoom = false);
  // Adds the auto-apply row (check box CheckB, button Butexe running `apply`; stacked: the button on
  // a row of its own under the check box) and the OK/Cancel row (But2, But3) to the panel's layout.
  void AddApplyRows(const QString& autoCaption, const QString& applyCaption, std::function<void()> apply,
                    QCheckBox*& check, QPushButton*& applyButton, QPushButton*& ok, QPushButton*& cancel,
                    bool stacked = false);
  void FreeResult();
  void showEvent(QShowEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void done(int r) override;

  TPixelBuffer source_, result_;
  int32_t x_ = 0, y_ = 0, w_ = 0, h_ = 0;
  bool activated_ = false;
  bool resultExists_ = false;
};

class TFormRGB : public TToolDialog {
  Q_OBJECT
 public:
  explicit TFormRGB(QWidget* parent = nullptr);
  // Mode 1..22; captionText the number of the mode's language text.
  bool RunMode(int mode, int captionText, const TPixelBuffer& source, int32_t x, int32_t y, int32_t w,
               int32_t h, TPixelBuffer& result);
  // Mode 15: the overlay and its position ranges, set before RunMode.
  void SetOverlay(const TPixelBuffer* overlay);
  void Apply();

  QLabel* Lab1;
  QSpinBox* SpinEd[3];
  QSlider* TrkB[3];
  QPushButton* Butt[3];
  QLabel* Lb[3];
  QFrame* Clr[4];
  TRadioGroup* RadioG;
  QCheckBox* CheckB;
  QPushButton *Butexe, *But2, *But3;

 protected:
  void FirstActivation() override;
  void AfterActivation() override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void UpdateTexts();
  void ElideLabels();
  void ShowColours();
  QString labels_[3];
  int mode_ = 1;
  int captionText_ = 0;
  const TPixelBuffer* overlay_ = nullptr;
  bool settingUp_ = false;
};

class TFormClrPrc : public TToolDialog {
  Q_OBJECT
 public:
  explicit TFormClrPrc(QWidget* parent = nullptr);
  // Mode 1 invert, 2 grey (which button the editor's command stands for).
  bool RunMode(int mode, const TPixelBuffer& source, int32_t x, int32_t y, int32_t w, int32_t h,
               TPixelBuffer& result);
  void Operate(int tag);
  void Restore();
  QPushButton *But1, *But2, *But3, *But4, *But5;
  QCheckBox* CheckB;

 protected:
  void FirstActivation() override;
};

class TFormMix : public TToolDialog {
  Q_OBJECT
 public:
  explicit TFormMix(QWidget* parent = nullptr);
  void Apply();
  QSpinBox* SpEd[3][3];  // [column][row]: SpEd11..SpEd33
  QSpinBox* SpE[3];
  QPushButton* Bt[3];
  QLabel* Lab[3];
  QLabel* Lb[3];
  TRadioGroup* RadioG;
  QCheckBox* CheckB;
  QPushButton *Butexe, *But2, *But3;

 protected:
  void FirstActivation() override;
  void AfterActivation() override;

 private:
  void UpdateLabels();
  MixerMatrix Matrix() const;
};

class TFormRsz : public TToolDialog {
  Q_OBJECT
 public:
  explicit TFormRsz(QWidget* parent = nullptr);
  // Mode 1 "Пр разм", 2 "Дис", 3 "Проп"; the result is the whole picture resized.
  bool RunMode(int mode, const TPixelBuffer& source, TPixelBuffer& result);
  void Apply();
  int64_t ChosenWidth() const;
  int64_t ChosenHeight() const;
  QLabel *Lab1, *Lab2, *Lab3, *Lab4, *Lab5, *Lab6;
  QSpinBox *SpinEd1, *SpinEd2, *UpDow1, *UpDow2;
  QPushButton *But1, *But2, *But3, *But4, *But5;

 protected:
  void FirstActivation() override;

 private:
  int mode_ = 1;
  bool recomputing_ = false;
};
