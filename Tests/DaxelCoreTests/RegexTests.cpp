#include "DaxelCore/Support/Regex.hpp"

#include "DaxelCore/Support/Text.hpp"

#include <gtest/gtest.h>
#include <unicode/regex.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace daxel {
namespace {

std::vector<std::string> wholeMatches(const Regex& regex, const std::string& text) {
    std::vector<std::string> out;
    for (const RegexMatch& m : regex.matches(text)) out.push_back(text.substr(m.utf8[0]->location, m.utf8[0]->length));
    return out;
}

TEST(Regex, ListsEveryNonOverlappingMatchLeftToRight) {
    struct Case {
        std::string pattern, text;
        std::vector<std::string> matches;
    };
    const std::vector<Case> cases = {
        {"a+", "caaandaa a", {"aaa", "aa", "a"}},
        {"aa", "aaaaa", {"aa", "aa"}},
        {"x*", "ab", {"", "", ""}},                         // empty matches advance by one
        {"(?i)straße", "STRASSE strasse", {"STRASSE", "strasse"}},  // full case folding
        {"(?i)ß", "ẞ ß", {"ẞ", "ß"}},
        {"\\d+", "12 \u0663\u0664 x", {"12", "\u0663\u0664"}},  // Unicode digits
        {"\\bwor", "sword world", {"wor"}},
        {"(?<=\\$)\\d+", "$12 and 34", {"12"}},             // look-behind
        {"a.*?b", "a1b a2b", {"a1b", "a2b"}},               // lazy
        {"(?s)a.b", "a\nb", {"a\nb"}},
        {"(?m)^x", "x\nx", {"x", "x"}},
        {"\\s+", "a\u00A0\u3000b", {"\u00A0\u3000"}},
    };
    for (const Case& c : cases) EXPECT_EQ(wholeMatches(Regex(c.pattern), c.text), c.matches) << c.pattern;
}

TEST(Regex, ReportsGroupRangesInUTF16AndUTF8) {
    // "😀" is two UTF-16 units and four bytes; "é" one unit and two bytes.
    const Regex regex("(\\w+)=(?:(\\d+)|(\\w+))");
    const std::string text = "\U0001F600 k\u00E9y=val x=12";
    const auto matches = regex.matches(text);
    ASSERT_EQ(matches.size(), 2u);
    EXPECT_EQ(regex.captureGroupCount(), 3u);

    const RegexMatch& first = matches[0];
    ASSERT_EQ(first.utf16.size(), 4u);
    EXPECT_EQ(first.utf16[0], (TextRange{3, 7}));
    EXPECT_EQ(first.utf16[1], (TextRange{3, 3}));
    EXPECT_EQ(first.utf16[2], std::nullopt);  // took no part
    EXPECT_EQ(first.utf16[3], (TextRange{7, 3}));
    EXPECT_EQ(first.utf8[0], (TextRange{5, 8}));
    EXPECT_EQ(first.utf8[1], (TextRange{5, 4}));
    EXPECT_EQ(first.utf8[2], std::nullopt);
    EXPECT_EQ(first.utf8[3], (TextRange{10, 3}));

    EXPECT_EQ(matches[1].range(2), (TextRange{13, 2}));
    EXPECT_EQ(matches[1].utf8[2], (TextRange{16, 2}));

    // Over UTF-16 text the same UTF-16 ranges come back, without byte ranges.
    const auto utf16 = regex.matches(std::u16string_view(u"\U0001F600 k\u00E9y=val x=12"));
    ASSERT_EQ(utf16.size(), 2u);
    EXPECT_EQ(utf16[0].utf16, first.utf16);
    EXPECT_TRUE(utf16[0].utf8.empty());

    const auto once = regex.firstMatch(text);
    ASSERT_TRUE(once.has_value());
    EXPECT_EQ(once->utf16, first.utf16);
    EXPECT_EQ(once->utf8, first.utf8);
    EXPECT_FALSE(Regex("zzz").firstMatch(text).has_value());
    EXPECT_TRUE(Regex("x=").isMatch(text));
}

TEST(Regex, FlagsAtCompileTime) {
    EXPECT_EQ(wholeMatches(Regex("abc", RegexFlags::caseInsensitive), "ABC abc"), (std::vector<std::string>{"ABC", "abc"}));
    EXPECT_EQ(wholeMatches(Regex("^b", RegexFlags::anchorsMatchLines), "a\nb"), std::vector<std::string>{"b"});
    EXPECT_EQ(wholeMatches(Regex("a.b", RegexFlags::dotMatchesLineSeparators), "a\nb"), std::vector<std::string>{"a\nb"});
    EXPECT_EQ(wholeMatches(Regex("a b # comment", RegexFlags::allowCommentsAndWhitespace), "ab"), std::vector<std::string>{"ab"});
    EXPECT_TRUE(wholeMatches(Regex("a.b"), "a\nb").empty());
}

TEST(Regex, InvalidPatternsThrow) {
    for (const char* pattern : {"(", "[a-", "a{2,1}", "(?<=a+)b", "\\", "*a", "(?<name>a)(?<name>b)"}) {
        try {
            Regex regex(pattern);
            ADD_FAILURE() << "compiled: " << pattern;
        } catch (const RegexError& error) {
            EXPECT_EQ(error.kind(), RegexError::Kind::invalidPattern) << pattern;
            EXPECT_NE(std::string(error.what()).find(pattern), std::string::npos);
        }
    }
}

TEST(Regex, TimeLimitThrowsInsteadOfReportingNoMatch) {
    // Catastrophic backtracking: nested quantifiers on a text that almost matches.
    const Regex regex("^(a+)+$", RegexFlags::none, RegexLimits{.timeLimit = 1, .stackLimit = 8 * 1024 * 1024});
    const std::string text = std::string(40, 'a') + "!";
    try {
        (void)regex.matches(text);
        ADD_FAILURE() << "no time limit";
    } catch (const RegexError& error) {
        EXPECT_EQ(error.kind(), RegexError::Kind::timeLimitExceeded);
    }
    EXPECT_THROW((void)regex.firstMatch(text), RegexError);
    EXPECT_THROW((void)regex.replacingMatches(text, "x"), RegexError);
}

TEST(Regex, TimeLimitBoundsEachMatchNotTheWholePass) {
    // Hundreds of thousands of quick matches stay well inside a small limit per match.
    const Regex regex("x", RegexFlags::none, RegexLimits{.timeLimit = 3, .stackLimit = 8 * 1024 * 1024});
    EXPECT_EQ(regex.matches(std::string(300000, 'x')).size(), 300000u);
    EXPECT_EQ(regex.replacingMatches(std::string(300000, 'x'), "").size(), 0u);
}

TEST(Regex, StackLimitThrowsInsteadOfReportingNoMatch) {
    // Every repetition of the group keeps a backtracking state.
    const Regex regex("(?:a|b)*c", RegexFlags::none, RegexLimits{.timeLimit = 0, .stackLimit = 1024});
    try {
        (void)regex.matches(std::string(100000, 'a'));
        ADD_FAILURE() << "no stack limit";
    } catch (const RegexError& error) {
        EXPECT_EQ(error.kind(), RegexError::Kind::stackLimitExceeded);
    }
}

TEST(Regex, Replaces) {
    const Regex regex("(\\w+)@(\\w+)");
    EXPECT_EQ(regex.replacingMatches("mail ann@home and bo@work", "$2:$1"), "mail home:ann and work:bo");
    EXPECT_EQ(regex.replacingMatches("none here", "$1"), "none here");
    EXPECT_EQ(Regex("\\[X:[a-z]+\\]").replacingMatches("\U0001F600[X:ab] [X:c]", "Y"), "\U0001F600Y Y");
    EXPECT_EQ(regex.replacingMatches("a@b", Regex::escapedTemplate("$1 \\ costs $5")), "$1 \\ costs $5");
    EXPECT_EQ(regex.replacingMatches(std::u16string_view(u"a@b"), std::u16string_view(u"$2")), u"b");
    // Named groups, a group that took no part, and more digits than groups.
    EXPECT_EQ(Regex("(?<k>\\w)(x)?").replacingMatches("ab", "[${k}$2$10]"), "[aa0][bb0]");
    // Empty matches insert between characters, never inside a surrogate pair.
    EXPECT_EQ(Regex("").replacingMatches("a\U0001F600", "-"), "-a-\U0001F600-");
    for (const char* bad : {"$", "$x", "$9", "${nope}", "${k", "tail\\"}) {
        try {
            (void)Regex("(?<k>a)").replacingMatches("a", bad);
            ADD_FAILURE() << bad;
        } catch (const RegexError& error) {
            EXPECT_EQ(error.kind(), RegexError::Kind::invalidTemplate) << bad;
        }
    }
}

TEST(Regex, EscapesLiterals) {
    const std::vector<std::string> literals = {
        "api-key", "x.y", "a+b*c?", "(group)[set]{1,2}", "^$|\\", "#space here", "\u00E9\U0001F600", "a/b&c=d",
    };
    for (const std::string& literal : literals) {
        const Regex regex(Regex::escapedPattern(literal));
        const std::string text = "<" + literal + ">";
        const auto m = regex.firstMatch(text);
        ASSERT_TRUE(m.has_value()) << literal;
        EXPECT_EQ(m->utf8[0], (TextRange{1, literal.size()})) << literal;
        // Still literal under the comments flag, where "#" starts a comment.
        if (literal.find(' ') == std::string::npos) {
            EXPECT_TRUE(Regex(Regex::escapedPattern(literal), RegexFlags::allowCommentsAndWhitespace).isMatch(text)) << literal;
        }
    }
    EXPECT_EQ(Regex::escapedPattern("api-key"), "api\\-key");
    EXPECT_FALSE(Regex(Regex::escapedPattern("a.c")).isMatch("abc"));
}

std::vector<std::size_t> startsOf(const std::vector<RegexMatch>& matches) {
    std::vector<std::size_t> out;
    for (const RegexMatch& m : matches) out.push_back(m.utf16[0]->location);
    return out;
}

/// A start hint that offers every position the search still considers.
void everyAllowedStart(std::u16string_view text, std::size_t from, const RegexStartSet& allowed,
                       const std::function<bool(std::size_t)>& tryAt) {
    for (std::size_t p = allowed.next(from); p <= text.size(); p = allowed.next(p + 1)) {
        if (tryAt(p)) return;
    }
}

constexpr std::size_t noReach = std::string_view::npos;

TEST(Regex, SearchConfinedToRangesSeesTheTextAroundThem) {
    struct Case {
        std::string pattern, text;
        std::vector<RegexStartRange> ranges;
        std::vector<std::size_t> starts;
    };
    const std::vector<Case> cases = {
        // Word boundaries and look-behind look across the start of a range, searched start by
        // start and (ranges of more than eight places with a reach) as one region.
        {"\\bcat", "concat cat", {{3, 4}}, {}},
        {"\\bcat", "concat cat", {{7, 8}}, {7}},
        {"\\bcat", "concat cat", {{0, 10}}, {7}},
        {"\\bcat", "xxxxxconcat cat", {{8, 17, 20}}, {12}},
        {"(?<=x)y", "xy xy", {{1, 2}}, {1}},
        {"(?<=x)y", "..........xy", {{2, 12, 12}}, {11}},
        {"(?<!x)y", "..........xy", {{2, 12, 12}}, {}},
        // A line start holds only where the text has one, not where a range begins.
        {"(?m)^a", "ba\na", {{1, 2}}, {}},
        {"(?m)^a", "ba\na", {{3, 4}}, {3}},
        {"(?m)^a", "bbbbbbbbbbaxxxxxxxx\na", {{10, 21, 21}}, {20}},
        {"(?m)a$", "ab\na", {{0, 4, 4}}, {3}},
        {"(?m)a$", "xxxxxxxxxxab\na", {{0, 12, 11}}, {}},
        // Nor does a boundary hold where the reach cuts a word: the text goes on there.
        {"abc\\b", "xxxxxxxxxx abcd abc", {{0, 12, 14}}, {}},
        {"abc\\b", "xxxxxxxxxx abcd abc", {{0, 17, 19}}, {16}},
        // A match starting in a range may run on past it, up to its reach.
        {"a+", "xxxxxxxxxxaaaaa", {{0, 11, 15}}, {10}},
        {"a+", "aaaaa", {{2, 3}}, {2}},
        // A match found in one range ends the search there; the next goes on after it.
        {"aa", "aaaaaaaaaaaaaaaaaaaa", {{0, 3}, {3, 6}, {9, 20, 20}}, {0, 2, 4, 9, 11, 13, 15, 17}},
        // No search starts between the halves of a surrogate pair.
        {".", "\U0001F600a\U0001F600b", {{1, 2}}, {}},
        {".", "\U0001F600a\U0001F600b", {{0, 6}}, {0, 2, 3, 5}},
        {".", "\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600", {{1, 12, 12}}, {2, 4, 6, 8, 10}},
        {"x*", "ab", {{0, 3}}, {0, 1, 2}},
        {"x*", "ab", {{1, 2}}, {1}},
        {"a", "aaa", {}, {}},
    };
    for (const Case& c : cases) {
        const Regex regex(c.pattern);
        const std::u16string text = Text::toUTF16(c.text);
        EXPECT_EQ(startsOf(regex.matches(std::u16string_view(text), c.ranges)), c.starts) << c.pattern << " on " << c.text;
        // With a hint, only what the hint offers inside the ranges is tried.
        EXPECT_EQ(startsOf(regex.matches(std::u16string_view(text), c.ranges, everyAllowedStart)), c.starts)
            << c.pattern << " on " << c.text << " with a hint";
    }
}

TEST(Regex, SearchesOneAfterAnotherWithOneExpressionEachSeeOnlyTheirOwnText) {
    // One expression searches texts of other lengths in turn, confined to ranges (a region with
    // transparent bounds where a range is long) or with a hint; each finds what a newly
    // compiled expression finds there.
    struct Search {
        std::string text;
        std::vector<RegexStartRange> ranges;
        bool hinted;
        std::vector<std::size_t> starts;
    };
    const std::vector<std::pair<std::string, std::vector<Search>>> cases = {
        {"(?<!x)\\bcat",
         {
             {"xxxxxconcat cat cat", {{0, 20, 20}}, false, {12, 16}},
             {"cat", {{0, 1}}, true, {0}},
             {"xcat cat", {{0, 9}}, false, {5}},
             {"cat", {{0, 4, 4}}, false, {0}},
             {"..........xcat", {{0, 15, 15}}, true, {}},
         }},
        {"(?m)^a+$",
         {
             {"bbbbbbbbbbaxxxxxxxx\naa", {{10, 22, 22}}, false, {20}},
             {"a", {{0, 1}}, true, {0}},
             {"ba\na", {{1, 2}}, false, {}},
             {"aaaa", {{0, 5}}, true, {0}},
         }},
    };
    for (const auto& [pattern, searches] : cases) {
        const Regex regex(pattern);
        for (int round = 0; round < 2; ++round) {
            for (const Search& search : searches) {
                const std::u16string text = Text::toUTF16(search.text);
                const std::vector<RegexMatch> found = search.hinted ? regex.matches(std::u16string_view(text), search.ranges, everyAllowedStart)
                                                                    : regex.matches(std::u16string_view(text), search.ranges);
                EXPECT_EQ(startsOf(found), search.starts) << pattern << " on " << search.text;
                const Regex fresh(pattern);
                EXPECT_EQ(startsOf(fresh.matches(std::u16string_view(text), search.ranges)), search.starts) << pattern << " on " << search.text;
            }
        }
    }
}

TEST(Regex, ASearchAfterOneThatNeededMuchBacktrackingOrFailedKeepsTheLimits) {
    // Every repetition of the group keeps a backtracking state: the long text needs far more
    // memory than a short one, and no more than the limit.
    const Regex deep("(?:a|b)*c");
    const std::u16string shortText = u"abc";
    const std::u16string longText = std::u16string(100000, u'a') + u"c";
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(startsOf(deep.matches(std::u16string_view(shortText), {{0, 1}})), (std::vector<std::size_t>{0}));
        EXPECT_EQ(startsOf(deep.matches(std::u16string_view(longText), {{0, 1}}, everyAllowedStart)), (std::vector<std::size_t>{0}));
    }
    const Regex shallow("(?:a|b)*c", RegexFlags::none, RegexLimits{.timeLimit = 0, .stackLimit = 1024});
    EXPECT_THROW((void)shallow.matches(std::u16string_view(longText), {{0, 1}}), RegexError);
    EXPECT_EQ(startsOf(shallow.matches(std::u16string_view(shortText), {{0, 1}})), (std::vector<std::size_t>{0}));
    EXPECT_THROW((void)shallow.matches(std::u16string_view(longText), {{0, 1}}, everyAllowedStart), RegexError);

