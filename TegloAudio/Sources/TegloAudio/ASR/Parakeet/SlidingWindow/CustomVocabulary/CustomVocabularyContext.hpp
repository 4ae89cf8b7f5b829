#pragma once
// A custom vocabulary: its terms, the thresholds of boosting, and the loaders of its two file
// formats (a JSON object, or one term per line with ":"-separated, ","-listed aliases).

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "DaxelCore/Support/Coding.hpp"
#include "TegloAudio/ASR/Parakeet/SlidingWindow/CustomVocabulary/WordSpotting/CtcModels.hpp"

namespace teglo {

class CustomVocabularyTerm {
public:
    CustomVocabularyTerm(std::string text, std::optional<float> weight = std::nullopt,
                         std::optional<std::vector<std::string>> aliases = std::nullopt,
                         std::optional<std::vector<int64_t>> tokenIds = std::nullopt,
                         std::optional<std::vector<int64_t>> ctcTokenIds = std::nullopt,
                         std::optional<float> minSimilarity = std::nullopt);

    const std::string& text() const { return text_; }
    const std::optional<float>& weight() const { return weight_; }
    const std::optional<std::vector<std::string>>& aliases() const { return aliases_; }
    const std::optional<std::vector<int64_t>>& tokenIds() const { return tokenIds_; }
    const std::optional<std::vector<int64_t>>& ctcTokenIds() const { return ctcTokenIds_; }
    /// Always within 0...1.
    const std::optional<float>& minSimilarity() const { return minSimilarity_; }
    const std::string& textLowercased() const { return textLowercased_; }

    bool operator==(const CustomVocabularyTerm&) const = default;

private:
    std::string text_;
    std::optional<float> weight_;
    std::optional<std::vector<std::string>> aliases_;
    std::optional<std::vector<int64_t>> tokenIds_;
    std::optional<std::vector<int64_t>> ctcTokenIds_;
    std::optional<float> minSimilarity_;
    std::string textLowercased_;
};

/// The top-level object of a JSON vocabulary file.
struct CustomVocabularyConfig {
    std::optional<float> alpha;
    std::vector<CustomVocabularyTerm> terms;
    std::optional<float> minCtcScore;
    std::optional<float> minSimilarity;
    std::optional<float> minCombinedConfidence;
    std::optional<int64_t> minTermLength;
    bool operator==(const CustomVocabularyConfig&) const = default;
};

daxel::JSONValue daxelEncode(const CustomVocabularyTerm& v, daxel::CodingContext& c);
CustomVocabularyTerm daxelDecode(daxel::CodingTag<CustomVocabularyTerm>, const daxel::JSONValue& j,
                                 daxel::CodingContext& c);
daxel::JSONValue daxelEncode(const CustomVocabularyConfig& v, daxel::CodingContext& c);
CustomVocabularyConfig daxelDecode(daxel::CodingTag<CustomVocabularyConfig>, const daxel::JSONValue& j,
                                   daxel::CodingContext& c);

struct VocabularyWithCtcModels;

struct SanitizedTerm {
    std::string sanitized;
    std::vector<std::string> warnings;
};

class CustomVocabularyContext {
public:
    CustomVocabularyContext(std::vector<CustomVocabularyTerm> terms, float alpha, float minCtcScore,
                            float minSimilarity, float minCombinedConfidence, int64_t minTermLength)
        : terms_(std::move(terms)),
          alpha_(alpha),
          minCtcScore_(minCtcScore),
          minSimilarity_(minSimilarity),
          minCombinedConfidence_(minCombinedConfidence),
          minTermLength_(minTermLength) {}

    const std::vector<CustomVocabularyTerm>& terms() const { return terms_; }
    float alpha() const { return alpha_; }
    float minCtcScore() const { return minCtcScore_; }
    float minSimilarity() const { return minSimilarity_; }
    float minCombinedConfidence() const { return minCombinedConfidence_; }
    int64_t minTermLength() const { return minTermLength_; }

    /// JSON when the first byte after spaces, tabs and line breaks is "{" (one leading byte-order
    /// mark is passed over), the simple format otherwise.
    static CustomVocabularyContext loadVocabularyFile(const std::filesystem::path& file);
    static CustomVocabularyContext load(const std::filesystem::path& file);
    static CustomVocabularyContext loadFromSimpleFormat(const std::filesystem::path& file);
    /// Downloads (when missing) and loads the variant's spotter models, reads the vocabulary
    /// file and spells every term in the CTC tokenizer's ids, dropping terms that spell to nothing.
    static VocabularyWithCtcModels loadWithCtcTokens(const std::string& path, CtcModelVariant ctcVariant);

    /// Removes tabs, line breaks and unusual spaces from a text holding control or format
    /// characters; warns of those, diacritics, digits and unusual characters.
    static SanitizedTerm sanitizeVocabularyTerm(const std::string& text);

private:
    std::vector<CustomVocabularyTerm> terms_;
    float alpha_;
    float minCtcScore_;
    float minSimilarity_;
    float minCombinedConfidence_;
    int64_t minTermLength_;
};

struct VocabularyWithCtcModels {
    CustomVocabularyContext vocab;
    CtcModels models;
};

}  // namespace teglo
