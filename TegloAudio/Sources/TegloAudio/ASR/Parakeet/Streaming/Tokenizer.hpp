#pragma once
// The id-to-piece table of a streaming model folder ("vocab.json" or "tokenizer.json": one JSON
// object from decimal ids to pieces) and the shared steps of a chunked recogniser.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "TegloAudio/Shared/AudioConverter.hpp"

namespace teglo {

/// A tokenizer file that is not one object of text keys and text values.
class TokenizerFormatError : public std::runtime_error {
public:
    explicit TokenizerFormatError(const std::filesystem::path& path);
};

class Tokenizer {
public:
    /// Reads the file; its read error, the JSON parser's error, or TokenizerFormatError.
    explicit Tokenizer(const std::filesystem::path& vocabPath);

    /// The file's object as read: decimal id text to piece.
    const std::map<std::string, std::string>& vocab() const { return vocab_; }
    /// The entries whose key is a decimal integer, by that integer.
    const std::unordered_map<int64_t, std::string>& vocabulary() const { return idToToken_; }

    std::optional<std::string> piece(int64_t id) const;
    std::optional<std::string> rawToken(int64_t id) const { return piece(id); }

    /// The pieces of the known ids joined, "▁" as a space, spaces and tabs trimmed off both ends
    /// (line breaks stay).
    std::string decode(const std::vector<int64_t>& ids) const;

    /// A vocabulary key as a token id: an optional sign, then decimal digits only, within 64 bits.
    static std::optional<int64_t> parseTokenId(const std::string& key);

private:
    std::map<std::string, std::string> vocab_;
    std::unordered_map<int64_t, std::string> idToToken_;
};

namespace StreamingAsrUtils {

/// Converts the buffer to 16 kHz mono floats and appends them; on a failure nothing is appended.
void appendAudio(const PCMBuffer& buffer, const AudioConverter& converter, std::vector<float>& audioBuffer);
void resetSharedState(std::vector<float>& audioBuffer, std::vector<int64_t>& accumulatedTokenIds, int64_t& processedChunks);
/// Pads the pending samples with zeros to one chunk and processes it, then empties the list
/// (samples beyond the chunk included). False when nothing was pending; a failure keeps the
/// padded samples.
bool processRemainingAudio(std::vector<float>& audioBuffer, int64_t chunkSamples,
                           const std::function<void(const std::vector<float>&)>& processChunk);
std::string decodeTokens(const std::vector<int64_t>& ids, const Tokenizer& tokenizer);

}  // namespace StreamingAsrUtils

}  // namespace teglo
