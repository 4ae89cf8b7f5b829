#pragma once
// A word-level back-off language model read from the unigram and bigram sections of an ARPA
// file, held in natural logarithms so that scores add to acoustic log-probabilities.

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>

namespace teglo {

class ARPAError : public std::runtime_error {
public:
    explicit ARPAError(std::string path)
        : std::runtime_error("Cannot open ARPA file: " + path), path_(std::move(path)) {}
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

struct ARPALanguageModel {
    struct Entry {
        float logProb = 0;
        float backoff = 0;
        bool operator==(const Entry&) const = default;
    };

    static constexpr float log10ToNat = 2.3025851f;
    static constexpr float unkLogProb = -23.026f;

    std::unordered_map<std::string, Entry> unigrams;
    std::unordered_map<std::string, std::unordered_map<std::string, Entry>> bigrams;

    /// Reads a file; throws ARPAError when it cannot be opened.
    static ARPALanguageModel load(const std::filesystem::path& file);

    /// The score of `word` after `prev`: the bigram when there is one, else the previous word's
    /// back-off plus the word's unigram (`unkLogProb` for an unknown word).
    float score(const std::string& word, const std::optional<std::string>& prev) const;
};

}  // namespace teglo
