/*
 * Checks the plug-in table end to end: the version handshake, lookup by file name, the fifty-entry
 * limit, run-extension parsing, and what RegisterPlugins builds from the table, namely dialog
 * filters, image and save types, menu items and extension claims. Fake plug-ins are plain
 * functions placed in dllrec records and added with AddPlugin before RegisterPlugins. Plug-ins are
 * numbered from 1 in the order they were added, and 0 means none or a built-in. The table and the
 * language strings are global, so the fixture clears them before every test.
 */
#include "plugins/plugin_table.h"

#include <gtest/gtest.h>

#include <cstring>

#include "browser/file_kinds.h"
#include "imaging/picture_types.h"
#include "services/language.h"

namespace {

// Two fake plug-ins built from plain functions, as the loader would bind them.
uint32_t g_answer = ORV_PLUGIN_ACCEPT;
// Gives the code held in g_answer only when the host passes ORV_HOST_VERSION in *version, and 0
// otherwise, so a test can change g_answer to make the handshake fail; it always claims file
// opening and a menu command.
void GoodGetInfo(unsigned char* name, uint32_t* version, uint32_t* caps) {
  OrvPutShortCString(name, "Fake A");
  *version = *version == ORV_HOST_VERSION ? g_answer : 0;
  *caps = ORV_CAP_OPENS_FILES | ORV_CAP_MENU_COMMAND;
}
// Pairs of extension and description separated by '|'; the lower-case "txt" and the mixed-case
// "Log" let the tests show that matching ignores case.
void InRunA(unsigned char* out) { OrvPutShortCString(out, "txt|Text A|Log|Log A"); }
// Also claims TXT, so two plug-ins compete for .txt files; the trailing '|' leaves an empty last
// field.
void InRunB(unsigned char* out) { OrvPutShortCString(out, "TXT|Text B|"); }
// An empty list, so this plug-in opens no extensions.
void InRunEmpty(unsigned char* out) { out[0] = 0; }
void Openmod() {}
int g_menuItems = 0;
// Counts calls so a test can see how many plug-ins were given a menu entry.
void AddMenuItem(void*, int, const OrvBitmap*) { ++g_menuItems; }

// Accepts without checking the host version and declares only picture formats, so it gets no menu
// item.
void PictureGetInfo(unsigned char* name, uint32_t* version, uint32_t* caps) {
  OrvPutShortCString(name, "Formats");
  *version = ORV_PLUGIN_ACCEPT;
  *caps = ORV_CAP_PICTURE_FORMATS;
}
// Comma-and-space separated and in mixed case; the test expects them upper-cased as image type
// extensions.
void ReadExt(unsigned char* out) { OrvPutShortCString(out, "pcx, TGA"); }
// Indexes 1 and 2 give one filter per format, and index 3 gives the joined pattern list, which the
// test expects inside "All supported".
void OpenFilter(unsigned char* out, int32_t index, uint16_t* count) {
  *count = 2;
  const char* texts[] = {"", "PCX (*.pcx)|*.pcx;", "TGA (*.tga)|*.tga;", "*.pcx;*.tga;"};
  OrvPutShortCString(out, texts[index]);
}
// Index 1 gives the single save filter with the extension "PCX"; other indexes give the pattern
// list and an empty extension.
void SaveFormat(unsigned char* out, int32_t index, uint16_t* count, unsigned char* ext, int32_t) {
  *count = 1;
  OrvPutShortCString(out, index == 1 ? "PCX  (*.pcx)|*.pcx;" : "*.pcx;");
  OrvPutShortCString(ext, index == 1 ? "PCX" : "");
}

// Runs the real handshake so that Name and Capabilities are filled as the loader would fill them;
// the EXPECT fails the calling test if the record is refused.
dllrec Opener(const char* file, OrvInRunExtFn inRun) {
  dllrec r;
  r.FileName = file;
  r.GetInfo = GoodGetInfo;
  EXPECT_TRUE(AcceptPlugin(r.GetInfo, r.Name, r.Capabilities));
  r.InRunExt = inRun;
  r.Openmod = Openmod;
  return r;
}

class PluginTable : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearPlugins();
    LanguageTable().Clear();
    // Labels for the filter texts: the expected strings below build their entries from "All files
    // of type ", "All supported" and "All files".
    LanguageTable().LoadBytes("#2100=All files of type \n#2101=All supported\n#2102=All files\n");
    g_answer = ORV_PLUGIN_ACCEPT;
    g_menuItems = 0;
  }
};

TEST_F(PluginTable, HandshakeNeedsTheAcceptanceCode) {
  std::string name;
  uint32_t caps = 0;
  EXPECT_TRUE(AcceptPlugin(GoodGetInfo, name, caps));
  EXPECT_EQ(name, "Fake A");
  // 6 is the two capability bits that GoodGetInfo ORs together.
  EXPECT_EQ(caps, 6u);
  g_answer = ORV_HOST_VERSION;  // echoing the version is not accepting
  name.clear();
  EXPECT_FALSE(AcceptPlugin(GoodGetInfo, name, caps));
  // A refused plug-in leaves the name unset, and a null info function is refused as well.
  EXPECT_TRUE(name.empty());
  EXPECT_FALSE(AcceptPlugin(nullptr, name, caps));
}

