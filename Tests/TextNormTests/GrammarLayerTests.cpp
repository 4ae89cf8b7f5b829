// The grammar-building layer: each operation's rule run through the library's own engine, with
// the texts it accepts (and what it writes for them) and the texts it rejects.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "Layer.hpp"
#include "fst/Driver.hpp"
#include "fst/OpenFst.hpp"

namespace {

namespace g = textnorm::grammars;
using g::Rule;

/// The rule's best output for the text, as the library reads it, or none when it rejects the
/// text. A closing mark is written after the rule's output, so an empty output shows as "".
std::optional<std::string> run(const Rule& rule, const std::string& text, bool optimise = false) {
    const textnorm::fst::Grammar grammar{g::finished(rule + g::insert("|"), optimise)};
    std::optional<std::string> out = textnorm::fst::engine::apply(grammar, text);
    if (out) out->pop_back();
    return out;
}

struct Case {
    const char* name;
    Rule rule;
    std::vector<std::pair<std::string, std::string>> accepted;  // text and output
    std::vector<std::string> rejected;
};

void check(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        for (const bool optimise : {false, true}) {
            for (const auto& [text, output] : c.accepted)
                EXPECT_EQ(run(c.rule, text, optimise), output) << c.name << " on \"" << text << "\"" << optimise;
            for (const std::string& text : c.rejected)
                EXPECT_EQ(run(c.rule, text, optimise), std::nullopt) << c.name << " on \"" << text << "\"";
        }
    }
}

g::Table numbers() { return {{"1", "one", 0.0F}, {"2", "two", 0.0F}}; }

TEST(GrammarLayer, BuildingBlocks) {
    check({
        {"accept", g::accept("ab"), {{"ab", "ab"}}, {"a", "abc", ""}},
        {"the empty acceptor", g::accept(""), {{"", ""}}, {"a"}},
        {"cross of texts", g::cross("ab", "xyz"), {{"ab", "xyz"}}, {"xyz", "a"}},
        {"cross of rules", g::cross(g::chars("ab"), g::accept("x") | g::accept("xx").weight(1)),
         {{"a", "x"}, {"b", "x"}},
         {"ab", "x"}},
        {"insert", g::accept("a") + g::insert("-") + g::accept("b"), {{"ab", "a-b"}}, {"a-b"}},
        {"remove", g::remove(",") + g::accept("5"), {{",5", "5"}}, {"5"}},
        {"remove a rule", g::remove(g::chars("xy").plus()), {{"xyyx", ""}}, {"xa"}},
        {"chars", g::chars("a\u00E9"), {{"a", "a"}, {"\u00E9", "\u00E9"}}, {"b", "\xC3", "ab"}},
        {"byte range", g::byte_range('0', '9'), {{"0", "0"}, {"9", "9"}}, {"a", "10"}},
        {"digit", g::digit().plus(), {{"2024", "2024"}}, {"20a4", ""}},
        {"any character", g::utf8_char().plus(),
         {{"a\u00E9\u4E09\U0001F600", "a\u00E9\u4E09\U0001F600"}},
         {"\xC3", "\xC3\x28", "\xFF", ""}},
        {"any character but some", g::utf8_char(" \u00A0").plus(), {{"a\u00E9", "a\u00E9"}}, {"a b", "a\u00A0b", "\xC2"}},
    });
}

TEST(GrammarLayer, Combinations) {
    const Rule a = g::accept("a");
    const Rule b = g::accept("b");
    check({
        {"concatenation", a + b, {{"ab", "ab"}}, {"a", "b", "ba"}},
        {"sequence", g::sequence({a, b, a}), {{"aba", "aba"}}, {"ab"}},
        {"the empty sequence", g::sequence({}), {{"", ""}}, {"a"}},
        {"union", a | b, {{"a", "a"}, {"b", "b"}}, {"ab", ""}},
        {"any of nothing", g::any_of({}), {}, {"", "a"}},
        {"star", a.star(), {{"", ""}, {"aaa", "aaa"}}, {"ab"}},
        {"plus", a.plus(), {{"a", "a"}, {"aa", "aa"}}, {""}},
        {"ques", a.ques() + b, {{"b", "b"}, {"ab", "ab"}}, {"aab"}},
        {"repeat", a.repeat(2, 3), {{"aa", "aa"}, {"aaa", "aaa"}}, {"a", "aaaa"}},
        {"repeat exactly", a.repeat(0, 0) + b, {{"b", "b"}}, {"ab"}},
        {"rejecting", Rule(), {}, {"", "a"}},
    });
}

