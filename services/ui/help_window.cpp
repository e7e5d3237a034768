/*
 * A single help dialog for the whole run: Instance creates it on first use and keeps it in a
 * guarded pointer, and closing only hides it. ShowTopic turns a topic name into an .htm file, in
 * the interface language first and the other language second, and points the browser at it. It
 * then reparents the window to any active modal window so that it can take input, and shows it.
 * Back, forward and contents buttons drive the browser's history, and their enabled state follows
 * it.
 */
#include "services/ui/help_window.h"

#include <QApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

#include "services/ui/window_services.h"

namespace {
QPointer<TFormHelp>& HelpForm() {
  // A QPointer becomes null when the form is destroyed, so Instance then builds a new one.
  static QPointer<TFormHelp> form;
  return form;
}
}  // namespace

TFormHelp* TFormHelp::Instance() {
  QPointer<TFormHelp>& form = HelpForm();
  if (form.isNull()) {
    form = new TFormHelp();
    // Closing hides the form instead of deleting it, so its page and history survive.
    form->setAttribute(Qt::WA_DeleteOnClose, false);
  }
  return form;
}

void TFormHelp::CloseIfOpen() {
  if (TFormHelp* form = HelpForm()) form->close();
}

TFormHelp::TFormHelp(QWidget* parent) : QDialog(parent) {
  setObjectName("FormHelp");
  setWindowTitle("Help");
  resize(640, 520);
  Browser1 = new QTextBrowser(this);
  Browser1->setObjectName("Browser1");
  Browser1->setOpenLinks(true);
  Browser1->setOpenExternalLinks(false);
  But1 = new QPushButton("<", this);
  But1->setObjectName("But1");
  But2 = new QPushButton(">", this);
  But2->setObjectName("But2");
  But3 = new QPushButton("Сод", this);
  But3->setObjectName("But3");
  But4 = new QPushButton("Закр", this);
  But4->setObjectName("But4");
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(But1);
  buttons->addWidget(But2);
  buttons->addWidget(But3);
  buttons->addStretch();
  buttons->addWidget(But4);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(buttons);
  layout->addWidget(Browser1);
  connect(But1, &QPushButton::clicked, Browser1, &QTextBrowser::backward);
  connect(But2, &QPushButton::clicked, Browser1, &QTextBrowser::forward);
  connect(But3, &QPushButton::clicked, this, [this] { ShowTopic("index"); });
  connect(But4, &QPushButton::clicked, this, &QDialog::close);
  // The back and forward buttons follow the browser's history and start disabled below, before any
  // page is loaded.
  connect(Browser1, &QTextBrowser::backwardAvailable, But1, &QPushButton::setEnabled);
  connect(Browser1, &QTextBrowser::forwardAvailable, But2, &QPushButton::setEnabled);
  // The title is rebuilt on every page change from the loaded document's title.
  connect(Browser1, &QTextBrowser::sourceChanged, this,
          [this] { setWindowTitle(LangQ(15) + " - " + Browser1->documentTitle()); });
  But1->setEnabled(false);
  But2->setEnabled(false);
  ApplyLanguageToForm(this);
}

QString TFormHelp::TopicFile(const QString& topic) {
  // Topic names are fixed words; anything else cannot name a page.
  for (QChar ch : topic)
    if (!ch.isLetterOrNumber() && ch != '_') return {};
  const QString first = InterfaceIsRussian() ? "ru/" : "en/";
  const QString second = InterfaceIsRussian() ? "en/" : "ru/";
  for (const QString& lang : {first, second}) {
    QString file = HelpFolder() + lang + topic + ".htm";
    if (QFileInfo(file).isFile()) return file;
  }
  return {};
}

bool TFormHelp::ShowTopic(const QString& topic) {
  QString file = TopicFile(topic);
  if (file.isEmpty()) return false;
  ApplyLanguageToForm(this);
  Browser1->setSource(QUrl::fromLocalFile(file));
  // While a modal window (the viewer, a dialog) runs, a window outside it gets no input: the help
  // window then belongs to that modal window, and goes back to being on its own afterwards.
  QWidget* modal = QApplication::activeModalWidget();
  // A modal help window itself gets no owner.
  QWidget* owner = modal != this ? modal : nullptr;
  if (parentWidget() != owner) {
    const QRect where = geometry();
    // setParent hides the widget and resets its flags; Qt::Window keeps it top-level, the saved
    // geometry puts it back in place, and show() below makes it visible again.
    setParent(owner, windowFlags() | Qt::Window);
    setGeometry(where);
  }
  show();
  raise();
  activateWindow();
  return true;
}

QString TFormHelp::CurrentPage() const { return Browser1->source().toLocalFile(); }
