/*
 * Runs the AVI maker window: Recount picks the source, the browser's files or the collection
 * entries chosen by AviCollectionSequence, counts it and takes the first picture's size as W0 ×
 * H0. SizeEdited keeps the frame sides on multiples of 4 and, with the proportion lock, in W0:H0,
 * guarded by adjusting_ against its own value changes. Picture supplies picture k to both the
 * preview viewer and WriteAvi, which opens a writer from the encoder module, asks the codec
 * options, composes and writes each frame, then closes or abandons the file. UpdateTexts refreshes
 * the count, timing line, output name and usable buttons.
 */
#include "tools/video/ui/avi_window.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <algorithm>
#include <memory>

#include "browser/ui/viewer.h"
#include "imaging/picture_io.h"
#include "platform/message_box.h"
#include "services/language.h"
#include "services/settings.h"
#include "services/ui/collection_access.h"
#include "services/ui/radio_group.h"
#include "services/ui/window_services.h"
#include "tools/collection/collection.h"
#include "tools/video/avi_sequence.h"
#include "tools/video/ui/avi_encoder.h"
#include "tools/video/ui/avi_options_dialog.h"

namespace {

using namespace platform;

std::string S(const QString& s) { return s.toStdString(); }
QString Q(const std::string& s) { return QString::fromStdString(s); }

// Rounded, then kept in the spin boxes' range: 2001 rounds to 2004 and is held at 2000.
int Clamp(int v) { return std::clamp(RoundFrameSide(v), kMinFrameSide, kMaxFrameSide); }

}  // namespace

TFormAv& FormAv() {
  // QPointer turns null if the window is destroyed, so the next call creates a new one.
  static QPointer<TFormAv> form;
  if (!form) {
    form = new TFormAv();
    RegisterPermanentWindow(form, 2809);
  }
  return *form;
}

void OpenAviMaker(const QStringList& browserFiles) {
  TFormAv& form = FormAv();
  // The files are set before Recount, which reads them for the browser source.
  form.SetBrowserFiles(browserFiles);
  form.Recount();
  CentreOnScreen(&form);
  form.exec();
}

