/*
 * Drives the main window through whole program starts in a temporary program folder: language
 * switching, settings written on the first start, the command line, the window position, keys,
 * help pages, texts by control class, the AVI maker and the matrix file. The fixture copies the
 * language files, points the registry into the folder and records every message box as "caption:
 * text" instead of showing it. Start builds a fresh window, applies the language and waits for
 * start-up to finish, so each call is a new start over the same registry.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>
#include <QTreeView>

#include "services/language.h"
#include "services/settings.h"
#include "services/ui/window_services.h"
#include "app/ui/cool_bar.h"
#include "services/ui/help_window.h"
#include "services/ui/language_dialog.h"
#include "app/ui/main_window.h"
#include "services/ui/radio_group.h"
#include "editor/ops/convolution.h"
#include "imaging/decode_limits.h"
#include "imaging/picture_cache.h"
#include "tests/common/when_modal.h"
#include "platform/message_box.h"
#include "platform/registry.h"
#include "tests/common/gui_app.h"
#include "tests/common/test_support.h"

namespace {

QApplication* App() { return &orvtest::GuiApp(); }

QString Q(const std::filesystem::path& p) { return QString::fromStdString(p.string()); }

// A program folder with the language files and a registry, both in a temporary folder.
class MainWindowTest : public ::testing::Test {
 protected:
  // Each test gets a new TempDir, so the registry starts empty and the first Start of each test is
  // a first start.
  void SetUp() override {
    App();
    for (const char* name : {"ORV_Russian.lng", "ORV_English.lng"})
      ASSERT_TRUE(QFile::copy(QString(ORV_SOURCE_DIR) + "/lang/" + name, Q(dir_ / name)));
    SetProgramFolder(Q(dir_.path()));
    platform::Registry::SetRootForTesting(Q(dir_ / "registry"));
    platform::SetMessageBoxHandler([this](const QString& caption, const QString& text, unsigned) {
      boxes_ << caption + ": " + text;
      return platform::IDOK;
    });
  }
  void TearDown() override {
    // The window is destroyed before the handler is cleared, so boxes raised while it closes still
    // reach the recorder.
    form_.reset();
    platform::SetMessageBoxHandler(nullptr);
    platform::Registry::SetRootForTesting({});
  }

  TForm1* Start(const QStringList& args) {
    // The old window is destroyed before the new one is built, so two main windows never exist at
    // once.
    form_.reset();
    form_ = std::make_unique<TForm1>(args);
    ApplyLanguage();
    EXPECT_TRUE(QTest::qWaitFor([&] { return form_->StartupCompleted(); }, 5000));
    return form_.get();
  }

  // Presses a key as the user does: the main window is made active and the key goes to its focused
  // control, from where the window's key filter sees it on its way.
  static void Press(TForm1* f, int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    // The window is made active first so the key passes through the window's key filter. If it
    // never becomes active, Press stops.
    if (!f->isActiveWindow()) {
      f->activateWindow();
      ASSERT_TRUE(QTest::qWaitForWindowActive(f));
    }
    QWidget* target = QApplication::focusWidget();
    // When no control of this window has focus, the key goes to the window itself.
    if (!target || target->window() != f) target = f;
    QTest::keyClick(target, static_cast<Qt::Key>(key), mods);
  }

  orvtest::TempDir dir_;
  std::unique_ptr<TForm1> form_;
  QStringList boxes_;
};

TEST_F(MainWindowTest, StartsInRussianAndSwitchesToEnglish) {
  TForm1* f = Start({});
  ASSERT_TRUE(f->isVisible());
  EXPECT_EQ(f->windowTitle(), "Orvane");
  EXPECT_EQ(f->File1->title(), "&Файл");
  EXPECT_EQ(f->N1->text(), "Выход");
  EXPECT_EQ(f->N16->text(), "Язык интерфейса...");
  EXPECT_TRUE(f->N18->isVisible());
  EXPECT_TRUE(f->ToolBar2->toolTip().startsWith("Панель инструментов"));
  ASSERT_NE(f->cbPath, nullptr);
  EXPECT_TRUE(f->cbPath->isVisible());
  EXPECT_EQ(f->ListView->model()->headerData(0, Qt::Horizontal).toString().trimmed(), "Имя");
  // The tools menu shows the editor and the media player; windows that do not exist yet have no
  // visible items.
  EXPECT_TRUE(f->N3->menuAction()->isVisible());
  EXPECT_TRUE(f->N9->isVisible());
  EXPECT_TRUE(f->N4->isVisible());  // the editor
  EXPECT_TRUE(f->N5->isVisible());  // the morph window
  EXPECT_FALSE(f->N11->menuAction()->isVisible());
  // Qt's own buttons and dialogs speak the interface's language.
  EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Отмена");
  // First start: the defaults were written as a 104-byte Config2.
  std::vector<uint8_t> config;
  ASSERT_TRUE(platform::Registry::Current().ReadBinary(kOrvaneKey, kConfigValue, config));
  EXPECT_EQ(config.size(), 104u);

  {
    // Scoped so the dialog is gone before the English checks. ChooseSelected applies the chosen
    // file, and every text changes with it, Qt's own included.
    TFormSLng dialog(MainLanguageChoice(), f);
    ASSERT_TRUE(dialog.SelectFile("ORV_English.lng"));
    EXPECT_TRUE(dialog.L3->text().contains("Orvane"));
    EXPECT_TRUE(dialog.L2->text().contains("ORV_English.lng"));
    ASSERT_TRUE(dialog.ChooseSelected());
  }
  EXPECT_EQ(f->File1->title(), "&File");
  EXPECT_EQ(f->N1->text(), "Exit");
  // N18 is shown only while the interface is Russian, here and again at the end of the key test.
  EXPECT_FALSE(f->N18->isVisible());
  EXPECT_TRUE(f->ToolBar2->toolTip().startsWith("Toolbar"));
  EXPECT_EQ(f->ListView->model()->headerData(0, Qt::Horizontal).toString().trimmed(), "Name");
  EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Cancel");
  // The choice is stored as the full path of the language file.
  EXPECT_EQ(QString::fromStdString(ReadChosenLanguage(platform::Registry::Current())),
            Q(dir_ / "ORV_English.lng"));

  // The next start loads the base file and the chosen one on top.
  f = Start({});
  EXPECT_EQ(f->N1->text(), "Exit");
  EXPECT_EQ(LangText(11), "Name");
}

TEST_F(MainWindowTest, ThePixelLimitComesFromTheSettingsAndIsWrittenOnTheFirstStart) {
  Start({});
  EXPECT_EQ(DecodedPixelLimit(), kDefaultDecodedPixelLimit);
  // The default is written out as decimal text on the first start. A valid number is used on the
  // next start; text that is not a number falls back to the default.
  EXPECT_EQ(platform::Registry::Current().ReadString(kOrvaneKey, kPixelLimitValue), "178956970");
  // In the key file itself once the start has run, not only in the running program's memory.
  QFile keys(platform::Registry::KeyFile(kOrvaneKey));
  ASSERT_TRUE(keys.open(QIODevice::ReadOnly));
  EXPECT_TRUE(keys.readAll().contains("178956970"));
  keys.close();
  platform::Registry::Current().WriteString(kOrvaneKey, kPixelLimitValue, "1000000");
  Start({});
  EXPECT_EQ(DecodedPixelLimit(), 1000000u);
  platform::Registry::Current().WriteString(kOrvaneKey, kPixelLimitValue, "lots");
  Start({});
  EXPECT_EQ(DecodedPixelLimit(), kDefaultDecodedPixelLimit);
}

TEST_F(MainWindowTest, ThePictureMemoryBudgetComesFromTheSettingsAndIsWrittenOnTheFirstStart) {
  auto& registry = platform::Registry::Current();
  Start({});
  const uint64_t byDefault = DefaultPictureBudget(PhysicalMemoryBytes());
  EXPECT_EQ(PictureCache().Budget(), byDefault);
  // The budget is stored in mebibytes: the default is shifted right by 20 for writing, and "300"
  // reads back as 300 << 20. "0", "-5" and "lots" all give the default.
  EXPECT_EQ(registry.ReadString(kOrvaneKey, kPictureMemoryValue), std::to_string(byDefault >> 20));
  for (const auto& [text, budget] : std::vector<std::pair<std::string, uint64_t>>{
           {"300", uint64_t{300} << 20}, {"0", byDefault}, {"lots", byDefault}, {"-5", byDefault}}) {
    registry.WriteString(kOrvaneKey, kPictureMemoryValue, text);
    Start({});
    EXPECT_EQ(PictureCache().Budget(), budget) << text;
  }
}

TEST_F(MainWindowTest, CommandLine) {
  // Text that is no path and no "/R:": a normal start.
  TForm1* f = Start({"just some words"});
  EXPECT_TRUE(f->isVisible());
  EXPECT_FALSE(Closing());

  // "/R:" naming no plug-in: the program ends at once without showing its window.
  bool asked = false;
  // Built directly rather than through Start, because the plug-in runner has to be set before
  // start-up runs.
  form_ = std::make_unique<TForm1>(QStringList{"/R:nothing.so", "/FST"});
  form_->SetPluginRunner([&](const QString& name) {
    // The runner receives the name upper-cased. Its false answer makes the program close without
    // showing the window, while "/FST" is still recorded.
    asked = name == "NOTHING.SO";
    return false;
  });
  ApplyLanguage();
  ASSERT_TRUE(QTest::qWaitFor([&] { return form_->StartupCompleted(); }, 5000));
  EXPECT_TRUE(asked);
  EXPECT_TRUE(Closing());
  EXPECT_FALSE(form_->isVisible());
  EXPECT_TRUE(FirstStartSwitch());
}

TEST_F(MainWindowTest, WindowPositionIsKeptAndOffScreenPositionsAreCentred) {
  TForm1* f = Start({});
  // Closing writes the rectangle as left, top, right and bottom, so 40, 60 with a size of 500×300
  // gives right 540 and bottom 360.
  f->setGeometry(40, 60, 500, 300);
  f->close();
  auto pos = ReadWinpos(platform::Registry::Current());
  ASSERT_TRUE(pos);
  EXPECT_EQ(pos->Left, 40);
  EXPECT_EQ(pos->Top, 60);
  EXPECT_EQ(pos->Right, 540);
  EXPECT_EQ(pos->Bottom, 360);

  f = Start({});
  EXPECT_EQ(f->geometry(), QRect(40, 60, 500, 300));

  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  // A saved position beyond the primary screen's right edge is not used; the window's frame is
  // centred on that screen instead.
  WriteWinpos(platform::Registry::Current(), {static_cast<int16_t>(screen.width() + 100), 20,
                                              static_cast<int16_t>(screen.width() + 600), 300, 0});
  f = Start({});
  const QRect frame = f->frameGeometry();
  EXPECT_EQ(frame.left(), (screen.width() - frame.width()) / 2);
  EXPECT_EQ(frame.top(), (screen.height() - frame.height()) / 2);
}

TEST_F(MainWindowTest, KeysAboutBoxMenusAndTransliteration) {
  TForm1* f = Start({});
  const auto about = Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier;
  // Two Ctrl+Alt+Shift+! presses show no box; the box comes only with the Ctrl+Alt+Shift+1 that
  // follows, and its text starts with the program's name and version.
  Press(f, Qt::Key_Exclam, about);
  Press(f, Qt::Key_Exclam, about);
  EXPECT_TRUE(boxes_.isEmpty());
  Press(f, Qt::Key_1, about);
  ASSERT_EQ(boxes_.size(), 1);
  EXPECT_TRUE(boxes_[0].startsWith("Orvane: Orvane  " ORV_VERSION_TEXT)) << boxes_[0].toStdString();

  // Ctrl+Shift+M hides the menu bar's menus, and a second press brings them back.
  Press(f, Qt::Key_M, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_FALSE(f->File1->menuAction()->isVisible());
  EXPECT_FALSE(f->N7->menuAction()->isVisible());
  Press(f, Qt::Key_M, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_TRUE(f->File1->menuAction()->isVisible());

  // Ctrl+Shift+P hides the path box while the cool bar stays. Ctrl+Shift+T hides the cool bar, and
  // Ctrl+Shift+P then shows it again.
  Press(f, Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_FALSE(f->cbPath->isVisible());
  EXPECT_TRUE(f->CoolBar1->isVisible());
  Press(f, Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_FALSE(f->CoolBar1->isVisible());
  Press(f, Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_TRUE(f->CoolBar1->isVisible());

  // From style 0, Ctrl+, steps back to 2 and Ctrl+. steps forward from 2 to 0, so the steps wrap
  // around at both ends.
  Settings().BackdropStyle = 0;
  Press(f, Qt::Key_Comma, Qt::ControlModifier);
  EXPECT_EQ(Settings().BackdropStyle, 2);
  Press(f, Qt::Key_Period, Qt::ControlModifier);
  EXPECT_EQ(Settings().BackdropStyle, 0);

  // N18 loads the transliterated texts, and N18 is hidden once they are applied.
  f->N18->trigger();
  EXPECT_EQ(f->File1->title(), "&Fayl");
  EXPECT_EQ(f->N1->text(), "Vjihod");
  EXPECT_FALSE(f->N18->isVisible());  // text 11 is "Imya" now
}

TEST_F(MainWindowTest, SnapsToTheWorkAreaEdge) {
  TForm1* f = Start({});
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  // A frame moved to 8 pixels from the work area's left edge snaps onto that edge, and one 5
  // pixels from the top snaps to the top; the other coordinate is kept. The short waits let the
  // move events be handled.
  f->move(area.left() + 8, area.top() + 200);
  QTest::qWait(20);
  EXPECT_EQ(f->frameGeometry().left(), area.left());
  EXPECT_EQ(f->frameGeometry().top(), area.top() + 200);
  f->move(area.left() + 40, area.top() + 5);
  QTest::qWait(20);
  EXPECT_EQ(f->frameGeometry().left(), area.left() + 40);
  EXPECT_EQ(f->frameGeometry().top(), area.top());
}

TEST_F(MainWindowTest, HelpPagesFollowTheInterfaceLanguage) {
  TForm1* f = Start({});
  // With no help folder, N74 stays hidden when the menu opens. Pages are then copied for both
  // languages so that the menu item appears.
  EXPECT_FALSE(HelpAvailable());
  emit f->N7->aboutToShow();
  EXPECT_FALSE(f->N74->isVisible());

  for (const char* lang : {"ru", "en"}) {
    QDir().mkpath(Q(dir_ / "help" / lang));
    for (const char* page : {"index.htm", "manag.htm"})
      ASSERT_TRUE(QFile::copy(QString(ORV_SOURCE_DIR) + "/resources/help/" + lang + "/" + page,
                              Q(dir_ / "help" / lang / page)));
  }
  emit f->N7->aboutToShow();
  EXPECT_TRUE(f->N74->isVisible());
  EXPECT_TRUE(TFormHelp::TopicFile("manag").endsWith("help/ru/manag.htm"));
  // A topic with path parts, or one without a page file, gives an empty path.
  EXPECT_TRUE(TFormHelp::TopicFile("../manag").isEmpty());
  EXPECT_TRUE(TFormHelp::TopicFile("coll").isEmpty());
  // F1 in the main window opens its own topic, taken from the Russian folder while the interface
  // is Russian.
  Press(f, Qt::Key_F1, Qt::NoModifier);
  EXPECT_TRUE(TFormHelp::Instance()->isVisible());
  EXPECT_TRUE(TFormHelp::Instance()->CurrentPage().endsWith("help/ru/manag.htm"));
  // Loading only "#11=Name" makes InterfaceIsRussian false, so the index page comes from the
  // English folder.
  LanguageTable().LoadBytes("#11=Name\n");
  OpenHelp();
  EXPECT_TRUE(TFormHelp::Instance()->CurrentPage().endsWith("help/en/index.htm"));
  // Closing the program closes its help window.
  f->close();
  EXPECT_FALSE(TFormHelp::Instance()->isVisible());
}

TEST_F(MainWindowTest, EveryHelpTopicHasItsPageInBothLanguages) {
  App();
  // The resources in the source tree serve as the program folder, so every topic from 2 to 9 must
  // have a page in both help/ru and help/en.
  SetProgramFolder(QStringLiteral(ORV_SOURCE_DIR "/resources/"));
  const char* pages[] = {"coll", "view", "manag", "edit", "alb", "avi", "morphm", "morphd"};
  // Entry 11 alone sets the language, and with it the help folder.
  for (const char* words : {"#11=Имя\n", "#11=Name\n"}) {
    LanguageTable().Clear();
    LanguageTable().LoadBytes(words);
    const QString folder = InterfaceIsRussian() ? "/help/ru/" : "/help/en/";
    for (int topic = 2; topic <= 9; ++topic) {
      OpenHelpTopic(topic);
      EXPECT_TRUE(TFormHelp::Instance()->CurrentPage().endsWith(folder + pages[topic - 2] + ".htm"))
          << topic << " " << TFormHelp::Instance()->CurrentPage().toStdString();
    }
  }
  TFormHelp::Instance()->close();
  LanguageTable().Clear();
}

TEST_F(MainWindowTest, AWindowMadeAfterTheTextsWereAppliedGetsThemOnRegistering) {
  App();
  LanguageTable().Clear();
  // Applying texts before the window exists sets the applied flag, so RegisterPermanentWindow then
  // applies the form's line and caption text 72 at once.
  LanguageTable().LoadBytes("#15=Orvane\n#72=Adding\nFormLate.But1.c=Stop\n");
  ApplyLanguage();
  QWidget late;
  late.setObjectName("FormLate");
  auto* button = new QPushButton("placeholder", &late);
  button->setObjectName("But1");
  RegisterPermanentWindow(&late, 72);
  EXPECT_EQ(button->text(), "Stop");
  EXPECT_EQ(late.windowTitle(), "Adding");
  UnregisterPermanentWindow(&late);
  LanguageTable().Clear();
}

TEST_F(MainWindowTest, ApplyLanguageToFormByControlClass) {
  App();
  QWidget form;
  form.setObjectName("FormT");
  // One form with each control class that ApplyControlLine handles, plus a list box that takes
  // hints only.
  auto* group = new TRadioGroup(&form);
  group->setObjectName("RadioGr1");
  group->SetItems({"a", "b", "c"});
  auto* button = new QPushButton("B", &form);
  button->setObjectName("But1");
  auto* label = new QLabel("L", &form);
  label->setObjectName("Lab1");
  auto* check = new QCheckBox("C", &form);
  check->setObjectName("ChB1");
  auto* edit = new QLineEdit(&form);
  edit->setObjectName("Ed1");
  auto* tabs = new QTabWidget(&form);
  auto* page = new QWidget;
  page->setObjectName("TabS1");
  tabs->addTab(page, "T");
  auto* list = new QListWidget(&form);
  list->setObjectName("ListB1");

  TLanguageTable& table = LanguageTable();
  table.Clear();
  // The outcomes show that "+" lines continue the previous form's name, that short property names
  // (c, h, t, items.t) equal the full ones, and that component names ignore case. A closing quote
  // keeps trailing spaces and is itself dropped.
  table.LoadBytes(
      "FormT.c=Заголовок\n"
      "+RadioGr1.c=Порядок\n"
      "+RadioGr1.items.t=один|два\n"  // two items for three: ignored
      "+radiogr1.Items.text=Вперёд|Назад|Случайно\n"
      "+But1.c=Кнопка\n"
      "+BUT1.h=Подсказка|вторая строка\n"
      "+Lab1.caption=Метка   \"\n"
      "+ChB1.c=Флажок\n"
      "+Ed1.t=Текст\n"
      "+Ed1.c=не для поля ввода\n"
      "+TabS1.c=Вкладка\n"
      "+ListB1.c=у списка нет надписи\n"
      "+ListB1.h=Список\n"
      "+Missing.c=ничего\n");
  ApplyLanguageToForm(&form);
  EXPECT_EQ(form.windowTitle(), "Заголовок");
  EXPECT_EQ(group->title(), "Порядок");
  EXPECT_EQ(group->Items(), (QStringList{"Вперёд", "Назад", "Случайно"}));
  EXPECT_EQ(button->text(), "Кнопка");
  EXPECT_EQ(button->toolTip(), "Подсказка\nвторая строка");
  EXPECT_EQ(label->text(), "Метка   ");
  EXPECT_EQ(check->text(), "Флажок");
  EXPECT_EQ(edit->text(), "Текст");
  EXPECT_EQ(tabs->tabText(0), "Вкладка");
  // The captions for the list box and the line edit are ignored, and "Missing" names no control,
  // so it changes nothing.
  EXPECT_EQ(list->toolTip(), "Список");

  // Four items offered for the three-item group are refused too. The line names the form in full
  // instead of continuing it.
  table.LoadBytes("FormT.RadioGr1.items.t=1|2|3|4\n");
  ApplyLanguageToForm(&form);
  EXPECT_EQ(group->Items(), (QStringList{"Вперёд", "Назад", "Случайно"}));
}

// Tools > Video > Make an AVI opens the AVI maker modally; the main window comes back after it.
TEST_F(MainWindowTest, VideoMenuOpensTheAviMaker) {
  TForm1* f = Start({});
  ASSERT_TRUE(f->N31->menuAction()->isVisible());
  ASSERT_TRUE(f->N310->isVisible());
  QString opened;
  // The handler records the modal dialog's object name and closes it, so trigger() can return.
  orvtest::WhenModal([&](QWidget* modal) {
    opened = modal->objectName();
    modal->close();
  });
  f->N310->trigger();
  EXPECT_EQ(opened, "FormAv");
  EXPECT_TRUE(f->isVisible());
}

}  // namespace

TEST_F(MainWindowTest, StartUpCreatesTheSystemMatrixFileButKeepsAnUnreadableOne) {
  const std::filesystem::path file = dir_ / "system.mtx";
  Start({});
  ASSERT_TRUE(std::filesystem::exists(file));
  // With no system.mtx the start writes one holding a single matrix, the 3x3 blur: a 16-bit count
  // plus one 250-byte record, 252 bytes in all.
  EXPECT_EQ(std::filesystem::file_size(file), 2u + 250u) << "16-bit count and one 250-byte record";
  ASSERT_EQ(MatrixList().Count, 1);
  EXPECT_EQ(MatrixName(MatrixList().Items[0]), "Blur 3x3");

  // A damaged file is not overwritten; the list falls back to the blur.
  const std::vector<uint8_t> damaged = {7, 1, 2, 3};
  // Four bytes of damage: the next start leaves the file byte for byte as it was, and the list
  // still holds only the blur.
  orvtest::WriteBytes(file, damaged);
  form_.reset();
  Start({});
  EXPECT_EQ(orvtest::ReadBytes(file), damaged);
  ASSERT_EQ(MatrixList().Count, 1);
  EXPECT_EQ(MatrixName(MatrixList().Items[0]), "Blur 3x3");
}
