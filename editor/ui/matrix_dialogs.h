// The convolution filter's windows: TFormMtx applies a matrix of the list to the picture or the
// selection (channels and colour space chosen, result in TFormV); TFormMEd edits the list
// (coefficients, name, divisor, order, loading, appending, saving, a test run); TFormLdSv hosts the
// open and save dialogs of matrix files.
#pragma once

#include <QDialog>
#include <QString>

#include "editor/ui/tool_dialogs.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QTableWidget;
class QToolButton;
class TRadioGroup;

class TFormMtx : public TToolDialog {
  Q_OBJECT
 public:
  explicit TFormMtx(QWidget* parent = nullptr);
  void Apply();
  QListWidget* ListB;
  QCheckBox* ChB[3];
  TRadioGroup* RadioG;
  QToolButton* SpB;
  QPushButton *But2, *But3;

 protected:
  void FirstActivation() override;

 private:
  void FillList();
  void UpdateChannelCaptions();
};

class TFormMEd : public QDialog {
  Q_OBJECT
 public:
  TFormMEd(QWidget* parent, const TPixelBuffer& picture, bool present);
  // Writes the grid back into the selected record.
  void StoreGrid();
  void SelectMatrix(int index);
  void TestRun();
  QListWidget* ListB;
  QTableWidget* StrGrd;
  QLineEdit* Ed1;
  QSpinBox* SpEd;
  QLabel* Lab2;
  QPushButton *But1, *But2, *But3, *But4, *But5, *But6, *But7;
  QToolButton *SpB1, *SpB2, *SpB3;

 protected:
  void done(int r) override;

 private:
  void FillList(int select);
  void ShowMatrix();
  void UpdateSum();
  void LoadFile(bool replace);
  int current_ = -1;
  bool filling_ = false;
  TPixelBuffer picture_;
  bool present_;
};

// The hidden host of the matrix files' open and save dialogs.
namespace TFormLdSv {
// The chosen file name, or an empty text.
QString load(QWidget* parent, const QString& folder, const QString& filter);
// The chosen name, ".mtx" appended to a name without extension when no file of the typed name
// exists; an existing file is confirmed (texts 2004, 2005), No gives an empty text.
QString save(QWidget* parent, const QString& folder, const QString& filter);
// The name rule of save without the dialog (tests use it).
QString SaveName(const QString& typed, const QString& extension);
}  // namespace TFormLdSv

// Whether the filter can be offered (at least one matrix).
bool MatrixFilterAvailable();
bool RunMatrixFilter(QWidget* parent, const TPixelBuffer& source, int32_t x, int32_t y, int32_t w, int32_t h,
                     TPixelBuffer& result);
void RunMatrixEditor(QWidget* parent, const TPixelBuffer& picture, bool present);
