// The HTML album: numbered pages of thumbnails (page_001.htm, …) with a navigation bar between
// them and, when chosen, a slideshow page (slidshow.htm) that steps through the pictures with a
// small script. Also the album settings file (*.hap) that keeps every setting of the album window.
//
// Everything that reaches a page is escaped for where it lands: HTML text and attribute values
// (& < > "), script strings (\ " and < so that no text can close the script element), and file
// names and paths as URLs (percent-encoding of every byte that is not plainly allowed in a path),
// so a picture named `a"onload="x.jpg` or `</script>.jpg` is shown and linked, never run.
//
// Pages are built as text here and written whole through platform/native/replacing_file.h.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "imaging/pixel_buffer.h"

constexpr int kAlbumSlideLabels = 9;  // link, play, stop, back, delay, order, forward, backward, random
constexpr int kAlbumDelayEntries = 10;

struct TAlbumDelay {
  std::string Label;
  int32_t Milliseconds = 1000;
};

// Colours are 0x00RRGGBB (red in bits 16..23).
enum TAlbumColour { kColText, kColLink, kColVisited, kColActive, kColBackground, kColFrame, kAlbumColours };

struct TAlbumSettings {
  int Source = 0;                  // RG1: 0 the browser's selected files, 1 the collection
  std::string Folder;              // Ed1, the output folder (ends with a separator or not)
  bool CopyPictures = true;        // ChB1
  bool OpenWhenDone = true;        // ChB2
  bool ShowName = true;            // ChB3
  bool ShowSize = false;           // ChB4
  bool ShowFileSize = false;       // ChB5
  bool Slideshow = false;          // ChB6
  int32_t ThumbWidth = 128;        // SpEd1, 16..384
  int32_t ThumbHeight = 96;        // SpEd2, 16..384
  int32_t Columns = 3;             // SpEd3, 1..50
  int32_t Rows = 2;                // SpEd4, 1..200
  int32_t FastStep = 10;           // SpEd5, 0..1000
  int ThumbType = 2;               // save type of the thumbnails (2 = JPEG)
  int Method = 0;                  // RG2: 0 table, 1 image map
  std::string Title;               // Ed2
  std::string PageLabel = "Page";  // Ed3
  std::string PrevLabel = "Prev";  // Ed4
  std::string NextLabel = "Next";  // Ed5
  std::string TextAbove;           // Mem1 (line breaks "\n")
  std::string TextBelow;           // Mem2
  std::array<uint32_t, kAlbumColours> Colours = {0x000000, 0x0000FF, 0x70B0FF, 0x40E000, 0xFFFFFF, 0x000000};
  int32_t FrameWidth = 1;        // B, 0..8 (TrkB1)
  int32_t ShadowWidth = 4;       // S, 0..30 (TrkB2)
  int32_t ShadowContrast = 155;  // K, 0..255 (TrkB3)
  std::array<std::string, kAlbumSlideLabels> SlideLabels;
  std::array<TAlbumDelay, kAlbumDelayEntries> Delays;
};

// Track bar ranges: a setting's value is the bar's maximum minus its position.
constexpr int32_t kFrameWidthMax = 8, kShadowWidthMax = 30, kShadowContrastMax = 255;

// The defaults, with the slideshow texts taken from the language table (2650 + k: description and
// label; 2710 + k: label and delay, a delay that is not a number giving 1000).
TAlbumSettings DefaultAlbumSettings(const std::string& folder);
void LoadSlideTextDefaults(TAlbumSettings& settings);
// The description of slideshow label k (the first part of text 2650 + k).
std::string SlideLabelDescription(int k);

// Values out of range are brought into range (a read settings file may hold anything).
void ClampAlbumSettings(TAlbumSettings& settings);

// The *.hap text (CR LF lines) and its tolerant reading: groups are taken in order, lines beyond
// what the window has are skipped, a file that ends early leaves the rest as it was, "|" in the
// texts becomes a line break. False when the text does not even start like a settings file.
std::string AlbumSettingsText(const TAlbumSettings& settings);
bool ReadAlbumSettingsText(std::string_view text, TAlbumSettings& settings);
bool SaveAlbumSettings(const std::string& path, const TAlbumSettings& settings);
bool LoadAlbumSettings(const std::string& path, TAlbumSettings& settings);

