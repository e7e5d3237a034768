// TFormV: the result window of the editor's tool dialogs. It shows the result of a dialog in its
// display box beside the dialog, with fit and zoom buttons, save as, and (once their windows exist)
// compare and add to the collection. One window serves the whole run (ResultWindow()).
#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>

#include "imaging/pixel_buffer.h"

class QToolButton;
class TSavScrollBox;

class TFormV : public QDialog {
  Q_OBJECT
 public:
  explicit TFormV(QWidget* parent = nullptr);

  // Records of the dialog's source and result (not owned); the result is shown. resetZoom also
  // resets zoom and scroll.
  void SetPictures(const TPixelBuffer& source, const TPixelBuffer& result, bool resetZoom);
  // Before a result is freed or replaced.
  void Forget();
  // Puts the window beside `dialog` (right of it, or left when there is no room).
  void PlaceBeside(QWidget* dialog);
  // Dialogs take away the close button while they run.
  void SetCloseable(bool on);
  const TPixelBuffer& Result() const { return result_; }

  // The name proposed by save as and used for "_copy" names; "untitled.jpg" at start-up.
  QString FileName;

  TSavScrollBox* Img;
  QToolButton *ToolB1, *ToolB2, *ToolB3, *ToolB4, *ToolB5, *ToolB6, *ToolB7, *ToolB8, *ToolB9;

  void ButtonCommand(int tag);
  void SaveResultAs();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void moveEvent(QMoveEvent* event) override;

 private:
  void UpdateButtons();
  TPixelBuffer source_, result_;
  QPointer<QWidget> companion_;  // the dialog the window was placed beside
  bool placing_ = false;
};

TFormV& ResultWindow();
