// The English classify grammar: rewrites a whole text as tagged tokens. Every run of text
// between ASCII white space is one unit: punctuation marks at its edges become tokens of their
// own, and the rest is one class token or, when no class reads it, a word kept as written
// ("name"). Classes may span white space ("Jan 5, 2024"); a unit costs 1 and each class adds
// its own cost, so the reading with fewest units wins, then the cheapest class.

#include "Languages.hpp"

namespace textnorm::grammars::en {

namespace {

constexpr const char* kWhiteSpace = " \t\n\v\f\r";
// The marks split off the edges of a run as tokens of their own.
constexpr const char* kEdgePunctuation = "!\"'(),.:;?[]`{}";

// Costs beside the unit's 1: a class reading beats the same text as a word.
constexpr float kWordCost = 1.0F;
constexpr float kCardinalCost = 0.5F;

Rule nonzero_digit() { return byte_range('1', '9'); }

Rule cardinal() {
    const Rule d = digit();
    // Up to four digits, "0", or groups of three after commas; minus before any of them.
    const Rule plain = accept("0") | (nonzero_digit() + d.repeat(0, 3));
    const Rule grouped = nonzero_digit() + d.repeat(0, 2) + (remove(",") + d.repeat(3, 3)).repeat(1, 6);
    const Rule unsigned_number = plain | grouped;
    const Rule negative = tag("negative", accept("-")) + tag("integer", unsigned_number | (nonzero_digit() + d.repeat(4, 20)));
    // Five or more digits without grouping, or a leading zero: said digit by digit.
    const Rule spelled = tag("digits", (nonzero_digit() + d.repeat(4, 40)) | (accept("0") + d.plus()));
    return tag_token(tag_group("cardinal", tag("integer", unsigned_number) | negative | spelled)).weight(kCardinalCost);
}

}  // namespace

Rule classify() {
    const Rule white = chars(kWhiteSpace);
    const Rule punctuation = chars(kEdgePunctuation);
    const Rule inner = utf8_char(std::string(kWhiteSpace) + kEdgePunctuation);
    const Rule word = inner | (inner + utf8_char(kWhiteSpace).star() + inner);
    const Rule mark = tag_token(tag("name", punctuation));

    const Rule solid = cardinal() | tag_token(tag("name", word)).weight(kWordCost);
    const Rule unit = ((mark.star() + solid + mark.star()) | mark.plus()).weight(1.0F);
    const Rule gap = remove(white.plus());
    return remove(white.star()) + (unit + (gap + unit).star()).ques() + remove(white.star());
}

}  // namespace textnorm::grammars::en
