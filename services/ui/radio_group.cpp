/*
 * Keeps the radio buttons in a QButtonGroup whose ids are the item positions 0 to n−1, laid out
 * vertically. Because of this, the checked id is the chosen index, or -1 when nothing is chosen.
 * SetItems either renames the existing buttons or rebuilds them all, and keeps the chosen index
 * when it still fits. A click is passed on as Clicked with the button's id.
 */
#include "services/ui/radio_group.h"

#include <QRadioButton>
#include <QVBoxLayout>

TRadioGroup::TRadioGroup(QWidget* parent) : QGroupBox(parent), buttons_(new QButtonGroup(this)) {
  layout_ = new QVBoxLayout(this);
  layout_->setContentsMargins(6, 4, 6, 4);
  layout_->setSpacing(2);
  connect(buttons_, &QButtonGroup::idClicked, this, &TRadioGroup::Clicked);
}

QStringList TRadioGroup::Items() const {
  QStringList out;
  for (QAbstractButton* b : buttons_->buttons()) out << b->text();
  return out;
}

// With the same count only the texts change, so the checked button and its id stay as they were.
// For example, three items replaced by three others keep index 1 chosen.
void TRadioGroup::SetItems(const QStringList& items) {
  const QList<QAbstractButton*> old = buttons_->buttons();
  if (old.size() == items.size()) {
    for (int i = 0; i < items.size(); ++i) old[i]->setText(items[i]);
    return;
  }
  // Read before the old buttons are deleted, because the deletion takes the check with them.
  int index = ItemIndex();
  for (QAbstractButton* b : old) {
    buttons_->removeButton(b);
    delete b;
  }
  for (int i = 0; i < items.size(); ++i) {
    auto* b = new QRadioButton(items[i], this);
    buttons_->addButton(b, i);
    layout_->addWidget(b);
  }
  // An index past the new list becomes -1. For example, index 2 with two new items gives -1, which
  // leaves the fresh buttons all unchecked.
  SetItemIndex(index < items.size() ? index : -1);
}

int TRadioGroup::ItemIndex() const { return buttons_->checkedId(); }

void TRadioGroup::SetItemIndex(int index) {
  if (QAbstractButton* b = buttons_->button(index)) {
    b->setChecked(true);
  } else if (QAbstractButton* checked = buttons_->checkedButton()) {
    // An exclusive group will not uncheck its checked button directly, so exclusivity is lifted
    // just for that call. Index -1, or any id without a button, clears the choice this way.
    buttons_->setExclusive(false);
    checked->setChecked(false);
    buttons_->setExclusive(true);
  }
}
