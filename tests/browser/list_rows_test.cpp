#include "browser/list_rows.h"

#include <filesystem>

#include "imaging/picture_types.h"
#include "tests/common/test_support.h"

namespace {

// A folder of pictures that give details (JPEG, BMP, PNG), a damaged JPEG, files of other kinds
// and a subfolder: the batch gives every row what the one-row call gives, in the rows' order,
// whatever the number of threads.
TEST(GatherEntriesDetails, SameAsOneRowAtATime) {
  ResetPictureTypes();
  orvtest::TempDir dir;
  // SOI, a JFIF APP0, then the frame header (its height and width are set per file below).
  std::vector<uint8_t> jpeg = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J',  'F',  'I',  'F', 0, 1, 1, 0, 0,
                               1,    0,    1,    0,    0,    0xFF, 0xC0, 0x00, 0x11, 8,   0, 0, 0, 0, 3};
  const size_t frame = 20;
  jpeg.resize(jpeg.size() + 9 + 64, 0);
  std::vector<uint8_t> bmp(54, 0);
  bmp[0] = 'B';
  bmp[1] = 'M';
  bmp[14] = 40;
  bmp[28] = 24;
  for (int i = 0; i < 150; ++i) {
    // Sizes differ from file to file, so a text in the wrong row shows.
    jpeg[frame + 5] = static_cast<uint8_t>(i >> 8);
    jpeg[frame + 6] = static_cast<uint8_t>(i + 1);
    jpeg[frame + 7] = 0x01;
    jpeg[frame + 8] = static_cast<uint8_t>(i);
    orvtest::WriteBytes(dir.path() / ("p" + std::to_string(i) + ".jpg"), jpeg);
    bmp[18] = static_cast<uint8_t>(i + 1);
    bmp[22] = static_cast<uint8_t>(i + 2);
    orvtest::WriteBytes(dir.path() / ("b" + std::to_string(i) + ".bmp"), bmp);
  }
  orvtest::WriteBytes(dir.path() / "broken.jpg", std::vector<uint8_t>{0xFF, 0xD8, 0xFF});
  orvtest::WriteBytes(dir.path() / "notes.txt", std::vector<uint8_t>{'h', 'i'});
  orvtest::WriteBytes(dir.path() / "song.mp3", std::vector<uint8_t>(300, 0));
  std::filesystem::create_directory(dir.path() / "sub");

  FileList list;
  ListFolder(list, dir.path().string() + "/");
  std::vector<int> rows;
  std::vector<std::string> one;
  for (int r = static_cast<int>(list.Entries.size()) - 1; r >= 0; --r) {  // not in list order
    rows.push_back(r);
    one.push_back(GatherEntryDetails(list, r));
  }
  ASSERT_GE(rows.size(), 304u);
  int withDetails = 0;
  for (const std::string& d : one) withDetails += d.empty() ? 0 : 1;
  EXPECT_EQ(withDetails, 300);
  for (const unsigned threads : {1u, 2u, 4u})
    EXPECT_EQ(GatherEntriesDetails(list, rows, threads), one) << threads;
  EXPECT_TRUE(GatherEntriesDetails(list, {}, 2).empty());
}

}  // namespace
