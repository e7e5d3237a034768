/*
 * Implements the convolution filter's dialogs over the shared matrix list returned by
 * MatrixList(). TFormMtx is a TToolDialog reached through RunMatrixFilter. It copies the chosen
 * record into CurrentMatrix() and filters the source, in RGB or after converting to YUV or YCbCr,
 * into the result shown in the result window. TFormMEd edits records in place: the grid, name
 * field and divisor write straight into the selected record. Its filling_ flag keeps the signals
 * raised while it repopulates its own widgets from writing back. Both dialogs read matrix files
 * through TFormLdSv, and a failed read restores a snapshot of the list taken before reading.
 */
#include "editor/ui/matrix_dialogs.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "editor/ops/colour.h"
#include "editor/ops/convolution.h"
#include "editor/ui/result_window.h"
#include "platform/message_box.h"
#include "services/ui/backdrop.h"
#include "services/ui/radio_group.h"
#include "services/ui/window_services.h"
#include "textreader/code_pages.h"

namespace {

// Matrix names are held in code page 1251, so they are converted to UTF-8 for display; Ed1's edits
// are converted back before they are stored.
QString NameOf(const ConvolutionMatrix& m) { return QString::fromStdString(Cp1251ToUtf8(MatrixName(m))); }

// The given language text labels the .mtx pattern, and a second filter entry lists every file.
QString MtxFilter(int text) { return LangQ(text) + QStringLiteral(" (*.mtx);;* (*)"); }

}  // namespace

// ------------------------------------------------------------------------------------ TFormLdSv

QString TFormLdSv::load(QWidget* parent, const QString& folder, const QString& filter) {
  // Opens in the given folder; a cancelled dialog gives an empty name.
  return QFileDialog::getOpenFileName(parent, QString(), folder, filter);
}

QString TFormLdSv::SaveName(const QString& typed, const QString& extension) {
  if (typed.isEmpty()) return typed;
  // Example: "blur" gives "blur.mtx" when no file "blur" exists, while "blur.txt" and an existing
  // "blur" are returned as typed; an empty name stays empty.
  if (QFileInfo(typed).suffix().isEmpty() && !QFileInfo::exists(typed)) return typed + extension;
  return typed;
}

QString TFormLdSv::save(QWidget* parent, const QString& folder, const QString& filter) {
  QFileDialog dialog(parent, QString(), folder, filter);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  // The dialog's own overwrite question would test the typed name, not the name after ".mtx" is
  // appended, so the final name is confirmed below instead.
  dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
  // A cancelled dialog, or one that selects nothing, gives an empty name.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
  const QString name = SaveName(dialog.selectedFiles().first(), QStringLiteral(".mtx"));
  // Only an existing file needs the question, and any answer but Yes abandons the save with an
  // empty name.
  if (QFileInfo::exists(name) &&
      ShowMessageBox(LangQ(15), LangQ(2004) + name + LangQ(2005),
                     platform::MB_YESNO | platform::MB_ICONWARNING) != platform::IDYES)
    return QString();
  return name;
}

// ------------------------------------------------------------------------------------- TFormMtx

