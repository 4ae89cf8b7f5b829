#include "TegloAudio/ITN/TextNormalizer.hpp"

#include <algorithm>
#include <memory>
#include <set>
#include <string_view>
#include <unordered_map>

#include "DaxelCore/Support/Text.hpp"
#include "TegloAudio/Shared/AppLogger.hpp"
#include "textnorm.h"

namespace teglo {

namespace Text = daxel::Text;

namespace {

constexpr char32_t kFirstPlaceholder = 0xE000;
constexpr char32_t kLastPlaceholder = 0xF8FF;

bool isAmbiguous(std::string_view word) {
    // Spoken punctuation names that are also ordinary English words.
    static const std::set<std::string, std::less<>> words = {"period", "dash", "colon", "pipe", "slash",
                                                             "dot",    "plus", "hash",  "percent"};
    std::string lowered(word);
    bool ascii = true;
    for (char& c : lowered) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    // Full lower-casing only where it can differ from ASCII's (the Kelvin sign becomes "k").
    return words.contains(ascii ? lowered : Text::lowercased(word));
}

bool masks(LexicalClass c) {
    return c == LexicalClass::noun || c == LexicalClass::verb || c == LexicalClass::adjective ||
           c == LexicalClass::adverb;
}

/// The library's result for the text, freed; none for NULL. A text holding a NUL byte is not
/// passed: the library would see only what comes before it.
template <class Call>
std::optional<std::string> library(std::string_view text, Call call) {
    if (text.find('\0') != std::string_view::npos) return std::nullopt;
    const std::string argument(text);
    char* result = call(argument.c_str());
    if (result == nullptr) return std::nullopt;
    std::string copy(result);
    textnorm_free_string(result);
    return copy;
}

/// The text with each placeholder of the map replaced by its word, in one pass.
std::string unmasked(std::string_view text, const std::vector<std::pair<std::string, std::string>>& restore) {
    if (restore.empty()) return std::string(text);
    std::unordered_map<char32_t, const std::string*> words;
    for (const auto& [placeholder, word] : restore) {
        std::size_t at = 0;
        words.emplace(Text::decodeCodePoint(placeholder, at), &word);
    }
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t start = i;
        const char32_t c = Text::decodeCodePoint(text, i);
        const auto found = c >= kFirstPlaceholder && c <= kLastPlaceholder ? words.find(c) : words.end();
        if (found != words.end()) {
            out += *found->second;
        } else {
            out.append(text.substr(start, i - start));
        }
    }
    return out;
}

}  // namespace

TextNormalizer& TextNormalizer::shared() {
    static TextNormalizer* const instance = new TextNormalizer();
    return *instance;
}

TextNormalizer::TextNormalizer() {
    // One perl child serves every instance made this way.
    static const LexicalTaggerFactory* const platform = new LexicalTaggerFactory(perlTaggers({}));
    taggers_ = *platform;
}

TextNormalizer::TextNormalizer(LexicalTaggerFactory taggers) : taggers_(std::move(taggers)) {}

LexicalTaggerFactory TextNormalizer::perlTaggers(PerlTaggerOptions options) {
    auto service = std::make_shared<PerlTaggerService>(std::move(options), [](std::string_view message) {
        AppLogger("TextNormalizer").warning(message);
    });
    return [service](std::string_view text) -> std::unique_ptr<LexicalTagger> {
        return std::make_unique<PerlLexicalTagger>(std::string(text), service);
    };
}

