/*
 * Reads and writes LZTXT files, whose layout is given in the header. TInflater wraps a zlib stream
 * and hands out decompressed bytes on request; DecodeLztxt reads the two length fields through it,
 * skips the header bytes and pulls the text in growing chunks. It reports kBadStream when zlib
 * flags an error and kTruncated when the data simply runs out. EncodeLztxt builds the same layout
 * and compresses it in one call, and WriteLztxt joins the document lines, drops LFs and hands the
 * bytes to platform::WriteFileReplacing.
 */
#include "textreader/lztxt.h"

#include <zlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "platform/native/replacing_file.h"

namespace {

constexpr size_t kChunk = 64 * 1024;

// Pulls decompressed bytes out of a zlib stream on demand.
class TInflater {
 public:
  explicit TInflater(std::string_view input) {
    // avail_in starts at 0 so that Read feeds the input in slices; zlib counts in uInt, so a
    // single slice is capped at 1 GiB.
    zs_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
    zs_.avail_in = 0;
    remaining_in_ = input.size();
    ok_ = inflateInit(&zs_) == Z_OK;
  }
  ~TInflater() {
    if (ok_) inflateEnd(&zs_);
  }
  TInflater(const TInflater&) = delete;
  TInflater& operator=(const TInflater&) = delete;

  // Decompresses up to `want` bytes into `out`; returns the number produced. Fewer than `want`
  // means the stream ended or is corrupt (see corrupt()).
  size_t Read(char* out, size_t want) {
    size_t produced = 0;
    while (ok_ && !ended_ && produced < want) {
      if (zs_.avail_in == 0 && remaining_in_ > 0) {
        const size_t feed = std::min<size_t>(remaining_in_, 1u << 30);
        zs_.avail_in = static_cast<uInt>(feed);
        remaining_in_ -= feed;
      }
      const size_t ask = std::min<size_t>(want - produced, 1u << 30);
      zs_.next_out = reinterpret_cast<Bytef*>(out + produced);
      zs_.avail_out = static_cast<uInt>(ask);
      const int rc = inflate(&zs_, Z_NO_FLUSH);
      produced += ask - zs_.avail_out;
      if (rc == Z_STREAM_END) {
        ended_ = true;
      } else if (rc == Z_BUF_ERROR) {
        // Z_BUF_ERROR means no progress could be made. It ends the stream only once all input has
        // been fed, and the caller then sees a short read, reported as truncation.
        if (zs_.avail_in == 0 && remaining_in_ == 0) ended_ = true;  // input used up
      } else if (rc != Z_OK) {
        corrupt_ = true;
        ended_ = true;
      }
    }
    return produced;
  }
  bool Skip(uint64_t count) {
    // The header is skipped through a 4 KiB buffer, so a large announced header length costs
    // decompression time, not memory.
    char scratch[4096];
    while (count > 0) {
      const size_t step = static_cast<size_t>(std::min<uint64_t>(count, sizeof scratch));
      if (Read(scratch, step) != step) return false;
      count -= step;
    }
    return true;
  }
  bool ReadU32(uint32_t& value) {
    unsigned char b[4];
    if (Read(reinterpret_cast<char*>(b), 4) != 4) return false;
    // Both length fields are stored little-endian.
    value = static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
            static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24;
    return true;
  }
  bool ok() const { return ok_; }
  bool corrupt() const { return corrupt_; }

 private:
  z_stream zs_{};
  size_t remaining_in_ = 0;
  bool ok_ = false;
  bool ended_ = false;
  bool corrupt_ = false;
};

void PutU32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

}  // namespace

TLztxtError DecodeLztxt(std::string_view file_bytes, std::string& text) {
  text.clear();
  TInflater in(file_bytes);
  if (!in.ok()) return TLztxtError::kBadStream;
  uint32_t header_length = 0;
  uint32_t text_length = 0;
  // A short read is only a bad stream when zlib reported an error; otherwise the data ran out
  // early.
  auto failure = [&in]() { return in.corrupt() ? TLztxtError::kBadStream : TLztxtError::kTruncated; };
  if (!in.ReadU32(header_length) || !in.Skip(header_length) || !in.ReadU32(text_length)) return failure();
  // Grow with the data actually decompressed, never to the announced length up front.
  std::string out;
  size_t have = 0;
  while (have < text_length) {
    // Each step is at least 64 KiB and otherwise the size read so far, so the buffer roughly
    // doubles. Example: L = 1,000,000 grows by 65536, 65536, 131072, 262144, then the last 475712.
    const size_t step = std::min<size_t>(text_length - have, std::max(kChunk, have));
    out.resize(have + step);
    const size_t got = in.Read(out.data() + have, step);
    have += got;
    if (got != step) return failure();
  }
  // Bytes after the L text bytes are not read or checked.
  out.resize(have);
  text = std::move(out);
  return TLztxtError::kNone;
}

TLztxtError ReadLztxtFile(const std::string& path, std::string& text) {
  text.clear();
  std::ifstream f(path, std::ios::binary);
  if (!f) return TLztxtError::kCannotRead;
  std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  if (f.bad()) return TLztxtError::kCannotRead;
  return DecodeLztxt(bytes, text);
}

std::string EncodeLztxt(std::string_view text) {
  std::string plain;
  plain.reserve(text.size() + 8);
  // The header length is written as 0, so no header bytes follow it.
  PutU32(plain, 0);
  PutU32(plain, static_cast<uint32_t>(text.size()));
  plain.append(text);
  uLongf bound = compressBound(static_cast<uLong>(plain.size()));
  std::string out(bound, '\0');
  if (compress2(reinterpret_cast<Bytef*>(out.data()), &bound, reinterpret_cast<const Bytef*>(plain.data()),
                static_cast<uLong>(plain.size()), Z_BEST_COMPRESSION) != Z_OK)
    return {};
  out.resize(bound);
  return out;
}

TLztxtError WriteLztxt(const std::string& path, TTextDoc& doc, size_t first, size_t last) {
  std::string text = JoinLines(doc, first, last);
  if (text.size() >= 2) text.erase(std::remove(text.begin(), text.end(), '\n'), text.end());
  if (text.size() > 0xFFFFFFFFu) return TLztxtError::kCannotCreate;
  const std::string data = EncodeLztxt(text);
  // An empty result from EncodeLztxt is its failure signal; the compressed form of even an empty
  // text is never empty.
  if (data.empty()) return TLztxtError::kCannotCreate;

  if (!platform::WriteFileReplacing(std::filesystem::path(path), data.data(), data.size()))
    return TLztxtError::kCannotCreate;
  return TLztxtError::kNone;
}
