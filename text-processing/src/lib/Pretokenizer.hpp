#pragma once
// Pretokens: a sentence cut into words at runs of whitespace, and each word into its edge
// punctuation and the pieces of its core. Detokenizing puts pieces back together, one space
// where the input had whitespace.

#include <string>
#include <string_view>
#include <vector>

namespace textnorm {

struct Pretoken {
    /// Never empty, never holding whitespace.
    std::string text;
    /// What stood before the pretoken in the input: "" or a single space (a static text).
    std::string_view separator;

    bool operator==(const Pretoken&) const = default;
};

/// The one-space separator.
inline constexpr std::string_view kSpaceSeparator = " ";

/// Edge punctuation: ! " ( ) , . : ; ? [ ] ` { }
bool isEdgePunctuation(char32_t c);
/// Characters split out of a word's core: ! ' ( ) ? [ ] { } § –
bool isInnerSplit(char32_t c);
/// Characters after which a directly following ASCII letter or digit gets a space: ! ) ? ] } –
bool isClosing(char32_t c);

/// The pretokens of a text already trimmed of whitespace, in text order.
std::vector<Pretoken> pretokenize(std::string_view text);

/// Appends one piece: a space for the one-space separator, else a space when the output ends in
/// a closing character and the piece starts with an ASCII letter or digit; then the piece.
void push_detokenized(std::string& output, std::string_view separator, std::string_view piece);

}  // namespace textnorm
