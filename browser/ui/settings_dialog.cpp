/*
 * Builds and runs the settings dialog TFormProp. It has four tab pages whose panels carry
 * backdrops, ten numbered edit boxes, five radio groups, sixteen check boxes, three size presets,
 * a colour swatch and a plug-in page fed by a globally set TPluginPageSource. Fill copies the
 * settings record into the controls and Store copies them back, and done calls Store on every way
 * of closing. The event filter opens the colour dialog when the swatch is clicked. It also
 * remembers an edit box's text on focus-in, so that SettingsEntryOnLeave can judge the new text
 * against it on focus-out. The background colour and the backdrop style are written to the record
 * as soon as they change.
 */
#include "browser/ui/settings_dialog.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "browser/settings_entries.h"
#include "platform/registry.h"
#include "services/settings.h"
#include "services/ui/radio_group.h"
#include "services/ui/backdrop.h"
#include "services/ui/window_services.h"

namespace {

// The constructor reads Names from this once, when the dialog is built, while Info and Configure
// are looked up at each call.
TPluginPageSource g_plugins;
std::function<void()> g_backdropHook;

// The colour is packed with red in the low byte, green in the next and blue in the third, so
// 0x00FF8000 gives red 0x00, green 0x80 and blue 0xFF; any bits above the third byte are ignored.
QColor FromWindows(uint32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }
uint32_t ToWindows(const QColor& c) {
  // This is the inverse of FromWindows: the top byte is always zero and alpha is dropped.
  return static_cast<uint32_t>(c.red()) | static_cast<uint32_t>(c.green()) << 8 |
         static_cast<uint32_t>(c.blue()) << 16;
}

}  // namespace

void SetPluginPageSource(TPluginPageSource source) { g_plugins = std::move(source); }
void ConfigurePlugin(int plugin, const QString& argument) {
  // The source counts plug-ins from 0, so plugin 3 calls Configure(2, argument); a plugin of 0 or
  // less calls nothing.
  if (plugin >= 1 && g_plugins.Configure) g_plugins.Configure(plugin - 1, argument);
}
void SetBackdropStyleHook(std::function<void()> hook) { g_backdropHook = std::move(hook); }

