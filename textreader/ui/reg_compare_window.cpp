/*
 * Builds the registry-comparison window and the reader's Tools command that opens it. The
 * constructor lays out three file rows, a progress bar and a start row, and wires the buttons to
 * ChooseFile and Start. Start runs CompareRegFiles synchronously and pumps events from its
 * progress callback, so the window still takes clicks during a run. busy_, closeRequested_ and
 * stop_ link Start to closeEvent and reject: during a run those only record a request, which Start
 * carries out once the comparison returns. CompareRegCommand makes the window on first use and
 * hides its menu item until OnHidden shows it again.
 */
#include "textreader/ui/reg_compare_window.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>

#include "platform/message_box.h"
#include "services/ui/window_services.h"
#include "textreader/reg_compare.h"
#include "textreader/ui/reader_tools.h"
#include "textreader/ui/reader_window.h"

namespace {

// Counts are size_t but Qt widgets take int, so large values stop at INT_MAX instead of wrapping
// to a negative number.
int ClampInt(size_t value) { return static_cast<int>(std::min<size_t>(value, INT_MAX)); }

QToolButton* SpeedButton(QWidget* parent, const char* name, QIcon icon) {
  auto* b = new QToolButton(parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setIcon(icon);
  b->setAutoRaise(true);
  return b;
}

// Plain text, so a path is never read as rich-text markup.
QLabel* FileLabel(QWidget* parent, const char* name) {
  auto* l = new QLabel(parent);
  l->setObjectName(QString::fromLatin1(name));
  l->setTextFormat(Qt::PlainText);
  l->setMinimumWidth(360);
  return l;
}

}  // namespace

TFormReg::TFormReg(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("FormReg"));
  setWindowTitle(QStringLiteral("Реестр"));
  auto* layout = new QVBoxLayout(this);
  auto* files = new QGridLayout;
  SpB1 = SpeedButton(this, "SpB1", ThemeIcon({"document-open"}, QStyle::SP_DialogOpenButton));
  SpB2 = SpeedButton(this, "SpB2", ThemeIcon({"document-open"}, QStyle::SP_DialogOpenButton));
  SpB3 = SpeedButton(this, "SpB3",
                     ThemeIcon({"document-save-as", "document-save"}, QStyle::SP_DialogSaveButton));
  Lab1 = FileLabel(this, "Lab1");
  Lab2 = FileLabel(this, "Lab2");
  Lab3 = FileLabel(this, "Lab3");
  files->addWidget(SpB1, 0, 0);
  files->addWidget(Lab1, 0, 1);
  files->addWidget(SpB2, 1, 0);
  files->addWidget(Lab2, 1, 1);
  files->addWidget(SpB3, 2, 0);
  files->addWidget(Lab3, 2, 1);
  files->setColumnStretch(1, 1);
  layout->addLayout(files);
  ProgressBar1 = new QProgressBar(this);
  ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
  ProgressBar1->setTextVisible(false);
  // A 0..1 range at 0 shows an empty bar until the first progress callback sets the real maximum;
  // Start restores this state after each run.
  ProgressBar1->setRange(0, 1);
  ProgressBar1->setValue(0);
  layout->addWidget(ProgressBar1);
  auto* row = new QHBoxLayout;
  Lab4 = new QLabel(this);
  Lab4->setObjectName(QStringLiteral("Lab4"));
  Lab5 = new QLabel(this);
  Lab5->setObjectName(QStringLiteral("Lab5"));
  But1 = new QPushButton(QStringLiteral("Старт"), this);
  But1->setObjectName(QStringLiteral("But1"));
  // Not auto-default, so the dialog's Enter handling does not make it the default button.
  But1->setAutoDefault(false);
  row->addWidget(Lab4, 1);
  row->addWidget(Lab5, 1);
  row->addWidget(But1);
  layout->addLayout(row);

