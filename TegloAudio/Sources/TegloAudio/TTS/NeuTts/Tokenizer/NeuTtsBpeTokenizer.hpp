#pragma once
// The byte-level BPE tokenizer of the NeuTTS-2E language model, read from its "tokenizer.json":
// the pre-tokenizer's pattern cuts the text into pieces, each piece goes through the shared
// byte-level merges, and the vocabulary gives the ids. Added tokens are only looked up by the
// prompt code, never recognised inside a text. Immutable once made; `encode` may run from any
// thread.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "DaxelCore/Support/Regex.hpp"
#include "TegloAudio/TTS/Shared/ByteLevelBpe.hpp"
#include "TegloAudio/TTS/Shared/DescribedError.hpp"

namespace daxel {
class JSONValue;
}

namespace teglo {

class NeuTtsBpeTokenizer {
public:
    struct TokenizerErrorCases {
        struct MalformedTokenizerJson { std::string reason; };
        using Case = std::variant<MalformedTokenizerJson>;
    };
    class TokenizerError : public TokenizerErrorCases, public DescribedError<TokenizerErrorCases::Case> {
    public:
        using Case = TokenizerErrorCases::Case;
        explicit TokenizerError(Case value);
        static TokenizerError malformedTokenizerJson(std::string reason) {
            return TokenizerError(MalformedTokenizerJson{std::move(reason)});
        }
    };

    /// The pattern used when the file names none.
    static constexpr std::string_view defaultPattern =
        "(?i:'s|'t|'re|'ve|'m|'ll|'d)|[^\\r\\n\\p{L}\\p{N}]?\\p{L}+|\\p{N}| ?[^\\s\\p{L}\\p{N}]+[\\r\\n]*|\\s*[\\r\\n]+|\\s+(?!\\S)|\\s+";

    /// Reads and parses the file; its read, JSON and pattern errors propagate, and the three
    /// structural faults are `TokenizerError`.
    explicit NeuTtsBpeTokenizer(const std::filesystem::path& tokenizerJsonURL);
    /// The same from the file's bytes.
    static NeuTtsBpeTokenizer fromJSON(std::string_view json);

    std::vector<int64_t> encode(std::string_view text) const;

    const ByteLevelBpe::Table& vocab() const noexcept { return bpe_.vocab(); }
    const ByteLevelBpe::Table& addedTokens() const noexcept { return addedTokens_; }
    const ByteLevelBpe::Table& mergeRank() const noexcept { return bpe_.mergeRank(); }
    /// The split pattern in force.
    const std::string& pattern() const noexcept { return pattern_; }

private:
    explicit NeuTtsBpeTokenizer(const daxel::JSONValue& root);
    static std::string extractSplitPattern(const daxel::JSONValue& root);

    ByteLevelBpe bpe_;
    ByteLevelBpe::Table addedTokens_;
    std::string pattern_;
    daxel::Regex splitRegex_;
};

}  // namespace teglo