TFormProp::TFormProp(QWidget* parent, platform::RegistryAccess& registry)
    : QDialog(parent), registry_(registry) {
  setObjectName("FormProp");
  setWindowTitle(LangQ(900));
  PageCtr = new QTabWidget(this);
  PageCtr->setObjectName("PageCtr");
  // The third tab uses TabS4/Pan04 and the fourth uses TabS3/Pan03, so pages[2] is Pan04 and
  // pages[3] is Pan03.
  const char* tabNames[] = {"TabS1", "TabS2", "TabS4", "TabS3"};
  const char* tabCaptions[] = {"Просм", "Парам", "Пар2", "Плаг"};
  const char* panelNames[] = {"Pan01", "Pan02", "Pan04", "Pan03"};
  QWidget* pages[4];
  for (int i = 0; i < 4; ++i) {
    auto* tab = new QWidget;
    tab->setObjectName(tabNames[i]);
    auto* panel = new QFrame(tab);
    panel->setObjectName(panelNames[i]);
    auto* l = new QVBoxLayout(tab);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(panel);
    PageCtr->addTab(tab, tabCaptions[i]);
    pages[i] = panel;
    Pages[i] = panel;
    AttachBackdrop(panel);
  }
  // Edit boxes: the number is the Tag and selects the range.
  const char* edLabels[] = {"Шир", "Выс",    "Кол гор", "По верт", "Шир изобр",
                            "Выс", "Задерж", "JPEG",    "Шаг",     "Задерж"};
  // The captions of the edit boxes, Lab1..Lab10 by the box's number.
  auto edLabel = [&](int i) {
    auto* l = new QLabel(edLabels[i], this);
    l->setObjectName(QString("Lab%1").arg(i + 1));
    return l;
  };
  for (int i = 0; i < 10; ++i) {
    Ed[i] = new QLineEdit(this);
    Ed[i]->setObjectName(QString("Ed%1").arg(i + 1));
    // The tag is the box's index plus 1 (Ed1 has tag 1); eventFilter and done pass it to
    // SettingsEntryOnLeave, and Store passes i + 1 to SettingsEntryValid.
    Ed[i]->setProperty("Tag", i + 1);
    Ed[i]->installEventFilter(this);
  }
  const QStringList radioItems[] = {{"Вп", "Нз", "Случ"},
                                    {"им", "расш", "разм", "вре"},
                                    {"Вв", "Вн"},
                                    {"бол", "мал", "спис", "табл"},
                                    {"ски", "гр", "нет"}};
  const char* radioCaptions[] = {"Пор пр", "Сорт", "Напр сорт", "Вид", "В.скина"};
  for (int i = 0; i < 5; ++i) {
    RadioGr[i] = new TRadioGroup(this);
    RadioGr[i]->setObjectName(QString("RadioGr%1").arg(i + 1));
    RadioGr[i]->setTitle(radioCaptions[i]);
    RadioGr[i]->SetItems(radioItems[i]);
  }
  connect(RadioGr[4], &TRadioGroup::Clicked, this, [this](int index) {
    // A click on the item that is already chosen changes nothing, so the backdrops are not redrawn
    // and the hook is not called.
    if (index != Settings().BackdropStyle) {
      Settings().BackdropStyle = index;
      DrawBackdrops();
      if (g_backdropHook) g_backdropHook();
    }
  });
  const char* checkCaptions[] = {
      "Циклич", "Пом ярл", "Пом изобр", "Увелич",    "Пок при отк", "",       "Пок все",     "Автопр",
      "Возвр",  "Поверх",  "Отобр",     "Скан фикс", "Скан Flop",   "СканCD", "1 Kb = 1024", "Скр при внеш"};
  for (int i = 0; i < 16; ++i) {
    CheckB[i] = new QCheckBox(checkCaptions[i], this);
    CheckB[i]->setObjectName(QString("CheckB%1").arg(i + 1));
  }
  CheckB[5]->hide();  // the reserved flag has no effect
  for (int i = 0; i < 3; ++i) {
    const auto preset = ThumbnailPreset(i);
    But[i] = new QPushButton(QString("%1x%2").arg(preset[0]).arg(preset[1]), this);
    But[i]->setObjectName(QString("But%1").arg(i + 1));
    But[i]->setProperty("Tag", i);
    connect(But[i], &QPushButton::clicked, this, [this, i] {
      const auto p = ThumbnailPreset(i);
      // A preset fills only Ed1..Ed4; the record changes when Store runs at close, and the texts
      // are then checked by SettingsEntryValid like typed ones.
      for (int k = 0; k < 4; ++k) Ed[k]->setText(QString::number(p[k]));
    });
  }
  Pan1 = new QFrame(this);
  Pan1->setObjectName("Pan1");
  Pan1->setFrameShape(QFrame::Box);
  Pan1->setMinimumSize(60, 24);
  Pan1->setAutoFillBackground(true);
  // A mouse release on the swatch is handled in eventFilter, which opens the colour dialog.
  Pan1->installEventFilter(this);

  // Page 1: viewing (slideshow, panning, display).
  {
    auto* g = new QGridLayout(pages[0]);
    // The slideshow-order group spans rows 0–2, with Ed7, Ed9 and Ed10 beside it; the check boxes
    // start at row 3.
    g->addWidget(RadioGr[0], 0, 0, 3, 1);
    g->addWidget(edLabel(6), 0, 1);
    g->addWidget(Ed[6], 0, 2);
    g->addWidget(edLabel(8), 1, 1);
    g->addWidget(Ed[8], 1, 2);
    g->addWidget(edLabel(9), 2, 1);
    g->addWidget(Ed[9], 2, 2);
    int row = 3;
    for (int i : {0, 7, 8, 3}) g->addWidget(CheckB[i], row++, 0, 1, 3);
    auto* colour = new QLabel("Фон", this);
    colour->setObjectName("Lab11");
    g->addWidget(colour, row, 0);
    g->addWidget(Pan1, row, 1);
    g->setRowStretch(row + 1, 1);
  }
  // Page 2: parameters (list, collection).
  {
    auto* g = new QGridLayout(pages[1]);
    g->addWidget(RadioGr[1], 0, 0, 4, 1);
    g->addWidget(RadioGr[2], 0, 1, 2, 1);
    g->addWidget(RadioGr[3], 0, 2, 4, 1);
    int row = 4;
    for (int i = 0; i < 4; ++i) {
      g->addWidget(edLabel(i), row, 0);
      g->addWidget(Ed[i], row++, 1);
    }
    auto* presets = new QHBoxLayout;
    for (auto* b : But) presets->addWidget(b);
    g->addLayout(presets, row++, 0, 1, 3);
    for (int i : {1, 2, 4, 6}) g->addWidget(CheckB[i], row++, 0, 1, 3);
    g->setRowStretch(row, 1);
  }
  // Page 3: appearance (dialog previews, JPEG, backdrop, system).
  {
    auto* g = new QGridLayout(pages[2]);
    int row = 0;
    for (int i : {4, 5, 7}) {
      g->addWidget(edLabel(i), row, 0);
      g->addWidget(Ed[i], row++, 1);
    }
    // The backdrop-style group sits in column 2 beside the three edit rows, spanning rows 0–2.
    g->addWidget(RadioGr[4], 0, 2, 3, 1);
    for (int i : {9, 10, 11, 12, 13, 14, 15}) g->addWidget(CheckB[i], row++, 0, 1, 3);
    g->addWidget(CheckB[5], row++, 0);
    g->setRowStretch(row, 1);
  }
  // Page 4: plug-ins.
  ListB1 = new QListWidget(this);
  ListB1->setObjectName("ListB1");
  Mem1 = new QPlainTextEdit(this);
  Mem1->setObjectName("Mem1");
  Mem1->setReadOnly(true);
  Btt5 = new QPushButton("Инф", this);
  Btt5->setObjectName("Btt5");
  Btt6 = new QPushButton("Св", this);
  Btt6->setObjectName("Btt6");
  {
    auto* g = new QGridLayout(pages[3]);
    g->addWidget(ListB1, 0, 0, 2, 1);
    g->addWidget(Btt5, 0, 1);
    g->addWidget(Btt6, 1, 1);
    g->addWidget(Mem1, 2, 0, 1, 2);
  }
  const QStringList plugins = g_plugins.Names ? g_plugins.Names() : QStringList();
  ListB1->addItems(plugins);
  // With no Names source, or no plug-ins, the list and both buttons stay disabled for the dialog's
  // life.
  for (QWidget* w : std::initializer_list<QWidget*>{ListB1, Btt5, Btt6}) w->setEnabled(!plugins.isEmpty());
  connect(ListB1, &QListWidget::currentRowChanged, this, [this](int row) {
    // The row is -1 when the list loses its selection, and then the description is left as it was.
    if (g_plugins.Info && row >= 0) Mem1->setPlainText(g_plugins.Info(row));
  });
  // Both buttons first select the first plug-in when none is selected.
  auto configure = [this](const QString& argument) {
    if (ListB1->count() == 0) return;
    if (ListB1->currentRow() < 0) ListB1->setCurrentRow(0);
    if (g_plugins.Configure) g_plugins.Configure(ListB1->currentRow(), argument);
  };
  connect(Btt5, &QPushButton::clicked, this, [configure] { configure(QStringLiteral("i")); });
  connect(Btt6, &QPushButton::clicked, this, [configure] { configure(QString()); });

  Btt1 = new QPushButton("OK", this);
  Btt2 = new QPushButton("Стнд", this);
  Btt3 = new QPushButton("Загр", this);
  Btt4 = new QPushButton("Сохр", this);
  Btt1->setObjectName("Btt1");
  Btt2->setObjectName("Btt2");
  Btt3->setObjectName("Btt3");
  Btt4->setObjectName("Btt4");
  connect(Btt1, &QPushButton::clicked, this, &QDialog::accept);
  connect(Btt2, &QPushButton::clicked, this, [this] {
    // Defaults replace the record at once; closing the dialog afterwards stores the controls, so
    // they are kept even when the dialog is cancelled.
    SetDefaults();
    Fill();
  });
  connect(Btt3, &QPushButton::clicked, this, [this] {
    LoadSettings(registry_);
    Fill();
  });
  connect(Btt4, &QPushButton::clicked, this, [this] {
    // Store runs first so that the registry gets what the controls show, not the record as it was
    // before the edits.
    Store();
    SaveSettings(registry_);
  });
  auto* buttons = new QHBoxLayout;
  for (auto* b : {Btt2, Btt3, Btt4}) buttons->addWidget(b);
  buttons->addStretch();
  buttons->addWidget(Btt1);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(PageCtr);
  layout->addLayout(buttons);
  ApplyLanguageToForm(this);
  // Fill runs last so that every control, including the edit boxes the presets could touch, starts
  // from the record.
  Fill();
}

