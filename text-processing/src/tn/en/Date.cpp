// The date class of spoken-form normalisation ("2020-01-05" → "january fifth twenty twenty").

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "tn/en/Classes.hpp"
#include "tn/en/DateWords.hpp"
#include "tn/en/NumberWords.hpp"
#include "tn/en/Reading.hpp"

namespace textnorm::tn::en {

namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 24> kMonthForms = {{
    {"jan", "january"},     {"feb", "february"},   {"mar", "march"},       {"apr", "april"},
    {"may", "may"},         {"jun", "june"},       {"jul", "july"},        {"aug", "august"},
    {"sep", "september"},   {"oct", "october"},    {"nov", "november"},    {"dec", "december"},
    {"june", "june"},       {"july", "july"},      {"sept", "september"},  {"march", "march"},
    {"april", "april"},     {"august", "august"},  {"january", "january"}, {"october", "october"},
    {"february", "february"}, {"november", "november"}, {"december", "december"},
    {"september", "september"},
}};

constexpr std::array<std::string_view, 12> kMonthNames = {"january", "february", "march",     "april",
                                                          "may",     "june",     "july",      "august",
                                                          "september", "october", "november", "december"};

constexpr std::array<std::string_view, 31> kDayWords = {
    "first",         "second",        "third",        "fourth",        "fifth",        "sixth",
    "seventh",       "eighth",        "ninth",        "tenth",         "eleventh",     "twelfth",
    "thirteenth",    "fourteenth",    "fifteenth",    "sixteenth",     "seventeenth",  "eighteenth",
    "nineteenth",    "twentieth",     "twenty first", "twenty second", "twenty third", "twenty fourth",
    "twenty fifth",  "twenty sixth",  "twenty seventh", "twenty eighth", "twenty ninth", "thirtieth",
    "thirty first"};

constexpr std::array<std::pair<std::string_view, std::string_view>, 11> kDecadePlurals = {{
    {"ten", "tens"},         {"twenty", "twenties"}, {"thirty", "thirties"}, {"forty", "forties"},
    {"fifty", "fifties"},    {"sixty", "sixties"},   {"seventy", "seventies"}, {"eighty", "eighties"},
    {"ninety", "nineties"},  {"hundred", "hundreds"}, {"thousand", "thousands"},
}};

std::string words(std::uint64_t n) { return number_to_words(static_cast<std::int64_t>(n)); }

/// The last two digits of a year: "oh five" below ten.
std::string year_rest(std::uint32_t r) { return r < 10 ? "oh " + words(r) : words(r); }

std::string_view strip_trailing_dots(std::string_view text) {
    while (!text.empty() && text.back() == '.') text.remove_suffix(1);
    return text;
}

/// The spoken year of a numeric date's year field: two digits or four.
std::optional<std::string> parse_year_field(std::string_view text) {
    if (!all_ascii_digits(text)) return std::nullopt;
    if (text.size() == 2) return text.front() == '0' ? spell_digits(text) : words(*digits_to_u32(text));
    if (text.size() == 4) return verbalize_year(*digits_to_u32(text));
    return std::nullopt;
}

std::string with_year(std::string date, const std::optional<std::string>& year, bool comma) {
    if (!year) return date;
    date += comma ? ", " : " ";
    date += *year;
    return date;
}

std::optional<std::string> parse_word_date(std::string_view text) {
    std::string spaced(text);
    for (char& c : spaced)
        if (c == ',' || c == '-') c = ' ';
    const std::vector<std::string_view> parts = split_words(spaced);
    if (parts.size() != 2 && parts.size() != 3) return std::nullopt;
    std::optional<std::string> year;
    const bool comma = text.find(',') != std::string_view::npos;
    if (parts.size() == 3) {
        const std::string_view field = strip_trailing_dots(trim(parts[2]));
        if (field.size() != 4 || !all_ascii_digits(field)) return std::nullopt;
        year = verbalize_year(*digits_to_u32(field));
    }
    if (const auto month = parse_month(parts[0])) {
        const auto day = parse_day(parts[1]);
        if (!day) return std::nullopt;
        return with_year(std::string(*month) + " " + ordinal_word(*day), year, comma);
    }
    const auto day = parse_day(parts[0]);
    const auto month = parse_month(parts[1]);
    if (!day || !month) return std::nullopt;
    return with_year("the " + ordinal_word(*day) + " of " + std::string(*month), year, comma);
}

std::optional<std::string> parse_decade(std::string_view t) {
    std::string d(t);
    if (ends_with(t, " s")) d = std::string(t.substr(0, t.size() - 2)) + "s";
    if (d.size() <= 1 || d.back() != 's') return std::nullopt;
    d.pop_back();
    if (!d.empty() && d.front() == '\'') d.erase(0, 1);
    if (!all_ascii_digits(d)) return std::nullopt;
    if (d.size() == 4) {
        const std::uint32_t value = *digits_to_u32(d);
        if (value < 1000 || value % 10 != 0) return std::nullopt;
        const std::string year = verbalize_year(value);
        const std::vector<std::string_view> parts = split_words(year);
        const auto plural = pluralize_decade_word(parts.back());
        if (!plural) return std::nullopt;
        std::string out;
        for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
            out += parts[i];
            out += ' ';
        }
        out += *plural;
        return out;
    }
    if (d.size() == 2) {
        const std::uint32_t value = *digits_to_u32(d);
        if (value % 10 != 0) return std::nullopt;
        if (const auto plural = pluralize_decade_word(words(value))) return std::string(*plural);
    }
    return std::nullopt;
}