  // The default dialogs turn the pipe-form filter into a Qt filter with QtFilter.
  OpenDialog = [this](const QString& filter) {
    return QFileDialog::getOpenFileName(this, QString(), QString(), QtFilter(filter));
  };
  SaveDialog = [this](const QString& filter) {
    return QFileDialog::getSaveFileName(this, QString(), QString(), QtFilter(filter));
  };
  connect(SpB1, &QToolButton::clicked, this, [this] { ChooseFile(1); });
  connect(SpB2, &QToolButton::clicked, this, [this] { ChooseFile(2); });
  connect(SpB3, &QToolButton::clicked, this, [this] { ChooseFile(3); });
  connect(But1, &QPushButton::clicked, this, &TFormReg::Start);
  // Runs last because UpdateLabels writes to Lab1..Lab3 and But1, which must already exist.
  ApplyTexts();
}

TFormReg::~TFormReg() = default;

void TFormReg::ApplyTexts() {
  ApplyLanguageToForm(this);
  UpdateLabels();
}

void TFormReg::UpdateLabels() {
  // With no file chosen only the language text shows; otherwise the path follows it in quotes.
  const auto label = [](int text, const QString& file) {
    return file.isEmpty() ? LangQ(text) : LangQ(text) + '"' + file + '"';
  };
  Lab1->setText(label(92, oldFile_));
  Lab2->setText(label(93, newFile_));
  Lab3->setText(label(94, reportFile_));
  // Start is possible only when no run is going and all three files are chosen.
  But1->setEnabled(!busy_ && !oldFile_.isEmpty() && !newFile_.isEmpty() && !reportFile_.isEmpty());
}

// which 3 picks the report file through the save dialog; 1 and 2 pick the old or new export. A
// cancelled dialog keeps the earlier choice.
void TFormReg::ChooseFile(int which) {
  if (busy_) return;
  if (which == 3) {
    QString name = SaveDialog ? SaveDialog(LangQ(91) + "(*.TXT)|*.txt;") : QString();
    if (name.isEmpty()) return;
    // A name without an extension gets one, e.g. "diff" becomes "diff.txt"; "diff.log" is kept as
    // it is.
    if (QFileInfo(name).suffix().isEmpty()) name += QStringLiteral(".txt");
    reportFile_ = name;
  } else {
    const QString name = OpenDialog ? OpenDialog(LangQ(90) + "(*.REG)|*.reg;") : QString();
    if (name.isEmpty()) return;
    (which == 1 ? oldFile_ : newFile_) = name;
  }
  UpdateLabels();
}

