// Reading a document aloud in chunks: where the next chunk starts and ends, the dash clean-up
// applied before a chunk is spoken, and the half-hourly announcement clock.
//
// Lines are 1-based and their text is Windows-1251, as in TTextDoc. A chunk runs from the reading
// cursor up to about twenty lines and is cut at a sentence end found within its last ten lines.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// Where the next chunk starts: line (1-based; 0 = not placed yet) and column (1-based).
struct TReadCursor {
  size_t Line = 0;
  size_t Column = 1;
};

struct TSpeechChunk {
  std::string Text;  // Windows-1251, lines joined by CR LF, dashes not yet cleaned
  size_t First = 0;  // the lines the chunk covers, for the selection
  size_t Last = 0;
};

// The lines of the document being read.
struct TSpeechLines {
  size_t Count = 0;
  std::function<std::string_view(size_t)> Line;  // 1 … Count
};

// Longest chunk in lines beyond its first, and how many of its last lines are searched for a
// sentence end.
inline constexpr size_t kChunkLines = 20;
inline constexpr size_t kSentenceSearchLines = 10;

// Takes the next chunk from `cursor` and moves the cursor past it. A cursor at 0 or beyond the
// last line starts at the first visible line (`top_line` is the 0-based scroll position) and
// reports that line through `restarted_at`. Nothing when the cursor is past the end.
std::optional<TSpeechChunk> NextSpeechChunk(const TSpeechLines& lines, size_t top_line, TReadCursor& cursor,
                                            size_t* restarted_at = nullptr);

// The 1-based position in `line` of the first point that ends a sentence: a point with neither a
// point nor a digit on either side (decimal numbers, ellipses and "т..е."-style abbreviations do
// not end one). 0 when there is none.
size_t SentenceEnd(std::string_view line);

// True when a finished chunk left nothing to read: the cursor is past the last line, or on the
// last line at or beyond its length.
bool ReadingDone(const TSpeechLines& lines, const TReadCursor& cursor);

// Double dashes become one; a dash gets a space before it (unless it starts the text or has one)
// and a space after it unless a space or a digit follows: "a--b" → "a - b", "5-7" → "5 -7".
std::string CleanSpeechDashes(std::string_view text);

// The half-hourly announcement: Tick is given the current hour and minute every few seconds and
// says whether to announce now — at hh:00 and hh:30, once each.
class THalfHourClock {
 public:
  bool Tick(int hour, int minute);

 private:
  int LastHour = -1;
  int LastMinute = -1;
};
