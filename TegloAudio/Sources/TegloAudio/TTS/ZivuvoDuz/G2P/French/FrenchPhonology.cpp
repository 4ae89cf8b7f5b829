#include "TegloAudio/TTS/ZivuvoDuz/G2P/French/FrenchPhonology.hpp"

#include <algorithm>
#include <memory>
#include <mutex>

#include "DaxelCore/Support/Regex.hpp"
#include "DaxelCore/Support/Text.hpp"

namespace teglo::FrenchPhonology {

namespace {

namespace Text = daxel::Text;

constexpr char32_t primaryMark = U'\u02C8';
constexpr char32_t secondaryMark = U'\u02CC';
constexpr char32_t tilde = U'\u0303';

using Characters = std::vector<std::string_view>;

bool isVowel(char32_t c) { return vowels().find(c) != std::u32string::npos; }
bool isConsonant(char32_t c) { return consonants().find(c) != std::u32string::npos; }
bool isOnsetSecond(char32_t c) { return c == U'ʁ' || c == U'l' || c == U'j'; }
bool isStressMark(char32_t c) { return c == primaryMark || c == secondaryMark; }

std::string utf8(std::u32string_view scalars) {
    std::string out;
    for (const char32_t c : scalars) Text::appendCodePoint(out, c);
    return out;
}

/// A pattern compiled once; none when it does not compile, which leaves its step without effect.
const daxel::Regex* pattern(std::string_view source) {
    static std::mutex mutex;
    static std::unordered_map<std::string, std::unique_ptr<daxel::Regex>> compiled;
    std::lock_guard lock(mutex);
    auto found = compiled.find(std::string(source));
    if (found == compiled.end()) {
        std::unique_ptr<daxel::Regex> regex;
        try {
            regex = std::make_unique<daxel::Regex>(source);
        } catch (const daxel::RegexError&) {
        }
        found = compiled.emplace(std::string(source), std::move(regex)).first;
    }
    return found->second.get();
}

bool matches(std::string_view text, std::string_view source) {
    const daxel::Regex* regex = pattern(source);
    return regex != nullptr && regex->isMatch(text);
}

std::string replacing(std::string_view text, std::string_view source, std::string_view replacement) {
    const daxel::Regex* regex = pattern(source);
    return regex == nullptr ? std::string(text) : regex->replacingMatches(text, replacement);
}

/// The text of capture group 1 of every match; empty when the pattern does not compile.
std::vector<std::string> allMatches(std::string_view text, std::string_view source) {
    std::vector<std::string> out;
    const daxel::Regex* regex = pattern(source);
    if (regex == nullptr) return out;
    for (const daxel::RegexMatch& match : regex->matches(text)) {
        if (match.utf8.size() > 1 && match.utf8[1]) out.emplace_back(text.substr(match.utf8[1]->location, match.utf8[1]->length));
    }
    return out;
}

void replaceAll(std::string& text, std::string_view what, std::string_view with) {
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size())) {
        text.replace(at, what.size(), with);
    }
}

bool endsWith(std::string_view text, std::string_view suffix) { return text.ends_with(suffix); }

/// The text with its last character replaced.
std::string replacingLastCharacter(std::string_view text, std::string_view with) {
    const Characters characters = Text::graphemes(text);
    if (characters.empty()) return std::string(text);
    return std::string(text.substr(0, text.size() - characters.back().size())) + std::string(with);
}

bool firstScalarIs(std::string_view character, bool (*test)(char32_t)) {
    std::size_t offset = 0;
    return !character.empty() && test(Text::decodeCodePoint(character, offset));
}
bool isLetterCharacter(std::string_view c) { return firstScalarIs(c, Text::isLetter); }
bool isWhiteSpaceCharacter(std::string_view c) { return firstScalarIs(c, Text::isWhiteSpace); }
bool isNumberCharacter(std::string_view c) {
    return firstScalarIs(c, [](char32_t s) { return Text::numericValue(s).has_value(); });
}


}  // namespace

