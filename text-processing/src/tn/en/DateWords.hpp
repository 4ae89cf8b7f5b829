#pragma once
// Words of dates shared with the classes that read years and dates inside other forms.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace textnorm::tn::en {

/// The spoken year ("nineteen eighty four", "two thousand five", "nine oh five").
std::string verbalize_year(std::uint32_t year);

/// The lower-case month name of a written month form ("Sept." → "september").
std::optional<std::string_view> parse_month(std::string_view text);

/// "january" to "december" for 1 to 12.
std::optional<std::string_view> month_num_name(std::uint32_t n);

/// The ordinal word of a day ("twenty first"); beyond 31 the number's words and "th".
std::string ordinal_word(std::uint32_t n);

/// The plural of a decade word ("eighty" → "eighties").
std::optional<std::string_view> pluralize_decade_word(std::string_view word);

/// A day of the month from 1 to 31, with any "st", "nd", "rd" and "th" endings removed.
std::optional<std::uint32_t> parse_day(std::string_view text);

}  // namespace textnorm::tn::en
