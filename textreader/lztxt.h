// LZTXT: a book compressed as one zlib stream (RFC 1950) at the highest level. Decompressed it
// holds a 32-bit little-endian header length h (0 when we write), h reserved bytes, a 32-bit
// little-endian text length L and L bytes of Windows-1251 text whose lines end in a single CR.
//
// The reader trusts nothing in the stream: the text length is checked against what the stream
// really holds, and memory grows only as decompressed bytes arrive, so a small file claiming a
// huge text is refused after reading what it holds, never by allocating what it claims.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "textreader/text_doc.h"

enum class TLztxtError {
  kNone,
  kCannotRead,    // the file cannot be opened or read
  kBadStream,     // not a zlib stream, or corrupt before the text ends
  kTruncated,     // the stream ends before the header or the announced text length
  kCannotCreate,  // the output file cannot be created or written
};

// Decodes an LZTXT file held in memory. On success `text` receives the L text bytes.
TLztxtError DecodeLztxt(std::string_view file_bytes, std::string& text);
// Reads an LZTXT file.
TLztxtError ReadLztxtFile(const std::string& path, std::string& text);

// The compressed form of `text` (CR LF pairs already reduced by the caller, or not: the bytes are
// stored as given).
std::string EncodeLztxt(std::string_view text);
// Writes lines first..last (1-based) of `doc`: joined with CR LF, then (for a text of 2 or more
// bytes) every LF dropped. Written through platform::TReplacingFile: a failure never leaves a
// half-written or damaged file behind, and links and the old file's mode are kept.
TLztxtError WriteLztxt(const std::string& path, TTextDoc& doc, size_t first, size_t last);
