/*
 * Tests the lztxt format: one zlib stream holding a little-endian 32-bit header length, that many
 * skipped bytes, a 32-bit text length and the text. The writer joins the chosen lines with CR,
 * keeps unrelated files and symbolic links intact, and leaves no stray file on success or failure.
 * The decoder is fed hostile lengths and broken streams, while a replaced global operator new
 * records the largest single allocation. The test shows that such lengths are refused without a
 * large allocation and that the output string is emptied.
 */
#include "textreader/lztxt.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "tests/common/test_support.h"
#include "textreader/reader_document.h"

// The largest single allocation while a hostile stream is decoded.
static std::atomic<size_t> g_largest_allocation{0};
// Allocations are recorded only while this is set, so gtest's own allocations between cases do not
// count.
static std::atomic<bool> g_watch{false};

// The replacement pair below forwards to malloc / free; g++ cannot see that they match.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(size_t size) {
  if (g_watch && size > g_largest_allocation) g_largest_allocation = size;
  // malloc(0) may return null, so a zero-size request asks for one byte and new still returns a
  // usable pointer.
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
// The sized form also goes to free, pairing with the malloc above.
void operator delete(void* p, size_t) noexcept { std::free(p); }

namespace {

// The highest level matches the writer's output byte for byte (header 0x78 0xDA). The buffer
// starts at compressBound and shrinks to the size compress2 reports.
std::string Compress(const std::string& plain, int level = Z_BEST_COMPRESSION) {
  uLongf size = compressBound(static_cast<uLong>(plain.size()));
  std::string out(size, '\0');
  compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(plain.data()),
            static_cast<uLong>(plain.size()), level);
  out.resize(size);
  return out;
}

// Little-endian: U32(11) gives the bytes 0B 00 00 00.
std::string U32(uint32_t v) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[i] = static_cast<char>(v >> (8 * i));
  return s;
}

std::string FileText(const std::filesystem::path& p) {
  const auto b = orvtest::ReadBytes(p);
  return std::string(b.begin(), b.end());
}

TEST(Lztxt, WriterJoinsLinesDropsLfAndRoundTrips) {
  orvtest::TempDir dir;
  // Mixed CR LF and bare LF endings, plus two bytes above 0x7F.
  TTextDoc doc = MakeTextDoc("first\r\nsecond\nthird \xC0\xFF\r\n\r\nlast");
  SplitLines(doc, 0);
  const std::string path = (dir / "book.lztxt").string();
  // A user's own file with the name a fixed temporary name would take is left alone.
  orvtest::WriteBytes(dir / "book.lztxt.part", {'m', 'i', 'n', 'e'});
  ASSERT_EQ(WriteLztxt(path, doc, 2, 5), TLztxtError::kNone);
  EXPECT_EQ(FileText(dir / "book.lztxt.part"), "mine");

  const std::string file = FileText(path);
  ASSERT_GE(file.size(), 2u);
  EXPECT_EQ(static_cast<uint8_t>(file[0]), 0x78);  // zlib header, highest level
  EXPECT_EQ(static_cast<uint8_t>(file[1]), 0xDA);
  const std::string text = "second\rthird \xC0\xFF\r\rlast";
  EXPECT_EQ(file, Compress(U32(0) + U32(static_cast<uint32_t>(text.size())) + text));

  std::string back;
  ASSERT_EQ(ReadLztxtFile(path, back), TLztxtError::kNone);
  EXPECT_EQ(back, text);
  size_t files = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++files;
  EXPECT_EQ(files, 2u);  // the book and the user's file: no temporary file left

  // Saved through a symbolic link, the link stays and the book behind it changes.
  std::filesystem::create_symlink("book.lztxt", dir / "link.lztxt");
  ASSERT_EQ(WriteLztxt((dir / "link.lztxt").string(), doc, 1, 1), TLztxtError::kNone);
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.lztxt"));
  ASSERT_EQ(ReadLztxtFile(path, back), TLztxtError::kNone);
  EXPECT_EQ(back, "first");
  ASSERT_EQ(WriteLztxt(path, doc, 2, 5), TLztxtError::kNone);

  // Byte for byte through the encoder, every byte value included.
  std::string all;
  // Since 7 and 256 share no factor, i * 7 runs through every byte value, each 40 times over the
  // 10240 bytes.
  for (int i = 0; i < 256 * 40; ++i) all.push_back(static_cast<char>(i * 7));
  ASSERT_EQ(DecodeLztxt(EncodeLztxt(all), back), TLztxtError::kNone);
  EXPECT_EQ(back, all);

  // Reopened as a document, the lines come back.
  TReaderDocument reader;
  reader.FileName = path;
  ASSERT_EQ(reader.Open(false), TOpenResult::kOk);
  // Read back as a document, the CR-joined lines are split again and rejoined with CR LF.
  EXPECT_EQ(JoinLines(reader.Doc, 1, reader.Doc.Count()), "second\r\nthird \xC0\xFF\r\n\r\nlast");
}

