// TFormHTML: the HTML album window. Four pages (the pictures and the output, the page texts and
// colours, the slideshow texts, the thumbnail frame), the state texts and the generation with its
// progress bar. The album itself is made by tools/album/album.h.
#pragma once

#include <QDialog>
#include <QStringList>
#include <array>
#include <string>
#include <vector>

#include "tools/album/album.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QSlider;
class QSpinBox;
class QTabWidget;
class QToolButton;
class TRadioGroup;

class TFormHTML : public QDialog {
  Q_OBJECT
 public:
  explicit TFormHTML(QWidget* parent = nullptr);
  ~TFormHTML() override;

  // The browser's selection, taken once when the window opens (source 0).
  void SetBrowserPictures(const QStringList& files);
  // The settings shown by the controls.
  TAlbumSettings CurrentSettings() const;
  void ShowSettings(const TAlbumSettings& settings);
  const std::vector<std::string>& Pictures() const { return pictures_; }

  // The pictures of source 1: the marked entries of the collection whose file exists, or, with
  // none marked, every entry whose file exists.
  static std::vector<std::string> CollectionPictures();

  // Generation (But2); false when nothing was written or writing failed.
  bool Generate();

  QTabWidget* PageCtr;
  TRadioGroup *RG1, *RG2;
  QToolButton *SpB1, *SpB3, *SpB4;
  QLineEdit *Ed1, *Ed2, *Ed3, *Ed4, *Ed5, *Ed60;
  QCheckBox *ChB1, *ChB2, *ChB3, *ChB4, *ChB5, *ChB6;
  QSpinBox *SpEd1, *SpEd2, *SpEd3, *SpEd4, *SpEd5, *SpE1;
  QPushButton *But1, *But2, *But3;
  QLabel *Lab2, *Lab9, *Lab27, *Lab28, *Lab45, *Lab46, *Lab47, *Img1;
  std::array<QLabel*, 5> ColourLabels;  // Lab20..Lab23, Lab26 (tags 0..4)
  QLabel* Pan3;
  QPlainTextEdit *Mem1, *Mem2;
  QSlider *TrkB1, *TrkB2, *TrkB3;
  QListWidget* ListB1;
  QProgressBar* PrgB1;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void BuildPages();
  void RefreshState();
  void RebuildPictureList();
  void RedrawSample();
  void PaintColourLabels();
  void FillSlideList();
  QString SlideLine(int row) const;
  void SlideRowSelected(int row);
  void ChooseColour(int tag);
  void LoadSettingsFile();
  void SaveSettingsFile();

  QStringList browserPictures_;
  std::vector<std::string> pictures_;
  std::array<uint32_t, kAlbumColours> colours_{};
  int thumbType_ = 2;
  std::array<std::string, kAlbumSlideLabels> slideLabels_;
  std::array<TAlbumDelay, kAlbumDelayEntries> delays_;
  bool filling_ = false;
};

// Opens the album window modally with the browser's selected pictures.
void OpenAlbumWindow(QWidget* parent, const QStringList& browserPictures);