// MARK: - Tables

const std::u32string& vowels() {
    static const std::u32string set = U"aeiouyøœɛɔɑəɜ";
    return set;
}

const std::u32string& consonants() {
    static const std::u32string set = U"bdfɡklmnpstvzʃʒʁjwɲŋ";
    return set;
}

const std::unordered_set<std::string>& pauseMarks() {
    static const std::unordered_set<std::string> set{",", ".", "!", "?", ";", ":", "—", "…", "(", ")", "«", "»", "\"", "“", "”"};
    return set;
}

const std::unordered_set<std::string>& unstressedWords() {
    static const std::unordered_set<std::string> set{
        "de",     "les",  "la",     "et",     "le",    "des",    "à",     "un",     "est",   "du",     "en",
        "une",    "que",  "qui",    "a",      "il",    "pour",   "dans",  "plus",   "sur",   "au",     "ce",
        "ou",     "se",   "qu",     "leur",   "aux",   "par",    "comme", "mais",   "autres", "vous",  "ne",
        "tout",   "y",    "ils",    "on",     "leurs", "peu",    "tous",  "son",    "elle",  "cette",  "car",
        "ces",    "sa",   "autre",  "elles",  "toute", "ses",    "chaque", "sans",  "sous",  "nous",   "entre",
        "très",   "nos",  "dont",   "où",     "vos",   "tel",    "quand", "lors",   "vers",  "eu",     "toutes",
        "tels",   "près", "non",    "celles", "furent", "me",    "ceux",  "notre",  "quel",  "cet",    "telle",
        "quelle", "je",   "ni",     "mes",    "chez",  "ça",     "quant", "dès",    "votre", "faut",   "sommes",
        "l",      "d",    "j",      "m",      "n",     "s",      "t",     "c",      "jusqu", "lorsqu", "puisqu",
        "te",     "tu",   "mon",    "ma",     "ton",   "ta",     "pas",   "contre"};
    return set;
}

const std::unordered_set<std::string>& secondaryWords() {
    static const std::unordered_set<std::string> set{
        "avec",   "aussi",  "plusieurs", "cela",   "ainsi",   "beaucoup", "après",    "plupart",   "quelques",
        "encore", "soit",   "assez",     "parmi",  "toujours", "afin",    "presque",  "alors",     "avant",
        "mieux",  "durant", "tandis",    "rien",   "depuis",  "comment",  "quelque",  "néanmoins", "jamais",
        "loin",   "autour", "toutefois", "lorsque", "puisque", "lui"};
    return set;
}

const std::unordered_set<std::string>& unstressedClitics() {
    static const std::unordered_set<std::string> set{"il", "ils", "on", "vous", "nous", "tu", "le",
                                                      "la", "les", "en", "y",  "lui",  "leur"};
    return set;
}

const std::unordered_map<std::string, std::string>& reducedClitics() {
    static const std::unordered_map<std::string, std::string> map{{"je", "ʒ"}, {"ce", "s"}};
    return map;
}

const std::unordered_map<std::string, std::string>& citationOverrides() {
    static const std::unordered_map<std::string, std::string> map{
        {"est", "ɛ"}, {"dix", "dis"}, {"es", "ɛ"},  {"plus", "ply"}, {"fils", "fis"}, {"as", "a"},
        {"tous", "tu"}, {"y", "i"},   {"eu", "y"},  {"un", "œ̃"},    {"os", "ɔs"},    {"eus", "y"},
        {"six", "sis"}, {"ai", "e"},  {"eut", "y"}, {"août", "ut"},  {"ces", "se"},   {"pays", "pɛi"}};
    return map;
}

