#pragma once
// The sentence model behind on-device embeddings: one vector per text of a fixed dimension,
// named by a model prefix and revision so that its vectors never mix with another model's.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace daxel {

class SentenceEmbedding {
public:
    virtual ~SentenceEmbedding() = default;
    /// What stored vectors are labelled with before the language code and revision.
    virtual std::string modelIDPrefix() const = 0;
    virtual int64_t dimension() const = 0;
    virtual int64_t revision() const = 0;
    /// The text's vector, or none when the model has none for it.
    virtual std::optional<std::vector<double>> vector(std::string_view text) const = 0;

    /// The sentence model of a language ("en"), or none when this computer has none.
    static std::shared_ptr<const SentenceEmbedding> forLanguage(std::string_view languageCode);
};

/// A deterministic model that runs anywhere: folded words, pairs of neighbouring words and the
/// character trigrams of each word, hashed with signs into 512 dimensions and scaled to unit
/// length. Texts that share words, phrases or word stems point the same way.
class HashedSentenceEmbedding final : public SentenceEmbedding {
public:
    static constexpr std::string_view prefix = "daxel-hashed-sentence-";
    static constexpr int64_t dimensions = 512;

    std::string modelIDPrefix() const override { return std::string(prefix); }
    int64_t dimension() const override { return dimensions; }
    int64_t revision() const override { return 1; }
    std::optional<std::vector<double>> vector(std::string_view text) const override;
};

}  // namespace daxel