    // A search stopped by the time limit leaves the next one its whole time.
    const Regex slow("^(a+)+$", RegexFlags::none, RegexLimits{.timeLimit = 1, .stackLimit = 8 * 1024 * 1024});
    const std::u16string nearly = std::u16string(40, u'a') + u"!";
    const std::u16string plain = u"aaaa";
    for (int round = 0; round < 2; ++round) {
        EXPECT_THROW((void)slow.matches(std::u16string_view(nearly), {{0, 1}}), RegexError);
        EXPECT_EQ(startsOf(slow.matches(std::u16string_view(plain), {{0, 1}}, everyAllowedStart)), (std::vector<std::size_t>{0}));
    }
}

TEST(Regex, SearchConfinedToRangesFindsThePlainMatchesWhenTheRangesHoldTheirStarts) {
    struct Pattern {
        std::string pattern;
        /// The longest match in UTF-16 units, or none.
        std::size_t longest;
    };
    const std::vector<Pattern> patterns = {
        {"\\bcat\\b", 3},     {"(?<=x)y+", noReach},   {"(?m)^\\w+$", noReach}, {"a|ab|abc", 3},
        {"\\d{3}-\\d{2}", 6}, {"(?i)\u00DF", noReach}, {"x*", noReach},         {".", noReach},
        {"(?<![a-z])ab(?!c)", 2}, {"[a-z]{2,4}\\b", 4}, {"(?s).{3}", noReach},   {"\\s+", noReach},
    };
    const std::vector<std::string> pieces = {"cat", "concat", "x", "y", "ab", "abc", "\n", " ", "123-45", "\U0001F600",
                                             "\u00DF", "SS", "\u00E9", "xyyy", "1", "-"};
    std::mt19937 random(1217);
    const auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
    for (int round = 0; round < 3000; ++round) {
        const Pattern& p = patterns[pick(patterns.size())];
        const Regex regex(p.pattern);
        std::string utf8;
        for (std::size_t k = 1 + pick(24); k > 0; --k) utf8 += pieces[pick(pieces.size())];
        const std::u16string text = Text::toUTF16(utf8);
        const std::vector<RegexMatch> plain = regex.matches(std::u16string_view(text));
        // Around every start, and a few more places that hold none.
        std::vector<std::pair<std::size_t, std::size_t>> spans;
        for (const RegexMatch& m : plain) {
            const std::size_t s = m.utf16[0]->location;
            spans.emplace_back(s - std::min(s, pick(4)), s + 1 + pick(12));
        }
        for (std::size_t k = pick(3); k > 0; --k) {
            const std::size_t s = pick(text.size() + 1);
            spans.emplace_back(s, s + 1 + pick(12));
        }
        std::sort(spans.begin(), spans.end());
        std::vector<RegexStartRange> ranges;
        for (const auto& [from, to] : spans) {
            const std::size_t end = std::min(to, text.size() + 1);
            if (!ranges.empty() && from <= ranges.back().to) {
                ranges.back().to = std::max(ranges.back().to, end);
            } else {
                ranges.push_back({from, end});
            }
        }
        for (RegexStartRange& range : ranges) {
            if (p.longest != noReach) range.reach = std::min(text.size(), range.to - 1 + p.longest + pick(3));
        }
        const std::vector<RegexMatch> confined = regex.matches(std::u16string_view(text), ranges);
        ASSERT_EQ(confined.size(), plain.size()) << p.pattern << " on " << utf8;
        for (std::size_t k = 0; k < plain.size(); ++k) EXPECT_EQ(confined[k].utf16, plain[k].utf16) << p.pattern << " on " << utf8;
        EXPECT_EQ(startsOf(regex.matches(std::u16string_view(text), ranges, everyAllowedStart)), startsOf(plain))
            << p.pattern << " on " << utf8;
    }
}

