/*
 * Exports the reader's document, or a line range of it, to PDF through a modal dialog. Its three
 * tabs collect document properties, the look (font, colours, character set, embedding) and
 * security options, and Settings turns them into a TPdfSettings. SaveClicked checks the font, both
 * password pairs and that the target file can be created. It then hands the document to WritePdf
 * in a separately loaded module and drives the progress bar from that module's callback.
 * ExportPdfCommand keeps one dialog per reader window through WindowOf, calls Prepare before every
 * exec and reports whether a file was written.
 */
#include "textreader/ui/pdf_export_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QFileInfo>
#include <QFontDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>
#include <QTabWidget>
#include <QUrl>
#include <QVBoxLayout>

#include "platform/message_box.h"
#include "platform/module_loader.h"
#include "platform/system.h"
#include "services/ui/window_services.h"
#include "textreader/pdf_module.h"
#include "textreader/ui/page_view.h"
#include "textreader/ui/reader_window.h"

namespace {

// WritePdf through the module orv_mod_pdf.so, loaded on the first export and kept: kLibrary with
// the loader's reason in `error` when it cannot be loaded.
TPdfError WritePdfThroughModule(const std::string& path, const TTextDoc& doc, size_t first, size_t last,
                                const TPdfSettings& settings, const TPdfProgress& progress, std::string* error) {
  QString reason;
  // The entry point is looked up in the program folder only. A null entry means it was not found,
  // and `reason` then holds the loader's explanation.
  const auto entry = reinterpret_cast<TPdfModuleEntry>(
      platform::ModuleEntry({platform::ProgramFolder()}, kPdfModuleFile, kPdfModuleEntry, reason));
  const TPdfModule* module = entry ? entry() : nullptr;
  // A module with a different Version is refused in the same way as a missing one, because its
  // table of functions may not match what this code calls.
  if (!module || module->Version != kPdfModuleVersion) {
    // The ": " separator is added only when no module was obtained. On a version mismatch the file
    // name is followed directly by `reason`, which may be empty. Nothing is written when `error`
    // is null.
    if (error) *error = kPdfModuleFile + std::string(module ? "" : ": ") + reason.toStdString();
    return TPdfError::kLibrary;
  }
  // The progress callback and the error text pass straight through, and the module's own TPdfError
  // is returned unchanged.
  return module->WritePdf(path, doc, first, last, settings, progress, error);
}

// The character sets of the list, in its order (language text 175 names them).
constexpr int kCharSets[] = {0, 238, 204, 161, 162, 186};

// The Windows language identifier of the user's locale, for the languages that choose a
// character set of their own.
int UserLanguageId() {
  // Any other locale language falls back to 1033, so CharSetOfLanguage always receives a value.
  switch (QLocale::system().language()) {
    case QLocale::Greek:
      return 1032;
    case QLocale::Russian:
      return 1049;
    case QLocale::Turkish:
      return 1055;
    case QLocale::Estonian:
      return 1061;
    case QLocale::Latvian:
      return 1062;
    case QLocale::Lithuanian:
      return 1063;
    default:
      return 1033;
  }
}

// Used for both the password and the confirmation fields, so the two can be compared on their
// plain text().
QLineEdit* PasswordEdit(QWidget* parent, const char* name) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(QString::fromLatin1(name));
  e->setEchoMode(QLineEdit::Password);
  e->setStyleSheet(QStringLiteral("lineedit-password-character: 35;"));  // "#"
  return e;
}

// The English texts given by these helpers are defaults; ApplyLanguageToForm runs over the whole
// form at the end of the constructor.
QCheckBox* Check(QWidget* parent, const char* name, const char* text, bool on) {
  auto* c = new QCheckBox(QString::fromLatin1(text), parent);
  c->setObjectName(QString::fromLatin1(name));
  c->setChecked(on);
  return c;
}

QPushButton* Button(QWidget* parent, const char* name, const char* text) {
  auto* b = new QPushButton(QString::fromLatin1(text), parent);
  b->setObjectName(QString::fromLatin1(name));
  return b;
}

QLineEdit* Edit(QWidget* parent, const char* name) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(QString::fromLatin1(name));
  return e;
}

