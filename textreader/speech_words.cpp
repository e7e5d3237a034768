/*
 * Reads, writes and applies the speech word list. ParseSpeechWords turns "word=spoken" lines into
 * pairs kept in file order, FormatSpeechWords writes them back one a line, and ApplySpeechWords
 * scans a UTF-8 text once, replacing whole words by the first entry that matches at each word
 * start.
 */
#include "textreader/speech_words.h"

namespace {

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// Bytes of multi-byte UTF-8 characters count as word characters, so Cyrillic words stay whole.
bool WordByte(unsigned char c) {
  return c >= 0x80 || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

}  // namespace

TSpeechWords ParseSpeechWords(std::string_view text) {
  TSpeechWords words;
  while (!text.empty()) {
    const size_t eol = text.find('\n');
    const std::string_view line = Trim(text.substr(0, eol));
    text = eol == std::string_view::npos ? std::string_view() : text.substr(eol + 1);
    if (line.empty() || line.front() == ';') continue;
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    const std::string_view word = Trim(line.substr(0, eq));
    if (word.empty()) continue;
    // Duplicate words are kept; ApplySpeechWords uses the first one.
    words.emplace_back(std::string(word), std::string(Trim(line.substr(eq + 1))));
  }
  return words;
}

std::string FormatSpeechWords(const TSpeechWords& words) {
  std::string out;
  for (const auto& [word, spoken] : words) out += word + "=" + spoken + "\n";
  return out;
}

std::string ApplySpeechWords(std::string_view text, const TSpeechWords& words) {
  if (words.empty()) return std::string(text);
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    const bool at_start = i == 0 || !WordByte(static_cast<unsigned char>(text[i - 1]));
    bool replaced = false;
    // Matching is tried only where a word begins, so a listed word inside a longer word is never
    // replaced.
    if (at_start && WordByte(static_cast<unsigned char>(text[i]))) {
      for (const auto& [word, spoken] : words) {
        if (text.compare(i, word.size(), word) != 0) continue;
        const size_t end = i + word.size();
        // A match followed by a word byte is not whole: with "tom" listed, "toms" is left as it
        // is.
        if (end < text.size() && WordByte(static_cast<unsigned char>(text[end]))) continue;
        out += spoken;
        // Scanning resumes after the match, so the spoken form is never replaced again.
        i = end;
        replaced = true;
        break;
      }
    }
    if (!replaced) out += text[i++];
  }
  return out;
}
