// Scanning through SANE's `test` backend, chosen by a SANE_CONFIG_DIR whose dll.conf lists only it.
#include "tools/scan/sane_scanner.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "tests/common/test_support.h"

namespace {

// Points SANE at a private configuration folder for the whole suite, so only the test backend is
// loaded.
class SaneTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The folder is static and lives until TearDownTestSuite, because SANE reads the configuration
    // when sessions open during the tests. setenv overwrites any SANE_CONFIG_DIR already set.
    dir_ = new orvtest::TempDir;
    std::ofstream(dir_->path() / "dll.conf") << "test\n";
    setenv("SANE_CONFIG_DIR", dir_->path().c_str(), 1);
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  static orvtest::TempDir* dir_;
};
orvtest::TempDir* SaneTest::dir_ = nullptr;

}  // namespace

TEST_F(SaneTest, ListsTheTestDevicesAndScansThePictureOfTheChosenArea) {
  std::vector<TScanDevice> devices;
  std::string error;
  ASSERT_TRUE(ListScanDevices(devices, error)) << error;
  ASSERT_FALSE(devices.empty());
  EXPECT_EQ(devices[0].Name, "test:0");

  TScanSession session;
  ASSERT_TRUE(session.Open(devices[0].Name, error)) << error;
  TScanOptions o = session.Options();
  ASSERT_TRUE(o.Resolution.Present);
  ASSERT_TRUE(o.HasMode);
  // Area holds the left, top, right and bottom edges, and the cases below set all four.
  ASSERT_TRUE(o.Area[0].Present && o.Area[3].Present);
  EXPECT_TRUE(o.AreaInMillimetres);

  struct TCase {
    const char* mode;
    double dpi, right, bottom;
    uint32_t width, height;  // as scanimage reports them for the same settings
  };
  // Expected sizes are those scanimage reports. For example, 100 dpi over 50.8 mm (2 inches) gives
  // 200 pixels across.
  const TCase cases[] = {{"Color", 100, 50.8, 25.4, 200, 98}, {"Gray", 50, 80, 100, 157, 196}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.mode);
    o.Mode = c.mode;
    o.Resolution.Value = c.dpi;
    o.Area[0].Value = o.Area[1].Value = 0;
    o.Area[2].Value = c.right;
    o.Area[3].Value = c.bottom;
    ASSERT_TRUE(session.SetOptions(o, error)) << error;
    TPixelBuffer picture;
    int calls = 0;
    // The progress callback gets percentages from 0 to 100, and returning true lets the scan go
    // on.
    ASSERT_TRUE(session.Acquire(picture, error, [&](int percent) {
      EXPECT_GE(percent, 0);
      EXPECT_LE(percent, 100);
      ++calls;
      return true;
    })) << error;
    EXPECT_GT(calls, 0);
    EXPECT_EQ(picture.Width, c.width);
    EXPECT_EQ(picture.Height, c.height);
    // The default test picture is solid black.
    EXPECT_EQ(PixelRow(picture, static_cast<int32_t>(picture.Height / 2))[picture.Width / 2] & 0xFFFFFFu, 0u);
    FreePixelBuffer(picture);
  }
}

TEST_F(SaneTest, CancelAndFailureLeaveThePreviousPicture) {
  std::string error;
  TScanSession session;
  ASSERT_TRUE(session.Open("test:0", error)) << error;
  TPixelBuffer previous;
  ASSERT_TRUE(AllocPixelBuffer(previous, 3, 2, 0));
  // A copy of the buffer's fields, used to show that a cancelled scan leaves the pixel pointer and
  // size unchanged.
  const TPixelBuffer kept = previous;
  // A callback that returns false cancels the scan: Acquire returns false and leaves error empty.
  EXPECT_FALSE(session.Acquire(previous, error, [](int) { return false; }));
  EXPECT_TRUE(error.empty());
  EXPECT_EQ(previous.Pixels, kept.Pixels);
  EXPECT_EQ(previous.Width, 3u);
  // A second scan after the cancel works again.
  TPixelBuffer next;
  // The same session scans again after the cancel without being reopened.
  EXPECT_TRUE(session.Acquire(next, error)) << error;
  EXPECT_GT(next.Width, 0u);
  FreePixelBuffer(next);
  FreePixelBuffer(previous);
  TScanSession none;
  // A device on a backend that does not exist fails to open and sets an error text.
  EXPECT_FALSE(none.Open("nosuchbackend:0", error));
  EXPECT_FALSE(error.empty());
}
