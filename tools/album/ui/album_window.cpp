/*
 * The album window: four tab pages of controls for a TAlbumSettings, a progress bar, and buttons
 * that load or save *.hap files and run GenerateAlbum. Values move between the controls and a
 * TAlbumSettings only through CurrentSettings and ShowSettings. The slideshow texts, the colours
 * and the thumbnail save type live in member copies (slideLabels_, delays_, colours_, thumbType_),
 * not in controls, and only the list, colour and type handlers edit them. Nearly every control's
 * change signal leads to RefreshState, which recomputes the labels and enabled states from
 * pictures_ and the controls. filling_ is set while code fills controls itself, so their change
 * handlers neither write back nor refresh halfway.
 */
#include "tools/album/ui/album_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTabWidget>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <filesystem>

#include "browser/ui/file_dialogs.h"
#include "editor/ui/colour_dialog.h"
#include "imaging/picture_types.h"
#include "platform/message_box.h"
#include "services/language.h"
#include "services/settings.h"
#include "services/ui/radio_group.h"
#include "services/ui/window_services.h"
#include "tools/collection/collection.h"
#include "tools/collection/ui/collection_window.h"

namespace {

// Q and S convert through UTF-8 in both directions, which is how the settings code's std::string
// texts and Qt's strings meet.
QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }

// The default output folder: an album folder under the user's Pictures folder.
QString DefaultAlbumFolder() {
  // writableLocation returns an empty string when the platform has no Pictures folder, so the home
  // folder takes its place; the trailing "/" gives, for example, "/home/a/Pictures/Album/".
  QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
  if (pictures.isEmpty()) pictures = QDir::homePath();
  return QDir(pictures).filePath("Album") + "/";
}

// The range is set before the value because a new QSpinBox allows only 0..99; setting 128 first
// would leave 99.
QSpinBox* Spin(QWidget* parent, const char* name, int lo, int hi, int value) {
  auto* s = new QSpinBox(parent);
  s->setObjectName(name);
  s->setRange(lo, hi);
  s->setValue(value);
  return s;
}

QCheckBox* Check(QWidget* parent, const char* name, bool on) {
  auto* c = new QCheckBox(parent);
  c->setObjectName(name);
  c->setChecked(on);
  return c;
}

QLabel* Label(QWidget* parent, const char* name) {
  auto* l = new QLabel(parent);
  l->setObjectName(name);
  return l;
}

// Rows are read through PixelRow rather than as one block, and Format_RGB32 needs the top byte at
// 0xFF, so it is forced on every pixel while the low 24 bits are copied as they stand.
QImage ToImage(const TPixelBuffer& b) {
  QImage image(static_cast<int>(b.Width), static_cast<int>(b.Height), QImage::Format_RGB32);
  for (uint32_t y = 0; y < b.Height; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(image.scanLine(static_cast<int>(y)));
    const uint32_t* src = PixelRow(b, static_cast<int32_t>(y));
    for (uint32_t x = 0; x < b.Width; ++x) row[x] = src[x] | 0xFF000000u;
  }
  return image;
}

// Splits 0x00RRGGBB into its channels, e.g. 0x70B0FF gives red 0x70, green 0xB0, blue 0xFF.
QColor ToColor(uint32_t c) { return QColor((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF); }

}  // namespace

TFormHTML::TFormHTML(QWidget* parent) : QDialog(parent) {
  setObjectName("FormHTML");
  setWindowTitle("HTML");
  // The defaults can only be shown after BuildPages has made every control that ShowSettings
  // writes into.
  const TAlbumSettings defaults = DefaultAlbumSettings(S(DefaultAlbumFolder()));
  BuildPages();
  ShowSettings(defaults);
  RegisterPermanentWindow(this, 2600);
}

TFormHTML::~TFormHTML() { UnregisterPermanentWindow(this); }

