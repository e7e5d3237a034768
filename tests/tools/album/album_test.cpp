/*
 * Tests the album generator end to end and piece by piece: whole runs that write HTML pages,
 * thumbnails and picture copies, and the helpers for page navigation, framing, escaping, the
 * slideshow lists and page, the settings file and the folder checks. The AlbumFiles fixture resets
 * the picture types and creates a source folder and an output folder for each test. MakePicture
 * writes pattern pictures into the source folder, and TestSettings points the output at the album
 * folder and fills every slideshow label and delay. Tests read the written files back with
 * ReadText and compare them as raw text or as counts of marker strings.
 */
#include "tools/album/album.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "imaging/picture_io.h"
#include "imaging/picture_types.h"
#include "tests/common/test_pictures.h"
#include "tests/common/test_support.h"

namespace fs = std::filesystem;
using orvtest::TempDir;

namespace {

// Reads in binary mode so CR LF pairs reach the tests unchanged, which the line-ending checks
// depend on.
std::string ReadText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Counts matches that do not overlap, because each search resumes after the end of the last match:
// Count("aaaa", "aa") is 2, not 3.
size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos + what.size())) ++n;
  return n;
}

// Casting each byte to unsigned char keeps bytes above 127, such as UTF-8 bytes, out of the
// negative range that tolower does not accept. This lets the markup checks ignore case.
std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// A picture file of w × h in `folder`; JPEG when the name says so, else BMP.
std::string MakePicture(const fs::path& folder, const std::string& name, int w, int h) {
  TPixelBuffer p = orvtest::MakePatternPicture(w, h);
  const fs::path path = folder / name;
  // Only a name longer than four characters that ends in ".jpg" counts as JPEG, so "p1.jpg" is
  // saved as JPEG and "p2.bmp" as BMP.
  const bool jpeg = name.size() > 4 && name.substr(name.size() - 4) == ".jpg";
  // SavePicture returns 0 on success, and the file name is streamed into the failure message. The
  // path is returned even when saving failed.
  EXPECT_EQ(SavePicture(path.string(), p, jpeg ? kJpegSaveType : kBmpSaveType, false), 0) << name;
  FreePixelBuffer(p);
  return path.string();
}

// Labels are set by index, and the tests rely on that order: 0 is the slide show link, 1 is Play
// and 8 is Random. Delay k gets the label "k+1 s" and k+1 seconds in milliseconds, so entry 0 is
// "1 s" with 1000.
TAlbumSettings TestSettings(const fs::path& out) {
  TAlbumSettings s;
  s.Folder = out.string();
  const char* labels[] = {
      "Slide show", "Play", "Stop", "Back", "Delay:", "Order:", "Forward", "Backward", "Random"};
  for (int k = 0; k < kAlbumSlideLabels; ++k) s.SlideLabels[k] = labels[k];
  for (int k = 0; k < kAlbumDelayEntries; ++k) s.Delays[k] = {std::to_string(k + 1) + " s", 1000 * (k + 1)};
  return s;
}

class AlbumFiles : public ::testing::Test {
 protected:
  // Resetting the picture types first stops the registrations left by an earlier test from
  // changing how pictures are saved or loaded.
  void SetUp() override {
    ResetPictureTypes();
    fs::create_directories(src_.path());
    fs::create_directories(out_.path());
  }
  // src_ holds the input pictures and out_ is the album folder that the settings point at.
  TempDir src_, out_;
};

}  // namespace