TFormMtx::TFormMtx(QWidget* parent) : TToolDialog(parent) {
  // The list, channel boxes, colour-space group and buttons go on the base class's Panel. Each
  // choice re-runs Apply, which ignores calls made before the dialog has been activated.
  setObjectName(QStringLiteral("FormMtx"));
  auto* layout = new QVBoxLayout(Panel);
  ListB = new QListWidget(Panel);
  ListB->setObjectName(QStringLiteral("ListB"));
  layout->addWidget(ListB, 1);
  auto* channels = new QHBoxLayout();
  for (int i = 0; i < 3; ++i) {
    ChB[i] = new QCheckBox(Panel);
    ChB[i]->setObjectName(QStringLiteral("ChB%1").arg(i + 1));
    // All three channels start checked, so by default every channel is filtered.
    ChB[i]->setChecked(true);
    channels->addWidget(ChB[i]);
    connect(ChB[i], &QCheckBox::toggled, this, &TFormMtx::Apply);
  }
  layout->addLayout(channels);
  RadioG = new TRadioGroup(Panel);
  RadioG->setObjectName(QStringLiteral("RadioG"));
  RadioG->setTitle(QStringLiteral("Формат"));
  RadioG->SetItems({QStringLiteral("RGB"), QStringLiteral("YUV"), QStringLiteral("YCbCr")});
  RadioG->SetItemIndex(0);
  layout->addWidget(RadioG);
  // A new colour space relabels the channel boxes before the picture is filtered again.
  connect(RadioG, &TRadioGroup::Clicked, this, [this](int) {
    UpdateChannelCaptions();
    Apply();
  });
  SpB = new QToolButton(Panel);
  SpB->setObjectName(QStringLiteral("SpB"));
  SpB->setIcon(ThemeIcon({"document-open"}, QStyle::SP_DialogOpenButton));
  But2 = new QPushButton(QStringLiteral("OK"), Panel);
  But2->setObjectName(QStringLiteral("But2"));
  But3 = new QPushButton(QStringLiteral("От"), Panel);
  But3->setObjectName(QStringLiteral("But3"));
  auto* buttons = new QHBoxLayout();
  buttons->addWidget(SpB);
  buttons->addStretch(1);
  buttons->addWidget(But2);
  buttons->addWidget(But3);
  layout->addLayout(buttons);
  connect(ListB, &QListWidget::itemClicked, this, [this] { Apply(); });
  // A load replaces the whole list. A copy is kept and the count set to zero before reading, and
  // the copy comes back when the read fails or yields no matrix, so a bad file does not leave the
  // filter without matrices.
  connect(SpB, &QToolButton::clicked, this, [this] {
    const QString name = TFormLdSv::load(
        this, QFileInfo(ProgramFileToRead(QStringLiteral("system.mtx"))).absolutePath(), MtxFilter(571));
    if (name.isEmpty()) return;
    TMatrixList saved = MatrixList();
    MatrixList().Count = 0;
    if (ReadMatrixFile(name.toStdString()) != MatrixStatus::Ok || MatrixList().Count == 0)
      MatrixList() = saved;
    FillList();
  });
  connect(But2, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });
  connect(But3, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
  resize(220, 380);
}

// One row per record, in list order, so a row index is also a record index.
void TFormMtx::FillList() {
  ListB->clear();
  for (int i = 0; i < MatrixList().Count; ++i) ListB->addItem(NameOf(MatrixList().Items[i]));
}

void TFormMtx::UpdateChannelCaptions() {
  // Channel captions for each colour-space index; the clamp keeps an out-of-range index inside the
  // table.
  static const char* kNames[3][3] = {{"R", "G", "B"}, {"Y", "U", "V"}, {"Y", "Cb", "Cr"}};
  const int s = std::clamp(RadioG->ItemIndex(), 0, 2);
  for (int i = 0; i < 3; ++i) ChB[i]->setText(QString::fromLatin1(kNames[s][i]));
}

void TFormMtx::FirstActivation() {
  setWindowTitle(LangQ(570));
  FillList();
  UpdateChannelCaptions();
  // OK stays disabled until Apply has produced a result.
  But2->setEnabled(false);
}

void TFormMtx::Apply() {
  // Signals raised during construction or set-up are ignored, and an empty list has nothing to
  // apply.
  if (!activated_ || MatrixList().Count == 0) return;
  // The previous result is freed first, so a failed run leaves no result and resultExists_ false.
  FreeResult();
  int index = ListB->currentRow();
  // No selected row (-1, as after FillList) falls back to the first matrix and selects it in the
  // list.
  if (index < 0 || index >= MatrixList().Count) {
    index = 0;
    ListB->setCurrentRow(0);
  }
  // The chosen record is copied into CurrentMatrix() before filtering.
  CurrentMatrix() = MatrixList().Items[index];
  const int s = RadioG->ItemIndex();
  int radius = -1;
  if (s <= 0) {
    radius = ApplyMatrix(x_, y_, w_, h_, result_, source_, ChB[2]->isChecked(), ChB[1]->isChecked(),
                         ChB[0]->isChecked());
  } else {
    // For YUV or YCbCr a copy of the source is converted and filtered into result_. Only a
    // successful result (radius not negative) is converted back to RGB, and the copy is freed in
    // either case.
    const ColourSpace space = s == 1 ? ColourSpace::Yuv : ColourSpace::YCbCr;
    TPixelBuffer converted;
    if (!DuplicateBuffer(source_, converted)) return;
    ConvertFromRgb(converted, space);
    radius = ApplyMatrix(x_, y_, w_, h_, result_, converted, ChB[0]->isChecked(), ChB[1]->isChecked(),
                         ChB[2]->isChecked());
    FreePixelBuffer(converted);
    if (radius >= 0) ConvertToRgb(result_, space);
  }
  // A negative radius means filtering failed: no result is shown and OK keeps its state.
  if (radius < 0) return;
  resultExists_ = true;
  ShowResult();
  But2->setEnabled(true);
}

