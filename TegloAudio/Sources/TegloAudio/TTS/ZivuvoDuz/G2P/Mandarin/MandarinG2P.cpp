#include "TegloAudio/TTS/ZivuvoDuz/G2P/Mandarin/MandarinG2P.hpp"

#include <algorithm>
#include <unordered_map>

#include "DaxelCore/Support/Text.hpp"
#include "TegloAudio/Shared/AppLogger.hpp"
#include "TegloAudio/TTS/ZivuvoDuz/G2P/Mandarin/MandarinNumberNormalizer.hpp"
#include "TegloAudio/TTS/ZivuvoDuz/G2P/Mandarin/MandarinPolyphoneCatalog.hpp"
#include "TegloAudio/TTS/ZivuvoDuz/G2P/Mandarin/MandarinText.hpp"
#include "TegloAudio/TTS/ZivuvoDuz/G2P/Mandarin/MandarinToneSandhi.hpp"
#include "TegloAudio/TTS/ZivuvoDuz/ZivuvoDuzError.hpp"

namespace teglo {

namespace {

using Syllable = MandarinPinyinNormalizer::Syllable;
using Cases = MandarinG2P::SegmentCases;

const AppLogger& mandarinLogger() {
    static const AppLogger logger("MandarinG2P");
    return logger;
}

char32_t firstScalar(std::string_view character) {
    std::size_t offset = 0;
    return daxel::Text::decodeCodePoint(character, offset);
}

const std::unordered_map<std::string_view, std::string_view>& preparedForms() {
    static const std::unordered_map<std::string_view, std::string_view> table{
        {"，", ","}, {"、", ","}, {"。", "."}, {"！", "!"}, {"？", "?"}, {"；", ";"}, {"：", ":"},
        {"（", "("}, {"）", ")"}, {"／", "/"}, {"「", "“"}, {"『", "“"}, {"」", "”"}, {"』", "”"},
    };
    return table;
}

/// Builds the segment list of one call of `segment`.
class Segmenter {
public:
    Segmenter(const MandarinG2P& g2p, const std::vector<std::string_view>& chars) : g2p_(g2p), chars_(chars) {}

    MandarinG2P::SegmentResult run() {
        const std::size_t n = chars_.size();
        const std::size_t longest = std::max<std::size_t>(2, g2p_.dict.maxPhraseCharCount());
        const auto& punctuation = MandarinBopomofoMap::allowedPunctuation();
        std::size_t i = 0;
        while (i < n) {
            const std::string_view c = chars_[i];
            const bool isPunctuation = punctuation.contains(std::string(c));
            if (isPunctuation || firstScalar(c) < 0x80) {
                flushHanziRun();
                if (isPunctuation) {
                    flushLiteral();
                    result_.segments.emplace_back(Cases::Punctuation{std::string(c)});
                } else {
                    literal_ += c;
                }
                ++i;
                continue;
            }
            if (const auto hit = g2p_.customLexicon.longestMatch(chars_, i)) {
                flushHanziRun();
                flushLiteral();
                emitLexiconHit(hit->tokens);
                i += hit->length;
                continue;
            }
            if (i + 1 < n && matchPhrase(i, std::min(longest, n - i))) continue;
            if (run_.empty()) runStart_ = i;
            run_.push_back(c);
            ++i;
        }
        flushHanziRun();
        flushLiteral();
        return std::move(result_);
    }

private:
    /// The longest phrase of at least two characters from `i` on; moves past it on a hit.
    bool matchPhrase(std::size_t& i, std::size_t longest) {
        for (std::size_t v = longest; v >= 2; --v) {
            const std::string key = MandarinText::nfcKey(chars_, i, v);
            const auto found = g2p_.dict.phrases().find(key);
            if (found == g2p_.dict.phrases().end()) continue;
            flushHanziRun();
            flushLiteral();
            result_.segments.emplace_back(Cases::Pinyin{found->second, key});
            i += v;
            return true;
        }
        return false;
    }

