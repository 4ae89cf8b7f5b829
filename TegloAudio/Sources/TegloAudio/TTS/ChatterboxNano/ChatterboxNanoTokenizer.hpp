#pragma once
// The English tokenizer of Chatterbox Nano: a light punctuation clean-up, then added tokens split
// out of the text (the longest first), and the rest cut by the GPT-2 pre-tokenizer pattern and
// encoded by the shared byte-level BPE from "vocab.json", "merges.txt" and "added_tokens.json".
// Immutable once made; shared by every request.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "DaxelCore/Support/Regex.hpp"
#include "TegloAudio/TTS/Shared/ByteLevelBpe.hpp"

namespace teglo {

class ChatterboxNanoTokenizer {
public:
    struct AddedToken {
        std::string content;
        int64_t id = 0;
    };
    static constexpr std::string_view pattern = "'s|'t|'re|'ve|'m|'ll|'d| ?\\p{L}+| ?\\p{N}+| ?[^\\s\\p{L}\\p{N}]+|\\s+(?!\\S)|\\s+";

    /// Reads the three files; read and JSON errors propagate, a file that is not an object or an
    /// id that is not an integer is `ChatterboxError::malformedAsset`.
    ChatterboxNanoTokenizer(const std::filesystem::path& vocabURL, const std::filesystem::path& mergesURL,
                            const std::filesystem::path& addedTokensURL);

    /// Every id must be below the text embedding's `embeddingRows`; the first that is not is
    /// `ChatterboxError::malformedAsset`.
    void validate(int64_t embeddingRows) const;
    std::vector<int64_t> encode(std::string_view text) const;
    static std::string puncNorm(std::string_view text);

    const ByteLevelBpe::Table& vocab() const noexcept { return bpe_.vocab(); }
    const ByteLevelBpe::Table& mergeRank() const noexcept { return bpe_.mergeRank(); }
    /// Longest content first.
    const std::vector<AddedToken>& addedTokens() const noexcept { return addedTokens_; }

private:
    using Segment = std::variant<int64_t, std::string>;
    std::vector<Segment> splitAddedTokens(std::string_view text) const;

    ByteLevelBpe bpe_;
    std::vector<AddedToken> addedTokens_;
    daxel::Regex splitRegex_;
};

}  // namespace teglo
