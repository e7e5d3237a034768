/*
 * Shows TAviSettings in a dialog and reads the choice back: the codec list comes from the encoder
 * module, each combo item carrying its FourCC as data, and the other controls map quality,
 * key-frame interval and data rate. Load runs before exec and Store only after acceptance, as
 * AskAviOptions does. UpdateControls keeps quality, key frames and data rate usable only for a
 * compressed codec.
 */
#include "tools/video/ui/avi_options_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>

#include "services/ui/window_services.h"
#include "tools/video/ui/avi_encoder.h"

namespace {

// The codecs and encoders come from the encoder module; without it only uncompressed is offered.
std::vector<TAviCodec> OfferedCodecs() {
  const TAviModule* encoder = AviEncoder();
  // Without the module the list holds a single default codec entry.
  return encoder ? encoder->Codecs() : std::vector<TAviCodec>{TAviCodec{}};
}

bool EncoderOf(const std::string& codec, std::string& name) {
  const TAviModule* encoder = AviEncoder();
  // False when the module is missing as well as when it names no encoder.
  return encoder && encoder->EncoderOf(codec, name);
}

}  // namespace

TFormAvOpt::TFormAvOpt(QWidget* parent) : QDialog(parent) {
  setObjectName("FormAvOpt");
  setWindowTitle(LangQ(2807));
  auto label = [this](const char* name, const char* text) {
    auto* l = new QLabel(text, this);
    l->setObjectName(name);
    return l;
  };
  Lab1 = label("Lab1", "Комп");
  CB1 = new QComboBox(this);
  CB1->setObjectName("CB1");
  for (const TAviCodec& codec : OfferedCodecs()) {
    // An entry with no FourCC shows language text 2808; the others show code and title.
    const QString title =
        codec.FourCC.empty() ? LangQ(2808) : QString::fromStdString(codec.FourCC + "  " + codec.Title);
    CB1->addItem(title, QString::fromStdString(codec.FourCC));
  }
  Lab2 = label("Lab2", "Кач");
  TrkB1 = new QSlider(Qt::Horizontal, this);
  TrkB1->setObjectName("TrkB1");
  TrkB1->setRange(0, 100);
  Lab3 = label("Lab3", "50");
  ChB1 = new QCheckBox("Ключ", this);
  ChB1->setObjectName("ChB1");
  SpEd1 = new QSpinBox(this);
  SpEd1->setObjectName("SpEd1");
  SpEd1->setRange(1, 10000);
  ChB2 = new QCheckBox("Поток", this);
  ChB2->setObjectName("ChB2");
  SpEd2 = new QSpinBox(this);
  SpEd2->setObjectName("SpEd2");
  SpEd2->setRange(1, 1000000);
  Lab4 = label("Lab4", "КБ/с");
  But1 = new QPushButton("Ok", this);
  But1->setObjectName("But1");
  But1->setDefault(true);
  But2 = new QPushButton("Отм", this);
  But2->setObjectName("But2");

  auto* grid = new QGridLayout(this);
  grid->addWidget(Lab1, 0, 0);
  grid->addWidget(CB1, 0, 1, 1, 2);
  grid->addWidget(Lab2, 1, 0);
  grid->addWidget(TrkB1, 1, 1);
  grid->addWidget(Lab3, 1, 2);
  grid->addWidget(ChB1, 2, 0);
  grid->addWidget(SpEd1, 2, 1);
  grid->addWidget(ChB2, 3, 0);
  grid->addWidget(SpEd2, 3, 1);
  grid->addWidget(Lab4, 3, 2);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(But1);
  buttons->addWidget(But2);
  grid->addLayout(buttons, 4, 0, 1, 3);

  // Lab3 follows the slider as a number from 0 to 100.
  connect(TrkB1, &QSlider::valueChanged, this, [this](int v) { Lab3->setText(QString::number(v)); });
  connect(CB1, &QComboBox::currentIndexChanged, this, [this] { UpdateControls(); });
  connect(ChB1, &QCheckBox::toggled, this, [this] { UpdateControls(); });
  connect(ChB2, &QCheckBox::toggled, this, [this] { UpdateControls(); });
  connect(But1, &QPushButton::clicked, this, &QDialog::accept);
  connect(But2, &QPushButton::clicked, this, &QDialog::reject);
  ApplyLanguageToForm(this);
}

void TFormAvOpt::Load(const TAviSettings& s) {
  std::string encoder;
  int index = 0;  // a code no encoder serves shows as uncompressed
  // Entries are matched by encoder name, not by code, so a stored code whose encoder also serves a
  // listed code selects that entry; the last match wins.
  if (EncoderOf(s.Codec, encoder) && !encoder.empty())
    for (int i = 0; i < CB1->count(); ++i) {
      std::string listed;
      EncoderOf(CB1->itemData(i).toString().toStdString(), listed);
      if (listed == encoder) index = i;
    }
  CB1->setCurrentIndex(index);
  // Quality is capped at 10000 and shown in hundredths: 7500 appears as 75.
  TrkB1->setValue(static_cast<int>(std::min<uint32_t>(s.Quality, 10000) / 100));
  // Set directly because setValue emits no signal when the slider already holds that value.
  Lab3->setText(QString::number(TrkB1->value()));
  ChB1->setChecked(s.CompressFlags & kAviCompressKeyFrames);
  // At least 1, the spin box's lower bound.
  SpEd1->setValue(static_cast<int>(std::max<uint32_t>(1, s.KeyFrameEvery)));
  ChB2->setChecked(s.CompressFlags & kAviCompressDataRate);
  // Bytes are shown in KB: 262144 becomes 256, and anything under 1024 shows as 1.
  SpEd2->setValue(static_cast<int>(std::max<uint32_t>(1, s.BytesPerSecond / 1024)));
  // Called explicitly since setting a box or index to its current state emits no signal.
  UpdateControls();
}

void TFormAvOpt::Store(TAviSettings& s) const {
  s.Codec = CB1->currentData().toString().toStdString();
  s.Quality = static_cast<uint32_t>(TrkB1->value()) * 100;
  s.KeyFrameEvery = static_cast<uint32_t>(SpEd1->value());
  s.BytesPerSecond = static_cast<uint32_t>(SpEd2->value()) * 1024;
  // Only the two flags this dialog controls are cleared; other bits of CompressFlags are kept.
  s.CompressFlags &= ~(kAviCompressKeyFrames | kAviCompressDataRate);
  if (ChB1->isChecked()) s.CompressFlags |= kAviCompressKeyFrames;
  if (ChB2->isChecked()) s.CompressFlags |= kAviCompressDataRate;
}

void TFormAvOpt::UpdateControls() {
  // Uncompressed frames have no quality, key frames or data rate.
  const bool compressed = !CB1->currentData().toString().isEmpty();
  for (QWidget* w : {static_cast<QWidget*>(TrkB1), static_cast<QWidget*>(ChB1), static_cast<QWidget*>(ChB2)})
    w->setEnabled(compressed);
  // Each spin box is enabled only with a compressed codec and its switch on.
  SpEd1->setEnabled(compressed && ChB1->isChecked());
  SpEd2->setEnabled(compressed && ChB2->isChecked());
}

bool AskAviOptions(QWidget* parent, TAviSettings& settings) {
  TFormAvOpt dialog(parent);
  dialog.Load(settings);
  if (dialog.exec() != QDialog::Accepted) return false;
  // Settings are written only after OK, so a cancel leaves them as they were.
  dialog.Store(settings);
  return true;
}
