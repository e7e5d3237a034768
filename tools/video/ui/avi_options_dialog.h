// TFormAvOpt: the compression options of the AVI maker, our own in place of the system's
// compressor dialog: the codecs this FFmpeg build can encode (uncompressed first), the quality,
// the key-frame interval and the data rate, each with its switch.
#pragma once

#include <QDialog>

#include "tools/video/avi_compressor.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSlider;
class QSpinBox;

class TFormAvOpt : public QDialog {
  Q_OBJECT
 public:
  explicit TFormAvOpt(QWidget* parent = nullptr);

  // Shows `settings` in the controls.
  void Load(const TAviSettings& settings);
  // Writes the controls' choice into `settings` (codec, quality, key frames, data rate).
  void Store(TAviSettings& settings) const;

  QComboBox* CB1;  // codec
  QSlider* TrkB1;  // quality 0..100 (× 100 in the settings)
  QLabel *Lab1, *Lab2, *Lab3, *Lab4;
  QCheckBox *ChB1, *ChB2;    // key frames, data rate
  QSpinBox *SpEd1, *SpEd2;   // frames between key frames, KB per second
  QPushButton *But1, *But2;  // OK, cancel

 private:
  void UpdateControls();
};

// The options dialog of TAVICompressor::Open: false when the user cancels.
bool AskAviOptions(QWidget* parent, TAviSettings& settings);