void TFormProp::Fill() {
  TSettings& s = Settings();
  const auto ints = s.Integers();
  // Each table holds pointers in control order, so ints[i] backs Ed[i], choices[i] backs
  // RadioGr[i] and flags[i] backs CheckB[i].
  for (int i = 0; i < 10; ++i) Ed[i]->setText(QString::number(*ints[i]));
  const auto choices = s.Choices();
  for (int i = 0; i < 5; ++i) RadioGr[i]->SetItemIndex(*choices[i]);
  const auto flags = s.Flags();
  // Any nonzero flag shows as checked, and Store writes back 1 or 0, so a stored 2 returns as 1.
  for (int i = 0; i < 16; ++i) CheckB[i]->setChecked(*flags[i] != 0);
  ShowColour();
}

void TFormProp::Store() {
  TSettings& s = Settings();
  const auto ints = s.Integers();
  for (int i = 0; i < 10; ++i) {
    const std::string text = Ed[i]->text().toStdString();
    // Ed5 and Ed6 have no entry check: a text that is no number keeps the old value.
    if (i == 4 || i == 5)
      *ints[i] = SettingsEntryNumber(text, *ints[i]);
    else if (SettingsEntryValid(i + 1, text))
      *ints[i] = SettingsEntryNumber(text, *ints[i]);
  }
  const auto choices = s.Choices();
  for (int i = 0; i < 5; ++i)
    if (RadioGr[i]->ItemIndex() >= 0) *choices[i] = RadioGr[i]->ItemIndex();
  const auto flags = s.Flags();
  for (int i = 0; i < 16; ++i) *flags[i] = CheckB[i]->isChecked() ? 1 : 0;
}