bool MatrixFilterAvailable() { return MatrixList().Count > 0; }

bool RunMatrixFilter(QWidget* parent, const TPixelBuffer& source, int32_t x, int32_t y, int32_t w, int32_t h,
                     TPixelBuffer& result) {
  // The dialog is built on the first call with that call's parent and reused afterwards, so its
  // selection, channel and space choices carry over from run to run.
  static TFormMtx* dialog = nullptr;
  if (!dialog) dialog = new TFormMtx(parent);
  return dialog->Run(source, x, y, w, h, result);
}

// ------------------------------------------------------------------------------------- TFormMEd

TFormMEd::TFormMEd(QWidget* parent, const TPixelBuffer& picture, bool present)
    : QDialog(parent), picture_(picture), present_(present) {
  // The list fills the left column. The coefficient grid, the name/divisor row and the command
  // buttons are stacked to its right, and each command works on the record at current_.
  setObjectName(QStringLiteral("FormMEd"));
  setWindowTitle(LangQ(710));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* panel = new QWidget(this);
  panel->setObjectName(QStringLiteral("Panel1"));
  outer->addWidget(panel);
  auto* layout = new QGridLayout(panel);
  ListB = new QListWidget(panel);
  ListB->setObjectName(QStringLiteral("ListB"));
  ListB->setFixedWidth(170);
  layout->addWidget(ListB, 0, 0, 3, 1);
  StrGrd = new QTableWidget(MatrixSide, MatrixSide, panel);
  StrGrd->setObjectName(QStringLiteral("StrGrd"));
  StrGrd->horizontalHeader()->setVisible(false);
  StrGrd->verticalHeader()->setVisible(false);
  StrGrd->horizontalHeader()->setDefaultSectionSize(34);
  StrGrd->verticalHeader()->setDefaultSectionSize(22);
  // The grid is sized to exactly MatrixSide cells of 34 by 22 pixels, plus 4 for its frame.
  StrGrd->setFixedSize(34 * MatrixSide + 4, 22 * MatrixSide + 4);
  layout->addWidget(StrGrd, 0, 1, 1, 3);
  auto* row = new QHBoxLayout();
  Ed1 = new QLineEdit(panel);
  Ed1->setObjectName(QStringLiteral("Ed1"));
  Ed1->setMaxLength(20);
  SpEd = new QSpinBox(panel);
  SpEd->setObjectName(QStringLiteral("SpEd"));
  // The divisor is stored as int16_t, so the spin box covers that type's range.
  SpEd->setRange(-32768, 32767);
  But7 = new QPushButton(panel);
  But7->setObjectName(QStringLiteral("But7"));
  Lab2 = new QLabel(panel);
  Lab2->setObjectName(QStringLiteral("Lab2"));
  row->addWidget(Ed1, 1);
  row->addWidget(SpEd);
  row->addWidget(But7);
  row->addWidget(Lab2);
  layout->addLayout(row, 1, 1, 1, 3);
  auto* buttons = new QHBoxLayout();
  auto button = [&](const char* name, const QString& caption) {
    auto* b = new QPushButton(caption, panel);
    b->setObjectName(QString::fromLatin1(name));
    buttons->addWidget(b);
    return b;
  };
  But1 = button("But1", QStringLiteral("вв"));
  But2 = button("But2", QStringLiteral("вн"));
  But3 = button("But3", QStringLiteral("дуб"));
  But4 = button("But4", QStringLiteral("уд"));
  But5 = button("But5", QStringLiteral("оч"));
  But6 = button("But6", QStringLiteral("те"));
  auto tool = [&](const char* name, QIcon icon) {
    auto* b = new QToolButton(panel);
    b->setObjectName(QString::fromLatin1(name));
    b->setIcon(icon);
    buttons->addWidget(b);
    return b;
  };
  SpB1 = tool("SpB1", ThemeIcon({"document-open"}, QStyle::SP_DialogOpenButton));
  SpB2 = tool("SpB2", ThemeIcon({"list-add"}, QStyle::SP_FileDialogNewFolder));
  SpB3 = tool("SpB3", ThemeIcon({"document-save-as"}, QStyle::SP_DialogSaveButton));
  layout->addLayout(buttons, 2, 1, 1, 3);

  // Switching rows first stores the grid into the record being left. The handler is skipped while
  // FillList or SelectMatrix change the row themselves.
  connect(ListB, &QListWidget::currentRowChanged, this, [this](int row) {
    if (filling_) return;
    StoreGrid();
    SelectMatrix(row);
  });
  connect(StrGrd, &QTableWidget::currentCellChanged, this, [this](int row, int col, int, int) {
    // The label gives the offset from the centre cell (7, 7). Example: row 2, column 10 reads "H:
    // 3   V: -5", its mirror is row 12, column 4, and the selection spans rows 2..12 and columns
    // 4..10.
    Lab2->setText(QStringLiteral("H: %1   V: %2").arg(col - 7).arg(row - 7));
    // The cell and its mirror through the centre are selected with the cells between them.
    const int mr = 14 - row, mc = 14 - col;
    StrGrd->setRangeSelected(QTableWidgetSelectionRange(std::min(row, mr), std::min(col, mc),
                                                        std::max(row, mr), std::max(col, mc)),
                             true);
  });
  // Each user edit of a cell writes the whole grid back and refreshes the coefficient sum; changes
  // made while filling are skipped.
  connect(StrGrd, &QTableWidget::itemChanged, this, [this] {
    if (!filling_) {
      StoreGrid();
      UpdateSum();
    }
  });
  // The divisor goes straight into the record on every change, unless no record is selected or the
  // widgets are being filled.
  connect(SpEd, &QSpinBox::valueChanged, this, [this](int v) {
    if (filling_ || current_ < 0) return;
    MatrixList().Items[current_].Divisor = int16_t(v);
  });
  connect(SpEd, &QSpinBox::editingFinished, this, [this] {
    // A divisor left at 0 becomes 1 when editing ends, and valueChanged then stores the 1.
    if (SpEd->value() == 0) SpEd->setValue(1);
  });
  // But7 carries the coefficient sum from UpdateSum, and clicking it copies that sum into the
  // divisor.
  connect(But7, &QPushButton::clicked, this, [this] { SpEd->setValue(But7->text().toInt()); });
  // textEdited is raised only by typing, so the setText in ShowMatrix does not rename the record.
  connect(Ed1, &QLineEdit::textEdited, this, [this](const QString& text) {
    if (current_ < 0) return;
    SetMatrixName(MatrixList().Items[current_], Utf8ToCp1251(text.toStdString()));
    if (QListWidgetItem* item = ListB->item(current_)) item->setText(NameOf(MatrixList().Items[current_]));
  });
  // Moving up and down stores the grid first, so unsaved cell edits move with the record, and the
  // selection follows the moved record.
  connect(But1, &QPushButton::clicked, this, [this] {
    StoreGrid();
    if (MoveMatrix(current_, -1) == MatrixStatus::Ok) FillList(current_ - 1);
  });
  connect(But2, &QPushButton::clicked, this, [this] {
    StoreGrid();
    if (MoveMatrix(current_, 1) == MatrixStatus::Ok) FillList(current_ + 1);
  });
  connect(But3, &QPushButton::clicked, this, [this] {
    StoreGrid();
    // After duplicating, the row below the original is selected.
    if (DuplicateMatrix(current_) == MatrixStatus::Ok) FillList(current_ + 1);
  });
  connect(But4, &QPushButton::clicked, this, [this] {
    // A deleted record needs no StoreGrid. The same index stays selected, or the new last row
    // after deleting the last one; with no records left FillList selects nothing.
    if (DeleteMatrix(current_) == MatrixStatus::Ok) FillList(std::min(current_, MatrixList().Count - 1));
  });
  connect(But5, &QPushButton::clicked, this, [this] {
    if (current_ < 0) return;
    // Only the coefficients are zeroed; the name and divisor are kept, and ShowMatrix redraws the
    // blank grid.
    for (int8_t& c : MatrixList().Items[current_].Coefficients) c = 0;
    ShowMatrix();
  });
  connect(But6, &QPushButton::clicked, this, &TFormMEd::TestRun);
  connect(SpB1, &QToolButton::clicked, this, [this] { LoadFile(true); });
  connect(SpB2, &QToolButton::clicked, this, [this] { LoadFile(false); });
  // The grid is stored before saving, so the file holds what the grid shows. A cancelled dialog
  // writes nothing, and a failed write shows an error.
  connect(SpB3, &QToolButton::clicked, this, [this] {
    StoreGrid();
    const QString name = TFormLdSv::save(
        this, QFileInfo(ProgramFileToRead(QStringLiteral("system.mtx"))).absolutePath(), MtxFilter(713));
    if (!name.isEmpty() && WriteMatrixFile(name.toStdString()) != MatrixStatus::Ok)
      ShowMessageBox(LangQ(15), LangQ(24), platform::MB_OK | platform::MB_ICONERROR);
  });
  // The editor opens on the first record with the centre cell current.
  FillList(0);
  StrGrd->setCurrentCell(7, 7);
  DrawBackdrop(panel);
  ApplyLanguageToForm(this);
}

