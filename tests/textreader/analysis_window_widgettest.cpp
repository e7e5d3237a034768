// The content analysis window driven through keys and clicks: Alt+A in the reader opens it over
// the hidden reader and Esc closes it, the extended check box, and stopping a long scan.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

#include "platform/message_box.h"
#include "platform/registry.h"
#include "services/language.h"
#include "services/ui/window_services.h"
#include "tests/common/test_support.h"
#include "textreader/code_pages.h"
#include "textreader/ui/analysis_window.h"
#include "textreader/ui/page_view.h"
#include "textreader/ui/reader_window.h"

namespace {

void EnsureApp() {
  if (QCoreApplication::instance() != nullptr) return;
  static int argc = 1;
  static char name[] = "textreader_analysis_window_widgettest";
  static char* argv[] = {name, nullptr};
  new QApplication(argc, argv);
}

// Runs `act` on the next modal window other than `owner` once it is up.
void OnModal(QWidget* owner, std::function<void(QWidget*)> act) {
  auto tries = std::make_shared<int>(0);
  auto poll = std::make_shared<std::function<void()>>();
  *poll = [owner, act, tries, poll] {
    QWidget* w = QApplication::activeModalWidget();
    if (w && w != owner && w->isVisible()) {
      act(w);
      return;
    }
    if (++*tries < 500) QTimer::singleShot(10, *poll);
  };
  QTimer::singleShot(10, *poll);
}

TTextDoc Doc(const std::string& utf8Line, int copies) {
  std::string bytes;
  const std::string line = Utf8ToCp1251(utf8Line) + "\r\n";
  bytes.reserve(line.size() * static_cast<size_t>(copies));
  for (int i = 0; i < copies; ++i) bytes += line;
  TTextDoc doc = MakeTextDoc(bytes);
  SplitLines(doc, 0);
  return doc;
}

// A click on the check box's indicator (the box stretches across the window).
void ClickBox(QCheckBox* box) { QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2)); }

class AnalysisWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureApp();
    platform::Registry::SetRootForTesting(QString::fromStdString(registry_.path().string()));
    platform::SetMessageBoxHandler([](const QString&, const QString&, unsigned) { return platform::IDYES; });
    LanguageTable().Clear();
    ASSERT_TRUE(LanguageTable().LoadFile(ORV_SOURCE_DIR "/lang/RUV_English.lng"));
    AnalysisExtended() = true;
  }
  void TearDown() override {
    LanguageTable().Clear();
    platform::SetMessageBoxHandler({});
    platform::Registry::SetRootForTesting(QString());
  }
  orvtest::TempDir registry_;
};

TEST_F(AnalysisWindow, AltAOpensItOverTheHiddenReaderAndEscCloses) {
  TFormM form;
  std::string text;
  for (int i = 0; i < 40; ++i)
    text += "Тогда Иван взял лазер. Он видел Ивана и робота.\r\nИвану снился дракон.\r\n";
  form.Reader.OpenBytes(Utf8ToCp1251(text), TTextFileType::kPlain, false);
  form.Reader.FileName = "/books/test book.txt";
  form.HasDocument = true;
  form.Page->SetDocument(&form.Reader.Doc);
  form.Page->DocumentLoaded(false);
  form.show();
  QApplication::setActiveWindow(&form);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));

  bool readerHidden = false, closed = false;
  QString title, counts[4], list, button;
  // Reads the window once its scan has ended (a timer can fire inside the scan's message
  // processing; it then tries again later).
  auto whenDone = std::make_shared<std::function<void(TFormA*)>>();
  *whenDone = [&, whenDone](TFormA* a) {
    if (a->Scanning() || a->But1->text() != LangQ(154)) {
      QTimer::singleShot(10, a, [a, whenDone] { (*whenDone)(a); });
      return;
    }
    title = a->windowTitle();
    for (int i = 0; i < 4; ++i)
      counts[i] = a->findChild<QLabel*>(QStringLiteral("Lab1%1").arg(i + 1))->text();
    list = a->Memo1->toPlainText();
    button = a->But1->text();
    EXPECT_EQ(a->Bar[0]->maximum(), 80);
    EXPECT_EQ(a->Bar[0]->value(), 80);
    EXPECT_EQ(a->Bar[1]->value(), 40);
    QTest::keyClick(a, Qt::Key_Escape);
    closed = !a->isVisible();
  };
  OnModal(&form, [&](QWidget* w) {
    auto* a = qobject_cast<TFormA*>(w);
    ASSERT_NE(a, nullptr);
    readerHidden = !form.isVisible();
    (*whenDone)(a);
  });
  QTest::keyClick(&form, Qt::Key_A, Qt::AltModifier);
  EXPECT_TRUE(readerHidden);
  EXPECT_TRUE(closed);
  EXPECT_TRUE(form.isVisible());  // shown again, still running
  EXPECT_EQ(title, QStringLiteral("Content analysis - test book.txt"));
  // Each pair of lines: "лазер" and "робот" (science fiction), "дракон" (fantasy).
  EXPECT_EQ(counts[0], QStringLiteral("80"));
  EXPECT_EQ(counts[1], QStringLiteral("40"));
  EXPECT_EQ(counts[2], QStringLiteral("0"));
  EXPECT_EQ(counts[3], QStringLiteral("0"));
  EXPECT_EQ(button, QStringLiteral("Close"));
  // "Иван" and "Ивана" are one name; "Тогда", "Он" and "Ивану" stand at sentence starts.
  EXPECT_TRUE(list.startsWith(QStringLiteral("Names by frequency:"))) << list.toStdString();
  EXPECT_TRUE(list.contains(QStringLiteral("( frequency >10 )\n Иван..80"))) << list.toStdString();
  form.close();
}

