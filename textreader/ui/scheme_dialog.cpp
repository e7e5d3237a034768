/*
 * Holds the backdrop state shared by the reader's dialogs and implements the information window
 * and the scheme dialog. PaintBackdrop reads the file-level style and closing flag on every paint.
 * TFormSk edits the caller's scheme vector in place: the line edit renames the current scheme, the
 * arrow buttons move it, and each row change refreshes the preview label. g_lastRow carries the
 * chosen row from one opening of the dialog to the next.
 */
#include "textreader/ui/scheme_dialog.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "services/ui/window_services.h"
#include "textreader/ui/reader_window.h"

namespace {

// 0 tiles the tinted texture, 1 fills with the palette's button colour, 2 draws nothing; kept in
// that range by SetReaderBackdropStyle.
int g_backdropStyle = 0;
bool g_closing = false;
// Written when any scheme dialog finishes and read by the next one to start on the same row; never
// negative.
int g_lastRow = 0;

void PaintBackdrop(QWidget* w) {
  // Once the library is closing, or with style 2, the widget keeps Qt's default background.
  if (g_closing || g_backdropStyle == 2) return;
  QPainter p(w);
  // Style 0 falls back to the plain fill when no texture is available, so it then looks like style
  // 1.
  if (g_backdropStyle == 0 && !TintedTexture().isNull())
    p.drawTiledPixmap(w->rect(), QPixmap::fromImage(TintedTexture()));
  else
    p.fillRect(w->rect(), w->palette().color(QPalette::Button));
}

class TFormInf : public QDialog {
 public:
  explicit TFormInf(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FormInf"));
    setWindowTitle(QStringLiteral("About program"));
    setFixedSize(330, 150);
    auto* layout = new QVBoxLayout(this);
    auto* name = new QLabel(QStringLiteral("Orvane - Text Reader Plugin v1.23"), this);
    name->setObjectName(QStringLiteral("Lab1"));
    QFont bold = name->font();
    bold.setBold(true);
    name->setFont(bold);
    auto* note = new QLabel(QString(), this);
    note->setObjectName(QStringLiteral("Lab2"));
    auto* build = new QLabel(QStringLiteral("build 73"), this);
    build->setObjectName(QStringLiteral("Lab3"));
    // Every label is centred and stacked in the order name, note, build.
    for (QLabel* l : {name, note, build}) {
      l->setAlignment(Qt::AlignCenter);
      layout->addWidget(l);
    }
    // Runs after the labels exist so that it can find them by their object names.
    ApplyLanguageToForm(this);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    // A four-colour gradient panel.
    QPainter p(this);
    QLinearGradient g(rect().topLeft(), rect().bottomRight());
    g.setColorAt(0.0, QColor(0x20, 0x40, 0x80));
    g.setColorAt(0.33, QColor(0x40, 0x80, 0xC0));
    g.setColorAt(0.66, QColor(0xC0, 0xD8, 0xF0));
    g.setColorAt(1.0, QColor(0xF0, 0xF0, 0xE0));
    p.fillRect(rect(), g);
  }
  // Accepting on any key press closes the window, including keys such as Escape that would
  // otherwise reject.
  void keyPressEvent(QKeyEvent*) override { accept(); }
};

}  // namespace

int ReaderBackdropStyle() { return g_backdropStyle; }
// Wraps any integer, negatives included, into 0..2: -1 gives ((−1 % 3) + 3) % 3 = 2, and 4 gives
// 1.
void SetReaderBackdropStyle(int style) { g_backdropStyle = ((style % 3) + 3) % 3; }
void SetReaderClosing(bool closing) { g_closing = closing; }
bool ReaderClosing() { return g_closing; }

void ShowReaderInformation(QWidget* parent) {
  // Modal; the form lives on the stack until the window closes.
  TFormInf form(parent);
  form.exec();
}