void TFormMEd::FillList(int select) {
  // filling_ is raised while rows are rebuilt, so currentRowChanged does not store the grid into a
  // record meanwhile. The selection is then clamped: asking for 5 with three records selects 2,
  // and no records gives -1.
  filling_ = true;
  ListB->clear();
  for (int i = 0; i < MatrixList().Count; ++i) ListB->addItem(NameOf(MatrixList().Items[i]));
  filling_ = false;
  SelectMatrix(MatrixList().Count == 0 ? -1 : std::clamp(select, 0, MatrixList().Count - 1));
}

void TFormMEd::SelectMatrix(int index) {
  // An out-of-range index means no record. filling_ around setCurrentRow keeps the row handler
  // from storing the grid and reselecting.
  current_ = (index >= 0 && index < MatrixList().Count) ? index : -1;
  filling_ = true;
  if (ListB->currentRow() != current_) ListB->setCurrentRow(current_);
  filling_ = false;
  ShowMatrix();
}

void TFormMEd::ShowMatrix() {
  filling_ = true;
  // Without a record the editing widgets are disabled, the grid is blank and the divisor shows 1.
  const bool have = current_ >= 0;
  for (QWidget* w : {static_cast<QWidget*>(StrGrd), static_cast<QWidget*>(Ed1), static_cast<QWidget*>(SpEd),
                     static_cast<QWidget*>(But7)})
    w->setEnabled(have);
  for (int y = 0; y < MatrixSide; ++y) {
    for (int x = 0; x < MatrixSide; ++x) {
      const int v = have ? MatrixList().Items[current_].At(x, y) : 0;
      // Zero coefficients are shown as empty cells.
      auto* item = new QTableWidgetItem(v == 0 ? QString() : QString::number(v));
      item->setTextAlignment(Qt::AlignCenter);
      StrGrd->setItem(y, x, item);
    }
  }
  Ed1->setText(have ? NameOf(MatrixList().Items[current_]) : QString());
  SpEd->setValue(have ? MatrixList().Items[current_].Divisor : 1);
  filling_ = false;
  UpdateSum();
}