TEST(Regex, ASearchThatChoosesKeepsOfEachMatchTheFirstListedGroupThatTookPartAndIsNotEmpty) {
    // Groups that take no part, take part empty, or stand beyond the expression's; matches that
    // hold none of the listed groups are passed over, and an empty whole match is never kept.
    struct Case {
        std::string pattern;
        std::vector<std::int64_t> groups;
    };
    const std::vector<Case> cases = {
        {"(a+)|(b+)(c*)", {3, 2, 1}}, {"(a+)|(b+)(c*)", {1}},    {"(a+)|(b+)(c*)", {}}, {"x*", {}},
        {"(x*)(y)", {1, 9, -1, 2}},   {"(?:(a)|(b))+", {2, 1}}, {R"(\b(\w)(\w*)\b)", {2}},
    };
    const std::u16string text = u"aab bcc ccc xyyx b a😀bcab";
    for (const Case& c : cases) {
        const Regex regex(c.pattern);
        std::vector<RegexChosenRange> expected;
        for (const RegexMatch& match : regex.matches(std::u16string_view(text))) {
            std::optional<TextRange> first;
            if (c.groups.empty() && match.utf16[0]->length > 0) first = match.utf16[0];
            for (const std::int64_t g : c.groups) {
                if (first || g < 0 || static_cast<std::size_t>(g) >= match.utf16.size()) continue;
                if (match.utf16[static_cast<std::size_t>(g)] && match.utf16[static_cast<std::size_t>(g)]->length > 0) {
                    first = match.utf16[static_cast<std::size_t>(g)];
                }
            }
            EXPECT_EQ(match.firstNonEmpty(c.groups), first) << c.pattern;
            if (first) expected.push_back({*first, match.utf16[0]->location});
        }
        const auto same = [&](const std::vector<RegexChosenRange>& chosen, const char* how) {
            ASSERT_EQ(chosen.size(), expected.size()) << c.pattern << " " << how;
            for (std::size_t k = 0; k < chosen.size(); ++k) {
                EXPECT_EQ(chosen[k].range, expected[k].range) << c.pattern << " " << how << " " << k;
                EXPECT_EQ(chosen[k].matchStart, expected[k].matchStart) << c.pattern << " " << how << " " << k;
            }
        };
        // Appended after what the list held.
        std::vector<RegexChosenRange> chosen = {{{1, 1}, 0}};
        regex.chooseMatches(std::u16string_view(text), everyAllowedStart, nullptr, c.groups, chosen);
        ASSERT_FALSE(chosen.empty());
        EXPECT_EQ(chosen.front().range, (TextRange{1, 1}));
        chosen.erase(chosen.begin());
        same(chosen, "hinted");
        const std::vector<RegexStartRange> everywhere{{0, text.size() + 1}};
        chosen.clear();
        regex.chooseMatches(std::u16string_view(text), everywhere, nullptr, nullptr, c.groups, chosen);
        same(chosen, "in ranges");
        chosen.clear();
        regex.chooseMatches(std::u16string_view(text), everywhere, everyAllowedStart, nullptr, c.groups, chosen);
        same(chosen, "in ranges, hinted");
    }
}

