#include <gtest/gtest.h>

#include <cmath>

#include "TegloAudio/ASR/Parakeet/Streaming/Nemotron/NemotronVocabularyBias.hpp"

namespace teglo::vocabulary_bias_tests {
namespace {

using Bias = NemotronVocabularyBias;

// Ids of a small vocabulary in the tokenizer's spelling.
enum : int64_t { n1 = 1, ne, new_, marker, y1, yo, yor, york, r, rk, unk, The, the, east, tokyo, tagEn, acme, ac, capital };
const std::map<int64_t, std::string> pieces{
    {n1, "\u2581n"},   {ne, "\u2581ne"},  {new_, "\u2581new"},  {marker, "\u2581"},      {y1, "\u2581y"},      {yo, "\u2581yo"},
    {yor, "\u2581yor"}, {york, "\u2581york"}, {r, "r"},        {rk, "rk"},               {unk, "<unk>"},       {The, "\u2581The"},
    {the, "\u2581the"}, {east, "東"},      {tokyo, "東京"},      {tagEn, "<en>"},          {acme, "\u2581acme"}, {ac, "ac"},
    {capital, "京"},
};

CustomVocabularyTerm term(std::string text, std::optional<float> weight = std::nullopt, std::optional<std::vector<std::string>> aliases = std::nullopt) {
    return CustomVocabularyTerm(std::move(text), weight, std::move(aliases));
}

std::map<int64_t, float> asMap(const std::vector<Bias::Candidate>& list) {
    std::map<int64_t, float> out;
    for (const auto& c : list) out[c.tokenId] = c.boost;
    return out;
}

TEST(NemotronVocabularyBiasTests, SurfacesNeedThreeCharactersOrTwoWithCJKAndABoostAboveZero) {
    struct Case {
        CustomVocabularyTerm term;
        std::vector<std::string> usable;
        float boost;
    };
    const float nan = std::nanf("");
    const std::vector<Case> cases{
        {term("AI"), {}, 4.5f},
        {term("東京"), {"東京"}, 4.5f},
        {term("A B"), {}, 4.5f},
        {term("A B C"), {"A B C"}, 4.5f},
        {term("Acme", 10.0f), {"Acme"}, 4.5f},
        {term("Acme", 6.0f), {"Acme"}, 6.0f},
        {term("Acme", nan), {"Acme"}, 4.5f},
        {term("Acme", 0.0f), {}, 0.0f},
        {term("Acme", -1.0f), {}, -1.0f},
        {term("Acme", 2.0f, std::vector<std::string>{"AC", "Acme Corp", "東"}), {"Acme", "Acme Corp"}, 2.0f},
    };
    for (const auto& [t, usable, boost] : cases) {
        SCOPED_TRACE(t.text());
        EXPECT_EQ(Bias::usableSurfaces(t, 4.5f), usable);
        EXPECT_EQ(Bias::boost(t, 4.5f), boost);
    }
    EXPECT_EQ(Bias::make({term("Acme", 0.0f), term("AI"), term("Acme", -1.0f)}, pieces, 4.5f), nullptr);
}

TEST(NemotronVocabularyBiasTests, PieceFormsAreLowerCaseComposedWithAMarkerBeforeEachWordUnlessTheyStartWithCJK) {
    const std::vector<std::pair<std::string, std::u32string>> cases{
        {"New York", U"\u2581new\u2581york"},
        {"  Acme \t", U"\u2581acme"},
        {"東京 tower", U"東京tower"},
        {"tokyo 東京", U"\u2581tokyo\u2581東京"},
        {"Cafe\u0301", U"\u2581caf\u00e9"},  // composed
        {"ÉCOLE", U"\u2581\u00e9cole"},
    };
    for (const auto& [surface, form] : cases) EXPECT_EQ(Bias::pieceForm(surface), form) << surface;
}

TEST(NemotronVocabularyBiasTests, FreshStartsSkipOneLetterWordInitialPiecesAndTheBareMarker) {
    auto bias = Bias::make({term("New York")}, pieces, 4.5f);
    ASSERT_NE(bias, nullptr);
    const auto fresh = asMap(bias->candidates());
    EXPECT_EQ(fresh, (std::map<int64_t, float>{{ne, 4.5f}, {new_, 4.5f}}));
    EXPECT_EQ(asMap(bias->candidates()), (std::map<int64_t, float>(bias->freshStartCandidates().begin(), bias->freshStartCandidates().end())));
}

TEST(NemotronVocabularyBiasTests, ABegunTermIsContinuedAcrossTokensAndWords) {
    auto bias = Bias::make({term("New York", 3.0f)}, pieces, 4.5f);
    ASSERT_NE(bias, nullptr);
    bias->observe(new_);
    // After "▁new", a one-letter piece is allowed: the offset is not 0.
    EXPECT_EQ(asMap(bias->candidates()), (std::map<int64_t, float>{{ne, 3}, {new_, 3}, {y1, 3}, {yo, 3}, {yor, 3}, {york, 3}}));
    bias->observe(yo);
    EXPECT_EQ(asMap(bias->candidates()), (std::map<int64_t, float>{{ne, 3}, {new_, 3}, {r, 3}, {rk, 3}}));
    bias->observe(rk);
    // Spelled out completely: only the fresh starts are left.
    EXPECT_EQ(asMap(bias->candidates()), (std::map<int64_t, float>{{ne, 3}, {new_, 3}}));
    bias->resetMatchState();
    EXPECT_TRUE(bias->tail().empty());
    EXPECT_EQ(asMap(bias->candidates()), (std::map<int64_t, float>{{ne, 3}, {new_, 3}}));
}

TEST(NemotronVocabularyBiasTests, SpecialPiecesAndUnknownIdsChangeNothingAndTheTailIsCapped) {
    auto bias = Bias::make({term("New York"), term("Acme")}, pieces, 4.5f);
    ASSERT_NE(bias, nullptr);
    bias->observe(new_);
    const std::u32string tail = bias->tail();
    const auto* before = &bias->candidates();
    for (int64_t id : {static_cast<int64_t>(tagEn), static_cast<int64_t>(unk), int64_t{999}}) bias->observe(id);
    EXPECT_EQ(bias->tail(), tail);
    EXPECT_EQ(&bias->candidates(), before);  // still the cached list
    // The longest form, ▁new▁york, is 9 scalars: the oldest go first.
    for (int i = 0; i < 4; ++i) bias->observe(york);
    EXPECT_EQ(bias->tail(), U"york\u2581york");
    EXPECT_EQ(bias->tail().size(), 9u);
}

TEST(NemotronVocabularyBiasTests, ATokenProposedTwiceKeepsTheLargerBoostAndCaseVariantsShareOneKey) {
    auto bias = Bias::make({term("Acme", 3.0f), term("acme", 5.0f), term("The band"), term("東京")}, pieces, 4.5f);
    ASSERT_NE(bias, nullptr);
    const auto fresh = asMap(bias->candidates());
    EXPECT_EQ(fresh.at(acme), 5.0f);
    EXPECT_EQ(fresh.at(The), 4.5f);
    EXPECT_EQ(fresh.at(the), 4.5f);
    // A CJK form has no marker, so its one-scalar opening piece counts.
    EXPECT_EQ(fresh.at(east), 4.5f);
    EXPECT_EQ(fresh.at(tokyo), 4.5f);
    EXPECT_FALSE(fresh.contains(unk));
    EXPECT_FALSE(fresh.contains(tagEn));
    // A form without markers matches from any character of the tail.
    EXPECT_FALSE(fresh.contains(capital));
    bias->observe(east);
    EXPECT_EQ(asMap(bias->candidates()).at(capital), 4.5f);
}

}  // namespace
}  // namespace teglo::vocabulary_bias_tests
