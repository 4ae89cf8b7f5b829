#pragma once
// Words as retrieval compares them: maximal runs of letters, marks and digits, folded for
// comparison (case and diacritics removed, then lower-cased). A question, an entity name, an
// alias and a candidate's text are all cut and compared the same way.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "DaxelCore/Support/Hashing.hpp"

namespace daxel {

struct QueryToken {
    std::string normalized;  ///< the folded form
    std::string original;    ///< exactly as written
    int64_t index = 0;       ///< position in the token list

    /// Not empty, and every scalar of `normalized` a decimal digit of some script.
    bool isNumeric() const;
    /// The first scalar of `original` is an upper- or title-case letter.
    bool isCapitalized() const;

    bool operator==(const QueryToken&) const = default;
};
DAXEL_HASHABLE(QueryToken, normalized, original, index)

/// A half-open range [lowerBound, upperBound) of token positions.
struct TokenRange {
    int64_t lowerBound = 0;
    int64_t upperBound = 0;

    bool contains(int64_t position) const { return position >= lowerBound && position < upperBound; }
    bool isEmpty() const { return upperBound <= lowerBound; }
    bool operator==(const TokenRange&) const = default;
};
DAXEL_HASHABLE(TokenRange, lowerBound, upperBound)

namespace TextTokenizer {

/// The words of the text in reading order, numbered from 0.
std::vector<QueryToken> tokenize(std::string_view text);
/// The comparison form of any text: case and diacritics folded, then lower-cased. Spaces are
/// kept as they are.
std::string fold(std::string_view text);
/// The folded words joined by single spaces ("  Café—Roma! " gives "cafe roma").
std::string normalizedPhrase(std::string_view text);

}  // namespace TextTokenizer

}  // namespace daxel