TEST(Regex, AMatchFoundInTheTextCutShortIsCarriedOnWhereTheRestSays) {
    // Cut six units after each start; a match that reaches the cut runs on to the end of the
    // word there, unless that word holds a Z (then the whole text decides).
    const auto cut = [](std::u16string_view text, std::size_t start) {
        return start + 6 < text.size() ? start + 6 : std::u16string_view::npos;
    };
    const auto carried = [](std::u16string_view text, std::size_t, std::size_t at) {
        std::size_t end = at;
        while (end < text.size() && text[end] != u' ') {
            if (text[end] == u'Z') return std::u16string_view::npos;
            ++end;
        }
        return end;
    };
    const RegexRest rest{nullptr, nullptr, nullptr, cut, carried};
    struct Case {
        std::string text;
        /// The whole match and each group, as [location, end).
        std::vector<std::optional<std::pair<std::size_t, std::size_t>>> ranges;
    };
    const std::vector<Case> cases = {
        // Carried on: the match and the group that end at the cut, not the group before it.
        {"ab=cdefghij kl", {{{0, 11}}, {{0, 2}}, {{3, 11}}}},
        // Not carried: the whole text decides, as without a cut.
        {"ab=cdefgZhij kl", {{{0, 12}}, {{0, 2}}, {{3, 12}}}},
        // A match that ends before the cut: the whole text decides.
        {"a=b cdefgh", {{{0, 3}}, {{0, 1}}, {{2, 3}}}},
        // None in the text cut short: none there, whatever the rest of the text holds; the
        // search goes on where the text is no longer cut.
        {"abcdefgh=ij", {{{4, 11}}, {{4, 8}}, {{9, 11}}}},
    };
    const Regex regex("(\\w+)=(\\w+)");
    for (const Case& c : cases) {
        const std::u16string text = Text::toUTF16(c.text);
        const std::vector<RegexMatch> found = regex.matches(std::u16string_view(text), everyAllowedStart, &rest);
        ASSERT_EQ(found.size(), 1u) << c.text;
        ASSERT_EQ(found[0].utf16.size(), c.ranges.size()) << c.text;
        for (std::size_t g = 0; g < c.ranges.size(); ++g) {
            const std::optional<TextRange>& range = found[0].utf16[g];
            ASSERT_TRUE(range.has_value()) << c.text << " group " << g;
            EXPECT_EQ(std::make_pair(range->location, range->end()), *c.ranges[g]) << c.text << " group " << g;
        }
    }
}

TEST(Regex, EachMatchTheRestJudgesHasOnlyTheGroupsItsOwnJudgingSet) {
    // After "k=", the judge takes a quoted word as group 1 and a bare one as group 2; before
    // turning a value down ("!") or leaving it to the expression ("?"), it writes group 1 all
    // the same. No match may show a group that an earlier judging set.
    const auto begins = [](std::u16string_view text, std::size_t start) {
        return text.substr(start, 2) == u"k=" ? start + 2 : RegexRest::none;
    };
    const auto judge = [](std::u16string_view text, std::size_t v, std::vector<std::optional<TextRange>>& match) {
        const auto wordEnd = [&](std::size_t p) {
            while (p < text.size() && std::isalnum(static_cast<unsigned char>(text[p])) != 0) ++p;
            return p;
        };
        if (v >= text.size()) return RegexRest::Verdict::failed;
        if (text[v] == u'!' || text[v] == u'?') {
            match[1] = TextRange{v, 1};
            return text[v] == u'!' ? RegexRest::Verdict::failed : RegexRest::Verdict::undecided;
        }
        if (text[v] == u'"') {
            const std::size_t end = wordEnd(v + 1);
            if (end == v + 1 || end >= text.size() || text[end] != u'"') return RegexRest::Verdict::failed;
            match[1] = TextRange{v + 1, end - v - 1};
            match[0] = TextRange{v, end + 1 - v};
            return RegexRest::Verdict::matched;
        }
        const std::size_t end = wordEnd(v);
        if (end == v) return RegexRest::Verdict::failed;
        match[2] = TextRange{v, end - v};
        match[0] = match[2];
        return RegexRest::Verdict::matched;
    };
    const Regex whole("k=(?:\"(\\w+)\"|(\\w+|\\?\\w+))");
    const Regex restOnly("(?:\"(\\w+)\"|(\\w+|\\?\\w+))");
    const RegexRest rest{&restOnly, begins, judge};
    using Ranges = std::vector<std::optional<std::pair<std::size_t, std::size_t>>>;
    const std::string source = "k=\"ab\" k=cd k=!x k=ef k=?gh k=ij";
    const std::vector<Ranges> expected = {
        {{{0, 6}}, {{3, 5}}, std::nullopt},
        {{{7, 11}}, std::nullopt, {{9, 11}}},
        // "k=!x" is turned down.
        {{{17, 21}}, std::nullopt, {{19, 21}}},
        // "?gh" is left to the expression, which takes it as group 2.
        {{{22, 27}}, std::nullopt, {{24, 27}}},
        {{{28, 32}}, std::nullopt, {{30, 32}}},
    };
    const std::u16string text = Text::toUTF16(source);
    const std::vector<RegexMatch> found = whole.matches(std::u16string_view(text), everyAllowedStart, &rest);
    ASSERT_EQ(found.size(), expected.size());
    for (std::size_t m = 0; m < expected.size(); ++m) {
        ASSERT_EQ(found[m].utf16.size(), expected[m].size()) << "match " << m;
        for (std::size_t g = 0; g < expected[m].size(); ++g) {
            const std::optional<TextRange>& range = found[m].utf16[g];
            ASSERT_EQ(range.has_value(), expected[m][g].has_value()) << "match " << m << " group " << g;
            if (range) {
                EXPECT_EQ(std::make_pair(range->location, range->end()), *expected[m][g]) << "match " << m << " group " << g;
            }
        }
    }
    // The plain search agrees.
    EXPECT_EQ(whole.matches(std::u16string_view(text)).size(), expected.size());
}

