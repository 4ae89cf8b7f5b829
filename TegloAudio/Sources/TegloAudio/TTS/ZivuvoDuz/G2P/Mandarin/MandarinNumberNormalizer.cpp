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

daxel::Regex compileNumberPattern(const char* pattern) {
    try {
        return daxel::Regex(pattern);
    } catch (const daxel::RegexError&) {
        std::fprintf(stderr, "MandarinNumberNormalizer: invalid regex %s\n", pattern);
        std::abort();
    }
}

const std::vector<daxel::Regex>& compiledNumberPasses() {
    static const std::vector<daxel::Regex> compiled = [] {
        std::vector<daxel::Regex> list;
        for (const NumberPass& pass : numberPasses()) list.push_back(compileNumberPattern(pass.pattern));
        return list;
    }();
    return compiled;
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
    const auto& compiled = compiledNumberPasses();
    for (std::size_t i = 0; i < compiled.size(); ++i) out = runNumberPass(compiled[i], numberPasses()[i].replace, std::move(out));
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
