#include "textreader/reg_compare.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <stdexcept>
#include <unordered_map>
#include <utility>

#include "platform/native/replacing_file.h"
#include "textreader/code_pages.h"

namespace {

constexpr char kCR = '\r';
constexpr char kLF = '\n';
constexpr size_t kProgressStep = 1000;
constexpr size_t kFlushSize = size_t{1} << 20;

// UTF-16 LE code units (after the byte-order mark) as UTF-8; an unpaired surrogate or a last odd
// byte becomes U+FFFD.
std::string Utf16LeToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() / 2 + bytes.size() / 8);
  const auto unit = [&](size_t i) {
    return static_cast<char16_t>(static_cast<uint8_t>(bytes[i]) | (static_cast<uint8_t>(bytes[i + 1]) << 8));
  };
  size_t i = 0;
  while (i + 1 < bytes.size()) {
    const char16_t u = unit(i);
    i += 2;
    if (u < 0x80) {
      out.push_back(static_cast<char>(u));
    } else if (u >= 0xD800 && u < 0xDC00 && i + 1 < bytes.size() && unit(i) >= 0xDC00 && unit(i) < 0xE000) {
      const char16_t low = unit(i);
      i += 2;
      AppendUtf8(0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (low - 0xDC00), out);
    } else if (u >= 0xD800 && u < 0xE000) {
      AppendUtf8(0xFFFD, out);
    } else {
      AppendUtf8(u, out);
    }
  }
  if (i < bytes.size()) AppendUtf8(0xFFFD, out);
  return out;
}

// Splits out.Text into out.Lines in place: CR, LF, CR LF and LF CR each end a line (the pairs
// taken from the left, as the reader normalises line breaks); zero bytes are dropped, so the
// lines are packed towards the start of the buffer as they are found.
void SplitExport(TRegExport& out) {
  char* text = out.Text.data();
  const size_t n = out.Text.size();
  out.Lines.clear();
  if (n == 1 && text[0] == kLF) {
    // A single LF is a one-byte block the reader does not normalise: one empty line.
    out.Text.clear();
    out.Lines.emplace_back();
    return;
  }
  std::vector<std::pair<size_t, size_t>> spans;
  spans.reserve(n / 32 + 1);
  size_t w = 0;
  size_t start = 0;
  size_t i = 0;
  while (i < n) {
    const char c = text[i];
    if (c == kCR || c == kLF) {
      spans.emplace_back(start, w - start);
      i += (i + 1 < n && text[i + 1] == (c == kCR ? kLF : kCR)) ? 2 : 1;
      start = w;
    } else {
      if (c != 0) text[w++] = c;
      ++i;
    }
  }
  spans.emplace_back(start, w - start);
  out.Text.resize(w);
  out.Lines.reserve(spans.size());
  const char* base = out.Text.data();
  for (const auto& [s, len] : spans) out.Lines.emplace_back(len ? base + s : base, len);
}

// Reads the bytes in out.Text as an export: UTF-16 LE behind its byte-order mark, else as they
// are.
void ReadInPlace(TRegExport& out) {
  const std::vector<char>& t = out.Text;
  out.Utf16 = t.size() >= 2 && static_cast<uint8_t>(t[0]) == 0xFF && static_cast<uint8_t>(t[1]) == 0xFE;
  if (out.Utf16) {
    const std::string utf8 = Utf16LeToUtf8(std::string_view(t.data() + 2, t.size() - 2));
    out.Text.assign(utf8.begin(), utf8.end());
  }
  SplitExport(out);
}

bool IsSection(std::string_view line) { return !line.empty() && line.front() == '['; }

// The report under construction: gathered in a buffer that is handed to the sink in blocks.
class TReportWriter {
 public:
  TReportWriter(const TRegReportSink& sink, bool utf8) : sink_(sink), utf8_(utf8) {
    buf_.reserve(kFlushSize + 4096);
  }

  void Line(std::string_view text, uint8_t mark) {
    buf_.append(text);
    if (mark == 1) buf_.append("   ->");
    if (mark == 2) buf_.append("   <-");
    buf_.append("\r\n");
  }
  // A heading: its line breaks (LF or CR LF) become CR LF.
  void Text(const std::string& utf8_text) {
    const std::string text = utf8_ ? utf8_text : Utf8ToCp1251(utf8_text);
    for (char c : text) {
      if (c == kCR) continue;
      if (c == kLF) {
        buf_.append("\r\n");
      } else {
        buf_.push_back(c);
      }
    }
    buf_.append("\r\n");
  }
  void Separator() {
    buf_.append("---");
    buf_.append(std::to_string(separator_++));
    buf_.append(100, '-');
    buf_.append("\r\n");
  }
  // False when the sink refused a block.
  bool Flush(bool all) {
    if (buf_.empty() || (!all && buf_.size() < kFlushSize)) return true;
    const bool ok = sink_(buf_);
    buf_.clear();
    return ok;
  }

