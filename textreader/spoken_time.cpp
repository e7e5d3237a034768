/*
 * Spells numbers and clock times in Russian. NumberWords builds 0 to 999 from the hundreds, tens
 * and units tables, with the caller's words for one and two. PluralEnding picks a noun ending from
 * the last two digits. RussianTimePhrase joins the two, using masculine forms for hours and
 * feminine forms for minutes. DigitTimePhrase gives the same time as digits.
 */
#include "textreader/spoken_time.h"

#include <cstdlib>

namespace {

constexpr const char* kUnits[20] = {
    "ноль",         "один",       "два",         "три",        "четыре",       "пять",        "шесть",
    "семь",         "восемь",     "девять",      "десять",     "одиннадцать",  "двенадцать",  "тринадцать",
    "четырнадцать", "пятнадцать", "шестнадцать", "семнадцать", "восемнадцать", "девятнадцать"};
constexpr const char* kTens[10] = {"",          "",           "двадцать",  "тридцать",    "сорок",
                                   "пятьдесят", "шестьдесят", "семьдесят", "восемьдесят", "девяносто"};
constexpr const char* kHundreds[10] = {"",        "сто",      "двести",  "триста",    "четыреста",
                                       "пятьсот", "шестьсот", "семьсот", "восемьсот", "девятьсот"};

}  // namespace

std::string NumberWords(int n, std::string_view one, std::string_view two) {
  // The remainder is taken before the absolute value, so -1234 becomes -234 and then 234.
  n = std::abs(n % 1000);
  std::string text;
  if (n / 100 > 0) {
    text += kHundreds[n / 100];
    text += ' ';
    n %= 100;
  }
  // Ten to nineteen are single words in kUnits, so the tens and units steps are skipped; 512
  // reaches here as 12 and gives "пятьсот двенадцать".
  if (n / 10 == 1) return text + kUnits[n];
  if (n / 10 >= 2) {
    text += kTens[n / 10];
    text += ' ';
    n %= 10;
  }
  // A zero unit adds nothing unless no word came before it, so 0 alone gives "ноль" while 20 gives
  // "двадцать".
  if (n == 1)
    text += one;
  else if (n == 2)
    text += two;
  else if (n >= 3)
    text += kUnits[n];
  else if (text.empty())
    text = kUnits[0];
  // Drops the space left behind when a hundreds or tens word has no unit after it, as in 100 or
  // 40.
  if (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

std::string_view PluralEnding(int n, std::string_view one, std::string_view two_to_four,
                              std::string_view many) {
  n = std::abs(n);
  // A tens digit of 1 (11 to 19, 111, 212 …) always takes the many form, whatever the last digit
  // is.
  if ((n % 100) / 10 == 1) return many;
  const int last = n % 10;
  if (last == 1) return one;
  if (last >= 2 && last <= 4) return two_to_four;
  return many;
}

std::string RussianTimePhrase(int hour, int minute) {
  // Hours take masculine forms: 3 gives "три часа", 21 "двадцать один час", 5 "пять часов".
  std::string text = NumberWords(hour, "один", "два") + " час";
  text += PluralEnding(hour, "", "а", "ов");
  text += ", ";
  // A zero or negative minute gives "ровно"; 1 gives "одна минута" and 22 gives "двадцать две
  // минуты".
  if (minute > 0) {
    text += NumberWords(minute, "одна", "две") + " минут";
    text += PluralEnding(minute, "а", "ы", "");
  } else {
    text += "ровно";
  }
  return text;
}

std::string DigitTimePhrase(int hour, int minute) {
  return std::to_string(hour) + "   " + std::to_string(minute);
}
