// The document of one reader window together with what the window knows about it: the file it
// came from, the code page it was read in, the clean-up options and the page-number memory.
//
// This is the Qt-free side of opening a book (file, appended file or clipboard text), switching
// its code page and applying a clean-up option; the window shows the results, asks the questions
// and redraws.
#pragma once

#include <string>
#include <string_view>

#include "textreader/text_cleanup.h"
#include "textreader/text_doc.h"

enum class TTextFileType { kPlain, kRtf, kLztxt };

// By extension, case-insensitively: RTF, LZTXT, anything else (or none) plain text.
TTextFileType TextFileTypeOf(const std::string& path);

// The four ticks of the encoding menu, by their tags 1..4.
struct TCleanupOptions {
  bool BlankSpecial = false;         // 1: blank special characters
  bool SuppressPageNumbers = false;  // 2: suppress page numbers
  bool SuppressEmptyLines = false;   // 3: suppress consecutive empty lines
  bool SplitLongLines = false;       // 4: split long lines (hard wrap at column 77)

  bool Get(int tag) const;
  void Set(int tag, bool on);
};

enum class TOpenResult {
  kOk,
  kCannotRead,  // the file cannot be read (the loaded document, if any, is kept)
  kBadLztxt,    // an LZTXT file whose stream is corrupt, truncated or lies about its length
};

// What the window does after ApplyCleanupOption.
enum class TCleanupAction {
  kApplied,    // done: recompute the metrics and redraw
  kAskReload,  // ask the reload question; on Yes reopen the current file (not appending)
  kBeep,       // the option needs a reload but the file is gone
};

class TReaderDocument {
 public:
  TReaderDocument();

  // Opens FileName (source 0). With `append` and a loaded document, the new text follows the old
  // one after one empty line. Nothing changes when the file cannot be read.
  TOpenResult Open(bool append);
  // Opens clipboard text (source 1): Windows-1251 bytes, used up to the first zero byte.
  void OpenClipboardText(std::string_view cp1251, bool append);
  // Opens text already in memory as a file of the given type would be (used by tests and by
  // Open itself).
  TOpenResult OpenBytes(std::string_view bytes, TTextFileType type, bool append);

  // Re-reads the loaded bytes as code page `page` (1..3).
  void ChangeCodePage(int page);
  // Toggles option `tag` (1..4) and applies it where that needs no reload.
  TCleanupAction ApplyCleanupOption(int tag);

  int WrapWidth() const { return Options.SplitLongLines ? kWrapColumn : 0; }
  bool Loaded() const { return Doc.Loaded(); }

  TTextDoc Doc;
  std::string FileName;
  int CodePage = kCpWindows1251;
  TCleanupOptions Options;
  bool RussianUser = false;  // decides the 0x80..0xBF rule of BlankSpecialCharacters
  TPageNumberRecogniser PageNumbers;

 private:
  void Split(TTextDoc& doc);
  void CleanUp(TTextDoc& doc);
  void Install(TTextDoc&& doc, int code_page, bool append);
  void OpenPlain(TTextDoc&& doc, bool append);
};