// Escapes.
std::string HtmlEscape(std::string_view text);    // & < > "
std::string ScriptEscape(std::string_view text);  // \ " < and line breaks, for "..." in a script
// A file name or path as a link: a path with ":" as its second character ("C:\A\b.jpg") gets
// "file:///" in front and its backslashes become "/"; an absolute path of this system
// ("/home/a/b.jpg") gets "file://"; then every byte outside A-Z a-z 0-9 - . _ ~ / : ! $ ( ) * + , ; = @
// is percent-encoded.
std::string UrlForm(std::string_view name);
// "#RRGGBB" in upper case.
std::string HtmlColour(uint32_t colour);
// A user's text for the page: escaped, line breaks as "<BR>", runs of spaces kept with "&nbsp;".
std::string PageText(std::string_view text);

// Pages and their file names.
int32_t AlbumPageCount(int32_t pictures, int32_t columns, int32_t rows);
std::string PageFileName(int32_t page);  // "page_001.htm"

// The navigation of page `page` of `pages` (the lines after the thumbnails, CR LF each); empty
// when there is nothing to write.
std::string NavigationText(const TAlbumSettings& settings, int32_t page, int32_t pages);

// Frame mode of a run: 3D when S ≠ 0 and K ≠ 0, else border when B ≠ 0, else none.
enum class TFrameMode { None, Border, ThreeD };
TFrameMode FrameModeOf(const TAlbumSettings& settings);

// A thumbnail framed on the background colour: (w + 2B + S) × (h + 2B + S) with ShadowFrame
// drawn around the thumbnail at (B, B). `result` is a new buffer; false when out of memory.
bool FrameThumbnail(const TPixelBuffer& thumb, int32_t b, int32_t s, int32_t k, uint32_t frameColour,
                    uint32_t background, TPixelBuffer& result);
// The frame sample shown on the frame page, a picture of width × height.
bool FrameSample(const TAlbumSettings& settings, int32_t width, int32_t height, TPixelBuffer& result);

// The slideshow's compact name list.
struct TNameList {
  std::string Prefix;
  std::string Suffix;
  std::vector<std::string> Entries;  // entry k-1 for picture k
};
TNameList BuildNameList(const std::vector<std::string>& names);

// The slideshow's size list, grown picture by picture.
class TSizeList {
 public:
  void Add(uint32_t width, uint32_t height);
  void Clear();
  const std::string& Text() const { return text_; }
  size_t Count() const { return count_; }

 private:
  std::string text_;
  size_t count_ = 0;
  size_t sinceBreak_ = 0;
  uint32_t lastWidth_ = 0, lastHeight_ = 0;
};

// The slideshow page text for pictures linked by `links` (album order, each already in the form
// the page links it: bare file name or full path, not yet URL-encoded).
std::string SlideshowPageText(const TAlbumSettings& settings, const std::vector<std::string>& links,
                              const std::string& sizeList);

// The head, style and body lines shared by the pages (steps 1 to 3), the body line with
// `bodyExtra` inserted before its ">".
std::string PageHeadText(const TAlbumSettings& settings, TFrameMode mode, bool tableStyle,
                         std::string_view bodyExtra);

// Folder state for the window (the red folder box) and the generation.
enum class TFolderState { Usable, Missing, Unlistable };
TFolderState AlbumFolderState(const std::string& folder);

// The generation. Pictures are file paths; progress is called after each picture with the count
// done so far.
struct TAlbumRun {
  std::vector<std::string> Pictures;
  bool Kilo1024 = true;  // the size text rule
  std::function<void(int32_t done)> Progress;
};
struct TAlbumResult {
  bool Ok = false;         // false: a copy or a thumbnail could not be written (language text 24)
  std::string FailedFile;  // the file that could not be written
  std::string FirstPage;   // the path of page_001.htm
  int32_t Pages = 0;
  std::vector<std::string> Written;  // every file written, in order
};
TAlbumResult GenerateAlbum(const TAlbumSettings& settings, const TAlbumRun& run);

// Lines of the slideshow texts list: a label as its description padded to 16 characters and the
// label; a delay entry as its label and a space padded to 16, hours:minutes:seconds and a space
// padded to 25, the milliseconds, a space and `unit`. Padding counts characters, not bytes.
std::string SlideLabelLine(const std::string& description, const std::string& label);
std::string DelayLine(const TAlbumDelay& delay, const std::string& unit);
std::string DelayClockText(int32_t milliseconds);

// The pictures of the collection for the album: the file names of the marked entries whose file
// exists, or, when none is marked, of every entry whose file exists.
std::vector<std::string> CollectionAlbumPictures(const std::function<bool(const std::string&)>& exists);
