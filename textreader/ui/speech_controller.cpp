/*
 * Reads a document aloud and speaks announcements through two speech engines that every reader
 * window shares through one function-local state. SpeakStop starts reading at the selection;
 * SpeakNextChunk hands the next chunk to the reader engine and selects its lines, and each reader
 * audio stop (tag 0) arrives in AudioStop, which scrolls the page and asks for the next chunk.
 * Announce pauses the reader, speaks on the announcer engine, and the announcer's audio stop (tag
 * 1) resumes reading. The engines are created on first use in MenuShown; if no voice is found,
 * speech is switched off for the whole plug-in.
 */
#include "textreader/ui/speech_controller.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <memory>

#include "platform/message_box.h"
#include "platform/native/replacing_file.h"
#include "services/ui/window_services.h"
#include "textreader/code_pages.h"
#include "textreader/speech_words.h"
#include "textreader/spoken_time.h"
#include "textreader/text_doc.h"
#include "textreader/ui/page_view.h"

namespace {

// Pause after the announcer finishes before the reader resumes.
constexpr int kAnnouncerResumeMs = 150;
// Delay between pausing the reader and starting an announcement.
constexpr int kAnnounceDelayMs = 250;
// The half-hour timer polls every 20 seconds; THalfHourClock decides which tick actually speaks.
constexpr int kHalfHourTimerMs = 20000;

// Kept while the plug-in is loaded.
struct TSpeechState {
  std::unique_ptr<SpeechEngine> reader, announcer;
  SpeechEngine::Output output = SpeechEngine::Output::Device;
  // One-based voice number, shared by both engines and every window.
  int voice = 1;
  // Set just before a reader Reset so that the audio stop the reset produces is not taken for the
  // end of a chunk.
  bool stopRequested = false;
  // Cleared when no voice is found; nothing here sets it back, so speech stays disabled for every
  // window.
  bool allowed = true;
  bool halfHourly = false;
  THalfHourClock clock;
  QString wordListPath;  // empty: the user's configuration folder
  TSpeechWords words;
  // The word list is parsed on first use and cached; SetWordListPath and Dictionary change this
  // flag.
  bool wordsLoaded = false;
};

TSpeechState& State() {
  static TSpeechState state;
  return state;
}

bool EnginesReady() { return State().reader && State().announcer; }

QString WordListPath() {
  if (!State().wordListPath.isEmpty()) return State().wordListPath;
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
         QStringLiteral("/Orvane/speech_words.txt");
}

std::string ReadWordList() {
  QFile file(WordListPath());
  if (!file.open(QIODevice::ReadOnly)) return {};
  // At most the first 1 MiB is read; a missing or unreadable file gives empty text.
  return file.read(1 << 20).toStdString();  // a word list has no business being larger
}

// The text as the engines are given it: the user's word list applied.
QString Spoken(const std::string& utf8) {
  TSpeechState& s = State();
  if (!s.wordsLoaded) {
    s.words = ParseSpeechWords(ReadWordList());
    s.wordsLoaded = true;
  }
  // The cached list is applied to every text the engines receive, reading and announcements alike.
  return QString::fromStdString(ApplySpeechWords(utf8, s.words));
}

}  // namespace

void TSpeechController::SetOutput(SpeechEngine::Output output) { State().output = output; }
SpeechEngine* TSpeechController::ReaderEngine() { return State().reader.get(); }
SpeechEngine* TSpeechController::AnnouncerEngine() { return State().announcer.get(); }
void TSpeechController::SetWordListPath(const QString& path) {
  State().wordListPath = path;
  State().wordsLoaded = false;
}
void TSpeechController::DestroyEngines() {
  State().reader.reset();
  State().announcer.reset();
}

