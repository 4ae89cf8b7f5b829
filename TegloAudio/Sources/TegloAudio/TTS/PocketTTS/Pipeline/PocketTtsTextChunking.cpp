#include "TegloAudio/TTS/PocketTTS/Pipeline/PocketTtsTextChunking.hpp"

#include <algorithm>
#include <cmath>

#include "DaxelCore/Support/Text.hpp"
#include "TegloAudio/TTS/PocketTTS/PocketTTSError.hpp"

namespace teglo::PocketTtsSynthesizer {

namespace {

namespace T = daxel::Text;
constexpr double kFramesPerSecond = 12.5;

char32_t firstScalar(std::string_view character) {
    std::size_t offset = 0;
    return character.empty() ? 0 : T::decodeCodePoint(character, offset);
}

std::string replaced(std::string_view text, std::initializer_list<std::pair<char32_t, char32_t>> pairs) {
    std::string out;
    for (char32_t scalar : T::codePoints(text)) {
        for (const auto& [from, to] : pairs)
            if (scalar == from) scalar = to;
        T::appendCodePoint(out, scalar);
    }
    return out;
}

std::string clean(std::string_view text, PocketTtsLanguage language) {
    std::string out = replaced(T::trimmingWhiteSpace(text), {{U'\u2018', U'\''}, {U'\u2019', U'\''},
                                                               {U'\u201C', U'"'}, {U'\u201D', U'"'}});
    if (language == PocketTtsLanguage::french24L)
        out = replaced(out, {{U'\u00AB', U'"'}, {U'\u00BB', U'"'}, {U'\u00A0', U' '}, {U'\u202F', U' '}});
    // Every run of white space becomes one space.
    std::string collapsed;
    bool inRun = false;
    for (char32_t scalar : T::codePoints(out)) {
        if (T::isWhiteSpace(scalar)) {
            if (!inRun) collapsed.push_back(' ');
            inRun = true;
        } else {
            T::appendCodePoint(collapsed, scalar);
            inRun = false;
        }
    }
    return collapsed;
}

std::vector<std::string_view> spaceWords(std::string_view text) {
    std::vector<std::string_view> words;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find(' ', start);
        if (end == std::string_view::npos) end = text.size();
        if (end > start) words.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return words;
}

std::string joined(const std::vector<std::string>& parts) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) out += (i ? " " : "") + parts[i];
    return out;
}

int64_t tokenCount(const SentencePieceTokenizer& tokenizer, std::string_view text) {
    return text.empty() ? 0 : static_cast<int64_t>(tokenizer.encode(text).size());
}

struct Budget {
    const SentencePieceTokenizer& tokenizer;
    int64_t maxTokens;
    std::optional<int64_t> voiceCachePosition;
    PocketTtsLanguage language;

    bool fits(std::string_view text, bool isMidSentence = false) const {
        auto normalized = normalizeText(text, isMidSentence, language).text;
        int64_t k = tokenCount(tokenizer, normalized);
        if (k > maxTokens) return false;
        return !voiceCachePosition ||
               k + *voiceCachePosition + estimateRequiredCacheFrames(normalized) <= PocketTtsConstants::kvCacheMaxLen;
    }
};

/// Walks the characters, ending a piece where `endsHere` says; pieces are trimmed and kept when not empty.
template <class EndsHere>
std::vector<std::string> splitWhere(std::string_view text, EndsHere endsHere) {
    auto characters = T::graphemes(text);
    std::vector<std::string> out;
    std::string current;
    auto finish = [&] {
        auto trimmed = T::trimmingSpacesAndTabs(current);
        if (!trimmed.empty()) out.emplace_back(trimmed);
        current.clear();
    };
    for (std::size_t i = 0; i < characters.size(); ++i) {
        current += characters[i];
        if (endsHere(characters, i, current)) finish();
    }
    finish();
    return out;
}

}  // namespace

const std::set<std::string, std::less<>>& abbreviations() {
    static const std::set<std::string, std::less<>> words = {
        "dr", "mr", "mrs", "ms", "prof", "sr", "jr", "st", "vs", "etc", "inc", "ltd", "co", "corp", "dept", "univ",
        "govt", "approx", "avg", "est", "gen", "gov", "hon", "sgt", "cpl", "pvt", "capt", "lt", "col", "maj", "cmdr",
        "adm", "rev", "sen", "rep"};
    return words;
}

