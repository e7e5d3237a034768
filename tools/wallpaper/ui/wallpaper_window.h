// TFormWal: prepares a picture for the desktop (one picture in one of four scalings, or tiled,
// with a cyclic shift), shows source and result in two previews and makes the result the
// wallpaper through platform::Wallpaper. The previous and the current wallpaper can be taken back
// as source or put into the collection. The arithmetic is tools/wallpaper/wallpaper_compose.h.
#pragma once

#include <QDialog>
#include <QString>

#include "imaging/pixel_buffer.h"
#include "platform/wallpaper.h"

class QLabel;
class QPushButton;
class QSpinBox;
class QToolButton;
class TRadioGroup;

class TFormWal : public QDialog {
  Q_OBJECT
 public:
  explicit TFormWal(QWidget* parent = nullptr);
  ~TFormWal() override;

  // A copy of the picture becomes the source.
  void SetSource(const TPixelBuffer& picture);
  const TPixelBuffer& Source() const { return source_; }
  const TPixelBuffer& Result() const { return result_; }
  const QString& PreviousWallpaper() const { return previous_; }
  // The screen the result is made for (the primary screen unless tests set another).
  void SetScreenSize(int width, int height);

  QToolButton *SpB1, *SpB2, *SpB3, *SpB4, *SpB5, *SpB6;
  TRadioGroup *RdGr1, *RdGr2;
  QSpinBox *SpEd1, *SpEd2;
  QPushButton *But1, *But2, *But3;
  QLabel *Img1, *Img2, *Lab1, *Lab2, *Lab3;

 protected:
  void done(int result) override;

 private:
  void Choose(bool fromCollection);
  void Recompute();
  void ShowPreviews();
  void Apply();
  void TakeWallpaper(int tag);
  void ResultToViewer();
  void ResultToCollection();

  platform::Wallpaper wallpaper_;
  TPixelBuffer source_, result_;
  QString previous_;
  int screenWidth_ = 0, screenHeight_ = 0;
};

// The wallpaper window of the run, created on first use, and its opening from the main menu.
TFormWal& FormWal();
void OpenWallpaperWindow();
