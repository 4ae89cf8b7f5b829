#pragma once
// The polyphone classifier: a BERT-style model that reads the whole sentence as one token per
// character and the position of one target character, and scores every label of the polyphone
// catalogue; the best of the character's allowed labels is its reading. The tokenizer is an
// immutable value; the model object holds no mutable state and takes no lock, so several
// predictions may run at once.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "TegloAudio/TTS/Shared/DescribedError.hpp"
#include "TegloAudio/TTS/ZivuvoDuz/G2P/Mandarin/MandarinPolyphoneCatalog.hpp"

namespace teglo {

class MLModel;
class MLMultiArray;

struct MandarinBertTokenizerLoadErrorCases {
    struct MissingSpecialToken { std::string token; };
    struct EmptyVocab { std::filesystem::path url; };
    using Case = std::variant<MissingSpecialToken, EmptyVocab>;
};

struct MandarinBertTokenizer {
    class LoadError : public MandarinBertTokenizerLoadErrorCases,
                      public DescribedError<MandarinBertTokenizerLoadErrorCases::Case> {
    public:
        using Case = MandarinBertTokenizerLoadErrorCases::Case;
        explicit LoadError(Case value);
    };

    struct Encoded {
        std::vector<std::int32_t> inputIds;
        std::vector<std::int32_t> attentionMask;
        std::vector<std::int32_t> tokenTypeIds;
        /// For each encoded character, the index of its token in `inputIds`.
        std::vector<std::size_t> tokenPositionForChar;
        friend bool operator==(const Encoded&, const Encoded&) = default;
    };

    static constexpr std::size_t defaultMaxLength = 512;

    std::unordered_map<std::string, std::int32_t> vocab;
    std::int32_t clsId = 0;
    std::int32_t sepId = 0;
    std::int32_t padId = 0;
    std::int32_t unkId = 0;

    /// Throws LoadError.missingSpecialToken for the first of [CLS], [SEP], [PAD], [UNK] missing.
    explicit MandarinBertTokenizer(std::unordered_map<std::string, std::int32_t> vocab);
    /// One token per line, its id the line's number; one carriage return per line removed.
    static MandarinBertTokenizer load(const std::filesystem::path& vocabURL);

    /// [CLS], one token per character (at most maxLength − 2 of them), [SEP], then padding.
    /// Throws std::invalid_argument for a length below 2.
    Encoded encode(const std::vector<std::string_view>& chars, std::size_t maxLength) const;
};

struct MandarinG2pwModelInferenceErrorCases {
    struct MissingOutput { std::string name; };
    struct ShapeMismatch { std::string detail; };
    using Case = std::variant<MissingOutput, ShapeMismatch>;
};

class MandarinG2pwModel {
public:
    class InferenceError : public MandarinG2pwModelInferenceErrorCases,
                           public DescribedError<MandarinG2pwModelInferenceErrorCases::Case> {
    public:
        using Case = MandarinG2pwModelInferenceErrorCases::Case;
        explicit InferenceError(Case value);
    };

    MandarinG2pwModel(std::shared_ptr<const MLModel> model, MandarinBertTokenizer tokenizer, MandarinPolyphoneCatalog catalog,
                      std::size_t maxLength);

    /// The chosen label of each target position that the catalogue knows and the length limit
    /// keeps; a failing prediction fails the whole call.
    std::map<int, std::string> disambiguate(const std::vector<std::string_view>& chars, const std::vector<int>& targets) const;

    /// A 32-bit integer array of the shape; throws InferenceError.shapeMismatch when the shape's
    /// product is not the number of values.
    static std::shared_ptr<MLMultiArray> makeInt32Array(const std::vector<std::int32_t>& values,
                                                        const std::vector<std::int64_t>& shape);
    /// The array's values as single-precision numbers in memory order.
    static std::vector<float> flatten(const MLMultiArray& array);

    const MandarinBertTokenizer& tokenizer() const { return tokenizer_; }
    const MandarinPolyphoneCatalog& catalog() const { return catalog_; }
    std::size_t maxLength() const { return maxLength_; }

private:
    std::vector<float> runOne(const std::vector<std::int32_t>& inputIds, const std::vector<std::int32_t>& attentionMask,
                              const std::vector<std::int32_t>& tokenTypeIds, std::size_t targetPosition) const;

    std::shared_ptr<const MLModel> model_;
    MandarinBertTokenizer tokenizer_;
    MandarinPolyphoneCatalog catalog_;
    std::size_t maxLength_;
};

}  // namespace teglo
