#include "TegloAudio/TTS/ZivuvoDuz/G2P/Mandarin/MandarinPinyinNormalizer.hpp"

#include <array>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "DaxelCore/Support/Text.hpp"

namespace teglo {

namespace {

struct ToneMarked {
    char plain;
    int tone;  // 0: ü, which carries no tone
};

const std::unordered_map<std::string, ToneMarked>& pinyinToneMarks() {
    static const std::unordered_map<std::string, ToneMarked> table = [] {
        std::unordered_map<std::string, ToneMarked> t;
        const auto add = [&t](const char* marked, char plain, int tone) { t.emplace(marked, ToneMarked{plain, tone}); };
        add("ā", 'a', 1), add("á", 'a', 2), add("ǎ", 'a', 3), add("à", 'a', 4);
        add("ē", 'e', 1), add("é", 'e', 2), add("ě", 'e', 3), add("è", 'e', 4);
        add("ī", 'i', 1), add("í", 'i', 2), add("ǐ", 'i', 3), add("ì", 'i', 4);
        add("ō", 'o', 1), add("ó", 'o', 2), add("ǒ", 'o', 3), add("ò", 'o', 4);
        add("ū", 'u', 1), add("ú", 'u', 2), add("ǔ", 'u', 3), add("ù", 'u', 4);
        add("ǖ", 'v', 1), add("ǘ", 'v', 2), add("ǚ", 'v', 3), add("ǜ", 'v', 4), add("ü", 'v', 0);
        add("ń", 'n', 2), add("ň", 'n', 3), add("ǹ", 'n', 4);
        add("ḿ", 'm', 2);
        return t;
    }();
    return table;
}

using SymbolPair = std::pair<const char*, const char*>;

// In the order bopomofoInitials are tried: zh, ch, sh before z, c, s.
constexpr std::array<SymbolPair, 21> bopomofoInitials{{
    {"zh", "ㄓ"}, {"ch", "ㄔ"}, {"sh", "ㄕ"}, {"b", "ㄅ"}, {"p", "ㄆ"}, {"m", "ㄇ"}, {"f", "ㄈ"},
    {"d", "ㄉ"},  {"t", "ㄊ"},  {"n", "ㄋ"},  {"l", "ㄌ"}, {"g", "ㄍ"}, {"k", "ㄎ"}, {"h", "ㄏ"},
    {"j", "ㄐ"},  {"q", "ㄑ"},  {"x", "ㄒ"},  {"r", "ㄖ"}, {"z", "ㄗ"}, {"c", "ㄘ"}, {"s", "ㄙ"},
}};

constexpr std::array<SymbolPair, 38> bopomofoFinals{{
    {"a", "ㄚ"},    {"o", "ㄛ"},    {"e", "ㄜ"},    {"ie", "ㄝ"},   {"ai", "ㄞ"},  {"ei", "ㄟ"},  {"ao", "ㄠ"},
    {"ou", "ㄡ"},   {"an", "ㄢ"},   {"en", "ㄣ"},   {"ang", "ㄤ"},  {"eng", "ㄥ"}, {"er", "ㄦ"},  {"i", "ㄧ"},
    {"u", "ㄨ"},    {"v", "ㄩ"},    {"ii", "ㄭ"},   {"iii", "十"},  {"ve", "月"},  {"ia", "压"},  {"ian", "言"},
    {"iang", "阳"}, {"iao", "要"},  {"in", "阴"},   {"ing", "应"},  {"iong", "用"}, {"iou", "又"}, {"ong", "中"},
    {"ua", "穵"},   {"uai", "外"},  {"uan", "万"},  {"uang", "王"}, {"uei", "为"}, {"uen", "文"}, {"ueng", "瓮"},
    {"uo", "我"},   {"van", "元"},  {"vn", "云"},
}};

const std::unordered_map<std::string, std::string>& bopomofoFinalTable() {
    static const std::unordered_map<std::string, std::string> table(bopomofoFinals.begin(), bopomofoFinals.end());
    return table;
}

const std::unordered_map<std::string, std::string>& pinyinLookupSpellings() {
    static const std::unordered_map<std::string, std::string> table{
        {"yi", "i"},     {"ya", "ia"},     {"ye", "ie"},     {"yao", "iao"},   {"you", "iou"},   {"yan", "ian"},
        {"yin", "in"},   {"yang", "iang"}, {"ying", "ing"},  {"yong", "iong"}, {"wu", "u"},      {"wa", "ua"},
        {"wo", "uo"},    {"wai", "uai"},   {"wei", "uei"},   {"wan", "uan"},   {"wen", "uen"},   {"wang", "uang"},
        {"weng", "ueng"}, {"yu", "v"},     {"yue", "ve"},    {"yuan", "van"},  {"yun", "vn"},
    };
    return table;
}

}  // namespace

namespace MandarinPinyinNormalizer {

Syllable normalize(std::string_view pinyin) {
    Syllable syllable;
    const std::string composed = daxel::Text::normalized(pinyin, daxel::Text::NormalizationForm::nfc);
    for (const std::string_view character : daxel::Text::graphemes(composed)) {
        const auto found = pinyinToneMarks().find(std::string(character));
        if (found == pinyinToneMarks().end()) {
            syllable.base += character;
            continue;
        }
        syllable.base += found->second.plain;
        if (found->second.tone != 0) syllable.tone = found->second.tone;
    }
    return syllable;
}

std::optional<Syllable> parseDigitForm(std::string_view pinyin) {
    if (pinyin.empty()) return std::nullopt;
    const char last = pinyin.back();
    if (last < '1' || last > '5') return std::nullopt;
    const std::string rest = daxel::Text::lowercased(pinyin.substr(0, pinyin.size() - 1));
    if (rest.empty()) return std::nullopt;
    Syllable syllable;
    syllable.tone = last - '0';
    std::size_t offset = 0;
    while (offset < rest.size()) {
        const char32_t c = daxel::Text::decodeCodePoint(rest, offset);
        if (c == U'ü') {
            syllable.base += 'v';
        } else if (c >= U'a' && c <= U'z') {
            syllable.base += static_cast<char>(c);
        } else {
            return std::nullopt;
        }
    }
    return syllable;
}

}  // namespace MandarinPinyinNormalizer

namespace MandarinBopomofoMap {

std::string normalizePinyinForLookup(std::string_view base) {
    const auto found = pinyinLookupSpellings().find(std::string(base));
    return found == pinyinLookupSpellings().end() ? std::string(base) : found->second;
}

void sibilantIFix(const std::string& initial, std::string& final) {
    if (final != "i") return;
    if (initial == "z" || initial == "c" || initial == "s") final = "ii";
    else if (initial == "zh" || initial == "ch" || initial == "sh" || initial == "r") final = "iii";
}

std::optional<std::string> encode(std::string_view syllable, int tone, bool erhua) {
    if (syllable.empty()) return std::nullopt;
    const std::string base = normalizePinyinForLookup(syllable);
    std::string initial;
    const char* initialSymbol = nullptr;
    for (const auto& [spelling, symbol] : bopomofoInitials) {
        if (std::string_view(base).starts_with(spelling)) {
            initial = spelling;
            initialSymbol = symbol;
            break;
        }
    }
    std::string final = base.substr(initial.size());
    sibilantIFix(initial, final);
    if ((initial == "j" || initial == "q" || initial == "x") && final.starts_with('u')) final[0] = 'v';
    std::string out;
    if (initialSymbol != nullptr) {
        if (final == "ui") final = "uei";
        else if (final == "un") final = "uen";
        else if (final == "iu") final = "iou";
        out += initialSymbol;
    }
    if (!final.empty()) {
        const auto found = bopomofoFinalTable().find(final);
        if (found == bopomofoFinalTable().end()) return std::nullopt;
        out += found->second;
    }
    if (erhua) out += "ㄦ";
    if (tone >= 1 && tone <= 5) out += static_cast<char>('0' + tone);
    if (out.empty()) return std::nullopt;
    return out;
}

const std::unordered_set<std::string>& allowedPunctuation() {
    static const std::unordered_set<std::string> set{";", ":", ",", ".", "!", "?", "/", "—",
                                                     "…", "\"", "(", ")", "“", "”", " "};
    return set;
}

const std::unordered_set<std::string>& vocabularySymbols() {
    static const std::unordered_set<std::string> set = [] {
        std::unordered_set<std::string> s(allowedPunctuation());
        const auto addCharacters = [&s](std::string_view text) {
            for (const std::string_view c : daxel::Text::graphemes(text)) s.emplace(c);
        };
        for (const auto& entry : bopomofoInitials) addCharacters(entry.second);
        for (const auto& entry : bopomofoFinals) addCharacters(entry.second);
        for (const char* digit : {"1", "2", "3", "4", "5"}) s.emplace(digit);
        return s;
    }();
    return set;
}

}  // namespace MandarinBopomofoMap

}  // namespace teglo