 private:
  const TRegReportSink& sink_;
  bool utf8_;
  std::string buf_;
  size_t separator_ = 1;
};

// The section header index of the old export: for every distinct header text, the line numbers of
// its section lines in ascending order (one array, cut into runs per header).
class THeaderIndex {
 public:
  explicit THeaderIndex(const std::vector<std::string_view>& lines) {
    std::vector<std::pair<uint32_t, size_t>> sections;
    size_t count = 0;
    for (std::string_view line : lines) count += IsSection(line);
    groups_.reserve(count);
    sections.reserve(count);
    for (size_t i = 0; i < lines.size(); ++i) {
      if (!IsSection(lines[i])) continue;
      const auto [it, added] = groups_.try_emplace(lines[i], static_cast<uint32_t>(groups_.size()));
      (void)added;
      sections.emplace_back(it->second, i);
    }
    offsets_.assign(groups_.size() + 1, 0);
    for (const auto& s : sections) ++offsets_[s.first + 1];
    for (size_t g = 1; g < offsets_.size(); ++g) offsets_[g] += offsets_[g - 1];
    lines_.resize(sections.size());
    std::vector<size_t> fill(offsets_.begin(), offsets_.end() - 1);
    for (const auto& s : sections) lines_[fill[s.first]++] = s.second;
  }

  // The first section line with text `header` at or after `from`, else the first one before it;
  // false when there is none.
  bool Find(std::string_view header, size_t from, size_t& found) const {
    const auto it = groups_.find(header);
    if (it == groups_.end()) return false;
    const auto first = lines_.begin() + static_cast<ptrdiff_t>(offsets_[it->second]);
    const auto last = lines_.begin() + static_cast<ptrdiff_t>(offsets_[it->second + 1]);
    const auto at = std::lower_bound(first, last, from);
    found = at != last ? *at : *first;
    return true;
  }

 private:
  std::unordered_map<std::string_view, uint32_t> groups_;
  std::vector<size_t> offsets_;
  std::vector<size_t> lines_;
};

// The line after the section that starts at `start`.
size_t SectionEnd(const std::vector<std::string_view>& lines, size_t start) {
  size_t end = start + 1;
  while (end < lines.size() && !IsSection(lines[end])) ++end;
  return end;
}

}  // namespace

TRegExport ReadRegExport(std::string_view bytes) {
  TRegExport out;
  out.Text.assign(bytes.begin(), bytes.end());
  ReadInPlace(out);
  return out;
}

bool LoadRegExport(const std::filesystem::path& path, TRegExport& out) {
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) return false;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  bool ok = true;
  try {
    TRegExport e;
    // The size found now is a first guess; a file that grows meanwhile is read to its end.
    const uintmax_t guess = std::filesystem::file_size(path, ec);
    e.Text.resize(ec ? 0 : static_cast<size_t>(guess));
    size_t have = std::fread(e.Text.data(), 1, e.Text.size(), f);
    if (have == e.Text.size()) {
      char block[1 << 16];
      size_t got;
      while ((got = std::fread(block, 1, sizeof block, f)) > 0) {
        e.Text.insert(e.Text.end(), block, block + got);
        have += got;
      }
    }
    e.Text.resize(have);
    ok = !std::ferror(f);
    if (ok) {
      ReadInPlace(e);
      out = std::move(e);
    }
  } catch (const std::bad_alloc&) {
    ok = false;
  } catch (const std::length_error&) {
    ok = false;
  }
  std::fclose(f);
  return ok;
}

