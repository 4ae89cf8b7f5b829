#pragma once
// LuxTTS's phoneme symbols and their model token ids, read from the "tokens.txt" that comes with
// the models: one token, a TAB and its base-10 id per line; the pad token "_" must be there.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace teglo {

class LuxTtsTokenizer {
public:
    /// Reads "tokens.txt"; a file that cannot be read, a malformed line, a token given twice or a
    /// missing pad token throw `LuxTtsError::tokenizerFailed`.
    explicit LuxTtsTokenizer(const std::filesystem::path& tokensFileURL);

    /// The id of each Unicode scalar of the phonemes that is a token; the others are left out and
    /// named once in a warning.
    std::vector<int64_t> tokenIds(std::string_view phonemes) const;
    /// The id of each whole token; unknown ones are skipped silently.
    std::vector<int64_t> tokenIds(const std::vector<std::string>& tokens) const;

    const std::unordered_map<std::string, int64_t>& tokenToId() const { return tokenToId_; }
    int64_t padId() const { return padId_; }
    /// The number of tokens in the file (not the largest id plus one).
    int64_t vocabSize() const { return static_cast<int64_t>(tokenToId_.size()); }

private:
    std::unordered_map<std::string, int64_t> tokenToId_;
    int64_t padId_ = 0;
};

}  // namespace teglo
