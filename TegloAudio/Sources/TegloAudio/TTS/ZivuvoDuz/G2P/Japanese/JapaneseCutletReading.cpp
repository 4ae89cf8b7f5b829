// Japanese readings to phonemes.

#include <algorithm>
#include <unordered_map>

#include "DaxelCore/Support/Text.hpp"
#include "TegloAudio/TTS/ZivuvoDuz/G2P/Japanese/JapaneseCutlet.hpp"

namespace teglo::JapaneseCutlet {

namespace {

namespace Text = daxel::Text;

using Characters = std::vector<std::string_view>;

const std::unordered_map<std::string_view, std::string_view>& kanaIndex() {
    static const std::unordered_map<std::string_view, std::string_view> index(kanaTable().begin(), kanaTable().end());
    return index;
}

std::optional<std::string_view> entry(std::string_view key) {
    const auto& index = kanaIndex();
    const auto found = index.find(key);
    if (found == index.end()) return std::nullopt;
    return found->second;
}

/// The kana-table reading, empty where there is none.
std::string_view reading(std::string_view key) { return entry(key).value_or(std::string_view{}); }

bool contains(const std::vector<std::string_view>& set, std::string_view c) {
    return std::find(set.begin(), set.end(), c) != set.end();
}

std::string pairKey(std::string_view a, std::string_view b) { return std::string(a) + std::string(b); }

/// The text without its last character.
std::string_view droppingLast(std::string_view text) {
    const Characters characters = Text::graphemes(text);
    if (characters.empty()) return text;
    return text.substr(0, text.size() - characters.back().size());
}

std::string_view firstCharacter(std::string_view text) {
    const Characters characters = Text::graphemes(text);
    return characters.empty() ? std::string_view{} : characters.front();
}

std::string moraicNasal(std::optional<std::string_view> next) {
    const std::string_view r = next ? reading(*next) : std::string_view{};
    if (r.empty()) return "ɴ";
    const std::string_view first = firstCharacter(r);
    if (first == "m" || first == "p" || first == "b") return "m";
    if (first == "k" || first == "ɡ") return "ŋ";
    if (r.starts_with("ɲ") || r.starts_with("ʨ") || r.starts_with("ʥ")) return "ɲ";
    if (first == "n" || first == "t" || first == "d" || first == "ɾ" || first == "z") return "n";
    return "ɴ";
}

bool isAscii(std::string_view character) {
    return character == "\r\n" || (character.size() == 1 && static_cast<unsigned char>(character[0]) < 0x80);
}

void removeAll(std::string& text, std::string_view what) {
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at)) text.erase(at, what.size());
}

}  // namespace

const std::vector<std::string_view>& sutegana() {
    static const std::vector<std::string_view> set{"ゃ", "ゅ", "ょ", "ぁ", "ぃ", "ぅ", "ぇ", "ぉ"};
    return set;
}

const std::vector<std::string_view>& odoriji() {
    static const std::vector<std::string_view> set{"〃", "々", "ゝ", "ゞ", "ヽ"};
    return set;
}