void TFormHTML::BuildPages() {
  auto* top = new QVBoxLayout(this);
  PageCtr = new QTabWidget(this);
  PageCtr->setObjectName("PageCtr");
  top->addWidget(PageCtr);
  // Tabs are added in the order this is called, so the first page call becomes tab 0; every tab
  // starts with an empty title.
  auto page = [this](const char* name) {
    auto* w = new QWidget(PageCtr);
    w->setObjectName(name);
    PageCtr->addTab(w, QString());
    return w;
  };

  // Page 1: source, output folder, thumbnails, page method.
  QWidget* t1 = page("TabS1");
  auto* g1 = new QGridLayout(t1);
  RG1 = new TRadioGroup(t1);
  RG1->setObjectName("RG1");
  RG1->SetItems({"Из менедж", "ЯРЛЫК из колл"});
  SpB1 = new QToolButton(t1);
  SpB1->setObjectName("SpB1");
  SpB1->setIcon(ThemeIcon({"emblem-photos", "folder-pictures"}, QStyle::SP_FileDialogContentsView));
  Lab2 = Label(t1, "Lab2");
  g1->addWidget(RG1, 0, 0, 2, 2);
  g1->addWidget(SpB1, 0, 2);
  g1->addWidget(Lab2, 1, 2, 1, 2);
  g1->addWidget(Label(t1, "Lab1"), 2, 0);
  Ed1 = new QLineEdit(t1);
  Ed1->setObjectName("Ed1");
  g1->addWidget(Ed1, 2, 1, 1, 3);
  ChB1 = Check(t1, "ChB1", true);
  ChB2 = Check(t1, "ChB2", true);
  g1->addWidget(ChB1, 3, 0, 1, 2);
  g1->addWidget(ChB2, 3, 2, 1, 2);
  g1->addWidget(Label(t1, "Lab3"), 4, 0);
  SpEd1 = Spin(t1, "SpEd1", 16, 384, 128);
  SpEd2 = Spin(t1, "SpEd2", 16, 384, 96);
  g1->addWidget(SpEd1, 4, 1);
  g1->addWidget(SpEd2, 4, 2);
  But1 = new QPushButton(t1);
  But1->setObjectName("But1");
  Lab9 = Label(t1, "Lab9");
  g1->addWidget(But1, 5, 0);
  g1->addWidget(Lab9, 5, 1);
  ChB3 = Check(t1, "ChB3", true);
  ChB4 = Check(t1, "ChB4", false);
  ChB5 = Check(t1, "ChB5", false);
  g1->addWidget(ChB3, 6, 0);
  g1->addWidget(ChB4, 6, 1);
  g1->addWidget(ChB5, 6, 2);
  RG2 = new TRadioGroup(t1);
  RG2->setObjectName("RG2");
  RG2->SetItems({"Таб", "Карта"});
  g1->addWidget(RG2, 7, 0, 2, 1);
  g1->addWidget(Label(t1, "Lab5"), 7, 1);
  SpEd3 = Spin(t1, "SpEd3", 1, 50, 3);
  SpEd4 = Spin(t1, "SpEd4", 1, 200, 2);
  g1->addWidget(SpEd3, 7, 2);
  g1->addWidget(SpEd4, 7, 3);
  Lab27 = Label(t1, "Lab27");
  g1->addWidget(Lab27, 8, 1, 1, 3);
  SpB3 = new QToolButton(t1);
  SpB3->setObjectName("SpB3");
  SpB3->setIcon(ThemeIcon({"document-open"}, QStyle::SP_DialogOpenButton));
  SpB4 = new QToolButton(t1);
  SpB4->setObjectName("SpB4");
  SpB4->setIcon(ThemeIcon({"document-save"}, QStyle::SP_DialogSaveButton));
  auto* files = new QHBoxLayout;
  files->addWidget(SpB3);
  files->addWidget(SpB4);
  files->addStretch();
  g1->addLayout(files, 9, 0, 1, 4);

  // Page 2: texts and colours.
  QWidget* t2 = page("TabS2");
  auto* g2 = new QGridLayout(t2);
  g2->addWidget(Label(t2, "Lab10"), 0, 0);
  Ed2 = new QLineEdit(t2);
  Ed2->setObjectName("Ed2");
  g2->addWidget(Ed2, 0, 1, 1, 3);
  g2->addWidget(Label(t2, "Lab11"), 1, 0);
  Mem1 = new QPlainTextEdit(t2);
  Mem1->setObjectName("Mem1");
  g2->addWidget(Mem1, 1, 1, 1, 3);
  g2->addWidget(Label(t2, "Lab12"), 2, 0);
  Mem2 = new QPlainTextEdit(t2);
  Mem2->setObjectName("Mem2");
  g2->addWidget(Mem2, 2, 1, 1, 3);
  // Pointers to the member pointers let one loop create Ed3..Ed5, store each in its field and put
  // it beside its label.
  QLineEdit** eds[] = {&Ed3, &Ed4, &Ed5};
  const char* edNames[] = {"Ed3", "Ed4", "Ed5"};
  const char* edLabels[] = {"Lab13", "Lab14", "Lab15"};
  auto* navRow = new QHBoxLayout;
  for (int i = 0; i < 3; ++i) {
    *eds[i] = new QLineEdit(t2);
    (*eds[i])->setObjectName(edNames[i]);
    navRow->addWidget(Label(t2, edLabels[i]));
    navRow->addWidget(*eds[i]);
  }
  g2->addLayout(navRow, 3, 0, 1, 4);
  const char* colourNames[] = {"Lab20", "Lab21", "Lab22", "Lab23", "Lab26"};
  auto* colourRow = new QHBoxLayout;
  // Tags 0..4 are the indices kColText..kColBackground in colours_; the tag property and the event
  // filter let a click on a label reach ChooseColour for that entry.
  for (int tag = 0; tag < 5; ++tag) {
    ColourLabels[static_cast<size_t>(tag)] = Label(t2, colourNames[tag]);
    ColourLabels[static_cast<size_t>(tag)]->setProperty("tag", tag);
    ColourLabels[static_cast<size_t>(tag)]->setAutoFillBackground(true);
    ColourLabels[static_cast<size_t>(tag)]->setCursor(Qt::PointingHandCursor);
    ColourLabels[static_cast<size_t>(tag)]->installEventFilter(this);
    colourRow->addWidget(ColourLabels[static_cast<size_t>(tag)]);
  }
  g2->addLayout(colourRow, 4, 0, 1, 4);

  // Page 3: the slideshow.
  QWidget* t3 = page("TabS3");
  auto* g3 = new QGridLayout(t3);
  ChB6 = Check(t3, "ChB6", false);
  g3->addWidget(ChB6, 0, 0, 1, 2);
  g3->addWidget(Label(t3, "Lab30"), 0, 2);
  SpEd5 = Spin(t3, "SpEd5", 0, 1000, 10);
  g3->addWidget(SpEd5, 0, 3);
  ListB1 = new QListWidget(t3);
  ListB1->setObjectName("ListB1");
  ListB1->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  g3->addWidget(ListB1, 1, 0, 1, 4);
  Ed60 = new QLineEdit(t3);
  Ed60->setObjectName("Ed60");
  SpE1 = Spin(t3, "SpE1", 100, 100000000, 1000);
  g3->addWidget(Ed60, 2, 0, 1, 3);
  g3->addWidget(SpE1, 2, 3);

  // Page 4: the frame.
  QWidget* t4 = page("TabS4");
  auto* g4 = new QGridLayout(t4);
  QSlider** bars[] = {&TrkB1, &TrkB2, &TrkB3};
  const char* barNames[] = {"TrkB1", "TrkB2", "TrkB3"};
  const int maxima[] = {kFrameWidthMax, kShadowWidthMax, kShadowContrastMax};
  QLabel** values[] = {&Lab45, &Lab46, &Lab47};
  const char* valueNames[] = {"Lab45", "Lab46", "Lab47"};
  const char* captionNames[] = {"Lab40", "Lab41", "Lab42"};
  // Each bar's position is its maximum minus the setting; a frame width of 1 sits at position 7 of
  // 0..8, and a contrast of 155 at position 100.
  for (int i = 0; i < 3; ++i) {
    *bars[i] = new QSlider(Qt::Vertical, t4);
    (*bars[i])->setObjectName(barNames[i]);
    (*bars[i])->setRange(0, maxima[i]);
    (*bars[i])->setInvertedAppearance(true);  // the top is the maximum position, value 0
    g4->addWidget(Label(t4, captionNames[i]), 0, i);
    g4->addWidget(*bars[i], 1, i);
    *values[i] = Label(t4, valueNames[i]);
    g4->addWidget(*values[i], 2, i);
  }
  Pan3 = Label(t4, "Pan3");
  Pan3->setAutoFillBackground(true);
  Pan3->setMinimumSize(40, 20);
  Pan3->setCursor(Qt::PointingHandCursor);
  Pan3->installEventFilter(this);
  g4->addWidget(Pan3, 3, 0, 1, 3);
  Img1 = Label(t4, "Img1");
  Img1->setFixedSize(240, 180);
  g4->addWidget(Img1, 0, 3, 4, 1);

  // Below the pages.
  auto* bottom = new QHBoxLayout;
  Lab28 = Label(this, "Lab28");
  PrgB1 = new QProgressBar(this);
  PrgB1->setObjectName("PrgB1");
  PrgB1->setValue(0);
  But2 = new QPushButton(this);
  But2->setObjectName("But2");
  But3 = new QPushButton(this);
  But3->setObjectName("But3");
  bottom->addWidget(Lab28);
  bottom->addWidget(PrgB1, 1);
  bottom->addWidget(But2);
  bottom->addWidget(But3);
  top->addLayout(bottom);

  // Every change refreshes the state.
  auto refresh = [this] { RefreshState(); };
  // The source choice changes which pictures are counted, so the list is rebuilt before the counts
  // are refreshed.
  connect(RG1, &TRadioGroup::Clicked, this, [this](int) {
    RebuildPictureList();
    RefreshState();
  });
  connect(RG2, &TRadioGroup::Clicked, this, refresh);
  for (QSpinBox* s : {SpEd1, SpEd2, SpEd3, SpEd4, SpEd5})
    connect(s, qOverload<int>(&QSpinBox::valueChanged), this, refresh);
  for (QCheckBox* c : {ChB1, ChB2, ChB3, ChB4, ChB5, ChB6}) connect(c, &QCheckBox::toggled, this, refresh);
  connect(Ed1, &QLineEdit::textChanged, this, refresh);
  // The frame sample depends on the three bar values, so it is redrawn on every move.
  for (QSlider* b : {TrkB1, TrkB2, TrkB3})
    connect(b, &QSlider::valueChanged, this, [this] {
      RedrawSample();
      RefreshState();
    });
  connect(SpB1, &QToolButton::clicked, this, [this] {
    PickFromCollection();
    RebuildPictureList();
    RefreshState();
  });
  // A result below 1 means the dialog was cancelled, and the current save type stays.
  connect(But1, &QPushButton::clicked, this, [this] {
    const int type = ChooseSaveType(this, false);
    if (type >= 1) thumbType_ = type;
    RefreshState();
  });
  connect(SpB3, &QToolButton::clicked, this, [this] { LoadSettingsFile(); });
  connect(SpB4, &QToolButton::clicked, this, [this] { SaveSettingsFile(); });
  connect(But2, &QPushButton::clicked, this, [this] { Generate(); });
  connect(But3, &QPushButton::clicked, this, &QDialog::close);
  connect(ListB1, &QListWidget::currentRowChanged, this, [this](int row) { SlideRowSelected(row); });
  // textEdited fires only for typing, not for setText in SlideRowSelected. Rows 0..8 are labels
  // and the rest are delays, so row 11 edits delays_[2]; the list line is rewritten so its padded
  // columns follow the text.
  connect(Ed60, &QLineEdit::textEdited, this, [this](const QString& text) {
    const int row = ListB1->currentRow();
    if (row < 0 || filling_) return;
    if (row < kAlbumSlideLabels)
      slideLabels_[static_cast<size_t>(row)] = S(text);
    else
      delays_[static_cast<size_t>(row - kAlbumSlideLabels)].Label = S(text);
    ListB1->item(row)->setText(SlideLine(row));
    RefreshState();
  });
  // valueChanged also fires for setValue, so filling_ keeps SlideRowSelected's own loading from
  // writing back; label rows have no delay and are ignored.
  connect(SpE1, qOverload<int>(&QSpinBox::valueChanged), this, [this](int value) {
    const int row = ListB1->currentRow();
    if (row < kAlbumSlideLabels || filling_) return;
    delays_[static_cast<size_t>(row - kAlbumSlideLabels)].Milliseconds = value;
    ListB1->item(row)->setText(SlideLine(row));
  });
}

