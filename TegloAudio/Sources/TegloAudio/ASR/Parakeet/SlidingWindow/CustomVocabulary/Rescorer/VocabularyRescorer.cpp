#include "TegloAudio/ASR/Parakeet/SlidingWindow/CustomVocabulary/Rescorer/VocabularyRescorer.hpp"

#include <unicode/uchar.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "DaxelCore/Support/Text.hpp"
#include "TegloAudio/ASR/Parakeet/SlidingWindow/CustomVocabulary/ContextBiasingConstants.hpp"
#include "TegloAudio/Shared/MLModelConfigurationUtils.hpp"
#include "TegloAudio/Shared/StringUtils.hpp"

namespace teglo {
namespace {

namespace Text = daxel::Text;
constexpr std::string_view rescorerWordMark = "\u2581";

bool rescorerCharacterIn(std::string_view character, std::initializer_list<std::string_view> members) {
    return std::find(members.begin(), members.end(), character) != members.end();
}

bool isLeadingQuotationWrapper(std::string_view c) {
    return rescorerCharacterIn(c, {"\"", "\u201C", "\u00AB", "\u2039", "\u300C", "\u300E"});
}
bool isTrailingQuotationWrapper(std::string_view c) {
    return rescorerCharacterIn(c, {"\"", "\u201D", "\u00BB", "\u203A", "\u300D", "\u300F"});
}
bool isTrailingSentencePunctuation(std::string_view c) {
    return rescorerCharacterIn(c, {".", ",", ";", "\u2026", "\u3002", "\u3001", "\uFF1B"});
}
bool isTechnicalPunctuation(std::string_view c) {
    return rescorerCharacterIn(c, {"#", ".", "@", "%", "&", "*", "/", "\\", "_", "-", "`", "'", "\u2019", "^"});
}

char32_t rescorerFirstCodePoint(std::string_view text) {
    size_t offset = 0;
    return text.empty() ? 0 : Text::decodeCodePoint(text, offset);
}

/// A character that is a letter or a number, judged by its first code point.
bool rescorerIsLetterOrNumber(std::string_view character) {
    const char32_t c = rescorerFirstCodePoint(character);
    return Text::isLetter(c) || Text::isNumeric(c);
}

/// The character boundaries of the text, from 0 to its length.
std::vector<size_t> rescorerCharacterBoundaries(std::string_view text) {
    std::vector<size_t> boundaries{0};
    for (const auto g : Text::graphemes(text)) boundaries.push_back(static_cast<size_t>(g.data() + g.size() - text.data()));
    return boundaries;
}

}  // namespace

bool isWordBoundary(std::string_view piece) {
    return piece.starts_with(rescorerWordMark) || piece.starts_with(' ');
}

std::string stripWordBoundaryPrefix(std::string_view piece) {
    if (piece.starts_with(rescorerWordMark)) return std::string(piece.substr(rescorerWordMark.size()));
    if (piece.starts_with(' ')) return std::string(piece.substr(1));
    return std::string(piece);
}

// MARK: - Configuration

VocabularyRescorer::Config VocabularyRescorer::Config::fromEnvironment() {
    namespace C = ContextBiasingConstants;
    Config config;
    config.shortTermCbwTaperPivot = C::defaultShortTermCbwTaperPivot();
    config.shortTermCbwTaperExponent = C::defaultShortTermCbwTaperExponent();
    config.spotterRescueMinSimilarity = C::defaultSpotterRescueMinSimilarity();
    config.spotterRescueMultiWordMinSimilarity = C::defaultSpotterRescueMultiWordMinSimilarity();
    config.spotterRescueEnabled = C::defaultSpotterRescueEnabled();
    return config;
}

const VocabularyRescorer::Config& VocabularyRescorer::Config::defaultConfig() {
    static const Config config = fromEnvironment();
    return config;
}

float VocabularyRescorer::Config::adaptiveCbw(float baseCbw, int64_t tokenCount) const {
    if (!useAdaptiveThresholds) return baseCbw;
    if (shortTermCbwTaperPivot >= 2 && tokenCount < shortTermCbwTaperPivot) {
        const float ratio = static_cast<float>(std::max<int64_t>(tokenCount, 1)) / static_cast<float>(shortTermCbwTaperPivot);
        return baseCbw * std::pow(ratio, shortTermCbwTaperExponent);
    }
    if (tokenCount > referenceTokenCount)
        return baseCbw *
               (1.0f + 0.3f * std::log2(static_cast<float>(tokenCount) / static_cast<float>(referenceTokenCount)));
    return baseCbw;
}

// MARK: - Construction

VocabularyRescorer::VocabularyRescorer(CtcKeywordSpotter spotter, CustomVocabularyContext vocabulary, Config config,
                                       std::shared_ptr<const CtcTokenizer> ctcTokenizer)
    : spotter_(std::move(spotter)),
      vocabulary_(std::move(vocabulary)),
      ctcTokenizer_(std::move(ctcTokenizer)),
      config_(config) {}

VocabularyRescorer VocabularyRescorer::create(CtcKeywordSpotter spotter, CustomVocabularyContext vocabulary, Config config,
                                              const std::optional<std::filesystem::path>& ctcModelDirectory) {
    auto tokenizer = ctcModelDirectory ? CtcTokenizer::load(*ctcModelDirectory) : CtcTokenizer::load();
    return VocabularyRescorer(std::move(spotter), std::move(vocabulary), config, std::move(tokenizer));
}

// MARK: - Comparison forms

std::string VocabularyRescorer::normalizeForSimilarity(std::string_view text) {
    const std::string lower = Text::lowercased(text);
    std::string out;
    bool lastWasInsertedSpace = false;
    for (size_t offset = 0; offset < lower.size();) {
        const char32_t c = Text::decodeCodePoint(lower, offset);
        if (Text::isLetter(c) || Text::isMark(c) || Text::isNumber(c) || c == U'\'' || c == U'-') {
            Text::appendCodePoint(out, c);
            lastWasInsertedSpace = false;
        } else if (c == U' ' || c == U'\t' || c == U'\n') {
            if (!out.empty() && !lastWasInsertedSpace) {
                out.push_back(' ');
                lastWasInsertedSpace = true;
            }
        }
    }
    return std::string(Text::trimmingWhiteSpace(out));
}

namespace {

/// Plain ASCII without carriage returns: each byte is one character and lower-cases alone.
bool rescorerIsSimpleAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80 && c != '\r'; });
}

