// TFormEd: the picture editor. One picture (EditorPicture) in a display box, commands from the menu
// and the left tool column, tool dialogs whose accepted results replace the picture or are pasted at
// the selection, a freehand pen with an eyedropper, clipboard copy and paste, and an undo history
// of accepted results (Ctrl+Z, Ctrl+Y). One window serves the run (EditorWindow()); other windows
// open a file in it with OpenInEditor.
#pragma once

#include <QDialog>
#include <QRect>
#include <QString>

#include "editor/edit_history.h"
#include "imaging/pixel_buffer.h"

class QAction;
class QLabel;
class QMenu;
class QMenuBar;
class QToolButton;
class QFrame;
class TFormRGB;
class TFormClrPrc;
class TFormMix;
class TFormRsz;
class TPBClipBoard;
class TSavScrollBox;

class TFormEd : public QDialog {
  Q_OBJECT
 public:
  explicit TFormEd(QWidget* parent = nullptr);
  ~TFormEd() override;

  // Shows the editor modally (the pending file is opened on activation).
  void Execute();

  // Commands by their operation codes.
  void GeometryCommand(int code);
  void ToolDialogCommand(int code);
  void SizeCommand(int code);
  void OpenCommand();
  void SaveAsCommand();
  void CopyCommand();
  // The collection buttons: show the window, take a picture, add the selection, replace an entry.
  void ShowCollection();
  void TakeFromCollection();
  void AddToCollectionCommand();
  void ReplaceInCollection();
  // The picture or its selected rectangle as a new buffer; false (reported) without memory.
  bool SelectedPart(TPixelBuffer& part);
  // Where the overlay of "paste from file or collection" comes from; false when cancelled.
  bool ChooseOverlaySource(bool& fromCollection);
  // Prints the picture or the selected rectangle (the editor hides meanwhile).
  void PrintCommand();
  void PasteCommand();
  void DropPicture();
  void MatrixFilterCommand();
  void MatrixEditorCommand();
  void ChooseDrawColour();
  // Turn `turn` (TLosslessTurn, editor/lossless_jpeg.h) of the JPEG file itself, then reloads it.
  void LosslessCommand(int turn);
  void Undo();
  void Redo();
  void ToggleFullScreen();
  // Drops the picture and loads the file with the zoom reset.
  void openredimg(const QString& fileName);

  bool PicturePresent() const { return present_; }
  const TPixelBuffer& EditorPicture() const { return picture_; }
  QString EditorFileName;
  QString PendingFileName;
  uint32_t DrawColour = 0xFFFFFF;
  TEditHistory& History() { return history_; }
  // The selection as the commands see it.
  QRect SelectionRect() const;
  void UpdateTitle();
  void UpdateCommands();

  TSavScrollBox* Img;
  QLabel* Lab1;
  QFrame* PClr;
  QMenuBar* Menu;
  QMenu *N1, *N33, *NLossless;
  QAction *N23, *N24, *N26, *N27, *N2702, *N2703, *N2701, *N301, *N30, *N8, *Nrot, *N902, *N1801, *N903, *N6,
      *N7, *N32, *N904, *N9, *N10, *N11, *N21, *N22, *N2201, *N12, *N13, *N14, *N1401, *N1405, *N1402, *N15,
      *N16, *N31, *N1404, *N1403, *N17, *N34, *N35, *N36, *N18, *N20, *N1430, *N1435, *N1434, *N1431, *N1433,
      *N1432, *NUndo, *NRedo;
  QToolButton *SpBf1, *SpBf2, *SpBclip1, *SpBclip2, *SpB1, *SpB2, *SpB3, *SpB8, *SpB9, *SpB10, *SpSel1,
      *SpSel2, *SpSel3, *SpSel4, *SpB4, *SpB5, *SpB6, *SpB7, *SpBUndo, *SpBRedo;
  TPBClipBoard* PBClipB;

  TFormRGB* RgbDialog();
  TFormClrPrc* ColourProcessDialog();
  TFormMix* MixDialog();
  TFormRsz* ResizeDialog();

 protected:
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Activate();
  // Shows `picture` (ownership passes to the editor) as the editor's picture.
  void ShowPicture(const TPixelBuffer& picture, bool resetZoom);
  // Replaces the picture by a new one, recording the old one for undo.
  void ReplacePicture(const TPixelBuffer& picture, bool resetZoom, bool cancelSelection);
  // Pastes a result at (x, y) of the picture (recording the old picture) and frees it.
  void PasteResult(const TPixelBuffer& result, int32_t x, int32_t y);
  bool NeedPicture();
  void ZoomCommand(int tag);
  void PenAt(const QPoint& client, Qt::MouseButtons buttons, bool start);
  void ShowDrawColour();
  void ReleasePicture();

  TPixelBuffer picture_;
  bool present_ = false;
  bool modified_ = false;      // changed since openredimg loaded it from its file
  bool losslessJpeg_ = false;  // the file is a JPEG that can be turned losslessly
  TEditHistory history_;
  QPoint lastPen_;
  bool penStroke_ = false;
  bool fullScreen_ = false;
  QRect normalBounds_;
  QString title_;
  TFormRGB* rgb_ = nullptr;
  TFormClrPrc* clrPrc_ = nullptr;
  TFormMix* mix_ = nullptr;
  TFormRsz* rsz_ = nullptr;
};

TFormEd& EditorWindow();
// Opens the file in the editor (PendingFileName) and shows the editor modally.
void OpenInEditor(const QString& fileName);