TEST_F(PluginTable, FileNames) {
  EXPECT_EQ(PluginFileName("/x/Plugins/liborv_text.so"), "liborv_text.so");
  // Both '/' and '\' act as separators, and the NUL that the view carries at its end is dropped.
  EXPECT_EQ(PluginFileName(std::string_view("a\\b.dll\0", 8)), "b.dll");
  AddPlugin(Opener("liborv_text.so", InRunA));
  // Lookup ignores case and returns the 1-based plug-in number, or 0 when no file name matches.
  EXPECT_EQ(FindPluginByFileName("LIBORV_TEXT.SO"), 1);
  EXPECT_EQ(FindPluginByFileName("liborv_text.so"), 1);
  EXPECT_EQ(FindPluginByFileName("OTHER.SO"), 0);
}

TEST_F(PluginTable, AtMostFiftyPlugins) {
  // Empty records are accepted, because only the count limits AddPlugin; the 51st call fails and
  // the count stays at 50.
  for (int i = 0; i < ORV_MAX_PLUGINS; ++i) EXPECT_TRUE(AddPlugin(dllrec{}));
  EXPECT_FALSE(AddPlugin(dllrec{}));
  EXPECT_EQ(PluginCount(), 50);
}

TEST_F(PluginTable, RunExtensionPairs) {
  struct Case {
    const char* text;
    std::vector<std::pair<std::string, std::string>> pairs;
  } cases[] = {
      {"", {}},
      {"txt|Plain|RTF|Rich", {{"TXT", "Plain"}, {"RTF", "Rich"}}},
      {"txt|Plain|RTF|Rich|", {{"TXT", "Plain"}, {"RTF", "Rich"}}},
      {"LZTXT|", {{"LZTXT", ""}}},
      {"a|b|c", {{"A", "b"}, {"C", ""}}},
  };
  // Extensions come back upper-cased and descriptions unchanged. A trailing '|' adds no pair, and
  // a lone or odd final extension gets an empty description, so "a|b|c" gives (A, b) and (C, "").
  for (const Case& c : cases) {
    std::vector<std::pair<std::string, std::string>> got;
    for (const TRunExtension& e : ParseRunExtensions(c.text)) got.emplace_back(e.Ext, e.Description);
    EXPECT_EQ(got, c.pairs) << c.text;
  }
}

TEST_F(PluginTable, NoPluginsLeaveTheBuiltInFilters) {
  RegisterPlugins({AddMenuItem, nullptr, nullptr});
  // With only the built-in types, the open filter lists JPEG before BMP and ends with "All files",
  // while the save filter lists BMP first and has no "All files" entry.
  EXPECT_EQ(OpenDialogFilter(),
            "All supported|*.jpeg;*.jpg;*.bmp;|All files of type JPEG  (*.jpg)|*.jpeg;*.jpg;|"
            "All files of type BMP  (*.bmp)|*.bmp;|All files  (*.*)|*.*;");
  EXPECT_EQ(SaveDialogFilter(),
            "All supported|*.jpeg;*.jpg;*.bmp;|All files of type BMP  (*.bmp)|*.bmp;|"
            "All files of type JPEG  (*.jpg)|*.jpeg;*.jpg;|");
  // The four entries are All supported, JPEG, BMP and All files.
  EXPECT_EQ(OpenFilterEntryCount(), 4);
  EXPECT_EQ(g_menuItems, 0);
  EXPECT_EQ(OpenedExtensionCount(), 0);
}

TEST_F(PluginTable, TwoClaimantsFirstOpensBothOffered) {
  AddPlugin(Opener("a.so", InRunA));
  AddPlugin(Opener("b.so", InRunB));
  RegisterPlugins({AddMenuItem, nullptr, nullptr});
  EXPECT_EQ(g_menuItems, 2);
  // When two plug-ins claim an extension, the one added first opens the file; the directory and
  // the case of the name do not matter.
  EXPECT_EQ(PluginForFile("/books/x.TxT"), 1);
  // Every claimant is offered, in the order added; only plug-in A lists log.
  EXPECT_EQ(PluginsForFile("/books/x.txt"), (std::vector<int>{1, 2}));
  EXPECT_EQ(PluginsForFile("/books/x.log"), (std::vector<int>{1}));
  EXPECT_TRUE(PluginsForFile("/books/x.doc").empty());
  EXPECT_TRUE(IsPluginType("y.LOG"));
  EXPECT_EQ(OpenedExtension(FindOpenedExtension("y.txt")).Description, "Text A");
}

