/*
 * Loads a book into a TReaderDocument from a file, from bytes in memory or from clipboard text,
 * choosing the route by file extension. Plain text has its code page detected and is translated in
 * place to Windows-1251, RTF has its text extracted, and LZTXT is decoded and then treated as
 * plain text. Every route splits lines at WrapWidth, optionally blanks special characters, runs
 * the clean-ups and then calls Install, which replaces Doc or appends to it. TCleanupOptions maps
 * the menu tags 1..4 to flags, and ApplyCleanupOption toggles one of them.
 */
#include "textreader/reader_document.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "textreader/lztxt.h"
#include "textreader/rtf_extract.h"

namespace {

// Reads a whole file into `out`.
bool ReadWholeFile(const std::string& path, std::string& out) {
  // `out` is cleared first, so it is empty when the file cannot be opened.
  out.clear();
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  out.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  return !f.bad();
}

// Reads a whole file straight into a new text block (no intermediate copy for large books).
bool ReadFileIntoDoc(const std::string& path, TTextDoc& doc) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  f.seekg(0, std::ios::end);
  const std::streamoff size = f.tellg();
  f.seekg(0, std::ios::beg);
  // When the size cannot be found, the whole file is read into a string and copied into a new
  // block instead.
  if (size < 0 || !f) {
    std::string bytes;
    if (!ReadWholeFile(path, bytes)) return false;
    doc = MakeTextDoc(bytes);
    return true;
  }
  // Eight extra bytes are allocated so that eight zero bytes always follow the text.
  doc.Text = NewTextBlock(static_cast<size_t>(size) + 8);
  if (!doc.Text) return false;
  f.read(doc.Text.get(), size);
  if (f.bad()) {
    doc.Clear();
    return false;
  }
  // The size is taken from the byte count actually read, not from the earlier size.
  doc.Size = static_cast<size_t>(f.gcount());  // a file that shrank meanwhile
  std::memset(doc.Text.get() + doc.Size, 0, 8);
  return true;
}

}  // namespace

TTextFileType TextFileTypeOf(const std::string& path) {
  std::string ext = std::filesystem::path(path).extension().string();
  if (!ext.empty() && ext[0] == '.') ext.erase(0, 1);
  // ".Rtf" becomes "RTF", and a path with no extension gives an empty string and is read as plain
  // text.
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::toupper(c); });
  if (ext == "RTF") return TTextFileType::kRtf;
  if (ext == "LZTXT") return TTextFileType::kLztxt;
  return TTextFileType::kPlain;
}

bool TCleanupOptions::Get(int tag) const {
  switch (tag) {
    case 1:
      return BlankSpecial;
    case 2:
      return SuppressPageNumbers;
    case 3:
      return SuppressEmptyLines;
    case 4:
      return SplitLongLines;
    default:
      // Tags outside 1..4 read as off, and Set ignores them.
      return false;
  }
}

void TCleanupOptions::Set(int tag, bool on) {
  switch (tag) {
    case 1:
      BlankSpecial = on;
      break;
    case 2:
      SuppressPageNumbers = on;
      break;
    case 3:
      SuppressEmptyLines = on;
      break;
    case 4:
      SplitLongLines = on;
      break;
    default:
      break;
  }
}

TReaderDocument::TReaderDocument() : RussianUser(UserLanguageIsRussian()) {}

void TReaderDocument::Split(TTextDoc& doc) {
  // Clears the page-number memory that RemovePageNumbers later uses.
  PageNumbers.Reset();
  SplitLines(doc, WrapWidth());
}

void TReaderDocument::CleanUp(TTextDoc& doc) {
  // Page numbers are removed before empty runs are collapsed.
  if (Options.SuppressPageNumbers) RemovePageNumbers(doc, PageNumbers);
  if (Options.SuppressEmptyLines) CollapseEmptyLines(doc);
}

void TReaderDocument::Install(TTextDoc&& doc, int code_page, bool append) {
  // Appending needs a loaded document; otherwise the new text replaces Doc. The code page recorded
  // is always that of the new text.
  if (append && Doc.Loaded()) {
    PageNumbers.Reset();
    Doc = AppendDocuments(std::move(Doc), std::move(doc), WrapWidth());
  } else {
    Doc = std::move(doc);
  }
  CodePage = code_page;
}