// The browser's selection is kept separately, so switching the source back to the browser brings
// it back without asking again.
void TFormHTML::SetBrowserPictures(const QStringList& files) {
  browserPictures_ = files;
  RebuildPictureList();
  RefreshState();
}

// is_regular_file with an error_code reports a path it cannot inspect as absent instead of
// throwing.
std::vector<std::string> TFormHTML::CollectionPictures() {
  return CollectionAlbumPictures([](const std::string& f) {
    std::error_code ec;
    return std::filesystem::is_regular_file(f, ec);
  });
}

// Only source 1 takes the collection; any other index, including -1 with no choice made, takes the
// browser's files.
void TFormHTML::RebuildPictureList() {
  pictures_.clear();
  if (RG1->ItemIndex() == 1) {
    pictures_ = CollectionPictures();
  } else {
    for (const QString& f : browserPictures_) pictures_.push_back(S(f));
  }
}

// ItemIndex can be -1 when nothing is chosen, and std::max turns that into 0. The spin boxes
// already hold their values within range, so nothing is clamped here; the bar values are turned
// back from positions into settings.
TAlbumSettings TFormHTML::CurrentSettings() const {
  TAlbumSettings s;
  s.Source = std::max(0, RG1->ItemIndex());
  s.Method = std::max(0, RG2->ItemIndex());
  s.Folder = S(Ed1->text());
  s.CopyPictures = ChB1->isChecked();
  s.OpenWhenDone = ChB2->isChecked();
  s.ShowName = ChB3->isChecked();
  s.ShowSize = ChB4->isChecked();
  s.ShowFileSize = ChB5->isChecked();
  s.Slideshow = ChB6->isChecked();
  s.ThumbWidth = SpEd1->value();
  s.ThumbHeight = SpEd2->value();
  s.Columns = SpEd3->value();
  s.Rows = SpEd4->value();
  s.FastStep = SpEd5->value();
  s.ThumbType = thumbType_;
  s.Title = S(Ed2->text());
  s.TextAbove = S(Mem1->toPlainText());
  s.TextBelow = S(Mem2->toPlainText());
  s.PageLabel = S(Ed3->text());
  s.PrevLabel = S(Ed4->text());
  s.NextLabel = S(Ed5->text());
  s.Colours = colours_;
  s.FrameWidth = kFrameWidthMax - TrkB1->value();
  s.ShadowWidth = kShadowWidthMax - TrkB2->value();
  s.ShadowContrast = kShadowContrastMax - TrkB3->value();
  s.SlideLabels = slideLabels_;
  s.Delays = delays_;
  return s;
}

