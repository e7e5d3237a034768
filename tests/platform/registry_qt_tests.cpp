/*
 * Tests platform::Registry with its root redirected to a temporary folder. A backslash-separated
 * key maps to an .ini file under that root, and values are read and written as strings or as exact
 * bytes. A TRegistryBatch keeps writes in memory until the outermost batch ends, then writes each
 * key file once. Key paths that would leave the root are refused and create nothing. A last test
 * checks the volume queries of platform/system on an ordinary temporary folder.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/registry.h"
#include "platform/system.h"
#include "tests/common/test_support.h"

namespace {

class RegistryTest : public ::testing::Test {
 protected:
  // reg_ is built before SetUp runs, so the tests rely on the root being looked up at each call,
  // not at construction.
  void SetUp() override {
    platform::Registry::SetRootForTesting(QString::fromStdString(dir_.path().string()));
  }
  void TearDown() override { platform::Registry::SetRootForTesting({}); }
  // Declared before reg_, so the folder outlives the registry object.
  orvtest::TempDir dir_;
  platform::Registry reg_;
};

TEST_F(RegistryTest, KeysAreIniFilesUnderTheRoot) {
  const std::string key = "SOFTWARE\\ORV_VELK\\Orvane";
  // A missing value reads as an empty string.
  EXPECT_EQ(reg_.ReadString(key, "Opnpth"), "");
  EXPECT_TRUE(reg_.WriteString(key, "Opnpth", "/home/user/Картинки/"));
  EXPECT_EQ(reg_.ReadString(key, "Opnpth"), "/home/user/Картинки/");
  // Each backslash part but the last becomes a folder, and the last becomes the file name with
  // .ini.
  EXPECT_TRUE(QFileInfo::exists(QString::fromStdString((dir_ / "SOFTWARE/ORV_VELK/Orvane.ini").string())));
  // Another key is another file; value names keep case and odd characters.
  EXPECT_TRUE(reg_.WriteString("SOFTWARE\\ORV_VELK\\Text Reader", "Langv12363", "x"));
  EXPECT_TRUE(reg_.WriteString(key, "Name with spaces/and=signs", "y"));
  EXPECT_EQ(reg_.ReadString(key, "Name with spaces/and=signs"), "y");
  // Value names are matched case-sensitively: another case reads as missing.
  EXPECT_EQ(reg_.ReadString(key, "name with spaces/and=signs"), "");
  EXPECT_EQ(reg_.ReadString("SOFTWARE\\ORV_VELK\\Text Reader", "Langv12363"), "x");
}

TEST_F(RegistryTest, BinaryValuesAreByteExact) {
  std::vector<uint8_t> bytes(256);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(255 - i);
  const std::string key = "SOFTWARE\\ORV_VELK\\Orvane";
  std::vector<uint8_t> back = {1, 2, 3};
  // A failed read also empties the output vector, which starts non-empty to show this.
  EXPECT_FALSE(reg_.ReadBinary(key, "Config2", back));
  EXPECT_TRUE(back.empty());
  EXPECT_TRUE(reg_.WriteBinary(key, "Config2", bytes));
  EXPECT_TRUE(reg_.ReadBinary(key, "Config2", back));
  EXPECT_EQ(back, bytes);
  // An empty binary value still exists: reading it succeeds, unlike a missing one.
  EXPECT_TRUE(reg_.WriteBinary(key, "Empty", {}));
  EXPECT_TRUE(reg_.ReadBinary(key, "Empty", back));
  EXPECT_TRUE(back.empty());
  // A string is not a binary value and the other way round.
  reg_.WriteString(key, "Text", "abc");
  EXPECT_FALSE(reg_.ReadBinary(key, "Text", back));
  EXPECT_EQ(reg_.ReadString(key, "Config2"), "");
}

TEST_F(RegistryTest, ABatchWritesEachKeyFileOnceWhenItEnds) {
  const std::string key = "SOFTWARE\\ORV_VELK\\Orvane";
  const std::string other = "SOFTWARE\\ORV_VELK\\Text Reader";
  const std::vector<uint8_t> bytes{0, 1, 255};
  // The value as the key file on disk holds it (QSettings in this process would also see what
  // another QSettings has not written yet).
  const auto onDisk = [&](const std::string& k, const std::string& name) {
    // Parses the raw name=value lines, giving "" when the file cannot be opened or no line starts
    // with the name.
    QFile f(platform::Registry::KeyFile(k));
    if (!f.open(QIODevice::ReadOnly)) return std::string();
    for (const QByteArray& line : f.readAll().split('\n'))
      if (line.startsWith(QByteArray::fromStdString(name + "=")))
        return line.mid(static_cast<qsizetype>(name.size()) + 1).trimmed().toStdString();
    return std::string();
  };
  ASSERT_TRUE(reg_.WriteString(key, "Before", "kept"));
  {
    platform::TRegistryBatch batch(reg_);
    EXPECT_TRUE(reg_.WriteString(key, "Pixels", "100"));
    EXPECT_TRUE(reg_.WriteBinary(key, "Winpos", bytes));
    EXPECT_TRUE(reg_.WriteString(other, "Lang", "ru"));
    {
      platform::TRegistryBatch inner(reg_);
      // Ending a nested batch writes nothing; only the outermost one does.
      EXPECT_TRUE(reg_.WriteString(key, "Pixels", "200"));
    }
    // Read back at once, from memory; nothing new on disk until the outer batch ends.
    EXPECT_EQ(reg_.ReadString(key, "Pixels"), "200");
    EXPECT_EQ(reg_.ReadString(key, "Before"), "kept");
    std::vector<uint8_t> back;
    EXPECT_TRUE(reg_.ReadBinary(key, "Winpos", back));
    EXPECT_EQ(back, bytes);
    EXPECT_EQ(reg_.ReadString(other, "Lang"), "ru");
    EXPECT_EQ(onDisk(key, "Pixels"), "");
    EXPECT_EQ(onDisk(key, "Before"), "kept");
    // Inside the batch, a key with no earlier file does not even get its file created.
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString((dir_ / "SOFTWARE/ORV_VELK/Text Reader.ini").string())));
  }
  EXPECT_EQ(onDisk(key, "Pixels"), "200");
  EXPECT_EQ(onDisk(key, "Before"), "kept");
  EXPECT_EQ(onDisk(other, "Lang"), "ru");
  // Only presence is checked, because the on-disk encoding of binary values is not tested here.
  EXPECT_NE(onDisk(key, "Winpos"), "");
  // After the batch, writes reach the disk one by one again.
  EXPECT_TRUE(reg_.WriteString(key, "After", "x"));
  EXPECT_EQ(onDisk(key, "After"), "x");
}

TEST_F(RegistryTest, KeyPathsCannotLeaveTheRoot) {
  // The list covers an empty key, a lone separator, parent steps and a forward slash inside a
  // part; each is refused for writing and reads empty.
  for (const char* key : {"", "\\", "SOFTWARE\\..\\..\\etc", "SOFTWARE\\a/b", "..\\x"}) {
    EXPECT_FALSE(reg_.WriteString(key, "v", "x")) << key;
    EXPECT_EQ(reg_.ReadString(key, "v"), "") << key;
  }
  QDir root(QString::fromStdString(dir_.path().string()));
  // A refused write must leave no folder or file behind under the root.
  EXPECT_TRUE(root.entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
}

TEST(PlatformSystem, VolumesOfOrdinaryFolders) {
  orvtest::TempDir dir;
  const QString folder = QString::fromStdString(dir.path().string());
  EXPECT_FALSE(platform::IsOnCdVolume(folder));
  EXPECT_TRUE(platform::VolumeRoot(folder).endsWith('/'));
  EXPECT_FALSE(platform::IsOnRemovableVolume(folder + "/no/such/folder/"));
  EXPECT_EQ(platform::VolumeKindOf(folder), platform::TVolumeKind::Fixed);
  // A path that does not exist is still classified by the volume it would lie on.
  EXPECT_EQ(platform::VolumeKindOf(folder + "/no/such/folder/"), platform::TVolumeKind::Fixed);
}

}  // namespace