TEST(Regex, ARestTriedByItsAlternativesApartFindsWhatTheRestFinds) {
    // Which patterns are split: flags and one group of alternatives with nothing after it, no
    // back reference; a set or an escape may hold the signs that close a group or part it. An
    // alternative that is itself a group of alternatives with a tail no longer than the group is
    // split too, each with the tail; one repeated, atomic, capturing or shorter than its tail is
    // not. A comment or free spacing anywhere, or flags set between alternatives, leave the
    // pattern whole.
    const std::vector<std::pair<std::string, std::size_t>> shapes = {
        {"(?:a|b(c)|(d)(e))", 3},   {"(?i)(?:x|y)", 2},       {"(?:[|)]|\\)|b)", 3}, {"(?:(?<n>a)|(?<=x)b|(?:c|d))", 4},
        {"(?:a|b)c", 0},            {"(?:a(b)|\\1)", 0},      {"(?:a)", 0},          {"a|b", 0},
        {"(?x)(?:a|b)", 0},         {"(?:a|b))", 0},          {"(?:a|[b)", 0},
        {"(?:(?:ab|cd)e|f)", 3},    {"(?:(?:ab|cd)(e)|f)", 3}, {"(?:(?:a|b)cdefghij|f)", 2},
        {"(?:(?:ab|cd)+e|f)", 2},   {"(?:(?:ab|cd)?e|f)", 2},  {"(?:(?:ab|cd){2}e|f)", 2},
        {"(?:(?>ab|cd)e|f)", 2},    {"(?:(ab|cd)e|f)", 2},     {"(?:(?=ab|cd)e|f)", 2},
        {"(?:(?:a[|)]|\\|\\))e|f)", 3},                       {"(?:(?:ab|c(?i)d)e|f)", 2},
        {"(?:(?:ab|cd)\\1|(f))", 0}, {"(?:a(?i)b|c)", 0},     {"(?:(?x:a|b # )\n)|c)", 0},
        {"(?:a(?#|)|b)", 0},
    };
    for (const auto& [pattern, count] : shapes) EXPECT_EQ(Regex::alternativesApart(pattern).size(), count) << pattern;

    // Tried in turn from every start, the alternatives find the matches, and the groups, that
    // the whole expression finds: an earlier alternative wins over a later or longer one, and a
    // group keeps its number whichever alternative holds it.
    const std::string pattern = "(?i)(?:(ab)c|a(b+)|(?<=x)(b)|([a-z]{2,3})(\\d)|(?:(d)|e)+)";
    const std::vector<std::string> pieces = Regex::alternativesApart(pattern);
    ASSERT_EQ(pieces.size(), 5u);
    std::vector<Regex> apart;
    for (const std::string& piece : pieces) apart.emplace_back(piece);
    const Regex whole(pattern);
    const auto lead = [](std::u16string_view, std::size_t start) { return start; };
    const RegexRest rest{&whole, lead, nullptr, nullptr, nullptr, nullptr, apart};
    for (const std::string source : {"abc abbb xb Xb ab1 abcd9 dded eed", "ABC xB qq7 zz", "", "x"}) {
        const std::u16string text = Text::toUTF16(source);
        const std::vector<RegexMatch> plain = whole.matches(std::u16string_view(text));
        const std::vector<RegexMatch> tried = whole.matches(std::u16string_view(text), everyAllowedStart, &rest);
        ASSERT_EQ(tried.size(), plain.size()) << source;
        for (std::size_t m = 0; m < plain.size(); ++m) EXPECT_EQ(tried[m].utf16, plain[m].utf16) << source << " match " << m;
    }
}

TEST(Regex, AlternativesApartWithTheTailOfTheirGroupFindWhatTheRestFinds) {
    // The first alternative is a group of alternatives and a tail; tried apart, each of them
    // carries the tail. Where an earlier one matches but the tail then fails ("ab" before "abc",
    // "a" before "xbbc"), a later one must still be tried; where the tail fails after the longest
    // way of an alternative ("aaa" then "a"), a shorter way of the same one must be; and the
    // groups of the tail, of the alternatives after it and of the later alternatives keep
    // their numbers.
    const std::string pattern =
        "(?i)(?:(?:(a+)|(ab)|(?<=x)(b+))(\\d?)(c|a)|([a-z]{2})(\\d)|(?:(d)|e)+)";
    const std::vector<std::string> pieces = Regex::alternativesApart(pattern);
    ASSERT_EQ(pieces.size(), 5u);
    std::vector<Regex> apart;
    for (const std::string& piece : pieces) apart.emplace_back(piece);
    const Regex whole(pattern);
    for (const Regex& piece : apart) EXPECT_EQ(piece.captureGroupCount(), whole.captureGroupCount()) << piece.pattern();
    const auto lead = [](std::u16string_view, std::size_t start) { return start; };
    const RegexRest rest{&whole, lead, nullptr, nullptr, nullptr, nullptr, apart};
    for (const std::string source : {"abc ac xbbc xb1c ab1 a1c ABC aaa aaaa dded eed zz9 abd", "XBBA xba b1c", "", "a"}) {
        const std::u16string text = Text::toUTF16(source);
        const std::vector<RegexMatch> plain = whole.matches(std::u16string_view(text));
        const std::vector<RegexMatch> tried = whole.matches(std::u16string_view(text), everyAllowedStart, &rest);
        ASSERT_EQ(tried.size(), plain.size()) << source;
        for (std::size_t m = 0; m < plain.size(); ++m) EXPECT_EQ(tried[m].utf16, plain[m].utf16) << source << " match " << m;
    }
}

TEST(Regex, ASearchWithItsRestsAlternativesFindsTheSameWhenRunAgainAndOnManyThreads) {
    // A search borrows the alternatives' matchers that an earlier one gave back: what that one
    // read (its text, its place, its groups) must not reach the next, and two searches at once
    // must not share one.
    const std::string pattern = "(?:(?:k(\\d+)|j(\\w+))=(\\w*)|q(x)?)";
    const std::vector<std::string> pieces = Regex::alternativesApart(pattern);
    ASSERT_EQ(pieces.size(), 3u);
    std::vector<Regex> apart;
    for (const std::string& piece : pieces) apart.emplace_back(piece);
    const Regex whole(pattern);
    const auto lead = [](std::u16string_view, std::size_t start) { return start; };
    const RegexRest rest{&whole, lead, nullptr, nullptr, nullptr, nullptr, apart};
    const std::vector<std::u16string> texts = {u"k12=ab jx=cd q qx k=1", u"jj=", u"", u"k9=zz", u"qqx j_=k12=3"};
    std::vector<std::vector<RegexMatch>> plain;
    for (const std::u16string& text : texts) plain.push_back(whole.matches(std::u16string_view(text)));
    const auto agrees = [&](std::size_t rounds) {
        for (std::size_t round = 0; round < rounds; ++round) {
            for (std::size_t t = 0; t < texts.size(); ++t) {
                const std::vector<RegexMatch> tried = whole.matches(std::u16string_view(texts[t]), everyAllowedStart, &rest);
                if (tried.size() != plain[t].size()) return false;
                for (std::size_t m = 0; m < tried.size(); ++m)
                    if (tried[m].utf16 != plain[t][m].utf16) return false;
            }
        }
        return true;
    };
    EXPECT_TRUE(agrees(3));
    std::vector<std::thread> threads;
    std::array<bool, 4> agreed{};
    for (std::size_t k = 0; k < agreed.size(); ++k) threads.emplace_back([&, k] { agreed[k] = agrees(200); });
    for (std::thread& thread : threads) thread.join();
    for (const bool each : agreed) EXPECT_TRUE(each);
}

TEST(Regex, WhatTheRestsBeginsReadReachesTheJudgeOfTheSameStartOnly) {
    // After "k=" the begins reads the word and writes where it ends; after "j=" it writes
    // nothing. The judge takes the word up to the end written, and leaves a start with no end
    // written to the expression. A state carried over from an earlier start, or one the judge
    // never got, would give a match other than the expression's.
    static std::size_t judgedWithState = 0;
    const auto begins = [](std::u16string_view text, std::size_t start, RegexRest::State& state) {
        if (start + 2 > text.size() || text[start + 1] != u'=' || (text[start] != u'k' && text[start] != u'j')) return RegexRest::none;
        if (text[start] == u'k') {
            std::size_t end = start + 2;
            while (end < text.size() && std::isalnum(static_cast<unsigned char>(text[end])) != 0) ++end;
            state[0] = start;
            state[1] = end;
        }
        return start + 2;
    };
    const auto judge = [](std::u16string_view, std::size_t v, const RegexRest::State& state, std::vector<std::optional<TextRange>>& match) {
        for (std::size_t k = 2; k < RegexRest::State::slotCount; ++k) {
            if (state[k] != RegexRest::State::unset) return RegexRest::Verdict::failed;
        }
        if (state[0] == RegexRest::State::unset) return RegexRest::Verdict::undecided;
        if (state[0] + 2 != v || state[1] <= v) return RegexRest::Verdict::failed;
        ++judgedWithState;
        match[1] = TextRange{v, state[1] - v};
        match[0] = match[1];
        return RegexRest::Verdict::matched;
    };
    const Regex whole("[kj]=(\\w+)");
    const Regex restOnly("(\\w+)");
    const RegexRest rest{&restOnly, begins, judge};
    const std::u16string text = u"k=ab j=cdefgh k=x j=y j=zz k=mnopqr j=s";
    const std::vector<RegexMatch> plain = whole.matches(std::u16string_view(text));
    ASSERT_EQ(plain.size(), 7u);
    const std::vector<RegexStartRange> everywhere{{0, text.size() + 1}};
    for (const bool ranged : {false, true}) {
        judgedWithState = 0;
        const std::vector<RegexMatch> found = ranged ? whole.matches(std::u16string_view(text), everywhere, everyAllowedStart, &rest)
                                                     : whole.matches(std::u16string_view(text), everyAllowedStart, &rest);
        ASSERT_EQ(found.size(), plain.size()) << "ranged " << ranged;
        for (std::size_t m = 0; m < plain.size(); ++m) EXPECT_EQ(found[m].utf16, plain[m].utf16) << "ranged " << ranged << " match " << m;
        // Each "k=" judged from what its begins wrote; each "j=" by the expression.
        EXPECT_EQ(judgedWithState, 3u) << "ranged " << ranged;
    }
    // A begins and a judge of the plain shape beside them still serve (every rule written before).
    const auto plainBegins = [](std::u16string_view text, std::size_t start) {
        return start + 2 <= text.size() && text[start + 1] == u'=' ? start + 2 : RegexRest::none;
    };
    const RegexRest plainRest{&restOnly, plainBegins, nullptr};
    EXPECT_EQ(whole.matches(std::u16string_view(text), everyAllowedStart, &plainRest).size(), plain.size());
}