TSpeechController::TSpeechController(QWidget* window, QMenu* speech_menu, QMenu* file_menu, TPageView* page,
                                     const TTextDoc* doc)
    : QObject(window),
      window_(window),
      menu_(speech_menu),
      file_menu_(file_menu),
      page_(page),
      doc_(doc),
      half_hour_(new QTimer(this)) {
  // Actions are parented to the window, so they live and die with it rather than with this
  // controller.
  auto item = [this](const char* name, const char* stub, QKeySequence key = {}) {
    auto* a = new QAction(QString::fromUtf8(stub), window_);
    a->setObjectName(QLatin1String(name));
    if (!key.isEmpty()) a->setShortcut(key);
    menu_->addAction(a);
    return a;
  };
  VoiceMenu = menu_->addMenu(QStringLiteral("Голос"));
  VoiceMenu->setObjectName(QStringLiteral("Voice1"));
  VoiceMenu->menuAction()->setObjectName(QStringLiteral("Voice1"));
  Voice1 = VoiceMenu->menuAction();
  VoiceSet1 = item("VoiceSet1", "НастрГол", QKeySequence(Qt::CTRL | Qt::Key_N));
  Dict1 = item("Dict1", "Словарь");
  EngInfo1 = item("EngInfo1", "ОДвиж");
  menu_->addSeparator();
  SayTime1 = item("SayTime1", "Время", QKeySequence(Qt::CTRL | Qt::Key_T));
  Every30_1 = item("Every30_1", "30мин");
  Every30_1->setCheckable(true);
  Params1 = item("Params1", "Парам", QKeySequence(Qt::CTRL | Qt::Key_Q));
  menu_->addSeparator();
  Speak1 = item("Speak1", "Говорить", QKeySequence(Qt::Key_F12));
  Pause1 = item("Pause1", "Пауза", QKeySequence(Qt::CTRL | Qt::Key_P));
  Pause1->setEnabled(false);

  connect(menu_, &QMenu::aboutToShow, this, &TSpeechController::MenuShown);
  connect(VoiceSet1, &QAction::triggered, this, &TSpeechController::VoiceSettings);
  connect(Dict1, &QAction::triggered, this, &TSpeechController::Dictionary);
  connect(EngInfo1, &QAction::triggered, this, &TSpeechController::EngineInformation);
  connect(SayTime1, &QAction::triggered, this, &TSpeechController::SayTime);
  connect(Params1, &QAction::triggered, this, &TSpeechController::ParametersWindow);
  connect(Speak1, &QAction::triggered, this, &TSpeechController::SpeakStop);
  connect(Pause1, &QAction::triggered, this, &TSpeechController::PauseContinue);
  // Connected before setChecked below, so restoring a shared checked state starts this window's
  // timer.
  connect(Every30_1, &QAction::toggled, this, [this](bool on) {
    State().halfHourly = on;
    if (on)
      half_hour_->start();
    else
      half_hour_->stop();
  });
  half_hour_->setInterval(kHalfHourTimerMs);
  connect(half_hour_, &QTimer::timeout, this, &TSpeechController::HalfHourTick);
  Every30_1->setChecked(State().halfHourly);
  // Another window may already have found that no voice exists.
  if (!State().allowed) DisableAll();
}

TSpeechController::~TSpeechController() {
  // The window's menu items may already be gone: stop the engines without touching them.
  TSpeechState& s = State();
  // SpeakStop is not used here because it touches the actions.
  if (speaking_ && s.reader) {
    s.stopRequested = true;
    s.reader->Reset();
  }
  if (announcing_ && s.announcer) s.announcer->Reset();
}

void TSpeechController::DisableAll() {
  for (QAction* a : {Voice1, VoiceSet1, Dict1, EngInfo1, SayTime1, Speak1, Params1, Every30_1})
    a->setEnabled(false);
  menu_->setEnabled(false);
  menu_->menuAction()->setEnabled(false);
}

void TSpeechController::MenuShown() {
  TSpeechState& s = State();
  if (!s.allowed) return;
  // Engine 0 is the reader and engine 1 the announcer; their numbers come back as the tag of
  // AudioStop.
  if (!EnginesReady() && SpeechEngine::Available()) {
    s.reader = std::make_unique<SpeechEngine>(0, s.output);
    s.announcer = std::make_unique<SpeechEngine>(1, s.output);
  }
  const int count = EnginesReady() ? s.reader->VoiceCount() : 0;
  if (count < 1) {
    s.allowed = false;
    DisableAll();
    ShowEngineMissingWindow(window_);
    return;
  }
  // Every window listens to the shared engines; each acts only on what it started.
  connect(s.reader.get(), &SpeechEngine::AudioStop, this, &TSpeechController::AudioStop,
          Qt::UniqueConnection);
  connect(s.announcer.get(), &SpeechEngine::AudioStop, this, &TSpeechController::AudioStop,
          Qt::UniqueConnection);
  // The voice list is built once: with 0 items and 3 voices it creates V1..V3, the group making
  // them exclusive; later openings skip this.
  if (VoiceMenu->actions().size() < count) {
    VoiceMenu->clear();
    auto* group = new QActionGroup(VoiceMenu);
    for (int i = 1; i <= count; ++i) {
      QAction* v = VoiceMenu->addAction(s.reader->VoiceName(i));
      v->setObjectName(QStringLiteral("V%1").arg(i));
      v->setCheckable(true);
      v->setChecked(i == s.voice);
      group->addAction(v);
      connect(v, &QAction::triggered, this, [this, i] { ChooseVoice(i); });
    }
  }
  // Re-applied on every opening so that a voice chosen in another window takes effect here too.
  s.reader->SelectVoice(s.voice);
  s.announcer->SelectVoice(s.voice);
}

