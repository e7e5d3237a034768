// The help window: shows the HTML pages of help/ beside the program, Russian pages (help/ru/)
// while the interface is Russian and English ones (help/en/) otherwise, with back, forward,
// contents and links between pages. One window for the run, created on first use.
#pragma once

#include <QDialog>

class QTextBrowser;
class QPushButton;

class TFormHelp : public QDialog {
  Q_OBJECT
 public:
  static TFormHelp* Instance();
  // Closes the window when it has been created; nothing otherwise (it is not made to be closed).
  static void CloseIfOpen();

  // Shows help/<language>/<topic>.htm; false (and nothing shown) when no such page exists.
  bool ShowTopic(const QString& topic);
  QString CurrentPage() const;
  // The page file for a topic in the current interface language, or the other language's page
  // when that one is missing; empty when neither exists.
  static QString TopicFile(const QString& topic);

 private:
  explicit TFormHelp(QWidget* parent = nullptr);

  QTextBrowser* Browser1;
  QPushButton* But1;  // back
  QPushButton* But2;  // forward
  QPushButton* But3;  // contents
  QPushButton* But4;  // close
};