// Every text setting crosses to the module as a UTF-8 std::string.
std::string Utf8(const QString& s) { return s.toUtf8().toStdString(); }

}  // namespace

TFormPDF::TFormPDF(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("FormPDF"));
  setWindowTitle(QStringLiteral("PDF"));
  setModal(true);
  auto* layout = new QVBoxLayout(this);
  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName(QStringLiteral("PageControl1"));
  layout->addWidget(PageControl1);

  // Properties.
  TabSheet1 = new QWidget(PageControl1);
  TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
  auto* props = new QFormLayout(TabSheet1);
  EditTitle = Edit(TabSheet1, "EditTitle");
  EditSubject = Edit(TabSheet1, "EditSubject");
  EditAuthor = Edit(TabSheet1, "EditAuthor");
  EditKeywords = Edit(TabSheet1, "EditKeywords");
  // Pairs of object name and default caption, in the same order as propEdits, so row i joins label
  // i to edit i.
  const char* propLabels[][2] = {
      {"LabTitle", "Title"}, {"LabSubject", "Subject"}, {"LabAuthor", "Author"}, {"LabKeywords", "Keywords"}};
  QLineEdit* propEdits[] = {EditTitle, EditSubject, EditAuthor, EditKeywords};
  for (int i = 0; i < 4; ++i) {
    auto* l = new QLabel(QString::fromLatin1(propLabels[i][1]), TabSheet1);
    l->setObjectName(QString::fromLatin1(propLabels[i][0]));
    props->addRow(l, propEdits[i]);
  }
  CheckCompress = Check(TabSheet1, "CheckCompress", "Compress document", true);
  CheckView = Check(TabSheet1, "CheckView", "View result", false);
  props->addRow(CheckCompress);
  props->addRow(CheckView);
  PageControl1->addTab(TabSheet1, QStringLiteral("Properties"));

  // Design.
  TabSheet2 = new QWidget(PageControl1);
  TabSheet2->setObjectName(QStringLiteral("TabSheet2"));
  auto* design = new QVBoxLayout(TabSheet2);
  LabFont = new QLabel(TabSheet2);
  LabFont->setObjectName(QStringLiteral("LabFont"));
  LabSize = new QLabel(TabSheet2);
  LabSize->setObjectName(QStringLiteral("LabSize"));
  Preview = new QLabel(QStringLiteral("Aa"), TabSheet2);
  Preview->setObjectName(QStringLiteral("Preview"));
  Preview->setAlignment(Qt::AlignCenter);
  Preview->setMinimumSize(120, 60);
  // A QLabel paints its Window palette colour only with autoFillBackground on; without it
  // RefreshPreview's background colour would not show.
  Preview->setAutoFillBackground(true);
  Preview->setFrameShape(QFrame::Box);
  auto* fontRow = new QHBoxLayout;
  auto* fontLabels = new QVBoxLayout;
  fontLabels->addWidget(LabFont);
  fontLabels->addWidget(LabSize);
  fontRow->addLayout(fontLabels, 1);
  fontRow->addWidget(Preview);
  design->addLayout(fontRow);
  ButFont = Button(TabSheet2, "ButFont", "Font...");
  ButTextColour = Button(TabSheet2, "ButTextColour", "Text colour...");
  ButBackColour = Button(TabSheet2, "ButBackColour", "Background colour...");
  ButReader = Button(TabSheet2, "ButReader", "As in the reader");
  auto* buttons = new QHBoxLayout;
  for (QPushButton* b : {ButFont, ButTextColour, ButBackColour, ButReader}) buttons->addWidget(b);
  design->addLayout(buttons);
  auto* setRow = new QHBoxLayout;
  auto* setLabel = new QLabel(QStringLiteral("Character set"), TabSheet2);
  setLabel->setObjectName(QStringLiteral("LabCharSet"));
  ComboCharSet = new QComboBox(TabSheet2);
  ComboCharSet->setObjectName(QStringLiteral("ComboCharSet"));
  setRow->addWidget(setLabel);
  setRow->addWidget(ComboCharSet, 1);
  design->addLayout(setRow);
  CheckEmbed = Check(TabSheet2, "CheckEmbed", "Embed font in file", true);
  design->addWidget(CheckEmbed);
  design->addStretch(1);
  PageControl1->addTab(TabSheet2, QStringLiteral("Design"));

  // Security.
  TabSheet3 = new QWidget(PageControl1);
  TabSheet3->setObjectName(QStringLiteral("TabSheet3"));
  auto* security = new QFormLayout(TabSheet3);
  CheckEncrypt = Check(TabSheet3, "CheckEncrypt", "Encrypt", false);
  security->addRow(CheckEncrypt);
  CheckOwner = Check(TabSheet3, "CheckOwner", "Owner password (for editing)", false);
  EditOwner = PasswordEdit(TabSheet3, "EditOwner");
  EditOwner2 = PasswordEdit(TabSheet3, "EditOwner2");
  CheckUser = Check(TabSheet3, "CheckUser", "User password (for opening)", false);
  EditUser = PasswordEdit(TabSheet3, "EditUser");
  EditUser2 = PasswordEdit(TabSheet3, "EditUser2");
  // Gives each "Confirm" label its own object name, so the two labels can be told apart.
  auto confirmLabel = [&](const char* name) {
    auto* l = new QLabel(QStringLiteral("Confirm"), TabSheet3);
    l->setObjectName(QString::fromLatin1(name));
    return l;
  };
  security->addRow(CheckOwner, EditOwner);
  security->addRow(confirmLabel("LabOwner2"), EditOwner2);
  security->addRow(CheckUser, EditUser);
  security->addRow(confirmLabel("LabUser2"), EditUser2);
  CheckPrint = Check(TabSheet3, "CheckPrint", "Allow printing", true);
  CheckCopy = Check(TabSheet3, "CheckCopy", "Allow copying contents", true);
  CheckChange = Check(TabSheet3, "CheckChange", "Allow changing the document", false);
  CheckAnnot = Check(TabSheet3, "CheckAnnot", "Allow changing annotations", false);
  CheckOld = Check(TabSheet3, "CheckOld", "Old encryption (RC4 40-bit) for old readers", false);
  for (QCheckBox* c : {CheckPrint, CheckCopy, CheckChange, CheckAnnot, CheckOld}) security->addRow(c);
  PageControl1->addTab(TabSheet3, QStringLiteral("Security"));

  LabProgress = new QLabel(this);
  LabProgress->setObjectName(QStringLiteral("LabProgress"));
  ProgressBar1 = new QProgressBar(this);
  ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
  ProgressBar1->setValue(0);
  layout->addWidget(LabProgress);
  layout->addWidget(ProgressBar1);
  auto* bottom = new QHBoxLayout;
  ButSave = Button(this, "ButSave", "Save");
  ButCancel = Button(this, "ButCancel", "Cancel");
  ButSave->setDefault(true);
  bottom->addStretch(1);
  bottom->addWidget(ButSave);
  bottom->addWidget(ButCancel);
  layout->addLayout(bottom);

  // Ticking a password ticks encryption; clearing encryption clears both passwords.
  for (QCheckBox* c : {CheckOwner, CheckUser})
    connect(c, &QCheckBox::toggled, this, [this](bool on) {
      if (on) CheckEncrypt->setChecked(true);
    });
  // Unticking Encrypt unticks both passwords. Their toggled(false) handlers do nothing, so the two
  // rules cannot trigger each other in a loop.
  connect(CheckEncrypt, &QCheckBox::toggled, this, [this](bool on) {
    if (!on) {
      CheckOwner->setChecked(false);
      CheckUser->setChecked(false);
    }
  });
  // Editing a password clears its confirmation; a differing confirmation is shown in red.
  for (auto [p, c] : {std::pair{EditOwner, EditOwner2}, std::pair{EditUser, EditUser2}}) {
    // textEdited fires only on user input, not on setText or clear, so the confirmation is emptied
    // only when the user types in the password field.
    connect(p, &QLineEdit::textEdited, c, &QLineEdit::clear);
    // textChanged also fires on programmatic changes, so the colour is refreshed after the clear
    // above. For example, password "ab" with the confirmation cleared to "" differs and turns red.
    connect(p, &QLineEdit::textChanged, this, [this, p = p, c = c] { MarkConfirmation(p, c); });
    connect(c, &QLineEdit::textChanged, this, [this, p = p, c = c] { MarkConfirmation(p, c); });
  }
  // The handler works on a copy, so a cancelled dialog leaves font_ as it was. ChooseFont is read
  // at click time, so assigning it further down the constructor still takes effect.
  connect(ButFont, &QPushButton::clicked, this, [this] {
    QFont f = font_;
    if (ChooseFont && ChooseFont(f)) {
      font_ = f;
      RefreshFontLabels();
      RefreshPreview();
    }
  });
  connect(ButTextColour, &QPushButton::clicked, this, [this] { ChooseColour(false); });
  connect(ButBackColour, &QPushButton::clicked, this, [this] { ChooseColour(true); });
  connect(ButReader, &QPushButton::clicked, this, [this] {
    if (CopyReaderLook) CopyReaderLook();
  });
  connect(ButSave, &QPushButton::clicked, this, &TFormPDF::SaveClicked);
  connect(ButCancel, &QPushButton::clicked, this, &QDialog::reject);

  // Default chooser: the Qt font dialog restricted to scalable fonts. `f` is changed only when the
  // user confirms.
  ChooseFont = [this](QFont& f) {
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, f, this, QString(), QFontDialog::ScalableFonts);
    if (ok) f = chosen;
    return ok;
  };
  // Opens the written file with the desktop's default handler for it.
  ViewFile = [](const QString& path) { QDesktopServices::openUrl(QUrl::fromLocalFile(path)); };

  ApplyLanguageToForm(this);
  // Text 175 holds the names separated by commas. Entries it lacks show the numeric value instead:
  // with "A,B" the list reads A, B, 204, 161, 162, 186.
  const QStringList sets = LangQ(175).split(QLatin1Char(','));
  for (size_t i = 0; i < std::size(kCharSets); ++i)
    ComboCharSet->addItem(i < static_cast<size_t>(sets.size()) ? sets[static_cast<int>(i)].trimmed()
                                                               : QString::number(kCharSets[i]),
                          kCharSets[i]);
  // findData gives -1 when the locale's character set is not in the list, and max(0, …) then
  // selects the first entry.
  ComboCharSet->setCurrentIndex(std::max(0, ComboCharSet->findData(CharSetOfLanguage(UserLanguageId()))));
}