// filling_ stays set while each setter fires its change signal, so RefreshState returns early and
// the slide handlers write nothing. A spin box clamps a value outside its range as it is set. The
// list is filled before RefreshState because SpE1's enabled state depends on the current row, and
// RedrawSample reads CurrentSettings, so it must come after every control holds its new value.
void TFormHTML::ShowSettings(const TAlbumSettings& s) {
  filling_ = true;
  RG1->SetItemIndex(s.Source);
  RG2->SetItemIndex(s.Method);
  Ed1->setText(Q(s.Folder));
  ChB1->setChecked(s.CopyPictures);
  ChB2->setChecked(s.OpenWhenDone);
  ChB3->setChecked(s.ShowName);
  ChB4->setChecked(s.ShowSize);
  ChB5->setChecked(s.ShowFileSize);
  ChB6->setChecked(s.Slideshow);
  SpEd1->setValue(s.ThumbWidth);
  SpEd2->setValue(s.ThumbHeight);
  SpEd3->setValue(s.Columns);
  SpEd4->setValue(s.Rows);
  SpEd5->setValue(s.FastStep);
  thumbType_ = s.ThumbType;
  Ed2->setText(Q(s.Title));
  Mem1->setPlainText(Q(s.TextAbove));
  Mem2->setPlainText(Q(s.TextBelow));
  Ed3->setText(Q(s.PageLabel));
  Ed4->setText(Q(s.PrevLabel));
  Ed5->setText(Q(s.NextLabel));
  colours_ = s.Colours;
  TrkB1->setValue(kFrameWidthMax - s.FrameWidth);
  TrkB2->setValue(kShadowWidthMax - s.ShadowWidth);
  TrkB3->setValue(kShadowContrastMax - s.ShadowContrast);
  slideLabels_ = s.SlideLabels;
  delays_ = s.Delays;
  filling_ = false;
  FillSlideList();
  RebuildPictureList();
  RedrawSample();
  RefreshState();
}

