/*
 * Shows a modal window that runs AnalyseDocument on the reader's document inside the Qt event
 * loop. The scan starts from a timer after the first show and runs synchronously. Its progress
 * callback updates the bars, pumps events and returns false once stop_ is set. The stop button,
 * Esc, the window's close and the names check box therefore only set flags, and Analyse acts on
 * them once the scan has returned. The extended choice lives in one process-wide flag shared by
 * every window.
 */
#include "textreader/ui/analysis_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>

#include "services/ui/window_services.h"
#include "textreader/ui/reader_tools.h"
#include "textreader/ui/reader_window.h"

namespace {

constexpr int kWidth = 520;
constexpr int kListHeight = 340;

// Progress bars take int: negative counts show as 0, and counts above INT_MAX are cut to it.
int Clamped(long v) { return static_cast<int>(std::clamp<long>(v, 0, INT_MAX)); }

}  // namespace

// Function-local static: starts on, and a toggle in any window carries over to the next one.
bool& AnalysisExtended() {
  static bool extended = true;
  return extended;
}

TFormA::TFormA(QWidget* parent, const TTextDoc& doc, const QString& caption) : QDialog(parent), doc_(doc) {
  setObjectName(QStringLiteral("FormA"));
  setWindowTitle(caption);
  auto* layout = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  const char* stubs[kGenreCount] = {"Фантастика", "Фэнтези", "Боевик", "Любовь"};
  for (int i = 0; i < kGenreCount; ++i) {
    Label[i] = new QLabel(QString::fromUtf8(stubs[i]), this);
    // ShowCounters finds the count labels and genre bars by the object names set here, so those
    // names must stay as they are.
    Label[i]->setObjectName(QStringLiteral("Label%1").arg(i + 1));
    Count[i] = new QLabel(QStringLiteral("0"), this);
    Count[i]->setObjectName(QStringLiteral("Lab1%1").arg(i + 1));
    Count[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Wide enough for seven digits, so the column does not jump as the counts grow.
    Count[i]->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("0000000")));
    Bar[i] = new QProgressBar(this);
    Bar[i]->setObjectName(QStringLiteral("ProgB%1").arg(i + 1));
    Bar[i]->setTextVisible(false);
    // A range of 0..1 keeps the bar empty; a range of 0..0 would make Qt show a busy indicator.
    Bar[i]->setRange(0, 1);
    Bar[i]->setValue(0);
    grid->addWidget(Label[i], i, 0);
    grid->addWidget(Count[i], i, 1);
    grid->addWidget(Bar[i], i, 2);
  }
  grid->setColumnStretch(2, 1);
  layout->addLayout(grid);
  ProgressBar1 = new QProgressBar(this);
  ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
  ProgressBar1->setTextVisible(false);
  layout->addWidget(ProgressBar1);
  Memo1 = new QPlainTextEdit(this);
  Memo1->setObjectName(QStringLiteral("Memo1"));
  Memo1->setReadOnly(true);
  Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
  QFont mono(QStringLiteral("Courier New"));
  mono.setStyleHint(QFont::Monospace);
  Memo1->setFont(mono);
  Memo1->setMinimumHeight(kListHeight);
  layout->addWidget(Memo1, 1);
  auto* bottom = new QHBoxLayout;
  CheckBox1 = new QCheckBox(QString::fromUtf8("Имена"), this);
  CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
  CheckBox1->setChecked(AnalysisExtended());
  But1 = new QPushButton(QString::fromUtf8("Прервать"), this);
  But1->setObjectName(QStringLiteral("But1"));
  But1->setAutoDefault(false);
  bottom->addWidget(CheckBox1, 1);
  bottom->addWidget(But1);
  layout->addLayout(bottom);
  ApplyLanguageToForm(this);
  // Read after ApplyLanguageToForm, so Analyse restores the stop label in the interface language.
  stopText_ = But1->text();
  Memo1->setVisible(AnalysisExtended());
  connect(But1, &QPushButton::clicked, this, &TFormA::ButtonPressed);
  connect(CheckBox1, &QCheckBox::toggled, this, &TFormA::ExtendedToggled);
  resize(kWidth, 10);
  // FitHeight also needs the list's visibility set first, so it runs last.
  FitHeight();
}

void TFormA::FitHeight() {
  // Activates the layout so its size hint reflects the list just being shown or hidden. The width
  // never drops below kWidth.
  layout()->activate();
  resize(std::max(width(), kWidth), layout()->sizeHint().height());
}

void TFormA::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Only the first show starts a scan. The 10 ms delay lets the window paint before the blocking
  // scan begins.
  if (!started_) {
    started_ = true;
    QTimer::singleShot(10, this, &TFormA::Analyse);
  }
}