// Copies the reader's font and colours into the dialog. It is used when the dialog is created and
// by the "As in the reader" button.
void TFormPDF::TakeLook(const QFont& font, const QColor& text, const QColor& background) {
  font_ = font;
  text_ = text;
  background_ = background;
  RefreshFontLabels();
  RefreshPreview();
}

// Called before every exec. It resets the progress display and written_, so a reopened dialog does
// not show the previous run. The tab settings are left as they were and carry over between
// exports.
void TFormPDF::Prepare(const TTextDoc* doc, const QString& path, long first, long last) {
  doc_ = doc;
  path_ = path;
  first_ = first;
  last_ = last;
  written_ = false;
  ProgressBar1->setValue(0);
  LabProgress->clear();
  RefreshFontLabels();
}

void TFormPDF::RefreshFontLabels() {
  LabFont->setText(LangQ(170) + " \"" + font_.family() + "\"");
  // A font sized in pixels reports pointSize -1, so the size is converted at 96 dpi: 16 px becomes
  // qRound(16 * 72 / 96) = 12 pt.
  const int size = font_.pointSize() > 0 ? font_.pointSize() : qRound(font_.pixelSize() * 72.0 / 96.0);
  LabSize->setText(LangQ(171) + " " + QString::number(size));
}

void TFormPDF::RefreshPreview() {
  QPalette p = Preview->palette();
  p.setColor(QPalette::Window, background_);
  p.setColor(QPalette::WindowText, text_);
  Preview->setPalette(p);
  QFont f = font_;
  Preview->setFont(f);
}