TEST(Lztxt, ReservedHeaderBytesAreSkipped) {
  std::string back;
  // A header length of 3 skips "xyz". The text length of 2 takes "ok", and the bytes after it are
  // ignored.
  ASSERT_EQ(DecodeLztxt(Compress(U32(3) + "xyz" + U32(2) + "ok" + "trailing"), back), TLztxtError::kNone);
  EXPECT_EQ(back, "ok");
}

TEST(Lztxt, HostileAndBrokenStreamsAreRefused) {
  // 11 is the length of "hello world".
  const std::string good = Compress(U32(0) + U32(11) + "hello world");
  const struct {
    const char* what;
    std::string bytes;
    TLztxtError expected;
  } cases[] = {
      {"huge text length", Compress(U32(0) + U32(0xFFFFFFF0u) + "only a little text"),
       TLztxtError::kTruncated},
      {"huge header length", Compress(U32(0xFFFFFFF0u) + "abc"), TLztxtError::kTruncated},
      {"length one past the data", Compress(U32(0) + U32(12) + "hello world"), TLztxtError::kTruncated},
      {"stream cut short", good.substr(0, good.size() / 2), TLztxtError::kTruncated},
      {"no header", Compress("ab"), TLztxtError::kTruncated},
      {"not zlib", "plain text, not compressed", TLztxtError::kBadStream},
      {"empty file", "", TLztxtError::kTruncated},
  };
  for (const auto& c : cases) {
    // Starts non-empty, so the emptiness check below shows that a failed decode clears the output.
    std::string text = "previous";
    g_largest_allocation = 0;
    g_watch = true;
    const TLztxtError got = DecodeLztxt(c.bytes, text);
    g_watch = false;
    EXPECT_EQ(got, c.expected) << c.what;
    EXPECT_TRUE(text.empty()) << c.what;
    // Under one MiB, far below the lengths declared in the stream.
    EXPECT_LT(g_largest_allocation.load(), 1u << 20) << c.what;
  }

  // The document loader refuses the file and keeps what was loaded.
  TReaderDocument reader;
  reader.OpenClipboardText("kept", false);
  // The stream with the huge text length is refused, and the previously opened text stays in the
  // document.
  EXPECT_EQ(reader.OpenBytes(cases[0].bytes, TTextFileType::kLztxt, false), TOpenResult::kBadLztxt);
  EXPECT_EQ(GetLine(reader.Doc, 1), "kept");
}

TEST(Lztxt, WriteFailureLeavesNothingBehind) {
  orvtest::TempDir dir;
  TTextDoc doc = MakeTextDoc("x");
  SplitLines(doc, 0);
  // The parent folder does not exist, so the output file cannot be created.
  EXPECT_EQ(WriteLztxt((dir / "missing" / "a.lztxt").string(), doc, 1, 1), TLztxtError::kCannotCreate);
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

}  // namespace
