#pragma once
// Token ids of the multilingual models to text. Besides word pieces the models emit language
// tags ("<fr>"): they are kept out of the text, and the first one with a known piece names the
// detected language. Immutable once made, so several recognisers read one at once.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "TegloAudio/ASR/Parakeet/Streaming/Tokenizer.hpp"

namespace teglo {

struct NemotronMultilingualDecoded {
    std::string text;
    std::optional<std::string> detectedLanguage;
    bool operator==(const NemotronMultilingualDecoded&) const = default;
};

class NemotronMultilingualTokenizer {
public:
    /// Reads the vocabulary through Tokenizer; its errors pass through.
    NemotronMultilingualTokenizer(const std::filesystem::path& vocabPath, std::set<int64_t> langTagTokenIds);

    const Tokenizer& base() const { return base_; }
    const std::set<int64_t>& langTagTokenIds() const { return langTagTokenIds_; }

    /// The pieces of the non-tag ids joined, "▁" as a space, spaces and tabs trimmed off both
    /// ends and runs of spaces collapsed; the first tag with a known piece gives the language.
    NemotronMultilingualDecoded decode(const std::vector<int64_t>& ids) const;
    /// The stored piece, marker and brackets included.
    std::optional<std::string> rawToken(int64_t id) const { return base_.piece(id); }
    /// The tag id whose piece is exactly "<" + code + ">".
    std::optional<int64_t> langTagTokenId(std::string_view language) const;

    /// "<xx>" → "xx"; any text that does not begin with "<" and end with ">" (or is shorter than
    /// two characters) comes back unchanged.
    static std::string stripAngleBrackets(std::string_view text);

private:
    Tokenizer base_;
    std::set<int64_t> langTagTokenIds_;
};

}  // namespace teglo
