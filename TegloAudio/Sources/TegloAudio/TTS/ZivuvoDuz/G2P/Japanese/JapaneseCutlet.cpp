// Japanese text folding, normalisation and number reading.

#include "TegloAudio/TTS/ZivuvoDuz/G2P/Japanese/JapaneseCutlet.hpp"

#include <algorithm>
#include <string>

#include "DaxelCore/Support/Text.hpp"

namespace teglo {

namespace {

namespace Text = daxel::Text;

using Digits = std::vector<std::string_view>;

std::string_view entry(std::string_view key) {
    for (const auto& [k, reading] : JapaneseNumberReader::table()) {
        if (k == key) return reading;
    }
    return {};
}

std::string one(std::string_view d) { return std::string(entry(d)); }

std::string two(std::string_view d0, std::string_view d1) {
    if (d0 == "0") return one(d1);
    if (d0 == "1" && d1 == "0") return "じゅう";
    if (d0 == "1") return "じゅう" + one(d1);
    if (d1 == "0") return one(d0) + "じゅう";
    return one(d0) + "じゅう" + one(d1);
}

std::string three(std::string_view d0, std::string_view d1, std::string_view d2) {
    std::string head;
    if (d0 == "1" || d0 == "3" || d0 == "6" || d0 == "8") {
        head = entry(std::string(d0) + "00");
    } else {
        head = one(d0) + "ひゃく";
    }
    if (d1 == "0") return d2 == "0" ? head : head + one(d2);
    return head + two(d1, d2);
}

std::string four(Digits d, bool standalone) {
    if (d.size() == 4 && std::all_of(d.begin(), d.end(), [](std::string_view c) { return c == "0"; })) return "";
    while (!d.empty() && d.front() == "0") d.erase(d.begin());
    if (d.size() == 3) return three(d[0], d[1], d[2]);
    if (d.size() == 2) return two(d[0], d[1]);
    if (d.size() == 1) return one(d[0]);
    if (d.size() != 4) return "";
    std::string head;
    if (d[0] == "1") {
        head = entry(standalone ? "1000" : "01000");
    } else if (d[0] == "3" || d[0] == "8") {
        head = entry(std::string(d[0]) + "000");
    } else {
        head = one(d[0]) + "せん";
    }
    if (d[1] == "0") return d[2] == "0" && d[3] == "0" ? head : head + two(d[2], d[3]);
    return head + three(d[1], d[2], d[3]);
}

std::string convert(const Digits& d);

std::string longNumber(const Digits& d) {
    const std::size_t e = d.size() - 4;
    const Digits lead(d.begin(), d.begin() + static_cast<std::ptrdiff_t>(e));
    const Digits last(d.end() - 4, d.end());
    std::string out;
    if (e == 5) {
        const Digits man(lead.begin() + 1, lead.end());
        out = one(lead[0]) + "おく" + four(man, false);
        if (!std::all_of(man.begin(), man.end(), [](std::string_view c) { return c == "0"; })) out += "まん";
    } else {
        out = (e == 4 ? four(lead, false) : convert(lead)) + "まん";
    }
    return out + four(last, false);
}

std::string convert(const Digits& d) {
    switch (d.size()) {
        case 1: return one(d[0]);
        case 2: return two(d[0], d[1]);
        case 3: return three(d[0], d[1], d[2]);
        case 4: return four(d, true);
        default: return d.size() <= 9 ? longNumber(d) : "";
    }
}

std::string replacing(std::string_view character) {
    for (const auto& [small, full] : JapaneseCutlet::katakanaPhoneticExtensions()) {
        if (small == character) return std::string(full);
    }
    return std::string(character);
}

}  // namespace

namespace JapaneseCutlet {

const std::vector<std::pair<std::string_view, std::string_view>>& katakanaPhoneticExtensions() {
    static const std::vector<std::pair<std::string_view, std::string_view>> table{
        {"ㇰ", "ク"}, {"ㇱ", "シ"}, {"ㇲ", "ス"}, {"ㇳ", "ト"}, {"ㇴ", "ヌ"}, {"ㇵ", "ハ"}, {"ㇶ", "ヒ"}, {"ㇷ", "フ"},
        {"ㇸ", "ヘ"}, {"ㇹ", "ホ"}, {"ㇺ", "ム"}, {"ㇻ", "ラ"}, {"ㇼ", "リ"}, {"ㇽ", "ル"}, {"ㇾ", "レ"}, {"ㇿ", "ロ"}};
    return table;
}

std::string foldingHalfWidthForms(std::string_view text) {
    const std::u32string scalars = Text::codePoints(text);
    std::string out;
    std::string pending;
    const auto flush = [&] {
        if (pending.empty()) return;
        out += Text::normalized(pending, Text::NormalizationForm::nfkc);
        pending.clear();
    };
    for (std::size_t i = 0; i < scalars.size(); ++i) {
        const char32_t c = scalars[i];
        if (c >= U'\uFF61' && c <= U'\uFF9F') {
            Text::appendCodePoint(pending, c);
            continue;
        }
        flush();
        const bool rangeSign = c == U'\uFF5E' && i + 1 < scalars.size() && Text::isDecimalDigit(scalars[i + 1]);
        Text::appendCodePoint(out, rangeSign ? U'\u301C' : c);
    }
    flush();
    return out;
}

bool isDecimalDigit(std::string_view character) {
    const std::u32string scalars = Text::codePoints(character);
    return scalars.size() == 1 && Text::isDecimalDigit(scalars[0]);
}

std::string normalize(std::string_view text) {
    const std::vector<std::string_view> characters = Text::graphemes(text);
    std::string replaced;
    for (std::size_t i = 0; i < characters.size(); ++i) {
        const std::string_view c = characters[i];
        if ((c == "〜" || c == "～") && i + 1 < characters.size() && isDecimalDigit(characters[i + 1])) {
            replaced += "から";
        } else {
            replaced += replacing(c);
        }
    }
    const std::string composed = Text::normalized(replaced, Text::NormalizationForm::nfkc);
    std::string out;
    std::string digits;
    const auto flush = [&] {
        if (digits.empty()) return;
        out += " " + JapaneseNumberReader::hiragana(digits);
        digits.clear();
    };
    for (const std::string_view c : Text::graphemes(composed)) {
        if (c.size() == 1 && c[0] >= '0' && c[0] <= '9') {
            digits += c;
            continue;
        }
        flush();
        out += c;
    }
    flush();
    return out;
}

}  // namespace JapaneseCutlet

namespace JapaneseNumberReader {

const std::vector<std::pair<std::string_view, std::string_view>>& table() {
    static const std::vector<std::pair<std::string_view, std::string_view>> entries{
        {".", "てん"},       {"0", "ゼロ"},         {"1", "いち"},        {"2", "に"},           {"3", "さん"},
        {"4", "よん"},       {"5", "ご"},           {"6", "ろく"},        {"7", "なな"},         {"8", "はち"},
        {"9", "きゅう"},     {"10", "じゅう"},      {"100", "ひゃく"},    {"1000", "せん"},      {"10000", "まん"},
        {"100000000", "おく"}, {"300", "さんびゃく"}, {"600", "ろっぴゃく"}, {"800", "はっぴゃく"}, {"3000", "さんぜん"},
        {"8000", "はっせん"}, {"01000", "いっせん"}};
    return entries;
}

std::string hiragana(std::string_view text) {
    Digits d;
    for (const std::string_view c : Text::graphemes(text)) {
        if (c != ",") d.push_back(c);
    }
    if (d.empty()) return "";
    if (d.size() >= 10) {
        std::string out;
        for (const std::string_view c : d) out += entry(c);
        return out;
    }
    while (d.size() > 1 && d.front() == "0") d.erase(d.begin());
    return convert(d);
}

}  // namespace JapaneseNumberReader

}  // namespace teglo