void TFormMEd::UpdateSum() {
  if (current_ < 0) return;
  int sum = 0;
  for (int8_t c : MatrixList().Items[current_].Coefficients) sum += c;
  // A zero sum is shown as 1 so the suggested divisor is never zero. Example: eight -1
  // coefficients around a centre 8 sum to 0 and show "1".
  But7->setText(QString::number(sum == 0 ? 1 : sum));
}

// Each cell is parsed leniently and clamped to int8_t, and the cell is rewritten in the stored
// form. Example: " 300" is stored and shown as 127, while "x" or an empty cell is stored as 0 and
// shown empty.
void TFormMEd::StoreGrid() {
  if (current_ < 0) return;
  ConvolutionMatrix& m = MatrixList().Items[current_];
  filling_ = true;
  for (int y = 0; y < MatrixSide; ++y) {
    for (int x = 0; x < MatrixSide; ++x) {
      QTableWidgetItem* item = StrGrd->item(y, x);
      bool ok = false;
      int v = item ? item->text().trimmed().toInt(&ok) : 0;
      if (!ok) v = 0;
      v = std::clamp(v, -128, 127);
      m.At(x, y) = int8_t(v);
      if (item) {
        const QString text = v == 0 ? QString() : QString::number(v);
        // A cell is rewritten only when its text differs, and filling_ keeps that change from
        // re-entering StoreGrid through itemChanged.
        if (item->text() != text) item->setText(text);
      }
    }
  }
  filling_ = false;
}

