// The Spanish text driver: tokens, stress classes, acronyms, the lexicon, sandhi and joining.

#include "TegloAudio/TTS/ZivuvoDuz/G2P/Spanish/SpanishG2P.hpp"

#include <string>
#include <unordered_map>
#include <unordered_set>

#include "DaxelCore/Support/Text.hpp"

namespace teglo::SpanishG2P {

namespace {

namespace Text = daxel::Text;

using WordSet = std::unordered_set<std::string_view>;

const WordSet& unstressedWords() {
    static const WordSet set{"de",  "la",  "el",  "en",  "que", "y",   "los",   "a",  "las", "se", "del", "con",
                             "su",  "por", "o",   "al",  "sus", "si",  "lo",    "le", "sin", "tras", "e", "quien",
                             "u",   "nos", "mis", "me",  "te",  "mi",  "tu",    "tus", "les", "os"};
    return set;
}

const WordSet& secondaryWords() {
    static const WordSet set{"para",  "como",    "entre",    "pero",   "cuando",   "sobre",  "desde",
                             "hacia", "hasta",   "quienes",  "bajo",   "aunque",   "donde",  "mientras",
                             "porque", "nuestros", "nuestra", "nuestro", "nuestras", "ante", "cuanto"};
    return set;
}

const WordSet& pauseMarks() {
    static const WordSet set{",", ".", "!", "?", ";", ":", "—", "…", "(", ")", "«", "»", "\"", "“", "”"};
    return set;
}

const WordSet& attachLeft() {
    static const WordSet set{",", ".", "!", "?", ";", ":", "…", ")", "»", "”"};
    return set;
}

const WordSet& attachRight() {
    static const WordSet set{"¿", "¡", "(", "«", "“"};
    return set;
}

const std::unordered_map<std::string_view, std::string_view>& letterNames() {
    static const std::unordered_map<std::string_view, std::string_view> table{
        {"a", "a"},    {"b", "be"},   {"c", "ce"},   {"d", "de"},  {"e", "e"},    {"f", "efe"},  {"g", "ge"},
        {"h", "ache"}, {"i", "i"},    {"j", "jota"}, {"k", "ka"},  {"l", "ele"},  {"m", "eme"},  {"n", "ene"},
        {"ñ", "eñe"},  {"o", "o"},    {"p", "pe"},   {"q", "cu"},  {"r", "ere"},  {"s", "ese"},  {"t", "te"},
        {"u", "u"},    {"v", "uve"},  {"w", "uvedoble"}, {"x", "equis"}, {"y", "igriega"}, {"z", "zeta"}};
    return table;
}

bool isVowelLetterOrY(std::string_view character) {
    static const WordSet set{"a", "e", "i", "o", "u", "á", "é", "í", "ó", "ú", "ü", "y"};
    return set.contains(character);
}

std::string replacingAll(std::string text, std::string_view from, std::string_view to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

enum class ItemKind { word, acronym, punctuation };

struct Item {
    ItemKind kind;
    std::string text;
    Stress stress;
};

struct Part {
    bool isWord;
    std::string text;
};

std::string join(const std::vector<Part>& parts) {
    std::string out;
    for (const Part& part : parts) {
        if (part.isWord) {
            out += part.text + " ";
        } else if (attachLeft().contains(part.text)) {
            while (!out.empty() && out.back() == ' ') out.pop_back();
            out += part.text + " ";
        } else if (attachRight().contains(part.text)) {
            out += part.text;
        } else {
            out += part.text + " ";
        }
    }
    return std::string(Text::trimmingWhiteSpace(out));
}

/// A lexicon entry with at least one phone; an empty pronunciation counts as missing.
const std::string* lexiconEntry(const std::unordered_map<std::string, std::string>& table, const std::string& key) {
    const auto found = table.find(key);
    return found == table.end() || found->second.empty() ? nullptr : &found->second;
}

}  // namespace

std::vector<Token> tokenize(std::string_view text) {
    std::vector<Token> tokens;
    std::string word;
    for (const std::string_view character : Text::graphemes(text)) {
        std::size_t offset = 0;
        const char32_t first = Text::decodeCodePoint(character, offset);
        if (Text::isLetter(first)) {
            word += character;
            continue;
        }
        if (!word.empty()) tokens.push_back({std::move(word), true});
        word.clear();
        if (Text::isWhiteSpace(first) || Text::numericValue(first) || character == "_") continue;
        tokens.push_back({std::string(character), false});
    }
    if (!word.empty()) tokens.push_back({std::move(word), true});
    return tokens;
}

bool isAcronym(std::string_view token) {
    const std::string lower = Text::lowercased(token);
    if (token != Text::uppercased(token) || token == lower) return false;
    const std::vector<std::string_view> characters = Text::graphemes(lower);
    for (const std::string_view c : characters) {
        if (!letterNames().contains(c)) return false;
    }
    const std::size_t count = Text::graphemeCount(token);
    if (count == 1) return !isVowelLetterOrY(characters.front());
    if (count < 2 || count > 5) return false;
    for (const std::string_view c : characters) {
        if (isVowelLetterOrY(c)) return false;
    }
    return true;
}

std::string spell(std::string_view word) {
    std::vector<std::string> names;
    const std::string lower = Text::lowercased(word);
    for (const std::string_view c : Text::graphemes(lower)) {
        const auto found = letterNames().find(c);
        if (found != letterNames().end()) names.push_back(phonemizeWord(found->second, Stress::primary));
    }
    std::string out;
    for (std::size_t i = 0; i < names.size(); ++i) {
        out += i + 1 < names.size() ? replacingAll(names[i], "ˈ", "ˌ") : names[i];
    }
    return out;
}

std::string phonemize(std::string_view text, const ZivuvoDuzLexicon& lexicon) {
    std::string normalized = Text::normalized(text, Text::NormalizationForm::nfc);
    normalized = replacingAll(std::move(normalized), "«", "“");
    normalized = replacingAll(std::move(normalized), "»", "”");
    normalized = replacingAll(std::move(normalized), "'", " ");
    const std::vector<Token> tokens = tokenize(normalized);

    std::vector<Item> items;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const Token& token = tokens[i];
        if (!token.isWord) {
            items.push_back({ItemKind::punctuation, token.text, Stress::primary});
            continue;
        }
        std::string w = Text::lowercased(token.text);
        Stress stress = unstressedWords().contains(w)    ? Stress::none
                        : secondaryWords().contains(w) ? Stress::secondary
                                                       : Stress::primary;
        const std::string_view following = i + 1 < tokens.size() ? std::string_view(tokens[i + 1].text) : ".";
        if (pauseMarks().contains(following)) stress = Stress::primary;
        items.push_back({isAcronym(token.text) ? ItemKind::acronym : ItemKind::word, std::move(w), stress});
    }