void TFormProp::ShowColour() {
  QPalette p = Pan1->palette();
  p.setColor(QPalette::Window, FromWindows(Settings().BackColour));
  Pan1->setPalette(p);
}

bool TFormProp::eventFilter(QObject* watched, QEvent* event) {
  if (watched == Pan1 && event->type() == QEvent::MouseButtonRelease) {
    // The dialog opens on the current colour; cancelling it gives an invalid colour, which leaves
    // the record and the swatch unchanged.
    const QColor c = QColorDialog::getColor(FromWindows(Settings().BackColour), this, LangQ(730),
                                            QColorDialog::DontUseNativeDialog);
    if (c.isValid()) {
      Settings().BackColour = ToWindows(c);
      ShowColour();
    }
    // The release is consumed so that it goes no further than this filter.
    return true;
  }
  if (auto* edit = qobject_cast<QLineEdit*>(watched)) {
    const int tag = edit->property("Tag").toInt();
    // Tags 5 and 6 (Ed5, Ed6) skip the leave check, matching the way Store treats them.
    const bool checked = tag != 5 && tag != 6;
    if (event->type() == QEvent::FocusIn) {
      // remembered_ is shared by all the boxes; this works because a box loses focus before the
      // next one gains it.
      remembered_ = edit->text();
    } else if (event->type() == QEvent::FocusOut && checked) {
      edit->setText(QString::fromStdString(
          SettingsEntryOnLeave(tag, edit->text().toStdString(), remembered_.toStdString())));
    }
  }
  // Edit-box events are only observed here and are always passed on.
  return QDialog::eventFilter(watched, event);
}

void TFormProp::done(int result) {
  // Leaving by any way keeps the edited values for the run; a box still holding the focus is
  // checked first as leaving it would.
  if (auto* edit = qobject_cast<QLineEdit*>(focusWidget())) {
    const int tag = edit->property("Tag").toInt();
    // A line edit without a Tag reads as 0 and is skipped by the range test.
    if (tag != 5 && tag != 6 && tag >= 1 && tag <= 10)
      edit->setText(QString::fromStdString(
          SettingsEntryOnLeave(tag, edit->text().toStdString(), remembered_.toStdString())));
  }
  Store();
  QDialog::done(result);
}

void TFormProp::DrawBackdrops() {
  // Only panels on the visible tab are redrawn here.
  for (QFrame* page : Pages)
    if (page->isVisible()) DrawBackdrop(page);
}


void ShowSettingsDialog(QWidget* parent) {
  // The dialog lives on the stack and exec blocks until it closes; by then done has already stored
  // the controls into the record.
  TFormProp form(parent, platform::Registry::Current());
  form.exec();
}
