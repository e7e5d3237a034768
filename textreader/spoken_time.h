// Russian number words and the spoken time of day.
//
// The texts are UTF-8. NumberWords covers 0 to 999; the words for one and two are passed in
// because they follow the gender of the noun after them ("один"/"два" for hours, "одна"/"две"
// for minutes).
#pragma once

#include <string>
#include <string_view>

// The words of n (0 … 999; other values are brought into that range by n mod 1000, negatives
// by their absolute value).
std::string NumberWords(int n, std::string_view one, std::string_view two);
// The noun ending that goes with n: `one` for 1, 21, 31 …; `two_to_four` for 2-4, 22-24 …;
// `many` for the rest, 11-19 included.
std::string_view PluralEnding(int n, std::string_view one, std::string_view two_to_four,
                              std::string_view many);
// "двадцать один час, тридцать пять минут"; a whole hour ends in "ровно".
std::string RussianTimePhrase(int hour, int minute);
// The time for a non-Russian interface: the hour, three spaces and the minute, as digits.
std::string DigitTimePhrase(int hour, int minute);