TEST(Regex, ASeedAHintOffersWithAStartReachesTheRestOfThatStartsTryOnly) {
    // The hint reads each "k=" word itself and offers its start with a seed: the start and where
    // the word ends. The begins takes a seed only for its own start (any other gives no match, so
    // a seed that strayed to another try loses a match) and judges from it; a start offered
    // without one is left to the expression. Before each seeded start the hint also offers the
    // start before the search's position with a wrong seed, which no try may take up.
    static std::size_t seededTries = 0;
    const auto begins = [](std::u16string_view text, std::size_t start, RegexRest::State& state) {
        if (start + 2 > text.size() || text[start + 1] != u'=') return RegexRest::none;
        if (state[0] == RegexRest::State::unset) return RegexRest::undecided;
        if (state[0] != start) return RegexRest::none;
        ++seededTries;
        return start + 2;
    };
    const auto judge = [](std::u16string_view, std::size_t v, const RegexRest::State& state, std::vector<std::optional<TextRange>>& match) {
        if (state[0] + 2 != v || state[1] <= v) return RegexRest::Verdict::failed;
        match[1] = TextRange{v, state[1] - v};
        match[0] = match[1];
        return RegexRest::Verdict::matched;
    };
    const auto plainBegins = [](std::u16string_view text, std::size_t start) {
        return start + 2 <= text.size() && text[start + 1] == u'=' ? start + 2 : RegexRest::none;
    };
    static bool wrapped = false;
    // Another hinted search run by the hint before each seeded start, which ends before the seed
    // is offered: the outer search's try is its own again.
    static bool nested = false;
    // A hint that, where a start took, asks the search to take the match and goes on after it
    // in the same call, as often as the search lets it (never through a caller's function).
    static bool goingOn = false;
    // A hint that offers a word it read with a value as the judge's match itself, which the
    // search takes where its rest is the stated one (and only a search's own try takes it).
    static bool judging = false;
    static std::size_t entries = 0;
    const auto seedingHint = [](std::u16string_view text, std::size_t from, const RegexStartSet& allowed,
                                const std::function<bool(std::size_t)>& ownTry) {
        ++entries;
        // A caller's function around the search's try: the seeds go nowhere, the starts are tried.
        const std::function<bool(std::size_t)> around = [&ownTry](std::size_t p) { return ownTry(p); };
        const std::function<bool(std::size_t)>& tryAt = wrapped ? around : ownTry;
        std::size_t position = from;
        for (std::size_t p = allowed.next(position); p <= text.size(); p = allowed.next(p + 1)) {
            bool took = false;
            if (p + 1 < text.size() && text[p] == u'k' && text[p + 1] == u'=') {
                RegexRest::State seed;
                seed.clear();
                if (nested) {
                    EXPECT_EQ(Regex("j=").matches(text, everyAllowedStart).size(), 4u);
                }
                if (position > 0) {
                    seed[0] = position - 1;
                    seed[1] = text.size();
                    took = RegexRest::offer(tryAt, position - 1, seed);
                }
                std::size_t end = p + 2;
                while (end < text.size() && std::isalnum(static_cast<unsigned char>(text[end])) != 0) ++end;
                seed[0] = p;
                seed[1] = end;
                if (!took) {
                    took = judging && end > p + 2 ? RegexRest::offerJudged(tryAt, p, seed, 1, TextRange{p + 2, end - (p + 2)})
                                                  : RegexRest::offer(tryAt, p, seed);
                }
            } else {
                took = tryAt(p);
            }
            if (!took) continue;
            const std::size_t on = goingOn ? hintGoesOnFrom(tryAt) : std::string_view::npos;
            if (on == std::string_view::npos) return;
            position = on;
            p = on - 1;
        }
    };
    const Regex whole("[kj]=(\\w+)");
    const Regex restOnly("(\\w+)");
    const RegexRest stated{&restOnly, begins, judge};
    const RegexRest plain{&restOnly, plainBegins, nullptr};
    const std::u16string text = u"k=ab j=cdefgh k=x j=y j=zz k=mnopqr j=s k=";
    const std::vector<RegexMatch> expected = whole.matches(std::u16string_view(text));
    ASSERT_EQ(expected.size(), 7u);
    const std::vector<RegexStartRange> everywhere{{0, text.size() + 1}};
    struct Case {
        bool ranged, aroundTheTry, statedRest;
        std::size_t seeded;
        bool searchInside = false;
        bool goesOn = false;
        bool judged = false;
    };
    for (const Case c : {Case{false, false, true, 4}, Case{true, false, true, 4}, Case{false, true, true, 0}, Case{true, true, true, 0},
                         Case{false, false, false, 0}, Case{true, false, false, 0}, Case{false, false, true, 4, true},
                         Case{true, false, true, 4, true}, Case{false, true, true, 0, true}, Case{false, false, true, 4, false, true},
                         Case{true, false, true, 4, false, true}, Case{false, true, true, 0, false, true},
                         Case{true, false, false, 0, true, true},
                         // Judged: begins runs only for the last "k=", which has no value.
                         Case{false, false, true, 1, false, false, true}, Case{true, false, true, 1, false, false, true},
                         Case{false, true, true, 0, false, false, true}, Case{false, false, false, 0, false, false, true},
                         Case{false, false, true, 1, true, true, true}, Case{true, false, false, 0, false, true, true}}) {
        seededTries = 0;
        entries = 0;
        wrapped = c.aroundTheTry;
        nested = c.searchInside;
        goingOn = c.goesOn;
        judging = c.judged;
        const RegexRest* rest = c.statedRest ? &stated : &plain;
        const std::vector<RegexMatch> found = c.ranged ? whole.matches(std::u16string_view(text), everywhere, seedingHint, rest)
                                                       : whole.matches(std::u16string_view(text), seedingHint, rest);
        const std::string what = std::string("ranged ") + (c.ranged ? "yes" : "no") + ", around the try " + (c.aroundTheTry ? "yes" : "no") +
                                 ", stated rest " + (c.statedRest ? "yes" : "no") + ", search inside the hint " +
                                 (c.searchInside ? "yes" : "no") + ", going on " + (c.goesOn ? "yes" : "no") +
                                 ", judged " + (c.judged ? "yes" : "no");
        ASSERT_EQ(found.size(), expected.size()) << what;
        for (std::size_t m = 0; m < expected.size(); ++m) EXPECT_EQ(found[m].utf16, expected[m].utf16) << what << ", match " << m;
        EXPECT_EQ(seededTries, c.seeded) << what;
        // Asked once where it goes on, else once per match and once more to find none.
        EXPECT_EQ(entries, c.goesOn && !c.aroundTheTry ? 1 : expected.size() + 1) << what;
    }
    wrapped = false;
    nested = false;
    goingOn = false;
    judging = false;
}

