// TFormPrev: the viewer. Shows one picture of a numbered sequence at a time, with fit and zoom,
// first/previous/next/last, a three-state full screen and a slideshow that can pan long pictures.
// It does not know where pictures come from: the caller sets a picture source and the range.
//
//   TFormPrev& v = FormPrev();
//   v.First = 1; v.Last = n; v.Current = start; v.SourceMode = 0;
//   v.Source = [](int n, QString& file, TPixelBuffer& pic, bool& owned) { ... };
//   if (v.Execute() && v.Accepted) use(v.Current, v.FileName());
//
// A picture delivered with owned = true is freed by the viewer when it moves on; owned = false
// leaves it to the caller.
#pragma once

#include <QDialog>
#include <QRect>
#include <QTimer>
#include <functional>
#include <random>

#include "browser/slideshow.h"
#include "imaging/pixel_buffer.h"

class QBoxLayout;
class QLabel;
class QToolBar;
class QToolButton;
class TSavScrollBox;

// True while the viewer is showing; commands that would open it again refuse.
bool ViewerBusy();

// The number dialog: caption text 560, the prompt, a spin box limited to min..max. True and the
// new value when confirmed.
bool AskNumber(QWidget* parent, int& value, int minimum, int maximum, const QString& prompt);

class TFormPrev : public QDialog {
  Q_OBJECT
 public:
  using PictureSource = std::function<void(int number, QString& fileName, TPixelBuffer& picture, bool& owned)>;

  explicit TFormPrev(QWidget* parent = nullptr);
  ~TFormPrev() override;

  // Set by the caller before Execute.
  int First = 1;
  int Last = 1;
  int Current = 1;
  int SourceMode = 0;  // 0 browser list, 1 collection, 2 other callers
  PictureSource Source;
  // Result: the user closed with Enter.
  bool Accepted = false;

  // Shows the window modally; returns Accepted.
  bool Execute();
  // The set-up Execute does before it shows the window (busy flag, settings, first picture); tests
  // call it and show the window without a modal loop.
  void Activate();
  // The file name of the picture last shown (the browser's hand-back path).
  const QString& FileName() const { return fileName_; }

  // Controls, by their names.
  QToolBar* ToolB;
  QToolButton *ToolB1, *ToolB2, *ToolB3, *ToolB10, *ToolB11;
  QToolButton *ToolB5, *ToolB6, *ToolB7;
  QToolButton *ToolB19, *ToolB20, *ToolB21;
  QToolButton *ToolB14, *ToolB15, *Toolb16, *ToolB17;  // the collection's buttons
  QToolButton *ToolB12, *ToolB9;                       // save as, settings
  QToolButton* ToolB18;                                 // print (when printing is installed)
  TSavScrollBox* Img;
  QLabel* Lab;
  QTimer* Tim;

  // The commands of the toolbar and keys, for callers and tests.
  void ShowNumber(int n);
  void Previous();
  void Next();
  void GoFirst();
  void GoLast();
  void SetFit(int mode);  // 2 fit, 1 fill, 0 zoom mode
  void ZoomCommand(int tag);  // 4 out, 5 in, 6 1 : 1
  void ToggleSlideshow();
  bool SlideshowRunning() const { return running_; }
  void SlideStep();  // one slideshow tick (the timer's)
  void FullScreenCommand();
  int FullScreenState() const { return fullScreen_.State; }
  void MoveToolbar();
  // Opens printing with the shown picture, unless printing is busy.
  void PrintPicture();
  slideshow::Side ToolbarSide() const { return side_; }
  bool Panning() const { return panning_; }
  // Ends a running pan as Space, Enter or Esc do.
  void InterruptPan();
  // The positions the last pan visited (for tests and diagnostics).
  const std::vector<int>& PanTrace() const { return panTrace_; }
  void ApplySettings();
  void UpdateButtons();
  void UpdateCaption();
  // Closes the window (stopping the slideshow, releasing an owned picture, clearing the busy flag).
  void done(int result) override;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QToolButton* AddButton(const char* name, int tag, const QIcon& icon);
  void SetButtonVisible(QToolButton* button, bool on);
  void ReleasePicture();
  void Close(bool accepted);
  void StartPan();
  void PanTick();
  void EndPan();
  void GoToNumber();
  void ToggleLabel();
  void StopSlideshow();

  TPixelBuffer picture_;
  QString fileName_;
  bool loaded_ = false;
  bool owned_ = false;
  bool running_ = false;
  bool closing_ = false;
  slideshow::RandomCursor random_;
  std::mt19937 rng_;
  slideshow::FullScreenCycle fullScreen_;
  QRect normalBounds_;
  slideshow::Side side_ = slideshow::Side::Top;
  QBoxLayout* layout_ = nullptr;
  bool toolbarHidden_ = false;

  // Panning state.
  bool panning_ = false;
  bool panInterrupted_ = false;
  bool panVertical_ = true;
  bool panBackward_ = false;
  std::vector<int32_t> panSteps_;
  size_t panIndex_ = 0;
  std::vector<int> panTrace_;
  QTimer* panTimer_ = nullptr;
};

// The viewer of the run, created on first use.
TFormPrev& FormPrev();
