/*
 * A fixed-size dialog lists the readable *.lng files of choice_.Folder and starts on the file in
 * use, else the base file, else the first one listed. The right-hand panes show the selected
 * file's name, size, program title and full path, and ListB1Click refills them on each selection
 * change. The Select button, a double-click and Enter all end in ChooseSelected, which hands the
 * absolute path to choice_.Choose and accepts the dialog.
 */
#include "services/ui/language_dialog.h"

#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>

#include "services/language.h"
#include "services/ui/window_services.h"

TFormSLng::TFormSLng(const TLanguageChoice& choice, QWidget* parent) : QDialog(parent), choice_(choice) {
  setObjectName("FormSLng");
  setWindowTitle(choice_.Title);
  // Every child below is placed by absolute geometry, so the size stays fixed to match.
  setFixedSize(363, 299);

  ListB1 = new QListWidget(this);
  ListB1->setObjectName("ListB1");
  ListB1->setSortingEnabled(true);
  ListB1->setGeometry(8, 8, 168, 283);
  L1 = new QLabel("Language info:", this);
  L1->setObjectName("L1");
  L1->setGeometry(186, 8, 168, 18);
  L2 = new QLabel(this);
  L2->setObjectName("L2");
  L2->setGeometry(186, 30, 168, 60);
  L3 = new QLabel(this);
  L3->setObjectName("L3");
  L3->setGeometry(186, 96, 168, 60);
  for (QLabel* l : {L2, L3}) {
    l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    l->setWordWrap(true);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    l->setMargin(3);
  }
  L4 = new QLabel(this);
  L4->setObjectName("L4");
  L4->setEnabled(false);
  L4->setWordWrap(true);
  L4->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  L4->setGeometry(186, 162, 168, 90);
  But1 = new QPushButton("Select", this);
  But1->setObjectName("But1");
  But1->setGeometry(186, 262, 80, 28);
  But1->setDefault(true);
  But2 = new QPushButton("Cancel", this);
  But2->setObjectName("But2");
  But2->setGeometry(274, 262, 80, 28);

  // Only regular, readable files are listed; ListB1 sorts its items itself as well.
  const QFileInfoList files =
      QDir(choice_.Folder).entryInfoList({"*.lng", "*.LNG"}, QDir::Files | QDir::Readable, QDir::Name);
  for (const QFileInfo& f : files) ListB1->addItem(f.fileName());

  // Start on the language in use: the chosen file, else the base file.
  const QString current = QFileInfo(choice_.ChosenPath).fileName();
  // A chosen file that is no longer in the folder falls back to the base file.
  if (current.isEmpty() || !SelectFile(current)) SelectFile(choice_.BaseFile);
  // When neither name is listed, the first row is used, so a non-empty folder always starts with a
  // selection.
  if (ListB1->currentRow() < 0 && ListB1->count() > 0) ListB1->setCurrentRow(0);
  // Called directly because the signals are connected only below, so the initial selection above
  // fires no handler.
  ListB1Click();

  connect(ListB1, &QListWidget::currentRowChanged, this, [this] { ListB1Click(); });
  connect(ListB1, &QListWidget::itemDoubleClicked, this, [this] { ListB1DblClk(); });
  connect(But1, &QPushButton::clicked, this, [this] { ChooseSelected(); });
  connect(But2, &QPushButton::clicked, this, &QDialog::reject);
  ListB1->installEventFilter(this);

  CentreOnScreen(this);
}

bool TFormSLng::SelectFile(const QString& fileName) {
  // MatchFixedString compares without case, so "EN.LNG" finds "en.lng"; the first match wins.
  const QList<QListWidgetItem*> found = ListB1->findItems(fileName, Qt::MatchFixedString);
  if (found.isEmpty()) return false;
  ListB1->setCurrentItem(found.first());
  return true;
}

void TFormSLng::ListB1Click() {
  QListWidgetItem* item = ListB1->currentItem();
  But1->setEnabled(item != nullptr);
  if (!item) {
    L2->clear();
    L3->clear();
    L4->clear();
    return;
  }
  // Relies on Folder ending with "/", e.g. "/langs/" + "en.lng".
  const QString path = choice_.Folder + item->text();
  const QFileInfo info(path);
  L2->setText(item->text() + "\n" + QLocale::c().toString(info.size()) + " bytes");
  TLanguageTable table;
  // A fresh table is loaded for every selection change; its numbered text choice_.TitleText names
  // the program the file is for.
  table.LoadFile(path.toStdString());
  const QString title = QString::fromStdString(table.Text(choice_.TitleText));
  // An empty title, whatever its cause, shows the placeholder.
  L3->setText(title.isEmpty() ? QStringLiteral("(no program title)") : title);
  L4->setText(QDir::toNativeSeparators(path));
}

void TFormSLng::ListB1DblClk() { ChooseSelected(); }

bool TFormSLng::ChooseSelected() {
  QListWidgetItem* item = ListB1->currentItem();
  if (!item) return false;
  const QString path = QFileInfo(choice_.Folder + item->text()).absoluteFilePath();
  // Choose may be empty; the dialog is accepted either way.
  if (choice_.Choose) choice_.Choose(path);
  accept();
  return true;
}

bool TFormSLng::eventFilter(QObject* watched, QEvent* event) {
  // Enter and Escape are consumed here (returning true), so the list itself never handles them.
  if (watched == ListB1 && event->type() == QEvent::KeyPress) {  // ListB1KeyDown
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      ChooseSelected();
      return true;
    }
    if (key->key() == Qt::Key_Escape) {
      reject();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}
