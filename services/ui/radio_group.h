// A framed group of radio buttons with a caption, items and one chosen index, as the settings and
// tool dialogs use it. Items are replaced as a whole; ItemIndex is -1 when nothing is chosen.
#pragma once

#include <QButtonGroup>
#include <QGroupBox>
#include <QStringList>

class QVBoxLayout;

class TRadioGroup : public QGroupBox {
  Q_OBJECT
 public:
  explicit TRadioGroup(QWidget* parent = nullptr);

  QStringList Items() const;
  void SetItems(const QStringList& items);
  int ItemIndex() const;
  void SetItemIndex(int index);

 signals:
  void Clicked(int index);

 private:
  QButtonGroup* buttons_;
  QVBoxLayout* layout_;
};
