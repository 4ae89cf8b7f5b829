// Spoken quantities with their unit as digits and a unit symbol: "minus five degrees celsius"
// gives "-5 °C", "five kilometers per hour" gives "5 km/h".

#include <array>
#include <utility>

#include "itn/en/Classes.hpp"
#include "itn/en/Words.hpp"

namespace textnorm::itn::en::measure {
namespace {

struct Unit {
    std::string_view spoken;  // with its leading space
    std::string_view symbol;
};

// The first matching ending wins, so longer endings stand before the endings they end with.
constexpr std::array<Unit, 90> kUnits{{
    {" kilo watt hours", "kWh"}, {" giga watt hours", "gWh"}, {" mega watt hours", "MWh"},
    {" watt hours", "Wh"}, {" kilograms force", "kgf"}, {" astronomical units", "au"},
    {" miles per hour", "mph"}, {" kilometers per hour", "km/h"}, {" square kilometers", "km\u00B2"},
    {" square kilometer", "km\u00B2"}, {" square meters", "m\u00B2"}, {" square meter", "m\u00B2"},
    {" square feet", "sq ft"}, {" square foot", "sq ft"}, {" square miles", "sq mi"},
    {" square mile", "sq mi"}, {" cubic meters", "m\u00B3"}, {" cubic meter", "m\u00B3"},
    {" cubic deci meters", "dm\u00B3"}, {" cubic decimeters", "dm\u00B3"}, {" peta bytes", "pb"},
    {" petabytes", "pb"}, {" giga bytes", "gb"}, {" gigabytes", "gb"},
    {" mega bytes", "mb"}, {" megabytes", "mb"}, {" kilo bytes", "kb"},
    {" kilobytes", "kb"}, {" kilobits", "kb"}, {" bytes", "b"},
    {" megawatts", "mW"}, {" megawatt", "mW"}, {" kilowatts", "kW"},
    {" kilowatt", "kW"}, {" gigawatts", "gW"}, {" watts", "W"},
    {" watt", "W"}, {" horsepower", "hp"}, {" gigabits per second", "gbps"},
    {" gigabit per second", "gbps"}, {" megabits per second", "mbps"}, {" megabit per second", "mbps"},
    {" degrees celsius", "\u00B0C"}, {" degree celsius", "\u00B0C"}, {" degrees fahrenheit", "\u00B0F"},
    {" degree fahrenheit", "\u00B0F"}, {" kelvin", "K"}, {" megahertz", "mhz"},
    {" kilohertz", "khz"}, {" hertz", "hz"}, {" milli volt", "mv"},
    {" millivolts", "mv"}, {" volts", "v"}, {" volt", "v"},
    {" mega siemens", "ms"}, {" micrometers", "\u03BCm"}, {" micrometer", "\u03BCm"},
    {" nanometers", "nm"}, {" nanometer", "nm"}, {" millimeters", "mm"},
    {" millimeter", "mm"}, {" centimeters", "cm"}, {" centimeter", "cm"},
    {" kilometers", "km"}, {" kilometer", "km"}, {" meters", "m"},
    {" meter", "m"}, {" feet", "ft"}, {" foot", "ft"},
    {" miles", "mi"}, {" mile", "mi"}, {" ounces", "oz"},
    {" ounce", "oz"}, {" kilograms", "kg"}, {" kilogram", "kg"},
    {" grams", "g"}, {" gram", "g"}, {" kilo liters", "kl"},
    {" milliliters", "ml"}, {" milliliter", "ml"}, {" liters", "l"},
    {" liter", "l"}, {" c c", "cc"}, {" hectares", "ha"},
    {" hectare", "ha"}, {" hours", "h"}, {" hour", "h"},
    {" lumens", "lm"}, {" lumen", "lm"}, {" percent", "%"},
}};

constexpr std::array<Unit, 38> kUnitWords{{
    {"foot", "ft"}, {"feet", "ft"}, {"mile", "mi"}, {"miles", "mi"}, {"hour", "h"}, {"hours", "h"},
    {"gram", "g"}, {"grams", "g"}, {"meter", "m"}, {"meters", "m"}, {"liter", "l"}, {"liters", "l"},
    {"litre", "l"}, {"litres", "l"}, {"second", "s"}, {"seconds", "s"}, {"minute", "min"},
    {"minutes", "min"}, {"hectare", "ha"}, {"hectares", "ha"}, {"kilogram", "kg"}, {"kilograms", "kg"},
    {"kilometer", "km"}, {"kilometers", "km"}, {"decimeter", "dm"}, {"decimeters", "dm"},
    {"deci meter", "dm"}, {"deci meters", "dm"}, {"nanometer", "nm"}, {"nanometers", "nm"},
    {"centimeter", "cm"}, {"centimeters", "cm"}, {"millimeter", "mm"}, {"millimeters", "mm"},
    {"micrometer", "\u03BCm"}, {"micrometers", "\u03BCm"}, {"milliliter", "ml"}, {"milliliters", "ml"},
}};

/// A spoken number in front of a unit: a decimal (with an optional scale word) or a whole number.
std::optional<std::string> number(std::string_view text) {
    const std::string_view spoken = words::trim(text);
    if (spoken.find(" point ") != std::string_view::npos || (spoken.size() > 5 && spoken.starts_with("point ")))
        return decimal::parse(spoken);
    return words::decimal64(cardinal::words_to_number(spoken));
}

/// The symbol of the unit after "square" or "cubic", with its power.
std::optional<std::string> powered(std::string_view unitWords, std::string_view power) {
    const auto symbol = get_unit_symbol(unitWords);
    if (!symbol) return std::nullopt;
    if (power == "\u00B2" && *symbol == "ft") return "sq ft";
    if (power == "\u00B2" && *symbol == "mi") return "sq mi";
    return *symbol + std::string(power);
}

/// "number per square|cubic unit".
std::optional<std::string> perPowered(std::string_view lower, std::string_view connector, std::string_view power) {
    const auto at = lower.find(connector);
    const auto n = number(lower.substr(0, at));
    const auto symbol = get_unit_symbol(lower.substr(at + connector.size()));
    if (!n || !symbol) return std::nullopt;
    return *n + " /" + *symbol + std::string(power);
}

/// "six feet two inches" as "6 ft 2 in".
std::optional<std::string> feetAndInches(std::string_view lower) {
    std::string_view inches;
    for (const std::string_view unit : {" inches", " inch"}) {
        if (lower.ends_with(unit)) {
            inches = lower.substr(0, lower.size() - unit.size());
            break;
        }
    }
    if (inches.empty()) return std::nullopt;
    for (const std::string_view unit : {" feet ", " foot "}) {
        const auto at = inches.find(unit);
        if (at == std::string_view::npos) continue;
        const auto feet = words::decimal64(cardinal::words_to_number(inches.substr(0, at)));
        const auto rest = words::decimal64(cardinal::words_to_number(inches.substr(at + unit.size())));
        if (!feet || !rest) return std::nullopt;
        return *feet + " ft " + *rest + " in";
    }
    return std::nullopt;
}

}  // namespace

std::vector<std::pair<std::string, std::string>> get_unit_mappings() {
    std::vector<std::pair<std::string, std::string>> out;
    out.reserve(kUnits.size());
    for (const Unit& unit : kUnits) out.emplace_back(unit.spoken, unit.symbol);
    return out;
}

std::optional<std::string> get_unit_symbol(std::string_view text) {
    const std::string_view unit = words::trim(text);
    for (const Unit& entry : kUnits) {
        std::string_view spoken = entry.spoken.substr(1);
        if (unit == spoken) return std::string(entry.symbol);
        while (spoken.ends_with('s')) spoken.remove_suffix(1);
        if (unit == spoken) return std::string(entry.symbol);
    }
    for (const Unit& entry : kUnitWords)
        if (unit == entry.spoken) return std::string(entry.symbol);
    return std::nullopt;
}

std::optional<std::pair<std::string, std::string>> parse_number_and_unit(std::string_view text) {
    std::string_view rest = text;
    const bool negative = rest.starts_with("minus ");
    if (negative) rest.remove_prefix(6);
    std::string_view numberWords;
    std::optional<std::string> unit;
    if (rest.size() > 14 && text.ends_with(" miles per hour")) {
        unit = "mph";
        numberWords = rest.substr(0, rest.size() - 15);
    } else if (const auto square = rest.rfind(" square "); square != std::string_view::npos) {
        numberWords = rest.substr(0, square);
        unit = powered(rest.substr(square + 8), "\u00B2");
    } else if (const auto cubic = rest.rfind(" cubic "); cubic != std::string_view::npos) {
        numberWords = rest.substr(0, cubic);
        unit = powered(rest.substr(cubic + 7), "\u00B3");
    } else {
        for (const Unit& entry : kUnits) {
            if (!rest.ends_with(entry.spoken)) continue;
            unit = std::string(entry.symbol);
            numberWords = rest.substr(0, rest.size() - entry.spoken.size());
            break;
        }
    }
    if (!unit) return std::nullopt;
    const auto n = number(numberWords);
    if (!n) return std::nullopt;
    return std::pair{(negative ? "-" : "") + *n, *unit};
}

std::optional<std::string> parse(std::string_view text) {
    const std::string lowered = words::lower(text);
    const std::string_view lower = words::trim(lowered);
    std::optional<std::string> written;
    if (lower.size() > 14 && lower.ends_with(" miles per hour")) {
        if (const auto n = number(lower.substr(0, lower.size() - 15))) written = *n + " mph";
    } else if (constexpr std::string_view kgf = " kilograms force per square centimeter";
               lower.size() >= kgf.size() && lower.ends_with(kgf)) {
        if (const auto n = number(lower.substr(0, lower.size() - kgf.size()))) written = *n + " kgf/cm\u00B2";
    } else if (lower.find(" per square ") != std::string_view::npos) {
        written = perPowered(lower, " per square ", "\u00B2");
    } else if (lower.find(" per cubic ") != std::string_view::npos) {
        written = perPowered(lower, " per cubic ", "\u00B3");
    } else if (const auto per = lower.find(" per "); per != std::string_view::npos) {
        const auto quantity = parse_number_and_unit(lower.substr(0, per));
        const auto symbol = get_unit_symbol(lower.substr(per + 5));
        if (quantity && symbol) written = quantity->first + " " + quantity->second + "/" + *symbol;
    }
    if (written) return written;
    if (auto height = feetAndInches(lower)) return height;
    if (const auto quantity = parse_number_and_unit(lower)) return quantity->first + " " + quantity->second;
    return std::nullopt;
}

}  // namespace textnorm::itn::en::measure
