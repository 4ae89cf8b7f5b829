#include "DaxelCore/Redaction/RedactionAnchor.hpp"

#include "DaxelCore/Redaction/RedactionCatalog.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace daxel {
namespace {

/// The ASCII characters a lead may hold, in order, control characters as "\xNN".
std::string leadCharacters(const RedactionAnchor& anchor) {
    std::string out;
    for (std::size_t c = 0; c < 128; ++c) {
        if (!anchor.lead[c]) continue;
        if (c < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02zx", c);
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

constexpr std::size_t anyLength = RedactionAnchor::unbounded;
const std::string anchorDigits = "0123456789";

struct AnchorReading {
    std::string pattern;
    std::vector<RedactionAnchor::Piece> prefixes;
    std::string lead = "";
    std::size_t leadMin = 0, leadMax = 0;
    std::string leadPattern = "";
    bool atLineStart = false;
    std::optional<std::size_t> longestMatch = std::nullopt;
};

/// A piece the gate looks for alone.
RedactionAnchor::Piece piece(const std::string& pattern, std::size_t min, std::size_t max) { return {pattern, min, max, pattern}; }

TEST(RedactionAnchor, ReadsWhereMatchesStart) {
    const std::vector<AnchorReading> readings = {
        // A literal start, taken with the bounded items after it.
        {"key-[0-9a-f]{32}\\b", {piece("key-[0-9a-f]{32}", 36, 36)}, "", 0, 0, "", false, 36},
        // Alternatives and optional characters give one form per length.
        {"(?i)\\b(?:cvv2?|cvc2?)\\s*:",
         {piece("(?i)cvv", 3, 3), piece("(?i)cvv2", 4, 4), piece("(?i)cvc", 3, 3), piece("(?i)cvc2", 4, 4)}},
        {"foo|barbaz", {piece("foo", 3, 3), piece("barbaz", 6, 6)}, "", 0, 0, "", false, 6},
        {"(?:ab|cde)x+", {piece("abx", 3, 3), piece("cdex", 4, 4)}},
        // A look-around gives no piece, whatever sets it holds.
        {"ab(?![\\u00AD\\p{Mn}\\p{Me}]c)d", {piece("abd", 3, 3)}, "", 0, 0, "", false, 3},
        // A count range of a few becomes one form per count; a wider one gives its least count.
        {"a{2,4}b", {piece("a{2}b", 3, 3), piece("a{3}b", 4, 4), piece("a{4}b", 5, 5)}, "", 0, 0, "", false, 5},
        {"ab{0,2}c", {piece("ac", 2, 2), piece("abc", 3, 3), piece("ab{2}c", 4, 4)}, "", 0, 0, "", false, 4},
        {"a{2,10}b", {piece("a{2}", 2, 2)}, "", 0, 0, "", false, 11},
        // A long repeat is cut.
        {"x{40}", {piece("x{32}", 32, 32)}, "", 0, 0, "", false, 40},
        // An unbounded repeat ends the prefix after its first repetition.
        {"(?i)[a-c]+=", {piece("(?i)[a-c]", 1, 1)}},
        {"\\d+\\s+is", {piece("\\d", 1, 1)}},
        {"(?s)a.{2}b", {piece("(?s)a.{2}b", 4, 4)}, "", 0, 0, "", false, 4},
        {"[A-Z]{2}\\d{2}", {piece("[A-Z]{2}\\d{2}", 4, 4)}, "", 0, 0, "", false, 4},
        // A lead of key parts runs back from the keyword, which holds the prefix.
        {"(?<![A-Za-z])(?:[A-Za-z0-9]+[_\\-.])*(?:pass|pwd)=",
         {piece("pass=", 5, 5), piece("pwd=", 4, 4)},
         "-." + anchorDigits + "ABCDEFGHIJKLMNOPQRSTUVWXYZ_abcdefghijklmnopqrstuvwxyz",
         0,
         anyLength},
        // The same lead read in blocks of whole words, as the key rules read it: an atomic group
        // is read as a plain one, which matches no less.
        {"(?<![A-Za-z])(?:(?:(?>[A-Za-z0-9]+)[_\\-.]){32})*(?:(?>[A-Za-z0-9]+)[_\\-.]){0,31}(?:pass|pwd)=",
         {piece("pass=", 5, 5), piece("pwd=", 4, 4)},
         "-." + anchorDigits + "ABCDEFGHIJKLMNOPQRSTUVWXYZ_abcdefghijklmnopqrstuvwxyz",
         0,
         anyLength},
        {"(?>ab)c", {piece("abc", 3, 3)}, "", 0, 0, "", false, 3},
        // At a line start the lead may hold blanks; "export" adds its letters.
        {"(?m)^[ \\t]*(?:export[ \\t]+)?[A-Z_]*KEY=",
         {piece("(?m)KEY=", 4, 4)},
         "\\x09 ABCDEFGHIJKLMNOPQRSTUVWXYZ_eoprtx",
         0,
         anyLength,
         "",
         true},
        // A bounded lead of digits before two characters; "\d" reaches beyond ASCII as well.
        {"\\b\\d{2,3}:AB", {piece(":AB", 3, 3)}, anchorDigits, 2, 3, "", false, 6},
        {"\\b[MNO][a-z]{9,12}\\.x[a-z]{4}", {piece("\\.x[a-z]{4}", 6, 6)}, "MNOabcdefghijklmnopqrstuvwxyz", 10, 13, "", false, 19},
        // Before a lone character, a long bounded lead is looked for too, open upwards.
        {"\\b[MNO][a-z]{9,12}\\.[a-z]{6}\\.[a-z]{20}",
         {{"\\.[a-z]{6}\\.", 8, 8, "[MNO][a-z]{9,}\\.[a-z]{6}\\."}},
         "MNOabcdefghijklmnopqrstuvwxyz",
         10,
         13,
         "[MNO][a-z]{9,}",
         false,
         41},
        {"(?i)[a-f]{8}-[a-f]{4}", {{"(?i)-[a-f]{4}", 5, 5, "(?i)[a-f]{8,}-[a-f]{4}"}}, "ABCDEFabcdef", 8, 8, "[a-f]{8,}", false, 13},
        {"[a-z]+\\.com", {piece("\\.com", 4, 4)}, "abcdefghijklmnopqrstuvwxyz", 1, anyLength},
        {"[a-z]{3,9}\\.com", {piece("\\.com", 4, 4)}, "abcdefghijklmnopqrstuvwxyz", 3, 9, "", false, 13},
        // A short or unbounded lead before a lone character is no lead.
        {"\\d-\\d", {piece("\\d-\\d", 3, 3)}, "", 0, 0, "", false, 3},
        {"[a-z]+\\.[0-9]", {piece("[a-z]", 1, 1)}},
        {"[a-z]{3,9}\\.[0-9]", {piece("[a-z]{3}", 3, 3)}, "", 0, 0, "", false, 11},
        // A letter whose case fold is longer matches the fold spelled out ("passwort" for "pa\u00DFwort",
        // an "i" and U+0307 for "\u0130"): the form is as long as either.
        {"(?i)\\b(?:\u015F\u0130fre|pa\u00DFwort)\\s*[:=]", {piece("(?i)\u015F\u0130fre", 5, 6), piece("(?i)pa\u00DFwort", 7, 8)}},
        {"(?i)pa\u00DF=\\d{4}", {piece("(?i)pa\u00DF=\\d{4}", 8, 9)}, "", 0, 0, "", false, 9},
        {"(?i)pro\uFB01le=\\d", {piece("(?i)pro\uFB01le=\\d", 8, 9)}, "", 0, 0, "", false, 9},
        // As a lead, it takes the ASCII letters of its fold in both cases.
        {"(?i)\uFB01le=[a-z]{2}", {piece("(?i)le=[a-z]{2}", 5, 5)}, "FIfi", 1, 2, "", false, 7},
        {"(?i)caf\u00E9=\\d", {piece("(?i)caf\u00E9=\\d", 6, 6)}, "", 0, 0, "", false, 6},
        // A character written by its number reads as if written as it is, in a set too (where
        // it is of ASCII).
        {"(?i)pa\\x{73}\\x73word:", {piece("(?i)password:", 9, 9)}, "", 0, 0, "", false, 9},
        {"(?i)contrase\\x{F1}a:", {piece("(?i)contrase\u00F1a:", 11, 11)}, "", 0, 0, "", false, 11},
        {"(?i)\\x{DF}=\\d", {piece("(?i)\u00DF=\\d", 3, 4)}, "", 0, 0, "", false, 4},
        {"[\\x{41}-\\x5A]{2}\\x{2D}\\x{09}\\d", {piece("\\-\\t\\d", 3, 3)}, "ABCDEFGHIJKLMNOPQRSTUVWXYZ", 2, 2, "", false, 5},
        {"(?:[a-z\\x{30}-\\x{39}]+\\x{2E})*pin=",
         {piece("pin=", 4, 4)},
         ".0123456789abcdefghijklmnopqrstuvwxyz",
         0,
         anyLength},
    };
    for (const AnchorReading& reading : readings) {
        const std::optional<RedactionAnchor> anchor = anchorOfPattern(reading.pattern);
        ASSERT_TRUE(anchor.has_value()) << reading.pattern;
        EXPECT_EQ(anchor->prefixes, reading.prefixes) << reading.pattern;
        EXPECT_EQ(leadCharacters(*anchor), reading.lead) << reading.pattern;
        EXPECT_EQ(anchor->leadMin, reading.leadMin) << reading.pattern;
        EXPECT_EQ(anchor->leadMax, reading.leadMax) << reading.pattern;
        EXPECT_EQ(anchor->leadPattern, reading.leadPattern) << reading.pattern;
        EXPECT_EQ(anchor->atLineStart, reading.atLineStart) << reading.pattern;
        EXPECT_EQ(anchor->longestMatch, reading.longestMatch) << reading.pattern;
        EXPECT_FALSE(anchor->fromContext) << reading.pattern;
    }
}

TEST(RedactionAnchor, TellsWhichLeadsReachBeyondASCIIAndWhichMatchCaseInsensitively) {
    struct Case {
        std::string pattern;
        bool beyondASCII, caseless;
    };
    for (const Case& c : std::vector<Case>{
             {"\\b\\d{2,3}:AB", true, false},
             {"(?:[A-Za-z0-9]+[_.])*pass=", false, false},
             {"(?i)(?:[a-z]+[_.])*pass=", false, true},
             {"(?:\\w+[_.])*pass=", true, false},
             {"(?:[^\\s=]+[_.])*pass=", true, false},
             {"key-\\d+", false, false},
         }) {
        const std::optional<RedactionAnchor> anchor = anchorOfPattern(c.pattern);
        ASSERT_TRUE(anchor.has_value()) << c.pattern;
        EXPECT_EQ(anchor->leadBeyondASCII, c.beyondASCII) << c.pattern;
        EXPECT_EQ(anchor->caseless, c.caseless) << c.pattern;
    }
    // A case-insensitive lead holds both cases of its letters.
    const std::optional<RedactionAnchor> caseless = anchorOfPattern("(?i)(?:[a-c]+_)*pass=");
    ASSERT_TRUE(caseless.has_value());
    EXPECT_EQ(leadCharacters(*caseless), "ABC_abc");
}

TEST(RedactionAnchor, GivesUpOnWhatItDoesNotRead) {
    for (const std::string pattern : {
             "x*",                 // no piece every match begins with
             "(?=a)",              // nothing but a look-ahead
             "a?b?",               // every item optional
             "\\p{Lu}+",           // properties
             "a(?i:b)",            // options inside the expression
             "a(?i)b",
             "a++",                // possessive repeats
             "(a)\\1",             // back references
             "[caf\u00E9]",        // characters beyond ASCII in a set
             "[a-z&&[^x]]",        // set operations
             "[\\p{Mn}x]y",        // properties in a set the pieces would hold
             "a{,3}",              // a count without its least
             "(?x)a b",            // options the reading does not know
             "[\\x{E9}a]",          // a character beyond ASCII in a set, by its number
             "\\x{110000}",         // numbers of no character
             "\\x{D800}",
             "\\x{}",
             "\\xZ1",
             "a\\x{1}",             // a control character other than the line's
         }) {
        EXPECT_FALSE(anchorOfPattern(pattern).has_value()) << pattern;
    }
}

TEST(RedactionAnchor, ARuleWithContextStartsNearIt) {
    const RedactionRule near{"secret", Regex("(?s)[a-z]{6}(?=.{0,20}ctx)"), {}, nullptr, nullptr, RedactionContext{"(?i)ctx", 30, 20}};
    const std::optional<RedactionAnchor> anchor = anchorOfRule(near);
    ASSERT_TRUE(anchor.has_value());
    EXPECT_TRUE(anchor->fromContext);
    EXPECT_EQ(anchor->before, 30u);
    EXPECT_EQ(anchor->after, 20u);
    EXPECT_EQ(anchor->prefixes, std::vector<RedactionAnchor::Piece>{piece("(?i)ctx", 3, 3)});
    // The longest match is the rule's own, and the context's case-insensitivity carries over.
    EXPECT_EQ(anchor->longestMatch, 6u);
    EXPECT_TRUE(anchor->caseless);

    // A context with a lead of its own says nothing the gate can use; the rule's own
    // expression is read instead.
    const RedactionRule led{"secret", Regex("key-[a-z]{6}"), {}, nullptr, nullptr, RedactionContext{"[a-z]+ctx", 30, 20}};
    const std::optional<RedactionAnchor> own = anchorOfRule(led);
    ASSERT_TRUE(own.has_value());
    EXPECT_FALSE(own->fromContext);
    EXPECT_EQ(own->prefixes, std::vector<RedactionAnchor::Piece>{piece("key-[a-z]{6}", 10, 10)});
}

TEST(RedactionAnchor, ReadsEveryRuleOfTheCatalogue) {
    for (const RedactionRule& rule : RedactionCatalog::rules()) {
        const std::optional<RedactionAnchor> anchor = anchorOfRule(rule);
        ASSERT_TRUE(anchor.has_value()) << rule.regex.pattern();
        EXPECT_FALSE(anchor->prefixes.empty()) << rule.regex.pattern();
        for (const RedactionAnchor::Piece& p : anchor->prefixes) {
            EXPECT_GE(p.min, 1u) << rule.regex.pattern();
            EXPECT_LE(p.min, p.max) << rule.regex.pattern();
            // Each form compiles as an expression of its own.
            EXPECT_NO_THROW((void)Regex(p.pattern)) << p.pattern;
            EXPECT_NO_THROW((void)Regex(p.scanned)) << p.scanned;
        }
    }
}

}  // namespace
}  // namespace daxel
