// The reader's persistent settings and the small computations of its window and exports, free of
// Qt: display schemes and bookmarks in the binary value "Config" of the key
// "SOFTWARE\ORV_VELK\Text Reader", the default settings, the title's position and speed texts,
// the list of claimed file types, the host version check and the memory check before opening.
//
// Config layout (little-endian; a string is a 16-bit length and that many bytes):
//   version 20020201 (4) | scheme count s (4) | s schemes | bookmark count b (4) | b bookmarks
//   scheme:   name, font name, size, text colour, background colour, style bits, character set
//   bookmark: its scheme, file name, position text, interval, top line, flags, code page, left,
//             top, width, height
// Reading is tolerant: a value of 11 bytes or less, or of version 20020202 or later, gives no
// schemes and no bookmarks; counts are taken in 16 bits; schemes beyond 50 and bookmarks beyond
// 100 are read past and dropped; a value that ends inside an item keeps the items before it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

inline constexpr char kReaderKey[] = "SOFTWARE\\ORV_VELK\\Text Reader";
inline constexpr char kReaderConfigValue[] = "Config";
inline constexpr char kReaderLanguageValue[] = "Langv12363";
inline constexpr uint32_t kReaderConfigVersion = 20020201;
inline constexpr size_t kMaxSchemes = 50;
inline constexpr size_t kMaxBookmarks = 100;
// The system window-text colour as stored in a scheme.
inline constexpr uint32_t kWindowTextColour = 0x80000008u;

struct TScheme {
  std::string Name;
  std::string FontName = "Courier New";
  int32_t Size = 10;                        // points
  uint32_t TextColour = kWindowTextColour;  // 0x00BBGGRR or a system colour
  uint32_t Background = 0xFFFFFF;           // 0x00BBGGRR
  uint32_t Style = 0;                       // 1 bold, 2 italic
  int32_t CharSet = 204;
  bool operator==(const TScheme&) const = default;
};

struct TBookmark {
  TScheme Scheme;
  std::string FileName;  // lower-cased full path
  std::string Position;  // "12.5%"
  int32_t Interval = 101;
  int32_t TopLine = 0;
  int32_t Flags = 0;  // 1 blank special, 2 no page numbers, 4 no empty runs, 8 split lines, 16 expanded
  int32_t CodePage = 1;
  int32_t Left = 0, Top = 0, Width = 0, Height = 0;
  bool FromList = false;  // transient: opened from the bookmark list
  bool operator==(const TBookmark& o) const {
    return Scheme == o.Scheme && FileName == o.FileName && Position == o.Position && Interval == o.Interval &&
           TopLine == o.TopLine && Flags == o.Flags && CodePage == o.CodePage && Left == o.Left &&
           Top == o.Top && Width == o.Width && Height == o.Height;
  }
};

struct TReaderConfig {
  std::vector<TScheme> Schemes;
  std::vector<TBookmark> Bookmarks;
};

std::vector<uint8_t> EncodeReaderConfig(const TReaderConfig& config);
TReaderConfig DecodeReaderConfig(const std::vector<uint8_t>& bytes);
// The library's own default settings (ten schemes, no bookmarks), in the stored layout.
const std::vector<uint8_t>& DefaultConfigResource();

// ----- window texts

// "100%" when maximum <= 0; else p = position*100 div maximum and, unless p is 100, a point and
// one decimal; then "%".
std::string ReadingPosition(long long position, long long maximum);
// (The speed value of the title is SpeedValue of textreader/page_layout.h.)

// ----- exports

// GetInfo accepts hosts of this version or later.
inline constexpr uint32_t kOldestHost = 20031025;
inline constexpr char kPluginName[] = "ORV Text Reader Plugin v1.23";
// InRunExt's list: the eleven extensions with description d (e for LZTXT), joined by "|", cut to
// 255 bytes (before a whole UTF-8 character).
std::string RunExtensionList(std::string_view d, std::string_view e);
// Cuts `text` to at most `bytes` bytes without splitting a UTF-8 character.
std::string CutUtf8(std::string_view text, size_t bytes);
// The language area of Configure: Russian (0x0419), Ukrainian (0x0422) or Belarusian (0x0423)
// as the system's or the user's language.
bool CyrillicArea(uint16_t systemLanguage, uint16_t userLanguage);
// Run's memory check: available physical memory plus available page file (summed without
// overflow) must be at least twice the file's size.
bool EnoughMemoryFor(uint64_t fileSize, uint64_t availablePhysical, uint64_t availablePageFile);

// ----- Save as

// The eight save types: 1..3 text in code page 1..3, 4 and 5 HTML, 6 PDF, 7 LZTXT, 8 GIF.
const char* SaveTypeExtension(int type);
// The name to write: a name that does not exist yet and has no extension gets the type's.
std::string SaveAsFileName(const std::string& chosen, int type, bool exists);
