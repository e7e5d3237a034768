// TFormScan: acquires one picture from a scanner or camera through SANE and lets the user keep it:
// show it in the result window, add it to the collection, save it or copy it to the clipboard.
// The device is chosen in a list of the devices SANE finds; before each scan the device's
// resolution, mode and area (where it offers them) are set in TFormScanOpt.
#pragma once

#include <QDialog>
#include <string>

#include "imaging/pixel_buffer.h"
#include "tools/scan/sane_scanner.h"

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QListWidget;
class QPushButton;
class QToolButton;
class TSavScrollBox;

// The device list: the chosen device's name, or empty when the user cancelled or none exists.
class TFormScanSrc : public QDialog {
  Q_OBJECT
 public:
  TFormScanSrc(QWidget* parent, const std::vector<TScanDevice>& devices, const std::string& current);
  std::string Chosen() const;

  QListWidget* List;
  QPushButton *But1, *But2;

 private:
  std::vector<TScanDevice> devices_;
};

// The options of one scan, shown only for what the device has.
class TFormScanOpt : public QDialog {
  Q_OBJECT
 public:
  TFormScanOpt(QWidget* parent, const TScanOptions& options);
  // The options with the user's values.
  TScanOptions Options() const;

  QComboBox* CombB1;        // resolution from a list
  QDoubleSpinBox* SpEd1;    // resolution from a range
  QComboBox* CombB2;        // mode
  QDoubleSpinBox* SpEd[4];  // area: left, top, right, bottom
  QPushButton *But1, *But2;

 private:
  TScanOptions options_;
};

class TFormScan : public QDialog {
  Q_OBJECT
 public:
  explicit TFormScan(QWidget* parent = nullptr);
  ~TFormScan() override;

  const TPixelBuffer& Picture() const { return picture_; }
  bool Kept() const { return kept_; }
  const std::string& Device() const { return device_; }

  QPushButton *But1, *But2;
  TSavScrollBox* Img;
  QToolButton *SpB1, *SpB2, *SpB3, *SpB4;

 protected:
  // Closing (by the frame, Escape or done) asks while the scan is not kept.
  void done(int result) override;

 private:
  void ChooseSource();
  void Scan();
  void ToResultWindow();
  void ToCollection();
  void Save();
  void ToClipboard();
  bool MayClose();

  TPixelBuffer picture_;
  bool kept_ = true;
  std::string device_;
};

TFormScan& FormScan();
void OpenScanWindow();
