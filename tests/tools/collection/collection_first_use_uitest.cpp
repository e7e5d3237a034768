// The collection's two windows are made on first use, not at start-up: made after the language
// texts were applied, they still get them, and the collection window keeps its place from one
// opening to the next. (A binary of its own, so that nothing has made the windows before.)
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "services/language.h"
#include "services/settings.h"
#include "services/ui/collection_access.h"
#include "services/ui/window_services.h"
#include "tests/common/gui_app.h"
#include "tests/common/when_modal.h"
#include "tools/collection/collection.h"
#include "tools/collection/ui/add_dialog.h"
#include "tools/collection/ui/collection_window.h"

namespace {

int WindowsNamed(const char* name) {
  int n = 0;
  for (QWidget* w : QApplication::topLevelWidgets()) n += w->objectName() == QLatin1String(name) ? 1 : 0;
  return n;
}

TEST(CollectionWindowsOnFirstUse, GetTheirTextsAndKeepTheirPlace) {
  orvtest::GuiApp();
  DeleteAllCollEntries();
  LanguageTable().Clear();
  LanguageTable().LoadBytes(
      "FormColl.ToolOp.h=Add files as pictures\nFormToColl.But1.c=Stop adding\n#72=To the collection\n");
  InstallCollection();
  ApplyLanguage();
  EXPECT_EQ(WindowsNamed("FormColl"), 0);
  EXPECT_EQ(WindowsNamed("FormToColl"), 0);

  QPoint placed;
  orvtest::WhenModal([&](QWidget* w) {
    auto* form = qobject_cast<TFormColl*>(w);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->ToolOp->toolTip(), "Add files as pictures");
    form->move(form->pos() + QPoint(37, 21));
    placed = form->pos();
    QTest::keyClick(form->DrGrid, Qt::Key_Escape);
  });
  OpenCollectionWindow();
  EXPECT_FALSE(CollectionWindowOpen());
  EXPECT_EQ(WindowsNamed("FormColl"), 1);

  QPoint reopened;
  orvtest::WhenModal([&](QWidget* w) {
    reopened = w->pos();
    QTest::keyClick(qobject_cast<TFormColl*>(w)->DrGrid, Qt::Key_Escape);
  });
  OpenCollectionWindow();
  EXPECT_EQ(reopened, placed);
  EXPECT_EQ(WindowsNamed("FormColl"), 1);

  TFormToColl& adding = FormToColl();
  EXPECT_EQ(adding.windowTitle(), "To the collection");
  EXPECT_EQ(adding.But1->text(), "Stop adding");
  LanguageTable().Clear();
}

}  // namespace
