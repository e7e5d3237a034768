// Runs a step of a widget test once the next modal window is showing: polls every 20 ms (at most
// 10 s) for a modal window other than the one that was active when the step was scheduled, then
// gives it 50 ms to finish showing.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <functional>

namespace orvtest {

inline void WhenModal(std::function<void(QWidget*)> step, QPointer<QWidget> before = {}, int tries = 500) {
  if (tries == 500) before = QApplication::activeModalWidget();
  QTimer::singleShot(20, [step, before, tries] {
    QWidget* modal = QApplication::activeModalWidget();
    if ((!modal || modal == before) && tries > 0) {
      WhenModal(step, before, tries - 1);
      return;
    }
    ASSERT_NE(modal, nullptr);
    // Let the window finish showing (a file dialog fills its name box when shown).
    QPointer<QWidget> shown = modal;
    QTimer::singleShot(50, [step, shown] {
      ASSERT_FALSE(shown.isNull());
      step(shown);
    });
  });
}

}  // namespace orvtest
