#pragma once
// One chunk of text made ready for the 128-scalar text window: normalised, wrapped in its
// language tag, and turned into model ids through the character table with a mask of the
// filled positions.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace teglo {

struct Supertonic3UnicodeProcessor {
    struct Encoded {
        /// One row of 128 ids per text.
        std::vector<std::vector<int64_t>> ids;
        /// Per text a 1 × 128 matrix of 1.0 on the filled positions and 0.0 after them.
        std::vector<std::vector<std::vector<float>>> mask;
    };

    /// Entry v is the model id of the scalar whose value is v; later scalars have none.
    std::vector<int64_t> indexer;

    /// One language code per text; a code outside the accepted list throws `unsupportedLanguage`
    /// before any id is built.
    Encoded encode(const std::vector<std::string>& texts, const std::vector<std::string>& languages) const;

    /// The normalised text wrapped as "<lang>" + text + "</lang>".
    static std::string preprocess(std::string_view text, std::string_view lang);
    /// Per length a 1 × maxLen matrix whose first min(length, maxLen) entries are 1.0.
    static std::vector<std::vector<std::vector<float>>> mask(const std::vector<int64_t>& lengths, int64_t maxLen);
};

}  // namespace teglo
