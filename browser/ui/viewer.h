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
//
// A caller that decodes files may also set Reduced, asked first for each picture: for a big JPEG
// shown fitted it delivers a reduced decode that still covers the fitted view, with the true size
// and a decoder of the full picture. The viewer shows the reduced picture at once, laid out, titled
// and zoomed exactly as the full one, and decodes the full picture on a worker thread; it replaces
// the reduced one without a change of layout. Zooming, zoom mode and everything that hands the
// picture on (saving, printing, the collection) wait for the full picture; moving on cancels it.
#pragma once

#include <QDialog>
#include <QIcon>
#include <QRect>
#include <QTimer>
#include <atomic>
#include <functional>
#include <memory>
#include <random>
#include <thread>
#include <utility>
#include <vector>

#include "browser/slideshow.h"
#include "imaging/jpeg_codec.h"
#include "imaging/pixel_buffer.h"
#include "platform/native/zeroed_block.h"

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

// What a reduced source delivers. Picture becomes the viewer's. Without DecodeFull it is the full
// picture; with it, a reduced one standing for TrueWidth x TrueHeight, and DecodeFull (run on a
// worker thread, polling cancel) gives the full picture. OnFull runs on the UI thread once the full
// picture is shown (at once when there is no reduced stage); it is dropped when the viewer moves on
// first.
struct TViewerPicture {
  QString FileName;
  TPixelBuffer Picture;
  uint32_t TrueWidth = 0, TrueHeight = 0;
  std::function<bool(const std::atomic<bool>* cancel, TPixelBuffer& full)> DecodeFull;
  std::function<void()> OnFull;
};

// The reduced delivery of a picture file: a built-in JPEG comes through LoadPictureForView at the
// largest reduction that covers `needed`, with a full decode when reduced; false for types that
// cannot be decoded off the UI thread (left to the picture source).
bool LoadPictureForViewer(const std::string& fileName, const TNeededSize& needed, TViewerPicture& out);

class TFormPrev : public QDialog {
  Q_OBJECT
 public:
  using PictureSource = std::function<void(int number, QString& fileName, TPixelBuffer& picture, bool& owned)>;
  // `needed` gives, for a true size, the smallest size that still covers the view as it is laid out.
  using ReducedSource = std::function<bool(int number, const TNeededSize& needed, TViewerPicture& out)>;

  explicit TFormPrev(QWidget* parent = nullptr);
  ~TFormPrev() override;

  // Set by the caller before Execute.
  int First = 1;
  int Last = 1;
  int Current = 1;
  int SourceMode = 0;  // 0 browser list, 1 collection, 2 other callers
  PictureSource Source;
  ReducedSource Reduced;  // optional, asked before Source; false leaves the picture to Source
  // Result: the user closed with Enter.
  bool Accepted = false;

  // Shows the window modally; returns Accepted.
  bool Execute();
  // The set-up Execute does before it shows the window (busy flag, settings, first picture); tests
  // call it and show the window without a modal loop.
  void Activate();
  // The file name of the picture last shown (the browser's hand-back path).
  const QString& FileName() const { return fileName_; }
  // The full picture shown, waiting for its decode when only the reduced one is shown yet.
  const TPixelBuffer& FullPicture();
  // True while a reduced picture is shown and its full decode has not been put in yet.
  bool FullPending() const { return job_ != nullptr; }
  // Waits for the full decode under way and shows it (tests, and every command that needs it).
  void WaitForFull();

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
  // Readies the hidden window for its first open (PrepareViewerWindow): its platform window and
  // the icons of the buttons a browser's open on several pictures shows with the current settings,
  // drawn at the bar's size. Buttons that other settings or callers show make theirs when shown.
  void Prepare();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct TFullDecode;
  QToolButton* AddButton(const char* name, int tag, std::function<QIcon()> icon);
  void MakeIcon(QToolButton* button);
  void NeededSize(uint32_t width, uint32_t height, uint32_t& needWidth, uint32_t& needHeight) const;
  void StartFull(std::function<bool(const std::atomic<bool>*, TPixelBuffer&)> decode);
  void LaunchFull(uint64_t generation);
  void LaunchFullLater();
  void FullDecoded(uint64_t generation);
  void CancelFull();
  void CountShownBytes();
  void HoldScreenSaver();
  void SetButtonVisible(QToolButton* button, bool on);
  void ReleasePicture();
  void Close(bool accepted);
  void StartPan();
  void PanTick();
  void EndPan();
  void GoToNumber();
  void ToggleLabel();
  void StopSlideshow();
  void SizeStoreAhead();
  void FinishStore();

  TPixelBuffer picture_;
  // While the full picture is decoded: the reduced one shown meanwhile (owned) and the true size.
  TPixelBuffer reduced_;
  uint32_t trueWidth_ = 0, trueHeight_ = 0;
  std::unique_ptr<TFullDecode> job_;
  uint64_t generation_ = 0;
  std::function<void()> onFull_;
  QString fileName_;
  bool loaded_ = false;
  bool owned_ = false;
  bool running_ = false;
  bool closing_ = false;
  // The screen saver is to be held off (from the first paint on), or is held off now.
  bool screenSaverPending_ = false;
  bool screenSaverHeld_ = false;
  slideshow::RandomCursor random_;
  std::mt19937 rng_;
  slideshow::FullScreenCycle fullScreen_;
  QRect normalBounds_;
  slideshow::Side side_ = slideshow::Side::Top;
  QBoxLayout* layout_ = nullptr;
  bool toolbarHidden_ = false;
  // Icons of buttons not shown yet, made on first show; the slideshow icon shown (-1 none yet).
  std::vector<std::pair<QToolButton*, std::function<QIcon()>>> pendingIcons_;
  int slideIcon_ = -1;
  // The preparation of the backing store's pages sized before the window shows and the thread that
  // runs it meanwhile (SizeStoreAhead); finished before anything paints into the store or it can
  // change (FinishStore).
  std::shared_ptr<platform::TFreshMemoryPreparation> storeAhead_;
  std::thread storeHelper_;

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
// Builds the viewer of the run and readies it (TFormPrev::Prepare) without showing it, so that the
// first open does neither: for the program's start, while the window thread waits anyway.
void PrepareViewerWindow();