/// The similarity of two simple ASCII texts, compared without regard to case.
float rescorerAsciiSimilarity(std::string_view a, std::string_view b) {
    const size_t m = std::max(a.size(), b.size());
    if (m == 0) return 1.0f;
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    thread_local std::vector<size_t> previous, current;
    previous.resize(b.size() + 1);
    current.resize(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) previous[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        current[0] = i;
        const char ca = lower(a[i - 1]);
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t substitution = previous[j - 1] + (ca == lower(b[j - 1]) ? 0 : 1);
            current[j] = std::min({previous[j] + 1, current[j - 1] + 1, substitution});
        }
        std::swap(previous, current);
    }
    return 1.0f - static_cast<float>(previous[b.size()]) / static_cast<float>(m);
}

}  // namespace

float VocabularyRescorer::stringSimilarity(std::string_view a, std::string_view b) {
    if (rescorerIsSimpleAscii(a) && rescorerIsSimpleAscii(b)) return rescorerAsciiSimilarity(a, b);
    const std::string la = Text::lowercased(a), lb = Text::lowercased(b);
    const size_t m = std::max(Text::graphemeCount(la), Text::graphemeCount(lb));
    if (m == 0) return 1.0f;
    const int d = StringUtils::levenshteinDistance(la, lb);
    return 1.0f - static_cast<float>(d) / static_cast<float>(m);
}