void TFormMEd::LoadFile(bool replace) {
  // Unsaved grid edits are stored before the list can change, and only replacing the list asks for
  // confirmation.
  StoreGrid();
  if (replace && ShowMessageBox(LangQ(15), LangQ(714), platform::MB_YESNO | platform::MB_ICONQUESTION) !=
                     platform::IDYES)
    return;
  const QString name = TFormLdSv::load(
      this, QFileInfo(ProgramFileToRead(QStringLiteral("system.mtx"))).absolutePath(), MtxFilter(713));
  if (name.isEmpty()) return;
  // Only the replace mode clears the list before reading; otherwise the read leaves the existing
  // records in place. A failed read restores the snapshot and reports the error.
  TMatrixList saved = MatrixList();
  if (replace) MatrixList().Count = 0;
  if (ReadMatrixFile(name.toStdString()) != MatrixStatus::Ok) {
    MatrixList() = saved;
    ShowMessageBox(LangQ(15), LangQ(25), platform::MB_OK | platform::MB_ICONERROR);
  }
  // The first record is selected after either kind of load.
  FillList(0);
  StrGrd->setCurrentCell(7, 7);
}

void TFormMEd::TestRun() {
  // A test run needs a picture to filter.
  if (!present_ || picture_.Empty()) {
    ShowMessageBox(LangQ(711), LangQ(712), platform::MB_OK | platform::MB_ICONINFORMATION);
    return;
  }
  StoreGrid();
  if (current_ < 0) return;
  ConvolutionMatrix& m = MatrixList().Items[current_];
  bool allZero = true;
  for (int8_t c : m.Coefficients) allZero = allZero && c == 0;
  // An all-zero matrix gets a centre coefficient of 1 so the test has something to apply. This
  // change stays in the record, and the grid is redrawn to show it.
  if (allZero) {
    m.At(7, 7) = 1;
    ShowMatrix();
  }
  TPixelBuffer filtered;
  // The whole picture is filtered with all three channels enabled.
  if (ApplyMatrix(m, 0, 0, int32_t(picture_.Width), int32_t(picture_.Height), filtered, picture_, true, true,
                  true) < 0)
    return;
  // The shared result window is borrowed: its FileName is swapped for the test name while it is
  // shown and then restored. Forget runs before the filtered buffer is freed.
  TFormV& v = ResultWindow();
  const QString oldName = v.FileName;
  v.FileName = QStringLiteral("mtx_test.bmp");
  v.SetPictures(picture_, filtered, true);
  v.exec();
  v.Forget();
  v.FileName = oldName;
  FreePixelBuffer(filtered);
}

void TFormMEd::done(int r) {
  // The grid is stored on any close, OK or cancel alike, so the last cell edits reach the shared
  // list.
  StoreGrid();
  QDialog::done(r);
}

void RunMatrixEditor(QWidget* parent, const TPixelBuffer& picture, bool present) {
  // The editor is modal and is destroyed on return, and its changes remain in MatrixList().
  TFormMEd editor(parent, picture, present);
  editor.exec();
}