TFormSk::TFormSk(QWidget* parent, int mode, std::vector<TScheme>& schemes)
    : QDialog(parent), schemes_(schemes) {
  setObjectName(QStringLiteral("FormSk"));
  auto* layout = new QVBoxLayout(this);
  auto* row = new QHBoxLayout;
  ListB1 = new QListWidget(this);
  ListB1->setObjectName(QStringLiteral("ListB1"));
  for (const TScheme& s : schemes_) ListB1->addItem(QString::fromStdString(s.Name));
  row->addWidget(ListB1, 1);
  auto* arrows = new QVBoxLayout;
  SpB1 = new QToolButton(this);
  SpB1->setObjectName(QStringLiteral("SpB1"));
  SpB1->setArrowType(Qt::UpArrow);
  SpB2 = new QToolButton(this);
  SpB2->setObjectName(QStringLiteral("SpB2"));
  SpB2->setArrowType(Qt::DownArrow);
  arrows->addWidget(SpB1);
  arrows->addWidget(SpB2);
  arrows->addStretch();
  row->addLayout(arrows);
  layout->addLayout(row);
  Edit1 = new QLineEdit(this);
  Edit1->setObjectName(QStringLiteral("Edit1"));
  layout->addWidget(Edit1);
  Lab1 = new QLabel(QStringLiteral("AaBbВвГг 123"), this);
  Lab1->setObjectName(QStringLiteral("Lab1"));
  Lab1->setMinimumHeight(40);
  // Without auto-fill the Window colour that ShowRow sets would not be painted behind the sample
  // text.
  Lab1->setAutoFillBackground(true);
  Lab1->setAlignment(Qt::AlignCenter);
  layout->addWidget(Lab1);
  auto* buttons = new QHBoxLayout;
  But1 = new QPushButton(this);
  But1->setObjectName(QStringLiteral("But1"));
  But1->setDefault(true);
  But2 = new QPushButton(QStringLiteral("Отм"), this);
  But2->setObjectName(QStringLiteral("But2"));
  buttons->addStretch();
  buttons->addWidget(But1);
  buttons->addWidget(But2);
  layout->addLayout(buttons);
  ApplyLanguageToForm(this);
  // Title and OK caption come from language entries offset by the mode, so modes 1 to 3 each get
  // their own pair.
  setWindowTitle(LangQ(59 + mode));
  But1->setText(LangQ(64 + mode));
  But2->setVisible(mode == 3);

  // Moving needs two schemes; with one or none both arrows stay disabled.
  SpB1->setEnabled(schemes_.size() > 1);
  SpB2->setEnabled(schemes_.size() > 1);
  connect(ListB1, &QListWidget::currentRowChanged, this, &TFormSk::ShowRow);
  // textEdited fires only for user typing, not for ShowRow's setText, so showing a row never
  // writes back into the scheme.
  connect(Edit1, &QLineEdit::textEdited, this, [this](const QString& text) {
    const int r = ListB1->currentRow();
    if (r < 0 || r >= static_cast<int>(schemes_.size())) return;
    schemes_[static_cast<size_t>(r)].Name = text.toStdString();
    ListB1->item(r)->setText(text);
  });
  connect(SpB1, &QToolButton::clicked, this, [this] { Swap(-1); });
  connect(SpB2, &QToolButton::clicked, this, [this] { Swap(+1); });
  connect(But1, &QPushButton::clicked, this, &QDialog::accept);
  connect(But2, &QPushButton::clicked, this, &QDialog::reject);
  // A dialog closed with no selection (row -1) stores row 0.
  connect(this, &QDialog::finished, this, [this] { g_lastRow = std::max(0, ListB1->currentRow()); });
  // Adding shows the new scheme (row 1) so that it can be named; otherwise the last row chosen.
  const int start = mode == 1 ? 0 : std::min(g_lastRow, static_cast<int>(schemes_.size()) - 1);
  // With an empty vector no row is selected; otherwise the start is clamped so that a list now
  // shorter than the remembered row opens on its last row.
  if (!schemes_.empty()) ListB1->setCurrentRow(std::max(0, start));
}

int TFormSk::SelectedRow() const { return ListB1->currentRow(); }

void TFormSk::ShowRow(int row) {
  if (row < 0 || row >= static_cast<int>(schemes_.size())) return;
  const TScheme& s = schemes_[static_cast<size_t>(row)];
  Edit1->setText(QString::fromStdString(s.Name));
  QFont f(QString::fromStdString(s.FontName));
  // A stored size outside 1..72 points is pulled into that range for the preview only; the scheme
  // keeps its value.
  f.setPointSize(std::clamp(s.Size, 1, 72));
  // Style bit 1 is bold and bit 2 italic, so Style 3 previews bold italic.
  f.setBold((s.Style & 1) != 0);
  f.setItalic((s.Style & 2) != 0);
  Lab1->setFont(f);
  QPalette pal = Lab1->palette();
  pal.setColor(QPalette::Window, SchemeColour(s.Background));
  pal.setColor(QPalette::WindowText, SchemeColour(s.TextColour));
  Lab1->setPalette(pal);
}

void TFormSk::Swap(int delta) {
  const int r = ListB1->currentRow();
  const int other = r + delta;
  if (r < 0 || other < 0 || other >= static_cast<int>(schemes_.size())) return;
  std::swap(schemes_[static_cast<size_t>(r)], schemes_[static_cast<size_t>(other)]);
  ListB1->item(r)->setText(QString::fromStdString(schemes_[static_cast<size_t>(r)].Name));
  ListB1->item(other)->setText(QString::fromStdString(schemes_[static_cast<size_t>(other)].Name));
  // Selecting the moved row fires currentRowChanged, so ShowRow refreshes the edit and preview for
  // it.
  ListB1->setCurrentRow(other);
}

void TFormSk::paintEvent(QPaintEvent*) { PaintBackdrop(this); }
