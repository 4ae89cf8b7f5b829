// The measure class of spoken-form normalisation ("120 km/h" → "one hundred and twenty
// kilometers per hour").

#include <algorithm>
#include <array>
#include <unordered_map>
#include <vector>

#include "tn/en/Classes.hpp"
#include "tn/en/NumberWords.hpp"
#include "tn/en/Reading.hpp"

namespace textnorm::tn::en {

namespace {

struct UnitInfo {
    std::string_view singular;
    std::string_view plural;
};

struct UnitRow {
    std::string_view written;
    UnitInfo info;
};

constexpr UnitInfo kPound{"pound", "pounds"};
constexpr UnitInfo kLiter{"liter", "liters"};
constexpr UnitInfo kKmh{"kilometer per hour", "kilometers per hour"};
constexpr UnitInfo kSecond{"second", "seconds"};
constexpr UnitInfo kHour{"hour", "hours"};
constexpr UnitInfo kCelsius{"degree Celsius", "degrees Celsius"};
constexpr UnitInfo kFahrenheit{"degree Fahrenheit", "degrees Fahrenheit"};

constexpr std::array<UnitRow, 68> kUnitRows = {{
    {"mm", {"millimeter", "millimeters"}},
    {"cm", {"centimeter", "centimeters"}},
    {"m", {"meter", "meters"}},
    {"km", {"kilometer", "kilometers"}},
    {"in", {"inch", "inches"}},
    {"ft", {"foot", "feet"}},
    {"yd", {"yard", "yards"}},
    {"mi", {"mile", "miles"}},
    {"mg", {"milligram", "milligrams"}},
    {"g", {"gram", "grams"}},
    {"kg", {"kilogram", "kilograms"}},
    {"lb", kPound},
    {"lbs", kPound},
    {"oz", {"ounce", "ounces"}},
    {"t", {"ton", "tons"}},
    {"ml", {"milliliter", "milliliters"}},
    {"l", kLiter},
    {"L", kLiter},
    {"gal", {"gallon", "gallons"}},
    {"km/h", kKmh},
    {"kmh", kKmh},
    {"kph", kKmh},
    {"mph", {"mile per hour", "miles per hour"}},
    {"m/s", {"meter per second", "meters per second"}},
    {"mbps", {"megabit per second", "megabits per second"}},
    {"gbps", {"gigabit per second", "gigabits per second"}},
    {"kbps", {"kilobit per second", "kilobits per second"}},
    {"s", kSecond},
    {"sec", kSecond},
    {"min", {"minute", "minutes"}},
    {"h", kHour},
    {"hr", kHour},
    {"hrs", kHour},
    {"\u00B0C", kCelsius},
    {"C", kCelsius},
    {"\u00B0F", kFahrenheit},
    {"F", kFahrenheit},
    {"\u00B0K", {"kelvin", "kelvin"}},
    {"KB", {"kilobyte", "kilobytes"}},
    {"MB", {"megabyte", "megabytes"}},
    {"GB", {"gigabyte", "gigabytes"}},
    {"TB", {"terabyte", "terabytes"}},
    {"sq ft", {"square foot", "square feet"}},
    {"sq m", {"square meter", "square meters"}},
    {"sq km", {"square kilometer", "square kilometers"}},
    {"mm2", {"square millimeter", "square millimeters"}},
    {"mm\u00B2", {"square millimeter", "square millimeters"}},
    {"cm2", {"square centimeter", "square centimeters"}},
    {"cm\u00B2", {"square centimeter", "square centimeters"}},
    {"m2", {"square meter", "square meters"}},
    {"m\u00B2", {"square meter", "square meters"}},
    {"km2", {"square kilometer", "square kilometers"}},
    {"km\u00B2", {"square kilometer", "square kilometers"}},
    {"mm3", {"cubic millimeter", "cubic millimeters"}},
    {"cm3", {"cubic centimeter", "cubic centimeters"}},
    {"m3", {"cubic meter", "cubic meters"}},
    {"km3", {"cubic kilometer", "cubic kilometers"}},
    {"mm\u00B3", {"cubic millimeter", "cubic millimeters"}},
    {"cm\u00B3", {"cubic centimeter", "cubic centimeters"}},
    {"m\u00B3", {"cubic meter", "cubic meters"}},
    {"km\u00B3", {"cubic kilometer", "cubic kilometers"}},
    {"Hz", {"hertz", "hertz"}},
    {"kHz", {"kilohertz", "kilohertz"}},
    {"MHz", {"megahertz", "megahertz"}},
    {"GHz", {"gigahertz", "gigahertz"}},
    {"psi", {"p s i", "p s i"}},
    {"atm", {"atmosphere", "atmospheres"}},
    {"%", {"percent", "percent"}},
}};

constexpr std::array<std::pair<std::string_view, std::string_view>, 13> kDimensionUnits = {{
    {"m2", "square meters"},       {"m\u00B2", "square meters"},      {"m3", "cubic meters"},
    {"m\u00B3", "cubic meters"},   {"km2", "square kilometers"},      {"km\u00B2", "square kilometers"},
    {"km3", "cubic kilometers"},   {"km\u00B3", "cubic kilometers"},  {"cm2", "square centimeters"},
    {"cm\u00B2", "square centimeters"}, {"mm2", "square millimeters"}, {"mm\u00B2", "square millimeters"},
    {"ft2", "square feet"},
}};

constexpr std::array<std::string_view, 4> kScaleWords = {"million", "billion", "thousand", "trillion"};

using Units = std::unordered_map<std::string_view, UnitInfo>;

const Units& units() {
    static const Units table = [] {
        Units built;
        for (const UnitRow& row : kUnitRows) built.emplace(row.written, row.info);
        return built;
    }();
    return table;
}

/// The unit rows from the longest key to the shortest, for the walk over the keys a text ends with.
const std::vector<const UnitRow*>& longest_first() {
    static const std::vector<const UnitRow*> rows = [] {
        std::vector<const UnitRow*> sorted;
        for (const UnitRow& row : kUnitRows) sorted.push_back(&row);
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const UnitRow* a, const UnitRow* b) { return a->written.size() > b->written.size(); });
        return sorted;
    }();
    return rows;
}


