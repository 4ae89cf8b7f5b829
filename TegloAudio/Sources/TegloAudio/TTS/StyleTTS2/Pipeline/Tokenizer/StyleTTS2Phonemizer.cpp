#include "TegloAudio/TTS/StyleTTS2/Pipeline/Tokenizer/StyleTTS2Phonemizer.hpp"

#include <algorithm>

#include "DaxelCore/Support/Text.hpp"
#include "TegloAudio/TTS/G2P/G2PModel.hpp"
#include "TegloAudio/TTS/Shared/EnglishTextNormalizer.hpp"
#include "TegloAudio/TTS/StyleTTS2/Pipeline/Tokenizer/StyleTTS2TextCleaner.hpp"
#include "TegloAudio/TTS/StyleTTS2/StyleTTS2Error.hpp"
#include "TegloPlatform/Net/PlatformError.hpp"

namespace teglo {

namespace Text = daxel::Text;

namespace styletts2_phonemizer {

bool isPunctuationToken(std::string_view token) {
    const auto characters = Text::graphemes(token);
    return !characters.empty() && std::all_of(characters.begin(), characters.end(), [](std::string_view c) {
        for (std::string_view mark : Text::graphemes(StyleTTS2TextCleaner::punctuation))
            if (c == mark) return true;
        return false;
    });
}

bool isShortCapitalRun(std::string_view token) {
    const auto characters = Text::graphemes(token);
    return characters.size() >= 2 && characters.size() <= 5 &&
           std::all_of(characters.begin(), characters.end(),
                       [](std::string_view c) { return c.size() == 1 && c[0] >= 'A' && c[0] <= 'Z'; });
}

std::string joined(const std::vector<std::string>& tokens, std::string_view separator = "") {
    std::string out;
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (i > 0) out += separator;
        out += tokens[i];
    }
    return out;
}

}  // namespace styletts2_phonemizer


StyleTTS2Phonemizer::StyleTTS2Phonemizer(Table wordToPhonemes, Table caseSensitiveWordToPhonemes, WordPhonemizer g2p)
    : wordToPhonemes_(std::move(wordToPhonemes)),
      caseSensitiveWordToPhonemes_(std::move(caseSensitiveWordToPhonemes)),
      g2p_(g2p ? std::move(g2p) : WordPhonemizer([](std::string_view word) { return G2PModel::shared().phonemize(word); })) {}

std::string StyleTTS2Phonemizer::expandMisakiShorthand(std::string_view phonemes) {
    std::string out;
    for (char c : phonemes) {
        switch (c) {
            case 'A': out += "e\u026A"; break;
            case 'I': out += "a\u026A"; break;
            case 'O': out += "o\u028A"; break;
            case 'W': out += "a\u028A"; break;
            case 'Y': out += "\u0254\u026A"; break;
            default: out += c;
        }
    }
    return out;
}

std::vector<std::string> StyleTTS2Phonemizer::splitWords(std::string_view text) {
    std::vector<std::string> tokens;
    std::string word;
    auto flush = [&] {
        if (!word.empty()) tokens.push_back(std::move(word));
        word.clear();
    };
    for (std::string_view character : Text::graphemes(text)) {
        const char32_t first = Text::codePoints(character).front();
        if (Text::isWhiteSpace(first)) {
            flush();
        } else if (Text::isLetter(first) || Text::isNumber(first) || first == U'\'' || first == U'-') {
            word += character;
        } else {
            flush();
            tokens.emplace_back(character);
        }
    }
    flush();
    return tokens;
}

std::string StyleTTS2Phonemizer::normalizeKey(std::string_view word) {
    std::string key;
    for (char32_t scalar : Text::codePoints(Text::lowercased(word)))
        if (Text::isLetter(scalar) || Text::isDecimalDigit(scalar) || scalar == U'\'') Text::appendCodePoint(key, scalar);
    return key;
}

