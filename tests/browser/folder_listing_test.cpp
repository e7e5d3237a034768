#include "browser/folder_listing.h"

#include <filesystem>
#include <map>

#include "browser/file_kinds.h"
#include "imaging/picture_types.h"
#include "tests/common/test_support.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> Names(const FileList& list) {
  std::vector<std::string> names;
  for (const brwsfil& e : list.Entries) names.push_back(e.Sr.Name);
  return names;
}

const brwsfil* Find(const FileList& list, const std::string& name) {
  for (const brwsfil& e : list.Entries)
    if (e.Sr.Name == name) return &e;
  return nullptr;
}

void Touch(const fs::path& p, std::string_view content = "x") {
  orvtest::WriteBytes(p, std::vector<uint8_t>(content.begin(), content.end()));
}

class FakeVolumes : public TVolumeSource {
 public:
  std::vector<TVolume> Volumes() override {
    return {{"/", "Local disk", TVolumeKind::Fixed}, {root, "CD drive", TVolumeKind::CdRom}};
  }
  std::string root;
};

class CountingIcons : public TIconSource {
 public:
  int32_t IconIndex(const std::string& path, bool isFolder) override {
    calls.push_back(path);
    return isFolder ? 1 : static_cast<int32_t>(calls.size()) + 100;
  }
  std::vector<std::string> calls;
};

class FolderListing : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetPictureTypes();
    ClearOpenedExtensions();
    volumes_.root = volDir_.path().string() + "/";
    list_.VolumeList = &volumes_;
    list_.Icons = &icons_;
  }
  std::string Folder() const { return dir_.path().string() + "/"; }
  void List(const std::string& path) {
    ListFolder(list_, path);
    FilterList(list_);
    SortList(list_);
  }
  orvtest::TempDir dir_;
  orvtest::TempDir volDir_;  // the root of a second volume
  FakeVolumes volumes_;
  CountingIcons icons_;
  FileList list_;
};

