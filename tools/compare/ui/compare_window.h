// TFormCmp: two pictures side by side (or one at a time) at one shared zoom with linked scrolling.
// ComparePictures shows a plain comparison; AskOverwrite asks the overwrite question of the save
// and copy flows with the new picture (A, left) beside the existing one (B, right).
//
// The pictures are lent: the window neither copies nor frees their pixels and freezes its boxes
// when it closes. One window serves the run (FormCmp()); ComparisonBusy() is set while it shows.
#pragma once

#include <QDialog>
#include <string>

#include "imaging/pixel_buffer.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QToolButton;
class TRadioGroup;
class TSavScrollBox;

// True while the comparison window is showing; callers that would open it again refuse.
bool ComparisonBusy();

class TFormCmp : public QDialog {
  Q_OBJECT
 public:
  explicit TFormCmp(QWidget* parent = nullptr);

  // Fills labels and names and sets the mode; Execute shows the window modally.
  void SetPictures(const TPixelBuffer& a, const TPixelBuffer& b, const QString& nameA, const QString& extraA,
                   const QString& nameB, const QString& extraB);
  void SetMode(int mode);  // 0 comparison, 1 question with all answers, 2 without "all" and skip
  int Mode() const { return mode_; }
  int Execute();
  // The set-up of a showing without the modal loop (tests show the window themselves).
  void Activate();

  // 1 write, 2 write all, 3 skip, 4 cancel, 10 new name; closing by the frame answers 4.
  int Answer = 4;
  std::string ProposedName;

  bool OnePicture() const { return onePicture_; }
  bool FirstShown() const { return firstShown_; }
  void Relayout();
  void UpdateVisibility();

  TSavScrollBox *Img, *Img2;
  QLabel *Lab1, *Lab2, *Lab3, *Lab4, *Lab5, *Lab6, *Lab7;
  QToolButton *SpB1, *SpB2, *SpB3, *SpB4;
  TRadioGroup* RdGr;
  QPushButton *But1, *But2, *But3, *But4, *But5, *But6, *But7;
  QCheckBox *CheckB1, *CheckB2;
  QWidget* Band;  // the panel below the boxes that carries the backdrop

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void done(int result) override;

 private:
  void ZoomCommand(int tag);
  void DrawBand();
  void Sync(TSavScrollBox& from, TSavScrollBox& to);
  void NewName();
  void ShowInViewer();

  TPixelBuffer a_, b_;
  QString nameA_, nameB_;
  int mode_ = 0;
  bool onePicture_ = false;
  bool firstShown_ = true;
  bool loaded_ = false;
  bool syncing_ = false;
};

// The window of the run, created on first use.
TFormCmp& FormCmp();

// A plain comparison (caption text 2006), modal.
void ComparePictures(const TPixelBuffer& a, const TPixelBuffer& b, const QString& nameA,
                     const QString& extraA, const QString& nameB, const QString& extraB);
// The overwrite question (caption text 2007) in mode 1 or 2. `proposed` is the target name (raw
// bytes); a new name given in the window replaces it (with the new-name rule applied) and the
// answer is then 1. Returns 1 write, 2 write all, 3 skip or 4 cancel.
int AskOverwrite(const TPixelBuffer& newPicture, const TPixelBuffer& existing, int mode,
                 std::string& proposed, const QString& nameA, const QString& extraA, const QString& nameB,
                 const QString& extraB);

// Makes the comparison window the one the save and JPEG dialogs of the window-services layer use.
void InstallComparisonWindow();