const std::unordered_map<std::string, std::string>& letterNames() {
    static const std::unordered_map<std::string, std::string> map{
        {"a", "a"},  {"b", "be"}, {"c", "se"}, {"d", "de"},  {"e", "ə"},  {"f", "ɛf"}, {"g", "ʒe"},
        {"h", "aʃ"}, {"i", "i"},  {"j", "ʒi"}, {"k", "ka"},  {"l", "ɛl"}, {"m", "ɛm"}, {"n", "ɛn"},
        {"o", "o"},  {"p", "pe"}, {"q", "ky"}, {"r", "ɛʁ"},  {"s", "ɛs"}, {"t", "te"}, {"u", "y"},
        {"v", "ve"}, {"w", "dubləve"}, {"x", "iks"}, {"y", "iɡʁɛk"}, {"z", "zɛd"}};
    return map;
}

const std::unordered_map<std::string, std::string>& elisionPrefixes() {
    static const std::unordered_map<std::string, std::string> map{
        {"jusqu", "ʒysk"}, {"lorsqu", "lɔʁsk"}, {"puisqu", "pɥisk"}, {"quoiqu", "kwak"}, {"qu", "k"},
        {"l", "l"},        {"d", "d"},          {"j", "ʒ"},          {"m", "m"},         {"n", "n"},
        {"s", "s"},        {"t", "t"},          {"c", "s"}};
    return map;
}

const std::vector<std::pair<std::vector<std::string>, std::string>>& phrases() {
    static const std::vector<std::pair<std::vector<std::string>, std::string>> table{
        {{"tout", "le", "monde"}, "tulmˈɔ̃d"},
        {{"parce", "que"}, "paʁskˌə"},
        {{"est-ce", "que"}, "ɛs kə"},
        {{"c'est-à-dire"}, "sɛtadˈiʁ"},
        {{"etc"}, "ɛtseteʁˈa"}};
    return table;
}

namespace {

const std::unordered_set<std::string>& sLiaisonWords() {
    static const std::unordered_set<std::string> set{"plus",  "nous",  "vous",   "sous",  "dans",  "pas",    "mais",
                                                      "très",  "jamais", "trois", "moins", "puis",  "depuis", "alors",
                                                      "toujours", "après", "dès",  "chez",  "assez"};
    return set;
}

const std::unordered_set<std::string>& tLiaisonWords() {
    static const std::unordered_set<std::string> set{"tout",    "sont",   "ont",    "fait",  "peut",  "doit",
                                                      "vont",    "font",   "dont",   "quand", "grand", "petit",
                                                      "avant",   "pendant", "devant", "était", "est",   "soit",
                                                      "furent",  "sept",   "huit",   "vingt", "fort",  "trop"};
    return set;
}

const std::unordered_set<std::string>& nasalLiaisonWords() {
    static const std::unordered_set<std::string> set{"en",  "on",  "un",   "bien",    "son",   "mon", "ton",
                                                      "aucun", "rien", "bon", "certain", "plein", "lun"};
    return set;
}

}  // namespace

// MARK: - Words

int lastVowelIndex(std::u32string_view s) {
    for (int i = static_cast<int>(s.size()) - 1; i >= 0; --i) {
        if (!isVowel(s[static_cast<std::size_t>(i)])) continue;
        if (s[static_cast<std::size_t>(i)] != U'ə') return i;
        for (int k = i - 1; k >= 0; --k) {
            if (isVowel(s[static_cast<std::size_t>(k)])) return k;
        }
        return i;
    }
    return -1;
}

std::string addStress(std::string_view phonemes, Stress stress) {
    if (stress == Stress::none) return std::string(phonemes);
    std::u32string s = Text::codePoints(phonemes);
    const int at = lastVowelIndex(s);
    if (at < 0) return std::string(phonemes);
    s.insert(s.begin() + at, stress == Stress::secondary ? secondaryMark : primaryMark);
    return utf8(s);
}

std::string stripStress(std::string_view phonemes) {
    std::string out(phonemes);
    replaceAll(out, "ˈ", "");
    replaceAll(out, "ˌ", "");
    return out;
}

