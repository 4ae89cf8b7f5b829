#pragma once
// A pronunciation lexicon file ("us_lexicon_cache.json", "fr_…", "es_…"): a JSON object whose
// "lower" and "caseSensitive" members map words to arrays of phoneme tokens and whose "hAspire"
// lists the French words that begin with an aspirated h. The decoded value joins each token
// array into one phoneme string.

#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "DaxelCore/Support/JSONValue.hpp"

namespace teglo {

using WordTokenTable = std::unordered_map<std::string, std::vector<std::string>>;

namespace LexiconFile {
/// The object under `member` of the file's top object as word → tokens; an empty table when the
/// member is absent and `required` is false. Throws daxel::CodingError (keyNotFound when a
/// required member is missing, typeMismatch when it is not an object of string arrays).
WordTokenTable decodeTable(const daxel::JSONValue& top, std::string_view member, bool required);
}  // namespace LexiconFile

struct ZivuvoDuzLexicon {
    std::unordered_map<std::string, std::string> lower;
    std::unordered_map<std::string, std::string> caseSensitive;
    std::unordered_set<std::string> hAspireWords;

    /// Reads and decodes the file; "lower" is required, the other two members may be absent.
    /// Throws ZivuvoDuzError.inputProcessingFailed("Failed to load lexicon cache " + file name +
    /// ": " + the cause's description); nothing is partly loaded.
    static ZivuvoDuzLexicon load(const std::filesystem::path& file);
    static const ZivuvoDuzLexicon& empty();

    /// The exact spelling's entry, else the lower-cased spelling's; null when neither exists.
    const std::string* lookup(std::string_view word) const;
};

}  // namespace teglo
