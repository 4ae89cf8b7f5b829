#include "TegloAudio/TTS/LuxTts/G2p/LuxTtsEnglishNormalizer.hpp"

#include <array>
#include <charconv>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "DaxelCore/Support/Regex.hpp"
#include "DaxelCore/Support/Text.hpp"

namespace teglo::LuxTtsEnglishNormalizer {

namespace {

using LuxGroups = std::vector<std::string>;

constexpr std::array<std::pair<std::string_view, std::string_view>, 15> luxPunctuationMap{{
    {"\uFF0C", ","}, {"\u3002", "."}, {"\uFF01", "!"}, {"\uFF1F", "?"}, {"\uFF1B", ";"},
    {"\uFF1A", ":"}, {"\u3001", ","}, {"\u2018", "'"}, {"\u201C", "\""}, {"\u201D", "\""},
    {"\u2019", "'"}, {"\u22EF", "\u2026"}, {"\u00B7\u00B7\u00B7", "\u2026"}, {"\u30FB\u30FB\u30FB", "\u2026"},
    {"...", "\u2026"},
}};

constexpr std::array<std::pair<std::string_view, std::string_view>, 20> luxAbbreviations{{
    {"mrs", "misess"}, {"mr", "mister"}, {"dr", "doctor"}, {"st", "saint"}, {"co", "company"},
    {"jr", "junior"}, {"maj", "major"}, {"gen", "general"}, {"drs", "doctors"}, {"rev", "reverend"},
    {"lt", "lieutenant"}, {"hon", "honorable"}, {"sgt", "sergeant"}, {"capt", "captain"}, {"esq", "esquire"},
    {"ltd", "limited"}, {"col", "colonel"}, {"ft", "fort"}, {"etc", "et cetera"}, {"btw", "by the way"},
}};

constexpr std::array<std::string_view, 20> luxOnes{"zero",    "one",     "two",       "three",    "four",
                                                "five",    "six",     "seven",     "eight",    "nine",
                                                "ten",     "eleven",  "twelve",    "thirteen", "fourteen",
                                                "fifteen", "sixteen", "seventeen", "eighteen", "nineteen"};
constexpr std::array<std::string_view, 10> luxTens{"", "", "twenty", "thirty", "forty", "fifty", "sixty", "seventy",
                                                "eighty", "ninety"};
constexpr std::array<std::pair<uint64_t, std::string_view>, 4> luxScales{{
    {1'000'000'000'000ULL, "trillion"}, {1'000'000'000ULL, "billion"}, {1'000'000ULL, "million"}, {1'000ULL, "thousand"},
}};
constexpr std::array<std::pair<std::string_view, std::string_view>, 7> luxIrregularOrdinals{{
    {"one", "first"}, {"two", "second"}, {"three", "third"}, {"five", "fifth"}, {"eight", "eighth"},
    {"nine", "ninth"}, {"twelve", "twelfth"},
}};

std::string luxReplacingAll(std::string text, std::string_view from, std::string_view to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

std::optional<int64_t> luxParseInteger(std::string_view digits) {
    int64_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size() || digits.empty()) return std::nullopt;
    return value;
}

/// Every match replaced by the transform of its capture texts, working from the last match back.
std::string luxReplace(const daxel::Regex& expression, std::string_view text,
                    const std::function<std::string(const LuxGroups&)>& transform) {
    std::u16string edited = daxel::Text::toUTF16(text);
    const auto found = expression.matches(std::u16string_view(edited));
    if (found.empty()) return std::string(text);
    const std::u16string original = edited;
    for (auto match = found.rbegin(); match != found.rend(); ++match) {
        LuxGroups groups;
        for (const auto& range : match->utf16)
            groups.push_back(range ? daxel::Text::toUTF8(std::u16string_view(original).substr(range->location, range->length))
                                   : std::string());
        const auto whole = *match->range(0);
        edited.replace(whole.location, whole.length, daxel::Text::toUTF16(transform(groups)));
    }
    return daxel::Text::toUTF8(edited);
}

std::string luxMagnitudeWords(uint64_t n) {
    if (n < 20) return std::string(luxOnes[n]);
    if (n < 100) return std::string(luxTens[n / 10]) + (n % 10 ? "-" + std::string(luxOnes[n % 10]) : "");
    if (n < 1000) return std::string(luxOnes[n / 100]) + " hundred" + (n % 100 ? " " + luxMagnitudeWords(n % 100) : "");
    std::vector<std::string> parts;
    uint64_t rest = n;
    for (const auto& [scale, word] : luxScales)
        if (rest >= scale) {
            parts.push_back(luxMagnitudeWords(rest / scale) + " " + std::string(word));
            rest %= scale;
        }
    if (rest > 0) parts.push_back(luxMagnitudeWords(rest));
    std::string joined;
    for (std::size_t i = 0; i < parts.size(); ++i) joined += (i ? ", " : "") + parts[i];
    return joined;
}

std::string luxExpandNumber(int64_t n) {
    if (n == 2000) return " two thousand ";
    if (n > 2000 && n < 2010) return " two thousand " + cardinalWords(n % 100) + " ";
    if (n >= 1001 && n <= 2999) {
        const int64_t h = n / 100, t = n % 100;
        if (t == 0) return " " + cardinalWords(h) + " hundred ";
        if (t > 9) return " " + cardinalWords(h) + " " + cardinalWords(t) + " ";
        return " " + cardinalWords(h) + " oh " + cardinalWords(t) + " ";
    }
    return " " + cardinalWords(n) + " ";
}

std::string luxExpandFraction(int64_t numerator, int64_t denominator) {
    if (numerator == 1 && denominator == 2) return " one half ";
    if (numerator == 1 && denominator == 4) return " one quarter ";
    if (denominator == 4) return " " + cardinalWords(numerator) + " quarters ";
    if (denominator == 2) return " " + cardinalWords(numerator) + " halves ";
    return " " + cardinalWords(numerator) + " " + ordinalize(cardinalWords(denominator)) + " ";
}

std::string luxExpandDollars(const std::string& amount) {
    std::vector<std::string_view> pieces;
    std::string_view rest = amount;
    for (std::size_t dot; (dot = rest.find('.')) != std::string_view::npos; rest.remove_prefix(dot + 1))
        pieces.push_back(rest.substr(0, dot));
    pieces.push_back(rest);
    if (pieces.size() > 2) return " " + amount + " dollars ";
    const int64_t dollars = luxParseInteger(pieces[0]).value_or(0);
    const int64_t cents = pieces.size() > 1 ? luxParseInteger(pieces[1]).value_or(0) : 0;
    const std::string unit = dollars == 1 ? "dollar" : "dollars";
    const std::string centUnit = cents == 1 ? "cent" : "cents";
    if (dollars != 0 && cents != 0)
        return " " + std::to_string(dollars) + " " + unit + ", " + std::to_string(cents) + " " + centUnit + " ";
    if (dollars != 0) return " " + std::to_string(dollars) + " " + unit + " ";
    if (cents != 0) return " " + std::to_string(cents) + " " + centUnit + " ";
    return " zero dollars ";
}

struct LuxNumberRule {
    daxel::Regex expression;
    std::function<std::string(const LuxGroups&)> transform;
};

const std::vector<LuxNumberRule>& luxNumberRules() {
    static const std::vector<LuxNumberRule> rules = [] {
        std::vector<LuxNumberRule> built;
        const auto rule = [&](std::string_view pattern, std::function<std::string(const LuxGroups&)> transform) {
            built.push_back({daxel::Regex(pattern), std::move(transform)});
        };
        rule(R"(([0-9][0-9\,]+[0-9]))", [](const LuxGroups& g) { return luxReplacingAll(g[1], ",", ""); });
        rule(R"(£([0-9\,]*[0-9]+))", [](const LuxGroups& g) { return g[1] + " pounds"; });
        rule(R"(\$([0-9\.\,]*[0-9]+))", [](const LuxGroups& g) { return luxExpandDollars(g[1]); });
        rule(R"(([0-9]+)/([0-9]+))", [](const LuxGroups& g) {
            return luxExpandFraction(luxParseInteger(g[1]).value_or(0), luxParseInteger(g[2]).value_or(1));
        });
        rule(R"(([0-9]+\.[0-9]+))", [](const LuxGroups& g) { return luxReplacingAll(g[1], ".", " point "); });
        rule(R"(([0-9\.\,]*[0-9]+%))", [](const LuxGroups& g) { return luxReplacingAll(g[1], "%", " percent"); });
        rule(R"([0-9]+(st|nd|rd|th))", [](const LuxGroups& g) { return " " + ordinalWords(g[0]) + " "; });
        rule(R"([0-9]+)", [](const LuxGroups& g) { return luxExpandNumber(luxParseInteger(g[0]).value_or(0)); });
        return built;
    }();
    return rules;
}

const std::vector<std::pair<daxel::Regex, std::string>>& luxAbbreviationRules() {
    static const std::vector<std::pair<daxel::Regex, std::string>> rules = [] {
        std::vector<std::pair<daxel::Regex, std::string>> built;
        for (const auto& [abbreviation, expansion] : luxAbbreviations)
            built.emplace_back(daxel::Regex("\\b" + std::string(abbreviation) + "\\b", daxel::RegexFlags::caseInsensitive),
                               std::string(expansion));
        return built;
    }();
    return rules;
}

}  // namespace

std::string normalize(std::string_view text) { return normalizeNumbers(expandAbbreviations(mapPunctuations(text))); }

std::string mapPunctuations(std::string_view text) {
    std::string mapped(text);
    for (const auto& [from, to] : luxPunctuationMap) mapped = luxReplacingAll(std::move(mapped), from, to);
    return mapped;
}

std::string expandAbbreviations(std::string_view text) {
    std::string expanded(text);
    for (const auto& [expression, expansion] : luxAbbreviationRules()) expanded = expression.replacingMatches(expanded, expansion);
    return expanded;
}

std::string normalizeNumbers(std::string_view text) {
    std::string normalized(text);
    for (const auto& rule : luxNumberRules()) normalized = luxReplace(rule.expression, normalized, rule.transform);
    return normalized;
}

std::string cardinalWords(int64_t n) {
    if (n < 0) return "minus " + luxMagnitudeWords(0 - static_cast<uint64_t>(n));
    return luxMagnitudeWords(static_cast<uint64_t>(n));
}

std::string ordinalize(std::string_view words) {
    const std::size_t separator = words.find_last_of(" -");
    const std::string_view last = separator == std::string_view::npos ? words : words.substr(separator + 1);
    std::string ordinal;
    for (const auto& [cardinal, irregular] : luxIrregularOrdinals)
        if (last == cardinal) ordinal = irregular;
    if (ordinal.empty())
        ordinal = !last.empty() && last.back() == 'y' ? std::string(last.substr(0, last.size() - 1)) + "ieth"
                                                      : std::string(last) + "th";
    if (separator == std::string_view::npos || separator == 0) return ordinal;
    return std::string(words.substr(0, separator + 1)) + ordinal;
}

std::string ordinalWords(std::string_view text) {
    std::size_t end = 0;
    std::size_t offset = 0;
    while (offset < text.size()) {
        std::size_t next = offset;
        if (!daxel::Text::isNumber(daxel::Text::decodeCodePoint(text, next))) break;
        offset = end = next;
    }
    const auto n = luxParseInteger(text.substr(0, end));
    return n ? ordinalize(cardinalWords(*n)) : std::string(text);
}

}  // namespace teglo::LuxTtsEnglishNormalizer
