#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DaxelPipeline/Graph/MergeMath.hpp"
#include "DaxelPipeline/Support/NameNormalizer.hpp"
#include "DaxelPipeline/Support/TextFolding.hpp"

namespace daxel {
namespace {

using TextFolding::TokenSet;

TEST(TextFoldingTest, FoldsQuotesDashesCaseAccentsAndSpacing) {
    struct Case {
        const char* text;
        const char* folded;
    } cases[] = {
        {"  Caf\u00E9 \u201CD\u00E9j\u00E0-vu\u201D \u2014 OK\n", "cafe \"deja-vu\" - ok"},
        {"\u2018It\u2019s\u2019", "'it's'"},
        {"2019\u20132020", "2019-2020"},
        {"Stra\u00DFe", "strasse"},
        {"e\u0301te\u0301", "ete"},  // decomposed accents
        {"\uFF21\uFF22", "\uFF41\uFF42"},  // full-width letters keep their width
        {" \t\n ", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(TextFolding::fold(c.text), c.folded) << c.text;
}

TEST(TextFoldingTest, ContentTokensAreFoldedWordsWithoutStopwordsOrSingleLetters) {
    struct Case {
        const char* text;
        TokenSet tokens;
    } cases[] = {
        {"The 3 quick-brown foxes\u2019 den, X", {"3", "quick", "brown", "foxes", "den"}},
        {"The a, I x! of.", {}},
        {"don't", {"don"}},
        {"Caf\u00E9 CAFE cafe", {"cafe"}},
        {"\u0968 items", {"\u0968", "items"}},  // a single Devanagari digit is numeric
        {"use using about", {}},                // own stop words (not the claim checker's)
    };
    for (const auto& c : cases) EXPECT_EQ(TextFolding::contentTokens(c.text), c.tokens) << c.text;
    EXPECT_EQ(TextFolding::stopwords().size(), 64u);
}

TEST(TextFoldingTest, NumberTokensAndJaccard) {
    EXPECT_EQ(TextFolding::numberTokens({"q3", "revenue", "2024"}), (TokenSet{"q3", "2024"}));
    EXPECT_EQ(TextFolding::jaccard({}, {}), 1.0);
    EXPECT_EQ(TextFolding::jaccard({}, {"a1"}), 0.0);
    EXPECT_DOUBLE_EQ(TextFolding::jaccard({"a1", "b2"}, {"b2", "c3"}), 1.0 / 3.0);
}

TEST(NameNormalizerTest, NormalisesNames) {
    struct Case {
        const char* name;
        const char* normalized;
    } cases[] = {
        {"Dr. Jane  Smith", "jane smith"}, {"The Verge", "verge"},     {"The", "the"},
        {"Dr.", "dr"},                     {"the Dr Who", "who"},      {"Prof Dr X", "dr x"},
        {"Smith, John", "smith john"},     {"Jos\u00E9 N\u00FA\u00F1ez", "jose nunez"},
        {"(Acme Corp.)", "acme corp"},     {"Mr", "mr"},               {"Mr. and Mrs. Smith", "and mrs smith"},
        {"...", ""},                       {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(pipeline::NameNormalizer::normalize(c.name), c.normalized) << c.name;
}

TEST(NameNormalizerTest, LookupVariants) {
    using V = std::vector<std::string>;
    EXPECT_EQ(pipeline::NameNormalizer::lookupVariants("Dr. Jane Smith"), (V{"Dr. Jane Smith", "jane smith"}));
    EXPECT_EQ(pipeline::NameNormalizer::lookupVariants("Jane Smith"), (V{"Jane Smith"}));
    EXPECT_EQ(pipeline::NameNormalizer::lookupVariants("  jane smith \n"), (V{"jane smith"}));
}

EvidenceRef ref(const char* source, const char* excerpt, std::optional<int64_t> offset = std::nullopt) {
    return EvidenceRef{TypedID<SourceRecord>(source), excerpt, offset, offset ? std::optional<int64_t>(5) : std::nullopt};
}

TEST(MergeMathTest, MergesEvidenceFirstOccurrenceWinsThenCaps) {
    using V = std::vector<EvidenceRef>;
    const EvidenceRef stored = ref("S", "Budget approved", 10);
    EXPECT_EQ(MergeMath::mergeEvidence({stored}, {ref("S", "budget  APPROVED", 99)}, 50), V{stored});
    EXPECT_EQ(MergeMath::mergeEvidence({ref("A", "one")}, {ref("B", "one"), ref("C", "three")}, 2),
              (V{ref("B", "one"), ref("C", "three")}));
    // An absent excerpt keys like an empty one; another source is another key.
    const EvidenceRef bare{TypedID<SourceRecord>("S"), std::nullopt, std::nullopt, std::nullopt};
    EXPECT_EQ(MergeMath::mergeEvidence({bare}, {ref("S", ""), ref("T", "")}, 50), (V{bare, ref("T", "")}));
}

TEST(MergeMathTest, Confidences) {
    struct Case {
        double stored, incoming, merged;
    } cases[] = {{0.5, 0.5, 0.75}, {0.9, 0.1, 0.91}, {1.0, 0.5, 1.0}, {0.98, 0.9, 0.99}, {0.8, 0.0, 0.8}};
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(MergeMath::corroborated(Confidence(c.stored), Confidence(c.incoming)).rawValue(), c.merged)
            << c.stored << " with " << c.incoming;
    EXPECT_EQ(MergeMath::newConfidence(Confidence(1.0)), Confidence(0.99));
    EXPECT_EQ(MergeMath::newConfidence(Confidence(0.4)), Confidence(0.4));
    EXPECT_FALSE(MergeMath::citesNewSource({ref("S", "a")}, {ref("S", "b")}));
    EXPECT_TRUE(MergeMath::citesNewSource({ref("S", "a")}, {ref("S", "b"), ref("T", "c")}));
}

}  // namespace
}  // namespace daxel