void TFormReg::Start() {
  if (busy_ || oldFile_.isEmpty() || newFile_.isEmpty() || reportFile_.isEmpty()) return;
  // An existing report file is overwritten only on Yes; any other answer stops here.
  if (QFileInfo::exists(reportFile_) &&
      ShowMessageBox(LangQ(11), LangQ(103) + " \"" + reportFile_ + "\" " + LangQ(104),
                     platform::MB_ICONWARNING | platform::MB_YESNO) != platform::IDYES)
    return;

  busy_ = true;
  // Both flags are cleared so that a close request from an earlier run does not carry over.
  closeRequested_ = false;
  stop_ = false;
  for (QWidget* w : {static_cast<QWidget*>(SpB1), static_cast<QWidget*>(SpB2), static_cast<QWidget*>(SpB3)})
    w->setEnabled(false);
  UpdateLabels();

  TRegReportTexts texts;
  texts.LengthChangedOld = LangQ(95).toStdString();
  texts.LengthChangedNew = LangQ(96).toStdString();
  texts.ChangedOld = LangQ(97).toStdString();
  texts.ChangedNew = LangQ(98).toStdString();
  texts.Added = LangQ(99).toStdString();
  texts.Deleted = LangQ(102).toStdString();
  // The maximum is at least 1, so a zero line count does not give a 0..0 busy bar. processEvents
  // lets close clicks reach closeEvent and reject; returning false after a second request makes
  // CompareRegFiles stop.
  const auto progress = [this](const TRegProgress& p) {
    ProgressBar1->setMaximum(std::max(1, ClampInt(p.Lines)));
    ProgressBar1->setValue(ClampInt(p.Line));
    Lab4->setText(LangPluralQ(100, ClampInt(p.Changed)));
    Lab5->setText(LangPluralQ(101, ClampInt(p.Added)));
    QCoreApplication::processEvents();
    return !stop_;
  };
  const TRegCompareStatus status = CompareRegFiles(oldFile_.toStdString(), newFile_.toStdString(),
                                                   reportFile_.toStdString(), texts, progress);
  // Cleared before the result boxes, so from here a close is handled normally.
  busy_ = false;

  switch (status) {
    case TRegCompareStatus::kDone:
      ShowMessageBox(LangQ(105), LangQ(106), platform::MB_ICONINFORMATION);
      break;
    case TRegCompareStatus::kCannotReadOld:
    case TRegCompareStatus::kCannotReadNew:
      ShowMessageBox(
          LangQ(11),
          LangQ(12) + "\n\"" + (status == TRegCompareStatus::kCannotReadOld ? oldFile_ : newFile_) + "\"",
          platform::MB_ICONWARNING);
      break;
    case TRegCompareStatus::kCannotCreate:
      ShowMessageBox(LangQ(11), LangQ(19) + "\n\"" + reportFile_ + "\"\n" + LangQ(20),
                     platform::MB_ICONERROR);
      break;
    case TRegCompareStatus::kWriteFailed:
      ShowMessageBox(LangQ(11), LangQ(15), platform::MB_ICONWARNING);
      break;
    // No message: stop_ is set only after a close request, which the close below carries out.
    case TRegCompareStatus::kStopped:
      break;
  }

  // Resets the bar, the counts and the buttons for the next run.
  ProgressBar1->setRange(0, 1);
  ProgressBar1->setValue(0);
  Lab4->clear();
  Lab5->clear();
  for (QWidget* w : {static_cast<QWidget*>(SpB1), static_cast<QWidget*>(SpB2), static_cast<QWidget*>(SpB3)})
    w->setEnabled(true);
  UpdateLabels();
  // Carries out the close that was refused during the run; busy_ is already false, so closeEvent
  // passes it on.
  if (closeRequested_) {
    closeRequested_ = false;
    close();
  }
}

void TFormReg::RequestClose() {
  // The first request waits for the end of the run; another one stops it.
  if (closeRequested_) stop_ = true;
  closeRequested_ = true;
}

void TFormReg::closeEvent(QCloseEvent* event) {
  // During a run the close is refused and only recorded.
  if (busy_) {
    RequestClose();
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}

void TFormReg::reject() {
  // Esc during a run counts as a close request too.
  if (busy_) {
    RequestClose();
    return;
  }
  QDialog::reject();
}

void TFormReg::showEvent(QShowEvent* event) {
  // Texts are reapplied on every show, so a language change made while the window was hidden takes
  // effect.
  ApplyTexts();
  QDialog::showEvent(event);
}

void TFormReg::hideEvent(QHideEvent* event) {
  QDialog::hideEvent(event);
  // Only hides made by the program notify OnHidden; spontaneous ones, such as the window system
  // minimizing the window, do not.
  if (OnHidden && !event->spontaneous()) OnHidden();
}

// The whole background is drawn by PaintToolBackdrop; the base class paint is not called.
void TFormReg::paintEvent(QPaintEvent*) { PaintToolBackdrop(this); }

// ----- the reader's Tools menu

void TFormM::CompareRegCommand() {
  // Made once with the reader as parent, then reused, so the chosen files stay between openings.
  if (RegForm == nullptr) {
    RegForm = new TFormReg(this);
    // The QPointer makes the callback do nothing once the menu action has been destroyed.
    RegForm->OnHidden = [item = QPointer<QAction>(CompareReg1)] {
      if (item) item->setVisible(true);
    };
  }
  // The item stays hidden while the window is open; OnHidden shows it again.
  CompareReg1->setVisible(false);
  RegForm->show();
  RegForm->raise();
  RegForm->activateWindow();
}
