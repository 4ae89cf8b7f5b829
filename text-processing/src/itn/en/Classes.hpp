#pragma once
// The classes of English inverse normalisation (spoken to written). Each `parse` takes one
// candidate text and gives its written form, or nothing when the text is not of that class;
// nothing is never an error. Which class is asked on which stretch of text is decided by the
// sentence normaliser.

#include "lib/Int128.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace textnorm::itn::en {

using textnorm::Int128;

/// A reading of number words: the number they say, or nothing.
using NumberReading = std::optional<Int128> (*)(std::string_view text);

namespace cardinal {
/// The plain reading of spoken numbers ("two thousand and five", "one two three").
std::optional<Int128> words_to_number(std::string_view text);
/// The digit of a digit word ("zero", "o", "oh", "one" to "nine"); exact and case-sensitive.
std::optional<char> single_digit_char(std::string_view word);
/// The general reading of lower-case words without "a" and "and", with the spoken year forms.
std::optional<Int128> grammatical_words_to_number(const std::vector<std::string_view>& words);
/// The aviation reading of spoken numbers.
std::optional<Int128> words_to_number_aviation(std::string_view text);
/// Whether every word of the text is part of one spoken number that needs more than a few
/// words: number words with "and" and "a" among them and a scale word ("one hundred and twenty
/// three"), or a run of digit words ("nine eight seven six five").
bool is_whole_number(std::string_view text);
/// The cardinal class, reading its text with `reading`.
std::optional<std::string> parse_with_reading(std::string_view text, NumberReading reading);
}  // namespace cardinal


namespace decimal {
std::optional<std::string> parse(std::string_view text);
/// Reads "[minus|negative] [number] point digit words" of a lower-case text.
std::optional<std::string> parse_point_decimal(std::string_view text);
}  // namespace decimal


namespace money {
std::optional<std::string> parse(std::string_view text);
/// The amount spoken before "dollar(s)", with the price forms "twenty five hundred", "five fifty".
std::optional<std::int64_t> parse_money_number(std::string_view text);
/// The digits of digit words ("oh five" gives "05"); the empty text gives the empty text.
std::optional<std::string> parse_decimal_digits(std::string_view text);
}  // namespace money

namespace measure {
std::optional<std::string> parse(std::string_view text);
/// The spoken unit endings and their symbols, in the order they are tried.
std::vector<std::pair<std::string, std::string>> get_unit_mappings();
/// The symbol of a unit spoken alone ("hour", "meters"), or none.
std::optional<std::string> get_unit_symbol(std::string_view text);
/// The written number and the unit symbol of a spoken quantity.
std::optional<std::pair<std::string, std::string>> parse_number_and_unit(std::string_view text);
}  // namespace measure

namespace whitelist { std::optional<std::string> parse(std::string_view text); }
namespace punctuation { std::optional<std::string> parse(std::string_view text); }
namespace word { std::optional<std::string> parse(std::string_view text); }
namespace date {
std::optional<std::string> parse(std::string_view text);
/// The month name when the lower-case word is one, else none.
std::optional<std::string_view> find_month(std::string_view word);
/// A spoken year of a lower-case text ("nineteen oh five" gives 1905), or none.
std::optional<Int128> parse_year_number(std::string_view text);
/// "the <ordinal> of <month> [year]" written as "<day> <month> [year]", or none.
std::optional<std::string> parse_day_of_month(std::string_view trimmed, std::string_view lower);
}  // namespace date

namespace time {
std::optional<std::string> parse(std::string_view text);
/// "hh:mm", then the marker and the zone when they are not empty, each after one space.
std::string format_time(Int128 hour, Int128 minute, std::string_view marker, std::string_view zone);
}  // namespace time
namespace electronic {
std::optional<std::string> parse(std::string_view text);
/// A spoken domain (and what follows it) as written; empty for a text without words.
std::string parse_domain_part_with_case(std::string_view text);
/// The written address when the whole text spells one and nothing else, else none.
std::optional<std::string> parse_address(std::string_view text);
}  // namespace electronic
namespace fraction { std::optional<std::string> parse(std::string_view text); }
namespace ordinal { std::optional<std::string> parse(std::string_view text); }
namespace telephone {
std::optional<std::string> parse(std::string_view text);
std::optional<char> word_to_digit(std::string_view word);
bool is_teen_word(std::string_view word);
bool is_tens_word(std::string_view word);
/// Whether a spelled letter group is written in capitals ("rtx", "usb").
bool should_uppercase_abbrev(std::string_view letters);
/// The digits of a spoken digit sequence with "double" and "triple", or none without a digit.
std::optional<std::string> parse_digit_sequence_with_double(std::string_view text);
/// A lower-case, trimmed spoken telephone number, grouped by its number of digits.
std::optional<std::string> parse_phone_number(std::string_view text);
}  // namespace telephone

}  // namespace textnorm::itn::en
