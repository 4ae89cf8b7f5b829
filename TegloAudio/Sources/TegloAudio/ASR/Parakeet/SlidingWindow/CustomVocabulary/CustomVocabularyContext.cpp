#include "TegloAudio/ASR/Parakeet/SlidingWindow/CustomVocabulary/CustomVocabularyContext.hpp"

#include <unicode/uchar.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>

#include "DaxelCore/Support/Text.hpp"
#include "TegloAudio/ASR/Parakeet/SlidingWindow/CustomVocabulary/ContextBiasingConstants.hpp"
#include "TegloAudio/ASR/Parakeet/SlidingWindow/CustomVocabulary/WordSpotting/CtcTokenizer.hpp"
#include "TegloAudio/Shared/AppLogger.hpp"

namespace teglo {
namespace {

using daxel::CodingContext;
using daxel::JSONValue;

constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";

std::optional<float> clamped(std::optional<float> value) {
    if (!value) return value;
    if (std::isnan(*value) || *value < 0) return 0.0f;
    if (*value > 1) return 1.0f;
    return value;
}

std::string readFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::system_error(errno ? errno : ENOENT, std::generic_category(), "Cannot read " + file.string());
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw std::system_error(EIO, std::generic_category(), "Cannot read " + file.string());
    return bytes;
}

/// The bytes without one leading byte-order mark.
std::string_view withoutByteOrderMark(std::string_view bytes) {
    if (bytes.starts_with(byteOrderMark)) bytes.remove_prefix(byteOrderMark.size());
    return bytes;
}

bool isControlOrFormat(char32_t cp) {
    const auto type = u_charType(static_cast<UChar32>(cp));
    return type == U_CONTROL_CHAR || type == U_FORMAT_CHAR;
}

bool isLetterOrMark(char32_t cp) {
    const auto mask = U_GET_GC_MASK(static_cast<UChar32>(cp));
    return (mask & (U_GC_L_MASK | U_GC_M_MASK)) != 0;
}

bool isSpaceSeparatorOrTab(char32_t cp) {
    return cp == U'\t' || u_charType(static_cast<UChar32>(cp)) == U_SPACE_SEPARATOR;
}

std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i) out += separator;
        out += parts[i];
    }
    return out;
}

std::optional<std::vector<std::string>> sanitizedAliases(const std::optional<std::vector<std::string>>& aliases) {
    if (!aliases) return std::nullopt;
    std::vector<std::string> kept;
    for (const auto& alias : *aliases) {
        auto clean = CustomVocabularyContext::sanitizeVocabularyTerm(alias).sanitized;
        if (!clean.empty()) kept.push_back(std::move(clean));
    }
    if (kept.empty()) return std::nullopt;
    return kept;
}

CustomVocabularyContext withDefaults(std::vector<CustomVocabularyTerm> terms, const CustomVocabularyConfig& config) {
    namespace C = ContextBiasingConstants;
    return CustomVocabularyContext(std::move(terms), config.alpha.value_or(C::defaultAlpha),
                                   config.minCtcScore.value_or(C::defaultMinVocabCtcScore),
                                   config.minSimilarity.value_or(C::defaultMinSimilarity),
                                   config.minCombinedConfidence.value_or(C::defaultMinCombinedConfidence),
                                   config.minTermLength.value_or(3));
}

/// Lines split at every line break (CR LF counting once), empty ones dropped.
std::vector<std::string> lines(std::string_view text) {
    std::vector<std::string> out;
    std::string current;
    size_t offset = 0;
    while (offset < text.size()) {
        const size_t start = offset;
        const char32_t cp = daxel::Text::decodeCodePoint(text, offset);
        if (daxel::Text::isLineBreak(cp)) {
            if (cp == U'\r' && offset < text.size() && text[offset] == '\n') ++offset;
            if (!current.empty()) out.push_back(std::move(current));
            current.clear();
        } else {
            current.append(text.substr(start, offset - start));
        }
    }
    if (!current.empty()) out.push_back(std::move(current));
    return out;
}

}  // namespace