std::vector<VocabularyRescorer::NormalizedForm> VocabularyRescorer::normalizedForms(const std::string& canonicalTerm,
                                                                                     const std::vector<std::string>& aliases) {
    std::vector<NormalizedForm> forms;
    auto add = [&](const std::string& text, std::optional<std::string> alias) {
        std::string n = normalizeForSimilarity(text);
        if (n.empty()) return;
        for (const auto& f : forms)
            if (f.normalized == n) return;
        int64_t words = 0;
        for (size_t i = 0; i < n.size();) {
            const size_t space = n.find(' ', i);
            const size_t end = space == std::string::npos ? n.size() : space;
            if (end > i) ++words;
            i = end + 1;
        }
        forms.push_back({std::move(n), words, std::move(alias)});
    };
    add(canonicalTerm, std::nullopt);
    for (const auto& alias : aliases) add(alias, alias);
    return forms;
}

std::vector<VocabularyRescorer::NormalizedForm> VocabularyRescorer::buildNormalizedForms(const CustomVocabularyTerm& term) const {
    std::vector<std::string> aliases;
    for (const auto& other : vocabulary_.terms())
        if (other.textLowercased() == term.textLowercased() && other.aliases())
            aliases.insert(aliases.end(), other.aliases()->begin(), other.aliases()->end());
    if (term.aliases()) aliases.insert(aliases.end(), term.aliases()->begin(), term.aliases()->end());
    return normalizedForms(term.text(), aliases);
}

std::set<std::string> VocabularyRescorer::buildVocabularyNormalizedSet() const {
    std::set<std::string> forms;
    auto insert = [&](const std::string& text) {
        if (auto n = normalizeForSimilarity(text); !n.empty()) forms.insert(std::move(n));
    };
    for (const auto& term : vocabulary_.terms()) {
        insert(term.text());
        if (term.aliases())
            for (const auto& alias : *term.aliases()) insert(alias);
    }
    return forms;
}

std::string VocabularyRescorer::preserveCapitalization(std::string_view original, std::string_view replacement) const {
    if (original.empty() || replacement.empty()) return std::string(replacement);
    if (!Text::isUppercase(rescorerFirstCodePoint(original))) return std::string(replacement);
    const auto first = Text::graphemePrefix(replacement, 1);
    if (!Text::isLowercase(rescorerFirstCodePoint(first))) return std::string(replacement);
    return Text::uppercased(first) + std::string(replacement.substr(first.size()));
}

// MARK: - Ranges

std::optional<std::string> VocabularyRescorer::substring(std::string_view text, Range utf8Range) {
    const auto [lower, upper] = utf8Range;
    if (lower > upper || upper > text.size()) return std::nullopt;
    if (!Text::isGraphemeBoundary(text, lower) || !Text::isGraphemeBoundary(text, upper)) return std::nullopt;
    return std::string(text.substr(lower, upper - lower));
}

bool VocabularyRescorer::isSafeLexicalBoundary(std::string_view character) {
    if (rescorerIsLetterOrNumber(character) || isTechnicalPunctuation(character)) return true;
    bool symbol = false;
    for (size_t offset = 0; offset < character.size();) {
        const char32_t c = Text::decodeCodePoint(character, offset);
        const auto type = u_charType(static_cast<UChar32>(c));
        if (type == U_MATH_SYMBOL || type == U_CURRENCY_SYMBOL) symbol = true;
        else if (!Text::isMark(c)) return false;
    }
    return symbol;
}

std::optional<VocabularyRescorer::Range> VocabularyRescorer::lexicalUTF8Range(std::string_view text, Range range) {
    auto [lower, upper] = range;
    if (lower >= upper) return std::nullopt;
    auto characters = Text::graphemes(text.substr(lower, upper - lower));
    size_t first = 0, last = characters.size();
    while (first < last && isLeadingQuotationWrapper(characters[first])) lower += characters[first++].size();
    if (first == last) return std::nullopt;
    while (last > first && (isTrailingQuotationWrapper(characters[last - 1]) || isTrailingSentencePunctuation(characters[last - 1])))
        upper -= characters[--last].size();
    if (first == last) return std::nullopt;
    if (!isSafeLexicalBoundary(characters[first]) || !isSafeLexicalBoundary(characters[last - 1])) return std::nullopt;
    return Range{lower, upper};
}