std::optional<std::vector<std::string>> StyleTTS2Phonemizer::lookupLexicon(std::string_view word) const {
    if (const auto found = caseSensitiveWordToPhonemes_.find(word); found != caseSensitiveWordToPhonemes_.end())
        return found->second;
    const std::string key = normalizeKey(word);
    if (key.empty()) return std::nullopt;
    if (const auto found = caseSensitiveWordToPhonemes_.find(key); found != caseSensitiveWordToPhonemes_.end())
        return found->second;
    if (const auto found = wordToPhonemes_.find(key); found != wordToPhonemes_.end()) return found->second;
    return std::nullopt;
}

std::optional<std::string> StyleTTS2Phonemizer::spellAsLetterNames(std::string_view word) const {
    const auto characters = Text::graphemes(word);
    if (characters.empty() || caseSensitiveWordToPhonemes_.empty()) return std::nullopt;
    std::vector<std::string> letters;
    for (std::string_view character : characters) {
        const auto found = caseSensitiveWordToPhonemes_.find(character);
        if (found == caseSensitiveWordToPhonemes_.end() || found->second.empty()) return std::nullopt;
        letters.push_back(expandMisakiShorthand(styletts2_phonemizer::joined(found->second)));
    }
    return styletts2_phonemizer::joined(letters, " ");
}

std::string StyleTTS2Phonemizer::phonemize(std::string_view text) const {
    const std::string_view trimmed = Text::trimmingWhiteSpace(text);
    if (trimmed.empty()) return "";
    const auto words = splitWords(EnglishTextNormalizer::normalizeForFrontend(trimmed));
    std::vector<std::string> output;
    output.reserve(words.size());
    int lexiconHits = 0, g2pFallbacks = 0;
    bool resolved = false;
    for (const auto& w : words) {
        if (w.empty()) continue;
        if (styletts2_phonemizer::isPunctuationToken(w)) {
            output.push_back(w);
            resolved = true;
            continue;
        }
        if (EnglishInitialisms::letterNameOverrides().contains(w)) {
            if (auto spelled = spellAsLetterNames(w)) {
                output.push_back(std::move(*spelled));
                ++lexiconHits;
                resolved = true;
                continue;
            }
            logger_.notice("Letter-name override '" + w +
                           "' unspellable (missing per-letter lexicon entries); falling back to the bundled pronunciation");
        }
        if (const auto entry = lookupLexicon(w); entry && !entry->empty()) {
            output.push_back(expandMisakiShorthand(styletts2_phonemizer::joined(*entry)));
            ++lexiconHits;
            resolved = true;
            continue;
        }
        if (styletts2_phonemizer::isShortCapitalRun(w)) {
            if (auto spelled = spellAsLetterNames(w)) {
                output.push_back(std::move(*spelled));
                ++lexiconHits;
                resolved = true;
                continue;
            }
        }
        try {
            const auto phonemes = g2p_(w);
            if (phonemes && !phonemes->empty()) {
                output.push_back(expandMisakiShorthand(styletts2_phonemizer::joined(*phonemes)));
                ++g2pFallbacks;
                resolved = true;
            } else {
                logger_.notice("G2P returned nil for '" + w + "'; passing graphemes");
                output.push_back(w);
            }
        } catch (...) {
            logger_.warning("G2P failed for '" + w + "': " + localizedDescription(std::current_exception()) +
                            "; passing graphemes");
            output.push_back(w);
        }
    }
    if (!wordToPhonemes_.empty())
        logger_.debug("Phonemized " + std::to_string(words.size()) + " tokens \u2014 lexicon hits: " +
                      std::to_string(lexiconHits) + ", G2P fallback: " + std::to_string(g2pFallbacks));
    if (!resolved)
        throw StyleTTS2Error::phonemizationFailed("no words resolved by lexicon or G2P (input='" +
                                                  std::string(Text::graphemePrefix(text, 40)) + "')");
    return styletts2_phonemizer::joined(output, " ");
}

std::vector<int32_t> StyleTTS2Phonemizer::encode(std::string_view text) const {
    return StyleTTS2TextCleaner::encode(phonemize(text), true);
}

}  // namespace teglo
