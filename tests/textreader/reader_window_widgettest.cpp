// The reader window offscreen: its settings value (defaults, refusal of a newer version, writing
// back on close), Save as in another code page through Alt+S, the two sample books decoded, the
// title, and the scheme limit.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QTest>
#include <QTimer>
#include <filesystem>

#include "platform/registry.h"
#include "services/language.h"
#include "tests/common/test_support.h"
#include "textreader/code_pages.h"
#include "textreader/reader_config.h"
#include "textreader/ui/page_view.h"
#include "textreader/ui/reader_window.h"

namespace {

namespace fs = std::filesystem;

// Creates the QApplication only when none exists, since Qt allows one per process and the tests
// share it; argc and argv are static because QApplication keeps referring to them for its whole
// life.
void EnsureApp() {
  if (QCoreApplication::instance() != nullptr) return;
  static int argc = 1;
  static char name[] = "textreader_reader_window_widgettest";
  static char* argv[] = {name, nullptr};
  new QApplication(argc, argv);
}

// Reads the reader's settings value from the test registry root; an empty result means nothing has
// been written there yet.
std::vector<uint8_t> StoredConfig() {
  std::vector<uint8_t> bytes;
  platform::Registry::Current().ReadBinary(kReaderKey, kReaderConfigValue, bytes);
  return bytes;
}

// Reads the first four bytes as a little-endian number, or 0 if there are fewer than four.
// Example: bytes 01 02 03 04 give 0x04030201. b[3] is widened to uint32_t before the 24-bit shift
// so a high byte does not land in the sign bit of int.
uint32_t Version(const std::vector<uint8_t>& b) {
  return b.size() < 4 ? 0 : b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24);
}

// Converts a Windows-1251 document line to a QString so it can be compared with UTF-8 literals.
QString Line(const TFormM& form, size_t n) {
  const std::u16string u = Cp1251ToUnicode(form.Reader.Doc.Line(n));
  return QString::fromUtf16(u.data(), static_cast<qsizetype>(u.size()));
}

class ReaderWindow : public ::testing::Test {
 protected:
  // Each test gets its own empty temporary registry root, so no stored settings carry over, and
  // any language table loaded earlier is cleared.
  void SetUp() override {
    EnsureApp();
    platform::Registry::SetRootForTesting(QString::fromStdString(registry_.path().string()));
    LanguageTable().Clear();
  }
  // An empty root ends the redirection before the temporary directory is deleted.
  void TearDown() override { platform::Registry::SetRootForTesting(QString()); }
  orvtest::TempDir registry_;
  orvtest::TempDir files_;
};

TEST_F(ReaderWindow, WithoutConfigTenDefaultSchemesAreWrittenBackOnClose) {
  ASSERT_TRUE(StoredConfig().empty());
  {
    TFormM form;
    EXPECT_EQ(form.Config.Schemes.size(), 10u);
    EXPECT_TRUE(form.Config.Bookmarks.empty());
    form.show();
    // The first activation applies scheme 1: Courier New 10 pt on white.
    EXPECT_EQ(form.Page->PageFont().pointSize(), 10);
    EXPECT_EQ(form.Page->Background(), QColor(255, 255, 255));
    form.close();
  }
  // Only closing the form writes the settings; they decode back to the same 10 schemes.
  const std::vector<uint8_t> stored = StoredConfig();
  EXPECT_EQ(Version(stored), 20020201u);
  EXPECT_EQ(DecodeReaderConfig(stored).Schemes.size(), 10u);
}

TEST_F(ReaderWindow, EscClosesLikeTheCloseButtonAndWritesTheSettings) {
  ASSERT_TRUE(StoredConfig().empty());
  TFormM form;
  form.show();
  // Escape must hide the form and write the settings exactly as closing does.
  QTest::keyClick(&form, Qt::Key_Escape);
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(Version(StoredConfig()), 20020201u);
}

