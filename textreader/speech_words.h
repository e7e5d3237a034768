// The user's speech word list: words the engine says wrongly, each with the spelling it should
// be given instead. Stored as UTF-8 text, one "word=spoken form" a line; blank lines and lines
// starting with ';' are skipped.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

using TSpeechWords = std::vector<std::pair<std::string, std::string>>;

// Lines without '=' or with an empty word are skipped; spaces around both sides are trimmed.
TSpeechWords ParseSpeechWords(std::string_view text);
std::string FormatSpeechWords(const TSpeechWords& words);
// Replaces every whole-word occurrence (exact spelling) of a listed word in UTF-8 `text`. A word
// is bounded by the text's ends or by ASCII characters that are not letters or digits; the first
// matching entry wins and replaced text is not searched again.
std::string ApplySpeechWords(std::string_view text, const TSpeechWords& words);