CustomVocabularyTerm::CustomVocabularyTerm(std::string text, std::optional<float> weight,
                                           std::optional<std::vector<std::string>> aliases,
                                           std::optional<std::vector<int64_t>> tokenIds,
                                           std::optional<std::vector<int64_t>> ctcTokenIds,
                                           std::optional<float> minSimilarity)
    : text_(std::move(text)),
      weight_(weight),
      aliases_(std::move(aliases)),
      tokenIds_(std::move(tokenIds)),
      ctcTokenIds_(std::move(ctcTokenIds)),
      minSimilarity_(clamped(minSimilarity)),
      textLowercased_(daxel::Text::lowercased(text_)) {}

JSONValue daxelEncode(const CustomVocabularyTerm& v, CodingContext& c) {
    daxel::ObjectEncoder e(c);
    e.field("text", v.text())
        .field("weight", v.weight())
        .field("aliases", v.aliases())
        .field("tokenIds", v.tokenIds())
        .field("ctcTokenIds", v.ctcTokenIds())
        .field("minSimilarity", v.minSimilarity());
    return e.finish();
}

CustomVocabularyTerm daxelDecode(daxel::CodingTag<CustomVocabularyTerm>, const JSONValue& j, CodingContext& c) {
    daxel::ObjectDecoder d(j, c);
    std::string text;
    std::optional<float> weight, minSimilarity;
    std::optional<std::vector<std::string>> aliases;
    std::optional<std::vector<int64_t>> tokenIds, ctcTokenIds;
    d.field("text", text)
        .field("weight", weight)
        .field("aliases", aliases)
        .field("tokenIds", tokenIds)
        .field("ctcTokenIds", ctcTokenIds)
        .field("minSimilarity", minSimilarity);
    return CustomVocabularyTerm(std::move(text), weight, std::move(aliases), std::move(tokenIds),
                                std::move(ctcTokenIds), minSimilarity);
}

JSONValue daxelEncode(const CustomVocabularyConfig& v, CodingContext& c) {
    daxel::ObjectEncoder e(c);
    e.field("alpha", v.alpha)
        .field("terms", v.terms)
        .field("minCtcScore", v.minCtcScore)
        .field("minSimilarity", v.minSimilarity)
        .field("minCombinedConfidence", v.minCombinedConfidence)
        .field("minTermLength", v.minTermLength);
    return e.finish();
}

CustomVocabularyConfig daxelDecode(daxel::CodingTag<CustomVocabularyConfig>, const JSONValue& j, CodingContext& c) {
    daxel::ObjectDecoder d(j, c);
    CustomVocabularyConfig v;
    d.field("alpha", v.alpha)
        .field("terms", v.terms)
        .field("minCtcScore", v.minCtcScore)
        .field("minSimilarity", v.minSimilarity)
        .field("minCombinedConfidence", v.minCombinedConfidence)
        .field("minTermLength", v.minTermLength);
    return v;
}

SanitizedTerm CustomVocabularyContext::sanitizeVocabularyTerm(const std::string& text) {
    SanitizedTerm out{text, {}};
    const std::u32string cps = daxel::Text::codePoints(text);
    bool hasControl = false;
    for (char32_t cp : cps) hasControl = hasControl || isControlOrFormat(cp);
    if (hasControl) {
        out.warnings.emplace_back("contains control characters");
        out.sanitized.clear();
        for (char32_t cp : cps)
            if (cp == U' ' || (!daxel::Text::isWhiteSpace(cp) && !daxel::Text::isLineBreak(cp)))
                daxel::Text::appendCodePoint(out.sanitized, cp);
    }
    if (daxel::Text::foldingDiacritics(out.sanitized) != out.sanitized)
        out.warnings.emplace_back("contains diacritics - consider adding ASCII alias");
    const std::u32string kept = daxel::Text::codePoints(out.sanitized);
    bool digit = false, unusual = false;
    for (char32_t cp : kept) {
        digit = digit || daxel::Text::isDecimalDigit(cp);
        unusual = unusual || !(isLetterOrMark(cp) || isSpaceSeparatorOrTab(cp) || cp == U'-' || cp == U'\'');
    }
    if (digit) out.warnings.emplace_back("contains numbers");
    if (unusual) out.warnings.emplace_back("contains unusual characters");
    return out;
}