// The confirmation is red while it differs from the password and otherwise uses the form's normal
// text colour. Two empty fields count as equal.
void TFormPDF::MarkConfirmation(QLineEdit* password, QLineEdit* confirmation) {
  QPalette p = confirmation->palette();
  p.setColor(QPalette::Text,
             confirmation->text() != password->text() ? QColor(Qt::red) : palette().color(QPalette::Text));
  confirmation->setPalette(p);
}

// The colour round-trips through ColourRefOf and SchemeColour. When ChooseHostColour answers
// false, the colour and the preview stay unchanged.
void TFormPDF::ChooseColour(bool background) {
  uint32_t colour = ColourRefOf(background ? background_ : text_);
  if (!ChooseHostColour(colour)) return;
  (background ? background_ : text_) = SchemeColour(colour);
  RefreshPreview();
}

TPdfSettings TFormPDF::Settings() const {
  TPdfSettings s;
  s.Title = Utf8(EditTitle->text());
  s.Subject = Utf8(EditSubject->text());
  s.Author = Utf8(EditAuthor->text());
  s.Keywords = Utf8(EditKeywords->text());
  s.Compress = CheckCompress->isChecked();
  s.FontFamily = Utf8(font_.family());
  // Same pixel-to-point conversion as RefreshFontLabels, so the size label and the PDF agree.
  s.FontSize = font_.pointSize() > 0 ? font_.pointSize() : qRound(font_.pixelSize() * 72.0 / 96.0);
  s.Bold = font_.bold();
  s.Italic = font_.italic();
  s.TextColour = ColourRefOf(text_);
  s.Background = ColourRefOf(background_);
  s.CharSet = ComboCharSet->currentData().toInt();
  s.EmbedFont = CheckEmbed->isChecked();
  s.Encrypt = CheckEncrypt->isChecked();
  // The password texts are always copied; the Use* flags decide whether they count.
  s.UseOwnerPassword = CheckOwner->isChecked();
  s.OwnerPassword = Utf8(EditOwner->text());
  s.UseUserPassword = CheckUser->isChecked();
  s.UserPassword = Utf8(EditUser->text());
  s.AllowPrint = CheckPrint->isChecked();
  s.AllowCopy = CheckCopy->isChecked();
  s.AllowChange = CheckChange->isChecked();
  s.AllowAnnotations = CheckAnnot->isChecked();
  s.OldEncryption = CheckOld->isChecked();
  return s;
}

