#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "TegloAudio/ITN/TextNormalizer.hpp"
#include "TegloPlatform/Language/ScriptedLexicalTagger.hpp"
#include "TegloAudioTests/Support/LogCapture.hpp"
#include "textnorm.h"

namespace teglo {
namespace {

using Table = ScriptedLexicalTagger::Table;
constexpr auto noun = LexicalClass::noun;
constexpr auto verb = LexicalClass::verb;
constexpr auto adjective = LexicalClass::adjective;
constexpr auto adverb = LexicalClass::adverb;
constexpr auto other = LexicalClass::other;

// Every test starts and ends with the one rule "dot" -> ".".
class TextNormalizerTest : public ::testing::Test {
protected:
    void SetUp() override {
        textnorm_clear_rules();
        textnorm_add_rule("dot", ".");
    }
    void TearDown() override { textnorm_clear_rules(); }

    static TextNormalizer scripted(Table table, std::shared_ptr<std::vector<std::string>> madeOver = nullptr) {
        return TextNormalizer(ScriptedLexicalTagger::factory(std::move(table), std::move(madeOver)));
    }
};

TEST_F(TextNormalizerTest, AmbiguousWordsUsedAsOrdinaryWordsAreHiddenFromTheRules) {
    struct Case {
        const char* name;
        Table tags;
        const char* text;
        const char* result;
    };
    const Case cases[] = {
        {"a noun is kept", {{"dot", noun}}, "I saw a small dot on the page", "I saw a small dot on the page"},
        {"a verb is kept", {{"dot", verb}}, "you dot it", "you dot it"},
        {"an adjective is kept", {{"dot", adjective}}, "a dot pattern", "a dot pattern"},
        {"an adverb is kept", {{"dot", adverb}}, "go dot now", "go dot now"},
        {"another class is left to the library", {{"dot", other}}, "example dot com", "example.com"},
        {"upper case is kept as it was", {{"DOT", noun}}, "the DOT is red", "the DOT is red"},
        {"a single word is never masked", {{"dot", noun}}, "dot", "."},
        {"a single word among spaces is never masked", {{"dot", noun}}, "  dot ", "."},
        {"punctuation attached makes another word", {{"dot", noun}}, "the dot, here", "the ., here"},
        {"a tab joins words into one", {{"dot", noun}}, "dot\tcom here", ". com here"},
        {"a line break joins words into one", {{"dot", noun}}, "the\ndot here", "the . here"},
        // Each word is tagged where its text first occurs, here inside "dotted".
        {"the first occurrence decides", {{"dotted", adjective}, {"dot", other}}, "dotted dot", "dotted dot"},
        {"the first occurrence decides either way", {{"dotted", other}, {"dot", noun}}, "dotted dot", "dotted ."},
        {"runs of spaces become one when masking", {{"dot", noun}}, "the  dot   here", "the dot here"},
    };
    for (const auto& c : cases) EXPECT_EQ(scripted(c.tags).normalizeSentence(c.text), c.result) << c.name;
}

TEST_F(TextNormalizerTest, ATextWithoutAmbiguousWordsMakesNoTaggerAndOneWordNeedsNone) {
    auto madeOver = std::make_shared<std::vector<std::string>>();
    const auto normalizer = scripted({{"dot", noun}}, madeOver);
    EXPECT_EQ(normalizer.normalizeSentence("nothing  to\tsee"), "nothing to see");
    EXPECT_EQ(normalizer.normalizeSentence("Period"), ".");
    EXPECT_TRUE(madeOver->empty());
    EXPECT_EQ(normalizer.normalizeSentence("a  dot"), "a dot");
    EXPECT_EQ(*madeOver, (std::vector<std::string>{"a  dot"}));
}

TEST_F(TextNormalizerTest, PlaceholdersFollowTextOrder) {
    // A rule over the masked text shows which placeholder stands where.
    textnorm_add_rule("\uE000 and \uE001 or slash", "ORDER");
    const auto normalizer = scripted({{"dash", verb}, {"dot", noun}, {"slash", other}});
    EXPECT_EQ(normalizer.normalizeSentence("dash and dot or slash"), "ORDER");
    EXPECT_EQ(normalizer.normalizeSentence("dash and dot"), "dash and dot");
}

TEST_F(TextNormalizerTest, PrivateUseCharactersOfTheTextAreNeverPlaceholders) {
    const auto normalizer = scripted({{"dot", noun}});
    EXPECT_EQ(normalizer.normalizeSentence("\uE000 dot \uE000"), "\uE000 dot \uE000");
    textnorm_add_rule("\uE001", "SECOND");
    // The text's own U+E000 stays itself; the masked word takes U+E002, past both.
    EXPECT_EQ(normalizer.normalizeSentence("icon \uE000 \uE001 dot here"), "icon \uE000 SECOND dot here");
}

TEST_F(TextNormalizerTest, MaskingStopsAtTheEndOfThePrivateUseArea) {
    std::string text;
    const int words = 0xF8FF - 0xE000 + 2;  // one more than there are placeholders
    for (int i = 0; i < words; ++i) text += (i ? " " : "") + std::string("dot");
    const std::string result = scripted({{"dot", noun}}).normalizeSentence(text);
    // Every word but the last was masked; the last one was left to the rule.
    std::string expected = text.substr(0, text.size() - 3) + ".";
    EXPECT_EQ(result, expected);

    // The text's own private-use characters leave fewer placeholders.
    const std::string withOwn = "\uF8FF " + text.substr(4);
    const std::string masked = scripted({{"dot", noun}}).normalizeSentence(withOwn);
    EXPECT_EQ(masked, withOwn.substr(0, withOwn.size() - 3) + ".");
}

TEST_F(TextNormalizerTest, ALibraryWithoutResultGivesBackTheTextAsItWas) {
    const auto normalizer = scripted({{"dot", noun}});
    const std::string invalid = "the  dot \xFF here";
    EXPECT_EQ(normalizer.normalizeSentence(invalid), invalid);
    EXPECT_EQ(normalizer.normalizeSentence(invalid, 4), invalid);
    EXPECT_EQ(normalizer.normalize("\xC0\xAF dot"), "\xC0\xAF dot");
    EXPECT_EQ(normalizer.tnNormalize("\xFF"), "\xFF");
    EXPECT_EQ(normalizer.tnNormalizeSentence("\xFF  x"), "\xFF  x");
    // A NUL byte would cut the text short at the library's interface: the text stays whole.
    const std::string withNul("dot\0dot", 7);
    EXPECT_EQ(normalizer.normalize(withNul), withNul);
    EXPECT_EQ(normalizer.normalizeSentence(withNul), withNul);
}

TEST_F(TextNormalizerTest, EachTextMemberCallsItsFunction) {
    const auto normalizer = scripted({});
    textnorm_add_rule("new york", "N.Y.");
    EXPECT_EQ(normalizer.normalize("  NEW  YORK "), "NEW  YORK");
    EXPECT_EQ(normalizer.normalize(" new york "), "N.Y.");
    EXPECT_EQ(normalizer.normalizeSentence("I love new  york!"), "I love N.Y.!");
    EXPECT_EQ(normalizer.normalizeSentence("I love new york", 1), "I love new york");
    EXPECT_EQ(normalizer.normalizeSentence("I love new york", 0), "I love N.Y.");
    EXPECT_EQ(normalizer.tnNormalize(" Hello!world "), "Hello!world");
    EXPECT_EQ(normalizer.tnNormalizeSentence(" Hello!world "), "Hello! world");
    EXPECT_EQ(normalizer.tnNormalizeSentence("new york"), "new york");
}

TEST_F(TextNormalizerTest, RecognitionResultsKeepTheirMetricsOnlyWhenTheTextIsUnchanged) {
    ASRResult result;
    result.text = "example dot com";
    result.confidence = 0.75f;
    result.duration = 2.5;
    result.processingTime = 0.25;
    result.tokenTimings = std::vector<TokenTiming>{{"▁dot", 7, 0.5, 0.75, 0.9f}};
    result.performanceMetrics = ASRPerformanceMetrics{0.1, 0.2, 0.3, 0.6, 10.0f, 128.0f, std::nullopt};
    result.ctcDetectedTerms = std::vector<std::string>{"dot"};
    result.ctcAppliedTerms = std::vector<std::string>{};

    const ASRResult changed = scripted({{"dot", other}}).normalize(result);
    ASRResult expected = result;
    expected.text = "example.com";
    expected.performanceMetrics = std::nullopt;
    EXPECT_EQ(changed, expected);

    EXPECT_EQ(scripted({{"dot", noun}}).normalize(result), result);
    ASRResult spaced = result;
    spaced.text = "example  dot com";  // rebuilt with one space: a changed text
    EXPECT_FALSE(scripted({{"dot", noun}}).normalize(spaced).performanceMetrics.has_value());
    ASRResult invalid = result;
    invalid.text = "dot \xFF";
    EXPECT_EQ(scripted({}).normalize(invalid), invalid);
}

TEST_F(TextNormalizerTest, RulesAndFactsGoThroughTheLibrary) {
    const TextNormalizer& normalizer = TextNormalizer::shared();
    EXPECT_EQ(&TextNormalizer::shared(), &normalizer);
    EXPECT_TRUE(normalizer.isNativeAvailable());
    EXPECT_TRUE(normalizer.isTnAvailable());
    EXPECT_EQ(normalizer.version(), "0.3.0");
    EXPECT_EQ(normalizer.ruleCount(), 1);
    const TextNormalizer another;  // rules are the library's, shared by every instance
    another.addRule("Hash", "#");
    EXPECT_EQ(normalizer.ruleCount(), 2);
    EXPECT_EQ(normalizer.normalize("hash"), "#");
    EXPECT_TRUE(normalizer.removeRule("HASH"));
    EXPECT_FALSE(normalizer.removeRule("hash"));
    normalizer.clearRules();
    EXPECT_EQ(another.ruleCount(), 0);
}

TEST_F(TextNormalizerTest, TheRealTaggerKeepsANounAndAFailedTaggerWarnsOnce) {
    EXPECT_EQ(TextNormalizer().normalizeSentence("I saw a small dot on the page"), "I saw a small dot on the page");

    testing::LogCapture capture;
    PerlTaggerOptions options;
    options.module = "Lingua::EN::NoSuchTagger";
    const TextNormalizer failing(TextNormalizer::perlTaggers(options));
    EXPECT_EQ(failing.normalizeSentence("the dot is red"), "the . is red");
    EXPECT_EQ(failing.normalizeSentence("one more dot"), "1 more .");
    const auto entries = capture.log->entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].category, "TextNormalizer");
    EXPECT_EQ(entries[0].type, LogType::error);  // warnings are error entries of the system log
    EXPECT_NE(entries[0].message.find("Lingua::EN::NoSuchTagger"), std::string::npos);
}

}  // namespace
}  // namespace teglo