void TSpeechController::ChooseVoice(int n) {
  TSpeechState& s = State();
  if (!EnginesReady()) return;
  s.voice = n;
  if (speaking_) {
    s.reader->Pause();
  }
  s.reader->SelectVoice(n);
  s.announcer->SelectVoice(n);
}

void TSpeechController::SpeakStop() {
  TSpeechState& s = State();
  // Lets F12 start speech before the Speech menu was ever opened.
  if (!EnginesReady()) MenuShown();
  if (!EnginesReady()) return;
  SayTime1->setEnabled(true);
  if (speaking_) {
    Speak1->setText(LangQ(123));
    s.stopRequested = true;
    s.reader->Reset();
    // Both start and stop put the cursor at the first selected line, or 0 when there is no
    // selection (SelectionFirst below 0).
    cursor_ = {size_t(std::max<long>(page_->SelectionFirst(), 0)), 1};
    speaking_ = false;
    paused_ = false;
    Speak1->setEnabled(true);  // a stop while paused (closing, opening a file) ends the pause too
    Pause1->setText(LangQ(126));
  } else {
    Speak1->setText(LangQ(124));
    cursor_ = {size_t(std::max<long>(page_->SelectionFirst(), 0)), 1};
    speaking_ = true;
    SpeakNextChunk();
  }
  // The voice cannot be changed from the menu while reading.
  Voice1->setEnabled(!speaking_);
  Pause1->setEnabled(speaking_);
}

void TSpeechController::PauseContinue() {
  TSpeechState& s = State();
  if (!speaking_ || !EnginesReady()) return;
  if (paused_) {
    SayTime1->setEnabled(true);
    Speak1->setEnabled(true);
    Pause1->setText(LangQ(126));
    paused_ = false;
    s.reader->Resume();
  } else {
    // While paused, starting, stopping and the time announcement are blocked; only continuing is
    // possible.
    SayTime1->setEnabled(false);
    Speak1->setEnabled(false);
    Pause1->setText(LangQ(125));
    paused_ = true;
    s.reader->Pause();
  }
}

void TSpeechController::SpeakNextChunk() {
  TSpeechState& s = State();
  // A new chunk starts fresh, so a stop request left from an earlier reset cannot swallow this
  // chunk's audio stop.
  s.stopRequested = false;
  if (!doc_ || !doc_->Loaded()) {
    if (speaking_) SpeakStop();
    return;
  }
  const TSpeechLines lines{doc_->Count(), [this](size_t l) { return doc_->Line(l); }};
  size_t restarted = 0;
  const auto chunk = NextSpeechChunk(lines, size_t(std::max<long>(page_->TopLine(), 0)), cursor_, &restarted);
  // Nothing left to say (or the engine refused it): stop instead of waiting for an audio stop
  // that will never come.
  if (!chunk || !s.reader->Speak(Spoken(Cp1251ToUtf8(CleanSpeechDashes(chunk->Text))))) {
    if (chunk) page_->SelectLines(long(chunk->First), long(chunk->Last));
    // A refused chunk at the end stops reading; otherwise the next chunk is tried from the event
    // loop, which also keeps the call from recursing.
    if (speaking_ && (!chunk || ReadingDone(lines, cursor_)))
      SpeakStop();
    else if (speaking_ && chunk)
      QTimer::singleShot(0, this, [this] {
        if (speaking_) SpeakNextChunk();
      });
    return;
  }
  // Selecting the spoken lines shows the user what is being read.
  page_->SelectLines(long(chunk->First), long(chunk->Last));
}