// An unticked box passes without looking at the texts. Text 172 reports an empty password and 173
// a mismatch. On failure the Security tab is shown and focus goes to the field to fix: the
// password if it is empty, otherwise the confirmation.
bool TFormPDF::CheckPassword(QCheckBox* on, QLineEdit* password, QLineEdit* confirmation) {
  if (!on->isChecked()) return true;
  int message = 0;
  if (password->text().isEmpty())
    message = 172;
  else if (password->text() != confirmation->text())
    message = 173;
  if (message == 0) return true;
  ShowMessageBox(LangQ(11), LangQ(message), platform::MB_ICONWARNING);
  PageControl1->setCurrentWidget(TabSheet3);
  QLineEdit* focus = message == 172 ? password : confirmation;
  focus->setFocus();
  return false;
}

// The checks run in a fixed order (font, owner password, user password, creatable file, document),
// and only the first failure is reported.
void TFormPDF::SaveClicked() {
  const TPdfSettings settings = Settings();
  // An empty answer from FindTrueTypeFont stops the export. The Design tab is then shown and the
  // font dialog is opened at once.
  if (FindTrueTypeFont(settings.FontFamily, settings.Bold, settings.Italic).empty()) {
    ShowMessageBox(LangQ(11), LangQ(174), platform::MB_ICONWARNING);
    PageControl1->setCurrentWidget(TabSheet2);
    ButFont->click();
    return;
  }
  // The owner pair is checked before the user pair; short-circuiting means at most one warning
  // appears.
  if (!CheckPassword(CheckOwner, EditOwner, EditOwner2) || !CheckPassword(CheckUser, EditUser, EditUser2))
    return;
  {
    // The file must be creatable; nothing is left behind by the test.
    QSaveFile probe(path_);
    // QSaveFile::open creates a temporary file next to the target, so a failure here means the
    // path or its folder cannot be written.
    if (!probe.open(QIODevice::WriteOnly)) {
      ShowMessageBox(LangQ(11), LangQ(19) + "\n\"" + path_ + "\"\n" + LangQ(20), platform::MB_ICONERROR);
      return;
    }
    probe.cancelWriting();
  }
  // Without a document, Save does nothing and the dialog stays open.
  if (!doc_) return;
  // Writing runs on this thread until WritePdf returns, so Save is disabled meanwhile and the
  // callback repaints its widgets directly instead of waiting for the event loop.
  ButSave->setEnabled(false);
  std::string error;
  // first_ below 1 becomes 1 and a negative last_ becomes 0, so no negative value is cast to
  // size_t.
  const TPdfError result = WritePdfThroughModule(
      path_.toStdString(), *doc_, static_cast<size_t>(std::max(first_, 1L)),
      static_cast<size_t>(std::max(last_, 0L)), settings,
      [this](long page, long pages) {
        // The maximum is set on every call from the module's page count, so the bar stays in step
        // even if that count changes.
        ProgressBar1->setMaximum(static_cast<int>(pages));
        ProgressBar1->setValue(static_cast<int>(page));
        LabProgress->setText(LangQ(176) + " " + QString::number(page));
        ProgressBar1->repaint();
        LabProgress->repaint();
      },
      &error);
  ButSave->setEnabled(true);
  // A write error reuses the probe's message, and anything else gets text 15; the module's own
  // text is appended. The dialog is then rejected and Written stays false.
  if (result != TPdfError::kNone) {
    // A failure while writing ends the export.
    QString text = LangQ(15);
    if (result == TPdfError::kWrite) text = LangQ(19) + "\n\"" + path_ + "\"\n" + LangQ(20);
    if (!error.empty()) text += "\n" + QString::fromStdString(error);
    ShowMessageBox(LangQ(11), text, platform::MB_ICONERROR);
    reject();
    return;
  }
  // written_ is set before accept, so ExportPdfCommand's Written() sees it once exec returns.
  ProgressBar1->setValue(ProgressBar1->maximum());
  written_ = true;
  if (CheckView->isChecked() && ViewFile) ViewFile(path_);
  accept();
}