TextNormalizer::MaskResult TextNormalizer::maskAmbiguousWords(std::string_view text) const {
    std::vector<std::string_view> words;
    std::vector<bool> ambiguous;
    for (std::size_t at = 0; at <= text.size();) {
        std::size_t end = text.find(' ', at);
        if (end == std::string_view::npos) end = text.size();
        if (end > at) {
            words.push_back(text.substr(at, end - at));
            ambiguous.push_back(isAmbiguous(words.back()));
        }
        at = end + 1;
    }
    const bool anyAmbiguous = std::find(ambiguous.begin(), ambiguous.end(), true) != ambiguous.end();
    if (!anyAmbiguous) return {std::string(text), {}};

    MaskResult mask;
    std::vector<std::string> out(words.begin(), words.end());
    // A one-word text is never masked, so it needs no tagger.
    if (words.size() >= 2) {
        const auto tagger = taggers_ ? taggers_(text) : nullptr;
        // Private-use characters already in the text are never placeholders: unmasking would
        // turn them into words.
        std::set<char32_t> present;
        for (std::size_t i = 0; i < text.size();) {
            const char32_t c = Text::decodeCodePoint(text, i);
            if (c >= kFirstPlaceholder && c <= kLastPlaceholder) present.insert(c);
        }
        char32_t next = kFirstPlaceholder;
        const auto skipPresent = [&] {
            while (next <= kLastPlaceholder && present.contains(next)) ++next;
        };
        skipPresent();
        for (std::size_t k = 0; k < words.size() && tagger; ++k) {
            if (next > kLastPlaceholder) break;
            if (!ambiguous[k]) continue;
            const std::size_t at = text.find(words[k]);
            if (!masks(tagger->lexicalClass(at))) continue;
            std::string placeholder;
            Text::appendCodePoint(placeholder, next);
            mask.restore.emplace_back(placeholder, out[k]);
            out[k] = std::move(placeholder);
            ++next;
            skipPresent();
        }
    }
    for (std::size_t k = 0; k < out.size(); ++k) {
        if (k > 0) mask.text.push_back(' ');
        mask.text += out[k];
    }
    return mask;
}

std::optional<std::string> TextNormalizer::normalizeMasked(std::string_view text,
                                                           std::optional<uint32_t> maxSpanTokens) const {
    const MaskResult mask = maskAmbiguousWords(text);
    auto normalized = library(mask.text, [&](const char* t) {
        return maxSpanTokens ? textnorm_normalize_sentence_with_options(t, 0, *maxSpanTokens, 0)
                             : textnorm_normalize_sentence(t);
    });
    if (!normalized) return std::nullopt;
    return unmasked(*normalized, mask.restore);
}

std::string TextNormalizer::normalize(std::string_view text) const {
    return library(text, textnorm_normalize).value_or(std::string(text));
}

std::string TextNormalizer::normalizeSentence(std::string_view text) const {
    return normalizeMasked(text, std::nullopt).value_or(std::string(text));
}

std::string TextNormalizer::normalizeSentence(std::string_view text, uint32_t maxSpanTokens) const {
    return normalizeMasked(text, maxSpanTokens).value_or(std::string(text));
}

std::string TextNormalizer::tnNormalize(std::string_view text) const {
    return library(text, textnorm_tn_normalize).value_or(std::string(text));
}

std::string TextNormalizer::tnNormalizeSentence(std::string_view text) const {
    return library(text, textnorm_tn_normalize_sentence).value_or(std::string(text));
}

ASRResult TextNormalizer::normalize(const ASRResult& result) const {
    auto normalized = normalizeMasked(result.text, std::nullopt);
    if (!normalized || *normalized == result.text) return result;
    ASRResult copy = result;
    copy.text = std::move(*normalized);
    copy.performanceMetrics = std::nullopt;
    return copy;
}

void TextNormalizer::addRule(std::string_view spoken, std::string_view written) const {
    if (spoken.find('\0') != std::string_view::npos || written.find('\0') != std::string_view::npos) return;
    textnorm_add_rule(std::string(spoken).c_str(), std::string(written).c_str());
}

bool TextNormalizer::removeRule(std::string_view spoken) const {
    if (spoken.find('\0') != std::string_view::npos) return false;
    return textnorm_remove_rule(std::string(spoken).c_str()) != 0;
}

void TextNormalizer::clearRules() const { textnorm_clear_rules(); }

int64_t TextNormalizer::ruleCount() const { return static_cast<int64_t>(textnorm_rule_count()); }

std::optional<std::string> TextNormalizer::version() const {
    const char* version = textnorm_version();
    if (version == nullptr) return std::nullopt;
    return std::string(version);
}

}  // namespace teglo