    void flushLiteral() {
        if (literal_.empty()) return;
        result_.segments.emplace_back(Cases::Literal{std::move(literal_)});
        literal_.clear();
    }

    void flushHanziRun() {
        if (run_.empty()) return;
        flushLiteral();
        std::vector<std::vector<std::string_view>> words;
        if (g2p_.jiebaHmm) {
            words = g2p_.jiebaHmm->segment(run_);
        } else {
            for (const std::string_view c : run_) words.push_back({c});
        }
        std::size_t offset = 0;
        for (const auto& word : words) {
            if (word.size() > 1) {
                const std::string key = MandarinText::nfcKey(word, 0, word.size());
                const auto found = g2p_.dict.phrases().find(key);
                if (found != g2p_.dict.phrases().end()) {
                    result_.segments.emplace_back(Cases::Pinyin{found->second, key});
                    offset += word.size();
                    continue;
                }
            }
            for (std::size_t k = 0; k < word.size(); ++k) {
                const std::string_view c = word[k];
                const auto found = g2p_.dict.singles().find(static_cast<std::uint32_t>(firstScalar(c)));
                if (found == g2p_.dict.singles().end() || found->second.empty()) {
                    literal_ += c;
                    flushLiteral();
                    continue;
                }
                if (found->second.size() > 1) {
                    result_.targets.push_back({result_.segments.size(), runStart_ + offset + k});
                }
                result_.segments.emplace_back(Cases::Pinyin{{found->second.front()}, std::string(c)});
            }
            offset += word.size();
        }
        run_.clear();
    }

    void emitLexiconHit(const std::vector<MandarinCustomLexicon::Token>& tokens) {
        std::vector<Syllable> syllables;
        std::string text;
        for (const auto& token : tokens) {
            if (const std::string* symbols = token.asBopomofo()) {
                if (!syllables.empty()) result_.segments.emplace_back(Cases::Syllables{std::move(syllables)});
                syllables.clear();
                text += *symbols;
            } else {
                if (!text.empty()) result_.segments.emplace_back(Cases::Literal{std::move(text)});
                text.clear();
                syllables.push_back(*token.asSyllable());
            }
        }
        if (!syllables.empty()) result_.segments.emplace_back(Cases::Syllables{std::move(syllables)});
        if (!text.empty()) result_.segments.emplace_back(Cases::Literal{std::move(text)});
    }

    const MandarinG2P& g2p_;
    const std::vector<std::string_view>& chars_;
    MandarinG2P::SegmentResult result_;
    std::string literal_;
    std::vector<std::string_view> run_;
    std::size_t runStart_ = 0;
};

/// Joins the segments into the phoneme string.
class Assembler {
public:
    std::string run(const std::vector<MandarinG2P::Segment>& segments) {
        for (const auto& segment : segments) {
            if (const auto* pinyin = std::get_if<Cases::Pinyin>(&segment)) {
                addPinyin(*pinyin);
            } else if (const auto* syllables = std::get_if<Cases::Syllables>(&segment)) {
                pending_.insert(pending_.end(), syllables->syllables.begin(), syllables->syllables.end());
                characters_.clear();
            } else {
                flushPending();
                std::visit(
                    [this](const auto& s) {
                        if constexpr (requires { s.text; }) out_ += s.text;
                    },
                    segment);
            }
        }
        flushPending();
        return std::move(out_);
    }

private:
    void addPinyin(const Cases::Pinyin& pinyin) {
        std::vector<Syllable> syllables;
        syllables.reserve(pinyin.readings.size());
        for (const std::string& reading : pinyin.readings) syllables.push_back(MandarinPinyinNormalizer::normalize(reading));
        const auto word = daxel::Text::graphemes(pinyin.word);
        if (word.size() == syllables.size() && !syllables.empty() && syllables.back().base == "er" &&
            MandarinErhua::isSuffix(word, characters_)) {
            syllables.back().isErhuaSuffix = true;
        }
        pending_.insert(pending_.end(), syllables.begin(), syllables.end());
        // The word's text lives in its segment, which outlives the assembly.
        characters_.insert(characters_.end(), word.begin(), word.end());
    }