void TReaderDocument::OpenPlain(TTextDoc&& doc, bool append) {
  if (doc.Size == 0) doc = MakeTextDoc(" ");  // an empty file reads as one space
  // Lines are split before the code page is detected and translated.
  Split(doc);
  const int page = DetectCodePage(reinterpret_cast<const uint8_t*>(doc.Text.get()), doc.Size);
  // The translation runs in place from the detected page to Windows-1251, so CodePage records what
  // the original bytes were.
  TranslateCodePage(reinterpret_cast<uint8_t*>(doc.Text.get()), doc.Size, page, kCpWindows1251);
  if (Options.BlankSpecial) BlankSpecialCharacters(doc, RussianUser);
  CleanUp(doc);
  Install(std::move(doc), page, append);
}

TOpenResult TReaderDocument::OpenBytes(std::string_view bytes, TTextFileType type, bool append) {
  if (type == TTextFileType::kRtf) {
    // RTF skips code-page detection and is installed as Windows-1251.
    TTextDoc doc = MakeTextDoc(ExtractRtfText(bytes));
    Split(doc);
    if (Options.BlankSpecial) BlankSpecialCharacters(doc, RussianUser);
    CleanUp(doc);
    Install(std::move(doc), kCpWindows1251, append);
    return TOpenResult::kOk;
  }
  if (type == TTextFileType::kLztxt) {
    std::string decoded;
    // A failed decode returns before Doc is touched.
    if (DecodeLztxt(bytes, decoded) != TLztxtError::kNone) return TOpenResult::kBadLztxt;
    OpenPlain(MakeTextDoc(decoded), append);
    return TOpenResult::kOk;
  }
  OpenPlain(MakeTextDoc(bytes), append);
  return TOpenResult::kOk;
}

TOpenResult TReaderDocument::Open(bool append) {
  const TTextFileType type = TextFileTypeOf(FileName);
  if (type == TTextFileType::kPlain) {
    TTextDoc doc;
    // On a read failure the loaded document is left unchanged.
    if (!ReadFileIntoDoc(FileName, doc)) return TOpenResult::kCannotRead;
    OpenPlain(std::move(doc), append);
    return TOpenResult::kOk;
  }
  std::string bytes;
  if (!ReadWholeFile(FileName, bytes)) return TOpenResult::kCannotRead;
  return OpenBytes(bytes, type, append);
}

void TReaderDocument::OpenClipboardText(std::string_view cp1251, bool append) {
  const size_t zero = cp1251.find('\0');
  // Only the bytes before the first zero byte are used.
  if (zero != std::string_view::npos) cp1251 = cp1251.substr(0, zero);
  TTextDoc doc = MakeTextDoc(cp1251);
  Split(doc);
  if (Options.BlankSpecial) BlankSpecialCharacters(doc, RussianUser);
  CleanUp(doc);
  Install(std::move(doc), kCpWindows1251, append);
}

void TReaderDocument::ChangeCodePage(int page) {
  // An invalid page or the current page leaves the document unchanged; otherwise the global
  // ChangeCodePage converts Doc from CodePage to `page`.
  if (!IsValidCodePage(page) || page == CodePage) return;
  ::ChangeCodePage(Doc, CodePage, page);
  CodePage = page;
}

TCleanupAction TReaderDocument::ApplyCleanupOption(int tag) {
  // Out-of-range tags change nothing but still report kApplied.
  if (tag < 1 || tag > 4) return TCleanupAction::kApplied;
  const bool on = !Options.Get(tag);
  Options.Set(tag, on);
  // Turning an option off, or toggling line splitting, cannot be done on the loaded text. A reload
  // is asked for when FileName is an existing regular file; otherwise the result is a beep.
  if (!on || tag == 4) {
    std::error_code ec;
    return std::filesystem::is_regular_file(FileName, ec) ? TCleanupAction::kAskReload
                                                          : TCleanupAction::kBeep;
  }
  if (tag == 1) {
    BlankSpecialCharacters(Doc, RussianUser);
  } else {
    // CleanUp applies every enabled clean-up, not only the one just turned on.
    CleanUp(Doc);
  }
  return TCleanupAction::kApplied;
}
