#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "TextNormTests/TextNormTesting.hpp"
#include "custom_rules/CustomRules.hpp"
#include "lib/SentenceNormalizer.hpp"

namespace textnorm {
namespace {

using testing::taken;
using CustomRules = testing::EmptyRules;

TEST_F(CustomRules, ASpokenFormDifferingOnlyInCaseReplacesTheWrittenForm) {
    textnorm_add_rule("New York", "NYC");
    textnorm_add_rule("new york", "N.Y.");
    EXPECT_EQ(textnorm_rule_count(), 1u);
    EXPECT_EQ(taken(textnorm_normalize("new york")), "N.Y.");
}

TEST_F(CustomRules, PhrasesMatchInAnyCaseAndTheWrittenFormKeepsItsOwn) {
    textnorm_add_rule("New York", "N.Y.");
    textnorm_add_rule("\u00C9clair", "\u00C9CL");
    struct Case {
        const char* text;
        const char* result;
    };
    const Case cases[] = {
        {"NEW YORK", "N.Y."},
        {"new york", "N.Y."},
        {" \tnEw YoRk\n", "N.Y."},
        {"\u00E9CLAIR", "\u00C9CL"},
        {"new york city", "new york city"},
        {"york", "york"},
    };
    for (const auto& c : cases) EXPECT_EQ(taken(textnorm_normalize(c.text)), c.result) << c.text;
}

TEST_F(CustomRules, ASpokenFormWithSurroundingWhiteSpaceIsStoredWithItAndNeverMatches) {
    textnorm_add_rule(" new york ", "N.Y.");
    EXPECT_EQ(textnorm_rule_count(), 1u);
    EXPECT_EQ(taken(textnorm_normalize(" new york ")), "new york");
    EXPECT_EQ(taken(textnorm_normalize_sentence(" new york ")), "new york");
    // It is its own rule, beside the trimmed one.
    textnorm_add_rule("new york", "NY");
    EXPECT_EQ(textnorm_rule_count(), 2u);
    EXPECT_EQ(textnorm_remove_rule(" NEW YORK "), 1);
    EXPECT_EQ(taken(textnorm_normalize(" new york ")), "NY");
}

TEST_F(CustomRules, DoubleSpacesMatchAPhraseButNeverASentenceSpan) {
    textnorm_add_rule("new  york", "N.Y.");
    EXPECT_EQ(taken(textnorm_normalize("new  york")), "N.Y.");
    EXPECT_EQ(taken(textnorm_normalize("new york")), "new york");
    EXPECT_EQ(taken(textnorm_normalize_sentence("new  york")), "new york");
}

TEST_F(CustomRules, InSentencesRulesMatchWholeSpansOnly) {
    textnorm_add_rule("new york", "N.Y.");
    textnorm_add_rule("dot", ".");
    struct Case {
        const char* text;
        const char* result;
    };
    const Case cases[] = {
        {"I love  New\tYork!", "I love N.Y.!"},
        {"(new york)", "(N.Y.)"},
        {"new yorkers", "new yorkers"},
        {"renew york", "renew york"},
        {"the dot is", "the . is"},
        {"dot,dot", "dot,dot"},
    };
    for (const auto& c : cases) EXPECT_EQ(taken(textnorm_normalize_sentence(c.text)), c.result) << c.text;
}

TEST_F(CustomRules, ALongerSpanOfAnotherClassBeatsAShorterRuleAndTheRuleGoesFirstOnOneSpan) {
    custom_rules::add_rule("new", "NEW!");
    custom_rules::add_rule("new york", "rule");
    ClassTable table = itn_sentence_classes();
    ASSERT_EQ(table[0].name, "custom_rules");
    ASSERT_EQ(table[1].name, "whitelist");
    table[1].parse = [](std::string_view text) -> std::optional<std::string> {
        if (text == "new york city" || text == "new york") return "class";
        return std::nullopt;
    };
    EXPECT_EQ(normalize_sentence_with(table, "new york city", 16, {}), "class");
    EXPECT_EQ(normalize_sentence_with(table, "new york", 16, {}), "rule");
    EXPECT_EQ(normalize_sentence_with(table, "new", 16, {}), "NEW!");
}

TEST_F(CustomRules, RemovingIgnoresCaseAndAnUnknownFormChangesNothing) {
    textnorm_add_rule("Alpha", "A");
    textnorm_add_rule("beta", "B");
    EXPECT_EQ(textnorm_remove_rule("gamma"), 0);
    EXPECT_EQ(textnorm_rule_count(), 2u);
    EXPECT_EQ(textnorm_remove_rule("ALPHA"), 1);
    EXPECT_EQ(textnorm_remove_rule("alpha"), 0);
    EXPECT_EQ(textnorm_rule_count(), 1u);
    EXPECT_EQ(taken(textnorm_normalize("alpha")), "alpha");
    EXPECT_EQ(taken(textnorm_normalize("Beta")), "B");
    // The rules after a removed one still answer.
    textnorm_add_rule("gamma", "G");
    textnorm_add_rule("delta", "D");
    EXPECT_EQ(textnorm_remove_rule("gamma"), 1);
    EXPECT_EQ(taken(textnorm_normalize("delta")), "D");
    EXPECT_EQ(taken(textnorm_normalize("beta")), "B");
}

TEST_F(CustomRules, ClearingLeavesNoRuleToFind) {
    textnorm_add_rule("yksi", "1");
    textnorm_add_rule("kaksi", "2");
    textnorm_clear_rules();
    EXPECT_EQ(textnorm_rule_count(), 0u);
    EXPECT_EQ(custom_rules::parse("yksi"), std::nullopt);
    EXPECT_EQ(taken(textnorm_normalize("yksi")), "yksi");
    textnorm_add_rule("yksi", "uno");
    EXPECT_EQ(taken(textnorm_normalize("yksi")), "uno");
}

TEST_F(CustomRules, EmptyFormsAreRulesLikeAnyOther) {
    // An empty spoken form is what a blank phrase trims to; a sentence never asks about it.
    textnorm_add_rule("", "blank");
    EXPECT_EQ(textnorm_rule_count(), 1u);
    EXPECT_EQ(taken(textnorm_normalize("  \t")), "blank");
    EXPECT_EQ(taken(textnorm_normalize_sentence("  \t")), "");
    // An empty written form is the phrase's answer, but in a sentence it is no candidate.
    textnorm_add_rule("um", "");
    EXPECT_EQ(taken(textnorm_normalize("um")), "");
    EXPECT_EQ(taken(textnorm_normalize_sentence("well um yes")), "well um yes");
    // A written form equal to the span is no candidate either.
    textnorm_add_rule("yes", "yes");
    EXPECT_EQ(taken(textnorm_normalize_sentence("yes")), "yes");
}

TEST_F(CustomRules, SpokenFormNormalisationNeverUsesRules) {
    textnorm_add_rule("hello", "HI");
    EXPECT_EQ(taken(textnorm_tn_normalize("hello")), "hello");
    EXPECT_EQ(taken(textnorm_tn_normalize_sentence("hello")), "hello");
    EXPECT_EQ(taken(textnorm_tn_fst("hello", "en")), "hello");
}

TEST_F(CustomRules, ConcurrentChangesAreAtomicForEveryLookup) {
    constexpr int kThreads = 8;
    constexpr int kCalls = 10000;
    std::atomic<int> unexpected{0};
    std::atomic<int> normalised{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &unexpected, &normalised] {
            uint32_t state = 2654435761u * static_cast<uint32_t>(t + 1);
            for (int i = 0; i < kCalls; ++i) {
                state = state * 1664525u + 1013904223u;
                switch ((state >> 16) % 5) {
                    case 0: textnorm_add_rule(t % 2 == 0 ? "alpha beta" : "Alpha BETA", "AB"); break;
                    case 1: textnorm_remove_rule("ALPHA beta"); break;
                    case 2: textnorm_clear_rules(); break;
                    default: {
                        const auto result = taken(textnorm_normalize_sentence("say alpha beta now"));
                        if (result != "say AB now" && result != "say alpha beta now") ++unexpected;
                        ++normalised;
                        break;
                    }
                }
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(unexpected.load(), 0);
    EXPECT_GT(normalised.load(), 0);
    const uint32_t count = textnorm_rule_count();
    ASSERT_LE(count, 1u);
    EXPECT_EQ(taken(textnorm_normalize_sentence("say alpha beta now")), count == 1 ? "say AB now" : "say alpha beta now");
}

}  // namespace
}  // namespace textnorm