const std::vector<std::pair<std::string_view, std::string_view>>& kanaTable() {
    static const std::vector<std::pair<std::string_view, std::string_view>> table{
        {"ぁ", "a"}, {"あ", "a"}, {"ぃ", "i"}, {"い", "i"}, {"ぅ", "ɯ"}, {"う", "ɯ"},
        {"ぇ", "e"}, {"え", "e"}, {"ぉ", "o"}, {"お", "o"}, {"か", "ka"}, {"が", "ɡa"},
        {"き", "kʲi"}, {"ぎ", "ɡʲi"}, {"く", "kɯ"}, {"ぐ", "ɡɯ"}, {"け", "ke"}, {"げ", "ɡe"},
        {"こ", "ko"}, {"ご", "ɡo"}, {"さ", "sa"}, {"ざ", "ʣa"}, {"し", "ɕi"}, {"じ", "ʥi"},
        {"す", "sɨ"}, {"ず", "zɨ"}, {"せ", "se"}, {"ぜ", "ʣe"}, {"そ", "so"}, {"ぞ", "ʣo"},
        {"た", "ta"}, {"だ", "da"}, {"ち", "ʨi"}, {"ぢ", "ʥi"}, {"つ", "ʦɨ"}, {"づ", "zɨ"},
        {"て", "te"}, {"で", "de"}, {"と", "to"}, {"ど", "do"}, {"な", "na"}, {"に", "ɲi"},
        {"ぬ", "nɯ"}, {"ね", "ne"}, {"の", "no"}, {"は", "ha"}, {"ば", "ba"}, {"ぱ", "pa"},
        {"ひ", "çi"}, {"び", "bʲi"}, {"ぴ", "pʲi"}, {"ふ", "ɸɯ"}, {"ぶ", "bɯ"}, {"ぷ", "pɯ"},
        {"へ", "he"}, {"べ", "be"}, {"ぺ", "pe"}, {"ほ", "ho"}, {"ぼ", "bo"}, {"ぽ", "po"},
        {"ま", "ma"}, {"み", "mʲi"}, {"む", "mɯ"}, {"め", "me"}, {"も", "mo"}, {"ゃ", "ja"},
        {"や", "ja"}, {"ゅ", "jɯ"}, {"ゆ", "jɯ"}, {"ょ", "jo"}, {"よ", "jo"}, {"ら", "ɾa"},
        {"り", "ɾʲi"}, {"る", "ɾɯ"}, {"れ", "ɾe"}, {"ろ", "ɾo"}, {"ゎ", "βa"}, {"わ", "βa"},
        {"ゐ", "i"}, {"ゑ", "e"}, {"を", "o"}, {"ゔ", "vɯ"}, {"ゕ", "ka"}, {"ゖ", "ke"},
        {"ヷ", "va"}, {"ヸ", "vʲi"}, {"ヹ", "ve"}, {"ヺ", "vo"}, {"いぇ", "je"}, {"うぃ", "βi"},
        {"うぇ", "βe"}, {"うぉ", "βo"}, {"きぇ", "kʲe"}, {"きゃ", "kʲa"}, {"きゅ", "kʲɨ"}, {"きょ", "kʲo"},
        {"ぎゃ", "ɡʲa"}, {"ぎゅ", "ɡʲɨ"}, {"ぎょ", "ɡʲo"}, {"くぁ", "kᵝa"}, {"くぃ", "kᵝi"}, {"くぇ", "kᵝe"},
        {"くぉ", "kᵝo"}, {"ぐぁ", "ɡᵝa"}, {"ぐぃ", "ɡᵝi"}, {"ぐぇ", "ɡᵝe"}, {"ぐぉ", "ɡᵝo"}, {"しぇ", "ɕe"},
        {"しゃ", "ɕa"}, {"しゅ", "ɕɨ"}, {"しょ", "ɕo"}, {"じぇ", "ʥe"}, {"じゃ", "ʥa"}, {"じゅ", "ʥɨ"},
        {"じょ", "ʥo"}, {"ちぇ", "ʨe"}, {"ちゃ", "ʨa"}, {"ちゅ", "ʨɨ"}, {"ちょ", "ʨo"}, {"ぢゃ", "ʥa"},
        {"ぢゅ", "ʥɨ"}, {"ぢょ", "ʥo"}, {"つぁ", "ʦa"}, {"つぃ", "ʦʲi"}, {"つぇ", "ʦe"}, {"つぉ", "ʦo"},
        {"てぃ", "tʲi"}, {"てゅ", "tʲɨ"}, {"でぃ", "dʲi"}, {"でゅ", "dʲɨ"}, {"とぅ", "tɯ"}, {"どぅ", "dɯ"},
        {"にぇ", "ɲe"}, {"にゃ", "ɲa"}, {"にゅ", "ɲɨ"}, {"にょ", "ɲo"}, {"ひぇ", "çe"}, {"ひゃ", "ça"},
        {"ひゅ", "çɨ"}, {"ひょ", "ço"}, {"びゃ", "bʲa"}, {"びゅ", "bʲɨ"}, {"びょ", "bʲo"}, {"ぴゃ", "pʲa"},
        {"ぴゅ", "pʲɨ"}, {"ぴょ", "pʲo"}, {"ふぁ", "ɸa"}, {"ふぃ", "ɸʲi"}, {"ふぇ", "ɸe"}, {"ふぉ", "ɸo"},
        {"ふゅ", "ɸʲɨ"}, {"ふょ", "ɸʲo"}, {"みゃ", "mʲa"}, {"みゅ", "mʲɨ"}, {"みょ", "mʲo"}, {"りゃ", "ɾʲa"},
        {"りゅ", "ɾʲɨ"}, {"りょ", "ɾʲo"}, {"ゔぁ", "va"}, {"ゔぃ", "vʲi"}, {"ゔぇ", "ve"}, {"ゔぉ", "vo"},
        {"ゔゅ", "bʲɨ"}, {"ゔょ", "bʲo"}, {"。", "."}, {"、", ","}, {"？", "?"}, {"！", "!"},
        {"「", "“"}, {"」", "”"}, {"『", "“"}, {"』", "”"}, {"：", ":"}, {"；", ";"},
        {"（", "("}, {"）", ")"}, {"《", "("}, {"》", ")"}, {"【", "["}, {"】", "]"},
        {"・", " "}, {"，", ","}, {"～", "—"}, {"〜", "—"}, {"—", "—"}, {"«", "“"},
        {"»", "”"}, {"゚", ""}, {"゙", ""},
    };
    return table;
}

