// TFormMorp: the morph window. The user loads the source and the result picture (from files or
// the collection), shapes their meshes with the mouse and the mesh commands, chooses how frames are
// computed and where they go, and runs the morph. TFormMorpTs: the progress window of a run.
//
// The setup (pictures, meshes, project files) lives in tools/morph/morph_files.h, the rendering in
// morph_warp.h and the frame loop in morph_frames.h; the window holds the controls and the mouse.
//
//   OpenMorphWindow();   // modal; the caller hides itself meanwhile
#pragma once

#include <QDialog>
#include <QRect>
#include <functional>
#include <string>

#include "tools/morph/morph_files.h"
#include "tools/morph/morph_warp.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QToolButton;
class QWidget;
class TFormPrev;
class TRadioGroup;
class TSavScrollBox;

class TFormMorpTs : public QDialog {
  Q_OBJECT
 public:
  explicit TFormMorpTs(QWidget* parent = nullptr);

  // A run of `frames` frames with `quads` cells each begins.
  void Prepare(int frames, int quads);
  // Frame k renders; `remaining` is the time text (empty for the first frame).
  void ShowFrame(int k, const QString& remaining);
  void ShowQuads(int done);
  // The run has ended: the window may close.
  void Finish();
  bool StopRequested() const { return stop_; }
  void RequestStop();

  QProgressBar *ProgBar1, *ProgBar2;
  QLabel *Lb1, *Lb2, *Lb3;
  QPushButton* But;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

 private:
  int frames_ = 1, quads_ = 1;
  bool stop_ = false;
  bool ended_ = true;
};

class TFormMorp : public QDialog {
  Q_OBJECT
 public:
  explicit TFormMorp(QWidget* parent = nullptr);
  ~TFormMorp() override;

  MorphSetup& Setup() { return setup_; }
  int CurrentPicture() const { return current_; }  // 1 source, 2 result
  MeshPoint SelectedNode() const { return selected_; }
  bool Dragging() const { return dragging_; }
  TSavScrollBox* CurrentBox() const;
  MorphPictureSlot& CurrentSlot() { return current_ == 1 ? setup_.Source : setup_.Result; }
  const QString& OutputFolder() const { return outputFolder_; }
  int ProjectType() const { return projectType_; }
  int FrameType() const { return frameType_; }

  // Loading into slot 1 (source), 2 (result) or 4 (background).
  bool LoadFromFile(int tag, const std::string& file);
  bool LoadFromCollection(int tag, int entry);
  // Shows picture 1 or 2.
  void ShowPicture(int which);
  void SwitchPicture() { ShowPicture(current_ == 1 ? 2 : 1); }
  void Exchange();
  void DoubleDensity();
  void DoubleResolution();
  // But6..But9: insert (true) or delete a row (tag 1) or column (tag 2) in both meshes.
  void RowColumnCommand(bool insert, int tag);
  void NewMeshCommand();
  void NormaliseCommand();
  void CopyMeshCommand();
  void LoadMap();
  void SaveMap();
  void LoadProject();
  void SaveProject();
  void CloseSetup();
  void ChooseType(int tag);
  void ChooseFolder();
  void BackgroundKindChanged();
  void ChooseBackgroundColour();
  // 1: But1, run; 2: But15, reversed; 0: But10, one frame.
  void Run(int mode);
  void ScrollToSelected();
  void ToggleFullScreen();
  void ApplyBoxSettings();

  // The settings as the controls hold them, and back.
  MorphSettings CurrentSettings() const;
  void ApplySettings(const MorphSettings& settings);

  // Set by tests: stand-ins for the dialogs and the modal viewer.
  std::function<bool(std::string& file)> ChoosePicture;
  std::function<int()> ChoosePictureFromCollection;
  std::function<QString(int kind)> ChooseFile;  // 1 open map, 2 save map, 3 open project, 4 save project
  std::function<QString()> ChooseFolderName;
  std::function<int()> ChooseSaveTypeNumber;
  std::function<bool(uint32_t& colour)> ChooseColourValue;
  std::function<void(TFormPrev&)> ViewerRunner;
  // Called with the progress window after each frame of a frame loop (tests, screenshots).
  std::function<void(TFormMorpTs&)> OnProgressFrame;

  QTabWidget* Page;
  QWidget *TabSh1, *TabSh2;
  QToolButton *SpB1, *SpB2, *SpB3, *SpB4, *SpB5, *SpB6, *SpB7, *SpB8, *SpB9, *SpB10, *SpB11;
  QToolButton *SpSB1, *SpSB2, *SpSB3, *SpSB4, *SpSB5;
  QLabel *Lab6, *Lab7, *Lab14, *Lab15, *Lab16;
  QLabel* Panl;
  TRadioGroup *RdGr1, *RdGr2, *RdGr3, *RdGr4;
  QPushButton *But1, *But2, *But3, *But4, *But5, *But6, *But7, *But8, *But9, *But10, *But11, *But12, *But13,
      *But14, *But15, *But16;
  QSpinBox *SpEd1, *SpEd2, *SpEd3, *SpEd4, *SpEd5, *SpEd6;
  TSavScrollBox *Img1, *Img2;
  TFormMorpTs* Progress;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void changeEvent(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void LoadIntoSlot(int tag, TPixelBuffer& picture, const std::string& name, const std::string& lastFile);
  void FitCheck(MorphPictureSlot& slot);
  void ShowSlot(int which);
  void UpdateLabels();
  void UpdateButtons();
  void UpdateCaptions();
  void UpdateTypeLabels();
  void DrawMesh(TSavScrollBox& box);
  void MousePress(TSavScrollBox& box, QMouseEvent* event);
  void MouseMove(TSavScrollBox& box, QMouseEvent* event);
  bool BothReady(bool message);
  bool SameSizes(bool message);
  void Message(int text, unsigned icon);
  void RunViewer(int first, int last, int start,
                 const std::function<void(int, QString&, TPixelBuffer&, bool&)>& source);
  void FrameLoop(MorphRun& run, int output);
  void PanelColour();

  MorphSetup setup_;
  int current_ = 1;
  MeshPoint selected_;
  bool dragging_ = false;
  uint32_t lastValid_ = 0;
  bool reverse_ = false;
  int projectType_ = 1;
  int frameType_ = 1;
  QString outputFolder_;
  uint32_t backColour_ = 0x9F9F9F;  // pixel order
  bool fullScreen_ = false;
  QRect normalBounds_;
};

// The window of the run, created on first use.
TFormMorp& FormMorp();
// Opens the morph window modally.
void OpenMorphWindow();
