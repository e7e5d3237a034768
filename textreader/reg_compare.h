// Comparison of two registry export files (*.reg), an older and a newer one, into a plain-text
// report of the sections that were added, changed and deleted.
//
// Exports are read as raw bytes and split into lines the way the reader splits a book (CR, LF,
// CR LF and LF CR each end a line), without code-page detection; zero bytes are dropped from every
// line. An export that starts with the UTF-16 LE byte-order mark is read as UTF-16 code units
// (the mark dropped, each character written as UTF-8), so that its CR LF pairs end lines exactly
// as in an ANSI export and a character whose low byte is 0x0A or 0x0D never breaks a line.
//
// A section is a line starting with "[" together with the lines up to the next such line. Each
// section of the new export is looked up in the old one by its header line (same bytes, case
// matters): the first match at or after the previous match, else the first one before it. The
// report lists added sections (not found), changed sections (different line count, or lines
// that differ: the old line gets "   ->", the new one "   <-") with a numbered separator after
// each, and at the end every old line no section of the new export accounted for. Lines end with
// CR LF. The report is written through platform::TReplacingFile: a failed or stopped run leaves an
// existing report file as it was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// One export split into lines. Lines point into Text, whose buffer moves with the record.
struct TRegExport {
  std::vector<char> Text;
  std::vector<std::string_view> Lines;
  bool Utf16 = false;  // read as UTF-16 LE (Text holds UTF-8)
};

// Splits the raw bytes of an export into lines (at least one line, empty for no bytes).
TRegExport ReadRegExport(std::string_view bytes);
// Reads a file and splits it; false when it cannot be read.
bool LoadRegExport(const std::filesystem::path& path, TRegExport& out);

// The report's headings, in UTF-8. They are written in UTF-8 when either export was UTF-16 and
// in Windows-1251 otherwise (the encoding of an ANSI export's own lines).
struct TRegReportTexts {
  std::string LengthChangedOld;  // before the old lines of a section whose line count changed
  std::string LengthChangedNew;  // before its new lines
  std::string ChangedOld;        // before the old lines of a section with changed lines
  std::string ChangedNew;        // before its new lines
  std::string Added;             // before an added section
  std::string Deleted;           // before the old lines left over at the end
};

struct TRegProgress {
  size_t Line = 0;   // lines of the new export walked so far
  size_t Lines = 0;  // lines of the new export
  size_t Changed = 0;
  size_t Added = 0;
};
// Called every 1000 lines of the new export and once at the end of the walk; false stops the run.
using TRegProgressFn = std::function<bool(const TRegProgress&)>;

// Receives the report in pieces; false: the writing failed and the run ends.
using TRegReportSink = std::function<bool(std::string_view)>;

enum class TRegCompareStatus {
  kDone,
  kStopped,        // the progress callback asked to stop
  kCannotReadOld,  // the old export cannot be read
  kCannotReadNew,
  kCannotCreate,  // the report file cannot be created
  kWriteFailed,   // writing the report failed
};

struct TRegCounts {
  size_t Changed = 0;
  size_t Added = 0;
};

// Compares two exports and hands the report to `sink`.
TRegCompareStatus CompareRegExports(const TRegExport& old_export, const TRegExport& new_export,
                                    const TRegReportTexts& texts, const TRegReportSink& sink,
                                    const TRegProgressFn& progress = {}, TRegCounts* counts = nullptr);

// The whole run over files: the report file is only replaced when the run is done.
TRegCompareStatus CompareRegFiles(const std::filesystem::path& old_path,
                                  const std::filesystem::path& new_path,
                                  const std::filesystem::path& report_path, const TRegReportTexts& texts,
                                  const TRegProgressFn& progress = {}, TRegCounts* counts = nullptr);