// The plug-in runs the reader modally: hiding it for the analysis must not end its loop.
TEST_F(AnalysisWindow, TheModalReaderKeepsRunningAfterTheAnalysis) {
  TFormM form;
  form.Reader.OpenBytes(Utf8ToCp1251("Лазер и робот.\r\nДракон.\r\n"), TTextFileType::kPlain, false);
  form.HasDocument = true;
  form.Page->SetDocument(&form.Reader.Doc);
  form.Page->DocumentLoaded(false);
  bool analysed = false, closedByTest = false;
  auto poll = std::make_shared<std::function<void()>>();
  *poll = [&, poll] {
    if (QApplication::activeModalWidget() != &form || !form.isVisible()) {
      QTimer::singleShot(10, *poll);
      return;
    }
    OnModal(&form, [&](QWidget* w) {
      auto* a = qobject_cast<TFormA*>(w);
      if (!a) return;
      analysed = true;
      QTimer::singleShot(200, a, [a] { QTest::keyClick(a, Qt::Key_Escape); });
    });
    QTest::keyClick(&form, Qt::Key_A, Qt::AltModifier);
    // Only a reader whose loop still runs gets this far.
    QTimer::singleShot(100, &form, [&] {
      closedByTest = true;
      form.close();
    });
  };
  QTimer::singleShot(10, *poll);
  form.exec();
  EXPECT_TRUE(analysed);
  EXPECT_TRUE(closedByTest);
}

TEST_F(AnalysisWindow, ExtendedOffHidesTheListAndShrinksOnMakesItAgain) {
  const TTextDoc doc = Doc("Тогда пришёл Иван с бластером.", 30);
  TFormA a(nullptr, doc, QStringLiteral("A"));
  a.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&a));
  QTRY_VERIFY(!a.Scanning() && a.Result().Counters[0] == 30);
  EXPECT_TRUE(a.Memo1->toPlainText().contains(QStringLiteral(" Иван")));
  const int tall = a.height();

  ClickBox(a.CheckBox1);
  EXPECT_FALSE(AnalysisExtended());
  EXPECT_FALSE(a.Memo1->isVisible());
  EXPECT_LT(a.height(), tall - 100);

  // Off, a new scan makes no list.
  a.Memo1->clear();
  a.Analyse();
  EXPECT_TRUE(a.Result().List.empty());
  EXPECT_EQ(a.Result().Counters[0], 30);

  ClickBox(a.CheckBox1);
  EXPECT_TRUE(AnalysisExtended());
  EXPECT_TRUE(a.Memo1->isVisible());
  QTRY_VERIFY(!a.Scanning() && a.Memo1->toPlainText().contains(QStringLiteral(" Иван")));
  EXPECT_GE(a.height(), tall - 5);
}

TEST_F(AnalysisWindow, StopKeepsTheCountersAndSkipsTheNames) {
  const TTextDoc doc = Doc("Пришёл Иван, и робот взял лазер. Дракон улетел к Марье.", 1000000);
  TFormA a(nullptr, doc, QStringLiteral("A"));
  a.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&a));
  bool clickedWhileScanning = false;
  QTimer::singleShot(30, &a, [&] {
    clickedWhileScanning = a.Scanning();
    QTest::mouseClick(a.But1, Qt::LeftButton);  // handled inside the scan's message processing
  });
  QTRY_VERIFY(clickedWhileScanning && !a.Scanning());
  ASSERT_TRUE(a.Result().Stopped);
  const auto& c = a.Result().Counters;
  EXPECT_GT(c[0], 0);
  EXPECT_LT(c[0], 2000000);
  EXPECT_EQ(c[0], 2 * c[1]);
  EXPECT_EQ(a.findChild<QLabel*>(QStringLiteral("Lab11"))->text(), QString::number(c[0]));
  EXPECT_EQ(a.findChild<QProgressBar*>(QStringLiteral("ProgB2"))->value(), c[1]);
  EXPECT_TRUE(a.Result().List.empty());
  EXPECT_TRUE(a.Memo1->toPlainText().isEmpty());
  EXPECT_EQ(a.But1->text(), QStringLiteral("Close"));
  QTest::mouseClick(a.But1, Qt::LeftButton);
  EXPECT_FALSE(a.isVisible());
}

}  // namespace