TEST(Regex, EachMatchAHintOffersAsTheJudgesHoldsOnlyItsOwnGroup) {
    // "k=" words are group 1, "j=" words group 2. The hint offers each word as the judge's match
    // in its own group, but a word opening with "x", which it leaves to the search's try (the
    // expression then says). Judged matches follow one another in different groups and after
    // the expression's: none may show a group an earlier match held.
    const auto begins = [](std::u16string_view text, std::size_t start, RegexRest::State& state) {
        if (start + 2 > text.size() || text[start + 1] != u'=') return RegexRest::none;
        return state[0] == RegexRest::State::unset ? RegexRest::undecided : start + 2;
    };
    const auto judge = [](std::u16string_view, std::size_t, const RegexRest::State&, std::vector<std::optional<TextRange>>&) {
        return RegexRest::Verdict::undecided;
    };
    static bool goingOn = false;
    const auto hint = [](std::u16string_view text, std::size_t from, const RegexStartSet& allowed, const std::function<bool(std::size_t)>& tryAt) {
        for (std::size_t p = allowed.next(from); p + 2 < text.size(); p = allowed.next(p + 1)) {
            if ((text[p] != u'k' && text[p] != u'j') || text[p + 1] != u'=') continue;
            std::size_t end = p + 2;
            while (end < text.size() && std::isalnum(static_cast<unsigned char>(text[end])) != 0) ++end;
            RegexRest::State seed;
            seed.clear();
            seed[0] = p;
            const bool took = text[p + 2] == u'x' ? tryAt(p)
                                                   : RegexRest::offerJudged(tryAt, p, seed, text[p] == u'k' ? 1 : 2, TextRange{p + 2, end - (p + 2)});
            if (!took) continue;
            const std::size_t on = goingOn ? hintGoesOnFrom(tryAt) : std::string_view::npos;
            if (on == std::string_view::npos) return;
            p = on - 1;
        }
    };
    const Regex whole("k=(\\w+)|j=(\\w+)");
    // The rest holds the whole's groups, as a rest must for its judge's matches to be taken.
    const Regex restOnly("(\\w+)|(\\w+)");
    const RegexRest rest{&restOnly, begins, judge};
    const std::u16string text = u"k=ab j=cd k=ef j=xy k=gh j=ij k=xz k=mn j=kl j=op";
    const std::vector<RegexMatch> expected = whole.matches(std::u16string_view(text));
    ASSERT_EQ(expected.size(), 10u);
    const std::vector<RegexStartRange> everywhere{{0, text.size() + 1}};
    for (const bool ranged : {false, true}) {
        for (const bool goesOn : {false, true}) {
            goingOn = goesOn;
            const std::vector<RegexMatch> found =
                ranged ? whole.matches(std::u16string_view(text), everywhere, hint, &rest) : whole.matches(std::u16string_view(text), hint, &rest);
            ASSERT_EQ(found.size(), expected.size()) << "ranged " << ranged << ", going on " << goesOn;
            for (std::size_t m = 0; m < expected.size(); ++m)
                EXPECT_EQ(found[m].utf16, expected[m].utf16) << "ranged " << ranged << ", going on " << goesOn << ", match " << m;
        }
    }
    goingOn = false;
}

TEST(Regex, AHintThatGoesOnPastEachMatchFindsWhatOneCalledAfreshFinds) {
    // The hint offers every place from where it is called; after a start that matched it asks
    // where the search goes on, offers the place just before (which no try may take) and carries
    // on from there. With the search's own try it is called once for the whole search; around a
    // caller's function it returns at each match and is called again. A visit that runs a hinted
    // search of its own leaves the outer one its own again.
    static std::size_t calls = 0;
    static bool wrapped = false;
    const auto goingOn = [](std::u16string_view text, std::size_t from, const RegexStartSet& allowed,
                            const std::function<bool(std::size_t)>& ownTry) {
        ++calls;
        const std::function<bool(std::size_t)> around = [&ownTry](std::size_t p) { return ownTry(p); };
        const std::function<bool(std::size_t)>& tryAt = wrapped ? around : ownTry;
        for (std::size_t p = allowed.next(from); p <= text.size(); p = allowed.next(p + 1)) {
            if (!tryAt(p)) continue;
            const std::size_t on = hintGoesOnFrom(tryAt);
            if (on == std::string_view::npos) return;
            EXPECT_GT(on, p);
            EXPECT_FALSE(tryAt(on - 1)) << "a start before where the search goes on was tried";
            p = on - 1;
        }
    };
    struct Case {
        const char* pattern;
        std::u16string text;
        bool ranged, aroundTheTry, searchInVisit;
    };
    const std::u16string keys = u"k=ab j=cdefgh k=x j=y k=";
    const std::u16string runs = u"baab\u00e4aa";
    for (const Case& c : {Case{"[kj]=(\\w+)", keys, false, false, false}, Case{"[kj]=(\\w+)", keys, true, false, false},
                          Case{"[kj]=(\\w+)", keys, false, true, false}, Case{"[kj]=(\\w+)", keys, true, true, false},
                          Case{"[kj]=(\\w+)", keys, false, false, true}, Case{"a*", runs, false, false, false},
                          Case{"a*", runs, true, false, false}, Case{"a*", runs, false, true, true}, Case{"(?<=a)b|\\u00e4", runs, false, false, false},
                          Case{"z", runs, false, false, false}}) {
        const Regex regex(c.pattern);
        const std::vector<RegexMatch> expected = regex.matches(std::u16string_view(c.text));
        const std::vector<RegexStartRange> everywhere{{0, c.text.size() + 1}};
        calls = 0;
        wrapped = c.aroundTheTry;
        std::vector<RegexMatch> found;
        const RegexVisitor keep = [&](const RegexMatch& match) {
            if (c.searchInVisit) {
                const Regex inner("[ja]");
                const std::size_t before = calls;
                EXPECT_EQ(inner.matches(std::u16string_view(c.text), goingOn).size(), inner.matches(std::u16string_view(c.text)).size());
                calls = before;
            }
            found.push_back(match);
        };
        if (c.ranged) {
            regex.visitMatches(std::u16string_view(c.text), everywhere, goingOn, nullptr, keep);
        } else {
            regex.visitMatches(std::u16string_view(c.text), goingOn, nullptr, keep);
        }
        const std::string what = std::string(c.pattern) + ", ranged " + (c.ranged ? "yes" : "no") + ", around the try " +
                                 (c.aroundTheTry ? "yes" : "no") + ", search in the visit " + (c.searchInVisit ? "yes" : "no");
        ASSERT_EQ(found.size(), expected.size()) << what;
        for (std::size_t m = 0; m < expected.size(); ++m) EXPECT_EQ(found[m].utf16, expected[m].utf16) << what << ", match " << m;
        if (c.aroundTheTry) {
            EXPECT_GE(calls, expected.size()) << what;
        } else {
            EXPECT_EQ(calls, 1u) << what;
        }
    }
    wrapped = false;
}

