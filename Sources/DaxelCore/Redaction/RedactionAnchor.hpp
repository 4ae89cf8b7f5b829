#pragma once
// Where the matches of a redaction expression can start, read off the expression. Every match
// of an expression begins the same way: a lead, a run of characters of a few kinds that may be
// empty (the dotted key before "password", the scheme before "://"), and then a piece of
// bounded length that a shorter expression, the prefix, matches ("password", "://" and the
// character after it). The gate finds where prefix pieces end; a match can only start in the
// lead that runs back from one of them, so the full expression is tried only there.
//
// The reading is conservative: what it cannot read, it gives up on, and the rule is then
// searched through the whole text.

#include <bitset>
#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace daxel {

struct RedactionRule;

struct RedactionAnchor {
    static constexpr std::size_t unbounded = std::numeric_limits<std::size_t>::max();
    /// The longest counted repeat a prefix holds; a longer one is cut to this many.
    static constexpr std::size_t longestRepeat = 32;

    /// One form of the prefix: an expression in ICU syntax, without look-around or anchors and
    /// with the expression's inline options first, and the length of what it matches in
    /// characters (code points).
    struct Piece {
        std::string pattern;
        std::size_t min = 0;
        std::size_t max = 0;
        /// What the gate looks for: the piece, after the lead where the gate looks for that too
        /// (`leadPattern`). It ends where the piece ends.
        std::string scanned;

        friend bool operator==(const Piece&, const Piece&) = default;
    };
    /// Every match has, right after its lead, a piece that one of these matches. The prefix is
    /// split where its alternatives differ in length, so that most forms have one length.
    std::vector<Piece> prefixes;

    /// The characters a lead may hold: the ASCII ones listed, and every other one if
    /// `leadBeyondASCII`. Case-insensitive expressions list both cases.
    std::bitset<128> lead;
    bool leadBeyondASCII = false;
    std::size_t leadMin = 0;
    std::size_t leadMax = 0;
    /// The lead with its counts open upwards, where the gate looks for it before every piece,
    /// or empty. A prefix that starts with a class ("." then six letters) is found all through
    /// some texts; one after a long lead of a bounded length is not.
    std::string leadPattern;

    /// Matches start only at the start of the text or right after a line terminator.
    bool atLineStart = false;
    /// Matches start only at a word boundary: the expression opens with \b, which by ICU's
    /// default holds between a word character and any other character.
    bool atWordBoundary = false;

    /// For an anchor taken from a rule's context: a match starts at most `before` characters
    /// before the piece starts and at most `after` characters after it ends (no lead then).
    bool fromContext = false;
    std::size_t before = 0;
    std::size_t after = 0;

    /// The longest match of the whole expression, where it has a bound.
    std::optional<std::size_t> longestMatch;
    /// The expression matches case-insensitively somewhere.
    bool caseless = false;
};

/// The count written in a repeat's braces ("12" of "{12,16}"), or none for anything else.
std::optional<std::size_t> repeatCount(std::string_view digits);

/// What the expression says about where its matches start, or none when it says nothing the
/// gate can use (a construct it does not read, or no piece every match begins with).
std::optional<RedactionAnchor> anchorOfPattern(std::string_view pattern);

/// The anchor of a rule: from its context where it has one, else from its expression.
std::optional<RedactionAnchor> anchorOfRule(const RedactionRule& rule);

}  // namespace daxel