// Seven pictures at three across and two down fill one page of six and put the seventh on a second
// page. That is two pages, rounded up from 7 / 6.
TEST_F(AlbumFiles, SevenPicturesAtThreeByTwoMakeTwoPagesWithThumbnailsAndCopies) {
  TAlbumRun run;
  for (int i = 1; i <= 7; ++i)
    run.Pictures.push_back(
        MakePicture(src_.path(), "p" + std::to_string(i) + (i == 1 ? ".jpg" : ".bmp"), 300, 200));
  std::vector<int32_t> progress;
  // The callback gets the running count of finished pictures, once per picture.
  run.Progress = [&](int32_t done) { progress.push_back(done); };
  const TAlbumSettings s = TestSettings(out_.path());
  const TAlbumResult r = GenerateAlbum(s, run);
  ASSERT_TRUE(r.Ok) << r.FailedFile;
  EXPECT_EQ(r.Pages, 2);
  EXPECT_EQ(progress, (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7}));
  // Pages are named page_NNN.htm with three-digit numbers.
  const std::string p1 = ReadText(out_ / "page_001.htm"), p2 = ReadText(out_ / "page_002.htm");
  EXPECT_EQ(Count(p1, "<IMG SRC="), 6u);
  EXPECT_EQ(Count(p2, "<IMG SRC="), 1u);
  EXPECT_FALSE(fs::exists(out_ / "page_003.htm"));
  // Two rows on page 1: the first is followed by the spacer row, the second (the R-th) is not.
  EXPECT_EQ(Count(p1, "<TR VALIGN=BOTTOM>"), 2u);
  EXPECT_EQ(Count(p1, "</TR><TR><TD><BR></TD></TR>"), 1u);
  // Thumbnails (JPEG, 128 × 85 framed in 3D to 134 × 91; the texts not shown go into the alt
  // text) and copies of the pictures.
  EXPECT_NE(p1.find("<A HREF=\"p1.jpg\" target=\"_blank\"><IMG SRC=\"TN_p1.jpg\" ALT=\"300x200\r\n"),
            std::string::npos)
      << p1;
  // The file size in KB ends the alt text, after the picture size. The width and height attributes
  // give the framed thumbnail size, and the caption repeats the file name.
  EXPECT_NE(p1.find("&nbsp;KB\" width=\"134\" height=\"91\"><BR>p1.jpg</A></TD>"), std::string::npos);
  // p1 is the only JPEG, so this checks that each copy keeps its source format while every
  // thumbnail is JPEG.
  for (int i = 1; i <= 7; ++i) {
    const std::string stem = "p" + std::to_string(i);
    EXPECT_TRUE(fs::exists(out_ / ("TN_" + stem + ".jpg"))) << stem;
    EXPECT_TRUE(fs::exists(out_ / (stem + (i == 1 ? ".jpg" : ".bmp")))) << stem;
  }
  // 300 × 200 scaled to width 128 gives a height of 128 · 200 / 300 ≈ 85. The frame then adds 6 to
  // each side length, and the loaded file must match the sizes written in the HTML.
  TPixelBuffer tn;
  ASSERT_TRUE(LoadPicture((out_ / "TN_p1.jpg").string(), tn));
  EXPECT_EQ(tn.Width, 134u);
  EXPECT_EQ(tn.Height, 91u);
  FreePixelBuffer(tn);
  // Every line ends with CR LF.
  EXPECT_EQ(Count(p1, "\n"), Count(p1, "\r\n"));
  // The last 24 bytes are the 22 characters of the three closing tags plus CR LF.
  EXPECT_EQ(p1.substr(p1.size() - 24), "</TABLE></BODY></HTML>\r\n");
}

// With 250 pages the numbers come in groups of 25. The group that holds the current page lists
// each page, and every other group becomes one "first-last" link to its first page.
TEST(AlbumNavigation, PageGroupsFollowThePageCount) {
  TAlbumSettings s;
  const std::string nav = NavigationText(s, 37, 250);
  // 26..50 listed with 37 in bold; the other groups as one link each.
  EXPECT_NE(nav.find("<B>Page:</B>&nbsp;&nbsp;<A HREF=\"page_001.htm\">1-25</A>&nbsp;"), std::string::npos)
      << nav;
  EXPECT_NE(nav.find("<A HREF=\"page_036.htm\">36</A>&nbsp;<B>37</B>&nbsp;<A HREF=\"page_038.htm\">38</A>"),
            std::string::npos);
  EXPECT_NE(nav.find("<A HREF=\"page_051.htm\">51-75</A>"), std::string::npos);
  EXPECT_NE(nav.find("<A HREF=\"page_226.htm\">226-250</A>"), std::string::npos);
  EXPECT_EQ(nav.find("page_052.htm"), std::string::npos);
  EXPECT_EQ(nav.find("page_025.htm"), std::string::npos);
  // Items: 1-25, 26, 27, 28, 29 -> the fifth is followed by a plain space.
  EXPECT_NE(nav.find(">29</A> <A HREF=\"page_030.htm\">"), std::string::npos);
  // Prev and Next link to the neighbouring pages and are separated by six non-breaking spaces.
  EXPECT_NE(nav.find("[ <A HREF=\"page_036.htm\">Prev</A> ]&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;[ <A "
                     "HREF=\"page_038.htm\">Next</A> ]"),
            std::string::npos);

  struct Case {
    int32_t pages, page;
    std::string present, absent;
  };
  // The group size follows the page count: 31 and 200 pages give groups of 10 and 25, 500 gives
  // 50, 1000 gives 100, and 30 pages or fewer list every page without groups.
  const Case cases[] = {
      {31, 1, "<A HREF=\"page_031.htm\">31</A>", "page_012.htm"},  // groups of 10; 31 is a one-page group
      {31, 15, "<A HREF=\"page_021.htm\">21-30</A>", "page_022.htm"},
      {30, 1, "<A HREF=\"page_030.htm\">30</A>", "-"},  // no groups
      {1000, 1, "<A HREF=\"page_901.htm\">901-1000</A>", "page_102.htm"},
      {500, 1, "<A HREF=\"page_451.htm\">451-500</A>", "page_452.htm"},
      {200, 1, "<A HREF=\"page_176.htm\">176-200</A>", "page_177.htm"},
  };
  for (const Case& c : cases) {
    const std::string text = NavigationText(s, c.page, c.pages);
    EXPECT_NE(text.find(c.present), std::string::npos) << c.pages << "/" << c.page << "\n" << text;
    // Only the number row, which ends before the first "</TD></TR><P>", is searched for the absent
    // text. This keeps the Prev and Next links from matching, and it lets "-" show that no range
    // link exists.
    const std::string numbers = text.substr(0, text.find("</TD></TR><P>"));
    EXPECT_EQ(numbers.find(c.absent), std::string::npos) << c.pages << "/" << c.page << "\n" << text;
  }
  // The first page has no previous page; an empty label gives nothing.
  EXPECT_NE(NavigationText(s, 1, 2).find("<TR><TD>[ Prev ]&nbsp;"), std::string::npos);
  s.NextLabel.clear();
  EXPECT_NE(NavigationText(s, 1, 2).find("<TR><TD>[ Prev ]</TD></TR>"), std::string::npos);
}

