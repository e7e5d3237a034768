#include "textreader/text_doc.h"

#include "platform/native/zeroed_block.h"

#include <algorithm>
#include <cstring>

namespace {
constexpr char kCR = '\r';
constexpr char kLF = '\n';
}  // namespace

std::string_view TTextDoc::Line(size_t line) const {
  if (line == 0 || line > Lines.size()) return {};
  const TLineRef& ref = Lines[line - 1];
  return {ref.Ptr, ref.Length};
}

void TTextDoc::Clear() {
  Text.reset();
  Lines.clear();
  Lines.shrink_to_fit();
  Size = 0;
  JoinedLength = 0;
}

void TTextBlockFree::operator()(char* block) const { platform::FreeZeroedBlock(block); }

TTextBlock NewTextBlock(size_t size) { return TTextBlock(static_cast<char*>(platform::AllocZeroedBlock(size))); }

TTextDoc MakeTextDoc(std::string_view bytes) {
  TTextDoc doc;
  doc.Text = NewTextBlock(bytes.size() + 8);
  if (!doc.Text) return doc;
  if (!bytes.empty()) std::memcpy(doc.Text.get(), bytes.data(), bytes.size());
  std::memset(doc.Text.get() + bytes.size(), 0, 8);
  doc.Size = bytes.size();
  return doc;
}

void SplitLines(TTextDoc& doc, int wrap_width) {
  char* b = doc.Text.get();
  const size_t n = doc.Size;
  doc.Lines.clear();
  if (b == nullptr) return;

  // Line breaks: LF CR → CR LF, a lone LF → CR, CR LF stays. The scan jumps from LF to LF: the
  // bytes between hold no LF, so the only pair they can form with it is a CR just before it.
  if (n > 1) {
    size_t i = 0;
    while (i < n) {
      const void* hit = std::memchr(b + i, kLF, n - i);
      if (hit == nullptr) break;
      const size_t j = static_cast<size_t>(static_cast<const char*>(hit) - b);
      if (j > i && b[j - 1] == kCR) {
        i = j + 1;  // CR LF: skipped as a pair
      } else if (j + 1 < n && b[j + 1] == kCR) {
        b[j] = kCR;
        b[j + 1] = kLF;
        i = j + 2;
      } else {
        b[j] = kCR;
        i = j + 1;
      }
    }
  }

  // Hard wrap: the first blank at or after column `wrap_width` ends the line. A tab counts as
  // eight columns, so the line start moves back by seven.
  if (wrap_width > 0) {
    ptrdiff_t start = 0;
    for (size_t i = 0; i < n; ++i) {
      const char c = b[i];
      if (c == kCR) {
        start = static_cast<ptrdiff_t>(i) + 1;
      } else if (c == ' ' || c == '\t') {
        if (c == '\t') start -= 7;
        if (static_cast<ptrdiff_t>(i) + 1 - start >= wrap_width) {
          b[i] = kCR;
          start = static_cast<ptrdiff_t>(i) + 1;
        }
      }
    }
  }

  // One pass builds the index; it grows as lines are found (no separate counting pass).
  doc.Lines.reserve(std::min<size_t>(n / 64 + 1, 1u << 20));

  size_t start = 0;
  for (;;) {
    const void* hit = start < n ? std::memchr(b + start, kCR, n - start) : nullptr;
    const size_t end = hit ? static_cast<size_t>(static_cast<const char*>(hit) - b) : n;
    doc.Lines.push_back(
        TLineRef{b + start, static_cast<uint16_t>(std::min<size_t>(end - start, kMaxLineLength)), 0});
    if (hit == nullptr) break;
    b[end] = 0;
    start = end + 1;
    if (start < n && b[start] == kLF) {
      b[start] = 0;
      ++start;
    }
  }
  TLineRef& last = doc.Lines.back();
  if (last.Length > 0 && (last.Ptr[last.Length - 1] == kLF || last.Ptr[last.Length - 1] == kCR))
    --last.Length;
}

std::string GetLine(const TTextDoc& doc, size_t line) { return std::string(doc.Line(line)); }

size_t SetLine(TTextDoc& doc, size_t line, std::string_view text) {
  if (line == 0 || line > doc.Lines.size()) return 0;
  TLineRef& ref = doc.Lines[line - 1];
  char* end = doc.Text.get() + doc.Size;
  // The room ends where the next line starts in the block (lines removed from the index leave
  // their bytes in place, so the next index entry is the nearest start that is still in use).
  if (line < doc.Lines.size() && doc.Lines[line].Ptr > ref.Ptr) end = std::min(end, doc.Lines[line].Ptr);
  const size_t room = end > ref.Ptr ? static_cast<size_t>(end - ref.Ptr) : 0;
  const size_t len = std::min({text.size(), room, static_cast<size_t>(kMaxLineLength)});
  std::memcpy(ref.Ptr, text.data(), len);
  std::memset(ref.Ptr + len, 0, room - len);
  ref.Length = static_cast<uint16_t>(len);
  return len;
}

size_t MeasureLines(TTextDoc& doc, size_t first, size_t last) {
  size_t total = 0;
  if (first == 0) first = 1;
  last = std::min(last, doc.Lines.size());
  for (size_t l = first; l <= last; ++l) total += doc.Lines[l - 1].Length + 2;
  doc.JoinedLength = total;
  return total;
}

std::string JoinLines(TTextDoc& doc, size_t first, size_t last) {
  std::string out;
  if (first == 0) first = 1;
  last = std::min(last, doc.Lines.size());
  const size_t total = MeasureLines(doc, first, last);
  if (first > last) return out;
  out.reserve(total);
  for (size_t l = first; l <= last; ++l) {
    if (l > first) out.append("\r\n", 2);
    out.append(doc.Line(l));
  }
  return out;
}

void DeleteLines(TTextDoc& doc, size_t first, size_t last) {
  if (first == 0) first = 1;
  last = std::min(last, doc.Lines.size());
  if (first > last) return;
  doc.Lines.erase(doc.Lines.begin() + static_cast<ptrdiff_t>(first - 1),
                  doc.Lines.begin() + static_cast<ptrdiff_t>(last));
}

size_t LongestLine(const TTextDoc& doc) {
  size_t longest = 0;
  for (const TLineRef& ref : doc.Lines) longest = std::max<size_t>(longest, ref.Length);
  return longest;
}

TTextDoc AppendDocuments(TTextDoc&& old_doc, TTextDoc&& new_doc, int wrap_width) {
  std::string joined = JoinLines(old_doc, 1, old_doc.Count());
  joined.append("\r\n\r\n", 4);
  joined.append(JoinLines(new_doc, 1, new_doc.Count()));
  old_doc.Clear();
  new_doc.Clear();
  TTextDoc doc = MakeTextDoc(joined);
  SplitLines(doc, wrap_width);
  return doc;
}