/// An unsigned number that the "and" reading can say: values from 2 × 10^21 are declined.
std::optional<UInt128> readable(std::string_view digits) {
    const auto value = parse_uint128(digits);
    if (!value || !fits_and_reading(*value)) return std::nullopt;
    return value;
}

std::optional<std::string> joined_unit(std::string_view t) {
    std::string_view number;
    std::string unit;
    if (const std::size_t hyphen = t.find('-'); hyphen != std::string_view::npos) {
        unit = t.substr(hyphen + 1);
        number = t.substr(0, hyphen);
        if (unit.empty()) return std::nullopt;
    } else if (t.back() == 'x' || t.back() == 'X') {
        unit = "x";
        number = t.substr(0, t.size() - 1);
    } else {
        return std::nullopt;
    }
    if (!std::all_of(unit.begin(), unit.end(), ascii_letter)) return std::nullopt;
    const std::size_t point = number.find('.');
    if (point == std::string_view::npos) return std::nullopt;
    const std::string_view fraction = number.substr(point + 1);
    if (!all_ascii_digits(fraction)) return std::nullopt;
    const auto integer = readable(without_commas(number.substr(0, point)));
    if (!integer) return std::nullopt;
    return number_to_words_and(*integer) + " point " + spell_digits(fraction) + " " + unit;
}

std::optional<std::string> parse_dimension(std::string_view t) {
    const std::size_t space = t.find(' ');
    if (space == std::string_view::npos) return std::nullopt;
    const std::string_view unit = t.substr(space + 1);
    const auto found = std::find_if(kDimensionUnits.begin(), kDimensionUnits.end(),
                                    [&](const auto& row) { return row.first == unit; });
    if (found == kDimensionUnits.end()) return std::nullopt;
    const std::string_view sides = t.substr(0, space);
    const std::size_t by = sides.find_first_of("xX");
    if (by == std::string_view::npos) return std::nullopt;
    const auto a = readable(sides.substr(0, by));
    const auto b = readable(sides.substr(by + 1));
    if (!a || !b) return std::nullopt;
    return number_to_words_and(*a) + " by " + number_to_words_and(*b) + " " + std::string(found->second);
}