TEST(AlbumNavigation, SinglePageHasNoNavigationButTheTextBelow) {
  TAlbumSettings s;
  // One page gives no navigation row at all. Only the text below the pictures or a slideshow link
  // makes one.
  EXPECT_EQ(NavigationText(s, 1, 1), "");
  s.TextBelow = "Made  by me\n<b>";
  // In TextBelow a double space becomes two &nbsp;, a single space stays, a newline becomes <BR>
  // and angle brackets are escaped.
  EXPECT_EQ(NavigationText(s, 1, 1), "<TR><TD><BR><BR>Made&nbsp;&nbsp;by me<BR>&lt;b&gt;</TD></TR>\r\n");
  s.Slideshow = true;
  s.SlideLabels[0] = "Slide show";
  // The spaces of the slideshow link label become &nbsp;, and its row is placed before the text
  // row.
  EXPECT_EQ(NavigationText(s, 1, 1),
            "<TR><TD><BR> <A HREF=\"slidshow.htm\">Slide&nbsp;show</A>&nbsp;</TD></TR><P>\r\n"
            "<TR><TD><BR><BR>Made&nbsp;&nbsp;by me<BR>&lt;b&gt;</TD></TR>\r\n");
}

// Frame 1 and shadow 4 enlarge 100 × 75 to 106 × 81, which is 100 + 2·1 + 4 by 75 + 2·1 + 4. The
// frame is drawn into the thumbnail itself, so the style rule sets the IMG border to 0pt.
TEST_F(AlbumFiles, FramesIn3DModeAndBorderMode) {
  TAlbumRun run;
  run.Pictures.push_back(MakePicture(src_.path(), "a.bmp", 100, 75));
  TAlbumSettings s = TestSettings(out_.path());
  s.FrameWidth = 1;
  s.ShadowWidth = 4;
  s.ShadowContrast = 155;
  s.Colours[kColFrame] = 0x123456;
  // GenerateAlbum runs three times into the same output folder. Each page read after a run shows
  // only that run's settings.
  ASSERT_TRUE(GenerateAlbum(s, run).Ok);
  std::string page = ReadText(out_ / "page_001.htm");
  EXPECT_NE(page.find("width=\"106\" height=\"81\""), std::string::npos);
  EXPECT_NE(page.find("IMG{border-width:0pt;}"), std::string::npos);
  TPixelBuffer tn;
  ASSERT_TRUE(LoadPicture((out_ / "TN_a.jpg").string(), tn));
  EXPECT_EQ(tn.Width, 106u);
  EXPECT_EQ(tn.Height, 81u);
  FreePixelBuffer(tn);

  s.ShadowContrast = 0;  // border mode: the table leaves the border to the style rule
  ASSERT_TRUE(GenerateAlbum(s, run).Ok);
  page = ReadText(out_ / "page_001.htm");
  // In border mode the thumbnail keeps the picture size, and the frame colour appears in the rule
  // through HtmlColour.
  EXPECT_NE(page.find("width=\"100\" height=\"75\""), std::string::npos);
  EXPECT_NE(page.find("IMG{border-width:1pt;border-color:#123456;}"), std::string::npos);

  s.Method = 1;  // the image map draws the border itself and has no IMG style rule
  ASSERT_TRUE(GenerateAlbum(s, run).Ok);
  page = ReadText(out_ / "page_001.htm");
  EXPECT_EQ(page.find("IMG{"), std::string::npos);
  // With method 1 a page has one combined image, TN_pg001.jpg, and each picture gets a rectangle
  // in the map named navig.
  EXPECT_NE(
      page.find("<IMG SRC=\"TN_pg001.jpg\" width=\"106\" height=\"81\" border=\"0\" USEMAP=\"#navig\">"),
      std::string::npos)
      << page;
  EXPECT_NE(
      page.find("<AREA SHAPE=\"rect\" COORDS=\"0,0,106,81\" HREF=\"a.bmp\" ALT=\"a.bmp\" target=\"_blank\">"),
      std::string::npos);
}