bool startsWithVowel(std::string_view phonemes) {
    for (const char32_t c : Text::codePoints(phonemes)) {
        if (isStressMark(c)) continue;
        return isVowel(c) || c == U'j' || c == U'w';
    }
    return false;
}

std::optional<Pronunciation> lookup(std::string_view word, const ZivuvoDuzLexicon& lexicon) {
    const std::string key(word);
    if (const auto found = citationOverrides().find(key); found != citationOverrides().end()) return Ipa{found->second};
    const std::string lower = Text::lowercased(word);
    const bool hAspire = lexicon.hAspireWords.contains(lower);
    if (const auto found = lexicon.caseSensitive.find(key); found != lexicon.caseSensitive.end())
        return LexiconEntry{found->second, hAspire};
    if (const auto found = lexicon.lower.find(lower); found != lexicon.lower.end()) return LexiconEntry{found->second, hAspire};
    return std::nullopt;
}

WordPhonemes wordPhonemes(std::string_view word, Stress stress, const Lookup& lookup) {
    const std::optional<Pronunciation> found = lookup(std::string(word));
    if (!found) {
        if (word.find('-') == std::string_view::npos && word.find('\'') == std::string_view::npos) return {};
        std::string joined;
        std::size_t start = 0;
        for (std::size_t i = 0; i <= word.size(); ++i) {
            if (i < word.size() && word[i] != '-' && word[i] != '\'') continue;
            if (i > start) joined += wordPhonemes(word.substr(start, i - start), Stress::none, lookup).phonemes;
            start = i + 1;
        }
        return {addStress(joined, stress), false};
    }
    if (const auto* ipa = std::get_if<Ipa>(&*found)) {
        return {addStress(mapToEspeak(ipa->phonemes, word), stress), ipa->phonemes.starts_with("ʼ")};
    }
    const auto& entry = std::get<LexiconEntry>(*found);
    if (stress == Stress::primary && entry.phonemes.find("ˈ") != std::string::npos) return {entry.phonemes, entry.hAspire};
    return {addStress(stripStress(entry.phonemes), stress), entry.hAspire};
}