// Rows 0..8 show a label with its description; rows 9..18 show a delay with the unit text.
QString TFormHTML::SlideLine(int row) const {
  if (row < kAlbumSlideLabels)
    return Q(SlideLabelLine(SlideLabelDescription(row), slideLabels_[static_cast<size_t>(row)]));
  return Q(DelayLine(delays_[static_cast<size_t>(row - kAlbumSlideLabels)], LangText(2604)));
}

// Clearing the list loses the current row, so it is saved first and set again afterwards; setting
// it emits currentRowChanged, and SlideRowSelected then reloads the edit boxes for that row.
void TFormHTML::FillSlideList() {
  const int row = ListB1->currentRow();
  filling_ = true;
  ListB1->clear();
  for (int i = 0; i < kAlbumSlideLabels + kAlbumDelayEntries; ++i) ListB1->addItem(SlideLine(i));
  filling_ = false;
  if (row >= 0) ListB1->setCurrentRow(row);
}

// -1 arrives when the list is cleared or has no current row, and is ignored.
void TFormHTML::SlideRowSelected(int row) {
  if (row < 0) return;
  // Without filling_, SpE1's setValue would write its value back into delays_ through the spin
  // handler.
  filling_ = true;
  if (row < kAlbumSlideLabels) {
    Ed60->setText(Q(slideLabels_[static_cast<size_t>(row)]));
  } else {
    const TAlbumDelay& d = delays_[static_cast<size_t>(row - kAlbumSlideLabels)];
    Ed60->setText(Q(d.Label));
    SpE1->setValue(d.Milliseconds);
  }
  filling_ = false;
  RefreshState();
}

