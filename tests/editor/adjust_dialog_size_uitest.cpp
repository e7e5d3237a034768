// The adjustment dialog keeps the fixed size of its mode (146 or 172 wide, 314 or 412 high) with the
// Russian texts, and every control it shows lies inside it, clear of the others and large enough
// for its text.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QStyleOptionSpinBox>
#include <QTimer>
#include <functional>
#include <vector>

#include "editor/tool_modes.h"
#include "editor/ui/result_window.h"
#include "editor/ui/tool_dialogs.h"
#include "services/language.h"
#include "services/ui/radio_group.h"
#include "tests/common/gui_app.h"

namespace {

struct Picture {
  TPixelBuffer buf;
  Picture(uint32_t w, uint32_t h) {
    EXPECT_TRUE(AllocPixelBuffer(buf, w, h, 0));
    FillRect(0, 0, int32_t(w), buf, 0x406080, int32_t(h));
  }
  ~Picture() { FreePixelBuffer(buf); }
};

// With ORV_SCREENSHOT_DIR set, the dialog beside its result window is saved there as NAME.png.
void Shot(const QString& name, QWidget* dialog) {
  const QByteArray dir = qgetenv("ORV_SCREENSHOT_DIR");
  if (dir.isEmpty()) return;
  const QPixmap a = dialog->grab(), b = ResultWindow().grab();
  QImage image(a.width() + b.width() + 8, std::max(a.height(), b.height()), QImage::Format_RGB32);
  image.fill(Qt::darkGray);
  QPainter painter(&image);
  painter.drawPixmap(0, 0, a);
  painter.drawPixmap(a.width() + 8, 0, b);
  painter.end();
  image.save(QString::fromLocal8Bit(dir) + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// Checks the shown dialog of a mode.
void CheckLayout(TFormRGB* d, int mode) {
  const TToolMode& row = ToolModeRow(mode);
  const QSize want(row.Parameters >= 3 ? 172 : 146, (row.ColourSpaces || row.ColourPanels > 0) ? 412 : 314);
  EXPECT_EQ(d->size(), want) << "mode " << mode;
  EXPECT_EQ(d->minimumSize(), want) << "mode " << mode;
  EXPECT_EQ(d->maximumSize(), want) << "mode " << mode;

  std::vector<QWidget*> controls = {d->Lab1, d->RadioG, d->CheckB, d->Butexe, d->But2, d->But3};
  for (int i = 0; i < 3; ++i)
    for (QWidget* w : std::initializer_list<QWidget*>{d->Lb[i], d->SpinEd[i], d->TrkB[i], d->Butt[i]})
      controls.push_back(w);
  for (QFrame* panel : d->Clr) controls.push_back(panel);
  std::vector<QRect> shown;
  for (QWidget* w : controls) {
    if (!w->isVisible()) continue;
    const QRect r(w->mapTo(d, QPoint(0, 0)), w->size());
    const QString name = w->objectName();
    EXPECT_TRUE(d->rect().contains(r)) << "mode " << mode << ": " << name.toStdString() << " clipped";
    for (const QRect& other : shown)
      EXPECT_FALSE(r.intersects(other)) << "mode " << mode << ": " << name.toStdString() << " overlaps";
    shown.push_back(r);
    if (w == d->Lab1 || qobject_cast<QLabel*>(w)) continue;  // long labels wrap or end in "…"
    // Buttons get the room their texts need, the check box and the radio group their whole hints.
    if (auto* button = qobject_cast<QPushButton*>(w)) {
      EXPECT_GE(w->width(), button->fontMetrics().horizontalAdvance(button->text()) + 8)
          << "mode " << mode << ": " << name.toStdString();
      EXPECT_GE(w->height(), button->fontMetrics().height() + 4)
          << "mode " << mode << ": " << name.toStdString();
    }
    if (w == d->CheckB || w == d->RadioG) {
      EXPECT_GE(w->width(), w->minimumSizeHint().width()) << "mode " << mode << ": " << name.toStdString();
      EXPECT_GE(w->height(), w->minimumSizeHint().height()) << "mode " << mode << ": " << name.toStdString();
    }
    if (auto* spin = qobject_cast<QSpinBox*>(w)) {
      QStyleOptionSpinBox option;
      option.initFrom(spin);
      option.rect = spin->rect();
      option.subControls = QStyle::SC_SpinBoxEditField | QStyle::SC_SpinBoxUp | QStyle::SC_SpinBoxDown;
      option.frame = spin->hasFrame();
      option.buttonSymbols = spin->buttonSymbols();
      const QRect field =
          spin->style()->subControlRect(QStyle::CC_SpinBox, &option, QStyle::SC_SpinBoxEditField, spin);
      const QFontMetrics fm(spin->font());
      const int text = std::max(fm.horizontalAdvance(QString::number(spin->minimum())),
                                fm.horizontalAdvance(QString::number(spin->maximum())));
      EXPECT_GE(field.width(), text) << "mode " << mode << ": " << name.toStdString() << " cuts its value ("
                                     << field.width() << " for " << text << ")";
      EXPECT_GE(spin->height(), spin->minimumSizeHint().height()) << "mode " << mode;
    }
    if (qobject_cast<QSlider*>(w)) {
      EXPECT_GE(w->height(), 60) << "mode " << mode << ": track bar too short";
    }
  }
}

}  // namespace

TEST(AdjustDialog, FixedSizeOfEachModeWithEveryControlInside) {
  orvtest::GuiApp();
  ASSERT_TRUE(LoadLanguageFile(std::string(ORV_SOURCE_DIR) + "/lang/ORV_Russian.lng"));
  // One and two parameters, three, colour spaces, one and four colour panels, the overlay's
  // positions over a 6000-pixel picture, the new picture's sizes.
  const int modes[] = {1, 6, 10, 3, 7, 17, 18, 21, 15};
  Picture source(6000, 20), overlay(6000, 20);
  TFormRGB dialog;
  for (int mode : modes) {
    bool checked = false;
    QTimer::singleShot(0, [&] {
      QApplication::processEvents();
      CheckLayout(&dialog, mode);
      Shot(QStringLiteral("rgb-size-%1").arg(mode), &dialog);
      checked = true;
      dialog.reject();
    });
    if (mode == 15) dialog.SetOverlay(&overlay.buf);
    if (mode == 10) {
      // The mode text's parts: caption, description, parameter labels.
      QTimer::singleShot(0, [&] {
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Тон, насыщенность, яркость"));
        EXPECT_EQ(dialog.Lab1->text(), QStringLiteral("Сдвиг в пространстве HSL."));
        EXPECT_EQ(dialog.Lb[0]->text(), QStringLiteral("Тон"));
        EXPECT_TRUE(dialog.Lb[1]->text().startsWith(QStringLiteral("Нас")));
        EXPECT_TRUE(dialog.Lb[1]->toolTip() == QString() ||
                    dialog.Lb[1]->toolTip() == QStringLiteral("Насыщенность"));
      });
    }
    TPixelBuffer result;
    dialog.RunMode(mode, ToolModeTextNumber(mode + 2), source.buf, 0, 0, 6000, 20, result);
    EXPECT_TRUE(checked) << "mode " << mode;
    FreePixelBuffer(result);
  }
}