std::optional<std::string> with_unit(std::string_view number_text, std::string_view key, const UnitInfo& unit) {
    if (key == "s" && number_text.size() == 4 && all_ascii_digits(number_text) &&
        *digits_to_u32(number_text) % 10 == 0) {
        return std::nullopt;  // a decade such as "1990 s"
    }
    const std::vector<std::string_view> words = split_words(number_text);
    const std::string last = ascii_lower(words.back());
    if (std::find(kScaleWords.begin(), kScaleWords.end(), last) != kScaleWords.end()) {
        const std::string_view before =
            trim(number_text.substr(0, static_cast<std::size_t>(words.back().data() - number_text.data())));
        if (const auto n = readable(without_commas(before))) {
            return number_to_words_and(*n) + " " + last + " " + std::string(unit.plural);
        }
    }
    const bool negative = number_text.front() == '-';
    if (negative) number_text = trim(number_text.substr(1));
    const std::string digits = without_commas(number_text);
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return (c >= '0' && c <= '9') || c == '.'; }))
        return std::nullopt;
    const std::string sign = negative ? "minus " : "";
    if (const std::size_t point = digits.find('.'); point != std::string::npos) {
        if (digits.find('.', point + 1) != std::string::npos) return std::nullopt;
        std::int64_t integer = 0;
        if (point > 0) {
            const auto parsed = parse_i64(std::string_view(digits).substr(0, point));
            if (!parsed) return std::nullopt;
            integer = *parsed;
        }
        return sign + number_to_words_and(static_cast<UInt128>(integer)) + " point " +
               spell_digits(std::string_view(digits).substr(point + 1)) + " " + std::string(unit.plural);
    }
    const auto n = readable(digits);
    if (!n) return std::nullopt;
    return sign + number_to_words_and(*n) + " " + std::string(*n == 1 ? unit.singular : unit.plural);
}

std::optional<std::string> unit_table(std::string_view t) {
    for (const UnitRow* row : longest_first()) {
        const std::string_view key = row->written;
        if (!ends_with(t, key)) continue;
        if (t.size() > key.size()) {
            const char before = t[t.size() - key.size() - 1];
            const bool one_letter = key.size() == 1 && ascii_letter(key.front());
            if (one_letter ? before != ' ' : (before != ' ' && !(before >= '0' && before <= '9'))) continue;
        }
        const std::string_view number_text = trim(t.substr(0, t.size() - key.size()));
        if (number_text.empty()) continue;
        if (auto spoken = with_unit(number_text, key, row->info)) return spoken;
    }
    return std::nullopt;
}

std::optional<std::string> rate(std::string_view t) {
    const std::size_t slash = t.find('/');
    if (slash == std::string_view::npos) return std::nullopt;
    const auto unit = units().find(trim(t.substr(slash + 1)));
    if (unit == units().end()) return std::nullopt;
    const std::string_view before = trim(t.substr(0, slash));
    std::optional<std::string> reading = measure::parse(before);
    if (!reading) {
        const auto n = readable(without_commas(before));
        if (!n) return std::nullopt;
        reading = number_to_words_and(*n);
    }
    return *reading + " per " + std::string(unit->second.singular);
}

}  // namespace

namespace measure {

std::optional<std::string> parse(std::string_view text) {
    const std::string_view t = trim(text);
    if (t.empty()) return std::nullopt;
    if (auto spoken = joined_unit(t)) return spoken;
    if (auto spoken = parse_dimension(t)) return spoken;
    if (auto spoken = unit_table(t)) return spoken;
    return rate(t);
}

}  // namespace measure
}  // namespace textnorm::tn::en