// While filling_ is set, the controls hold a mix of old and new values, so nothing is recomputed
// until the caller refreshes once at the end.
void TFormHTML::RefreshState() {
  if (filling_) return;
  const int n = static_cast<int>(pictures_.size());
  // AlbumPageCount gets the spin values directly, e.g. 13 pictures with 3 columns and 2 rows.
  const int pages = AlbumPageCount(n, SpEd3->value(), SpEd4->value());
  Lab2->setText(LangQ(2602) + QString::number(n));
  Lab27->setText(LangQ(2603) + QString::number(pages));
  Lab28->setText(LangQ(2603) + QString::number(pages));
  But2->setEnabled(n >= 1);
  const bool collection = RG1->ItemIndex() == 1;
  SpB1->setEnabled(collection);
  SpB1->setVisible(collection);
  // A save type outside 1..SaveTypeCount() shows "jpg" instead of indexing the type table.
  QString ext =
      thumbType_ >= 1 && thumbType_ <= SaveTypeCount() ? Q(SaveType(thumbType_).Name) : QString("jpg");
  Lab9->setText("*." + ext.toUpper());
  // The folder text turns red whenever AlbumFolderState is not Usable, including while a folder
  // name is only half typed.
  QPalette pal = Ed1->palette();
  pal.setColor(QPalette::Text, AlbumFolderState(S(Ed1->text())) == TFolderState::Usable
                                   ? palette().color(QPalette::Text)
                                   : QColor(Qt::red));
  Ed1->setPalette(pal);
  const bool slides = ChB6->isChecked();
  for (QWidget* w : std::initializer_list<QWidget*>{SpEd5, ListB1, Ed60}) w->setEnabled(slides);
  // The millisecond box is only usable on a delay row of an active slideshow.
  SpE1->setEnabled(slides && ListB1->currentRow() >= kAlbumSlideLabels);
  Lab45->setText(QString::number(kFrameWidthMax - TrkB1->value()));
  Lab46->setText(QString::number(kShadowWidthMax - TrkB2->value()));
  Lab47->setText(QString::number(kShadowContrastMax - TrkB3->value()));
  PaintColourLabels();
}

