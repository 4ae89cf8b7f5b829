#include "TegloAudio/TTS/ZivuvoDuz/G2P/English/ZivuvoDuzEnglishPhonemizer.hpp"

#include "DaxelCore/Support/DaxelError.hpp"
#include "DaxelCore/Support/Text.hpp"
#include "TegloAudio/Shared/AppLogger.hpp"
#include "TegloAudio/TTS/Shared/EnglishTextNormalizer.hpp"
#include "TegloAudio/TTS/ZivuvoDuz/ZivuvoDuzError.hpp"

namespace teglo {

namespace Text = daxel::Text;

namespace {

const AppLogger& phonemizerLogger() {
    static const AppLogger logger("ZivuvoDuzEnglishPhonemizer");
    return logger;
}

char32_t firstCodePoint(std::string_view character) {
    std::size_t offset = 0;
    return character.empty() ? U'\0' : Text::decodeCodePoint(character, offset);
}

bool isLetterCharacter(std::string_view character) { return Text::isAlphabetic(firstCodePoint(character)); }
bool isNumberCharacter(std::string_view character) { return Text::isNumeric(firstCodePoint(character)); }

const std::set<std::string, std::less<>>& knownLeadingApostropheWords() {
    static const std::set<std::string, std::less<>> words = {"'cause", "'em", "'til", "'tis", "'twas", "'twere"};
    return words;
}

std::string joinedTokens(const std::vector<std::string>& tokens) {
    std::string out;
    for (const auto& token : tokens) out += token;
    return out;
}

/// "s" after a voiceless non-sibilant, "ᵻz" after a sibilant, "z" after anything else.
std::string possessiveEnding(std::string_view pronunciation) {
    const auto characters = Text::graphemes(pronunciation);
    const std::string last = characters.empty() ? std::string() : std::string(characters.back());
    static const std::set<std::string, std::less<>> voiceless = {"p", "t", "k", "f", "θ"};
    static const std::set<std::string, std::less<>> sibilants = {"s", "z", "ʃ", "ʒ", "ʧ", "ʤ"};
    if (voiceless.contains(last)) return "s";
    if (sibilants.contains(last)) return "ᵻz";
    return "z";
}

/// The word without its last two characters (the possessive "'s"); none when nothing is left or
/// what is left ends with an apostrophe.
std::optional<std::string> possessiveStem(const std::string& word) {
    const auto characters = Text::graphemes(word);
    if (characters.size() < 2) return std::nullopt;
    std::string stem;
    for (std::size_t i = 0; i + 2 < characters.size(); ++i) stem += characters[i];
    if (stem.empty() || stem.back() == '\'') return std::nullopt;
    return stem;
}

bool endsWithPossessive(const std::string& lowered) {
    return lowered.size() >= 2 && lowered.compare(lowered.size() - 2, 2, "'s") == 0;
}

bool startsKnownLeadingApostropheWord(const std::vector<std::string_view>& characters, std::size_t at) {
    if (at + 1 >= characters.size() || !isLetterCharacter(characters[at + 1])) return false;
    std::string run;
    for (std::size_t i = at + 1; i < characters.size() && isLetterCharacter(characters[i]); ++i) run += characters[i];
    return knownLeadingApostropheWords().contains("'" + Text::lowercased(run));
}

}  // namespace

ZivuvoDuzEnglishPhonemizer::ZivuvoDuzEnglishPhonemizer(WordTokenTable wordToPhonemes, WordTokenTable caseSensitiveWordToPhonemes,
                                                       std::unordered_map<std::string, std::string> customLexicon,
                                                       std::set<std::string, std::less<>> allowedPunctuation)
    : wordToPhonemes_(std::move(wordToPhonemes)),
      caseSensitiveWordToPhonemes_(std::move(caseSensitiveWordToPhonemes)),
      customLexicon_(std::move(customLexicon)),
      allowedPunctuation_(std::move(allowedPunctuation)) {}

std::string ZivuvoDuzEnglishPhonemizer::normalizeApostrophes(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t offset = 0;
    while (offset < text.size()) {
        const std::size_t start = offset;
        const char32_t c = Text::decodeCodePoint(text, offset);
        if (c == U'\u2019' || c == U'\u2018' || c == U'\u02BC') out += '\'';
        else out.append(text.substr(start, offset - start));
    }
    return out;
}

std::vector<std::string> ZivuvoDuzEnglishPhonemizer::splitWords(std::string_view text) {
    const auto characters = Text::graphemes(text);
    std::vector<std::string> tokens;
    std::string current;
    auto emit = [&] {
        if (!current.empty()) tokens.push_back(std::move(current));
        current.clear();
    };
    for (std::size_t i = 0; i < characters.size(); ++i) {
        const auto character = characters[i];
        if (Text::isWhiteSpace(firstCodePoint(character))) {
            emit();
        } else if (character == "'") {
            const bool nextIsWordCharacter =
                i + 1 < characters.size() && (isLetterCharacter(characters[i + 1]) || isNumberCharacter(characters[i + 1]));
            if (!current.empty() && nextIsWordCharacter) {
                current += character;
            } else if (!current.empty()) {
                emit();
                tokens.emplace_back("'");
            } else if (startsKnownLeadingApostropheWord(characters, i)) {
                current += character;
            } else {
                tokens.emplace_back("'");
            }
        } else if (isLetterCharacter(character) || isNumberCharacter(character) || character == "-") {
            current += character;
        } else {
            emit();
            tokens.emplace_back(character);
        }
    }
    emit();
    return tokens;
}

std::string ZivuvoDuzEnglishPhonemizer::normalizeKey(std::string_view word) {
    std::string key;
    for (const char32_t c : Text::codePoints(Text::lowercased(word)))
        if (Text::isLetter(c) || Text::isMark(c) || Text::isDecimalDigit(c) || c == U'\'') Text::appendCodePoint(key, c);
    return key;
}

std::string ZivuvoDuzEnglishPhonemizer::phonemize(std::string_view text, const Fallback& fallback) const {
    const std::string trimmed(Text::trimmingWhiteSpace(text));
    if (trimmed.empty()) throw ZivuvoDuzError::inputProcessingFailed("(empty input)");
    std::vector<std::string> pieces;
    for (const auto& token : splitWords(normalizeApostrophes(trimmed))) {
        if (token.empty()) continue;
        if (Text::graphemeCount(token) == 1 && !isLetterCharacter(token) && !isNumberCharacter(token)) {
            if (!allowedPunctuation_.contains(token)) continue;
            if (pieces.empty()) pieces.push_back(token);
            else pieces.back() += token;
            continue;
        }
        if (auto pronunciation = resolveWord(token, true, fallback)) pieces.push_back(std::move(*pronunciation));
    }
    std::string out;
    for (std::size_t i = 0; i < pieces.size(); ++i) out += (i ? " " : "") + pieces[i];
    if (out.empty()) throw ZivuvoDuzError::inputProcessingFailed("produced no phonemes for input '" + trimmed + "'");
    return out;
}

std::optional<std::string> ZivuvoDuzEnglishPhonemizer::customEntry(const std::string& word) const {
    if (customLexicon_.empty()) return std::nullopt;
    if (auto exact = customLexicon_.find(word); exact != customLexicon_.end()) return exact->second;
    if (auto keyed = customLexicon_.find(normalizeKey(word)); keyed != customLexicon_.end()) return keyed->second;
    return std::nullopt;
}

std::optional<std::string> ZivuvoDuzEnglishPhonemizer::resolveWord(const std::string& word, bool allowFallback,
                                                                   const Fallback& fallback) const {
    const std::string key = normalizeKey(word);
    const std::string lowered = Text::lowercased(word);
    if (auto custom = customEntry(word)) return custom;
    if (EnglishInitialisms::letterNameOverrides().contains(word)) {
        if (auto spelled = spellAsLetterNames(word)) return spelled;
        phonemizerLogger().warning("Letter-name override '" + word +
                                   "' unspellable (missing per-letter lexicon entries); falling back to the bundled pronunciation");
    }
    if (auto found = lookupMisakiWord(word)) return found;
    const auto length = Text::graphemeCount(word);
    if (length >= 2 && length <= 5 && word.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ") == std::string::npos)
        if (auto spelled = spellAsLetterNames(word)) return spelled;
    if (auto whole = resolveWholeCompoundPossessive(word, lowered)) return whole;
    if (word.find('-') != std::string::npos)
        if (auto compound = resolveHyphenatedCompound(word, allowFallback, fallback)) return compound;
    if (auto possessive = resolvePossessive(word, lowered, fallback)) return possessive;
    if (!allowFallback || key.empty()) return std::nullopt;
    std::optional<std::vector<std::string>> tokens;
    try {
        tokens = fallback(key);
    } catch (...) {
        phonemizerLogger().warning("G2P failed on word '" + key + "': " + daxel::localizedDescription(std::current_exception()));
        throw;
    }
    if (tokens && !tokens->empty()) return joinedTokens(*tokens);
    phonemizerLogger().warning("G2P returned nil for word '" + key + "' \u2014 skipping");
    return std::nullopt;
}

std::optional<std::string> ZivuvoDuzEnglishPhonemizer::lookupMisakiWord(const std::string& word) const {
    const std::string key = normalizeKey(word);
    const std::string lowered = Text::lowercased(word);
    const std::pair<const WordTokenTable*, const std::string*> attempts[] = {
        {&caseSensitiveWordToPhonemes_, &word}, {&caseSensitiveWordToPhonemes_, &key},
        {&wordToPhonemes_, &lowered},           {&wordToPhonemes_, &key}};
    for (const auto& [table, spelling] : attempts) {
        const auto found = table->find(*spelling);
        if (found == table->end()) continue;
        if (found->second.empty()) return std::nullopt;
        return joinedTokens(found->second);
    }
    return std::nullopt;
}

std::optional<std::string> ZivuvoDuzEnglishPhonemizer::spellAsLetterNames(const std::string& word) const {
    const auto characters = Text::graphemes(word);
    if (characters.empty()) return std::nullopt;
    std::string out;
    for (const auto character : characters) {
        const auto found = caseSensitiveWordToPhonemes_.find(std::string(character));
        if (found == caseSensitiveWordToPhonemes_.end() || found->second.empty()) return std::nullopt;
        out += (out.empty() ? "" : " ") + joinedTokens(found->second);
    }
    return out;
}

std::optional<std::string> ZivuvoDuzEnglishPhonemizer::resolveWholeCompoundPossessive(const std::string& word,
                                                                                      const std::string& lowered) const {
    if (word.find('-') == std::string::npos || !endsWithPossessive(lowered)) return std::nullopt;
    const auto stem = possessiveStem(word);
    if (!stem) return std::nullopt;
    auto pronunciation = customEntry(*stem);
    if (!pronunciation) pronunciation = lookupMisakiWord(*stem);
    if (!pronunciation || pronunciation->empty()) return std::nullopt;
    return *pronunciation + possessiveEnding(*pronunciation);
}

std::optional<std::string> ZivuvoDuzEnglishPhonemizer::resolveHyphenatedCompound(const std::string& word, bool allowFallback,
                                                                                 const Fallback& fallback) const {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= word.size()) {
        const auto end = word.find('-', start);
        const auto part = word.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!part.empty()) parts.push_back(part);
        if (end == std::string::npos) break;
        start = end + 1;
    }
    if (parts.size() < 2) return std::nullopt;
    std::string out;
    for (const auto& part : parts) {
        const auto pronunciation = resolveWord(part, allowFallback, fallback);
        if (!pronunciation || pronunciation->empty()) return std::nullopt;
        out += (out.empty() ? "" : " ") + *pronunciation;
    }
    return out;
}

std::optional<std::string> ZivuvoDuzEnglishPhonemizer::resolvePossessive(const std::string& word, const std::string& lowered,
                                                                         const Fallback& fallback) const {
    if (Text::graphemeCount(lowered) <= 2 || !endsWithPossessive(lowered)) return std::nullopt;
    const auto stem = possessiveStem(word);
    if (!stem) return std::nullopt;
    const auto pronunciation = resolveWord(*stem, false, fallback);
    if (!pronunciation || pronunciation->empty()) return std::nullopt;
    return *pronunciation + possessiveEnding(*pronunciation);
}

}  // namespace teglo