TFormAv::TFormAv(QWidget* parent) : QDialog(parent) {
  setObjectName("FormAv");
  setWindowTitle("AVI");
  auto label = [this](const char* name, const char* text) {
    auto* l = new QLabel(text, this);
    l->setObjectName(name);
    return l;
  };
  auto spin = [this](const char* name, int lo, int hi, int value) {
    auto* s = new QSpinBox(this);
    s->setObjectName(name);
    s->setRange(lo, hi);
    s->setValue(value);
    s->setKeyboardTracking(false);  // a typed number is taken when the box is left or Enter pressed
    return s;
  };
  auto tool = [this](const char* name, const QIcon& icon) {
    auto* b = new QToolButton(this);
    b->setObjectName(name);
    b->setIcon(icon);
    return b;
  };
  auto button = [this](const char* name, const char* text) {
    auto* b = new QPushButton(text, this);
    b->setObjectName(name);
    // Auto-default off, so focusing a push button does not make it the one Enter presses.
    b->setAutoDefault(false);
    return b;
  };
  RG1 = new TRadioGroup(this);
  RG1->setObjectName("RG1");
  RG1->SetItems({"Из менедж", "Из колл"});
  RG1->SetItemIndex(0);
  Lab1 = label("Lab1", "Изобр");
  SpB1 = tool("SpB1", ThemeIcon({"folder-pictures", "image-x-generic"}, QStyle::SP_DirIcon));
  Lab3 = label("Lab3", "мс");
  SpEd1 = spin("SpEd1", 4, 100000, 100);
  Lab4 = label("Lab4", "Ш");
  SpEd2 = spin("SpEd2", kMinFrameSide, kMaxFrameSide, 320);
  Lab5 = label("Lab5", "В");
  SpEd3 = spin("SpEd3", kMinFrameSide, kMaxFrameSide, 240);
  But3 = button("But3", "->");
  ChB1 = new QCheckBox("Сохр. пропорц.", this);
  ChB1->setObjectName("ChB1");
  ChB1->setChecked(true);
  ChB2 = new QCheckBox("Растяг.", this);
  ChB2->setObjectName("ChB2");
  Pan2 = button("Pan2", "");
  Pan2->setFixedSize(48, 22);
  SpB2 = tool("SpB2", ThemeIcon({"document-save-as"}, QStyle::SP_DialogSaveButton));
  Lab2 = label("Lab2", "?");
  SpB3 = tool("SpB3", ThemeIcon({"image-x-generic", "view-preview"}, QStyle::SP_FileDialogContentsView));
  Lab9 = label("Lab9", "");
  ProgB = new QProgressBar(this);
  ProgB->setObjectName("ProgB");
  ProgB->setTextVisible(false);
  ProgB->setValue(0);
  But2 = button("But2", "Сохр AVI");
  But1 = button("But1", "Закр");

  auto* grid = new QGridLayout(this);
  grid->addWidget(RG1, 0, 0, 2, 2);
  grid->addWidget(Lab1, 0, 2, 1, 2);
  grid->addWidget(SpB1, 1, 2);
  grid->addWidget(SpB3, 1, 3);
  grid->addWidget(Lab3, 2, 0);
  grid->addWidget(SpEd1, 2, 1);
  grid->addWidget(Lab9, 2, 2, 1, 2);
  grid->addWidget(Lab4, 3, 0);
  grid->addWidget(SpEd2, 3, 1);
  grid->addWidget(But3, 3, 2);
  grid->addWidget(ChB1, 3, 3);
  grid->addWidget(Lab5, 4, 0);
  grid->addWidget(SpEd3, 4, 1);
  grid->addWidget(Pan2, 4, 2);
  grid->addWidget(ChB2, 4, 3);
  grid->addWidget(SpB2, 5, 0);
  grid->addWidget(Lab2, 5, 1, 1, 3);
  grid->addWidget(ProgB, 6, 0, 1, 4);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(But2);
  buttons->addWidget(But1);
  grid->addLayout(buttons, 7, 0, 1, 4);

  // Switching source recounts the pictures and resets the frame size.
  connect(RG1, &TRadioGroup::Clicked, this, [this] { Recount(); });
  connect(SpB1, &QToolButton::clicked, this, [this] {
    // The collection window may change the marks, so the sequence is counted again afterwards.
    OpenCollectionWindow();
    Recount();
  });
  connect(SpEd1, &QSpinBox::valueChanged, this, [this] { UpdateTexts(); });
  connect(SpEd2, &QSpinBox::valueChanged, this, [this] { SizeEdited(SpEd2); });
  connect(SpEd3, &QSpinBox::valueChanged, this, [this] { SizeEdited(SpEd3); });
  connect(But3, &QPushButton::clicked, this, [this] {
    // adjusting_ keeps SizeEdited from recomputing one side from the other while both are set to
    // W0 × H0.
    adjusting_ = true;
    SpEd2->setValue(Clamp(w0_));
    SpEd3->setValue(Clamp(h0_));
    adjusting_ = false;
  });
  connect(Pan2, &QPushButton::clicked, this, [this] { ChooseBackground(); });
  connect(SpB2, &QToolButton::clicked, this, [this] { ChooseOutput(); });
  connect(SpB3, &QToolButton::clicked, this, [this] { ViewSequence(); });
  connect(But2, &QPushButton::clicked, this, [this] { WriteAvi(); });
  connect(But1, &QPushButton::clicked, this, [this] { reject(); });
  // Colours the swatch for the initial black background.
  SetBackground(0);
  ApplyLanguageToForm(this);
  // The count and information texts use language strings, so they are rebuilt when the language
  // changes.
  AddLanguageHook(this, [this] { UpdateTexts(); });
  UpdateTexts();
}

TFormAv::~TFormAv() { UnregisterPermanentWindow(this); }

void TFormAv::SetBrowserFiles(const QStringList& files) { browserFiles_ = files; }

void TFormAv::Recount() {
  const bool collection = RG1->ItemIndex() == 1;
  SpB1->setVisible(collection);
  int w = 0, h = 0;
  if (collection) {
    std::vector<bool> marked;
    // Collection entries are numbered from 1; entries_ keeps the chosen numbers for Picture.
    for (int n = 1; n <= CollCount(); ++n) marked.push_back(CollEntry(n).Marked != 0);
    entries_ = AviCollectionSequence(marked);
    count_ = static_cast<int>(entries_.size());
    if (count_ > 0) {
      // The collection gives the first entry's original size without loading the picture.
      w = CollEntry(entries_.front()).OrigWidth;
      h = CollEntry(entries_.front()).OrigHeight;
    }
  } else {
    count_ = static_cast<int>(browserFiles_.size());
    if (count_ > 0) {
      TPixelBuffer first;
      // Only the first picture is loaded here, to learn its size.
      Picture(0, first);
      w = static_cast<int>(first.Width);
      h = static_cast<int>(first.Height);
      FreePixelBuffer(first);
    }
  }
  // With no picture the previous W0 × H0 and frame size stay.
  if (w > 0 && h > 0) {
    w0_ = w;
    h0_ = h;
    adjusting_ = true;
    SpEd2->setValue(Clamp(w0_));
    SpEd3->setValue(Clamp(h0_));
    adjusting_ = false;
  }
  UpdateTexts();
}