std::string katakanaToHiragana(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t offset = 0; offset < text.size();) {
        const char32_t c = Text::decodeCodePoint(text, offset);
        Text::appendCodePoint(out, c >= U'\u30A1' && c <= U'\u30F6' ? c - 0x60 : c);
    }
    return out;
}

std::optional<std::string_view> addDakuten(std::string_view kana) {
    static const Characters plain = Text::graphemes("かきくけこさしすせそたちつてとはひふへほ");
    static const Characters voiced = Text::graphemes("がぎぐげござじずぜぞだぢづでどばびぶべぼ");
    const auto found = std::find(plain.begin(), plain.end(), kana);
    if (found == plain.end()) return std::nullopt;
    return voiced[static_cast<std::size_t>(found - plain.begin())];
}

std::string singleMapping(std::optional<std::string_view> p, std::string_view c, std::optional<std::string_view> n) {
    if (contains(odoriji(), c)) {
        if (c == "ゝ" || c == "ヽ") return p ? std::string(reading(*p)) : "";
        if (c == "ゞ" && p) {
            if (const auto voiced = addDakuten(*p)) return std::string(reading(*voiced));
        }
        return "";
    }
    if (p) {
        if (const auto pair = entry(pairKey(*p, c))) return std::string(*pair);
    }
    if (n && entry(pairKey(c, *n))) return "";
    if (n && contains(sutegana(), *n)) {
        if (c == "っ") return "";
        return std::string(droppingLast(reading(c))) + std::string(reading(*n));
    }
    if (contains(sutegana(), c)) return "";
    if (c == "ー") return "ː";
    if (c == "っ") return "ʔ";
    if (c == "ん") return moraicNasal(n);
    return std::string(reading(c));
}

std::string romajiWord(const Word& word) {
    const Characters surface = Text::graphemes(word.surface);
    if (std::all_of(surface.begin(), surface.end(), isAscii)) return word.surface;
    std::string out;
    if (word.charType == 3) {
        for (const std::string_view c : surface) {
            const auto mapped = entry(c);
            out += mapped ? *mapped : c;
        }
    } else if (word.charType == 6) {
        const Characters kana = Text::graphemes(word.hira);
        for (std::size_t k = 0; k < kana.size(); ++k) {
            const auto previous = k > 0 ? std::optional(kana[k - 1]) : std::nullopt;
            const auto next = k + 1 < kana.size() ? std::optional(kana[k + 1]) : std::nullopt;
            out += singleMapping(previous, kana[k], next);
        }
    }
    return out;
}