std::string mapToEspeak(std::string_view ipa, std::string_view word) {
    std::string p(ipa);
    replaceAll(p, "g", "ɡ");
    replaceAll(p, "ɥ", "y");
    replaceAll(p, "ʼ", "");
    replaceAll(p, "ⁿ", "");

    const Characters letters = Text::graphemes(word);
    if (!word.empty() && matches(word, "b[tsc]")) {
        if (const daxel::Regex* regex = pattern("p(?=[tsk])")) {
            if (const auto match = regex->firstMatch(p); match && match->utf8[0]) p.replace(match->utf8[0]->location, 1, "b");
        }
    }

    std::u32string s = Text::codePoints(p);
    const auto isPlainVowelLetter = [](std::string_view c) {
        return c == "a" || c == "e" || c == "i" || c == "o" || c == "u" || c == "y";
    };
    if (s.size() >= 2 && letters.size() >= 3 && letters[1] == "e" && !isPlainVowelLetter(letters[0]) &&
        !isPlainVowelLetter(letters[2]) && letters[2] != "s" && letters[2] != "x" && letters[2] != "z" &&
        (letters.size() == 3 || letters[2] != letters[3]) && isConsonant(s[0]) && isConsonant(s[1]) && !isOnsetSecond(s[1])) {
        s.insert(s.begin() + 1, U'ə');
    }
    p = utf8(s);

    for (const std::string& capture : allMatches(word, "e(ll|ss|tt|nn|mm|rr)")) {
        const std::string c = capture == "rr" ? "ʁ" : capture.substr(0, 1);
        const std::size_t at = p.find("e" + c);
        if (at != std::string::npos) p.replace(at, 1 + c.size(), "ɛ" + c);
    }

    s = Text::codePoints(p);
    const int last = lastVowelIndex(s);
    const bool doubled = !word.empty() && matches(word, "o(mm|nn|pp|ll|tt|rr|ff|cc)");
    const bool writtenOe = word.find("œ") != std::string_view::npos;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const std::optional<char32_t> next = i + 1 < s.size() ? std::optional(s[i + 1]) : std::nullopt;
        const int position = static_cast<int>(i);
        if (s[i] == U'œ') {
            if (next == tilde) continue;
            if (position < last) {
                s[i] = U'ø';
            } else if (next && (*next == U'v' || *next == U'p' || *next == U't' || *next == U'b') && !writtenOe) {
                s[i] = U'ø';
            }
        } else if (s[i] == U'ɔ' && next != tilde && position < last) {
            const bool closed = i + 2 < s.size() && isConsonant(s[i + 1]) && isConsonant(s[i + 2]) && !isOnsetSecond(s[i + 2]);
            if (!closed && !doubled) s[i] = U'o';
        }
    }

    if (s.size() >= 5) {
        for (std::size_t i = 2; i + 2 < s.size(); ++i) {
            if (s[i] == U'ə' && isConsonant(s[i - 1]) && isConsonant(s[i + 1]) && isVowel(s[i - 2]) && isVowel(s[i + 2])) {
                s.erase(s.begin() + static_cast<std::ptrdiff_t>(i));
            }
        }
    }

    p = utf8(s);
    p = replacing(p, "ɲ(?!$)", "nj");
    p = replacing(p, "(?<=[aeɛ])ɲ$", "nj");
    p = replacing(p, "(?<=[bdfɡkpstv][lʁ])ij(?=[aeiouyøœɛɔɑə])", "i");

    if (!word.empty() && matches(word, "[ôû][^aeiouyéèêàâîôû]*e?s?$")) {
        s = Text::codePoints(p);
        const int at = lastVowelIndex(s);
        if (at >= 0 && (s[static_cast<std::size_t>(at)] == U'o' || s[static_cast<std::size_t>(at)] == U'y')) {
            s.insert(s.begin() + at + 1, U'ː');
            p = utf8(s);
        }
    }
    return p;
}

std::string applyLiaison(std::string_view word, std::string_view phonemes) {
    std::string w(word);
    replaceAll(w, "'", "");
    const std::string p(phonemes);
    std::optional<char32_t> last;
    for (const char32_t c : Text::codePoints(p)) {
        if (!isStressMark(c)) last = c;
    }
    if (w.empty() || !last) return p;
    const Characters characters = Text::graphemes(w);
    const std::string_view e = characters.back();
    const char32_t pLast = *last;
    if (e == "s" || e == "x" || e == "z") {
        if (pLast == U'z' || pLast == U's') {
            if (w == "six" || w == "dix") return replacingLastCharacter(p, "z");
            return endsWith(w, "es") ? p + "z" : p;
        }
        if (sLiaisonWords().contains(w)) return p + "z";
        if (matches(w, "(is|us|és)$")) return p;
        return p + "z";
    }
    if (e == "n") return nasalLiaisonWords().contains(w) && pLast == tilde ? p + "n" : p;
    if (e == "t" || e == "d") {
        if (endsWith(w, "ent") && isConsonant(pLast)) return p + "t";
        if (pLast == U'd' || pLast == U't') return p;
        if (tLiaisonWords().contains(w) || matches(w, "(ait|aient|eut|ont)$")) return p + "t";
        return p;
    }
    if (e == "f") return w == "neuf" && pLast == U'f' ? replacingLastCharacter(p, "v") : p;
    if (e == "p") return (w == "trop" || w == "beaucoup") && pLast != U'p' ? p + "p" : p;
    return p;
}