// The arguments are frame width 1, shadow width 4, contrast 155, frame colour blue and background
// white. The frame grows the picture by 6 on each axis, as in the page tests, and the top byte of
// each pixel is masked off before comparing.
TEST(AlbumFrame, FrameThumbnailDrawsFrameAndShadowAroundThePicture) {
  TPixelBuffer thumb = orvtest::MakePatternPicture(100, 75), framed;
  ASSERT_TRUE(FrameThumbnail(thumb, 1, 4, 155, 0x0000FF, 0xFFFFFF, framed));
  EXPECT_EQ(framed.Width, 106u);
  EXPECT_EQ(framed.Height, 81u);
  EXPECT_EQ(PixelRow(framed, 0)[0] & 0xFFFFFF, 0x0000FFu);    // frame
  // The picture is copied unchanged at offset (frame width, frame width).
  EXPECT_EQ(PixelRow(framed, 1)[1], PixelRow(thumb, 0)[0]);   // picture at (B, B)
  // At the top right the shadow leaves a background pixel, because the shadow is drawn below and
  // to the right.
  EXPECT_EQ(PixelRow(framed, 0)[105] & 0xFFFFFF, 0xFFFFFFu);  // background right of the frame
  EXPECT_LT(PixelRow(framed, 80)[104] & 0xFF, 0xFFu);         // shadow below
  FreePixelBuffer(framed);
  FreePixelBuffer(thumb);
  TAlbumSettings s;
  TPixelBuffer sample;
  // The sample is 200 × 150 with the framed gradient centred: (200 − 160) / 2 = 20 and (150 − 110)
  // / 2 = 20.
  ASSERT_TRUE(FrameSample(s, 200, 150, sample));
  EXPECT_EQ(PixelRow(sample, 0)[0] & 0xFFFFFF, 0xFFFFFFu);
  // 154 x 104 framed to 160 x 110, centred: the frame's corner at (20, 20), the gradient inside.
  EXPECT_EQ(PixelRow(sample, 19)[19] & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(PixelRow(sample, 20)[20] & 0xFFFFFF, 0x000000u);
  EXPECT_EQ(PixelRow(sample, 21)[21] & 0xFFFFFF, 0xFFFFFFu);  // the gradient's white corner
  // (174, 124) is the gradient's last pixel, at 21 + 154 − 1 and 21 + 104 − 1, which is the corner
  // opposite the white one.
  EXPECT_NE(PixelRow(sample, 124)[174] & 0xFFFFFF, 0xFFFFFFu);
  FreePixelBuffer(sample);
}

TEST(AlbumEscapes, LinksAreFileUrlsAndEveryContextIsEscaped) {
  EXPECT_EQ(UrlForm("C:\\Photo\\a.jpg"), "file:///C:/Photo/a.jpg");
  EXPECT_EQ(UrlForm("/home/u/Photo/a.jpg"), "file:///home/u/Photo/a.jpg");
  // Relative names keep their slashes, but space, #, %, ?, the quote and angle brackets are
  // percent-encoded, and non-ASCII text is encoded byte by byte in UTF-8.
  EXPECT_EQ(UrlForm("a b#%?\".jpg"), "a%20b%23%25%3F%22.jpg");
  EXPECT_EQ(UrlForm("</script>.jpg"), "%3C/script%3E.jpg");
  EXPECT_EQ(UrlForm("ф.jpg"), "%D1%84.jpg");
  EXPECT_EQ(HtmlEscape("a\"onload=\"x&<>"), "a&quot;onload=&quot;x&amp;&lt;&gt;");
  // ScriptEscape writes "<" as \x3C so the text cannot end a script element, and it escapes
  // backslash, quote, CR and LF for a quoted JavaScript string.
  EXPECT_EQ(ScriptEscape("a\\b\"c</script>\r\n"), "a\\\\b\\\"c\\x3C/script>\\r\\n");
  EXPECT_EQ(HtmlColour(0x70B0FF), "#70B0FF");
  EXPECT_EQ(PageText("a  b   c\n<i>"), "a&nbsp;&nbsp;b&nbsp;&nbsp;&nbsp;c<BR>&lt;i&gt;");
}

// When pictures are not copied, the link is the file URL of the source path. The thumbnail is
// still written into the album folder under the source file's stem.
TEST_F(AlbumFiles, PicturesNotCopiedAreLinkedByFileUrl) {
  TAlbumRun run;
  run.Pictures.push_back(MakePicture(src_.path(), "a b.bmp", 40, 30));
  TAlbumSettings s = TestSettings(out_.path());
  s.CopyPictures = false;
  s.ShowName = false;
  ASSERT_TRUE(GenerateAlbum(s, run).Ok);
  const std::string page = ReadText(out_ / "page_001.htm");
  EXPECT_NE(page.find("<A HREF=\"" + UrlForm(run.Pictures[0]) + "\""), std::string::npos);
  EXPECT_EQ(UrlForm(run.Pictures[0]).rfind("file:///", 0), 0u);
  // The file name box is off: the full path goes into the alt text.
  EXPECT_NE(page.find("ALT=\"" + run.Pictures[0] + "\r\n40x30\r\n"), std::string::npos) << page;
  EXPECT_FALSE(fs::exists(out_ / "a b.bmp"));
  EXPECT_TRUE(fs::exists(out_ / "TN_a b.jpg"));
}

// BuildNameList removes the prefix and suffix that all names share. It writes each remaining entry
// as a two-digit count of characters shared with the entry before, followed by the rest. "10"
// shares "1" with "1" and becomes "010", and "2" shares nothing with "10" and becomes "002".
TEST(AlbumSlideshow, NameListSharesPrefixSuffixAndLeadingCharacters) {
  const std::string sep(1, fs::path::preferred_separator);
  // "/A" is made native so that UrlForm treats the name as absolute on the platform running the
  // test.
  const std::string a = fs::path("/A").make_preferred().string() + sep;
  std::vector<std::string> urls;
  for (const char* n : {"p1.jpg", "p10.jpg", "p2.jpg"}) urls.push_back(UrlForm(a + n));
  TNameList list = BuildNameList(urls);
  EXPECT_EQ(list.Prefix, "file:///A/p");
  EXPECT_EQ(list.Suffix, ".jpg");
  EXPECT_EQ(list.Entries, (std::vector<std::string>{"1", "010", "002"}));
  // The same names in the other system's form.
  urls.clear();
  for (const char* n : {"C:\\A\\p1.jpg", "C:\\A\\p10.jpg", "C:\\A\\p2.jpg"}) urls.push_back(UrlForm(n));
  list = BuildNameList(urls);
  EXPECT_EQ(list.Prefix, "file:///C:/A/p");
  EXPECT_EQ(list.Entries, (std::vector<std::string>{"1", "010", "002"}));

  // Every 64th entry starts a block and is written in full.
  std::vector<std::string> names;
  // Entries 0, 64 and 128 start blocks, so they carry no count: "000", "064" and "128". Entry 65
  // is "065" after "064", which shares two characters and gives "02" plus "5".
  for (int i = 0; i < 130; ++i) names.push_back("img" + std::to_string(1000 + i) + ".jpg");
  list = BuildNameList(names);
  EXPECT_EQ(list.Prefix, "img1");
  ASSERT_EQ(list.Entries.size(), 130u);
  EXPECT_EQ(list.Entries[0], "000");
  EXPECT_EQ(list.Entries[1], "021");  // "001" shares "00" with "000"
  EXPECT_EQ(list.Entries[64], "064");
  EXPECT_EQ(list.Entries[65], "025");
  EXPECT_EQ(list.Entries[128], "128");

  // One name: no prefix; shared counts stop at 99.
  list = BuildNameList({"only.jpg"});
  EXPECT_EQ(list.Prefix, "");
  EXPECT_EQ(list.Prefix + list.Entries[0] + list.Suffix, "only.jpg");
  const std::string longName(150, 'x');
  // The first characters differ, so there is no prefix. The third name shares 151 characters with
  // the second, and that count is written as 99.
  list = BuildNameList({"a" + longName + "1", "b" + longName + "2", "b" + longName + "3"});
  EXPECT_EQ(list.Entries[2].substr(0, 2), "99");
}

// Each Add appends ",width,height". Inside a block, a value equal to the one before it is written
// as 0.
TEST(AlbumSlideshow, SizeListZeroesRepeatsInsideBlocksAndBreaksLines) {
  TSizeList sizes;
  sizes.Add(640, 480);
  sizes.Add(640, 480);
  EXPECT_EQ(sizes.Text(), ",640,480,0,0");
  sizes.Clear();
  // Heights alternate between 480 and 481, so any zeros come from the width repeats. Picture 65
  // starts a new block.
  for (int i = 0; i < 65; ++i) sizes.Add(640, 480 + (i == 64 ? 0 : i % 2));
  // Picture 65 starts a block: written in full although its width equals the previous one.
  const std::string& t = sizes.Text();
  EXPECT_EQ(t.substr(t.size() - 8), ",640,480");
  size_t lineStart = 0;
  // Each line that ends in CR LF must be 101 to 114 characters long. The text after the last break
  // is not checked.
  for (size_t pos = t.find("\r\n"); pos != std::string::npos; pos = t.find("\r\n", lineStart)) {
    EXPECT_GT(pos - lineStart, 100u);
    EXPECT_LT(pos - lineStart, 115u);
    lineStart = pos + 2;
  }
  EXPECT_GT(Count(t, "\r\n"), 1u);
}

TEST(AlbumSlideshow, PageTextCarriesTheScriptButtonsAndLists) {
  TAlbumSettings s = TestSettings("/tmp");
  s.FastStep = 10;
  std::vector<std::string> links = {"p1.jpg", "p10.jpg", "p2.jpg", "p3.jpg"};
  // The prefix "p" opens the nm array, and the shared ".jpg" is appended by the script. A leading
  // 0 is put before the size list.
  std::string page = SlideshowPageText(s, links, ",10,20,0,0,0,0,0,0");
  EXPECT_NE(page.find("nm=new Array(\"p\",\"1\",\"010\",\"002\",\"003\");\r\n"), std::string::npos) << page;
  EXPECT_NE(page.find("sz=new Array(0,10,20,0,0,0,0,0,0);"), std::string::npos);
  // z is the number of links, and v is the first delay in milliseconds.
  EXPECT_NE(page.find("var i=1;d=1;j=0;v=1000;z=4;opx=0;opy=0;isAll=document.all!=null;"), std::string::npos);
  // No album title: the title line starts with j.
  EXPECT_NE(page.find("\r\ndocument.title=j+\"/4\";s=nm[0]+op+\".jpg\";\r\n"), std::string::npos);
  // The fast buttons move by at most N, the keys by F.
  EXPECT_NE(page.find("name=\"mn2\" value=\"&lt;&lt; -4\" OnClick=\"AdCl(-4)\""), std::string::npos);
  EXPECT_NE(page.find("name=\"pl2\" value=\"+4 &gt;&gt;\" OnClick=\"AdCl(4)\""), std::string::npos);
  EXPECT_NE(
      page.find("case 33:AdCl(-10);break;case 34:AdCl(10);break;case 36:AdCl(-4);break;case 35:AdCl(4);}}"),
      std::string::npos);
  EXPECT_NE(page.find(" onload=\"ShIm(1)\" onresize=\"StSz()\" onkeyup=\"KeCl()\">"), std::string::npos);
  EXPECT_NE(page.find("<option value=\"1000\" selected>1 s</option>\r\n<option value=\"2000\">2 s</option>"),
            std::string::npos);
  EXPECT_NE(page.find("<option value=\"-1\">Backward</option>"), std::string::npos);
  EXPECT_EQ(Count(page, "<BODY"), 1u);
  EXPECT_EQ(page.substr(page.size() - 41), "</form></td></tr></TABLE></BODY></HTML>\r\n");

  s.Title = "Summer";
  s.FastStep = 1;
  for (TAlbumDelay& d : s.Delays) d.Label.clear();
  page = SlideshowPageText(s, links, "");
  // With a title the script places the title and a space before the counter.
  EXPECT_NE(page.find("document.title=\"Summer \"+j+\"/4\";"), std::string::npos);
  // A FastStep of 1 removes the fast buttons.
  EXPECT_EQ(page.find("mn2"), std::string::npos);
  EXPECT_EQ(page.find("seldl\""), std::string::npos);  // no delay has a label: no delay list
}

// Every combination of copied or linked pictures and method 0 or 1 must keep quotes, tags and
// script endings in file names, titles and labels from breaking out of their attribute, text or
// script string.
TEST_F(AlbumFiles, HostileNamesAndTextsCannotChangeThePages) {
  TAlbumRun run;
  // A "/" cannot be part of a file name here: "</script>.bmp" is a path, its file "script>.bmp".
  fs::create_directories(src_ / "<");
  const std::vector<std::string> hostile = {"a\"onload=\"x.bmp", "</script>.bmp", "b'&amp;<i>.bmp"};
  // All three hostile names are created in the source folder, the second inside the "<" subfolder.
  for (const std::string& name : hostile) run.Pictures.push_back(MakePicture(src_.path(), name, 40, 30));
  for (bool copy : {true, false}) {
    for (int method : {0, 1}) {
      TAlbumSettings s = TestSettings(out_.path());
      s.CopyPictures = copy;
      s.Method = method;
      s.Slideshow = true;
      s.ShowSize = true;
      s.Title = "T\"</TITLE></script><script>alert(1)</script>\\";
      s.TextAbove = "<script>alert(2)</script>";
      s.SlideLabels[1] = "P\"lay</script>";
      s.SlideLabels[0] = "<b>show";
      const TAlbumResult r = GenerateAlbum(s, run);
      ASSERT_TRUE(r.Ok) << r.FailedFile;
      for (const char* file : {"page_001.htm", "slidshow.htm"}) {
        const std::string text = ReadText(out_ / file);
        const std::string low = Lower(text);
        SCOPED_TRACE(std::string(file) + (copy ? " copied" : " linked") + " method " +
                     std::to_string(method));
        EXPECT_EQ(low.find("onload=\"x"), std::string::npos);
        EXPECT_EQ(low.find("<script>"), std::string::npos);
        EXPECT_EQ(low.find("<i>"), std::string::npos);
        EXPECT_EQ(low.find("<b>show"), std::string::npos);
        // The slideshow page may contain only its own closing script tag, and the album page none.
        EXPECT_EQ(Count(low, "</script"), file == std::string("slidshow.htm") ? 1u : 0u);
        EXPECT_EQ(Count(low, "<title>"), 1u);
        EXPECT_EQ(Count(low, "</title>"), 1u);
      }
      // Copies keep the hostile names. Only method 0 writes one thumbnail per picture, so the
      // named thumbnail is checked only there.
      if (copy) {
        for (const char* name : {"a\"onload=\"x.bmp", "script>.bmp", "b'&amp;<i>.bmp"}) {
          EXPECT_TRUE(fs::exists(out_ / name)) << name;
        }
        if (method == 0) {
          EXPECT_TRUE(fs::exists(out_ / "TN_a\"onload=\"x.jpg"));
        }
      }
      const std::string slides = ReadText(out_ / "slidshow.htm");
      // In the slideshow script the title and the Play label are written through ScriptEscape.
      EXPECT_NE(slides.find("document.title=\"T\\\"\\x3C/TITLE>\\x3C/script>"), std::string::npos);
      EXPECT_NE(slides.find("Pl.value=\"P\\\"lay\\x3C/script>\""), std::string::npos);
    }
  }
}

// One picture per page means picture 2 is on page 2. A folder where its thumbnail should be
// written makes that write fail.
TEST_F(AlbumFiles, AThumbnailThatCannotBeWrittenStopsButKeepsWrittenPagesAndTheSlideshow) {
  TAlbumRun run;
  for (int i = 1; i <= 3; ++i)
    run.Pictures.push_back(MakePicture(src_.path(), "p" + std::to_string(i) + ".bmp", 40, 30));
  TAlbumSettings s = TestSettings(out_.path());
  s.Columns = 1;
  s.Rows = 1;
  s.Slideshow = true;
  fs::create_directories(out_ / "TN_p2.jpg");  // a folder where the second thumbnail goes
  const TAlbumResult r = GenerateAlbum(s, run);
  EXPECT_FALSE(r.Ok);
  // FailedFile names the full path that could not be written.
  EXPECT_EQ(r.FailedFile, (out_ / "TN_p2.jpg").string());
  EXPECT_TRUE(fs::exists(out_ / "page_001.htm"));
  // Page 2 is left without any picture, and the run stops before page 3.
  EXPECT_TRUE(fs::exists(out_ / "page_002.htm"));  // the page being written is closed
  EXPECT_EQ(ReadText(out_ / "page_002.htm").find("<IMG"), std::string::npos);
  EXPECT_FALSE(fs::exists(out_ / "page_003.htm"));
  EXPECT_TRUE(fs::exists(out_ / "slidshow.htm"));
}

// The settings text has one value per line, ends each line with CR LF, and writes the newlines
// inside a text as "|". Writing what was read gives the same text again.
TEST(AlbumSettingsFile, RoundTripAndTolerantReading) {
  TAlbumSettings s;
  s.Folder = "/tmp/album";
  s.CopyPictures = false;
  s.Slideshow = true;
  s.ThumbWidth = 200;
  s.Columns = 5;
  s.Title = "Title";
  s.TextAbove = "line 1\nline 2";
  s.Colours[kColFrame] = 0xABCDEF;
  s.Method = 1;
  s.Source = 1;
  s.FrameWidth = 3;
  s.ShadowWidth = 0;
  s.ShadowContrast = 100;
  s.SlideLabels[8] = "Random";
  s.Delays[9] = {"long", 123456};
  const std::string text = AlbumSettingsText(s);
  EXPECT_EQ(text.substr(0, 17), "1\r\n38\r\n5\r\n200\r\n96");
  EXPECT_NE(text.find("line 1|line 2\r\n"), std::string::npos);
  EXPECT_NE(text.find("\r\n3\r\n5\r\n30\r\n155\r\n0\r\n0\r\n"), std::string::npos);  // track bar positions
  TAlbumSettings back;
  ASSERT_TRUE(ReadAlbumSettingsText(text, back));
  EXPECT_EQ(AlbumSettingsText(back), text);

  // More lines than the window has are skipped; a file that ends early keeps the rest.
  std::string longer =
      "1\n4\n7\n100\n90\n2\n3\n4\n999\n999\n6\n1\n2\n3\n4\n5\n6\n5\n/x\nT\nP\nQ\nR\n2\na|b\n\n3\n1\n0\n9\n";
  TAlbumSettings r;
  r.SlideLabels[3] = "kept";
  ASSERT_TRUE(ReadAlbumSettingsText(longer, r));
  EXPECT_FALSE(r.CopyPictures);
  EXPECT_TRUE(r.ShowName);
  EXPECT_EQ(r.ThumbWidth, 100);
  EXPECT_EQ(r.FastStep, 4);  // the two lines beyond the five spin boxes are skipped
  EXPECT_EQ(r.Colours[kColFrame], 6u);
  EXPECT_EQ(r.Folder, "/x");
  EXPECT_EQ(r.TextAbove, "a\nb");
  EXPECT_EQ(r.Source, 1);
  EXPECT_EQ(r.Method, 0);
  EXPECT_EQ(r.SlideLabels[3], "kept");
  EXPECT_EQ(r.FrameWidth, 1);

  // Out-of-range values come into range; text that is no settings file is refused.
  TAlbumSettings c;
  // Values are clamped to their ranges: a thumbnail width of 1 rises to 16, a height of 100000
  // falls to 384, columns 0 and rows −5 rise to 1, and a fast step of 5000 falls to 1000.
  ASSERT_TRUE(ReadAlbumSettingsText("1\r\n0\r\n5\r\n1\r\n100000\r\n0\r\n-5\r\n5000\r\n", c));
  EXPECT_EQ(c.ThumbWidth, 16);
  EXPECT_EQ(c.ThumbHeight, 384);
  EXPECT_EQ(c.Columns, 1);
  EXPECT_EQ(c.Rows, 1);
  EXPECT_EQ(c.FastStep, 1000);
  // Empty text, a first line that is not a number or is negative, and a later line that is not a
  // number each make reading fail.
  for (const char* bad : {"", "x\r\n", "1\r\nz\r\n", "-1\r\n3\r\n"}) {
    TAlbumSettings d;
    EXPECT_FALSE(ReadAlbumSettingsText(bad, d)) << bad;
  }

  TempDir dir;
  const std::string path = (dir / "a.hap").string();
  ASSERT_TRUE(SaveAlbumSettings(path, s));
  TAlbumSettings loaded;
  ASSERT_TRUE(LoadAlbumSettings(path, loaded));
  EXPECT_EQ(AlbumSettingsText(loaded), text);
  // Loading a file that does not exist returns false.
  EXPECT_FALSE(LoadAlbumSettings((dir / "missing.hap").string(), loaded));
}

TEST(AlbumFolder, FolderStates) {
  TempDir dir;
  EXPECT_EQ(AlbumFolderState(dir.path().string()), TFolderState::Usable);
  EXPECT_EQ(AlbumFolderState((dir / "none").string()), TFolderState::Missing);
  orvtest::WriteBytes(dir / "file", {1});
  // A path that is a regular file is reported as Unlistable, not Missing.
  EXPECT_EQ(AlbumFolderState((dir / "file").string()), TFolderState::Unlistable);
  // The page count is the picture count divided by columns times rows, rounded up, so 7 pictures
  // at 3 × 2 give 2 pages and 0 pictures give 0.
  EXPECT_EQ(AlbumPageCount(7, 3, 2), 2);
  EXPECT_EQ(AlbumPageCount(0, 3, 2), 0);
  EXPECT_EQ(PageFileName(37), "page_037.htm");
  // Numbers below 1000 are padded to three digits, and wider numbers are written in full.
  EXPECT_EQ(PageFileName(1000), "page_1000.htm");
}
