#include "TegloAudio/TTS/ZivuvoDuz/G2P/Mandarin/MandarinNumberNormalizer.hpp"

#include <array>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <vector>

#include "DaxelCore/Support/Regex.hpp"
#include "DaxelCore/Support/Text.hpp"

namespace teglo::MandarinNumberNormalizer {

namespace {

constexpr std::array<const char*, 10> hanziDigits{"零", "一", "二", "三", "四", "五", "六", "七", "八", "九"};
constexpr std::array<const char*, 4> hanziGroupUnits{"", "万", "亿", "兆"};

using NumberGroups = std::vector<std::string>;
using NumberReplacement = std::function<std::string(const NumberGroups&)>;

struct NumberPass {
    const char* pattern;
    NumberReplacement replace;
};

std::optional<std::int64_t> parseInt64(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

/// Whole-number reading: the cardinal of a 64-bit integer, else the text unchanged.
std::string intToHanzi(std::string_view text) {
    const auto value = parseInt64(text);
    return value ? cardinal(*value) : std::string(text);
}

std::string fourDigitChunk(unsigned g, bool highest) {
    const unsigned k = g / 1000, h = g / 100 % 10, t = g / 10 % 10, o = g % 10;
    std::string out;
    const auto tail = [&] {
        if (t > 0) {
            out += hanziDigits[t];
            out += "十";
            if (o > 0) out += hanziDigits[o];
        } else if (o > 0) {
            out += "零";
            out += hanziDigits[o];
        }
    };
    if (g >= 1000) {
        out += hanziDigits[k];
        out += "千";
        if (h > 0) {
            out += hanziDigits[h];
            out += "百";
            tail();
        } else {
            // 零 fills the empty hundreds; with no tens either, the tail writes it itself.
            if (t > 0) out += "零";
            tail();
        }
    } else if (g >= 100) {
        out += hanziDigits[h];
        out += "百";
        tail();
    } else if (g >= 10) {
        if (!(t == 1 && highest)) out += hanziDigits[t];
        out += "十";
        if (o > 0) out += hanziDigits[o];
    } else {
        out += hanziDigits[o];
    }
    return out;
}

std::string hanziMagnitude(std::uint64_t n) {
    if (n >= 10000000000000000ULL) return digitString(std::to_string(n));
    std::array<unsigned, 4> groups{};
    for (auto& g : groups) {
        g = static_cast<unsigned>(n % 10000);
        n /= 10000;
    }
    std::string out;
    bool started = false;
    for (int i = 3; i >= 0; --i) {
        const unsigned g = groups[static_cast<std::size_t>(i)];
        if (g == 0) continue;
        if (started && g < 1000) out += "零";
        out += fourDigitChunk(g, !started);
        out += hanziGroupUnits[static_cast<std::size_t>(i)];
        started = true;
    }
    return out;
}

const std::vector<NumberPass>& numberPasses() {
    static const std::vector<NumberPass> list{
        {R"((\d{4})年(\d{1,2})月(\d{1,2})[日号])",
         [](const NumberGroups& g) { return digitString(g[1]) + "年" + intToHanzi(g[2]) + "月" + intToHanzi(g[3]) + "日"; }},
        {R"((\d{4})年(\d{1,2})月)", [](const NumberGroups& g) { return digitString(g[1]) + "年" + intToHanzi(g[2]) + "月"; }},
        {R"((\d{4})[-/](\d{1,2})[-/](\d{1,2})\b)",
         [](const NumberGroups& g) { return digitString(g[1]) + "年" + intToHanzi(g[2]) + "月" + intToHanzi(g[3]) + "日"; }},
        {R"((\d{4})年)", [](const NumberGroups& g) { return digitString(g[1]) + "年"; }},
        {R"((\d{1,2}):(\d{2}):(\d{2}))",
         [](const NumberGroups& g) { return intToHanzi(g[1]) + "点" + intToHanzi(g[2]) + "分" + intToHanzi(g[3]) + "秒"; }},
        {R"((\d{1,2}):(\d{2}))", [](const NumberGroups& g) { return intToHanzi(g[1]) + "点" + intToHanzi(g[2]) + "分"; }},
        {R"([¥￥](\d+(?:\.\d+)?))", [](const NumberGroups& g) { return decimal(g[1]) + "元"; }},
        {R"(\$(\d+(?:\.\d+)?))", [](const NumberGroups& g) { return decimal(g[1]) + "美元"; }},
        {R"(€(\d+(?:\.\d+)?))", [](const NumberGroups& g) { return decimal(g[1]) + "欧元"; }},
        {R"(£(\d+(?:\.\d+)?))", [](const NumberGroups& g) { return decimal(g[1]) + "英镑"; }},
        {R"((\d+(?:\.\d+)?)%)", [](const NumberGroups& g) { return "百分之" + decimal(g[1]); }},
        {R"((\d+)/(\d+))", [](const NumberGroups& g) { return intToHanzi(g[2]) + "分之" + intToHanzi(g[1]); }},
        {R"(\d+\.\d+)", [](const NumberGroups& g) { return decimal(g[0]); }},
        {R"(\d+)", [](const NumberGroups& g) { return intToHanzi(g[0]); }},
    };
    return list;
}


// MARK: - The passes as scans
//
// Each pass finds its matches left to right, as a regular expression would: at each position
// the first way the pattern can match, the greedy one, and the search goes on after a match.
// A text is held as its code points with their byte places.

struct CodePoints {
    explicit CodePoints(std::string_view text) : text(text) {
        std::size_t offset = 0;
        while (offset < text.size()) {
            starts.push_back(offset);
            const unsigned char lead = static_cast<unsigned char>(text[offset]);
            if (lead < 0x80) {
                points.push_back(lead);
                digitFlags.push_back(lead >= '0' && lead <= '9');
                ++offset;
                continue;
            }
            points.push_back(daxel::Text::decodeCodePoint(text, offset));
            digitFlags.push_back(daxel::Text::isDecimalDigit(points.back()));
        }
        starts.push_back(text.size());
    }
    std::size_t size() const { return points.size(); }
    bool digit(std::size_t i) const { return i < points.size() && digitFlags[i]; }
    bool is(std::size_t i, char32_t c) const { return i < points.size() && points[i] == c; }
    /// The end of the run of digits from i.
    std::size_t runEnd(std::size_t i) const {
        while (digit(i)) ++i;
        return i;
    }
    /// Whether the `count` code points from i are all digits.
    bool digits(std::size_t i, std::size_t count) const {
        for (std::size_t k = 0; k < count; ++k)
            if (!digit(i + k)) return false;
        return true;
    }
    std::string slice(std::size_t from, std::size_t to) const {
        return std::string(text.substr(starts[from], starts[to] - starts[from]));
    }

    std::string_view text;
    std::vector<char32_t> points;
    std::vector<bool> digitFlags;
    std::vector<std::size_t> starts;
};

/// A word character as the regular expressions' "\b" sees one.
bool isWordCharacter(char32_t c) {
    if (c == U'_' || c == 0x200C || c == 0x200D) return true;
    if (daxel::Text::isAlphabetic(c) || daxel::Text::isMark(c) || daxel::Text::isDecimalDigit(c)) return true;
    // Connector punctuation (Pc).
    return c == 0x203F || c == 0x2040 || c == 0x2054 || c == 0xFE33 || c == 0xFE34 || (c >= 0xFE4D && c <= 0xFE4F) ||
           c == 0xFF3F;
}

/// A match: where it ends, and its groups (the whole match first).
struct ScanMatch {
    std::size_t end = 0;
    NumberGroups groups;
};

/// What one attempt at a position found: a match, or where the next attempt is worth making.
struct Attempt {
    std::optional<ScanMatch> match;
    std::size_t next = 0;
};

using Scan = Attempt (*)(const CodePoints& t, std::size_t i);

Attempt none(std::size_t i) { return {std::nullopt, i + 1}; }

Attempt matched(const CodePoints& t, std::size_t i, std::size_t end, std::initializer_list<std::pair<std::size_t, std::size_t>> groups) {
    ScanMatch m;
    m.end = end;
    m.groups.push_back(t.slice(i, end));
    for (const auto& [from, to] : groups) m.groups.push_back(t.slice(from, to));
    return {std::move(m), end};
}

/// "(\d{4})年(\d{1,2})月", then `day` for what follows the month (or nothing to stop there).
template <class Day>
Attempt yearMonth(const CodePoints& t, std::size_t i, Day day) {
    if (!t.digits(i, 4) || !t.is(i + 4, U'年')) return none(i);
    for (std::size_t m = 2; m >= 1; --m) {
        const std::size_t monthAt = i + 5;
        if (!t.digits(monthAt, m) || !t.is(monthAt + m, U'月')) continue;
        if (auto attempt = day(monthAt, monthAt + m, monthAt + m + 1); attempt.match) return attempt;
    }
    return none(i);
}

Attempt fullDate(const CodePoints& t, std::size_t i) {
    return yearMonth(t, i, [&](std::size_t monthAt, std::size_t monthEnd, std::size_t dayAt) -> Attempt {
        for (std::size_t d = 2; d >= 1; --d)
            if (t.digits(dayAt, d) && (t.is(dayAt + d, U'日') || t.is(dayAt + d, U'号')))
                return matched(t, i, dayAt + d + 1, {{i, i + 4}, {monthAt, monthEnd}, {dayAt, dayAt + d}});
        return none(i);
    });
}

Attempt yearAndMonth(const CodePoints& t, std::size_t i) {
    return yearMonth(t, i, [&](std::size_t monthAt, std::size_t monthEnd, std::size_t end) {
        return matched(t, i, end, {{i, i + 4}, {monthAt, monthEnd}});
    });
}

Attempt dashedDate(const CodePoints& t, std::size_t i) {
    const auto separator = [&](std::size_t k) { return t.is(k, U'-') || t.is(k, U'/'); };
    if (!t.digits(i, 4) || !separator(i + 4)) return none(i);
    const std::size_t monthAt = i + 5;
    for (std::size_t m = 2; m >= 1; --m) {
        if (!t.digits(monthAt, m) || !separator(monthAt + m)) continue;
        const std::size_t dayAt = monthAt + m + 1;
        for (std::size_t d = 2; d >= 1; --d) {
            const std::size_t end = dayAt + d;
            // "\b" after a digit: the text ends or a character that is no word character follows.
            if (t.digits(dayAt, d) && (end == t.size() || !isWordCharacter(t.points[end])))
                return matched(t, i, end, {{i, i + 4}, {monthAt, monthAt + m}, {dayAt, end}});
        }
    }
    return none(i);
}

Attempt year(const CodePoints& t, std::size_t i) {
    if (!t.digits(i, 4) || !t.is(i + 4, U'年')) return none(i);
    return matched(t, i, i + 5, {{i, i + 4}});
}

/// "(\d{1,2}):(\d{2})", with ":(\d{2})" once more for seconds.
Attempt clock(const CodePoints& t, std::size_t i, bool seconds) {
    for (std::size_t h = 2; h >= 1; --h) {
        if (!t.digits(i, h) || !t.is(i + h, U':')) continue;
        const std::size_t minuteAt = i + h + 1;
        if (!t.digits(minuteAt, 2)) continue;
        if (!seconds) return matched(t, i, minuteAt + 2, {{i, i + h}, {minuteAt, minuteAt + 2}});
        const std::size_t secondAt = minuteAt + 3;
        if (t.is(minuteAt + 2, U':') && t.digits(secondAt, 2))
            return matched(t, i, secondAt + 2, {{i, i + h}, {minuteAt, minuteAt + 2}, {secondAt, secondAt + 2}});
    }
    return none(i);
}

Attempt clockWithSeconds(const CodePoints& t, std::size_t i) { return clock(t, i, true); }
Attempt clockMinutes(const CodePoints& t, std::size_t i) { return clock(t, i, false); }

/// The end of "\d+(?:\.\d+)?" from a digit at i (the fraction only when a digit follows the point).
std::size_t amountEnd(const CodePoints& t, std::size_t i) {
    const std::size_t whole = t.runEnd(i);
    if (t.is(whole, U'.') && t.digit(whole + 1)) return t.runEnd(whole + 1);
    return whole;
}

/// A currency sign, then the amount.
template <char32_t... Signs>
Attempt signedAmount(const CodePoints& t, std::size_t i) {
    if (!((t.is(i, Signs)) || ...) || !t.digit(i + 1)) return none(i);
    const std::size_t end = amountEnd(t, i + 1);
    return matched(t, i, end, {{i + 1, end}});
}

// From here on each pattern begins with a run of digits that it takes whole, and whether it
// matches depends only on what follows the run: an attempt that fails inside a run fails all
// through it, so the next attempt is after the run. This is what keeps long runs linear.

Attempt percent(const CodePoints& t, std::size_t i) {
    if (!t.digit(i)) return none(i);
    const std::size_t whole = t.runEnd(i);
    if (t.is(whole, U'%')) return matched(t, i, whole + 1, {{i, whole}});
    if (t.is(whole, U'.') && t.digit(whole + 1)) {
        const std::size_t end = t.runEnd(whole + 1);
        if (t.is(end, U'%')) return matched(t, i, end + 1, {{i, end}});
    }
    return {std::nullopt, whole};
}

Attempt fraction(const CodePoints& t, std::size_t i) {
    if (!t.digit(i)) return none(i);
    const std::size_t numerator = t.runEnd(i);
    if (!t.is(numerator, U'/') || !t.digit(numerator + 1)) return {std::nullopt, numerator};
    const std::size_t end = t.runEnd(numerator + 1);
    return matched(t, i, end, {{i, numerator}, {numerator + 1, end}});
}

Attempt pointNumber(const CodePoints& t, std::size_t i) {
    if (!t.digit(i)) return none(i);
    const std::size_t whole = t.runEnd(i);
    if (!t.is(whole, U'.') || !t.digit(whole + 1)) return {std::nullopt, whole};
    return matched(t, i, t.runEnd(whole + 1), {});
}

Attempt wholeNumber(const CodePoints& t, std::size_t i) {
    if (!t.digit(i)) return none(i);
    return matched(t, i, t.runEnd(i), {});
}

struct ScanPass {
    Scan scan;
    NumberReplacement replace;
};

const std::vector<ScanPass>& scanPasses() {
    static const std::vector<ScanPass> list = [] {
        const auto& replacements = numberPasses();
        const Scan scans[] = {
            fullDate, yearAndMonth, dashedDate, year, clockWithSeconds, clockMinutes,
            signedAmount<U'¥', U'￥'>, signedAmount<U'$'>, signedAmount<U'€'>, signedAmount<U'£'>,
            percent, fraction, pointNumber, wholeNumber,
        };
        std::vector<ScanPass> out;
        for (std::size_t k = 0; k < replacements.size(); ++k) out.push_back({scans[k], replacements[k].replace});
        return out;
    }();
    return list;
}

std::string runScanPass(const ScanPass& pass, std::string text) {
    const CodePoints t(text);
    std::string out;
    std::size_t copied = 0;  // code points copied or replaced so far
    bool any = false;
    std::size_t i = 0;
    while (i < t.size()) {
        Attempt attempt = pass.scan(t, i);
        if (!attempt.match) {
            i = std::max(attempt.next, i + 1);
            continue;
        }
        any = true;
        out.append(text, t.starts[copied], t.starts[i] - t.starts[copied]);
        out += pass.replace(attempt.match->groups);
        copied = i = attempt.match->end;
    }
    if (!any) return text;
    out.append(text, t.starts[copied], std::string::npos);
    return out;
}

daxel::Regex compileNumberPattern(const char* pattern) {
    try {
        return daxel::Regex(pattern);
    } catch (const daxel::RegexError&) {
        std::fprintf(stderr, "MandarinNumberNormalizer: invalid regex %s\n", pattern);
        std::abort();
    }
}

/// Hands every match's groups to the replacement and keeps the text between matches.
std::string runNumberPass(const daxel::Regex& regex, const NumberReplacement& replace, std::string text) {
    const auto matches = regex.matches(std::string_view(text));
    if (matches.empty()) return text;
    std::string out;
    std::size_t copied = 0;
    NumberGroups groups;
    for (const auto& match : matches) {
        const daxel::TextRange whole = *match.utf8[0];
        out.append(text, copied, whole.location - copied);
        groups.assign(match.utf8.size(), std::string());
        for (std::size_t i = 0; i < match.utf8.size(); ++i) {
            if (match.utf8[i]) groups[i] = text.substr(match.utf8[i]->location, match.utf8[i]->length);
        }
        out += replace(groups);
        copied = whole.end();
    }
    out.append(text, copied, std::string::npos);
    return out;
}

bool hasAnyDecimalDigit(std::string_view text) {
    std::size_t offset = 0;
    while (offset < text.size()) {
        const unsigned char lead = static_cast<unsigned char>(text[offset]);
        if (lead < 0x80) {
            if (lead >= '0' && lead <= '9') return true;
            ++offset;
            continue;
        }
        if (daxel::Text::isDecimalDigit(daxel::Text::decodeCodePoint(text, offset))) return true;
    }
    return false;
}

}  // namespace

std::string normalize(std::string_view text) {
    // Every pattern needs a digit; text without one is the common case in prose.
    if (!hasAnyDecimalDigit(text)) return std::string(text);
    std::string out(text);
    for (const ScanPass& pass : scanPasses()) out = runScanPass(pass, std::move(out));
    return out;
}

std::string normalizeCompilingEachCall(std::string_view text) {
    std::string out(text);
    for (const NumberPass& pass : numberPasses()) out = runNumberPass(compileNumberPattern(pass.pattern), pass.replace, std::move(out));
    return out;
}

std::string cardinal(std::int64_t n) {
    if (n == 0) return "零";
    if (n < 0) return "负" + hanziMagnitude(static_cast<std::uint64_t>(0) - static_cast<std::uint64_t>(n));
    return hanziMagnitude(static_cast<std::uint64_t>(n));
}

std::string decimal(std::string_view text) {
    const std::size_t point = text.find('.');
    const std::string_view integerPart = text.substr(0, point);
    const auto value = parseInt64(integerPart);
    const std::string integerReading = value ? cardinal(*value) : digitString(integerPart);
    if (point == std::string_view::npos) return integerReading;
    std::string_view fraction = text.substr(point + 1);
    while (fraction.size() >= 2 && fraction.back() == '0') fraction.remove_suffix(1);
    if (!fraction.empty() && fraction != "0") return integerReading + "点" + digitString(fraction);
    return integerReading;
}

std::string digitString(std::string_view text) {
    std::string out;
    std::size_t offset = 0;
    while (offset < text.size()) {
        const char32_t c = daxel::Text::decodeCodePoint(text, offset);
        if (c == U'-') {
            out += "负";
        } else if (c == U'.') {
            out += "点";
        } else if (const auto value = daxel::Text::numericValue(c);
                   value && daxel::Text::isNumeric(c) && *value >= 0 && *value <= 9 && *value == static_cast<int>(*value)) {
            out += hanziDigits[static_cast<std::size_t>(*value)];
        }
    }
    return out;
}

}  // namespace teglo::MandarinNumberNormalizer