void TFormA::ShowCounters(const std::array<long, kGenreCount>& counters) {
  // top is at least 1, so an all-zero set still gives the bars a valid range.
  const long top = std::max(1L, *std::max_element(counters.begin(), counters.end()));
  for (int i = 1; i <= kGenreCount; ++i) {
    auto* bar = findChild<QProgressBar*>(QStringLiteral("ProgB%1").arg(i));
    auto* label = findChild<QLabel*>(QStringLiteral("Lab1%1").arg(i));
    if (bar) {
      bar->setMaximum(Clamped(top));
      bar->setValue(Clamped(counters[static_cast<size_t>(i - 1)]));
    }
    if (label) label->setText(QString::number(counters[static_cast<size_t>(i - 1)]));
  }
}

void TFormA::Analyse() {
  // processEvents inside the scan can deliver the toggle or the timer again; this guard keeps
  // scans from nesting.
  if (scanning_) return;
  scanning_ = true;
  stop_ = false;
  finished_ = false;
  rerun_ = false;
  But1->setText(stopText_);
  Memo1->clear();
  ShowCounters({});
  const size_t total = doc_.Count();
  // At least 1 so that an empty document gets a valid range; capped at INT_MAX for huge documents.
  ProgressBar1->setRange(0, static_cast<int>(std::min<size_t>(std::max<size_t>(total, 1), INT_MAX)));
  ProgressBar1->setValue(0);
  TAnalysisTexts texts;
  // The analysis works on Windows-1251 bytes, so the interface texts are converted before it runs.
  texts.KnownBooks = ToCp1251Q(LangQ(150));
  texts.Author = ToCp1251Q(LangQ(151)) + " ";
  texts.Title = ToCp1251Q(LangQ(152)) + " ";
  texts.Frequencies = ToCp1251Q(LangQ(153));
  texts.Band = ToCp1251Q(LangQ(156));
  result_ = AnalyseDocument(doc_, AnalysisExtended(), texts,
                            [this](size_t done, size_t, const std::array<long, kGenreCount>& counters) {
                              ShowCounters(counters);
                              ProgressBar1->setValue(static_cast<int>(std::min<size_t>(done, INT_MAX)));
                              // Pumping events here is what lets the button, Esc and the check box
                              // set stop_ while the scan runs.
                              QCoreApplication::processEvents();
                              return !stop_;
                            });
  scanning_ = false;
  ShowCounters(result_.Counters);
  QStringList lines;
  lines.reserve(static_cast<qsizetype>(result_.List.size()));
  for (const std::string& line : result_.List) lines << FromCp1251Q(line);
  Memo1->setPlainText(lines.join('\n'));
  finished_ = true;
  // From here a press of the button closes the window instead of stopping a scan.
  But1->setText(LangQ(154));
  if (closePending_) {
    closePending_ = false;
    // Carries out the close that done() or closeEvent put off while the scan ran.
    QDialog::done(QDialog::Rejected);
    return;
  }
  // Scheduled rather than called directly, so the new scan starts after this call has unwound.
  if (rerun_) QTimer::singleShot(0, this, &TFormA::Analyse);
}

void TFormA::ButtonPressed() {
  if (scanning_) {
    stop_ = true;
    return;
  }
  // Between creation and the first scan neither flag is set, so a press does nothing.
  if (finished_) close();
}

void TFormA::ExtendedToggled(bool on) {
  AnalysisExtended() = on;
  Memo1->setVisible(on);
  FitHeight();
  // Switching the list off only hides it; a running scan goes on.
  if (!on) return;
  if (scanning_) {
    stop_ = true;
    // A running scan is stopped and restarted, because the list needs the extended pass. A window
    // not yet shown waits for its timer.
    rerun_ = true;
  } else if (started_) {
    Analyse();
  }
}

void TFormA::done(int result) {
  // Esc or the frame's close while the scan runs: stop it and close once it has stopped.
  if (scanning_) {
    stop_ = true;
    closePending_ = true;
    return;
  }
  // Outside a scan, Esc and the close button close as usual.
  QDialog::done(result);
}

void TFormA::closeEvent(QCloseEvent* event) {
  if (scanning_) {
    stop_ = true;
    closePending_ = true;
    // Ignored so the window stays open until Analyse finishes the pending close.
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}

// Only the tool backdrop is painted; the dialog's default painting is not called.
void TFormA::paintEvent(QPaintEvent*) { PaintToolBackdrop(this); }

void RunContentAnalysis(TFormM& reader) {
  // Without a loaded document no window is created.
  if (!reader.Reader.Loaded()) return;
  QString caption = LangQ(155) + ReaderAreaSuffix() + QStringLiteral(" - ");
  if (!reader.Reader.FileName.empty())
    caption += QFileInfo(QString::fromStdString(reader.Reader.FileName)).fileName();
  TFormA form(&reader, reader.Reader.Doc, caption);
  // aside lives until exec returns, so the reader stays stepped aside for the whole modal run.
  const TFormM::TStepAside aside(reader);
  form.exec();
}
