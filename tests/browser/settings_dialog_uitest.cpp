// The settings dialog through keys and clicks: the entry check, the presets, the buttons, and
// closing without saving.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QRadioButton>
#include <QTabWidget>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "browser/ui/settings_dialog.h"
#include "services/settings.h"
#include "services/ui/backdrop.h"
#include "services/ui/radio_group.h"
#include "tests/common/gui_app.h"
#include "tests/services/memory_registry.h"

namespace {

// Each test gets a fresh dialog bound to a MemoryRegistry, so a save lands in registry.binaries;
// SetDefaults before and after keeps the global Settings() from carrying values between tests.
class SettingsDialogTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { orvtest::GuiApp(); }
  void SetUp() override {
    SetDefaults();
    form = std::make_unique<TFormProp>(nullptr, registry);
    form->show();
    // Lets the show finish before any key or click reaches the dialog.
    QApplication::processEvents();
  }
  void TearDown() override {
    form.reset();
    SetDefaults();
  }
  // The box takes the focus first, and selectAll makes the typed text replace what it held rather
  // than add to it.
  void Type(QLineEdit* edit, const QString& text) {
    edit->setFocus();
    QApplication::processEvents();
    edit->selectAll();
    QTest::keyClicks(edit, text);
  }
  // The entry check runs when the box loses the focus, so the tests call this after typing.
  void Leave() {
    form->Btt2->setFocus();  // any other control takes the focus
    QApplication::processEvents();
  }
  MemoryRegistry registry;
  std::unique_ptr<TFormProp> form;
};

TEST_F(SettingsDialogTest, OutOfRangeEntriesAreRestoredWhenLeavingTheBox) {
  // Each case types into one box and gives the text it must hold afterwards: "600" in box 0 falls
  // back to "80" and "x1" in box 6 to "1000", while "120", "0" and "5000" stay as typed in their
  // boxes.
  struct Case {
    int box;  // 0-based
    const char* typed;
    const char* kept;
  } cases[] = {{0, "600", "80"}, {0, "120", "120"}, {6, "x1", "1000"},
               {9, "0", "0"},    {8, "0", "2"},     {4, "5000", "5000"}};
  form->PageCtr->setCurrentIndex(1);
  for (const Case& c : cases) {
    // A box's grandparent is its tab page; making that page current lets the box take the focus.
    form->PageCtr->setCurrentWidget(form->Ed[c.box]->parentWidget()->parentWidget());
    Type(form->Ed[c.box], c.typed);
    Leave();
    EXPECT_EQ(form->Ed[c.box]->text(), c.kept) << c.box << " " << c.typed;
  }
}

TEST_F(SettingsDialogTest, ThirdPresetFillsTheThumbnailBoxes) {
  form->PageCtr->setCurrentIndex(1);
  QApplication::processEvents();
  // The third preset button writes 200, 150, 3 and 3 into the first four boxes.
  QTest::mouseClick(form->But[2], Qt::LeftButton);
  EXPECT_EQ(form->Ed[0]->text(), "200");
  EXPECT_EQ(form->Ed[1]->text(), "150");
  EXPECT_EQ(form->Ed[2]->text(), "3");
  EXPECT_EQ(form->Ed[3]->text(), "3");
}

TEST_F(SettingsDialogTest, CloseBoxKeepsValuesForTheRunWithoutSaving) {
  form->PageCtr->setCurrentIndex(1);
  QApplication::processEvents();
  // The second preset gives ThumbWidth 120; the click on CheckB[0] at x = 8 aims at its check mark
  // and turns SlideLoop on.
  QTest::mouseClick(form->But[1], Qt::LeftButton);
  form->PageCtr->setCurrentIndex(0);
  QApplication::processEvents();
  QTest::mouseClick(form->CheckB[0], Qt::LeftButton, {}, QPoint(8, form->CheckB[0]->height() / 2));
  // Closing keeps the new values in Settings() for this run but writes nothing to the registry.
  form->close();
  EXPECT_EQ(Settings().ThumbWidth, 120);
  EXPECT_EQ(Settings().SlideLoop, 1);
  EXPECT_TRUE(registry.binaries.empty());
  // What is saved is what the next start reads.
  TSettings saved;
  // The registry holds nothing, so loading gives the default width of 80.
  LoadSettings(registry, saved);
  EXPECT_EQ(saved.ThumbWidth, 80);
}