TEST_F(ReaderWindow, NewerConfigIsIgnoredAndOverwritten) {
  std::vector<uint8_t> newer = DefaultConfigResource();

  const uint32_t v = 20020202;
  // Writes the version little-endian over the first four bytes, one above the version the reader
  // writes, so the stored value reads as newer.
  for (int i = 0; i < 4; ++i) newer[static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
  platform::Registry::Current().WriteBinary(kReaderKey, kReaderConfigValue, newer);
  {
    TFormM form;
    // The newer value is not loaded at all: the form starts with no schemes, not even the
    // defaults.
    EXPECT_TRUE(form.Config.Schemes.empty());
    form.show();
    form.close();
  }
  const std::vector<uint8_t> stored = StoredConfig();
  EXPECT_EQ(Version(stored), 20020201u);
  EXPECT_EQ(stored.size(), 12u);  // version, no schemes, no bookmarks
}

TEST_F(ReaderWindow, SaveAsDosWritesCp866AndKeepsTheDocumentInWindows1251) {
  TFormM form;
  const std::string cp1251 = "\xcf\xf0\xe8\xe2\xe5\xf2\r\n\xec\xe8\xf0";  // "Привет", "мир"
  form.Reader.OpenBytes(cp1251, TTextFileType::kPlain, false);
  form.HasDocument = true;
  const fs::path target = files_ / "out866";
  int offered = 0;
  // The file dialog is replaced by a lambda that picks type 2 and returns the target path; offered
  // counts how often Save as asks.
  form.SaveDialog = [&](const QString&, int& type) {
    ++offered;
    type = 2;  // DOS text
    return QString::fromStdString(target.string());
  };
  form.show();
  QApplication::setActiveWindow(&form);
  // Alt+S goes to the active window, so the test waits until the form is active before sending it.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  QTest::keyClick(&form, Qt::Key_S, Qt::AltModifier);
  EXPECT_EQ(offered, 1);
  // A new name without extension gets ".txt".
  const std::vector<uint8_t> written = orvtest::ReadBytes(target.string() + ".txt");
  // The \r\n line break is written unchanged in the DOS file.
  const std::vector<uint8_t> expected = {0x8F, 0xE0, 0xA8, 0xA2, 0xA5, 0xE2, '\r', '\n', 0xAC, 0xA8, 0xE0};
  EXPECT_EQ(written, expected);
  // Only the written copy is converted; the document's bytes and its code page stay Windows-1251.
  EXPECT_EQ(form.Reader.Doc.Line(1), "\xcf\xf0\xe8\xe2\xe5\xf2");
  EXPECT_EQ(form.Reader.CodePage, kCpWindows1251);
  form.close();
}

TEST_F(ReaderWindow, SampleBooksAreDecodedAndTitled) {
  struct Case {
    const char* file;
    int page;
    const char* first;
  } cases[] = {{"mayak_cp1251.txt", kCpWindows1251, "Осенний маяк"},
               {"pismo_koi8r.txt", kCpKoi8r, "Письмо из деревни"}};
  for (const Case& c : cases) {
    TFormM form;
    const QString path = QStringLiteral(ORV_SOURCE_DIR "/samples/") + c.file;
    ASSERT_TRUE(form.OpenFile(path, false)) << c.file;
    EXPECT_EQ(form.Reader.CodePage, c.page) << c.file;
    EXPECT_EQ(Line(form, 1), QString::fromUtf8(c.first));
    // The title holds the fixed prefix and the bare file name, with no directory, and ends with a
    // percent sign.
    EXPECT_TRUE(form.windowTitle().startsWith(QStringLiteral("ORV Text -  ") + c.file))
        << form.windowTitle().toStdString();
    EXPECT_TRUE(form.windowTitle().endsWith('%'));
  }
}

TEST_F(ReaderWindow, KeysForExpandedModeSelectionAndMail) {
  TFormM form;
  form.Reader.OpenBytes("first\r\nsecond", TTextFileType::kPlain, false);
  form.Reader.FileName = "/books/two.txt";
  form.HasDocument = true;
  form.Page->DocumentLoaded(false);
  QString url;
  form.OpenUrl = [&](const QString& u) {
    url = u;
    return true;
  };
  form.show();
  QApplication::setActiveWindow(&form);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  QTest::keyClick(&form, Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(form.Page->SelectionFirst(), 1);
  EXPECT_EQ(form.Page->SelectionLast(), 2);
  form.Mail1->trigger();
  // The subject is the file name without its directory, and the body is the selected lines, each
  // ending in %0D%0A, the percent-encoded \r\n.
  EXPECT_EQ(url, QStringLiteral("mailto:?subject=two.txt&body=first%0D%0Asecond%0D%0A"));
  QTest::keyClick(&form, Qt::Key_Return, Qt::AltModifier);
  EXPECT_TRUE(form.Expanded());
  EXPECT_TRUE(form.Page->BottomPanel()->isHidden());
  form.activateWindow();
  // The form is made active again so the second Alt+Return reaches it and switches expanded mode
  // back off.
  QApplication::setActiveWindow(&form);
  QTest::keyClick(&form, Qt::Key_Return, Qt::AltModifier);
  EXPECT_FALSE(form.Expanded());
  EXPECT_FALSE(form.Page->BottomPanel()->isHidden());
  // Ctrl+Alt+. steps the backdrop style 0, 1, 2 and round again; Ctrl+Alt+, goes back.
  const int start = form.BackdropStyle();
  QTest::keyClick(&form, Qt::Key_Period, Qt::ControlModifier | Qt::AltModifier);
  // The step wraps around, so from style 2 the next one is 0.
  EXPECT_EQ(form.BackdropStyle(), (start + 1) % 3);
  QTest::keyClick(&form, Qt::Key_Comma, Qt::ControlModifier | Qt::AltModifier);
  EXPECT_EQ(form.BackdropStyle(), start);
  form.close();
}

TEST_F(ReaderWindow, BlankStartAndSchemeLimit) {
  TFormM form;
  // A blank start is a single line of 80 spaces, titled with 100%.
  form.StartBlank();
  ASSERT_EQ(form.Reader.Doc.Count(), 1u);
  EXPECT_EQ(form.Reader.Doc.Line(1), std::string(80, ' '));
  EXPECT_EQ(form.windowTitle(), QStringLiteral("ORV Text   100%"));
  // Filling the list to kMaxSchemes makes the next add command hit the limit.
  form.Config.Schemes.assign(kMaxSchemes, TScheme{});
  form.SchemeCommand(1);  // the 51st is refused (with a beep) before any dialog opens
  EXPECT_EQ(form.Config.Schemes.size(), kMaxSchemes);
}

}  // namespace

TEST_F(ReaderWindow, ExpandedModeKeepsAModallyRunReaderOpen) {
  // The plug-in runs the reader with exec(): switching to and from the expanded form must not end
  // that loop.
  TFormM form;
  form.Reader.OpenBytes("first\r\nsecond", TTextFileType::kPlain, false);
  form.HasDocument = true;
  form.Page->DocumentLoaded(false);
  bool expandedWhileRunning = false, restoredWhileRunning = false, closedByTest = false;
  // Each step is queued on a 50 ms timer owned by the form, so it runs inside the exec() loop
  // below; the nesting keeps the order expand and check, restore and check, then close.
  QTimer::singleShot(50, &form, [&] {
    QApplication::setActiveWindow(&form);
    QTest::keyClick(&form, Qt::Key_Return, Qt::AltModifier);
    QTimer::singleShot(50, &form, [&] {
      expandedWhileRunning = form.Expanded() && form.isVisible();
      QApplication::setActiveWindow(&form);
      QTest::keyClick(&form, Qt::Key_Return, Qt::AltModifier);
      QTimer::singleShot(50, &form, [&] {
        restoredWhileRunning = !form.Expanded() && form.isVisible();
        closedByTest = true;
        form.close();
      });
    });
  });
  // exec() returns only when the form closes; closedByTest shows that happened in the last step
  // and not during a mode switch.
  form.exec();
  EXPECT_TRUE(closedByTest);
  EXPECT_TRUE(expandedWhileRunning);
  EXPECT_TRUE(restoredWhileRunning);
}