std::optional<std::string> parse_numeric_date(std::string_view t) {
    char separator = 0;
    for (const char candidate : {'/', '-', '.'}) {
        if (std::count(t.begin(), t.end(), candidate) == 2) {
            separator = candidate;
            break;
        }
    }
    if (separator == 0) return std::nullopt;
    const std::size_t first = t.find(separator);
    const std::size_t second = t.find(separator, first + 1);
    const std::string_view p0 = trim(t.substr(0, first));
    const std::string_view p1 = trim(t.substr(first + 1, second - first - 1));
    const std::string_view p2 = trim(t.substr(second + 1));

    if (const auto month = parse_month(p0)) {
        const auto day = parse_day(p1);
        const auto year = parse_year_field(p2);
        if (day && year) return std::string(*month) + " " + ordinal_word(*day) + " " + *year;
    }
    const bool year_first =
        p0.size() == 4 && (all_ascii_digits(p0) || (p0.front() == '+' && all_ascii_digits(p0.substr(1))));
    if (year_first) {
        const auto month = parse_unsigned(p1);
        const auto day = parse_day(p2);
        if (month && *month >= 1 && *month <= 12 && day) {
            return std::string(*month_num_name(*month)) + " " + ordinal_word(*day) + " " +
                   verbalize_year(*parse_unsigned(p0));
        }
    }
    const auto year = parse_year_field(p2);
    const auto a = parse_unsigned(p0);
    const auto b = parse_unsigned(p1);
    if (!year || !a || !b) return std::nullopt;
    if (*a >= 13 && *a <= 31 && *b >= 1 && *b <= 12)
        return "the " + ordinal_word(*a) + " of " + std::string(*month_num_name(*b)) + " " + *year;
    if (*a >= 1 && *a <= 12 && *b >= 1 && *b <= 31)
        return std::string(*month_num_name(*a)) + " " + ordinal_word(*b) + " " + *year;
    return std::nullopt;
}

std::optional<std::string> parse_quarter(std::string_view t) {
    const std::size_t at = t.find_first_of("Qq");
    if (at == std::string_view::npos) return std::nullopt;
    const auto quarter = parse_unsigned(trim(t.substr(0, at)));
    const std::string_view year = trim(t.substr(at + 1));
    if (!quarter || *quarter < 1 || *quarter > 4) return std::nullopt;
    if (!all_ascii_digits(year) || (year.size() != 2 && year.size() != 4)) return std::nullopt;
    return "the " + ordinal_word(*quarter) + " quarter of " + verbalize_year(*digits_to_u32(year));
}

std::optional<std::string> parse_era(std::string_view t) {
    const std::size_t at = t.rfind(' ');
    if (at == std::string_view::npos) return std::nullopt;
    std::string era = ascii_upper(trim(t.substr(at + 1)));
    std::erase(era, '.');
    if (era != "AD" && era != "BC") return std::nullopt;
    const auto year = digits_to_u32(trim(t.substr(0, at)));
    if (!year) return std::nullopt;
    return verbalize_year(*year) + " " + era;
}

std::optional<std::string> parse_lone_year(std::string_view t) {
    if (t.size() != 4 || !all_ascii_digits(t)) return std::nullopt;
    const std::uint32_t year = *digits_to_u32(t);
    if (year < 1000 || year > 2099 || year % 100 == 0) return std::nullopt;
    return verbalize_year(year);
}

}  // namespace

std::string verbalize_year(std::uint32_t y) {
    if (y < 100) return words(y);
    const std::uint32_t r = y % 100;
    if (y < 1000) return r == 0 ? words(y / 100) + " hundred" : words(y / 100) + " " + year_rest(r);
    if (r != 0) {
        if (y < 2000 || y >= 2100 || r >= 10) return words(y / 100) + " " + year_rest(r);
        return "two thousand " + words(r);
    }
    if (y % 1000 != 0) return words(y / 100) + " hundred";
    return words(y / 1000) + " thousand";
}

std::optional<std::string_view> parse_month(std::string_view text) {
    const std::string key = ascii_lower(strip_trailing_dots(trim(text)));
    for (const auto& [form, name] : kMonthForms)
        if (key == form) return name;
    return std::nullopt;
}

std::optional<std::string_view> month_num_name(std::uint32_t n) {
    if (n < 1 || n > 12) return std::nullopt;
    return kMonthNames[n - 1];
}

std::string ordinal_word(std::uint32_t n) {
    if (n >= 1 && n <= 31) return std::string(kDayWords[n - 1]);
    return words(n) + "th";
}

std::optional<std::string_view> pluralize_decade_word(std::string_view word) {
    for (const auto& [single, plural] : kDecadePlurals)
        if (word == single) return plural;
    return std::nullopt;
}

std::optional<std::uint32_t> parse_day(std::string_view text) {
    std::string_view rest = trim(text);
    for (const std::string_view suffix : {"st", "nd", "rd", "th"})
        while (ends_with(rest, suffix)) rest.remove_suffix(suffix.size());
    const auto day = digits_to_u32(rest);
    if (!day || *day < 1 || *day > 31) return std::nullopt;
    return day;
}

namespace date {

std::optional<std::string> parse(std::string_view text) {
    const std::string_view t = trim(text);
    if (auto decade = parse_decade(t)) return decade;
    if (t.size() >= 4 && t.substr(0, 4) == "the ") {
        auto dated = parse_word_date(t.substr(4));
        if (dated && dated->starts_with("the ")) return dated;
    }
    if (auto dated = parse_word_date(t)) return dated;
    if (auto dated = parse_numeric_date(t)) return dated;
    if (auto quarter = parse_quarter(t)) return quarter;
    if (auto era = parse_era(t)) return era;
    return parse_lone_year(t);
}

}  // namespace date
}  // namespace textnorm::tn::en