std::vector<std::optional<VocabularyRescorer::Range>> VocabularyRescorer::alignBaseWordsToUTF8Ranges(
    std::string_view baseText, const std::vector<std::string>& baseWords) {
    if (baseWords.empty()) return {};
    std::vector<std::optional<Range>> none(baseWords.size());
    for (const auto& w : baseWords)
        if (w.empty()) return none;

    const std::vector<size_t> boundaries = rescorerCharacterBoundaries(baseText);
    std::vector<bool> isBoundary(baseText.size() + 1, false);
    std::vector<bool> letterAt(baseText.size() + 1, false);  // a letter or digit starts here
    for (size_t i = 0; i + 1 < boundaries.size(); ++i) {
        isBoundary[boundaries[i]] = true;
        letterAt[boundaries[i]] = rescorerIsLetterOrNumber(baseText.substr(boundaries[i], boundaries[i + 1] - boundaries[i]));
    }
    isBoundary[baseText.size()] = true;
    auto nextBoundary = [&](size_t at) { return *std::upper_bound(boundaries.begin(), boundaries.end(), at); };
    auto restHasLetter = [&](size_t from) {
        for (size_t i = from; i < baseText.size(); ++i)
            if (isBoundary[i] && letterAt[i]) return true;
        return false;
    };

    std::set<std::pair<size_t, size_t>> failed;
    std::vector<Range> current(baseWords.size()), placement;
    int placements = 0;
    std::function<bool(size_t, size_t)> place = [&](size_t word, size_t cursor) -> bool {
        if (word == baseWords.size()) {
            if (restHasLetter(cursor)) return false;
            if (++placements == 1) placement = current;
            return true;
        }
        if (failed.count({word, cursor})) return false;
        bool found = false;
        const std::string& w = baseWords[word];
        for (size_t start = cursor; start < baseText.size(); start = nextBoundary(start)) {
            const size_t end = start + w.size();
            if (end <= baseText.size() && isBoundary[end] && baseText.compare(start, w.size(), w) == 0) {
                current[word] = {start, end};
                if (place(word + 1, end)) found = true;
                if (placements >= 2) return true;
            }
            if (letterAt[start]) break;
        }
        if (!found) failed.insert({word, cursor});
        return found;
    };
    place(0, 0);
    if (placements != 1) return none;
    std::vector<std::optional<Range>> ranges;
    ranges.reserve(placement.size());
    for (const auto& r : placement) ranges.push_back(lexicalUTF8Range(baseText, r));
    return ranges;
}

// MARK: - Word timings

std::vector<VocabularyRescorer::WordTiming> VocabularyRescorer::buildWordTimings(const std::vector<TokenTiming>& tokenTimings) {
    std::vector<WordTiming> words;
    std::string text;
    double start = 0, end = 0;
    size_t first = 0, afterLast = 0;
    bool contiguous = true, skippedSinceKept = false, open = false;
    auto finish = [&] {
        if (!open) return;
        const auto trimmed = Text::trimmingSpacesAndTabs(text);
        if (!trimmed.empty())
            words.push_back({std::string(trimmed), start, end,
                             contiguous ? std::optional<Range>(Range{first, afterLast}) : std::nullopt});
        open = false;
    };
    for (size_t i = 0; i < tokenTimings.size(); ++i) {
        const auto& token = tokenTimings[i];
        if (token.token.empty() || token.token == "<blank>" || token.token == "<pad>") {
            skippedSinceKept = true;
            continue;
        }
        if (isWordBoundary(token.token) || text.empty()) {
            finish();
            text = stripWordBoundaryPrefix(token.token);
            start = token.startTime;
            first = i;
            contiguous = true;
            open = true;
        } else {
            text += token.token;
            if (skippedSinceKept) contiguous = false;
        }
        skippedSinceKept = false;
        end = token.endTime;
        afterLast = i + 1;
    }
    finish();
    return words;
}

}  // namespace teglo