TEST(GrammarLayer, WeightsChooseBetweenReadings) {
    const Rule one = g::cross("1", "one");
    const Rule digit = g::cross("1", "digit");
    check({
        {"the cheaper alternative", one.weight(2) | digit.weight(1), {{"1", "digit"}}, {}},
        {"weights add along a path", (one.weight(1) + one.weight(1)) | (digit + digit).weight(1.5F),
         {{"11", "digitdigit"}}, {}},
        {"a longer match beats two short ones", (g::cross("12", "twelve") | g::string_map(numbers())).weight(1).plus(),
         {{"12", "twelve"}, {"1212", "twelvetwelve"}, {"21", "twoone"}}, {}},
    });
}

TEST(GrammarLayer, StringMaps) {
    const Rule map = g::string_map(numbers());
    check({
        {"a map crossed and closed", map.plus(), {{"12", "onetwo"}, {"2", "two"}}, {"3", "13", ""}},
        {"shared prefixes", g::string_map({{"a", "1", 0}, {"ab", "2", 0}, {"abc", "3", 0}}),
         {{"a", "1"}, {"ab", "2"}, {"abc", "3"}}, {"abd", "b"}},
        {"a row to nothing", g::string_map({{"x", "", 0}}) + g::accept("y"), {{"xy", "y"}}, {"y"}},
        {"row weights", g::string_map({{"a", "first", 1}, {"a", "second", 0.5F}}), {{"a", "second"}}, {}},
        {"the inputs", g::input_set(numbers()), {{"1", "1"}, {"2", "2"}}, {"one"}},
        {"composition", g::compose(map.plus(), g::cross("one", "1") | g::cross("two", "2") | g::accept("onetwo")),
         {{"1", "1"}, {"2", "2"}, {"12", "onetwo"}}, {"11", "3"}},
        {"inversion", map.invert(), {{"one", "1"}}, {"1"}},
        {"the output side", map.output(), {{"two", "two"}}, {"2"}},
    });
}

TEST(GrammarLayer, RewritesEverywhere) {
    const Rule rewrite = g::rewrite_all({{"a", "x", 0}, {"ab", "y", 0}, {"  ", " ", 0}});
    check({{"longest match at each place, the rest copied", rewrite,
            {{"", ""}, {"cab", "cy"}, {"aab", "xy"}, {"ba", "bx"}, {"a   b", "x  b"}, {"\u00E9", "\u00E9"}},
            {}}});
}

TEST(GrammarLayer, TaggedTokensAsTheDriverSerialisesThem) {
    // The classify side writes the field syntax; the verbalize side reads a token exactly as
    // the driver offers it.
    const Rule classify = g::tag_token(g::tag_group("cardinal", g::tag("integer", g::digit().plus())));
    const Rule verbalize = g::token(g::group("cardinal", g::field("integer", g::string_map(numbers()).plus())));
    check({
        {"classify", classify, {{"12", "tokens { cardinal { integer: \"12\" } } "}}, {"1a"}},
        {"verbalize", verbalize, {{" tokens {  cardinal { integer: \"12\"  }  } ", "onetwo"}},
         {"tokens { cardinal { integer: \"12\" } } "}},
        {"the order marker", g::tag_order(), {{"", "preserve_order: true "}}, {}},
        {"reading the order marker", g::order(), {{"preserve_order: true ", ""}}, {"preserve_order: false "}},
    });
}

TEST(GrammarLayer, TheDriverKeepsTheWrittenTextOfATokenItsVerbalizerCannotRead) {
    // Words are name tokens; "1,5" is a token the verbalizer has no reading for, tagged by its
    // digits alone, so its value is not what was written.
    const Rule word = g::tag_token(g::tag("name", g::byte_range('a', 'z').plus()));
    const Rule odd = g::tag_token(g::tag_group("odd", g::tag("value", g::digit() + g::remove(",") + g::digit())));
    const Rule gap = g::remove(g::accept(" ").plus());
    const Rule item = word | odd;
    const textnorm::fst::Grammar classify{g::finished(g::remove(g::accept(" ").star()) + item + (gap + item).star() +
                                                      g::remove(g::accept(" ").star()))};
    const textnorm::fst::Grammar verbalize{
        g::finished(g::token(g::field("name", g::cross("a", "one") | g::cross("b", "two"))))};
    struct Case {
        const char* input;
        const char* separator;
        const char* output;
    };
    // The white space between tokens is the input's, whatever the separator.
    const Case cases[] = {
        {"a 1,5  b", " ", "one 1,5  two"},
        {"a 1,5  b", "", "one 1,5  two"},
        {" 1,5 a 2,5 ", " ", " 1,5 one 2,5 "},
        {"1,5 1,5 zz", " ", "1,5 1,5 zz"},  // the same unread token twice, and an unread word
    };
    for (const Case& c : cases) {
        EXPECT_EQ(textnorm::fst::driver::normalize(classify, verbalize, nullptr, c.input, c.separator), c.output)
            << c.input << " with \"" << c.separator << "\"";
    }
}