void TFormAv::SizeEdited(QSpinBox* edited) {
  // Set during this method's own setValue calls and those of Recount and But3, which would
  // otherwise re-enter here.
  if (adjusting_) return;
  adjusting_ = true;
  edited->setValue(Clamp(edited->value()));
  if (ChB1->isChecked()) {
    // With W0 × H0 = 640 × 480, a width of 321 rounds to 324 and the height becomes 324 × 480 /
    // 640 = 243, rounded to 240.
    if (edited == SpEd2)
      SpEd3->setValue(std::clamp(ProportionalSide(SpEd2->value(), h0_, w0_), kMinFrameSide, kMaxFrameSide));
    else
      SpEd2->setValue(std::clamp(ProportionalSide(SpEd3->value(), w0_, h0_), kMinFrameSide, kMaxFrameSide));
  }
  adjusting_ = false;
}

void TFormAv::SetOutputFile(const QString& chosen) {
  // An empty choice clears the output rather than becoming ".avi".
  outputFile_ = chosen.isEmpty() ? QString() : Q(AviOutputName(S(chosen)));
  UpdateTexts();
}

void TFormAv::SetBackground(uint32_t colour) {
  // The top byte is dropped; the swatch shows six zero-padded hex digits, so 0xFF becomes #0000ff.
  background_ = colour & 0xFFFFFFu;
  Pan2->setStyleSheet(
      QString("background-color: #%1; border: 1px solid gray;").arg(background_, 6, 16, QLatin1Char('0')));
}

void TFormAv::ChooseBackground() {
  const QColor chosen = QColorDialog::getColor(QColor::fromRgb(background_), this);
  // An invalid colour means the dialog was cancelled, and the background stays.
  if (chosen.isValid()) SetBackground(chosen.rgb() & 0xFFFFFFu);
}

void TFormAv::UpdateTexts() {
  Lab1->setText(LangQ(2800) + QString::number(count_));
  Lab9->setText(Q(AviInfoText(count_, SpEd1->value(), LangText(2801), LangText(2802))));
  Lab2->setText(outputFile_.isEmpty() ? QStringLiteral("?") : QFileInfo(outputFile_).fileName());
  Lab2->setToolTip(outputFile_);
  // Preview needs a picture; writing also needs an output file.
  SpB3->setEnabled(count_ >= 1);
  But2->setEnabled(count_ >= 1 && !outputFile_.isEmpty());
}

void TFormAv::Picture(int k, TPixelBuffer& picture) const {
  // Starts empty so a failed load is recognised below.
  picture = {};
  if (RG1->ItemIndex() == 1) {
    bool owned = false;
    TPixelBuffer got;
    // The entry number is checked against the current collection size, which may have shrunk since
    // Recount.
    if (k >= 0 && k < static_cast<int>(entries_.size()) && entries_[static_cast<size_t>(k)] <= CollCount() &&
        GetCollPicture(entries_[static_cast<size_t>(k)], got, owned) && !got.Empty()) {
      // The sequence always owns its copy.
      if (owned)
        picture = got;
      else
        DuplicateBuffer(got, picture);
    } else if (owned) {
      // An owned buffer that was not taken is freed here.
      FreePixelBuffer(got);
    }
  } else if (k >= 0 && k < browserFiles_.size()) {
    LoadPicture(S(browserFiles_[k]), picture);
  }
  // Every failure yields the error picture, so the viewer and the writer get a picture for each
  // index.
  if (picture.Empty()) {
    FreePixelBuffer(picture);
    ErrorPicture(picture);
  }
}

void TFormAv::ChooseOutput() {
  QString chosen;
  if (SaveDialog) {
    // A test hook replaces the save dialog.
    chosen = SaveDialog();
  } else {
    QFileDialog dialog(this, QString(), outputFile_.isEmpty() ? QString() : QFileInfo(outputFile_).path());
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);  // writing asks instead
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(LangQ(2820) + "(*.avi)");
    if (!outputFile_.isEmpty()) dialog.selectFile(outputFile_);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    chosen = dialog.selectedFiles().front();
  }
  if (chosen.isEmpty() || !QFileInfo(chosen).absoluteDir().exists()) return;  // the path must exist
  // SetOutputFile applies the ".avi" rule to the chosen name.
  SetOutputFile(chosen);
}