const std::set<std::string, std::less<>>& frenchAbbreviations() {
    static const std::set<std::string, std::less<>> words = {
        "m", "mm", "mme", "mmes", "mlle", "mlles", "mtre", "mtres", "dr", "drs", "pr", "prs", "me",
        "mes", "st", "ste", "sts", "stes", "etc", "cf", "ibid", "op", "cit", "ndlr", "nb", "p",
        "pp", "vol", "chap", "tome", "fig", "av", "bd", "bld", "rte", "no", "nos"};
    return words;
}

int64_t effectiveMaxTokensPerChunk(int64_t requested, int64_t position) {
    if (requested < 1) throw PocketTTSError::processingFailed("PocketTTS maxTokensPerChunk must be greater than zero");
    if (position < 0) throw PocketTTSError::processingFailed("PocketTTS voice cache position cannot be negative");
    const int64_t capacity = PocketTtsConstants::kvCacheMaxLen;
    if (position > capacity - 2)
        throw PocketTTSError::processingFailed("PocketTTS voice conditioning uses " + std::to_string(position) + " of " +
                                               std::to_string(capacity) + " cache positions, leaving too little " +
                                               "room for generation");
    return std::min(requested, capacity - 1 - position);
}

int64_t voiceCachePosition(const PocketTtsVoiceData& voice) {
    if (!voice.cacheSnapshot) return voice.promptLength <= 0 ? 0 : voice.promptLength + 1;
    const auto& layers = voice.cacheSnapshot->layers;
    if (layers.empty()) return voice.cacheSnapshot->cacheSeqLen;
    return std::max_element(layers.begin(), layers.end(), [](const auto& a, const auto& b) {
               return a.offset < b.offset;
           })->offset;
}

NormalizedText normalizeText(std::string_view text, bool isMidSentence, PocketTtsLanguage language) {
    std::string out = clean(text, language);
    if (!isMidSentence) {
        while (!out.empty() && (out.back() == ',' || out.back() == ';' || out.back() == ':')) out.pop_back();
        out = std::string(T::trimmingSpacesAndTabs(out));
        auto characters = T::graphemes(out);
        if (!characters.empty() && T::isLetter(firstScalar(characters.front()))) {
            std::string first = T::uppercased(characters.front());
            out = first + out.substr(characters.front().size());
        }
        if (!out.empty() && out.back() != '.' && out.back() != '!' && out.back() != '?') out += ".";
    }
    const auto words = static_cast<int64_t>(spaceWords(out).size());
    if (!isMidSentence && words < PocketTtsConstants::shortTextWordThreshold)
        return {std::string(8, ' ') + out, PocketTtsConstants::shortTextPadFrames};
    return {out, PocketTtsConstants::longTextExtraFrames};
}

int64_t estimateRequiredCacheFrames(std::string_view text) {
    const auto words = static_cast<double>(T::splitOnWhiteSpace(text).size());
    return std::max<int64_t>(1, static_cast<int64_t>(std::ceil((words * 0.5 + 2) * kFramesPerSecond)));
}

int64_t estimateMaxFrames(std::string_view text) {
    const auto words = static_cast<double>(spaceWords(text).size());
    return static_cast<int64_t>(std::trunc((words + 2) * kFramesPerSecond));
}

std::vector<std::string> splitSentences(std::string_view text, PocketTtsLanguage language) {
    const auto& known = language == PocketTtsLanguage::french24L ? frenchAbbreviations() : abbreviations();
    return splitWhere(text, [&](const std::vector<std::string_view>& characters, std::size_t i,
                                const std::string& current) {
        const auto c = characters[i];
        if (c == "!" || c == "?") return true;
        if (c != ".") return false;
        auto trimmed = T::trimmingSpacesAndTabs(current);
        trimmed.remove_suffix(std::min<std::size_t>(1, trimmed.size()));
        auto words = spaceWords(trimmed);
        std::string_view last = words.empty() ? std::string_view() : words.back();
        if (known.count(T::lowercased(last))) return false;
        if (T::graphemeCount(last) == 1 && T::isUppercaseLetter(firstScalar(last))) return false;
        if (i + 1 < characters.size() && T::isNumeric(firstScalar(characters[i + 1]))) return false;
        return true;
    });
}

