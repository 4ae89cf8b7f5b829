#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "TextNormTests/TextNormTesting.hpp"
#include "custom_rules/CustomRules.hpp"

namespace textnorm {
namespace {

using testing::taken;
using Exports = testing::EmptyRules;

struct TextFunction {
    const char* name;
    std::function<char*(const char*)> call;
};

const std::vector<TextFunction>& textFunctions() {
    static const std::vector<TextFunction> functions = {
        {"normalize", textnorm_normalize},
        {"normalize_sentence", textnorm_normalize_sentence},
        {"normalize_sentence_with_options",
         [](const char* t) { return textnorm_normalize_sentence_with_options(t, 1, 3, 1); }},
        {"tn_normalize", textnorm_tn_normalize},
        {"tn_normalize_sentence", textnorm_tn_normalize_sentence},
        {"tn_fst", [](const char* t) { return textnorm_tn_fst(t, "en"); }},
    };
    return functions;
}

TEST_F(Exports, NullOrInvalidUTF8GivesNullEverywhereAndChangesNoRule) {
    const char* const invalid[] = {
        nullptr,
        "\x80",                  // a lone continuation byte
        "ok \xC0\xAF",           // an overlong "/"
        "\xE0\x80\xAF",          // an overlong "/" in three bytes
        "\xED\xA0\x80",          // a surrogate
        "\xF4\x90\x80\x80",      // above U+10FFFF
        "\xE2\x82",              // a sequence cut short
        "caf\xE9",               // Latin-1
        "\xFF",
    };
    textnorm_add_rule("kept", "K");
    for (const char* text : invalid) {
        const std::string shown = text ? text : "NULL";
        for (const auto& f : textFunctions()) EXPECT_EQ(f.call(text), nullptr) << f.name << ": " << shown;
        textnorm_add_rule(text, "X");
        textnorm_add_rule("fine", text);
        EXPECT_EQ(textnorm_remove_rule(text), 0) << shown;
        EXPECT_EQ(textnorm_rule_count(), 1u) << shown;
    }
    EXPECT_EQ(taken(textnorm_normalize("kept")), "K");
    EXPECT_EQ(taken(textnorm_normalize("fine")), "fine");
}

TEST_F(Exports, TheGrammarFunctionKnowsExactlySevenLanguageCodes) {
    struct Case {
        const char* language;
        bool known;
    };
    const Case cases[] = {
        {"en", true},  {"zh", true},     {"ja", true},    {"fr", true},  {"es", true}, {"de", true},
        {"hi", true},  {"EN", false},    {"En", false},   {"en-US", false}, {"en_US", false},
        {"", false},   {"eng", false},   {"e", false},    {"en ", false}, {" en", false}, {"it", false},
        {nullptr, false},
    };
    // Every language reads the text and gives it back as it was, white space and all.
    const char* text = "  Kept \t as it is. ";
    for (const auto& c : cases) {
        const std::string shown = c.language ? c.language : "NULL";
        const auto result = taken(textnorm_tn_fst(text, c.language));
        if (c.known) {
            EXPECT_EQ(result, text) << shown;
        } else {
            EXPECT_EQ(result, std::nullopt) << shown;
        }
    }
    EXPECT_EQ(taken(textnorm_tn_fst("", "ja")), "");
}

TEST_F(Exports, TextsNothingRecognisesComeBackTrimmedRebuiltOrUntouched) {
    struct Case {
        const char* name;
        std::function<char*(const char*)> call;
        const char* text;
        const char* result;
    };
    const Case cases[] = {
        {"phrase", textnorm_normalize, "  Hello!world \n", "Hello!world"},
        {"phrase", textnorm_tn_normalize, "\u3000a  b\t", "a  b"},
        {"sentence", textnorm_normalize_sentence, "  Hello!world \n", "Hello! world"},
        {"sentence", textnorm_tn_normalize_sentence, "a \t b", "a b"},
        {"empty sentence", textnorm_normalize_sentence, "", ""},
        {"blank sentence", textnorm_normalize_sentence, " \t\r\n\u00A0", ""},
        {"blank spoken-form sentence", textnorm_tn_normalize_sentence, " \n\u2029", ""},
        {"blank phrase", textnorm_normalize, "  ", ""},
        {"grammars", [](const char* t) { return textnorm_tn_fst(t, "de"); }, " a  b ", " a  b "},
    };
    for (const auto& c : cases) EXPECT_EQ(taken(c.call(c.text)), c.result) << c.name << ": " << c.text;
}

TEST_F(Exports, OptionsOfZeroAreTheDefaultSentenceAndASpanLimitOfZeroIsSixteen) {
    // A rule over sixteen pretokens needs the whole default span.
    const std::string sixteen = "a b c d e f g h i j k l m n o p";
    textnorm_add_rule(sixteen.c_str(), "ALPHABET");
    const std::string texts[] = {sixteen, "say " + sixteen + " now", "  (x)y  ", "", sixteen + " q"};
    for (const auto& text : texts) {
        EXPECT_EQ(taken(textnorm_normalize_sentence_with_options(text.c_str(), 0, 0, 0)),
                  taken(textnorm_normalize_sentence(text.c_str())))
            << text;
    }
    EXPECT_EQ(taken(textnorm_normalize_sentence(sixteen.c_str())), "ALPHABET");
    EXPECT_EQ(taken(textnorm_normalize_sentence_with_options(sixteen.c_str(), 0, 16, 0)), "ALPHABET");
    EXPECT_EQ(taken(textnorm_normalize_sentence_with_options(sixteen.c_str(), 0, 15, 0)), sixteen);
    EXPECT_EQ(taken(textnorm_normalize_sentence_with_options(sixteen.c_str(), 0, 0xFFFFFFFFu, 0)), "ALPHABET");
    // Any non-zero flag is on: a rule is asked whatever the flags.
    EXPECT_EQ(taken(textnorm_normalize_sentence_with_options(sixteen.c_str(), -7, 0, 42)), "ALPHABET");
}

TEST_F(Exports, TheSpanLimitIsClampedToThirtyTwoPretokens) {
    // Rules over 32 and 33 pretokens: the first is found with any limit from 32 up, the second
    // never, however large the limit.
    std::string thirtyTwo;
    for (int i = 0; i < 32; ++i) thirtyTwo += (i > 0 ? " w" : "w") + std::to_string(i);
    const std::string thirtyThree = thirtyTwo + " w32";
    textnorm_add_rule(thirtyTwo.c_str(), "RULE32");
    textnorm_add_rule(thirtyThree.c_str(), "RULE33");
    const uint32_t limits[] = {32u, 33u, 1000u, 0xFFFFFFFFu};
    for (const uint32_t limit : limits) {
        EXPECT_EQ(taken(textnorm_normalize_sentence_with_options(thirtyTwo.c_str(), 0, limit, 0)), "RULE32") << limit;
        EXPECT_EQ(taken(textnorm_normalize_sentence_with_options(thirtyThree.c_str(), 0, limit, 0)), "RULE32 w32")
            << limit;
    }
    EXPECT_EQ(taken(textnorm_normalize_sentence_with_options(thirtyTwo.c_str(), 0, 31, 0)), thirtyTwo);
    // A long text with the largest limit is read as with 32: every pretoken is asked about at
    // most 32 spans.
    std::string text;
    for (int i = 0; i < 2000; ++i) text += "word ";
    EXPECT_EQ(taken(textnorm_normalize_sentence_with_options(text.c_str(), 1, 0xFFFFFFFFu, 1)),
              taken(textnorm_normalize_sentence_with_options(text.c_str(), 1, 32, 1)));
}

TEST_F(Exports, ResultsAreFreshAllocationsOfTheTextAndItsTerminator) {
    char* first = textnorm_normalize_sentence("alpha beta");
    char* second = textnorm_normalize_sentence("alpha beta");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_STREQ(first, "alpha beta");
    first[0] = 'X';  // the caller owns it
    EXPECT_STREQ(second, "alpha beta");
    textnorm_free_string(first);
    textnorm_free_string(second);
    textnorm_free_string(nullptr);
}

TEST_F(Exports, AResultHoldingANulByteIsNeverHandedOut) {
    custom_rules::add_rule("nul", std::string("a\0b", 3));
    EXPECT_EQ(textnorm_normalize("nul"), nullptr);
    EXPECT_EQ(textnorm_normalize_sentence("nul"), nullptr);
    EXPECT_EQ(taken(textnorm_normalize("other")), "other");
}

TEST_F(Exports, TheVersionIsOneStaticText) {
    const char* version = textnorm_version();
    EXPECT_STREQ(version, "0.3.0");
    EXPECT_EQ(textnorm_version(), version);
}

TEST_F(Exports, RuleCountStartsAtZeroAndFollowsEveryChange) {
    EXPECT_EQ(textnorm_rule_count(), 0u);
    EXPECT_EQ(textnorm_remove_rule("unknown"), 0);
    textnorm_add_rule("one", "1");
    textnorm_add_rule("two", "2");
    textnorm_add_rule("ONE", "uno");
    EXPECT_EQ(textnorm_rule_count(), 2u);
    EXPECT_EQ(textnorm_remove_rule("Two"), 1);
    EXPECT_EQ(textnorm_rule_count(), 1u);
}

}  // namespace
}  // namespace textnorm