TEST_F(PluginTable, PictureFormatsJoinTheTypeTablesAndFilters) {
  dllrec r;
  r.GetInfo = PictureGetInfo;
  ASSERT_TRUE(AcceptPlugin(r.GetInfo, r.Name, r.Capabilities));
  r.ReadExt = ReadExt;
  r.OpenFilter = OpenFilter;
  r.SaveFormat = SaveFormat;
  AddPlugin(r);
  RegisterPlugins({AddMenuItem, nullptr, nullptr});
  // The plug-in's formats are expected at image types 10 and 11 and at save type 3, each storing
  // the number of its owning plug-in.
  EXPECT_EQ(ImageType(10).Ext, "PCX");
  EXPECT_EQ(ImageType(11).Ext, "TGA");
  EXPECT_EQ(ImageType(11).Plugin, 1);
  EXPECT_EQ(SaveType(3).Name, "pcx");
  EXPECT_EQ(
      OpenDialogFilter(),
      "All supported|*.jpeg;*.jpg;*.bmp;*.pcx;*.tga;|All files of type JPEG  (*.jpg)|*.jpeg;*.jpg;|"
      "All files of type BMP  (*.bmp)|*.bmp;|PCX (*.pcx)|*.pcx;|TGA (*.tga)|*.tga;|All files  (*.*)|*.*;");
  // Entries count from 1: All supported, JPEG, BMP, PCX, TGA, All files. So only entries 4 and 5
  // belong to plug-in 1.
  EXPECT_EQ(OpenFilterOwner(3), 0);
  EXPECT_EQ(OpenFilterOwner(4), 1);
  EXPECT_EQ(OpenFilterOwner(5), 1);
  EXPECT_EQ(OpenFilterOwner(6), 0);
  EXPECT_EQ(g_menuItems, 0);  // no menu bit
}

TEST_F(PluginTable, WrappingAtCommas) {
  EXPECT_EQ(WrapAtCommas("short,line"), "short,line");
  const std::string exts = "  TXT,ASC,ANS,RTF,DIZ,NFO,RUS,ENG,INI,LOG,LZTXT - open";
  const std::string wrapped = WrapAtCommas(exts);
  // The break goes after the last comma in the window, here the one after LOG at index 41, so
  // LZTXT starts the second line.
  EXPECT_EQ(wrapped, "  TXT,ASC,ANS,RTF,DIZ,NFO,RUS,ENG,INI,LOG,\nLZTXT - open");
  // No comma between positions 30 and 46: left as it is.
  const std::string noComma = std::string(60, 'x');
  EXPECT_EQ(WrapAtCommas(noComma), noComma);
}

TEST_F(PluginTable, SettingsPageText) {
  AddPlugin(Opener("a.so", InRunA));
  AddPlugin(Opener("b.so", InRunEmpty));
  const TPluginPageTexts t{"Name: ", "Can:", "pic", "ext ", "save ", "Opens:", " files", "Menu"};
  // Only the texts for capabilities that are set appear, so "pic", "ext " and "save " are missing.
  // Extensions are listed as the plug-in wrote them, between a two-space indent and " files".
  EXPECT_EQ(PluginPageText(1, t), "Name: Fake A\nCan:\nOpens:\n  txt,Log files\nMenu");
  // With an empty list only the indent and " files" remain; an unknown plug-in number gives an
  // empty text.
  EXPECT_EQ(PluginPageText(2, t), "Name: Fake A\nCan:\nOpens:\n   files\nMenu");
  EXPECT_EQ(PluginPageText(3, t), "");
}

}  // namespace

// PackFileList writes each path followed by its NUL, then one more NUL to close the list, within
// the given size. It returns how many paths it wrote, counting one that was cut short.
TEST(PackFileList, PathsEndWithNulsAndTheLimitCutsTheLastOne) {
  char buffer[32];
  std::memset(buffer, 'x', sizeof buffer);
  EXPECT_EQ(PackFileList({"/a/b.jpg", "/c.bmp"}, buffer, sizeof buffer), 2);
  // 8 + 1 + 6 + 1 bytes of paths plus the closing NUL make 17.
  EXPECT_EQ(std::string(buffer, 17), std::string("/a/b.jpg\0/c.bmp\0\0", 17));
  // 12 bytes: "/a/b.jpg" and its NUL take 9, so the second path keeps one byte and ends the list.
  std::memset(buffer, 'x', sizeof buffer);
  EXPECT_EQ(PackFileList({"/a/b.jpg", "/c.bmp", "/d.bmp"}, buffer, 12), 2);
  EXPECT_EQ(std::string(buffer, 12), std::string("/a/b.jpg\0/\0\0", 12));
  // The limit includes the closing NUL, so nothing is written past byte 12.
  EXPECT_EQ(buffer[12], 'x');
  // Nothing chosen: just the closing NUL.
  EXPECT_EQ(PackFileList({}, buffer, 12), 0);
  EXPECT_EQ(buffer[0], '\0');
}
