#include "TegloAudio/TTS/Shared/EnglishTextNormalizer.hpp"

#include <functional>
#include <optional>
#include <vector>

#include "DaxelCore/Support/Regex.hpp"
#include "DaxelCore/Support/Text.hpp"
#include "TegloAudio/TTS/SSML/SayAsInterpreter.hpp"
#include "TegloAudio/TTS/Shared/SpokenFormLibrary.hpp"

namespace teglo {

namespace Text = daxel::Text;
using daxel::Regex;
using daxel::RegexFlags;

namespace {

struct FrontendPatterns {
    Regex romanParenthesized{R"((?<!\p{L})\(([ivx]{1,7}|[IVX]{1,7})\)(?![\p{L}0-9]))"};
    Regex romanEnumerator{R"((^[ \t]*|[;:,.]\s)([ivx]{1,7}|[IVX]{1,7})(\)(?![\p{L}0-9])|\.(?=\s)))", RegexFlags::anchorsMatchLines};
    Regex romanForm{R"(^(X{0,3})(IX|IV|V?I{0,3})$)"};
    Regex meridiemTime{R"((?<![A-Za-z0-9.,:])(1[0-2]|[1-9]):([0-5][0-9])\s*([AaPp])(?:\.[Mm]\.?|[Mm])(?![A-Za-z]))"};
    Regex decade{R"((?<![A-Za-z0-9.,:])'?([0-9]{4}|[0-9]{2})s(?![A-Za-z0-9]))"};
    Regex decimal{R"((?<![A-Za-z0-9.,:])([0-9]+)\.([0-9]+)(?![A-Za-z0-9])(?![.,:][0-9]))"};
    Regex ordinal{R"((?<![A-Za-z0-9.,:])([0-9]+)(st|nd|rd|th)(?![A-Za-z]))"};
    Regex leadingZero{R"((?<![A-Za-z0-9.,:])(0[0-9]+)(?![A-Za-z0-9])(?![.,:][0-9]))"};
    Regex year{R"((?<![A-Za-z0-9.,:])([0-9]{4})(?![A-Za-z0-9])(?![.,:][0-9]))"};
    Regex cardinal{R"((?<![A-Za-z0-9.,:])([0-9]+)(?![A-Za-z0-9])(?![.,:][0-9]))"};
};

const FrontendPatterns& patterns() {
    static const FrontendPatterns compiled;
    return compiled;
}

using Groups = std::vector<std::string>;
using Rule = std::function<std::optional<std::string>(const Groups&)>;

/// Every match of the pattern in the text, taken from the last to the first, replaced by what
/// the rule gives for its groups (the empty text for a group that took no part).
std::string applying(const Regex& pattern, const std::string& text, const Rule& rule) {
    const auto matches = pattern.matches(text);
    if (matches.empty()) return text;
    std::string working = text;
    for (auto match = matches.rbegin(); match != matches.rend(); ++match) {
        Groups groups;
        for (const auto& range : match->utf8)
            groups.push_back(range ? text.substr(range->location, range->length) : std::string());
        if (auto replacement = rule(groups)) {
            const auto whole = *match->utf8.at(0);
            working.replace(whole.location, whole.length, *replacement);
        }
    }
    return working;
}

bool holdsNumericCharacter(std::string_view text) {
    for (const char32_t c : Text::codePoints(text))
        if (Text::isNumeric(c)) return true;
    return false;
}

/// The say-as words with every "-" a blank; none when digits are left (the rendering fell back).
std::optional<std::string> spoken(std::string words) {
    for (char& c : words)
        if (c == '-') c = ' ';
    if (holdsNumericCharacter(words)) return std::nullopt;
    return words;
}

std::optional<std::string> sayAs(const std::string& content, const char* kind) {
    return spoken(SayAsInterpreter::interpret(content, kind, std::nullopt));
}

std::optional<int64_t> romanValue(const std::string& candidate) {
    const auto upper = Text::uppercased(candidate);
    const auto match = patterns().romanForm.firstMatch(upper);
    if (!match) return std::nullopt;
    const auto tens = match->utf8.at(1) ? match->utf8.at(1)->length : 0;
    const auto unitsRange = match->utf8.at(2);
    const std::string units = unitsRange ? upper.substr(unitsRange->location, unitsRange->length) : std::string();
    static const std::vector<std::pair<std::string, int64_t>> unitValues = {
        {"", 0}, {"I", 1}, {"II", 2}, {"III", 3}, {"IV", 4}, {"V", 5}, {"VI", 6}, {"VII", 7}, {"VIII", 8}, {"IX", 9}};
    int64_t value = 10 * static_cast<int64_t>(tens);
    for (const auto& [text, unit] : unitValues)
        if (text == units) value += unit;
    if (value == 0) return std::nullopt;
    return value;
}

bool isSelfEvident(const std::string& numeral) {
    if (numeral.empty() || numeral.front() < 'a' || numeral.front() > 'z') return false;
    if (numeral == "i") return true;
    return numeral.size() >= 2 && numeral.find_first_not_of('x') != std::string::npos;
}

std::string readingRomanMarkers(const std::string& text) {
    const auto& p = patterns();
    std::size_t kept = 0;
    for (const auto& match : p.romanParenthesized.matches(text))
        if (romanValue(text.substr(match.utf8.at(1)->location, match.utf8.at(1)->length))) ++kept;
    for (const auto& match : p.romanEnumerator.matches(text))
        if (romanValue(text.substr(match.utf8.at(2)->location, match.utf8.at(2)->length))) ++kept;
    if (kept == 0) return text;
    const bool many = kept >= 2;
    auto words = [&](const std::string& numeral) -> std::optional<std::string> {
        if (!many && !isSelfEvident(numeral)) return std::nullopt;
        const auto value = romanValue(numeral);
        if (!value) return std::nullopt;
        return sayAs(std::to_string(*value), "cardinal");
    };
    const auto parenthesized = applying(p.romanParenthesized, text, [&](const Groups& g) -> std::optional<std::string> {
        const auto spelled = words(g[1]);
        if (!spelled) return std::nullopt;
        return "(" + *spelled + ")";
    });
    return applying(p.romanEnumerator, parenthesized, [&](const Groups& g) -> std::optional<std::string> {
        const auto spelled = words(g[2]);
        if (!spelled) return std::nullopt;
        return g[1] + *spelled + g[3];
    });
}

bool ordinalSuffixFits(const std::string& digits, const std::string& suffix) {
    const int lastTwo = digits.size() >= 2 ? (digits[digits.size() - 2] - '0') * 10 + (digits.back() - '0') : digits.back() - '0';
    const int last = digits.back() - '0';
    if ((lastTwo >= 11 && lastTwo <= 13) || last < 1 || last > 3) return suffix == "th";
    static const char* const endings[] = {"", "st", "nd", "rd"};
    return suffix == endings[last];
}

std::string plural(const std::string& words) {
    std::vector<std::string> parts;
    for (const auto piece : Text::splitOnWhiteSpace(words)) parts.emplace_back(piece);
    if (parts.empty()) return words;
    auto& last = parts.back();
    if (!last.empty() && last.back() == 'y') last = last.substr(0, last.size() - 1) + "ies";
    else last += "s";
    std::string out;
    for (const auto& part : parts) out += (out.empty() ? "" : " ") + part;
    return out;
}

std::string fallbackPasses(const std::string& text) {
    const auto& p = patterns();
    std::string out = applying(p.meridiemTime, text, [](const Groups& g) -> std::optional<std::string> {
        const auto time = sayAs(g[1] + ":" + g[2], "time");
        if (!time) return std::nullopt;
        return *time + (g[3] == "p" || g[3] == "P" ? " p m" : " a m");
    });
    out = applying(p.decade, out, [](const Groups& g) -> std::optional<std::string> {
        const auto& digits = g[1];
        if (digits.back() != '0' || digits.find_first_not_of('0') == std::string::npos) return std::nullopt;
        const auto words = sayAs(digits, digits.size() == 4 ? "year" : "cardinal");
        if (!words) return std::nullopt;
        return plural(*words);
    });
    out = applying(p.decimal, out, [](const Groups& g) -> std::optional<std::string> {
        const auto whole = sayAs(g[1], "cardinal");
        const auto fraction = sayAs(g[2], "digits");
        if (!whole || !fraction) return std::nullopt;
        return *whole + " point " + *fraction;
    });
    out = applying(p.ordinal, out, [](const Groups& g) -> std::optional<std::string> {
        if (!ordinalSuffixFits(g[1], g[2])) return std::nullopt;
        return sayAs(g[1], "ordinal");
    });
    out = applying(p.leadingZero, out, [](const Groups& g) { return sayAs(g[1], "digits"); });
    out = applying(p.year, out, [](const Groups& g) -> std::optional<std::string> {
        const auto value = SayAsInterpreter::parseInteger(g[1]);
        if (!value || *value < 1000 || *value > 2099) return std::nullopt;
        return sayAs(g[1], "year");
    });
    return applying(p.cardinal, out, [](const Groups& g) { return sayAs(g[1], "cardinal"); });
}

}  // namespace

std::string EnglishTextNormalizer::normalizeForFrontend(std::string_view input) {
    const std::string text = readingRomanMarkers(std::string(input));
    if (const auto spokenForm = SpokenFormLibrary::spokenForm(text, "en"); spokenForm && *spokenForm != text) return *spokenForm;
    return fallbackPasses(text);
}

const std::set<std::string, std::less<>>& EnglishInitialisms::letterNameOverrides() {
    static const std::set<std::string, std::less<>> words = {"AI", "US"};
    return words;
}

}  // namespace teglo