TEST(Regex, APatternLeftForItsFirstUseFailsEveryCallThatNeedsIt) {
    const Regex regex("a(b", RegexFlags::none, {}, RegexCompiling::onFirstUse);
    EXPECT_EQ(regex.pattern(), "a(b");  // known without compiling
    const std::vector<std::pair<const char*, std::function<void()>>> calls = {
        {"compile", [&] { regex.compile(); }},
        {"matches", [&] { (void)regex.matches(std::string_view("ab")); }},
        {"matches in UTF-16", [&] { (void)regex.matches(std::u16string_view(u"ab")); }},
        {"hinted", [&] { (void)regex.matches(std::u16string_view(u"ab"), everyAllowedStart); }},
        {"first match", [&] { (void)regex.firstMatch("ab"); }},
        {"replacing", [&] { (void)regex.replacingMatches(std::string_view("ab"), "x"); }},
        {"group count", [&] { (void)regex.captureGroupCount(); }},
    };
    for (int round = 0; round < 2; ++round) {
        for (const auto& [name, call] : calls) {
            try {
                call();
                ADD_FAILURE() << name << " did not throw";
            } catch (const RegexError& error) {
                EXPECT_EQ(error.kind(), RegexError::Kind::invalidPattern) << name;
                EXPECT_NE(std::string(error.what()).find("a(b"), std::string::npos) << name;
            }
        }
    }
}

TEST(Regex, APatternLeftForItsFirstUseIsCompiledOnceWhicheverThreadsNeedItFirst) {
    const Regex eager("(?i)\\b(token)=(\\w{4,})");
    for (int trial = 0; trial < 20; ++trial) {
        const Regex lazy("(?i)\\b(token)=(\\w{4,})", RegexFlags::none, {}, RegexCompiling::onFirstUse);
        const Regex copy = lazy;  // shares what the first use compiles
        std::vector<std::thread> threads;
        std::vector<std::size_t> found(6);
        for (std::size_t t = 0; t < found.size(); ++t) {
            threads.emplace_back([&, t] {
                const Regex& r = t % 2 ? lazy : copy;
                if (t == 3) r.compile();
                found[t] = t % 3 == 0 ? r.matches("TOKEN=abcd token=xyz1 token=no").size()
                                      : r.matches(std::u16string_view(u"TOKEN=abcd token=xyz1 token=no"), everyAllowedStart).size();
            });
        }
        for (auto& thread : threads) thread.join();
        EXPECT_EQ(found, std::vector<std::size_t>(6, 2));
        EXPECT_EQ(lazy.captureGroupCount(), eager.captureGroupCount());
        EXPECT_EQ(wholeMatches(copy, "token=abcd"), wholeMatches(eager, "token=abcd"));
    }
}

/// Where ICU itself finds `pattern` in `text`, with or without case folding: every match's start
/// and end and each group's.
std::vector<std::vector<int32_t>> icuMatches(std::string_view pattern, const icu::UnicodeString& text, bool folded = false) {
    UErrorCode status = U_ZERO_ERROR;
    UParseError error{};
    std::unique_ptr<icu::RegexPattern> compiled(icu::RegexPattern::compile(
        icu::UnicodeString::fromUTF8(icu::StringPiece(pattern.data(), static_cast<int32_t>(pattern.size()))),
        folded ? UREGEX_CASE_INSENSITIVE : 0, error, status));
    EXPECT_TRUE(U_SUCCESS(status)) << pattern;
    if (U_FAILURE(status)) return {};
    std::unique_ptr<icu::RegexMatcher> matcher(compiled->matcher(text, status));
    std::vector<std::vector<int32_t>> out;
    while (matcher->find(status)) {
        std::vector<int32_t> match;
        for (int32_t g = 0; g <= matcher->groupCount(); ++g) {
            match.push_back(matcher->start(g, status));
            match.push_back(matcher->end(g, status));
        }
        out.push_back(match);
    }
    return out;
}

TEST(Regex, EachSetCompiledWithoutFoldingMatchesEveryCharacterItMatchesFolded) {
    icu::UnicodeString everyCharacter;
    for (UChar32 c = 0; c <= 0x10FFFF; ++c)
        if (c < 0xD800 || c > 0xDFFF) everyCharacter.append(c);
    ASSERT_FALSE(Regex::setsCompiledWithoutFolding().empty());
    for (const std::string_view set : Regex::setsCompiledWithoutFolding()) {
        const auto plain = icuMatches(set, everyCharacter);
        EXPECT_GT(plain.size(), 1000u) << set;
        EXPECT_TRUE(plain == icuMatches(set, everyCharacter, true)) << set << " matches other characters folded";
    }
}

TEST(Regex, APatternWritingASetCompiledWithoutFoldingMatchesAsICUMatchesIt) {
    // Case forms that fold to letters of other scripts or signs (Kelvin, long s, dotted I, sharp
    // s, final sigma), digits, the underscore, a pair beyond the basic plane.
    const std::u16string text = u"Kelvin \u212A ſtraße İstanbul ΣΊΣΥΦΟΣ x_y 42 ab12 𝐀𝐁 [^\\W\\d_] Q-[a]";
    const icu::UnicodeString icuText(false, text.data(), static_cast<int32_t>(text.size()));
    for (const char* pattern : {
             R"re((?i)[^\W\d_]+)re", R"re((?i)([^\W\d_]{2,3}?)(\d*))re", R"re((?i)[^\W\d_]{2}|[^\W\d_]{1,}+)re",
             R"re((?i)(?<=[^\W\d_])[_\d])re", R"re((?i)[[^\W\d_]\d]+)re", R"re((?i)\Q[^\W\d_]\E)re", R"re((?i)\[[^\W\d_]+)re",
             R"re((?i)k[^\W\d_]*?n|ß)re", R"re([^\W\d_]+(?i:[^\W\d_]{3,}))re", R"re((?i)[^\W\d_]{3,}?\s)re", R"re((?i)[^\W\d_])re",
         }) {
        const Regex regex(pattern);
        std::vector<std::vector<int32_t>> found;
        for (const RegexMatch& match : regex.matches(std::u16string_view(text))) {
            std::vector<int32_t> ranges;
            for (const auto& range : match.utf16) {
                ranges.push_back(range ? static_cast<int32_t>(range->location) : -1);
                ranges.push_back(range ? static_cast<int32_t>(range->end()) : -1);
            }
            found.push_back(ranges);
        }
        EXPECT_EQ(found, icuMatches(pattern, icuText)) << pattern;
        EXPECT_FALSE(found.empty()) << pattern;
    }
}

TEST(Regex, OneCompiledPatternServesManyThreads) {
    const Regex regex("(?i)\\b(token)=(\\w{4,})");
    const Regex copy = regex;  // shares the compiled pattern
    std::vector<std::thread> threads;
    std::vector<std::size_t> counts(4);
    for (std::size_t t = 0; t < counts.size(); ++t) {
        threads.emplace_back([&, t] {
            const Regex& r = t % 2 ? regex : copy;
            std::size_t total = 0;
            for (int i = 0; i < 300; ++i) total += r.matches("TOKEN=abcd token=xyz1 token=no").size();
            counts[t] = total;
        });
    }
    for (auto& thread : threads) thread.join();
    for (std::size_t c : counts) EXPECT_EQ(c, 600u);
    EXPECT_EQ(copy.pattern(), regex.pattern());

    // Confined and hinted searches too, each thread with texts of its own length.
    threads.clear();
    std::vector<std::size_t> wrong(6);
    for (std::size_t t = 0; t < wrong.size(); ++t) {
        threads.emplace_back([&, t] {
            const std::u16string text = std::u16string(t * 7, u'x') + u" token=abcd token=xyz1";
            const std::vector<RegexStartRange> ranges = {{0, text.size() + 1, text.size()}};
            const std::vector<std::size_t> expected = {t * 7 + 1, t * 7 + 12};
            for (int i = 0; i < 200; ++i) {
                const std::vector<RegexMatch> found = i % 2 ? regex.matches(std::u16string_view(text), ranges)
                                                            : copy.matches(std::u16string_view(text), ranges, everyAllowedStart);
                if (startsOf(found) != expected) ++wrong[t];
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(wrong, std::vector<std::size_t>(6, 0));
}

}  // namespace
}  // namespace daxel