void TSpeechController::AudioStop(int tag) {
  TSpeechState& s = State();
  if (tag == 1) {
    // Every window receives the announcer's stops; only the window that started the announcement
    // resumes its reading.
    if (!announcing_) return;
    announcing_ = false;
    QTimer::singleShot(kAnnouncerResumeMs, this, [this] {
      if (EnginesReady() && speaking_ && !paused_) State().reader->Resume();
    });
    return;
  }
  // A window that is not reading ignores reader stops started by another window.
  if (!speaking_) return;
  if (s.stopRequested) {
    s.stopRequested = false;
    return;
  }
  const TSpeechLines lines{doc_->Count(), [this](size_t l) { return doc_->Line(l); }};
  if (ReadingDone(lines, cursor_)) {
    SpeakStop();
    return;
  }
  const long top = page_->TopLine();
  const long line = long(cursor_.Line);
  if (line > top + page_->RowsPerPageCount() || line <= top) page_->SetTopLine(std::max(line - 1, 0L));
  SpeakNextChunk();
}

void TSpeechController::Announce(const QString& text) {
  TSpeechState& s = State();
  if (!EnginesReady()) MenuShown();
  if (!EnginesReady() || text.trimmed().isEmpty()) return;
  // The engine sends no audio stop for a pause, so a pause sets no stop request (a reset does).
  if (speaking_ && !paused_) {
    s.reader->Pause();
  }
  // The delay lets the reader's pause take effect before the announcer starts.
  QTimer::singleShot(kAnnounceDelayMs, this, [this, text] {
    if (!EnginesReady()) return;
    announcing_ = State().announcer->Speak(text);
    // When the announcer refuses the text no audio stop will follow, so the reader is resumed
    // here.
    if (!announcing_ && speaking_ && !paused_) State().reader->Resume();
  });
}

void TSpeechController::SayTime() {
  const QTime now = Clock();
  // The phrase language follows the File menu caption, with its accelerator ampersand removed,
  // being the Russian one.
  const bool russian = file_menu_->title().remove('&') == QStringLiteral("Файл");
  Announce(russian ? QString::fromStdString(RussianTimePhrase(now.hour(), now.minute()))
                   : QString::fromStdString(DigitTimePhrase(now.hour(), now.minute())));
}

void TSpeechController::HalfHourTick() {
  const QTime now = Clock();
  if (State().clock.Tick(now.hour(), now.minute())) SayTime();
}

bool TSpeechController::SayFirstSelectedLine() {
  if (!State().allowed || !menu_->isEnabled()) return false;
  const long first = page_->SelectionFirst();
  // Document lines are numbered from 1, so a selection start of 0 or past the last line is
  // refused.
  if (!doc_ || first < 1 || size_t(first) > doc_->Count()) return false;
  Announce(Spoken(Cp1251ToUtf8(CleanSpeechDashes(doc_->Line(size_t(first))))));
  return true;
}

void TSpeechController::Stop() {
  TSpeechState& s = State();
  // Cleared before the reset so that the announcer's audio stop does not resume reading.
  announcing_ = false;
  if (speaking_) SpeakStop();
  if (s.announcer) s.announcer->Reset();
}

void TSpeechController::ParametersWindow() {
  TSpeechState& s = State();
  if (!EnginesReady()) return;
  QDialog dialog(window_);
  dialog.setObjectName(QStringLiteral("FormPVoc"));
  dialog.setWindowTitle(LangQ(142));
  auto* grid = new QGridLayout(&dialog);
  // Ranges and starting values are taken from the reader; both engines get each change.
  SpeechEngine& r = *s.reader;
  struct Bar {
    int text, value, min, max;
  } bars[3] = {{143, r.Speed(), r.MinSpeed(), r.MaxSpeed()},
               {144, r.Pitch(), r.MinPitch(), r.MaxPitch()},
               {145, r.VolumeLeft(), r.MinVolumeLeft(), r.MaxVolumeLeft()}};
  QScrollBar* sb[3];
  bool initialising = true;
  for (int i = 0; i < 3; ++i) {
    grid->addWidget(new QLabel(LangQ(bars[i].text), &dialog), i, 0);
    sb[i] = new QScrollBar(Qt::Horizontal, &dialog);
    sb[i]->setObjectName(QStringLiteral("ScrollBar%1").arg(i + 1));
    sb[i]->setRange(bars[i].min, bars[i].max);
    sb[i]->setValue(bars[i].value);
    sb[i]->setMinimumWidth(240);
    grid->addWidget(sb[i], i, 1);
  }
  initialising = false;
  for (int i = 0; i < 3; ++i)
    connect(sb[i], &QScrollBar::valueChanged, &dialog, [&] {
      // A guard while the bars are filled; the lambdas capture these locals by reference, which
      // holds because exec keeps the frame alive.
      if (initialising) return;
      // Any bar change writes all three values to both engines, the volume to both channels.
      for (SpeechEngine* e : {s.reader.get(), s.announcer.get()}) {
        e->SetSpeed(sb[0]->value());
        e->SetPitch(sb[1]->value());
        e->SetVolumeLeft(sb[2]->value());
        e->SetVolumeRight(sb[2]->value());
      }
    });
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, &dialog);
  connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  grid->addWidget(buttons, 3, 0, 1, 2);
  dialog.exec();
}

