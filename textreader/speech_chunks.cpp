/*
 * Cuts a document into spoken chunks and prepares their text. NextSpeechChunk reads lines through
 * TSpeechLines from a TReadCursor, uses SentenceEnd to cut the chunk at a point near its end, and
 * leaves the cursor where the next call resumes; ReadingDone tells from that cursor whether
 * anything is left. CleanSpeechDashes spaces the dashes of a chunk, and THalfHourClock remembers
 * the last time seen so that each half hour is announced once.
 */
#include "textreader/speech_chunks.h"

#include <algorithm>

namespace {

bool IsDigitOrPoint(char c) { return c == '.' || (c >= '0' && c <= '9'); }

}  // namespace

size_t SentenceEnd(std::string_view line) {
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] != '.') continue;
    // In "v1.2 end." the first point lies between digits and is skipped; the last one returns 9.
    if (i > 0 && IsDigitOrPoint(line[i - 1])) continue;
    if (i + 1 < line.size() && IsDigitOrPoint(line[i + 1])) continue;
    return i + 1;
  }
  return 0;
}

std::optional<TSpeechChunk> NextSpeechChunk(const TSpeechLines& lines, size_t top_line, TReadCursor& cursor,
                                            size_t* restarted_at) {
  if (lines.Count == 0 || !lines.Line) return std::nullopt;
  if (cursor.Line == 0 || cursor.Line > lines.Count) {
    cursor.Line = top_line + 1;
    cursor.Column = 1;
    if (restarted_at) *restarted_at = cursor.Line;
  }
  if (cursor.Column == 0) cursor.Column = 1;
  // Only one line is stepped over, so a cursor past an empty following line yields a chunk
  // starting with that empty line.
  if (cursor.Line <= lines.Count && lines.Line(cursor.Line).size() < cursor.Column) {
    ++cursor.Line;
    cursor.Column = 1;
  }
  if (cursor.Line > lines.Count) return std::nullopt;

  TSpeechChunk chunk;
  chunk.First = cursor.Line;
  chunk.Text = std::string(lines.Line(cursor.Line).substr(cursor.Column - 1));
  const size_t last = std::min(cursor.Line + kChunkLines, lines.Count);
  for (size_t l = cursor.Line + 1; l <= last; ++l) {
    chunk.Text += "\r\n";
    const std::string_view line = lines.Line(l);
    // The chunk's first line is never searched, and a chunk reaching the last line is never cut.
    if (last - l < kSentenceSearchLines && last != lines.Count) {
      if (const size_t p = SentenceEnd(line); p > 0) {
        chunk.Text += line.substr(0, p);
        chunk.Last = l;
        cursor.Line = l;
        // The cursor stays on the cut line just past the point, so the next chunk starts with the
        // rest of that line.
        cursor.Column = p + 1;
        return chunk;
      }
    }
    chunk.Text += line;
  }
  chunk.Last = last;
  cursor.Line = last + 1;
  cursor.Column = 1;
  return chunk;
}

bool ReadingDone(const TSpeechLines& lines, const TReadCursor& cursor) {
  if (cursor.Line > lines.Count) return true;
  return cursor.Line == lines.Count && cursor.Column >= lines.Line(cursor.Line).size();
}

std::string CleanSpeechDashes(std::string_view text) {
  std::string s(text);
  // Each pass removes one dash of a pair, so any run of dashes ends as one: "a---b" becomes "a-b".
  for (size_t p; (p = s.find("--")) != std::string::npos;) s.erase(p, 1);
  std::string out;
  out.reserve(s.size() + s.size() / 4);
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '-') {
      out += s[i];
      continue;
    }
    if (i > 0 && s[i - 1] != ' ') out += ' ';
    out += '-';
    if (i + 1 < s.size() && s[i + 1] != ' ' && !(s[i + 1] >= '0' && s[i + 1] <= '9')) out += ' ';
  }
  return out;
}

bool THalfHourClock::Tick(int hour, int minute) {
  // A tick at the same minute as the last one never announces, so hh:00 is said once however often
  // Tick runs; the -1 start lets the first tick announce.
  const bool announce = (hour != LastHour || minute != LastMinute) && minute % 30 == 0;
  LastHour = hour;
  LastMinute = minute;
  return announce;
}