std::vector<std::string> splitAtClauseBoundaries(std::string_view text) {
    return splitWhere(text, [](const std::vector<std::string_view>& characters, std::size_t i, const std::string&) {
        const auto c = characters[i];
        if (c == ";" || c == ":") return true;
        if (c != ",") return false;
        bool between = i > 0 && i + 1 < characters.size() && T::isNumeric(firstScalar(characters[i - 1])) &&
                       T::isNumeric(firstScalar(characters[i + 1]));
        return !between;
    });
}

std::vector<std::string> splitAtWordBoundaries(std::string_view text, const SentencePieceTokenizer& tokenizer,
                                               int64_t maxTokens, std::optional<int64_t> position,
                                               PocketTtsLanguage language) {
    const Budget budget{tokenizer, maxTokens, position, language};
    auto words = spaceWords(text);
    if (words.size() < 2) return {std::string(text)};
    std::vector<std::vector<std::string>> chunks;
    std::vector<std::string> current;
    for (auto word : words) {
        auto candidate = current;
        candidate.emplace_back(word);
        if (budget.fits(joined(candidate)) || current.empty()) {
            current = std::move(candidate);
        } else {
            chunks.push_back(std::move(current));
            current = {std::string(word)};
        }
    }
    if (!current.empty()) chunks.push_back(std::move(current));
    if (chunks.size() >= 2 && chunks.back().size() == 1 && chunks[chunks.size() - 2].size() >= 2) {
        auto previous = chunks[chunks.size() - 2];
        std::string moved = previous.back();
        previous.pop_back();
        std::string last = moved + " " + joined(chunks.back());
        if (budget.fits(joined(previous)) && budget.fits(last)) {
            chunks[chunks.size() - 2] = previous;
            chunks.back() = {last};
        }
    }
    std::vector<std::string> out;
    for (const auto& chunk : chunks) out.push_back(joined(chunk));
    return out;
}

std::vector<std::string> splitOversizedSentence(std::string_view sentence, const SentencePieceTokenizer& tokenizer,
                                                int64_t maxTokens, std::optional<int64_t> position,
                                                PocketTtsLanguage language) {
    const Budget budget{tokenizer, maxTokens, position, language};
    std::vector<std::string> out;
    std::string current;
    for (const auto& clause : splitAtClauseBoundaries(sentence)) {
        std::string candidate = current.empty() ? clause : current + " " + clause;
        if (budget.fits(candidate)) {
            current = std::move(candidate);
            continue;
        }
        if (!current.empty()) out.push_back(current);
        current.clear();
        if (budget.fits(clause)) {
            current = clause;
        } else {
            auto pieces = splitAtWordBoundaries(clause, tokenizer, maxTokens, position, language);
            out.insert(out.end(), pieces.begin(), pieces.end());
        }
    }
    if (!current.empty()) out.push_back(current);
    if (out.empty()) out.emplace_back(sentence);
    return out;
}

std::vector<TextChunk> chunkTextWithMetadata(std::string_view text, const SentencePieceTokenizer& tokenizer,
                                             int64_t maxTokens, std::optional<int64_t> preferredMaxTokens,
                                             std::optional<int64_t> position, PocketTtsLanguage language) {
    const int64_t preferred = preferredMaxTokens ? std::min(maxTokens, *preferredMaxTokens) : maxTokens;
    const Budget budget{tokenizer, maxTokens, position, language};
    const std::string cleaned = clean(text, language);
    if (tokenCount(tokenizer, cleaned) <= preferred && budget.fits(cleaned)) return {{cleaned, false}};
    std::vector<TextChunk> pieces;
    for (const auto& sentence : splitSentences(cleaned, language)) {
        if (budget.fits(sentence)) {
            pieces.push_back({sentence, false});
            continue;
        }
        auto parts = splitOversizedSentence(sentence, tokenizer, maxTokens, position, language);
        for (std::size_t i = 0; i < parts.size(); ++i) pieces.push_back({parts[i], i > 0});
    }
    if (pieces.empty()) return {{cleaned, false}};
    std::vector<TextChunk> chunks;
    TextChunk current = pieces.front();
    for (std::size_t i = 1; i < pieces.size(); ++i) {
        const auto& piece = pieces[i];
        std::string combined = current.text + " " + piece.text;
        if (piece.isMidSentence == current.isMidSentence && tokenCount(tokenizer, combined) <= preferred &&
            budget.fits(combined, current.isMidSentence)) {
            current.text = std::move(combined);
        } else {
            chunks.push_back(std::move(current));
            current = piece;
        }
    }
    chunks.push_back(std::move(current));
    return chunks;
}

}  // namespace teglo::PocketTtsSynthesizer
