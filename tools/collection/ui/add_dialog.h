// TFormToColl: the small progress dialog that adds a list of picture files to the collection, as
// picture entries or as shortcut entries, with a preview of each new thumbnail, the share done, the
// remaining time and a stop button. Shortcut entries are decoded only as large as their thumbnail
// needs (a JPEG at 1/2, 1/4 or 1/8 while decoding); picture entries are decoded in full.
//
//   TFormToColl& d = FormToColl();
//   d.Execute(files, /*pictures=*/false, /*growGrid=*/true);
#pragma once

#include <QDialog>
#include <QStringList>
#include <functional>

class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

class TFormToColl : public QDialog {
  Q_OBJECT
 public:
  explicit TFormToColl(QWidget* parent = nullptr);

  // Adds the files (shown modally); returns the number of entries added.
  int Execute(const QStringList& files, bool pictures, bool growGrid);
  // What Execute does before it shows the dialog; then AddAll runs the loop (tests and the
  // benchmark call the two themselves around a non-modal show).
  void Prepare(const QStringList& files, bool pictures, bool growGrid);
  int AddAll();
  // Asks the loop to stop after the current file (But1).
  void Stop() { stop_ = true; }

  // Called after each entry while growing of the grid is on (the collection window grows its grid).
  std::function<void()> OnAdded;

  QFrame* Bev;
  QLabel* Img;
  QLabel *L1, *L2, *L3;
  QProgressBar* PrB;
  QPushButton* But1;
  QTimer* Tim;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void Layout();
  bool AddOne(const QString& file);

  QStringList files_;
  bool pictures_ = false;
  bool grow_ = false;
  bool stop_ = false;
  bool running_ = false;
  bool done_ = false;
  bool autoRun_ = false;
  int added_ = 0;
};

// The dialog of the run, created on first use.
TFormToColl& FormToColl();