bool isSpelledAcronym(std::string_view token) {
    const std::string upper = Text::uppercased(token);
    const std::string lower = Text::lowercased(token);
    if (token != upper || token == lower) return false;
    const Characters characters = Text::graphemes(token);
    if (characters.size() == 1) return letterNames().contains(lower) && token != "A" && token != "Y";
    if (characters.size() < 2 || characters.size() > 5) return false;
    static const Characters vowelLetters = Text::graphemes("AEIOUYÀÂÉÈÊËÎÏÔÛÙÜ");
    return std::none_of(characters.begin(), characters.end(), [](std::string_view c) {
        return std::find(vowelLetters.begin(), vowelLetters.end(), c) != vowelLetters.end();
    });
}

std::string spell(std::string_view word) {
    std::vector<std::string> names;
    for (const std::string_view c : Text::graphemes(word)) {
        if (const auto found = letterNames().find(std::string(c)); found != letterNames().end()) names.push_back(found->second);
    }
    std::string out;
    for (std::size_t k = 0; k < names.size(); ++k) {
        out += addStress(names[k], k + 1 < names.size() ? Stress::secondary : Stress::primary);
    }
    return out;
}

// MARK: - Text

std::vector<Token> tokenize(std::string_view text) {
    const Characters characters = Text::graphemes(text);
    std::vector<Token> tokens;
    bool pendingSpace = false;
    for (std::size_t i = 0; i < characters.size();) {
        const std::string_view c = characters[i];
        if (isWhiteSpaceCharacter(c)) {
            pendingSpace = true;
            ++i;
        } else if (isLetterCharacter(c)) {
            std::string word;
            while (i < characters.size() && isLetterCharacter(characters[i])) word += characters[i++];
            while (i + 1 < characters.size() && (characters[i] == "'" || characters[i] == "-") &&
                   isLetterCharacter(characters[i + 1])) {
                word += characters[i++];
                while (i < characters.size() && isLetterCharacter(characters[i])) word += characters[i++];
            }
            if (i < characters.size() && characters[i] == "'") word += characters[i++];
            tokens.push_back({std::move(word), true, pendingSpace});
            pendingSpace = false;
        } else if (isNumberCharacter(c) || c == "_") {
            ++i;
        } else {
            tokens.push_back({std::string(c), false, pendingSpace});
            pendingSpace = false;
            ++i;
        }
    }
    return tokens;
}

std::optional<std::pair<std::size_t, std::string>> matchPhrase(const std::vector<Token>& tokens, std::size_t at) {
    for (const auto& [words, phonemes] : phrases()) {
        if (at + words.size() > tokens.size()) continue;
        bool fits = true;
        for (std::size_t k = 0; k < words.size() && fits; ++k) {
            const Token& token = tokens[at + k];
            fits = token.isWord && Text::lowercased(token.text) == words[k];
        }
        if (fits) return std::pair{words.size(), phonemes};
    }
    return std::nullopt;
}

namespace {

struct Item {
    bool isWord = false;
    std::string phonemes;
    std::string word;
    bool hAspire = false;
    bool spaceBefore = false;
};

std::vector<std::string> pieces(std::string_view text, char separator) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != separator) continue;
        if (i > start) out.emplace_back(text.substr(start, i - start));
        start = i + 1;
    }
    return out;
}

WordPhonemes hyphenated(std::string_view body, const Lookup& lookup) {
    const std::vector<std::string> parts = pieces(body, '-');
    std::vector<WordPhonemes> said;
    for (std::size_t k = 0; k < parts.size(); ++k) {
        const std::string& piece = parts[k];
        if (k == 0) {
            said.push_back(wordPhonemes(piece, unstressedWords().contains(piece) ? Stress::none : Stress::primary, lookup));
        } else if (piece == "t") {
            said.push_back({"t", false});
        } else if (const auto reduced = reducedClitics().find(piece); reduced != reducedClitics().end()) {
            said.push_back({reduced->second, false});
        } else if (unstressedClitics().contains(piece)) {
            said.push_back(wordPhonemes(piece, Stress::none, lookup));
        } else {
            said.push_back(wordPhonemes(piece, piece == "moi" || piece == "toi" ? Stress::secondary : Stress::primary, lookup));
        }
    }
    WordPhonemes out{"", said.empty() ? false : said.front().hAspire};
    for (std::size_t k = 0; k < said.size(); ++k) {
        const bool linked = k + 1 < said.size() && !said[k + 1].hAspire && startsWithVowel(said[k + 1].phonemes);
        out.phonemes += linked ? applyLiaison(parts[k], said[k].phonemes) : said[k].phonemes;
    }
    return out;
}