// Each colour label is painted on the page background colour with its own entry as the text
// colour, so the label shows how that text looks on the page; Pan3 shows the frame colour alone.
void TFormHTML::PaintColourLabels() {
  for (int tag = 0; tag < 5; ++tag) {
    QLabel* l = ColourLabels[static_cast<size_t>(tag)];
    QPalette pal = l->palette();
    pal.setColor(QPalette::Window, ToColor(colours_[kColBackground]));
    pal.setColor(QPalette::WindowText, ToColor(colours_[static_cast<size_t>(tag)]));
    l->setPalette(pal);
  }
  QPalette pal = Pan3->palette();
  pal.setColor(QPalette::Window, ToColor(colours_[kColFrame]));
  Pan3->setPalette(pal);
}

// When FrameSample fails, the last pixmap stays; ToImage copies the pixels into its own QImage, so
// the buffer can be freed once the pixmap exists.
void TFormHTML::RedrawSample() {
  TPixelBuffer sample;
  if (FrameSample(CurrentSettings(), Img1->width(), Img1->height(), sample)) {
    Img1->setPixmap(QPixmap::fromImage(ToImage(sample)));
    FreePixelBuffer(sample);
  }
}

// The high byte from the dialog is masked off so colours_ keeps the 0x00RRGGBB form that
// HtmlColour and ToColor read.
void TFormHTML::ChooseColour(int tag) {
  uint32_t colour = colours_[static_cast<size_t>(tag)];
  if (!::ChooseColour(this, colour, true)) return;
  colours_[static_cast<size_t>(tag)] = colour & 0xFFFFFFu;
  RedrawSample();
  RefreshState();
}

// Only the release of a click opens the dialog; returning true keeps the label from handling that
// release itself.
bool TFormHTML::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonRelease) {
    if (watched == Pan3) {
      ChooseColour(kColFrame);
      return true;
    }
    for (int tag = 0; tag < 5; ++tag)
      if (watched == ColourLabels[static_cast<size_t>(tag)]) {
        ChooseColour(tag);
        return true;
      }
  }
  return QDialog::eventFilter(watched, event);
}

void TFormHTML::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_F1) {
    OpenHelpTopic(6);
    return;
  }
  QDialog::keyPressEvent(event);
}

void TFormHTML::changeEvent(QEvent* event) {
  // The descriptions of the slideshow texts follow the language file.
  if (event->type() == QEvent::ActivationChange && isActiveWindow()) FillSlideList();
  QDialog::changeEvent(event);
}

