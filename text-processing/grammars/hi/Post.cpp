// The Hindi post-processing grammar: the driver joins tokens with a space and mends the spacing
// of ASCII punctuation only. A danda (।, ॥) written right after a number is a token of its own,
// written after a word joiner (U+2060): this takes out the joiner and the space before it, so
// the danda stays where it was ("₹500।" पाँच सौ रुपये।). Every other text stays as it is.

#include "Languages.hpp"

namespace textnorm::grammars::hi {

Rule post() { return rewrite_all({{" \u2060", "", 0.0F}}); }

}  // namespace textnorm::grammars::hi
