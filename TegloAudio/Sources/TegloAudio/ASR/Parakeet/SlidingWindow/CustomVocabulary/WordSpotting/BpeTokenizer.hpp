#pragma once
// Spells a vocabulary term in the CTC model's word pieces: reads the byte-pair-encoding
// description "tokenizer.json" and applies its ranked merges to the lower-cased, NFKC text in
// which spaces are word-boundary markers.

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace teglo {

class BpeTokenizer {
public:
    class Error : public std::runtime_error {
    public:
        enum class Kind { fileNotFound, invalidJSON, missingField, unsupportedTokenizerType };
        Error(Kind kind, const std::string& payload);
        Kind kind() const { return kind_; }
        const std::string& payload() const { return payload_; }

    private:
        Kind kind_;
        std::string payload_;
    };

    /// Reads "tokenizer.json" in `folder`; throws Error, or the file system's or parser's error.
    static BpeTokenizer load(const std::filesystem::path& folder);

    BpeTokenizer(std::unordered_map<std::string, int64_t> vocab, std::vector<std::pair<std::string, std::string>> merges,
                 std::unordered_map<std::string, int64_t> addedTokens)
        : vocab_(std::move(vocab)), merges_(std::move(merges)), addedTokens_(std::move(addedTokens)) {}

    /// The ids of the text's pieces in order. `addSpecialTokens` adds nothing; `prependWordBoundary`
    /// marks the first word as a word start.
    std::vector<int64_t> encode(const std::string& text, bool addSpecialTokens = true,
                                bool prependWordBoundary = true) const;

    const std::unordered_map<std::string, int64_t>& vocab() const { return vocab_; }
    const std::vector<std::pair<std::string, std::string>>& merges() const { return merges_; }
    const std::unordered_map<std::string, int64_t>& addedTokens() const { return addedTokens_; }

private:
    std::unordered_map<std::string, int64_t> vocab_;
    std::vector<std::pair<std::string, std::string>> merges_;
    std::unordered_map<std::string, int64_t> addedTokens_;
};

}  // namespace teglo