namespace {

// Calling this with a different reader deletes the current dialog and clears the slot; the same
// reader gets the existing one. The reference lets ExportPdfCommand store a new dialog straight
// into the static. A dialog destroyed elsewhere leaves the QPointer null, so the next export
// creates a fresh one.
QPointer<TFormPDF>& WindowOf(QWidget* reader) {
  // One window for each reader window (there is one a plug-in run); it goes with the reader.
  static QPointer<TFormPDF> window;
  static QPointer<QWidget> owner;
  if (owner != reader) {
    delete window.data();
    window = nullptr;
    owner = reader;
  }
  return window;
}

}  // namespace

// Goes through WindowOf, so asking with a different reader also discards the current dialog.
TFormPDF* PdfSettingsWindow(QWidget* reader) { return WindowOf(reader).data(); }

bool ExportPdfCommand(QWidget* reader, const QString& path, long first, long last) {
  auto* form = qobject_cast<TFormM*>(reader);
  // Returns false without any dialog when `reader` is not a TFormM or nothing is loaded.
  if (!form || !form->Reader.Loaded()) return false;
  QPointer<TFormPDF>& window = WindowOf(reader);
  // Looks the dialog up at call time instead of capturing it, and does nothing once the dialog is
  // gone.
  auto copyLook = [form] {
    if (auto* w = PdfSettingsWindow(form))
      w->TakeLook(form->Page->PageFont(), form->Page->TextColour(), form->Page->Background());
  };
  if (!window) {
    // Parented to the reader, so it is deleted with it. Qt::Window still makes it a separate
    // top-level window.
    window = new TFormPDF(form);
    window->setWindowFlag(Qt::Window, true);
    window->CopyReaderLook = copyLook;
    RegisterPermanentWindow(window);
    // The reader's look is copied only on creation. Later exports keep the dialog's own font and
    // colours until "As in the reader" is clicked.
    copyLook();
  }
  window->Prepare(&form->Reader.Doc, path, first, last);
  {
    // The aside object lives exactly as long as the modal run and ends when exec returns.
    const TFormM::TStepAside aside(*form);
    window->exec();
  }
  // The QPointer is checked again because the dialog may have been destroyed during exec.
  return window && window->Written();
}
