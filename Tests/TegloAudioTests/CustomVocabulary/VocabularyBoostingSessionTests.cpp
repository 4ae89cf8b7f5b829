#include <gtest/gtest.h>

#include "../Support/LogCapture.hpp"
#include "../Support/ScopedEnvironment.hpp"
#include "../Support/TemporaryFolder.hpp"
#include "Support/SyntheticCtcModels.hpp"
#include "TegloAudio/ASR/Parakeet/SlidingWindow/CustomVocabulary/VocabularyBoostingSession.hpp"

namespace teglo {
namespace {

using testing::SyntheticCtcModels;
using Session = VocabularyBoostingSession;

CustomVocabularyContext sessionVocabulary(std::vector<CustomVocabularyTerm> terms, float minSimilarity = 0.52f) {
    return CustomVocabularyContext(std::move(terms), 0.5f, -12.0f, minSimilarity, 0.54f, 3);
}

/// One second of silence with a burst over frames 3 to 5 (each 1,280 samples).
std::vector<float> burstSecond() {
    std::vector<float> samples(16000, 0.0f);
    std::fill(samples.begin() + 3 * 1280, samples.begin() + 6 * 1280, 0.1f);
    return samples;
}

TokenTiming sessionToken(const char* text, double start, double end) { return TokenTiming{text, 0, start, end, 1.0f}; }

class BoostingSession : public ::testing::Test {
protected:
    void SetUp() override {
        env.set("XDG_DATA_HOME", (data.path / "data").c_str());
        const auto folder = CtcModels::defaultCacheDirectory(CtcModelVariant::ctc110m);
        models.writeFolder(folder);
        ctc = CtcModels::loadDirect(folder, CtcModelVariant::ctc110m);
    }
    testing::TemporaryFolder data{"boosting-session"};
    testing::ScopedEnvironment env;
    testing::LogCapture capture;
    SyntheticCtcModels models{"boosting-session"};
    CtcModels ctc;
};

TEST_F(BoostingSession, TermsWithoutCtcIdsAreSpelledAndTheTierSetsTheThreshold) {
    const CustomVocabularyTerm spelled("Mar", std::nullopt, std::nullopt, std::nullopt, std::vector<int64_t>{12});
    const CustomVocabularyTerm bare("Marigold", 2.0f, std::nullopt, std::vector<int64_t>{5});
    const CustomVocabularyTerm emptyIds("old", std::nullopt, std::nullopt, std::nullopt, std::vector<int64_t>{});
    const Session session(sessionVocabulary({spelled, bare, emptyIds}), ctc);
    ASSERT_EQ(session.vocabulary().terms().size(), 3u);
    EXPECT_EQ(session.vocabulary().terms()[0], spelled);
    EXPECT_EQ(session.vocabulary().terms()[1],
              CustomVocabularyTerm("Marigold", 2.0f, std::nullopt, std::vector<int64_t>{5}, std::vector<int64_t>{12, 14}));
    EXPECT_EQ(session.vocabulary().terms()[2].ctcTokenIds(), (std::vector<int64_t>{1, 13}));
    EXPECT_EQ(capture.log->messagesContaining("Tokenized 2 vocabulary term(s) with the CTC tokenizer").size(), 1u);
    EXPECT_EQ(session.vocabSizeConfig(), (ContextBiasingConstants::VocabSizeConfig{0.5f, 4.5f}));
    EXPECT_FLOAT_EQ(session.similarityThreshold(), 0.52f);
    EXPECT_FALSE(session.rescorer().useBKTree);
    EXPECT_EQ(session.rescorer().spotter().blankId(), 16);

    // Every term with ids: no spelling. 200 terms: the threshold of the largest tier.
    std::vector<CustomVocabularyTerm> many(200, spelled);
    const Session large(sessionVocabulary(many), ctc);
    EXPECT_EQ(capture.log->messagesContaining("Tokenized ").size(), 1u);
    EXPECT_FLOAT_EQ(large.similarityThreshold(), 0.6f);

    const Session empty(sessionVocabulary({}), ctc);
    EXPECT_EQ(capture.log->messagesContaining("Vocabulary boosting configured with no usable terms; rescoring will be a no-op").size(),
              1u);
    EXPECT_EQ(empty.rescore("mar", {sessionToken("\u2581mar", 0.2, 0.45)}, burstSecond()), std::nullopt);
}

TEST_F(BoostingSession, RescoringReplacesWhatTheAudioContradictsAndReportsSpottedTerms) {
    const CustomVocabularyTerm mar("Mar");
    const Session session(sessionVocabulary({mar}), ctc);

    // "marr" over the voiced frames: "▁mar r" loses to the boosted "▁mar".
    const auto fixed = session.rescore("marr", {sessionToken("\u2581mar", 0.2, 0.3), sessionToken("r", 0.3, 0.45)}, burstSecond());
    ASSERT_TRUE(fixed);
    EXPECT_EQ(fixed->text, "Mar");
    EXPECT_TRUE(fixed->wasModified);
    EXPECT_EQ(fixed->detectedTerms, (std::vector<std::string>{"Mar"}));
    EXPECT_EQ(capture.log->messagesContaining("Vocabulary rescoring applied 1 replacement(s)").size(), 1u);
    EXPECT_EQ(capture.log->messagesContaining("  'marr' \u2192 'Mar'").size(), 1u);

    // Nothing to replace, a term spotted (words further than half a second from it): the input
    // text with the detected terms.
    const auto spotted = session.rescore("hello  there", {sessionToken("\u2581hello", 1.2, 1.4), sessionToken("\u2581there", 1.5, 1.8)},
                                         burstSecond());
    ASSERT_TRUE(spotted);
    EXPECT_EQ(spotted->text, "hello  there");
    EXPECT_FALSE(spotted->wasModified);
    EXPECT_EQ(spotted->detectedTerms, (std::vector<std::string>{"Mar"}));

    // Nothing at all without token timings or samples (the models stay idle).
    const int calls = models.melCalls();
    EXPECT_EQ(session.rescore("hello", {}, burstSecond()), std::nullopt);
    EXPECT_EQ(session.rescore("hello", {sessionToken("\u2581hello", 0.0, 0.2)}, {}), std::nullopt);
    EXPECT_EQ(models.melCalls(), calls);
}

TEST_F(BoostingSession, AFailingSpotterIsLoggedAndGivesNothing) {
    testing::SyntheticCtcLayout broken;
    broken.headRank = 2;
    SyntheticCtcModels flat("boosting-session-broken", broken);
    flat.writeFolder(data.path / "broken");
    const Session session(sessionVocabulary({CustomVocabularyTerm("Mar")}),
                          CtcModels::loadDirect(data.path / "broken", CtcModelVariant::ctc110m));
    EXPECT_EQ(session.rescore("marr", {sessionToken("\u2581mar", 0.2, 0.3)}, burstSecond()), std::nullopt);
    EXPECT_EQ(capture.log->messagesContaining("Vocabulary rescoring failed: ASR processing failed: Unexpected CTC output rank: [1, 188]")
                  .size(),
              1u);
}

TEST(BoostingSessionTerms, DetectedTextsComeOnceByStartTime) {
    auto at = [](const char* text, double start) {
        CtcKeywordSpotter::KeywordDetection d{CustomVocabularyTerm(text)};
        d.startTime = start;
        return d;
    };
    EXPECT_EQ(Session::detectedTermTexts({at("marigold", 2.0), at("Marigold", 1.0), at("Lane", 1.0), at("MARIGOLD", 0.5)}),
              (std::vector<std::string>{"MARIGOLD", "Lane"}));
    EXPECT_TRUE(Session::detectedTermTexts({}).empty());

    testing::ScopedEnvironment env;
    env.set("TEGLO_SPOTTER_RESCUE", "off");
    env.set("TEGLO_CBW_TAPER_PIVOT", "3");
    const auto config = Session::itnConfigFromEnvironment();
    EXPECT_FALSE(config.spotterRescueEnabled);
    EXPECT_EQ(config.shortTermCbwTaperPivot, 3);
    EXPECT_FLOAT_EQ(config.spotterRescueMinSimilarity, 0.3f);
    EXPECT_FLOAT_EQ(config.spotterRescueMultiWordMinSimilarity, 0.5f);
    env.set("TEGLO_SPOTTER_RESCUE", "perhaps");
    EXPECT_TRUE(Session::itnConfigFromEnvironment().spotterRescueEnabled);
}

}  // namespace
}  // namespace teglo