std::string join(const std::vector<Item>& items) {
    std::string out;
    bool pendingSpace = false;
    bool lastIsWord = false;
    for (const Item& item : items) {
        if (item.phonemes.empty()) {
            pendingSpace = pendingSpace || item.spaceBefore;
            continue;
        }
        if (!out.empty() && (item.spaceBefore || pendingSpace || (item.isWord && lastIsWord))) out += ' ';
        out += item.phonemes;
        pendingSpace = false;
        lastIsWord = item.isWord;
    }
    return out;
}

}  // namespace

std::string phonemize(std::string_view text, const std::function<bool(const std::string&)>& isLexiconEntry,
                      const Lookup& lookup) {
    std::string normalized = Text::normalized(text, Text::NormalizationForm::nfc);
    replaceAll(normalized, "’", "'");
    replaceAll(normalized, "«", "“");
    replaceAll(normalized, "»", "”");
    const std::vector<Token> tokens = tokenize(normalized);

    std::vector<Item> items;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const Token& token = tokens[i];
        if (!token.isWord) {
            items.push_back({false, token.text, "", false, token.spaceBefore});
            continue;
        }
        if (const auto phrase = matchPhrase(tokens, i)) {
            items.push_back({true, phrase->second, Text::lowercased(tokens[i + phrase->first - 1].text), false, token.spaceBefore});
            i += phrase->first - 1;
            continue;
        }
        std::string w = Text::lowercased(token.text);
        const bool elided = w.ends_with('\'');
        while (w.ends_with('\'')) w.pop_back();
        if (isSpelledAcronym(token.text)) {
            items.push_back({true, spell(w), w, false, token.spaceBefore});
            continue;
        }
        std::string prefix;
        std::string body = w;
        if (elided && elisionPrefixes().contains(w)) {
            prefix = elisionPrefixes().at(w);
            body.clear();
        } else if (w.find('\'') != std::string::npos && !isLexiconEntry(w)) {
            const std::size_t cut = w.find('\'');
            if (const auto found = elisionPrefixes().find(w.substr(0, cut)); found != elisionPrefixes().end()) {
                prefix = found->second;
                body = w.substr(cut + 1);
            }
        }
        std::string base = body;
        if (const std::size_t cut = body.find('\''); cut != std::string::npos && elisionPrefixes().contains(body.substr(0, cut))) {
            base = body.substr(cut + 1);
        }
        Stress stress = unstressedWords().contains(base) ? Stress::none
                        : secondaryWords().contains(base) ? Stress::secondary
                                                          : Stress::primary;
        const std::string next = i + 1 < tokens.size() ? tokens[i + 1].text : ".";
        if (pauseMarks().contains(next)) stress = Stress::primary;
        WordPhonemes said;
        if (body.find('-') != std::string::npos && stress == Stress::primary) {
            said = hyphenated(body, lookup);
        } else if (!body.empty()) {
            said = wordPhonemes(body, stress, lookup);
        }
        if (!prefix.empty()) said.phonemes = mapToEspeak(prefix, "") + said.phonemes;
        items.push_back({true, said.phonemes, base, said.hAspire, token.spaceBefore});
    }

    for (std::size_t k = 0; k + 1 < items.size(); ++k) {
        const Item& next = items[k + 1];
        if (items[k].isWord && next.isWord && !next.hAspire && startsWithVowel(next.phonemes)) {
            items[k].phonemes = applyLiaison(items[k].word, items[k].phonemes);
        }
    }
    return join(items);
}

}  // namespace teglo::FrenchPhonology