TEST(FormatSizeTest, Table) {
  struct Case {
    uint64_t bytes;
    bool kilo1024;
    const char* text;
  };
  const Case cases[] = {
      {0, true, "0      "},          {1023, true, "1023      "},      {1024, true, "1.0 KB"},
      {1536, true, "1.4 KB"},        {10239, true, "9.9 KB"},         {10240, true, "10 KB"},
      {1048575, true, "1023 KB"},    {5000000, true, "4.7 MB"},       {75000000, true, "71 MB"},
      {1073741823, true, "1023 MB"}, {3221225472ull, true, "3.0 GB"}, {5000000000ull, true, "4.6 GB"},
      {60ull << 30, true, "60 GB"},  {5ull << 40, true, "5120 GB"},   {UINT64_MAX, true, "17179869183 GB"},
      {999, false, "999      "},     {1000, false, "1.0 KB"},         {1500, false, "1.5 KB"},
      {5000000, false, "5.0 MB"},    {75000000, false, "75 MB"},      {5000000000ull, false, "5.0 GB"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatSize(c.bytes, c.kilo1024), c.text) << c.bytes;
}

// Folders come first, ordered by name regardless of case ("Aa" before "zz"), then files the same
// way ("a.jpg" before "B.jpg"). The text file is filtered out while picture, video and audio kinds
// stay, so Count is 7 and FolderCount 3 because ".." counts as a folder. Out-of-range indices give
// false from EntryIsFolder and an empty path from EntryPath. Every entry starts pending and
// unselected, with no details and its icon already looked up.
TEST_F(FolderListing, ListsFoldersFirstAndSkipsOtherFiles) {
  fs::create_directory(dir_ / "zz");
  fs::create_directory(dir_ / "Aa");
  Touch(dir_ / "B.jpg");
  Touch(dir_ / "a.jpg");
  Touch(dir_ / "c.txt");
  Touch(dir_ / "song.mp3");
  Touch(dir_ / "clip.AVI");
  List(dir_.path().string());  // without the trailing separator
  EXPECT_EQ(list_.Folder, Folder());
  EXPECT_EQ(Names(list_),
            (std::vector<std::string>{"..", "Aa", "zz", "a.jpg", "B.jpg", "clip.AVI", "song.mp3"}));
  EXPECT_EQ(list_.Count, 7);
  EXPECT_EQ(list_.FolderCount, 3);
  EXPECT_TRUE(list_.Valid);
  EXPECT_TRUE(EntryIsFolder(list_, 1));
  EXPECT_FALSE(EntryIsFolder(list_, 3));
  EXPECT_FALSE(EntryIsFolder(list_, 99));
  EXPECT_EQ(EntryPath(list_, 3), Folder() + "a.jpg");
  EXPECT_EQ(EntryPath(list_, -1), "");
  for (const brwsfil& e : list_.Entries) {
    EXPECT_EQ(e.Pending, 1);
    EXPECT_EQ(e.Selected, 0);
    EXPECT_TRUE(e.Details.empty());
    EXPECT_NE(e.ImageIndex, kIconNotLooked);
  }

  list_.ShowAllFiles = true;
  List(Folder());
  EXPECT_NE(Find(list_, "c.txt"), nullptr);
  EXPECT_EQ(list_.FolderCount, 3);
  list_.ShowAllFiles = false;
  FilterList(list_);
  EXPECT_EQ(Find(list_, "c.txt"), nullptr);
  EXPECT_EQ(list_.Count, 7);

  // Plug-in types are listed once a plug-in claims them.
  AddOpenedExtension(".txt", "Text", 1);
  List(Folder());
  EXPECT_NE(Find(list_, "c.txt"), nullptr);
}

TEST_F(FolderListing, ParentEntryAlwaysPresent) {
  List(Folder());
  EXPECT_EQ(Names(list_), std::vector<std::string>{".."});
  EXPECT_EQ(list_.FolderCount, 1);

  List(Folder() + "no-such-folder");
  EXPECT_EQ(Names(list_), std::vector<std::string>{".."});
  Touch(dir_ / "plain.jpg");
  List(Folder() + "plain.jpg");  // not a folder: unreadable as one
  EXPECT_EQ(Names(list_), std::vector<std::string>{".."});

  // A folder without read permission (where permissions apply: not for the superuser).
  fs::create_directory(dir_ / "locked");
  Touch(dir_ / "locked" / "inside.jpg");
  fs::permissions(dir_ / "locked", fs::perms::none);
  std::error_code ec;
  fs::directory_iterator probe(dir_ / "locked", ec);
  if (ec) {
    List(Folder() + "locked/");
    EXPECT_EQ(Names(list_), std::vector<std::string>{".."});
  }
  fs::permissions(dir_ / "locked", fs::perms::owner_all);
  fs::remove_all(dir_ / "locked");

  // ".." stays on top in both directions, also when it is the only folder.
  fs::create_directory(dir_ / "a");
  fs::create_directory(dir_ / "b");
  list_.Descending = 1;
  List(Folder());
  EXPECT_EQ(Names(list_), (std::vector<std::string>{"..", "b", "a", "plain.jpg"}));
  fs::remove(dir_ / "a");
  fs::remove(dir_ / "b");
  List(Folder());
  EXPECT_EQ(Names(list_), (std::vector<std::string>{"..", "plain.jpg"}));
}

TEST_F(FolderListing, GoingUp) {
  fs::create_directories(dir_ / "sub" / "deeper");
  Touch(dir_ / "sub" / "x.jpg");
  List(Folder() + "sub/deeper/..");
  EXPECT_EQ(list_.Folder, Folder() + "sub/");
  EXPECT_EQ(Names(list_), (std::vector<std::string>{"..", "deeper", "x.jpg"}));
  List(Folder() + "sub/deeper/.");
  EXPECT_EQ(list_.Folder, Folder() + "sub/deeper/");

  // Going up from the root or from a volume root lists the volumes.
  for (const std::string& up : {std::string("/.."), volumes_.root + "..", std::string()}) {
    List(up);
    EXPECT_EQ(list_.Folder, "") << up;
    ASSERT_EQ(Names(list_), (std::vector<std::string>{"/", volumes_.root})) << up;
    EXPECT_EQ(list_.Entries[1].Details, "CD drive");
    EXPECT_EQ(list_.FolderCount, 2);
    EXPECT_EQ(EntryPath(list_, 1), volumes_.root);
  }
}

TEST_F(FolderListing, SortKeys) {
  auto make = [](std::initializer_list<std::tuple<const char*, uint64_t, int64_t, bool>> rows) {
    FileList l;
    for (const auto& [name, size, time, folder] : rows) {
      brwsfil e;
      e.Sr.Name = name;
      e.Sr.Size = size;
      e.Sr.Time = time;
      e.Sr.Attributes = folder ? kAttrDirectory : kAttrArchive;
      l.Entries.push_back(e);
    }
    return l;
  };
  const auto rows = {std::tuple<const char*, uint64_t, int64_t, bool>{"b.png", 3221225472ull, 5, false},
                     {"a.jpg", 10, 7, false},
                     {"Dir2", 0, 1, true},
                     {"C.JPG", 2000, 5, false},
                     {"..", 0, 0, true},
                     {"dir1", 0, 9, true},
                     {"d.bmp", 500, 5, false},
                     {"Ёж.bmp", 1, 6, false},
                     {"яблоко.bmp", 2, 8, false}};
  struct Case {
    uint8_t key;
    bool descending;
    std::vector<std::string> order;
  };
  const Case cases[] = {
      // Lower case, then code order: "я" (U+044F) comes before "ё" (U+0451).
      {kSortByName,
       false,
       {"..", "dir1", "Dir2", "a.jpg", "b.png", "C.JPG", "d.bmp", "яблоко.bmp", "Ёж.bmp"}},
      {kSortByName, true, {"..", "Dir2", "dir1", "Ёж.bmp", "яблоко.bmp", "d.bmp", "C.JPG", "b.png", "a.jpg"}},
      {kSortByExtension,
       false,
       {"..", "dir1", "Dir2", "d.bmp", "яблоко.bmp", "Ёж.bmp", "a.jpg", "C.JPG", "b.png"}},
      // The 3 GB file sorts by its real size, after the small ones.
      {kSortBySize,
       false,
       {"..", "dir1", "Dir2", "Ёж.bmp", "яблоко.bmp", "a.jpg", "d.bmp", "C.JPG", "b.png"}},
      {kSortBySize, true, {"..", "Dir2", "dir1", "b.png", "C.JPG", "d.bmp", "a.jpg", "яблоко.bmp", "Ёж.bmp"}},
      // Equal times are decided by extension, then name; folders by time.
      {kSortByTime,
       false,
       {"..", "Dir2", "dir1", "d.bmp", "C.JPG", "b.png", "Ёж.bmp", "a.jpg", "яблоко.bmp"}},
      {kSortByTime, true, {"..", "dir1", "Dir2", "яблоко.bmp", "a.jpg", "Ёж.bmp", "b.png", "C.JPG", "d.bmp"}},
  };
  for (const Case& c : cases) {
    FileList l = make(rows);
    l.SortKey = c.key;
    l.Descending = c.descending;
    SortList(l);
    EXPECT_EQ(Names(l), c.order) << int(c.key) << (c.descending ? " descending" : "");
    EXPECT_EQ(l.FolderCount, 3);
    EXPECT_EQ(l.Count, 9);
  }
}

TEST_F(FolderListing, SortManyEntries) {
  // Many equal keys and a reversed run: the quicksort must still order everything.
  FileList l;
  for (int i = 0; i < 5000; ++i) {
    brwsfil e;
    e.Sr.Name = "f" + std::to_string(i) + ".jpg";
    e.Sr.Size = static_cast<uint64_t>(i % 7 == 0 ? 5 : 5000 - i);
    e.Sr.Attributes = kAttrArchive;
    l.Entries.push_back(e);
  }
  l.SortKey = kSortBySize;
  SortList(l);
  for (size_t i = 1; i < l.Entries.size(); ++i)
    ASSERT_LE(l.Entries[i - 1].Sr.Size, l.Entries[i].Sr.Size) << i;
}

TEST_F(FolderListing, SizesAre64Bit) {
  std::error_code ec;
  Touch(dir_ / "big.avi");
  fs::resize_file(dir_ / "big.avi", 3221225472ull, ec);  // sparse
  if (ec) GTEST_SKIP() << "no sparse 3 GB file here";
  Touch(dir_ / "small.avi");
  list_.SortKey = kSortBySize;
  List(Folder());
  EXPECT_EQ(Names(list_), (std::vector<std::string>{"..", "small.avi", "big.avi"}));
  EXPECT_EQ(list_.Entries[2].Sr.Size, 3221225472ull);
}

TEST_F(FolderListing, RefreshKeepsState) {
  Touch(dir_ / "a.jpg", "one");
  Touch(dir_ / "b.jpg", "two");
  Touch(dir_ / "c.jpg", "three");
  List(Folder());
  for (brwsfil& e : list_.Entries) {
    e.Details = "known";
    e.Pending = 0;
    e.Selected = e.Sr.Name != "..";
  }
  EXPECT_FALSE(RefreshFolder(list_));  // nothing changed
  EXPECT_EQ(Names(list_), (std::vector<std::string>{"..", "a.jpg", "b.jpg", "c.jpg"}));
  for (const brwsfil& e : list_.Entries) EXPECT_EQ(e.Details, "known") << e.Sr.Name;

  // Overwrite a.jpg (same size, new time), remove b.jpg, add d.jpg.
  const auto t = fs::last_write_time(dir_ / "a.jpg");
  Touch(dir_ / "a.jpg", "ONE");
  fs::last_write_time(dir_ / "a.jpg", t + std::chrono::seconds(10));
  fs::remove(dir_ / "b.jpg");
  Touch(dir_ / "d.jpg");
  EXPECT_TRUE(RefreshFolder(list_));
  EXPECT_EQ(Names(list_), (std::vector<std::string>{"..", "a.jpg", "c.jpg", "d.jpg"}));
  const brwsfil* a = Find(list_, "a.jpg");
  EXPECT_EQ(a->Selected, 1);
  EXPECT_EQ(a->Details, "");
  EXPECT_EQ(a->Pending, 1);
  EXPECT_EQ(Find(list_, "c.jpg")->Details, "known");
  EXPECT_EQ(Find(list_, "d.jpg")->Selected, 0);
  EXPECT_EQ(list_.Count, 4);

  // A mere addition is not a change; a permission change is.
  Touch(dir_ / "e.jpg");
  EXPECT_FALSE(RefreshFolder(list_));
  EXPECT_EQ(list_.Count, 5);
  fs::permissions(dir_ / "c.jpg", fs::perms::owner_write, fs::perm_options::remove);
  EXPECT_TRUE(RefreshFolder(list_));
  EXPECT_EQ(Find(list_, "c.jpg")->Details, "");
  EXPECT_TRUE(Find(list_, "c.jpg")->Sr.Attributes & kAttrReadOnly);

  // The folder itself vanishes: only ".." is left.
  const std::string folder = list_.Folder;
  FileList gone;
  gone.ShowAllFiles = true;
  fs::create_directory(dir_ / "tmp");
  Touch(dir_ / "tmp" / "x.jpg");
  ListFolder(gone, Folder() + "tmp");
  fs::remove_all(dir_ / "tmp");
  EXPECT_TRUE(RefreshFolder(gone));
  EXPECT_EQ(Names(gone), std::vector<std::string>{".."});
}

TEST_F(FolderListing, IconsSharedPerExtensionAndAttributes) {
  for (const char* n : {"a.jpg", "b.JPG", "c.jpg", "x.exe", "y.exe", "p.png", "q.png"}) Touch(dir_ / n);
  fs::create_directory(dir_ / "sub");
  fs::permissions(dir_ / "c.jpg", fs::perms::owner_write, fs::perm_options::remove);
  AddImageType("PNG", 1);
  AddOpenedExtension("EXE", "Program", 2);
  ListFolder(list_, Folder());
  std::map<std::string, int> looked;
  for (const std::string& c : icons_.calls) ++looked[fs::path(c).filename().string()];
  // ".." asks for the listed folder itself; one jpg of each attribute set; every exe; one png.
  EXPECT_EQ(std::count(icons_.calls.begin(), icons_.calls.end(), Folder()), 1);
  EXPECT_EQ(looked["x.exe"] + looked["y.exe"], 2);
  EXPECT_EQ(looked["p.png"] + looked["q.png"], 1);
  EXPECT_EQ(looked["c.jpg"], 1);
  EXPECT_EQ(looked["a.jpg"] + looked["b.JPG"], 1);
  EXPECT_EQ(looked["sub"], 1);
  EXPECT_EQ(icons_.calls.size(), 1u + 2 + 1 + 1 + 1 + 1);
  EXPECT_EQ(Find(list_, "a.jpg")->ImageIndex, Find(list_, "b.JPG")->ImageIndex);
  EXPECT_NE(Find(list_, "a.jpg")->ImageIndex, Find(list_, "c.jpg")->ImageIndex);
  EXPECT_NE(Find(list_, "x.exe")->ImageIndex, Find(list_, "y.exe")->ImageIndex);
}

TEST(FileKinds, Classification) {
  ResetPictureTypes();
  ClearOpenedExtensions();
  AddImageType("png", 1);
  AddOpenedExtension("lztxt", "Compressed text", 4);
  AddOpenedExtension(".TXT", "Text", 4);
  AddOpenedExtension("txt", "Other text", 5);
  AddOpenedExtension("", "nothing", 6);
  const std::pair<const char*, TFileKind> cases[] = {
      {"a.jpg", TFileKind::Picture},      {"/x/A.JPEG", TFileKind::Picture},
      {"b.Png", TFileKind::Picture},      {"c.avi", TFileKind::Video},
      {"c.MPG", TFileKind::Video},        {"c.mpeg", TFileKind::Other},
      {"s.midi", TFileKind::Audio},       {"s.Mp3", TFileKind::Audio},
      {"s.ogg", TFileKind::Other},        {"book.LzTxt", TFileKind::PluginType},
      {"/a.txt/noext", TFileKind::Other}, {"", TFileKind::Other},
  };
  for (const auto& [name, kind] : cases) EXPECT_EQ(FileKindOf(name), kind) << name;
  EXPECT_EQ(OpenedExtensionCount(), 3);
  EXPECT_EQ(OpenedExtension(FindOpenedExtension("read.txt")).Plugin, 4);  // the first claim wins
  EXPECT_TRUE(IsPluginType("READ.TXT"));
  EXPECT_FALSE(IsPluginType("txt"));
  ClearOpenedExtensions();
  ResetPictureTypes();
}

TEST(MountTable, Volumes) {
  const std::string table =
      "overlay / overlay rw 0 0\n"
      "proc /proc proc rw 0 0\n"
      "/dev/sda1 /home ext4 rw 0 0\n"
      "/dev/sdb1 /media/user/USB\\040STICK vfat rw 0 0\n"
      "/dev/sr0 /media/cdrom iso9660 ro 0 0\n"
      "//server/share /mnt/share cifs rw 0 0\n"
      "server:/export /net/data nfs4 rw 0 0\n"
      "tmpfs /run tmpfs rw 0 0\n"
      "tmpfs /tmp tmpfs rw 0 0\n"
      "/dev/sda2 /etc/hosts ext4 rw 0 0\n"
      "/dev/sda3 /home ext4 rw 0 0\n"
      "/dev/vda1 /work ext4 rw 0 0\n"
      "/dev/vda1 /usr/share/fonts ext4 ro 0 0\n"
      "/dev/sda4 /home/user/data ext4 rw 0 0\n"
      "/dev/sda5 /boot ext4 rw 0 0\n"
      "tmpfs /sys/fs/cgroup tmpfs rw 0 0\n"
      "shm /dev/shm tmpfs rw 0 0\n"
      "garbage\n";
  const auto volumes =
      ParseMountTable(table, [](const std::string& p) { return p != "/etc/hosts"; }, "/home/user/");
  std::vector<std::string> roots;
  for (const TVolume& v : volumes) roots.push_back(v.Root);
  // The system's own partitions and the container's bind mounts are not shown; the home folder is.
  EXPECT_EQ(roots, (std::vector<std::string>{"/", "/home/user/", "/home/user/data/", "/media/cdrom/",
                                             "/media/user/USB STICK/", "/mnt/share/", "/net/data/"}));
  EXPECT_EQ(volumes[1].Kind, TVolumeKind::Home);
  EXPECT_EQ(volumes[2].Kind, TVolumeKind::Fixed);
  EXPECT_EQ(volumes[3].Kind, TVolumeKind::CdRom);
  EXPECT_EQ(volumes[4].Kind, TVolumeKind::Removable);
  EXPECT_EQ(volumes[5].Kind, TVolumeKind::Network);
  EXPECT_EQ(volumes[6].Kind, TVolumeKind::Network);
  // Without a home folder only the root and the user-visible mounts remain.
  EXPECT_EQ(ParseMountTable(table, nullptr).size(), 5u);
  EXPECT_FALSE(SystemVolumes().empty());
  EXPECT_EQ(SystemVolumes().front().Root, "/");
}

}  // namespace
