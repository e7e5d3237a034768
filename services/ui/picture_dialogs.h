// The save and open flows every window uses: SavePictureAs (folder memory, filter and type, the
// extension rules, the overwrite question), OpenPictureFiles (several files, the preferred load
// plug-in), the JPEG options dialog TFormSavjp, and the preview windows TFormSav and TFormOpen
// that sit beside Qt's (non-native) file dialogs.
//
// The comparison window lives above this layer: it installs itself through SetComparisonHooks.
#pragma once

#include <QDialog>
#include <QLabel>
#include <functional>
#include <string>
#include <vector>

#include "imaging/pixel_buffer.h"

class QFileDialog;
class QLineEdit;
class QPushButton;
class QSlider;
class QToolButton;

struct TComparisonHooks {
  // AskOverwrite of the comparison window: 1 write (under `proposed`, possibly changed), 2, 3, 4.
  std::function<int(const TPixelBuffer& incoming, const TPixelBuffer& existing, int mode,
                    std::string& proposed, const QString& nameA, const QString& extraA, const QString& nameB,
                    const QString& extraB)>
      AskOverwrite;
  std::function<void(const TPixelBuffer& a, const TPixelBuffer& b, const QString& nameA,
                     const QString& extraA, const QString& nameB, const QString& extraB)>
      Compare;
  std::function<bool()> Busy;
};
void SetComparisonHooks(TComparisonHooks hooks);

// The folder of the last save-as (raw bytes, ends with "/"); empty at first.
std::string& LastSaveFolder();

// The save-as flow for `picture` with the proposed name (raw bytes). True when the picture was
// written.
bool SavePictureAs(QWidget* caller, const TPixelBuffer& picture, const std::string& proposed);
// The open dialog; true when at least one picture file was chosen. `files` receives the chosen
// picture files in the dialog's order.
bool OpenPictureFiles(QWidget* caller, bool several, std::vector<std::string>& files);

// The JPEG options dialog.
class TFormSavjp : public QDialog {
  Q_OBJECT
 public:
  TFormSavjp(QWidget* parent, const std::string& fileName, const TPixelBuffer& picture);
  ~TFormSavjp() override;
  void Apply();
  bool Saved = false;

  QSlider* TrackBar1;
  QLineEdit* Ed1;
  QPushButton *But1, *But2, *But3;
  QToolButton* SpB1;
  QLabel* Lab4;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Save();
  void Compare();
  std::string fileName_;
  TPixelBuffer picture_;
  TPixelBuffer preview_;
  std::vector<uint8_t> stream_;
  QString remembered_;
};

// Installs TFormSavjp as the JPEG options of SavePicture (called at start-up).
void InstallPictureDialogs();

// The preview window beside an open or save dialog (object name FormOpen or FormSav).
class TDialogPreview : public QLabel {
  Q_OBJECT
 public:
  TDialogPreview(QFileDialog* dialog, bool save);
  // Shows the picture of `file` (raw bytes), or hides when it is none.
  void ShowFile(const std::string& file);
  const std::string& Shown() const { return shown_; }

 private:
  QFileDialog* dialog_;
  bool save_;
  std::string shown_;
};
