#pragma once
// The American English pronunciation lexicon ("us_lexicon_cache.json") of one engine, held in
// memory after its first load: word → phoneme tokens by lower-cased and by exact spelling, with
// every token the engine's vocabulary cannot encode removed. Calls run one at a time.

#include <filesystem>
#include <mutex>
#include <set>
#include <string>

#include "TegloAudio/Shared/AppLogger.hpp"
#include "TegloAudio/TTS/ZivuvoDuz/G2P/ZivuvoDuzLexicon.hpp"

namespace teglo {

class LexiconAssetCache {
public:
    struct Lexicons {
        WordTokenTable word;
        WordTokenTable caseSensitive;
    };

    LexiconAssetCache();

    /// Loads "us_lexicon_cache.json" from the folder unless already loaded (a loaded cache whose
    /// case-sensitive table is empty loads again). Throws TTSError.processingFailed: a missing
    /// file or no entry left after filtering keeps the state as it was; any read or decoding
    /// failure empties the cache.
    void ensureLoaded(const std::filesystem::path& kokoroDirectory, const std::set<std::string>& allowedTokens);
    /// Copies of both tables as they stand; never loads.
    Lexicons lexicons() const;
    bool isLoaded() const;

private:
    AppLogger logger_;
    mutable std::mutex mutex_;
    WordTokenTable wordToPhonemes_;
    WordTokenTable caseSensitiveWordToPhonemes_;
    bool isLoaded_ = false;
};

}  // namespace teglo