    std::optional<char32_t> previous;
    std::vector<Part> parts;
    for (const Item& item : items) {
        if (item.kind == ItemKind::punctuation) {
            parts.push_back({false, item.text});
            if (pauseMarks().contains(item.text)) previous.reset();
            continue;
        }
        std::string phones;
        bool fromLexicon = false;
        if (item.kind == ItemKind::acronym) {
            phones = spell(item.text);
        } else {
            const std::string* entry = nullptr;
            if (item.stress == Stress::primary) {
                entry = lexiconEntry(lexicon.caseSensitive, item.text);
                if (!entry) entry = lexiconEntry(lexicon.lower, Text::lowercased(item.text));
            }
            fromLexicon = entry != nullptr;
            phones = entry ? *entry : item.text == "y" ? std::string("i") : phonemizeWord(item.text, item.stress);
        }
        std::string adapted = applyAllophones(phones, previous, fromLexicon);
        const std::u32string heard = Text::codePoints(stripStress(adapted));
        if (previous && !parts.empty() && parts.back().isWord && !heard.empty()) {
            std::string& last = parts.back().text;
            const char32_t first = heard.front();
            if (last.ends_with("n") && (first == U'p' || first == U'b')) {
                last.replace(last.size() - 1, 1, "m");
            } else if (last.ends_with("n") && (first == U'ɡ' || first == U'x')) {
                last.replace(last.size() - 1, 1, "ŋ");
            } else if (last.ends_with("d") && std::u32string_view(U"aeiou").find(first) != std::u32string_view::npos) {
                last.replace(last.size() - 1, 1, "ð");
            }
        }
        parts.push_back({true, std::move(adapted)});
        if (!heard.empty()) previous = heard.back();
    }
    return join(parts);
}

}  // namespace teglo::SpanishG2P