    void flushPending() {
        if (!pending_.empty()) {
            MandarinErhua::merge(pending_);
            MandarinToneSandhi::apply(pending_);
            for (const Syllable& s : pending_) {
                if (const auto symbols = MandarinBopomofoMap::encode(s.base, s.tone, s.erhua)) {
                    out_ += *symbols;
                } else {
                    mandarinLogger().warning("Mandarin G2P dropped untranslatable syllable '" + s.base + std::to_string(s.tone) + "'");
                }
            }
            pending_.clear();
        }
        characters_.clear();
    }

    std::vector<Syllable> pending_;
    std::vector<std::string_view> characters_;
    std::string out_;
};

}  // namespace

MandarinG2P::MandarinG2P(MandarinPinyinDict dictionary, std::optional<MandarinJiebaHmm> hmm,
                         std::shared_ptr<const MandarinG2pwModel> model)
    : dict(std::move(dictionary)), jiebaHmm(std::move(hmm)), g2pw(std::move(model)) {}

MandarinG2P::MandarinG2P(MandarinPinyinDict dictionary, MandarinCustomLexicon lexicon)
    : dict(std::move(dictionary)), customLexicon(std::move(lexicon)) {}

bool MandarinG2P::looksLikeHanzi(std::string_view text) {
    std::size_t offset = 0;
    while (offset < text.size()) {
        const char32_t c = daxel::Text::decodeCodePoint(text, offset);
        if ((c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0xF900 && c <= 0xFAFF) ||
            (c >= 0x20000 && c <= 0x2FA1F) || (c >= 0x30000 && c <= 0x3134F) || c == 0x3007) {
            return true;
        }
    }
    return false;
}

std::string MandarinG2P::normalizeText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    bool inWhiteSpace = false;
    for (const std::string_view c : daxel::Text::graphemes(text)) {
        if (daxel::Text::isWhiteSpace(firstScalar(c))) {
            if (!inWhiteSpace && !out.empty()) out += ' ';
            inWhiteSpace = true;
            continue;
        }
        inWhiteSpace = false;
        const auto found = preparedForms().find(c);
        out += found == preparedForms().end() ? c : found->second;
    }
    return std::string(daxel::Text::trimmingWhiteSpace(out));
}

MandarinG2P::SegmentResult MandarinG2P::segment(const std::vector<std::string_view>& chars) const {
    return Segmenter(*this, chars).run();
}

std::string MandarinG2P::phonemize(std::string_view text) const {
    const std::string spelled = MandarinNumberNormalizer::normalize(text);
    const std::string prepared = normalizeText(spelled);
    if (prepared.empty()) throw ZivuvoDuzError::inputProcessingFailed("(empty input)");
    const auto chars = daxel::Text::graphemes(prepared);
    SegmentResult result = segment(chars);
    if (g2pw && !result.targets.empty()) {
        std::vector<int> positions;
        positions.reserve(result.targets.size());
        for (const auto& target : result.targets) positions.push_back(static_cast<int>(target.charPos));
        try {
            const auto chosen = g2pw->disambiguate(chars, positions);
            for (const auto& target : result.targets) {
                const auto found = chosen.find(static_cast<int>(target.charPos));
                if (found == chosen.end()) continue;
                result.segments[target.segmentIdx] = SegmentCases::BopomofoOverride{MandarinPolyphoneCatalog::toneDigitForm(found->second)};
            }
        } catch (const std::exception& error) {
            mandarinLogger().warning(std::string("g2pW disambiguation failed (") + error.what() + ") — falling back to dict pick");
        }
    }
    std::string phonemes = Assembler().run(result.segments);
    if (phonemes.empty()) {
        throw ZivuvoDuzError::inputProcessingFailed("Mandarin G2P produced no phonemes for input '" + std::string(text) + "'");
    }
    return phonemes;
}

}  // namespace teglo
