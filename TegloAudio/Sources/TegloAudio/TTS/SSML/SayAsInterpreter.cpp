#include "TegloAudio/TTS/SSML/SayAsInterpreter.hpp"

#include <unicode/locid.h>
#include <unicode/rbnf.h>
#include <unicode/unistr.h>

#include <array>
#include <charconv>
#include <memory>
#include <mutex>
#include <vector>

#include "DaxelCore/Support/Regex.hpp"
#include "DaxelCore/Support/Text.hpp"

namespace teglo::SayAsInterpreter {

namespace Text = daxel::Text;

namespace {

class SpellOutFormatter {
public:
    SpellOutFormatter() {
        UErrorCode status = U_ZERO_ERROR;
        formatter_ = std::make_unique<icu::RuleBasedNumberFormat>(icu::URBNF_SPELLOUT, icu::Locale("en_US_POSIX"), status);
        if (U_FAILURE(status)) formatter_.reset();
    }
    std::optional<std::string> words(int64_t n) const {
        if (!formatter_) return std::nullopt;
        icu::UnicodeString out;
        {
            std::lock_guard lock(mutex_);
            formatter_->format(static_cast<int64_t>(n), out);
        }
        std::string utf8;
        out.toUTF8String(utf8);
        if (utf8.empty()) return std::nullopt;
        return utf8;
    }

private:
    std::unique_ptr<icu::RuleBasedNumberFormat> formatter_;
    mutable std::mutex mutex_;
};

const SpellOutFormatter& spellOutFormatter() {
    static const SpellOutFormatter formatter;
    return formatter;
}

constexpr std::array<const char*, 20> ordinalTable = {
    "",        "first",    "second",  "third",      "fourth",     "fifth",     "sixth",
    "seventh", "eighth",   "ninth",   "tenth",      "eleventh",   "twelfth",   "thirteenth",
    "fourteenth", "fifteenth", "sixteenth", "seventeenth", "eighteenth", "nineteenth"};

constexpr std::array<const char*, 10> digitNames = {"zero", "one", "two", "three", "four",
                                                   "five", "six", "seven", "eight", "nine"};

constexpr std::array<const char*, 13> monthNames = {"",     "January", "February", "March",  "April",
                                                   "May",  "June",    "July",     "August", "September",
                                                   "October", "November", "December"};

const daxel::Regex& digitPattern() {
    static const daxel::Regex pattern(R"(\d+)");
    return pattern;
}
const daxel::Regex& minutePattern() {
    static const daxel::Regex pattern(R"((\d+)')");
    return pattern;
}
const daxel::Regex& secondPattern() {
    static const daxel::Regex pattern(R"((\d+)\")");
    return pattern;
}

std::string trimmed(std::string_view text) { return std::string(Text::trimmingSpacesAndTabs(text)); }

bool isNumericCharacter(std::string_view character) {
    std::size_t offset = 0;
    return !character.empty() && Text::isNumeric(Text::decodeCodePoint(character, offset));
}

/// The numeric characters of the text, and "-" when asked, in order.
std::string kept(std::string_view text, bool keepHyphens) {
    std::string out;
    for (const auto character : Text::graphemes(text))
        if (isNumericCharacter(character) || (keepHyphens && character == "-")) out += character;
    return out;
}

bool endsWith(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

std::string joinedWords(const std::vector<std::string>& parts) {
    std::string out;
    for (const auto& part : parts) out += (out.empty() ? "" : " ") + part;
    return out;
}

std::optional<std::string> cardinal(std::string_view text) {
    const auto digits = kept(text, true);
    if (digits.empty()) return std::nullopt;
    const auto n = parseInteger(digits);
    if (!n) return std::nullopt;
    return cardinalWords(*n);
}

std::optional<std::string> ordinal(std::string_view text) {
    const auto n = parseInteger(kept(text, false));
    if (!n) return std::nullopt;
    return ordinalWord(*n);
}

std::string date(std::string_view text, std::optional<std::string_view> format) {
    std::vector<int64_t> parts;
    for (const auto& match : digitPattern().matches(text)) {
        const auto range = *match.utf8.at(0);
        if (const auto n = parseInteger(text.substr(range.location, range.length))) parts.push_back(*n);
    }
    if (parts.empty()) return trimmed(text);
    const std::string order = format ? Text::lowercased(*format) : "mdy";
    auto month = [&](std::size_t i) -> std::optional<std::string> {
        if (parts[i] < 1 || parts[i] > 12) return std::nullopt;
        return monthNames[static_cast<std::size_t>(parts[i])];
    };
    struct Layout {
        const char* name;
        const char* fields;  // m month, d day (ordinal), y year
    };
    static constexpr Layout layouts[] = {{"mdy", "mdy"}, {"dmy", "dmy"}, {"ymd", "ymd"}, {"md", "md"},
                                         {"dm", "dm"},   {"y", "y"},     {"m", "m"},     {"d", "d"}};
    std::string_view fields = "mdy";
    for (const auto& layout : layouts)
        if (order == layout.name) fields = layout.fields;
    std::vector<std::string> words;
    bool complete = parts.size() >= fields.size();
    for (std::size_t i = 0; complete && i < fields.size(); ++i) {
        switch (fields[i]) {
        case 'm':
            if (auto name = month(i)) words.push_back(*name);
            else complete = false;
            break;
        case 'd': words.push_back(ordinalWord(parts[i])); break;
        default: words.push_back(yearWords(parts[i])); break;
        }
    }
    const auto rendered = complete ? joinedWords(words) : std::string();
    return rendered.empty() ? trimmed(text) : rendered;
}

std::optional<int64_t> firstGroupNumber(const daxel::Regex& pattern, std::string_view text) {
    const auto match = pattern.firstMatch(text);
    if (!match || !match->utf8.at(1)) return std::nullopt;
    const auto range = *match->utf8.at(1);
    return parseInteger(text.substr(range.location, range.length));
}

std::string duration(std::string_view text) {
    const int64_t minutes = firstGroupNumber(minutePattern(), text).value_or(0);
    const int64_t seconds = firstGroupNumber(secondPattern(), text).value_or(0);
    std::vector<std::string> parts;
    if (minutes >= 1) parts.push_back(cardinalWords(minutes) + (minutes == 1 ? " minute" : " minutes"));
    if (seconds >= 1) parts.push_back(cardinalWords(seconds) + (seconds == 1 ? " second" : " seconds"));
    return parts.empty() ? trimmed(text) : joinedWords(parts);
}

std::vector<std::string_view> pieces(std::string_view text, char separator) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    while (start <= text.size()) {
        const auto end = text.find(separator, start);
        const auto piece = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (!piece.empty()) out.push_back(piece);
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return out;
}

std::string clockTime(std::string_view text) {
    std::vector<int64_t> numbers;
    for (const auto piece : pieces(text, ':'))
        if (const auto n = parseInteger(Text::trimmingSpacesAndTabs(piece))) numbers.push_back(*n);
    if (numbers.size() < 2) return trimmed(text);
    const int64_t hour = numbers[0];
    const int64_t minute = numbers[1];
    if (minute == 0) return cardinalWords(hour) + " o'clock";
    if (minute >= 1 && minute <= 9) return cardinalWords(hour) + " oh " + cardinalWords(minute);
    return cardinalWords(hour) + " " + cardinalWords(minute);
}

std::optional<std::string> simpleFraction(std::string_view text) {
    const auto parts = pieces(text, '/');
    if (parts.size() != 2) return std::nullopt;
    const auto numerator = parseInteger(Text::trimmingSpacesAndTabs(parts[0]));
    const auto denominator = parseInteger(Text::trimmingSpacesAndTabs(parts[1]));
    if (!numerator || !denominator || *denominator < 1) return std::nullopt;
    if (*denominator == 2) return *numerator == 1 ? std::string("one half") : cardinalWords(*numerator) + " halves";
    if (*denominator == 4) return *numerator == 1 ? std::string("one quarter") : cardinalWords(*numerator) + " quarters";
    return cardinalWords(*numerator) + " " + ordinalWord(*denominator) + (*numerator == 1 ? "" : "s");
}

std::string fraction(std::string_view text) {
    std::string spaced(text);
    for (char& c : spaced)
        if (c == '+') c = ' ';
    const auto parts = pieces(spaced, ' ');
    if (parts.size() == 2) {
        const auto whole = parseInteger(parts[0]);
        const auto rest = simpleFraction(parts[1]);
        if (whole && rest) return cardinalWords(*whole) + " and " + *rest;
    }
    if (auto simple = simpleFraction(text)) return *simple;
    return std::string(text);
}

std::string characters(std::string_view text) {
    std::string out;
    bool first = true;
    for (const auto character : Text::graphemes(text)) {
        if (!first) out += ' ';
        out += character;
        first = false;
    }
    return out;
}

}  // namespace

std::optional<int64_t> parseInteger(std::string_view text) {
    std::string_view digits = text;
    bool negative = false;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    if (digits.empty()) return std::nullopt;
    for (const char c : digits)
        if (c < '0' || c > '9') return std::nullopt;
    // Parse with the sign so that the most negative value fits.
    const std::string signedText = (negative ? "-" : "") + std::string(digits);
    int64_t value = 0;
    const auto [end, error] = std::from_chars(signedText.data(), signedText.data() + signedText.size(), value);
    if (error != std::errc() || end != signedText.data() + signedText.size()) return std::nullopt;
    return value;
}

std::string cardinalWords(int64_t n) { return spellOutFormatter().words(n).value_or(std::to_string(n)); }

std::string ordinalWord(int64_t n) {
    if (n >= 1 && n <= 19) return ordinalTable[static_cast<std::size_t>(n)];
    const auto spelled = spellOutFormatter().words(n);
    if (!spelled) return std::to_string(n) + "th";
    std::string words = *spelled;
    const int64_t lastTwo = n % 100;
    struct Teen {
        int64_t digits;
        const char* word;
        const char* ordinal;
    };
    static constexpr Teen teens[] = {{11, "eleven", "eleventh"}, {12, "twelve", "twelfth"}, {13, "thirteen", "thirteenth"}};
    for (const auto& teen : teens)
        if (lastTwo == teen.digits && endsWith(words, teen.word))
            return words.substr(0, words.size() - std::string_view(teen.word).size()) + teen.ordinal;
    const int64_t last = n % 10;
    if (last == 0 && endsWith(words, "y")) return words.substr(0, words.size() - 1) + "ieth";
    struct Unit {
        int64_t digit;
        const char* word;
        const char* ordinal;
    };
    static constexpr Unit units[] = {{1, "one", "first"}, {2, "two", "second"}, {3, "three", "third"},
                                     {5, "five", "fifth"}, {8, "eight", "eighth"}, {9, "nine", "ninth"}};
    for (const auto& unit : units)
        if (last == unit.digit && endsWith(words, unit.word))
            return words.substr(0, words.size() - std::string_view(unit.word).size()) + unit.ordinal;
    return words + "th";
}

std::string yearWords(int64_t year) {
    if (year < 1000 || year > 9999) return cardinalWords(year);
    const int64_t hi = year / 100;
    const int64_t lo = year % 100;
    if (lo == 0) return year == 2000 ? std::string("two thousand") : cardinalWords(hi) + " hundred";
    if (year >= 2001 && year <= 2009) return "two thousand " + cardinalWords(lo);
    if (lo >= 10) return cardinalWords(hi) + " " + cardinalWords(lo);
    return cardinalWords(hi) + " oh " + cardinalWords(lo);
}

std::string digitWords(std::string_view text) {
    std::vector<std::string> words;
    for (const auto character : Text::graphemes(text))
        if (character.size() == 1 && character[0] >= '0' && character[0] <= '9')
            words.emplace_back(digitNames[static_cast<std::size_t>(character[0] - '0')]);
    return joinedWords(words);
}

std::string interpret(std::string_view content, std::string_view interpretAs, std::optional<std::string_view> format) {
    const std::string kind = trimmed(Text::lowercased(interpretAs));
    const std::string text = trimmed(content);
    if (kind == "characters" || kind == "spell-out") return characters(text);
    if (kind == "cardinal" || kind == "number") return cardinal(text).value_or(text);
    if (kind == "ordinal") return ordinal(text).value_or(text);
    if (kind == "year") {
        const auto digits = kept(text, false);
        const auto year = digits.empty() ? std::nullopt : parseInteger(digits);
        return year ? yearWords(*year) : std::string(content);
    }
    if (kind == "digits") return digitWords(text);
    if (kind == "date") return date(text, format);
    if (kind == "time") {
        if (text.find('\'') != std::string::npos || text.find('"') != std::string::npos) return duration(text);
        if (text.find(':') != std::string::npos) return clockTime(text);
        return text;
    }
    if (kind == "telephone") return digitWords(kept(text, false));
    if (kind == "fraction") return fraction(text);
    return std::string(content);
}

}  // namespace teglo::SayAsInterpreter
