// Save as through the reader window offscreen: the dialog offers every save type in order, and
// the HTML and GIF types chosen through the dialog write their files; a tall GIF is asked about
// first.
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <filesystem>

#include "platform/registry.h"
#include "services/language.h"
#include "tests/common/test_support.h"
#include "tests/common/when_modal.h"
#include "textreader/code_pages.h"
#include "textreader/ui/page_view.h"
#include "textreader/ui/reader_window.h"

namespace {

namespace fs = std::filesystem;

void EnsureApp() {
  if (QCoreApplication::instance() != nullptr) return;
  static int argc = 1;
  static char name[] = "textreader_reader_exports_widgettest";
  static char* argv[] = {name, nullptr};
  new QApplication(argc, argv);
}

struct TGifFacts {
  int Width = 0, Height = 0, Colours = 0, Used = 0;
};

bool ReadGif(const fs::path& path, TGifFacts& facts) {
  int error = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
  if (!gif) return false;
  const bool ok = DGifSlurp(gif) == GIF_OK && gif->ImageCount == 1 && gif->SColorMap;
  if (ok) {
    facts.Width = gif->SWidth;
    facts.Height = gif->SHeight;
    facts.Colours = gif->SColorMap->ColorCount;
    std::vector<bool> used(256, false);
    const SavedImage& image = gif->SavedImages[0];
    for (int i = 0; i < image.ImageDesc.Width * image.ImageDesc.Height; ++i) used[image.RasterBits[i]] = true;
    facts.Used = static_cast<int>(std::count(used.begin(), used.end(), true));
  }
  DGifCloseFile(gif, &error);
  return ok;
}

class ReaderExports : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureApp();
    platform::Registry::SetRootForTesting(QString::fromStdString(registry_.path().string()));
    LanguageTable().Clear();
  }
  void TearDown() override { platform::Registry::SetRootForTesting(QString()); }

  // Opens `utf8` in the form, shows it and runs Save as (Alt+S), choosing the first filter entry
  // whose patterns hold `pattern` and the name `target`. Returns the filter entries offered.
  QStringList SaveAs(TFormM& form, const std::string& utf8, const QString& pattern, const fs::path& target) {
    form.Reader.OpenBytes(Utf8ToCp1251(utf8), TTextFileType::kPlain, false);
    form.Reader.FileName = (files_ / "Book.txt").string();
    form.HasDocument = true;
    form.Page->SetDocument(&form.Reader.Doc);
    form.Page->DocumentLoaded(false);
    QStringList entries;
    form.SaveDialog = [&](const QString& filter, int& entry) {
      const QStringList parts = filter.split('|');
      for (qsizetype i = 0; i + 1 < parts.size(); i += 2) entries << parts[i + 1];
      for (qsizetype i = 0; i < entries.size() && entry == 0; ++i)
        if (entries[i].contains(pattern)) entry = static_cast<int>(i) + 1;
      return QString::fromStdString(target.string());
    };
    form.show();
    QApplication::setActiveWindow(&form);
    EXPECT_TRUE(QTest::qWaitForWindowActive(&form));
    QTest::keyClick(&form, Qt::Key_S, Qt::AltModifier);
    return entries;
  }

  orvtest::TempDir registry_;
  orvtest::TempDir files_;
};

TEST_F(ReaderExports, SaveAsOffersEveryTypeAndWritesHtml) {
  TFormM form;
  const QStringList entries =
      SaveAs(form, "     Глава 1\r\n     Текст & ссылка www.example.com/a.htm\r\nи с_л_о_в_о.", "*.htm",
             files_ / "page");
  const QStringList expected = {"*.txt",        "*.txt", "*.txt",   "*.htm;*.html",
                                "*.htm;*.html", "*.pdf", "*.lztxt", "*.gif"};
  EXPECT_EQ(entries, expected);
  // A new name without extension gets ".htm".
  const std::vector<uint8_t> bytes = orvtest::ReadBytes(files_ / "page.htm");
  std::string html = Cp1251ToUtf8(std::string(bytes.begin(), bytes.end()));
  EXPECT_NE(html.find("</BODY></HTML>\r\n"), std::string::npos);
  // Long paragraphs are cut into output lines at spaces.
  for (size_t at = html.find("\r\n"); at != std::string::npos; at = html.find("\r\n", at))
    html.replace(at, 2, " ");
  EXPECT_EQ(html.rfind("<HTML><HEAD>", 0), 0u);
  EXPECT_NE(html.find("<TITLE>Book</TITLE>"), std::string::npos);
  EXPECT_NE(html.find("<H4>Глава 1</H4>"), std::string::npos);
  EXPECT_NE(html.find("<P>Текст &amp; ссылка <A href=\"http://www.example.com/a.htm\" target=\"_blank\">"
                      "http://www.example.com/a.htm</A> и <b><i>слово</i></b>."),
            std::string::npos)
      << html;
  form.close();
}

TEST_F(ReaderExports, GifOfTheLinesAndTheQuestionForTallPictures) {
  TFormM form;
  SaveAs(form, "Первая строка\r\n\r\n\tвторая строка, длиннее первой", "*.gif", files_ / "lines");
  TGifFacts gif;
  ASSERT_TRUE(ReadGif(files_ / "lines.gif", gif));
  const int row = form.Page->RowHeight();
  EXPECT_GT(gif.Width, 5);
  EXPECT_LE(gif.Width, 2000);
  EXPECT_GT(gif.Height, row);  // the first and last lines hold ink: little is cropped
  EXPECT_LE(gif.Height, 3 * row + 2);
  EXPECT_LE(gif.Colours, 32);
  EXPECT_GE(gif.Used, 2);  // background and ink

  // More than 1500 pixels of lines: the question comes first, and No writes nothing.
  std::string tall;
  for (int i = 0; i < 1600 / row + 2; ++i) tall += "line " + std::to_string(i) + "\r\n";
  for (auto [answer, written] : {std::pair{QMessageBox::No, false}, std::pair{QMessageBox::Yes, true}}) {
    bool asked = false;
    orvtest::WhenModal([&, answer = answer](QWidget* window) {
      asked = true;
      auto* box = qobject_cast<QMessageBox*>(window);
      ASSERT_NE(box, nullptr);
      QTest::mouseClick(box->button(answer), Qt::LeftButton);
    });
    SaveAs(form, tall, "*.gif", files_ / "tall.gif");
    EXPECT_TRUE(asked) << (answer == QMessageBox::Yes);
    EXPECT_EQ(fs::exists(files_ / "tall.gif"), written);
  }
  form.close();
}

}  // namespace