TRegCompareStatus CompareRegExports(const TRegExport& old_export, const TRegExport& new_export,
                                    const TRegReportTexts& texts, const TRegReportSink& sink,
                                    const TRegProgressFn& progress, TRegCounts* counts) {
  const std::vector<std::string_view>& olds = old_export.Lines;
  const std::vector<std::string_view>& news = new_export.Lines;
  // Marks: 0 not handled, 1 changed line of the old export, 2 handled (or changed line of the
  // new export).
  std::vector<uint8_t> old_mark(olds.size(), 0);
  std::vector<uint8_t> new_mark(news.size(), 0);
  for (size_t i = 0; i < olds.size() && !IsSection(olds[i]); ++i) old_mark[i] = 2;

  const THeaderIndex index(olds);
  TReportWriter report(sink, old_export.Utf16 || new_export.Utf16);
  TRegCounts local;
  TRegCounts& count = counts ? *counts : local;
  count = {};

  // An old line carries "   ->" when it changed and no marker otherwise, also when an earlier
  // section of the new export already handled it (a repeated header): "   <-" belongs to lines of
  // the new export only.
  const auto write_old = [&](size_t first, size_t end) {
    for (size_t i = first; i < end; ++i) {
      report.Line(olds[i], old_mark[i] == 1 ? 1 : 0);
      old_mark[i] = 2;
    }
  };
  const auto write_new = [&](size_t first, size_t end) {
    for (size_t i = first; i < end; ++i) report.Line(news[i], new_mark[i]);
  };
  // A changed section: its old lines under one heading, its new lines under another.
  const auto write_changed = [&](const std::string& oldHead, size_t oldFirst, size_t oldEnd,
                                 const std::string& newHead, size_t newFirst, size_t newEnd) {
    report.Text(oldHead);
    write_old(oldFirst, oldEnd);
    report.Text(newHead);
    write_new(newFirst, newEnd);
    report.Separator();
    ++count.Changed;
  };

  size_t last_match = 0;
  size_t next_progress = kProgressStep;
  size_t v = 0;
  while (v < news.size()) {
    if (v >= next_progress) {
      next_progress = (v / kProgressStep + 1) * kProgressStep;
      if (progress && !progress({v, news.size(), count.Changed, count.Added}))
        return TRegCompareStatus::kStopped;
    }
    if (!IsSection(news[v])) {
      ++v;
      continue;
    }
    const size_t v_end = SectionEnd(news, v);
    const size_t n = v_end - v;
    size_t c = 0;
    if (!index.Find(news[v], last_match, c)) {
      report.Text(texts.Added);
      write_new(v, v_end);
      report.Separator();
      ++count.Added;
    } else {
      last_match = c;
      const size_t c_end = SectionEnd(olds, c);
      const size_t m = c_end - c;
      if (m != n) {
        write_changed(texts.LengthChangedOld, c, c_end, texts.LengthChangedNew, v, v_end);
      } else {
        bool differ = false;
        for (size_t k = 1; k < n; ++k) {
          if (olds[c + k] != news[v + k]) {
            old_mark[c + k] = 1;
            new_mark[v + k] = 2;
            differ = true;
          }
        }
        if (!differ) {
          std::fill(old_mark.begin() + static_cast<ptrdiff_t>(c),
                    old_mark.begin() + static_cast<ptrdiff_t>(c_end), 2);
        } else {
          write_changed(texts.ChangedOld, c, c_end, texts.ChangedNew, v, v_end);
        }
      }
    }
    if (!report.Flush(false)) return TRegCompareStatus::kWriteFailed;
    v = v_end;
  }
  if (progress && !progress({news.size(), news.size(), count.Changed, count.Added}))
    return TRegCompareStatus::kStopped;

  report.Text(texts.Deleted);
  for (size_t i = 0; i < olds.size(); ++i) {
    if (old_mark[i] != 2) report.Line(olds[i], old_mark[i]);
    if ((i & 0xFFF) == 0 && !report.Flush(false)) return TRegCompareStatus::kWriteFailed;
  }
  return report.Flush(true) ? TRegCompareStatus::kDone : TRegCompareStatus::kWriteFailed;
}

TRegCompareStatus CompareRegFiles(const std::filesystem::path& old_path,
                                  const std::filesystem::path& new_path,
                                  const std::filesystem::path& report_path, const TRegReportTexts& texts,
                                  const TRegProgressFn& progress, TRegCounts* counts) {
  platform::TReplacingFile report(report_path);
  if (!report.IsOpen()) return TRegCompareStatus::kCannotCreate;
  TRegCompareStatus status;
  {
    TRegExport olds;
    TRegExport news;
    if (!LoadRegExport(old_path, olds)) return TRegCompareStatus::kCannotReadOld;
    if (!LoadRegExport(new_path, news)) return TRegCompareStatus::kCannotReadNew;
    try {
      status = CompareRegExports(
          olds, news, texts,
          [&report](std::string_view block) { return report.Write(block.data(), block.size()); }, progress,
          counts);
    } catch (const std::bad_alloc&) {
      status = TRegCompareStatus::kWriteFailed;
    }
  }
  if (status != TRegCompareStatus::kDone) return status;
  return report.Commit() ? TRegCompareStatus::kDone : TRegCompareStatus::kWriteFailed;
}