void TSpeechController::VoiceSettings() {
  TSpeechState& s = State();
  if (!EnginesReady()) {
    QApplication::beep();
    return;
  }
  QDialog dialog(window_);
  dialog.setWindowTitle(LangQ(120));
  auto* layout = new QVBoxLayout(&dialog);
  auto* voices = new QComboBox(&dialog);
  voices->addItems(SpeechEngine::VoiceNames());
  // The combo box is zero-based, the voice number one-based.
  voices->setCurrentIndex(s.voice - 1);
  layout->addWidget(voices);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  layout->addWidget(buttons);
  if (dialog.exec() != QDialog::Accepted) return;
  const int n = voices->currentIndex() + 1;
  if (QAction* v = VoiceMenu->findChild<QAction*>(QStringLiteral("V%1").arg(n))) v->setChecked(true);
  ChooseVoice(n);
}

void TSpeechController::Dictionary() {
  QDialog dialog(window_);
  dialog.setObjectName(QStringLiteral("FormDVoc"));
  dialog.setWindowTitle(LangQ(121));
  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(new QLabel(LangQ(146), &dialog));
  auto* edit = new QPlainTextEdit(&dialog);
  edit->setObjectName(QStringLiteral("Memo1"));
  edit->setPlainText(QString::fromStdString(ReadWordList()));
  layout->addWidget(edit);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  layout->addWidget(buttons);
  if (dialog.exec() != QDialog::Accepted) return;
  // Parsing and formatting again stores the list in its normal form rather than as typed.
  const TSpeechWords words = ParseSpeechWords(edit->toPlainText().toStdString());
  const std::string text = FormatSpeechWords(words);
  const QString path = WordListPath();
  QDir().mkpath(QFileInfo(path).absolutePath());
  // On failure the warning names the path and the cached word list stays as it was.
  if (!platform::WriteFileReplacing(path.toStdString(), text.data(), text.size())) {
    ShowMessageBox(LangQ(121), LangQ(147) + "\n" + path, platform::MB_ICONWARNING);
    return;
  }
  // The cache is replaced directly, so the next spoken text uses the new list without rereading
  // the file.
  State().words = words;
  State().wordsLoaded = true;
}

void TSpeechController::EngineInformation() {
  if (!SpeechEngine::Available()) {
    QApplication::beep();
    return;
  }
  ShowMessageBox(LangQ(122), SpeechEngine::EngineInfo(), 0);
}

void ShowEngineMissingWindow(QWidget* owner) {
  QDialog dialog(owner);
  dialog.setObjectName(QStringLiteral("FormNVoc"));
  dialog.setWindowTitle(LangQ(140));
  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(new QLabel(LangQ(141), &dialog));
  for (const char* url : {"https://github.com/espeak-ng/espeak-ng/releases",
                          "https://packages.debian.org/bookworm/espeak-ng-data",
                          "https://packages.debian.org/bookworm/libespeak-ng1"}) {
    auto* link = new QLabel(QStringLiteral("<a href=\"%1\">%1</a>").arg(QLatin1String(url)), &dialog);
    link->setTextInteractionFlags(Qt::TextBrowserInteraction);
    // Each link opens in the desktop's default handler.
    QObject::connect(link, &QLabel::linkActivated, &dialog,
                     [](const QString& target) { QDesktopServices::openUrl(QUrl(target)); });
    layout->addWidget(link);
  }
  dialog.exec();
}
