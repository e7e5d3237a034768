// TFormAv: the AVI maker. Turns the browser's selected pictures, or the collection's, into an AVI
// video, one picture per frame, each fitted on the background colour or stretched to the frame
// size; the frame size stays on multiples of 4 (and in proportion while ChB1 is on). Writing asks
// for the codec in TFormAvOpt and goes through TAVICompressor (tools/video/avi_compressor.h), so a
// file is replaced only by a finished video.
//
//   OpenAviMaker(browserSelection);   // modal; the main window hides meanwhile
#pragma once

#include <QDialog>
#include <QStringList>
#include <functional>

#include "imaging/pixel_buffer.h"
#include "tools/video/avi_compressor.h"

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QToolButton;
class TRadioGroup;

class TFormAv : public QDialog {
  Q_OBJECT
 public:
  explicit TFormAv(QWidget* parent = nullptr);
  ~TFormAv() override;

  // The browser's selection the browser source uses (taken once per opening).
  void SetBrowserFiles(const QStringList& files);
  // Counts the pictures of the current source again and takes the first one's size as W0 × H0
  // and as the frame size.
  void Recount();
  int Pictures() const { return count_; }
  const QString& OutputFile() const { return outputFile_; }
  // Sets the output file by the file rule (".avi" appended when missing).
  void SetOutputFile(const QString& chosen);
  uint32_t Background() const { return background_; }  // 0x00RRGGBB
  void SetBackground(uint32_t colour);

  // Picture k (from 0) of the sequence into `picture`, which the caller frees; the error picture
  // when it cannot be had.
  void Picture(int k, TPixelBuffer& picture) const;
  // The commands of the buttons.
  void ChooseOutput();  // SpB2
  void ViewSequence();  // SpB3
  void WriteAvi();      // But2

  // Tests replace the save dialog and the options dialog (null: the real ones).
  std::function<QString()> SaveDialog;
  std::function<bool(TAviSettings&)> OptionsDialog;

  TRadioGroup* RG1;
  QLabel *Lab1, *Lab2, *Lab3, *Lab4, *Lab5, *Lab9;
  QSpinBox *SpEd1, *SpEd2, *SpEd3;
  QCheckBox *ChB1, *ChB2;
  QPushButton *But1, *But2, *But3, *Pan2;
  QToolButton *SpB1, *SpB2, *SpB3;
  QProgressBar* ProgB;

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void SizeEdited(QSpinBox* edited);
  void UpdateTexts();
  void ChooseBackground();

  QStringList browserFiles_;
  std::vector<int> entries_;  // collection entries of the sequence
  int count_ = 0;
  int w0_ = 320, h0_ = 240;
  QString outputFile_;
  uint32_t background_ = 0;
  bool adjusting_ = false;
};

// The window of the run, created on first use.
TFormAv& FormAv();
// Opens the AVI maker modally on the browser's selection.
void OpenAviMaker(const QStringList& browserFiles);