CustomVocabularyContext CustomVocabularyContext::loadVocabularyFile(const std::filesystem::path& file) {
    const std::string bytes = readFile(file);
    const std::string_view body = withoutByteOrderMark(bytes);
    const size_t first = body.find_first_not_of(" \t\n\r");
    if (first != std::string_view::npos && body[first] == '{') return load(file);
    return loadFromSimpleFormat(file);
}

CustomVocabularyContext CustomVocabularyContext::load(const std::filesystem::path& file) {
    const AppLogger logger("CustomVocabulary");
    const std::string bytes = readFile(file);
    const auto config = daxel::decodeFromString<CustomVocabularyConfig>(withoutByteOrderMark(bytes));
    std::vector<CustomVocabularyTerm> kept;
    for (const auto& term : config.terms) {
        const auto clean = sanitizeVocabularyTerm(term.text());
        if (!clean.warnings.empty())
            logger.warning("Term '" + term.text() + "': " + joined(clean.warnings, ", "));
        if (clean.sanitized.empty()) {
            logger.warning("Term '" + term.text() + "' is empty after sanitization, skipping");
            continue;
        }
        kept.emplace_back(clean.sanitized, term.weight(), sanitizedAliases(term.aliases()), term.tokenIds(),
                          term.ctcTokenIds(), term.minSimilarity());
    }
    return withDefaults(std::move(kept), config);
}

CustomVocabularyContext CustomVocabularyContext::loadFromSimpleFormat(const std::filesystem::path& file) {
    const std::string bytes = readFile(file);
    if (!daxel::Text::isValidUTF8(bytes))
        throw std::system_error(EILSEQ, std::generic_category(), "Not UTF-8 text: " + file.string());
    std::vector<CustomVocabularyTerm> terms;
    for (const auto& raw : lines(withoutByteOrderMark(bytes))) {
        const std::string line(daxel::Text::trimmingWhiteSpace(raw));
        if (line.empty() || line.starts_with('#')) continue;
        std::string canonical = line;
        std::vector<std::string> aliases;
        if (const size_t colon = line.find(':'); colon != std::string::npos) {
            canonical = std::string(daxel::Text::trimmingSpacesAndTabs(std::string_view(line).substr(0, colon)));
            std::stringstream rest(line.substr(colon + 1));
            std::string piece;
            while (std::getline(rest, piece, ',')) {
                const std::string trimmed(daxel::Text::trimmingSpacesAndTabs(piece));
                if (trimmed.empty()) continue;
                auto clean = sanitizeVocabularyTerm(trimmed).sanitized;
                if (!clean.empty()) aliases.push_back(std::move(clean));
            }
        }
        auto clean = sanitizeVocabularyTerm(canonical).sanitized;
        if (clean.empty()) continue;
        terms.emplace_back(std::move(clean), 10.0f,
                           aliases.empty() ? std::nullopt : std::optional<std::vector<std::string>>(std::move(aliases)));
    }
    return withDefaults(std::move(terms), CustomVocabularyConfig{});
}

VocabularyWithCtcModels CustomVocabularyContext::loadWithCtcTokens(const std::string& path, CtcModelVariant ctcVariant) {
    const auto folder = CtcModels::download(std::nullopt, ctcVariant, false);
    CtcModels models = CtcModels::load(folder, ctcVariant);
    const CustomVocabularyContext vocabulary = loadVocabularyFile(path);
    const auto tokenizer = CtcTokenizer::load(CtcModels::defaultCacheDirectory(ctcVariant));
    std::vector<CustomVocabularyTerm> terms;
    for (const auto& term : vocabulary.terms()) {
        auto ids = tokenizer->encode(term.text());
        if (ids.empty()) continue;
        terms.emplace_back(term.text(), term.weight(), term.aliases(), std::nullopt, std::move(ids), term.minSimilarity());
    }
    return {CustomVocabularyContext(std::move(terms), vocabulary.alpha(), vocabulary.minCtcScore(), vocabulary.minSimilarity(),
                                    vocabulary.minCombinedConfidence(), vocabulary.minTermLength()),
            std::move(models)};
}

}  // namespace teglo