TEST(GrammarLayer, ReadingFirstKeepsTheRelationAndLeavesNoOpeningUnread) {
    const Rule tokens = (g::insert("ab") + g::accept("x").weight(1)) | (g::insert("cd") + g::accept("y") + g::insert("!")) |
                        g::insert("e") | (g::insert("f") + g::insert("g") + g::remove("zz"));
    const Rule moved = tokens.read_first();
    check({{"read first", moved, {{"x", "abx"}, {"y", "cdy!"}, {"", "e"}, {"zz", "fg"}}, {"xy", "z"}}});
    // From the start, every arc that writes also reads, but for the empty text's path.
    const g::Fst& fst = moved.fst();
    int writingWithoutReading = 0;
    for (::fst::ArcIterator<g::Fst> arcs(fst, fst.Start()); !arcs.Done(); arcs.Next())
        writingWithoutReading += arcs.Value().ilabel == 0 && arcs.Value().olabel != 0 ? 1 : 0;
    EXPECT_LE(writingWithoutReading, 1);
    // Weights stay where they were along each path.
    EXPECT_EQ(run((tokens | g::cross("x", "cheap")).read_first(), "x"), "cheap");
}

TEST(GrammarLayer, OptimisingKeepsTheRelationAndShrinksTheMachine) {
    const Rule map = g::string_map(numbers()) | g::string_map(numbers()) | g::cross("1", "uno").weight(3);
    const Rule optimised = map.optimize();
    EXPECT_LT(optimised.states(), map.states());
    for (const char* text : {"1", "2"}) EXPECT_EQ(run(optimised, text), run(map, text)) << text;
    EXPECT_EQ(run(optimised, "3"), std::nullopt);
    EXPECT_TRUE(Rule().accepts_nothing());
    EXPECT_FALSE(g::accept("").accepts_nothing());
}

TEST(GrammarLayer, ReadsTables) {
    const g::Table rows = g::parse_table(
        "# a comment\n1\tone\n\n2\ttwo\t0.5\r\nsame\n# the last line has no line break\n3\tthree", "test");
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].in, "1");
    EXPECT_EQ(rows[0].out, "one");
    EXPECT_EQ(rows[0].weight, 0.0F);
    EXPECT_EQ(rows[1].out, "two");
    EXPECT_EQ(rows[1].weight, 0.5F);
    EXPECT_EQ(rows[2].out, "same");
    EXPECT_EQ(rows[3].out, "three");
    EXPECT_EQ(g::parse_table("x\t\n", "test")[0].out, "");  // an empty spoken form is kept

    const std::string dir = ::testing::TempDir();
    std::ofstream(dir + "/layer-table.tsv") << "a\tb\n";
    g::set_table_root(dir);
    ASSERT_EQ(g::table("layer-table.tsv").size(), 1u);
    std::remove((dir + "/layer-table.tsv").c_str());
}

TEST(GrammarLayerDeathTest, BadTablesNameTheirLine) {
    EXPECT_EXIT(g::parse_table("1\tone\n2\ttwo\tmuch\n", "digits.tsv"), ::testing::ExitedWithCode(1),
                "digits.tsv:2: bad weight \"much\"");
    EXPECT_EXIT(g::parse_table("a\tb\tc\td\n", "t.tsv"), ::testing::ExitedWithCode(1), "t.tsv:1: more than three");
    EXPECT_EXIT(g::parse_table("\tb\n", "t.tsv"), ::testing::ExitedWithCode(1), "t.tsv:1: empty written form");
    g::set_table_root("/nonexistent");
    EXPECT_EXIT(g::table("en/none.tsv"), ::testing::ExitedWithCode(1), "cannot read table /nonexistent/en/none.tsv");
}

}  // namespace