std::vector<Token> romajiTokens(const std::vector<Word>& words, const std::set<std::string>& dictionaryWords) {
    std::vector<Word> merged;
    for (std::size_t i = 0; i < words.size();) {
        std::size_t j = i + 1;
        while (j < words.size() && words[j].charType == words[i].charType) ++j;
        std::size_t groupEnd = i + 1;
        for (std::size_t end = j; end > i; --end) {
            std::string joined;
            for (std::size_t k = i; k < end; ++k) joined += words[k].surface;
            if (dictionaryWords.contains(joined)) {
                groupEnd = end;
                break;
            }
        }
        Word word{"", "", words[i].charType};
        for (std::size_t k = i; k < groupEnd; ++k) {
            word.surface += words[k].surface;
            word.hira += words[k].hira;
        }
        merged.push_back(std::move(word));
        i = groupEnd;
    }

    std::vector<Token> tokens;
    for (const Word& word : merged) {
        const std::string p = romajiWord(word);
        const std::string_view s = word.surface;
        Token token{p, false};
        if (s == "「" || s == "『" || s == "«" || p == "(" || p == "[") {
            if (!tokens.empty()) tokens.back().space = true;
        } else if (s == "」" || s == "』" || s == "»" || p == "]" || p == ")" || p == "." || p == "," || p == "?" ||
                   p == "!" || p == ":") {
            if (!tokens.empty()) tokens.back().space = false;
            token.space = true;
        } else {
            token.space = p != " ";
        }
        tokens.push_back(std::move(token));
    }
    for (Token& token : tokens) removeAll(token.surface, "っ");
    return tokens;
}

std::string removingSpacesAroundGlottalStop(std::string_view text) {
    static const std::vector<std::string_view> beforeKeeps{"!", "\"", ",", ".", ":", ";", "?", "»", "—", "…", "”"};
    static const std::vector<std::string_view> afterKeeps{"\"", "«", "“"};
    const Characters characters = Text::graphemes(text);
    std::string out;
    out.reserve(text.size());
    for (std::size_t k = 0; k < characters.size(); ++k) {
        const std::string_view c = characters[k];
        if (c != " ") {
            out += c;
            continue;
        }
        const auto a = k > 0 ? std::optional(characters[k - 1]) : std::nullopt;
        const auto b = k + 1 < characters.size() ? std::optional(characters[k + 1]) : std::nullopt;
        const bool beforeStop = b == "ʔ" && a && !contains(beforeKeeps, *a);
        const bool afterStop = a == "ʔ" && (!b || !contains(afterKeeps, *b));
        if (!beforeStop && !afterStop) out += c;
    }
    return out;
}

std::string phonemize(std::string_view text, const JapaneseTokenizer& tokenizer, const std::set<std::string>& words) {
    if (text.empty()) return "";
    std::vector<Word> readings;
    for (const JapaneseTokenizer::Word& w : tokenizer.tokenize(normalize(text))) {
        const std::string& r = !w.pron.empty() ? w.pron : !w.kana.empty() ? w.kana : w.surface;
        readings.push_back({w.surface, katakanaToHiragana(r), !w.isUnknown || w.charType == 7 ? 6 : w.charType});
    }
    std::string joined;
    for (const Token& token : romajiTokens(readings, words)) {
        joined += token.surface;
        if (token.space) joined += ' ';
    }
    std::string spaced;
    for (std::size_t at = 0; at <= joined.size();) {
        const std::size_t end = std::min(joined.find(' ', at), joined.size());
        if (end > at) {
            if (!spaced.empty()) spaced += ' ';
            spaced.append(joined, at, end - at);
        }
        at = end + 1;
    }
    std::string bracketed;
    for (const char c : spaced) bracketed += c == '(' ? "«" : c == ')' ? "»" : std::string(1, c);
    return removingSpacesAroundGlottalStop(bracketed);
}

}  // namespace teglo::JapaneseCutlet