void TFormAv::ViewSequence() {
  // Nothing happens with no pictures or while the viewer is in use.
  if (count_ < 1 || ViewerBusy()) return;
  TFormPrev& viewer = FormPrev();
  viewer.First = 1;
  viewer.Last = count_;
  viewer.Current = 1;
  viewer.SourceMode = 2;
  // The viewer numbers pictures from 1, Picture from 0; owned = true hands the buffer to the
  // viewer to free.
  viewer.Source = [this](int a, QString& name, TPixelBuffer& picture, bool& owned) {
    name = LangQ(2806) + QString::number(a);
    Picture(a - 1, picture);
    owned = true;
  };
  viewer.Execute();
  // Cleared after Execute returns so the viewer keeps no callback into this window.
  viewer.Source = nullptr;
}

void TFormAv::WriteAvi() {
  if (count_ < 1 || outputFile_.isEmpty()) return;
  const QString file = outputFile_;
  // The existing file is not deleted here: the finished video takes its place, and a failed or
  // cancelled run leaves it as it was.
  if (QFileInfo::exists(file) &&
      ShowMessageBox(LangQ(15), LangQ(2004) + file + LangQ(2005), MB_YESNO | MB_ICONQUESTION) != IDYES)
    return;

  TAviSettings s;
  s.Name = S(file);
  s.Width = static_cast<uint32_t>(SpEd2->value());
  s.Height = static_cast<uint32_t>(SpEd3->value());
  // 100 pictures at 100 ms give Rate 100 and Scale 10, that is 10 frames per second.
  const TAviTiming timing = AviTiming(count_, SpEd1->value());
  s.Rate = timing.Rate;
  s.Scale = timing.Scale;
  // A starting key-frame interval handed to Open with the other settings.
  s.KeyFrameEvery = 100;

  const TAviModule* encoder = AviEncoder();
  // Without the module nothing is written; AviEncoder has already warned.
  if (!encoder) return;
  const std::unique_ptr<TAviWriter> avi(encoder->NewWriter());
  const TAviOptionsDialog dialog =
      OptionsDialog ? TAviOptionsDialog(OptionsDialog)
                    : TAviOptionsDialog([this](TAviSettings& o) { return AskAviOptions(this, o); });
  int rc = avi->Open(S(file), s, dialog);
  // kAviCancelled ends the run without a message.
  if (rc == kAviCancelled) return;
  if (rc != kAviOk) {
    ShowMessageBox(LangQ(15), LangQ(2803), MB_OK | MB_ICONWARNING);
    return;
  }
  ProgB->setRange(0, count_);
  TPixelBuffer frame;
  bool ok = true;
  // The window stays disabled while frames are written and is re-enabled after.
  setEnabled(false);
  // The loop stops at the first picture that cannot be composed or written.
  for (int k = 0; k < count_ && ok; ++k) {
    TPixelBuffer picture;
    Picture(k, picture);
    // frame keeps its buffer between iterations, since every frame has the same size.
    ok = ComposeFrame(picture, SpEd2->value(), SpEd3->value(), ChB2->isChecked(), background_, frame) &&
         avi->WriteFrame(frame);
    FreePixelBuffer(picture);
    ProgB->setValue(k + 1);
    // repaint draws the bar at once, since the loop does not return to the event loop.
    ProgB->repaint();
  }
  setEnabled(true);
  FreePixelBuffer(frame);
  // A complete run closes the file; a failed one is abandoned.
  if (ok) {
    rc = avi->Close();
  } else {
    avi->Abandon();
    rc = 1;
  }
  ProgB->setValue(0);
  if (rc != kAviOk) {
    // A run that failed on the way is reported, never shown as a success.
    ShowMessageBox(LangQ(15), LangQ(2803), MB_OK | MB_ICONWARNING);
    return;
  }
  // A negative size is shown as 0; the Kilo1024 setting is passed on to the size text.
  const uint64_t size = static_cast<uint64_t>(std::max<qint64>(0, QFileInfo(file).size()));
  ShowMessageBox(LangQ(15),
                 LangQ(2804) + file + LangQ(2805) + Q(CollSizeText(size, Settings().Kilo1024 != 0)),
                 MB_OK | MB_ICONINFORMATION);
}

void TFormAv::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_F1) {
    // F1 opens help topic 7; other keys go to QDialog.
    OpenHelpTopic(7);
    return;
  }
  QDialog::keyPressEvent(event);
}
