// The band at the top of the main window that holds the tool bar and the path box, painted with
// the tinted texture when there is one.
#pragma once

#include <QWidget>

class TCoolBar : public QWidget {
  Q_OBJECT
 public:
  explicit TCoolBar(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};