// The file is read over the current values, so a settings file that ends early leaves the later
// controls as they are; on failure the window is left unchanged.
void TFormHTML::LoadSettingsFile() {
  const QString file = QFileDialog::getOpenFileName(this, QString(), Ed1->text(), LangQ(2601) + " (*.hap)",
                                                    nullptr, QFileDialog::DontUseNativeDialog);
  if (file.isEmpty()) return;
  TAlbumSettings s = CurrentSettings();
  if (!LoadAlbumSettings(S(file), s)) {
    ShowMessageBox(LangQ(15), LangQ(25), platform::MB_ICONERROR);
    return;
  }
  ShowSettings(s);
}

void TFormHTML::SaveSettingsFile() {
  QString file = QFileDialog::getSaveFileName(this, QString(), Ed1->text(), LangQ(2601) + " (*.hap)", nullptr,
                                              QFileDialog::DontUseNativeDialog);
  if (file.isEmpty()) return;
  // The check ignores case, so "TRIP.HAP" is kept while "trip" becomes "trip.hap".
  if (!file.endsWith(".hap", Qt::CaseInsensitive)) file += ".hap";
  if (!SaveAlbumSettings(S(file), CurrentSettings()))
    ShowMessageBox(LangQ(15), LangQ(24), platform::MB_ICONERROR);
}

// Returns true only when the album was written; an empty list, an unusable folder, a declined
// question or a failed write each return false.
bool TFormHTML::Generate() {
  if (pictures_.empty()) return false;
  const std::string folder = S(Ed1->text());
  switch (AlbumFolderState(folder)) {
    case TFolderState::Usable:
      break;
    case TFolderState::Unlistable:
      ShowMessageBox(LangQ(15), LangQ(21), platform::MB_ICONERROR);
      return false;
    case TFolderState::Missing: {
      if (ShowMessageBox(LangQ(15), LangQ(22), platform::MB_YESNO | platform::MB_ICONQUESTION) !=
          platform::IDYES)
        return false;
      // The error code of create_directories is not read; checking the folder state again decides
      // whether generation can go on.
      std::error_code ec;
      std::filesystem::create_directories(folder, ec);
      if (AlbumFolderState(folder) != TFolderState::Usable) {
        ShowMessageBox(LangQ(15), LangQ(23), platform::MB_ICONERROR);
        return false;
      }
      break;
    }
  }
  const TAlbumSettings s = CurrentSettings();
  TAlbumRun run;
  run.Pictures = pictures_;
  run.Kilo1024 = Settings().Kilo1024 != 0;
  PrgB1->setRange(0, static_cast<int>(pictures_.size()));
  PrgB1->setValue(0);
  // Repainting while GenerateAlbum runs needs the event loop; user input is left out so that no
  // click can reach the window during the run.
  run.Progress = [this](int32_t done) {
    PrgB1->setValue(done);
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  };
  // Disabling the window also greys every control for the length of the run.
  setEnabled(false);
  const TAlbumResult result = GenerateAlbum(s, run);
  setEnabled(true);
  // The bar is reset and the state recomputed whether or not the run succeeded.
  PrgB1->setValue(0);
  RefreshState();
  if (!result.Ok) {
    ShowMessageBox(LangQ(15), LangQ(24), platform::MB_ICONERROR);
    return false;
  }
  // The first page is opened through the desktop's handler for local files only after a successful
  // run.
  if (s.OpenWhenDone) QDesktopServices::openUrl(QUrl::fromLocalFile(Q(result.FirstPage)));
  return true;
}

void OpenAlbumWindow(QWidget* parent, const QStringList& browserPictures) {
  // One window kept with its settings for the session; made again when its parent has gone.
  static QPointer<TFormHTML> form;
  if (!form) form = new TFormHTML(parent);
  // The browser's pictures are replaced on each call while every other control keeps its earlier
  // values; exec blocks until the window closes.
  form->SetBrowserPictures(browserPictures);
  CentreOnScreen(form);
  form->exec();
}
