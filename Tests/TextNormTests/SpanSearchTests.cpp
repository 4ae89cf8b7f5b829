#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "lib/SentenceNormalizer.hpp"

namespace textnorm {
namespace {

// A class that knows a fixed set of texts and records every text it is asked about.
struct TestClass {
    std::map<std::string, std::string, std::less<>> answers;
    std::vector<std::string> asked;

    ClassParse parse() {
        return [this](std::string_view text) -> std::optional<std::string> {
            asked.emplace_back(text);
            const auto found = answers.find(text);
            if (found == answers.end()) return std::nullopt;
            return found->second;
        };
    }
};

std::string words(int count, const char* stem = "w") {
    std::string out;
    for (int i = 1; i <= count; ++i) out += (i > 1 ? " " : "") + std::string(stem) + std::to_string(i);
    return out;
}

TEST(SpanSearch, TheLongestSpanWithACandidateWinsWhateverTheScores) {
    struct Case {
        const char* name;
        std::map<std::string, std::string, std::less<>> high;  // score 200, asked first
        std::map<std::string, std::string, std::less<>> low;   // score 10
        const char* text;
        const char* result;
    };
    const Case cases[] = {
        {"longest of one class", {{"one", "1"}, {"one two", "12"}, {"one two three", "123"}}, {},
         "one two three four", "123 four"},
        {"a longer span of a lower score", {{"one", "1"}}, {{"one two", "12"}}, "one two", "12"},
        {"spans restart after a replaced one", {{"one two", "12"}, {"three", "3"}}, {}, "one two three", "12 3"},
        {"spans across punctuation", {{"one, two", "1,2"}}, {}, "say one, two!", "say 1,2!"},
        {"a candidate used untrimmed", {{"one two", " 12 "}}, {}, "say one two now", "say  12  now"},
        {"no class answers", {}, {}, "say  one\ttwo", "say one two"},
        {"the first pretoken keeps its separator", {{"two", "2"}}, {}, "one two(three)", "one 2(three)"},
        {"a closing character before a replacement", {{"two", "2"}}, {}, "(one)two", "(one) 2"},
    };
    for (const auto& c : cases) {
        TestClass high{c.high, {}};
        TestClass low{c.low, {}};
        const ClassTable table = {{"high", high.parse(), 200, SpanCondition::always},
                                  {"low", low.parse(), 10, SpanCondition::always}};
        EXPECT_EQ(normalize_sentence_with(table, c.text, 16, {}), c.result) << c.name;
    }
}

TEST(SpanSearch, AnAnswerThatIsEmptyOrTheSpanItselfIsNoCandidate) {
    struct Case {
        const char* answer;
        const char* result;
    };
    // The two-word span's answer; the one-word span "one" always answers "1".
    const Case cases[] = {
        {"one two", "1 two"},
        {"", "1 two"},
        {" \t ", "1 two"},
        {" one two ", "1 two"},  // the span's text once trimmed
        {"One two", "One two"},
        {"12", "12"},
    };
    for (const auto& c : cases) {
        TestClass cls{{{"one two", c.answer}, {"one", "1"}}, {}};
        const ClassTable table = {{"test", cls.parse(), 50, SpanCondition::always}};
        EXPECT_EQ(normalize_sentence_with(table, "one two", 16, {}), c.result) << '"' << c.answer << '"';
    }
}

TEST(SpanSearch, TheFirstClassThatAnswersDecidesTheSpanEvenWithoutACandidate) {
    TestClass first{{{"one two", "one two"}}, {}};
    TestClass second{{{"one two", "12"}, {"one", "1"}}, {}};
    const ClassTable table = {{"first", first.parse(), 50, SpanCondition::always},
                              {"second", second.parse(), 90, SpanCondition::always}};
    EXPECT_EQ(normalize_sentence_with(table, "one two", 16, {}), "1 two");
    // The second class was never asked about the span the first one answered.
    EXPECT_EQ(second.asked, (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(first.asked, (std::vector<std::string>{"one two", "one", "two"}));
}

TEST(SpanSearch, SpansAreAskedFromTheLongestDownAndNeverLongerThanTheLimit) {
    struct Case {
        const char* text;
        uint32_t limit;
        std::vector<std::string> asked;
    };
    const Case cases[] = {
        {"a b c", 16, {"a b c", "a b", "a", "b c", "b", "c"}},
        {"a b c", 2, {"a b", "a", "b c", "b", "c"}},
        {"a b c", 1, {"a", "b", "c"}},
        {"a b c", 0, {"a", "b", "c"}},  // no span is shorter than one pretoken
        {"(a)", 3, {"(a)", "(a", "(", "a)", "a", ")"}},
    };
    for (const auto& c : cases) {
        TestClass cls;
        const ClassTable table = {{"test", cls.parse(), 50, SpanCondition::always}};
        EXPECT_EQ(normalize_sentence_with(table, c.text, c.limit, {}), c.text);
        EXPECT_EQ(cls.asked, c.asked) << c.text << " / " << c.limit;
    }
}

TEST(SpanSearch, SixteenPretokensMakeOneSpanAndASeventeenthStaysOutside) {
    TestClass cls{{{words(16), "ALL16"}, {words(15) + " (", "15("}}, {}};
    const ClassTable table = {{"test", cls.parse(), 50, SpanCondition::always}};
    EXPECT_EQ(normalize_sentence_with(table, words(16), 16, {}), "ALL16");
    EXPECT_EQ(normalize_sentence_with(table, words(17), 16, {}), "ALL16 w17");
    EXPECT_EQ(normalize_sentence_with(table, words(16), 15, {}), words(16));
    // Punctuation pretokens count: "(" is the sixteenth.
    EXPECT_EQ(normalize_sentence_with(table, words(15) + " (x)", 16, {}), "15(x)");
    EXPECT_EQ(normalize_sentence_with(table, words(16), 1, {}), words(16));
}

// The inverse sentence table with every class replaced by one that answers "<name>" for any
// text, so that the first class taking part shows in the result.
ClassTable namedClasses(const ClassTable& real, std::vector<std::string>* asked = nullptr) {
    ClassTable table = real;
    for (auto& entry : table) {
        const std::string name(entry.name);
        entry.parse = [name, asked](std::string_view) -> std::optional<std::string> {
            if (asked) asked->push_back(name);
            return "<" + name + ">";
        };
    }
    return table;
}

ClassTable withoutClasses(ClassTable table, std::initializer_list<std::string_view> names) {
    std::erase_if(table, [&](const SpanClass& c) {
        for (auto n : names)
            if (c.name == n) return true;
        return false;
    });
    return table;
}

TEST(SpanSearch, InverseSentenceConditionsDecideWhichClassesTakePart) {
    // Only the ordinal and the two cardinal readings are left, so their conditions decide.
    const ClassTable numbers = withoutClasses(namedClasses(itn_sentence_classes()),
        {"custom_rules", "whitelist", "punctuation", "money", "measure", "date", "time", "electronic", "decimal",
         "fraction"});
    ASSERT_EQ(numbers.size(), 3u);
    const ClassTable cardinals = withoutClasses(numbers, {"ordinal"});
    struct Case {
        const char* name;
        const ClassTable* table;
        const char* text;
        uint32_t limit;
        SpanOptions options;
        const char* result;
    };
    const Case cases[] = {
        {"aviation reading only with aviation on", &cardinals, "one two", 16, {true, false}, "<cardinal_aviation>"},
        {"plain reading only with aviation off", &cardinals, "one two", 16, {false, false}, "<cardinal>"},
        {"plain reading up to four words", &cardinals, "a b c d", 16, {false, false}, "<cardinal>"},
        {"plain reading never for five words", &cardinals, "a b c d e", 16, {false, false}, "<cardinal> <cardinal>"},
        {"the aviation reading knows no word limit", &cardinals, "a b c d e", 16, {true, false},
         "<cardinal_aviation>"},
        {"punctuation pretokens joined without a space are no words", &cardinals, "a, b. c! d?", 16, {false, false},
         "<cardinal>"},
        {"ordinal asked with second as a word off", &numbers, "Second", 16, {false, false}, "<ordinal>"},
        {"ordinal skipped for the single word second", &numbers, "SeCoNd", 16, {false, true}, "<cardinal>"},
        {"ordinal asked for two words", &numbers, "second place", 16, {false, true}, "<ordinal>"},
        {"ordinal asked for another word", &numbers, "seconds", 16, {false, true}, "<ordinal>"},
        {"non-ASCII letters are not folded", &numbers, "\u0405econd", 16, {false, true}, "<ordinal>"},
        {"the single word second inside a sentence", &numbers, "the second", 1, {false, true},
         "<ordinal> <cardinal>"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(normalize_sentence_with(*c.table, c.text, c.limit, c.options), c.result) << c.name;
}

TEST(SpanSearch, NoConditionStopsAnInverseClassBesidesTheThree) {
    const SpanOptions all[] = {{false, false}, {true, false}, {false, true}, {true, true}};
    for (const auto& options : all) {
        std::vector<std::string> asked;
        const ClassTable table = namedClasses(itn_sentence_classes(), &asked);
        // A class that answers nothing for every class but the last lets every class be asked.
        ClassTable silent = table;
        for (auto& entry : silent) {
            const auto inner = entry.parse;
            entry.parse = [inner](std::string_view t) -> std::optional<std::string> {
                inner(t);
                return std::nullopt;
            };
        }
        normalize_sentence_with(silent, "second", 16, options);
        std::vector<std::string> expected;
        for (const auto& entry : itn_sentence_classes()) {
            const std::string name(entry.name);
            if (name == "cardinal_aviation" && !options.aviation) continue;
            if (name == "cardinal" && options.aviation) continue;
            if (name == "ordinal" && options.secondAsWord) continue;
            expected.push_back(name);
        }
        EXPECT_EQ(asked, expected) << options.aviation << options.secondAsWord;
    }
}

TEST(SpanSearch, SpokenFormSentencesTurnBackquotePairsIntoDoubleQuotes) {
    struct Case {
        const char* text;
        const char* result;
    };
    const Case cases[] = {
        {"say ``hi`` now", "say \"hi\" now"},
        {"```", "\"`"},
        {"````", "\"\""},
        {"a`b", "a`b"},
        {"  ``  ", "\""},
    };
    for (const auto& c : cases) EXPECT_EQ(tn_normalize_sentence_with_max_span(c.text, 16), c.result) << c.text;
    // Phrases keep their backquotes.
    EXPECT_EQ(tn_normalize(" ``hi`` "), "``hi``");
}

TEST(PhraseNormalizer, TheFirstAnswerIsTheResultAsItIsAndOtherwiseTheTrimmedText) {
    TestClass first{{{"one", "1"}, {"same", "same"}, {"empty", ""}}, {}};
    TestClass second{{{"one", "uno"}, {"two", "2"}, {"same", "other"}}, {}};
    const ClassTable table = {{"first", first.parse(), 0, SpanCondition::always},
                              {"second", second.parse(), 0, SpanCondition::always}};
    struct Case {
        const char* text;
        const char* result;
    };
    const Case cases[] = {
        {" one ", "1"}, {"two", "2"}, {"same", "same"}, {"empty", ""}, {"\t three \n", "three"}, {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(normalize_phrase_with(table, c.text, {}), c.result) << c.text;
    // The whole trimmed text is asked once, however many words it has.
    first.asked.clear();
    normalize_phrase_with(table, "  a  b c d e f  ", {});
    EXPECT_EQ(first.asked, (std::vector<std::string>{"a  b c d e f"}));
}

TEST(PhraseNormalizer, SecondAsAWordSkipsOnlyTheOrdinalOfTheWholePhrase) {
    const ClassTable numbers = withoutClasses(namedClasses(itn_phrase_classes()),
        {"custom_rules", "whitelist", "punctuation", "word", "digits", "time", "date", "money", "measure", "decimal",
         "telephone", "electronic", "fraction"});
    ASSERT_EQ(numbers.size(), 2u);
    struct Case {
        const char* text;
        bool secondAsWord;
        const char* result;
    };
    const Case cases[] = {
        {" Second\t", true, "<cardinal>"},
        {"second", false, "<ordinal>"},
        {"second one", true, "<ordinal>"},
        // No word-count limit and no aviation in phrases: the cardinal reads any length.
        {"a b c d e f", true, "<ordinal>"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(normalize_phrase_with(numbers, c.text, {false, c.secondAsWord}), c.result) << c.text;
    const ClassTable cardinalOnly = withoutClasses(numbers, {"ordinal"});
    EXPECT_EQ(normalize_phrase_with(cardinalOnly, "a b c d e f", {true, false}), "<cardinal>");
}

}  // namespace
}  // namespace textnorm

namespace textnorm {
namespace {

// The sentence's punctuation stays the sentence's: a class answer that swallowed a closing mark
// is replaced by the answer for the span without it, or, where that span has none, followed by
// the mark; a span that begins with such a mark is not asked about.
TEST(SpanSearch, ClosingMarksStayAfterTheAnswers) {
    const std::map<std::string, std::string, std::less<>> answers = {
        {"$40,", "forty dollars"}, {"$40", "forty dollars"}, {"5 p.m.", "five PM"}, {", May 10", "may tenth"},
        {"May 10", "may tenth"}, {"Dr.", "doctor"}, {"(y)", "(why)"}, {"7.", "seven"}, {"7", "seven"},
    };
    std::vector<std::string> asked;
    const auto ask = [&](std::string_view span, const SpanContext&) -> std::optional<SpanAnswer> {
        asked.emplace_back(span);
        const auto found = answers.find(span);
        if (found == answers.end()) return std::nullopt;
        return SpanAnswer{found->second, 50, {}};
    };
    struct Case {
        const char* text;
        bool keep;
        const char* result;
    };
    const Case cases[] = {
        {"It cost $40, not more.", true, "It cost forty dollars, not more."},
        {"It cost $40, not more.", false, "It cost forty dollars not more."},
        // no span without the stop: the stop follows the answer
        {"at 5 p.m.", true, "at five PM."},
        {"on Saturday, May 10", true, "on Saturday, may tenth"},
        {"on Saturday, May 10", false, "on Saturdaymay tenth"},
        // a stop inside a sentence after a letter belongs to the abbreviation
        {"ask Dr. Smith", true, "ask doctor Smith"},
        // after a digit it ends the sentence, even before a capital
        {"Take 7. Then", true, "Take seven. Then"},
        // an answer that ends in the mark keeps it
        {"(y)", true, "(why)"},
    };
    for (const auto& c : cases) EXPECT_EQ(search_spans_in_context(c.text, 16, ask, c.keep), c.result) << c.text;
    asked.clear();
    search_spans_in_context("a, b", 16, ask, true);
    EXPECT_EQ(asked, (std::vector<std::string>{"a, b", "a,", "a", "b"}));
}

TEST(SpanSearch, EachSpanIsAskedWithThePretokensAroundIt) {
    std::vector<std::string> seen;
    const auto ask = [&](std::string_view span, const SpanContext& context) -> std::optional<SpanAnswer> {
        seen.push_back("[" + std::string(context.before) + "|" + std::string(span) + "|" + std::string(context.after) + "]");
        return std::nullopt;
    };
    search_spans_in_context("a b, c", 2, ask, false);
    EXPECT_EQ(seen, (std::vector<std::string>{"[|a b|,]", "[|a|b]", "[a|b,|c]", "[a|b|,]", "[b|, c|]", "[b|,|c]",
                                              "[,|c|]"}));
}

}  // namespace
}  // namespace textnorm