TEST_F(SettingsDialogTest, SaveWritesAndLoadAndStandardRefill) {
  form->PageCtr->setCurrentIndex(1);
  QApplication::processEvents();
  Type(form->Ed[0], "300");
  QTest::mouseClick(form->Btt4, Qt::LeftButton);  // takes the focus: the entry is checked
  TSettings saved;
  ASSERT_TRUE(registry.binaries.count({kOrvaneKey, kConfigValue}));
  // Btt4 stored the settings under the kOrvaneKey / kConfigValue pair; DecodeConfig2 reads that
  // stored data back.
  DecodeConfig2(registry.binaries[{kOrvaneKey, kConfigValue}], saved);
  EXPECT_EQ(saved.ThumbWidth, 300);
  // Btt2 refills the boxes with the standard values (80) and Btt3 with the saved ones (300).
  QTest::mouseClick(form->Btt2, Qt::LeftButton);
  EXPECT_EQ(form->Ed[0]->text(), "80");
  QTest::mouseClick(form->Btt3, Qt::LeftButton);
  EXPECT_EQ(form->Ed[0]->text(), "300");
}

TEST_F(SettingsDialogTest, WithoutPluginsThePluginPageIsDisabled) {
  // No plugin page source was set for this dialog, so the list and both plugin buttons stay
  // disabled.
  EXPECT_FALSE(form->ListB1->isEnabled());
  EXPECT_FALSE(form->Btt5->isEnabled());
  EXPECT_FALSE(form->Btt6->isEnabled());
}

TEST_F(SettingsDialogTest, ThePluginPageShowsTheChosenPluginAndConfiguresIt) {
  std::vector<std::pair<int, QString>> calls;
  // Names lists two plugins, Info gives a text for each index, and Configure records each call so
  // the test can check its index and argument.
  TPluginPageSource source;
  source.Names = [] { return QStringList{"first.so", "second.so"}; };
  source.Info = [](int index) { return QStringLiteral("about plug-in %1").arg(index); };
  source.Configure = [&calls](int index, const QString& argument) { calls.emplace_back(index, argument); };
  SetPluginPageSource(source);
  TFormProp page(nullptr, registry);
  page.show();
  QApplication::processEvents();
  EXPECT_TRUE(page.ListB1->isEnabled());
  // With nothing selected, "Инф" first selects the first plug-in.
  QTest::mouseClick(page.Btt5, Qt::LeftButton);
  ASSERT_EQ(calls.size(), 1u);
  // With no row selected, Btt5 selects row 0 and calls Configure with index 0 and argument "i".
  EXPECT_EQ(calls[0], std::make_pair(0, QString("i")));
  EXPECT_EQ(page.Mem1->toPlainText(), "about plug-in 0");
  page.ListB1->setCurrentRow(1);
  // Changing the row refreshes the info text without calling Configure.
  EXPECT_EQ(page.Mem1->toPlainText(), "about plug-in 1");
  QTest::mouseClick(page.Btt6, Qt::LeftButton);
  ASSERT_EQ(calls.size(), 2u);
  // Btt6 calls Configure on the selected row with an empty argument.
  EXPECT_EQ(calls[1], std::make_pair(1, QString()));
  // Clears the source so that later dialogs see no plugins again.
  SetPluginPageSource({});
}

}  // namespace

TEST_F(SettingsDialogTest, ThePagePanelsCarryTheBackdropOfTheChosenStyle) {
  // Each page, once current, must carry a backdrop label of its own size, tagged with the current
  // BackdropStyle.
  for (QFrame* page : form->Pages) {
    form->PageCtr->setCurrentWidget(page->parentWidget());
    QApplication::processEvents();
    QLabel* backdrop = BackdropOf(page);
    ASSERT_NE(backdrop, nullptr) << page->objectName().toStdString();
    EXPECT_EQ(backdrop->size(), page->size());
    EXPECT_EQ(backdrop->property("Tag").toInt(), Settings().BackdropStyle);
  }
  for (QFrame* page : form->Pages)
    if (page->isAncestorOf(form->RadioGr[4])) form->PageCtr->setCurrentWidget(page->parentWidget());
  QApplication::processEvents();
  auto radios = form->RadioGr[4]->findChildren<QRadioButton*>();
  ASSERT_EQ(radios.size(), 3);
  // The click at x = 8 aims at the button's round mark; choosing the third button sets
  // BackdropStyle to 2.
  QTest::mouseClick(radios[2], Qt::LeftButton, {}, QPoint(8, radios[2]->height() / 2));
  EXPECT_EQ(Settings().BackdropStyle, 2);
  for (QFrame* page : form->Pages) {
    // Only the visible page is checked for the new tag.
    if (!page->isVisible()) continue;
    EXPECT_EQ(BackdropOf(page)->property("Tag").toInt(), 2);
  }
  form->close();
  // After close, no page has a backdrop any longer.
  for (QFrame* page : form->Pages) EXPECT_EQ(BackdropOf(page), nullptr);
}
