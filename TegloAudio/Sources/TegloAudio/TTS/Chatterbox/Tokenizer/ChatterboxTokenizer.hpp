#pragma once
// The text tokenizer of the multilingual Chatterbox model: byte-pair encoding over Unicode
// scalars with the vocabulary, added tokens and merges of the model's tokenizer JSON, behind a
// language tag and a special token for spaces. `puncNorm` tidies a text's punctuation first.

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "DaxelCore/Support/Regex.hpp"

namespace teglo {

class ChatterboxTokenizer {
public:
    struct AddedToken {
        std::string content;
        int64_t id = 0;
    };
    /// A piece of the text: an added token's id, or text still to be split and merged.
    using Segment = std::variant<int64_t, std::string>;

    /// Reads the tokenizer JSON; file and JSON errors pass through, a malformed structure is
    /// `ChatterboxError::malformedAsset`.
    explicit ChatterboxTokenizer(const std::filesystem::path& tokenizerJsonURL);

    /// Every id must lie in 0 ..< embeddingRows.
    void validate(int64_t embeddingRows) const;
    std::vector<int64_t> encode(std::string_view text, std::string_view languageId) const;
    static std::string puncNorm(std::string_view text);

    const std::map<std::string, int64_t, std::less<>>& vocab() const { return vocab_; }
    const std::vector<AddedToken>& addedTokens() const { return addedTokens_; }
    const std::map<std::string, int64_t, std::less<>>& mergeRank() const { return mergeRank_; }
    int64_t unkId() const { return unkId_; }

    std::vector<Segment> splitAddedTokens(std::string_view text) const;
    std::vector<int64_t> bpe(std::string_view piece) const;

private:
    std::map<std::string, int64_t, std::less<>> vocab_;
    std::vector<AddedToken> addedTokens_;
    std::map<std::string, int64_t, std::less<>> mergeRank_;
    int64_t unkId_ = 1;
    daxel::Regex splitRegex_;
};

}  // namespace teglo
