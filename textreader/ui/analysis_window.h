// TFormA: the content analysis of the reader's document. Four genre bars with their counts, a
// progress bar, and in the extended form the list of the book's names with their frequencies.
// The counting and the list come from textreader/genre_analysis.h; the window shows the progress,
// lets the scan be stopped and switches the extended form.
#pragma once

#include <QDialog>
#include <QString>

#include "textreader/genre_analysis.h"

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class TFormM;

// The extended choice: on when the library is loaded, kept while it stays loaded.
bool& AnalysisExtended();

class TFormA : public QDialog {
  Q_OBJECT
 public:
  // `doc` outlives the window.
  TFormA(QWidget* parent, const TTextDoc& doc, const QString& caption);

  // Runs the analysis now (normally started by a 10 ms timer after the window is shown).
  void Analyse();
  bool Scanning() const { return scanning_; }
  const TAnalysisResult& Result() const { return result_; }

  QLabel* Label[kGenreCount];      // Label1..Label4: the genre names
  QLabel* Count[kGenreCount];      // Lab11..Lab14
  QProgressBar* Bar[kGenreCount];  // ProgB1..ProgB4
  QProgressBar* ProgressBar1;      // the scan
  QPlainTextEdit* Memo1;           // the result list
  QCheckBox* CheckBox1;            // extended
  QPushButton* But1;               // stop, then close

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void done(int result) override;

 private:
  void ShowCounters(const std::array<long, kGenreCount>& counters);
  void ButtonPressed();
  void ExtendedToggled(bool on);
  void FitHeight();

  const TTextDoc& doc_;
  QString stopText_;
  TAnalysisResult result_;
  bool started_ = false;
  bool scanning_ = false;
  bool stop_ = false;
  bool finished_ = false;      // a scan ended (or was stopped): the button closes
  bool closePending_ = false;  // a close request while scanning: close when it has stopped
  bool rerun_ = false;         // the extended form was switched on while scanning
};

// Alt+A in the reader: analyses the reader's document in TFormA, run modally while the reader is
// hidden.
void RunContentAnalysis(TFormM& reader);
