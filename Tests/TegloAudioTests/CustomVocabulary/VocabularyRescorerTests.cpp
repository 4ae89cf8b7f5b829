#include <gtest/gtest.h>

#include <cmath>

#include "../Support/LogCapture.hpp"
#include "../Support/ScopedEnvironment.hpp"
#include "../Support/TemporaryFolder.hpp"
#include "Support/SyntheticCtcModels.hpp"
#include "TegloAudio/ASR/Parakeet/SlidingWindow/CustomVocabulary/Rescorer/VocabularyRescorer.hpp"

namespace teglo {
namespace {

using Rescorer = VocabularyRescorer;
using Form = VocabularyRescorer::NormalizedForm;
using Range = VocabularyRescorer::Range;

CustomVocabularyContext rescorerVocabulary(std::vector<CustomVocabularyTerm> terms) {
    return CustomVocabularyContext(std::move(terms), 0.5f, -12.0f, 0.52f, 0.54f, 3);
}

Rescorer plainRescorer(std::vector<CustomVocabularyTerm> terms = {}) {
    return Rescorer(CtcKeywordSpotter(CtcModels{}, 16), rescorerVocabulary(std::move(terms)), Rescorer::Config{}, nullptr);
}

TEST(VocabularyRescorerConfig, AdaptiveWeightTapersShortTermsAndRaisesLongOnes) {
    const float base = 4.5f;
    Rescorer::Config off;
    off.useAdaptiveThresholds = false;
    off.shortTermCbwTaperPivot = 4;
    for (int64_t n : {0, 1, 3, 6, 12}) EXPECT_EQ(off.adaptiveCbw(base, n), base) << n;

    const Rescorer::Config defaults;
    struct Row {
        int64_t tokens;
        float factor;
    } plain[] = {{0, 1}, {1, 1}, {3, 1}, {6, 1.3f}, {12, 1.6f}};
    for (const auto& row : plain) EXPECT_NEAR(defaults.adaptiveCbw(base, row.tokens), base * row.factor, 1e-5) << row.tokens;

    testing::ScopedEnvironment env;
    env.set("TEGLO_CBW_TAPER_PIVOT", "4");
    const auto tapered = Rescorer::Config::fromEnvironment();
    EXPECT_EQ(tapered.shortTermCbwTaperPivot, 4);
    Row rows[] = {{0, 1.0f / 16}, {1, 1.0f / 16}, {2, 1.0f / 4}, {3, 9.0f / 16}, {4, 1.0f + 0.3f * std::log2(4.0f / 3.0f)}};
    for (const auto& row : rows) EXPECT_NEAR(tapered.adaptiveCbw(base, row.tokens), base * row.factor, 1e-5) << row.tokens;
    EXPECT_NEAR(tapered.adaptiveCbw(1, 4), 1.1245f, 1e-4);
}

TEST(VocabularyRescorerConfig, EnvironmentOverridesOnlyWhatReadsCleanly) {
    struct Row {
        std::vector<std::pair<const char*, const char*>> variables;
        Rescorer::Config expected;
    };
    Rescorer::Config rescueOff;
    rescueOff.spotterRescueEnabled = false;
    Rescorer::Config floors;
    floors.spotterRescueMinSimilarity = 0.7f;
    floors.spotterRescueMultiWordMinSimilarity = 0.25f;
    floors.shortTermCbwTaperExponent = 3.0f;
    const Row rows[] = {
        {{}, {}},
        {{{"TEGLO_SPOTTER_RESCUE", "OFF"}}, rescueOff},
        {{{"TEGLO_SPOTTER_RESCUE", "maybe"}}, {}},
        {{{"TEGLO_CBW_TAPER_PIVOT", "2.5"}}, {}},
        {{{"TEGLO_SPOTTER_MIN_SIM", "0.7"}, {"TEGLO_SPOTTER_MIN_SIM_MULTI", "0.25"}, {"TEGLO_CBW_TAPER_EXP", "3"}}, floors},
        {{{"TEGLO_SPOTTER_MIN_SIM", " 0.7"}, {"TEGLO_CBW_TAPER_EXP", "x"}}, {}},
    };
    for (const auto& row : rows) {
        testing::ScopedEnvironment env;
        for (const char* name : {"TEGLO_SPOTTER_RESCUE", "TEGLO_CBW_TAPER_PIVOT", "TEGLO_SPOTTER_MIN_SIM",
                                 "TEGLO_SPOTTER_MIN_SIM_MULTI", "TEGLO_CBW_TAPER_EXP"})
            env.set(name, nullptr);
        for (const auto& [name, value] : row.variables) env.set(name, value);
        EXPECT_EQ(Rescorer::Config::fromEnvironment(), row.expected) << (row.variables.empty() ? "" : row.variables[0].second);
    }
}

TEST(VocabularyRescorer, CreateLoadsTheTokenizerOfTheFolder) {
    testing::TemporaryFolder folder("rescorer-tokenizer");
    testing::SyntheticCtcModels::writeVocabularyFiles(folder.path);
    const auto rescorer = Rescorer::create(CtcKeywordSpotter(CtcModels{}, 16), rescorerVocabulary({CustomVocabularyTerm("Marigold")}),
                                           Rescorer::Config{}, folder.path);
    ASSERT_TRUE(rescorer.ctcTokenizer());
    EXPECT_EQ(rescorer.ctcTokenizer()->encode("Marigold"), (std::vector<int64_t>{12, 14}));
    EXPECT_FALSE(rescorer.debugMode);
    EXPECT_FALSE(rescorer.useBKTree);
    EXPECT_FALSE(rescorer.bkTree);
    EXPECT_EQ(rescorer.bkTreeMaxDistance, 3);
    EXPECT_EQ(rescorer.spotter().blankId(), 16);

    testing::TemporaryFolder empty("rescorer-no-tokenizer");
    try {
        Rescorer::create(CtcKeywordSpotter(CtcModels{}, 16), rescorerVocabulary({}), Rescorer::Config{}, empty.path);
        ADD_FAILURE();
    } catch (const CtcTokenizer::Error& e) {
        EXPECT_EQ(e.kind(), CtcTokenizer::Error::Kind::tokenizerNotFound);
        EXPECT_EQ(std::string(e.what()), "tokenizer.json not found at " + empty.path.string());
    }
}

TEST(RescorerText, ComparisonFormsAndSimilarity) {
    const std::pair<const char*, const char*> forms[] = {
        {"  Hello,   World! ", "hello world"}, {"rock-n-roll", "rock-n-roll"}, {"don't", "don't"}, {"a.b", "ab"},
        {"it\u2019s", "its"},                   {"Tab\tand\nline\r", "tab and line"}, {"caf\u00C9 2", "caf\u00E9 2"},
        {"a , b", "a b"},                      {"", ""},                       {"!!", ""},
    };
    for (const auto& [text, form] : forms) EXPECT_EQ(Rescorer::normalizeForSimilarity(text), form) << text;

    struct Row {
        const char *a, *b;
        float similarity;
    } rows[] = {{"", "", 1.0f}, {"abc", "", 0.0f}, {"Kitten", "sitting", 1.0f - 3.0f / 7.0f}, {"ABC", "abc", 1.0f},
                {"e\u0301", "\u00E9", 1.0f}, {"a\r\nb", "a\nb", 1.0f - 1.0f / 3.0f}, {"Stra\u00DFe", "STRASSE", 1.0f - 2.0f / 7.0f},
                {"MARIGOLD", "marry gold", 0.7f}};
    for (const auto& row : rows) EXPECT_FLOAT_EQ(Rescorer::stringSimilarity(row.a, row.b), row.similarity) << row.a;
}

TEST(RescorerText, FormsOfATermPoolTheAliasesOfItsSpellings) {
    EXPECT_EQ(Rescorer::normalizedForms("Foo-Bar", {"foo-bar", "FB"}),
              (std::vector<Form>{{"foo-bar", 1, std::nullopt}, {"fb", 1, "FB"}}));
    EXPECT_EQ(Rescorer::normalizedForms("!!", {"New   York", "?"}), (std::vector<Form>{{"new york", 2, "New   York"}}));

    const CustomVocabularyTerm upper("Marigold", std::nullopt, std::vector<std::string>{"marry gold"});
    const CustomVocabularyTerm lower("marigold", std::nullopt, std::vector<std::string>{"mari gold"});
    const CustomVocabularyTerm other("Sunflower", std::nullopt, std::vector<std::string>{"sun flower", "Sun-Flower!"});
    const auto rescorer = plainRescorer({upper, other, lower});
    EXPECT_EQ(rescorer.buildNormalizedForms(upper),
              (std::vector<Form>{{"marigold", 1, std::nullopt}, {"marry gold", 2, "marry gold"}, {"mari gold", 2, "mari gold"}}));
    // A term outside the vocabulary has its own aliases only.
    EXPECT_EQ(rescorer.buildNormalizedForms(CustomVocabularyTerm("Lane")), (std::vector<Form>{{"lane", 1, std::nullopt}}));
    EXPECT_EQ(rescorer.buildVocabularyNormalizedSet(),
              (std::set<std::string>{"marigold", "marry gold", "mari gold", "sunflower", "sun flower", "sun-flower"}));
}

TEST(RescorerText, CapitalisationCarriesOverOnlyFromACapitalToALowerCaseLetter) {
    const auto rescorer = plainRescorer();
    const std::tuple<const char*, const char*, const char*> rows[] = {
        {"Berry", "orchard", "Orchard"}, {"berry", "orchard", "orchard"}, {"Berry", "3dmodel", "3dmodel"},
        {"", "orchard", "orchard"},      {"Berry", "", ""},               {"\u00C9lan", "\u00DFeta", "SSeta"},
        {"Berry", "Orchard", "Orchard"},
    };
    for (const auto& [original, replacement, expected] : rows)
        EXPECT_EQ(rescorer.preserveCapitalization(original, replacement), expected) << original << " " << replacement;
}

TEST(RescorerText, SubstringsNeedCharacterBoundaries) {
    const std::string text = "h\u00E9e\u0301x";  // h, é (2 bytes), e + combining acute (3 bytes), x
    const std::pair<Range, std::optional<std::string>> rows[] = {
        {{0, 1}, "h"}, {{1, 3}, "\u00E9"}, {{1, 2}, std::nullopt}, {{3, 4}, std::nullopt}, {{3, 6}, "e\u0301"},
        {{0, 7}, text}, {{7, 7}, ""},      {{4, 3}, std::nullopt}, {{0, 8}, std::nullopt},
    };
    for (const auto& [range, expected] : rows)
        EXPECT_EQ(Rescorer::substring(text, range), expected) << range.first << "-" << range.second;
}

TEST(RescorerText, WordsArePlacedOnTheTextOnceOrNotAtAll) {
    using Ranges = std::vector<std::optional<Range>>;
    struct Row {
        std::string text;
        std::vector<std::string> words;
        Ranges expected;
    } rows[] = {
        {"Hello, world.", {"Hello,", "world."}, {Range{0, 5}, Range{7, 12}}},
        {"a a", {"a"}, {std::nullopt}},
        {"x-y", {"y"}, {std::nullopt}},
        {"", {}, {}},
        {"a b", {"a", ""}, {std::nullopt, std::nullopt}},
        {"\u201CHello.\u201D", {"\u201CHello.\u201D"}, {Range{3, 8}}},
        {"\u201C\u201D", {"\u201C\u201D"}, {std::nullopt}},
        {"+", {"+"}, {Range{0, 1}}},
        {"(see) it", {"see", "it"}, {Range{1, 4}, Range{6, 8}}},
        {"(see) it", {"(see)", "it"}, {std::nullopt, Range{6, 8}}},
        {"--a", {"-", "a"}, {std::nullopt, std::nullopt}},  // two placements: ambiguous
        {"Hi there!", {"Hi", "there!"}, {Range{0, 2}, std::nullopt}},
        {"Hi there", {"hi", "there"}, {std::nullopt, std::nullopt}},
        {"caf\u00E9 ok", {"caf\u00E9", "ok"}, {Range{0, 5}, Range{6, 8}}},
    };
    for (const auto& row : rows)
        EXPECT_EQ(Rescorer::alignBaseWordsToUTF8Ranges(row.text, row.words), row.expected) << row.text;
}

TEST(RescorerText, WordTimingsJoinPiecesAndLoseTheirTokenRangeOverSkippedTokens) {
    auto token = [](const char* text, double start, double end) { return TokenTiming{text, 0, start, end, 1.0f}; };
    const std::vector<TokenTiming> tokens{token("\u2581hel", 0.0, 0.1), token("lo", 0.1, 0.2),   token("<blank>", 0.2, 0.3),
                                          token("\u2581wor", 0.3, 0.4), token("<pad>", 0.4, 0.5), token("ld", 0.5, 0.6)};
    EXPECT_EQ(Rescorer::buildWordTimings(tokens),
              (std::vector<Rescorer::WordTiming>{{"hello", 0.0, 0.2, Range{0, 2}}, {"world", 0.3, 0.6, std::nullopt}}));
    EXPECT_EQ(Rescorer::buildWordTimings({token("\u2581", 0.0, 0.1), token("abc", 0.2, 0.3)}),
              (std::vector<Rescorer::WordTiming>{{"abc", 0.2, 0.3, Range{1, 2}}}));
    EXPECT_EQ(Rescorer::buildWordTimings({token(" hi", 1.0, 1.1), token("", 1.1, 1.2), token("\u2581 ", 1.2, 1.3)}),
              (std::vector<Rescorer::WordTiming>{{"hi", 1.0, 1.1, Range{0, 1}}}));
    EXPECT_TRUE(Rescorer::buildWordTimings({}).empty());

    EXPECT_TRUE(isWordBoundary("\u2581a"));
    EXPECT_TRUE(isWordBoundary(" a"));
    EXPECT_FALSE(isWordBoundary("a\u2581"));
    EXPECT_EQ(stripWordBoundaryPrefix("\u2581\u2581a"), "\u2581a");
    EXPECT_EQ(stripWordBoundaryPrefix("ab"), "ab");
}

}  // namespace
}  // namespace teglo

namespace teglo {
namespace {

using Candidate = VocabularyRescorer::CTCMatchCandidate;

TEST(RescorerGuards, StopwordListsAndTheRulesOfOneAndSeveralWords) {
    EXPECT_EQ(Rescorer::stopwords().size(), 122u);
    EXPECT_EQ(Rescorer::multiWordStopwords().size(), 83u);
    for (const auto& w : Rescorer::multiWordStopwords()) EXPECT_TRUE(Rescorer::stopwords().count(w)) << w;
    for (const char* w : {"go", "thought", "last", "great", "here"}) {
        EXPECT_TRUE(Rescorer::stopwords().count(w)) << w;
        EXPECT_FALSE(Rescorer::multiWordStopwords().count(w)) << w;
    }

    const auto rescorer = plainRescorer();
    struct Row {
        std::string word;
        std::vector<std::string> span;
        Rescorer::StopwordVerdict verdict;
    } rows[] = {
        {"the", {"the"}, {true, 0}},
        {"go", {"go"}, {true, 0}},
        {"marigold", {"marigold"}, {false, 0}},
        {"the marigold", {"the", "marigold"}, {false, 0.85f}},
        {"go marigold", {"go", "marigold"}, {false, 0}},
        {"marry gold", {"marry", "gold"}, {false, 0}},
    };
    for (const auto& row : rows)
        EXPECT_EQ(rescorer.checkStopwordRules(row.word, int64_t(row.span.size()), row.span, "Marigold", 1.0f), row.verdict)
            << row.word;

    struct Length {
        const char* word;
        float threshold, expected;
    } lengths[] = {{"mari", 0.5f, 0.8f}, {"marig", 0.5f, 0.5f}, {"mari", 0.9f, 0.9f}, {"mar", 0.6f, 0.8f}};
    for (const auto& l : lengths)
        EXPECT_FLOAT_EQ(rescorer.checkLengthRatioRules(l.word, "Marigold", 1.0f, l.threshold), l.expected) << l.word;
    EXPECT_FLOAT_EQ(rescorer.checkLengthRatioRules("mar", "Mara", 1.0f, 0.5f), 0.5f);  // ratio 0.75
    EXPECT_EQ(rawValue(Rescorer::CandidateOrigin::termCentricMultiWord), "termCentricMultiWord");
}

/// Ten frames of 0.1 s over the synthetic tokenizer's 17 classes: every class at −10 and the
/// blank at −0.01, except "▁mar" (12) at frame 2 and "igold" (14) at frame 3, both at −0.5.
CtcKeywordSpotter::LogProbs marigoldFrames() {
    CtcKeywordSpotter::LogProbs rows(10, std::vector<float>(17, -10.0f));
    for (auto& row : rows) row[16] = -0.01f;
    rows[2][12] = -0.5f;
    rows[3][14] = -0.5f;
    return rows;
}

Candidate marigoldCandidate(std::string phrase, std::vector<int64_t> tokens = {12, 14}) {
    Candidate c;
    c.origin = Rescorer::CandidateOrigin::termCentricMultiWord;
    c.originalPhrase = std::move(phrase);
    c.vocabTerm = "Marigold";
    c.vocabTokens = std::move(tokens);
    c.similarity = 0.8f;
    c.spanLength = 2;
    c.spanIndices = {0, 1};
    c.spanStartTime = 0.2;
    c.spanEndTime = 0.4;
    return c;
}

class RescorerEvaluation : public ::testing::Test {
protected:
    void SetUp() override { testing::SyntheticCtcModels::writeVocabularyFiles(folder.path); }
    Rescorer rescorer(Rescorer::Config config = {}) {
        return Rescorer::create(CtcKeywordSpotter(CtcModels{}, 16), rescorerVocabulary({}), config, folder.path);
    }
    testing::TemporaryFolder folder{"rescorer-evaluation"};
};

TEST_F(RescorerEvaluation, TheBoostedTermReplacesAPhraseThatScoresLower) {
    const auto result = rescorer().evaluateCTCMatch(marigoldCandidate("marry gold"), marigoldFrames(), 0.1, 3.0f, 0.5);
    // "marry gold" spells ▁mar r <unk> ▁ g old: five tokens at −10 beside ▁mar.
    EXPECT_TRUE(result.comparisonWasPerformed);
    EXPECT_TRUE(result.shouldReplace);
    EXPECT_FLOAT_EQ(result.originalScore, (-0.5f - 50.0f) / 6.0f);
    EXPECT_FLOAT_EQ(result.boostedVocabScore, 2.5f);
    EXPECT_EQ(result.rawVocabularyCTCScore, -0.5f);
    EXPECT_EQ(result.effectiveBoost, 3.0f);
    EXPECT_EQ(result.replacement, "Marigold");
    EXPECT_EQ(result.reason, "CTC-vs-CTC (multi-word): 'Marigold'=2.50 > 'marry gold'=-8.42");

    // Without the margin the phrase's six tokens do not fit in the span's two frames: its score
    // is unavailable and the term wins.
    const auto narrow = rescorer().evaluateCTCMatch(marigoldCandidate("marry gold"), marigoldFrames(), 0.1, 3.0f, 0.0);
    EXPECT_TRUE(narrow.shouldReplace);
    EXPECT_EQ(narrow.originalScore, -std::numeric_limits<float>::infinity());
    EXPECT_EQ(narrow.rawOriginalCTCScore, std::nullopt);
    EXPECT_EQ(narrow.rawVocabularyCTCScore, -0.5f);
}

TEST_F(RescorerEvaluation, EqualScoresKeepTheTranscriptAndCapitalsCarryOver) {
    auto same = marigoldCandidate("Marigold");
    same.spanLength = 1;
    const auto kept = rescorer().evaluateCTCMatch(same, marigoldFrames(), 0.1, 0.0f, 0.5);
    EXPECT_FALSE(kept.shouldReplace);
    EXPECT_EQ(kept.reason, "CTC-vs-CTC: 'Marigold'=-0.50 <= 'Marigold'=-0.50");

    auto lower = marigoldCandidate("Marry gold");
    lower.vocabTerm = "marigold";
    EXPECT_EQ(rescorer().evaluateCTCMatch(lower, marigoldFrames(), 0.1, 3.0f, 0.5).replacement, "Marigold");
}

TEST_F(RescorerEvaluation, TheSpellingWithoutTheBoundaryIsUsedWhenItScoresBetter) {
    testing::LogCapture capture;
    Rescorer::Config tapered;
    tapered.shortTermCbwTaperPivot = 4;
    auto r = rescorer(tapered);
    r.debugMode = true;
    // Stored tokens "▁x" score −10; "m ar igold" scores (−10 − 10 − 0.5) ÷ 3.
    const auto result = r.evaluateCTCMatch(marigoldCandidate("marry gold", {15}), marigoldFrames(), 0.1, 4.0f, 0.5);
    EXPECT_FLOAT_EQ(*result.rawVocabularyCTCScore, -20.5f / 3.0f);
    EXPECT_FLOAT_EQ(*result.effectiveBoost, 4.0f * 9.0f / 16.0f);
    EXPECT_EQ(capture.log->messagesContaining("' [no-boundary]): -6.83 + cbw=adaptive=2.25 (base=4, tokens=3) = -4.58").size(), 1u);
    EXPECT_EQ(capture.log->messagesContaining("  [MULTI] 'marry gold' vs 'Marigold' (sim=0.80, span=2)").size(), 1u);
    EXPECT_EQ(capture.log->messagesContaining("    -> REPLACE (vocab > original)").size(), 1u);
}

TEST(RescorerEvaluationWithoutTokenizer, NoComparisonIsMade) {
    const auto result = plainRescorer().evaluateCTCMatch(marigoldCandidate("marry gold"), marigoldFrames(), 0.1, 3.0f, 0.5);
    EXPECT_FALSE(result.comparisonWasPerformed);
    EXPECT_FALSE(result.shouldReplace);
    EXPECT_EQ(result.originalScore, -std::numeric_limits<float>::infinity());
    EXPECT_EQ(result.boostedVocabScore, -0.5f);
    EXPECT_EQ(result.rawVocabularyCTCScore, -0.5f);
    EXPECT_EQ(result.rawOriginalCTCScore, std::nullopt);
    EXPECT_EQ(result.effectiveBoost, std::nullopt);
    EXPECT_EQ(result.replacement, "Marigold");
    EXPECT_EQ(result.reason, "No tokenizer available");
}

}  // namespace
}  // namespace teglo

namespace teglo {
namespace {

using Outcome = VocabularyRescorer::LegacyApplicationOutcome;
using Collector = VocabularyRescorer::CandidateEvidenceCollector;

std::vector<Rescorer::WordTiming> timingsOf(const std::vector<std::string>& words) {
    std::vector<Rescorer::WordTiming> timings;
    for (size_t i = 0; i < words.size(); ++i) timings.push_back({words[i], 0.5 * double(i), 0.5 * double(i) + 0.4, std::nullopt});
    return timings;
}

Candidate spanCandidate(std::string phrase, std::vector<int64_t> indices) {
    auto c = marigoldCandidate(std::move(phrase));
    c.spanIndices = std::move(indices);
    c.spanLength = int64_t(c.spanIndices.size());
    c.tokenRange = Range{7, 9};
    return c;
}

TEST(RescorerEvidence, ReasonsWithoutFiniteNumbersSayOnlyTheVerdict) {
    const std::tuple<const char*, bool, bool, const char*> rows[] = {
        {"No tokenizer available", false, false, "No tokenizer available"},
        {"CTC-vs-CTC: 'A'=1.00 > 'b'=-inf", true, true, "CTC comparison passed: one or more finite diagnostic scores were unavailable"},
        {"CTC-vs-CTC: 'A'=-inf <= 'b'=1.00", true, false,
         "CTC comparison rejected: one or more finite diagnostic scores were unavailable"},
        {"CTC-vs-CTC: 'A'=1.00 > 'b'=-inf", false, false, "CTC comparison unavailable: required finite score evidence was missing"},
    };
    for (const auto& [reason, performed, passed, expected] : rows)
        EXPECT_EQ(Rescorer::nonNumericComparisonReason(reason, performed, passed), expected) << reason;
}

TEST_F(RescorerEvaluation, EvidenceRecordsPlaceTheSpanAndSettleTheirFates) {
    const auto r = rescorer();
    auto collector = std::optional<Collector>(Collector::make("ab cd efg marr gol end", timingsOf({"ab", "cd", "efg", "marr", "gol", "end"})));
    std::optional<Collector> none;
    const auto candidate = spanCandidate("marr gol", {3, 4});
    const auto result = r.evaluateCTCMatch(candidate, marigoldFrames(), 0.1, 3.0f, 0.5);
    EXPECT_EQ(Rescorer::recordCandidateEvidence(candidate, result, none), std::nullopt);
    EXPECT_EQ(Rescorer::recordCandidateEvidence(candidate, result, collector), 0);

    // The phrase's score is −∞ without the margin: the record says so without numbers.
    const auto narrow = r.evaluateCTCMatch(candidate, marigoldFrames(), 0.1, 3.0f, 0.0);
    EXPECT_EQ(Rescorer::recordCandidateEvidence(candidate, narrow, collector), 1);
    // Indices that skip a word, and a phrase that is not the text between the words.
    EXPECT_EQ(Rescorer::recordCandidateEvidence(spanCandidate("marr end", {3, 5}), result, collector), 2);
    EXPECT_EQ(Rescorer::recordCandidateEvidence(spanCandidate("mary gold", {3, 4}), result, collector), 3);
    // A comparison the transcript won.
    auto kept = result;
    kept.shouldReplace = false;
    EXPECT_EQ(Rescorer::recordCandidateEvidence(candidate, kept, collector), 4);

    const auto& records = collector->candidates;
    ASSERT_EQ(records.size(), 5u);
    EXPECT_EQ(records[0].wordRange, (Range{3, 5}));
    EXPECT_EQ(records[0].baseTextUTF8Range, (Range{10, 18}));
    EXPECT_EQ(records[0].tokenRange, (Range{7, 9}));
    EXPECT_EQ(records[0].startTime, 0.2);
    EXPECT_EQ(records[0].reason, result.reason);
    EXPECT_EQ(records[0].rawVocabularyCTCScore, -0.5f);
    EXPECT_EQ(records[0].origin, Rescorer::CandidateOrigin::termCentricMultiWord);
    EXPECT_EQ(records[0].canonicalTerm, "Marigold");
    EXPECT_TRUE(records[0].comparisonPassed);
    EXPECT_EQ(records[1].rawOriginalCTCScore, std::nullopt);
    EXPECT_TRUE(records[1].comparisonPassed);
    EXPECT_EQ(records[1].reason, "CTC comparison passed: one or more finite diagnostic scores were unavailable");
    EXPECT_EQ(records[2].wordRange, (Range{0, 0}));
    EXPECT_EQ(records[2].baseTextUTF8Range, std::nullopt);
    EXPECT_EQ(records[3].wordRange, (Range{3, 5}));
    EXPECT_EQ(records[3].baseTextUTF8Range, std::nullopt);
    EXPECT_EQ(records[4].legacyOutcome, Outcome::rejectedByComparison);

    auto settled = records;
    Rescorer::reconcileLegacyOutcomes(settled, {1, 4});
    const Outcome fates[] = {Outcome::supersededByOverlap, Outcome::applied, Outcome::supersededByOverlap,
                             Outcome::supersededByOverlap, Outcome::rejectedByComparison};
    for (size_t i = 0; i < settled.size(); ++i) EXPECT_EQ(settled[i].legacyOutcome, fates[i]) << i;
    EXPECT_EQ(collector->output().baseWords.size(), 6u);
    EXPECT_EQ(rawValue(Outcome::supersededByOverlap), "supersededByOverlap");
}

TEST(RescorerEvidenceWithoutTokenizer, RecordsAreUnavailableAndUnplacedWordsGiveNoByteRanges) {
    const auto candidate = spanCandidate("a", {0});
    const auto result = plainRescorer().evaluateCTCMatch(candidate, marigoldFrames(), 0.1, 3.0f, 0.5);
    // One "a" cannot be placed on "a a": a letter would be left over.
    auto collector = std::optional<Collector>(Collector::make("a a", timingsOf({"a"})));
    EXPECT_EQ(collector->baseWordUTF8Ranges, (std::vector<std::optional<Range>>{std::nullopt}));
    Rescorer::recordCandidateEvidence(candidate, result, collector);
    ASSERT_EQ(collector->candidates.size(), 1u);
    EXPECT_EQ(collector->candidates[0].legacyOutcome, Outcome::unavailableEvidence);
    EXPECT_FALSE(collector->candidates[0].comparisonPassed);
    EXPECT_EQ(collector->candidates[0].reason, "No tokenizer available");
    EXPECT_EQ(collector->candidates[0].baseTextUTF8Range, std::nullopt);
    Rescorer::reconcileLegacyOutcomes(collector->candidates, {0});
    EXPECT_EQ(collector->candidates[0].legacyOutcome, Outcome::unavailableEvidence);

    const auto empty = Collector::make("", {});
    EXPECT_TRUE(empty.baseWords.empty() && empty.baseWordUTF8Ranges.empty() && empty.candidates.empty());
}

}  // namespace
}  // namespace teglo

namespace teglo {
namespace {

using Pending = VocabularyRescorer::PendingReplacement;

Pending pendingOver(std::vector<int64_t> span, float similarity, int64_t id, std::string replacement = "Marigold") {
    Pending p;
    p.candidateID = id;
    p.candidate = spanCandidate("x", std::move(span));
    p.result.shouldReplace = true;
    p.result.replacement = std::move(replacement);
    p.result.boostedVocabScore = 1.5f;
    p.result.originalScore = -3.0f;
    p.result.reason = "reason " + std::to_string(id);
    p.similarity = similarity;
    return p;
}

std::vector<int64_t> acceptedIDs(const VocabularyRescorer::ReplacementArbitration& a) {
    std::vector<int64_t> ids;
    for (const auto& p : a.accepted) ids.push_back(*p.candidateID);
    return ids;
}

TEST(RescorerArbitration, SimilarityBandsThenShorterSpansWin) {
    struct Row {
        std::vector<Pending> pending;
        std::set<int64_t> occupied;
        std::vector<int64_t> accepted, superseded;
    } rows[] = {
        // 0.88 and 0.90 are both band 18: the one-word span wins.
        {{pendingOver({3, 4}, 0.90f, 0), pendingOver({3}, 0.88f, 1)}, {}, {1}, {0}},
        // Bands 19 and 16: the two-word span wins.
        {{pendingOver({3}, 0.80f, 0), pendingOver({2, 3}, 0.95f, 1)}, {}, {1}, {0}},
        // Same band and length: the higher similarity, and words already taken supersede.
        {{pendingOver({1}, 0.81f, 0), pendingOver({1}, 0.82f, 1), pendingOver({5}, 0.99f, 2)}, {5}, {1}, {2, 0}},
        {{pendingOver({0}, 0.7f, 0), pendingOver({1, 2}, 0.7f, 1)}, {}, {0, 1}, {}},
    };
    for (const auto& row : rows) {
        const auto a = Rescorer::arbitratePendingReplacements(row.pending, row.occupied);
        EXPECT_EQ(acceptedIDs(a), row.accepted);
        EXPECT_EQ(a.supersededCandidateIDs, row.superseded);
    }
}

TEST(RescorerArbitration, FinalTextIsRebuiltFromTheWords) {
    const auto rescorer = plainRescorer();
    std::vector<Rescorer::ModifiedWord> words;
    for (const char* w : {"we", "walked", "down", "to", "the", "marry", "gold", "today"}) words.push_back({w, 0, 0});
    std::set<int64_t> replaced;
    std::vector<Rescorer::RescoringResult> replacements;
    auto collector = std::optional<Rescorer::CandidateEvidenceCollector>(Rescorer::CandidateEvidenceCollector{});
    collector->candidates.resize(2);
    collector->candidates[0].candidateID = 0;
    collector->candidates[0].comparisonPassed = true;
    collector->candidates[1].candidateID = 1;
    collector->candidates[1].comparisonPassed = true;
    auto lane = pendingOver({5, 6}, 0.9f, 0, "Marigold Lane");
    lane.candidate.originalPhrase = "marry gold";
    const auto output =
        rescorer.finalizeReplacements({lane, pendingOver({6}, 0.6f, 1)}, words, replaced, replacements, collector);
    EXPECT_EQ(output.text, "we walked down to the Marigold Lane today");
    EXPECT_TRUE(output.wasModified);
    ASSERT_EQ(output.replacements.size(), 1u);
    EXPECT_EQ(output.replacements[0],
              (Rescorer::RescoringResult{"marry gold", -3.0f, "Marigold Lane", 1.5f, true, "reason 0"}));
    EXPECT_EQ(words[6].word, "");
    EXPECT_EQ(replaced, (std::set<int64_t>{5, 6}));
    EXPECT_EQ(collector->candidates[0].legacyOutcome, Rescorer::LegacyApplicationOutcome::applied);
    EXPECT_EQ(collector->candidates[1].legacyOutcome, Rescorer::LegacyApplicationOutcome::supersededByOverlap);

    std::vector<Rescorer::ModifiedWord> plain{{"Hello,", 0, 0}, {"", 0, 0}, {"world", 0, 0}};
    std::set<int64_t> none;
    std::vector<Rescorer::RescoringResult> nothing;
    std::optional<Rescorer::CandidateEvidenceCollector> noCollector;
    const auto unchanged = rescorer.finalizeReplacements({}, plain, none, nothing, noCollector);
    EXPECT_EQ(unchanged, (Rescorer::RescoreOutput{"Hello, world", {}, false, {}}));
}

TEST(RescorerRescue, DetectionsMapToTheWordsTheyOverlapOrTheNearestWord) {
    const auto rescorer = plainRescorer();
    auto at = [](std::vector<std::pair<double, double>> spans) {
        std::vector<Rescorer::WordTiming> t;
        for (const auto& [s, e] : spans) t.push_back({"w", s, e, std::nullopt});
        return t;
    };
    const auto three = at({{0.0, 0.5}, {0.6, 1.0}, {1.1, 1.5}});
    struct Row {
        std::vector<Rescorer::WordTiming> words;
        double start, end;
        std::vector<int64_t> expected;
    } rows[] = {
        {three, 0.4, 1.2, {0, 1, 2}},
        {three, 0.52, 0.58, {1}},  // in the gap: the nearest centre, 0.25 s away
        {three, 1.0, 1.0, {}},
        {{}, 0.1, 0.2, {}},
        {at({{1.4, 1.8}, {2.7, 3.0}}), 2.0, 2.4, {}},   // nearest centre 0.6 s away
        {at({{1.7, 1.8}, {2.7, 3.0}}), 2.0, 2.4, {0}},  // 0.45 s away
        {at({{1.0, 1.2}, {0.1, 0.2}, {1.1, 1.3}}), 1.0, 1.3, {0}},  // only the leading run
    };
    for (const auto& row : rows)
        EXPECT_EQ(rescorer.wordIndices(row.words, row.start, row.end, 0.5), row.expected) << row.start << "-" << row.end;
    EXPECT_EQ(Rescorer::nearestWord({}, 1.0), std::nullopt);
    EXPECT_EQ(Rescorer::nearestWord(at({{0, 1}, {1, 2}}), 1.0), (Rescorer::NearestWord{0, 0.5}));

    auto ranged = [](std::vector<std::optional<Range>> ranges) {
        std::vector<Rescorer::WordTiming> t;
        for (const auto& r : ranges) t.push_back({"w", 0, 0, r});
        return t;
    };
    EXPECT_EQ(Rescorer::tokenRange({0, 1}, ranged({Range{4, 6}, Range{7, 9}})), std::nullopt);
    EXPECT_EQ(Rescorer::tokenRange({0, 1}, ranged({Range{4, 6}, Range{6, 9}})), (Range{4, 9}));
    EXPECT_EQ(Rescorer::tokenRange({1}, ranged({Range{4, 6}, Range{6, 9}})), (Range{6, 9}));
    EXPECT_EQ(Rescorer::tokenRange({0, 2}, ranged({Range{4, 6}, Range{6, 9}, Range{9, 10}})), std::nullopt);
    EXPECT_EQ(Rescorer::tokenRange({0, 1}, ranged({Range{4, 6}, std::nullopt})), std::nullopt);
    EXPECT_EQ(Rescorer::tokenRange({2}, ranged({Range{4, 6}})), std::nullopt);
    EXPECT_EQ(Rescorer::tokenRange({}, ranged({Range{4, 6}})), std::nullopt);
}

TEST_F(RescorerEvaluation, TheSpotterProposesTheWordsUnderItsDetection) {
    const CustomVocabularyTerm marigold("Marigold", std::nullopt, std::nullopt, std::nullopt, std::vector<int64_t>{12, 14});
    const CustomVocabularyTerm picky("Marigold", std::nullopt, std::nullopt, std::nullopt, std::vector<int64_t>{12, 14}, 0.9f);
    auto words = [](std::vector<std::string> texts) {
        std::vector<Rescorer::WordTiming> t;
        // A one-word first entry spans both of the detection's frames.
        const std::vector<std::pair<double, double>> times =
            texts.size() == 2 ? std::vector<std::pair<double, double>>{{0.15, 0.45}, {0.6, 0.8}}
                              : std::vector<std::pair<double, double>>{{0.15, 0.3}, {0.3, 0.45}, {0.6, 0.8}};
        for (size_t i = 0; i < texts.size(); ++i) t.push_back({texts[i], times[i].first, times[i].second, Range{i, i + 1}});
        return t;
    };
    struct Row {
        CustomVocabularyTerm term;
        std::vector<std::string> words;
        size_t pending;
    } rows[] = {
        {marigold, {"marry", "gold", "end"}, 1},
        {marigold, {"the", "of", "end"}, 0},         // stopwords only
        {marigold, {"Marigold,", "end"}, 0},         // already the term
        {picky, {"marry", "gold", "end"}, 0},        // below the term's own floor
        {marigold, {"the", "marigold", "end"}, 0},  // "the marigold" is scored (and loses to itself)
    };
    for (const auto& row : rows) {
        const auto r = Rescorer::create(CtcKeywordSpotter(CtcModels{}, 16), rescorerVocabulary({row.term}), Rescorer::Config{},
                                        folder.path);
        std::vector<Pending> pending;
        auto collector = std::optional<Collector>(Collector::make("", {}));
        r.collectSpotterAnchoredCandidates(words(row.words), marigoldFrames(), 0.1, 3.0f, 0.5, r.buildVocabularyNormalizedSet(),
                                           pending, collector);
        if (row.words[0] == "the" && row.words[1] == "marigold") {
            EXPECT_EQ(collector->candidates.size(), 1u);
            continue;
        }
        ASSERT_EQ(pending.size(), row.pending) << row.words[0];
        if (row.pending == 0) continue;
        const auto& c = pending[0].candidate;
        EXPECT_EQ(c.origin, Rescorer::CandidateOrigin::spotterRescue);
        EXPECT_EQ(c.originalPhrase, "marry gold");
        EXPECT_EQ(c.spanIndices, (std::vector<int64_t>{0, 1}));
        EXPECT_EQ(c.tokenRange, (Range{0, 2}));
        EXPECT_FLOAT_EQ(c.similarity, 0.7f);
        EXPECT_DOUBLE_EQ(c.spanStartTime, 0.15);
        EXPECT_DOUBLE_EQ(c.spanEndTime, 0.45);
        EXPECT_EQ(pending[0].candidateID, 0);
        EXPECT_EQ(collector->candidates.size(), 1u);
    }
}

}  // namespace
}  // namespace teglo

namespace teglo {
namespace {

using Match = VocabularyRescorer::CandidateMatch;

std::vector<std::pair<std::string, int64_t>> termsAndSpans(const std::vector<Match>& matches) {
    std::vector<std::pair<std::string, int64_t>> out;
    for (const auto& m : matches) out.emplace_back(m.term.text(), m.spanLength);
    return out;
}

Rescorer treeRescorer(std::vector<CustomVocabularyTerm> terms) {
    auto r = plainRescorer(terms);
    r.useBKTree = true;
    r.bkTree = std::make_shared<BKTree>(terms);
    return r;
}

TEST(RescorerLookup, LinearScanComparesWordsGluesAndPhrases) {
    const CustomVocabularyTerm sunflower("Sunflower");
    const auto r = plainRescorer({sunflower, CustomVocabularyTerm("Marigold Lane"), CustomVocabularyTerm("sun")});
    const auto matches = r.findCandidateTermsForWord("sun", {"flower"}, 0.7f, std::nullopt);
    // The glue "sunflower" scores 1.0 with span 2 and comes before "sun" alone at 1.0.
    EXPECT_EQ(termsAndSpans(matches), (std::vector<std::pair<std::string, int64_t>>{{"Sunflower", 2}, {"sun", 1}}));
    EXPECT_FLOAT_EQ(matches[0].similarity, 1.0f);
    EXPECT_NEAR(Rescorer::stringSimilarity("sun", "sunflower"), 1.0f - 6.0f / 9.0f, 1e-6);
    EXPECT_NEAR(Rescorer::gluedSimilarity("sunflow", "sunflower"), (1.0f - 2.0f / 9.0f) * std::sqrt(7.0f / 9.0f), 1e-6);

    // A multi-word term needs following words; phrases of up to three of them are compared.
    EXPECT_TRUE(r.findCandidateTermsForWord("marigold", {}, 0.7f, std::nullopt).empty());
    EXPECT_EQ(termsAndSpans(r.findCandidateTermsForWord("marigold", {"lane", "x", "y", "z"}, 0.7f, std::nullopt)),
              (std::vector<std::pair<std::string, int64_t>>{{"Marigold Lane", 2}, {"Marigold Lane", 3}, {"Marigold Lane", 4}}));
    EXPECT_EQ(termsAndSpans(r.findCandidateTermsForWord("marigold", {"lane", "x", "y", "z"}, 0.8f, std::nullopt)),
              (std::vector<std::pair<std::string, int64_t>>{{"Marigold Lane", 2}, {"Marigold Lane", 3}}));
    EXPECT_TRUE(r.findCandidateTermsForWord("", {"flower"}, 0.0f, std::nullopt).empty());

    // A glue of three shorter than six characters is never tried.
    const auto abcd = plainRescorer({CustomVocabularyTerm("abcd")});
    EXPECT_EQ(termsAndSpans(abcd.findCandidateTermsForWord("a", {"b", "cd"}, 0.0f, std::nullopt)),
              (std::vector<std::pair<std::string, int64_t>>{{"abcd", 2}, {"abcd", 1}}));
    const auto abcdef = plainRescorer({CustomVocabularyTerm("abcdef")});
    EXPECT_EQ(termsAndSpans(abcdef.findCandidateTermsForWord("ab", {"cd", "ef"}, 0.9f, std::nullopt)),
              (std::vector<std::pair<std::string, int64_t>>{{"abcdef", 3}}));

    // A term's own threshold holds either way.
    const CustomVocabularyTerm strict("Sunflower", std::nullopt, std::nullopt, std::nullopt, std::nullopt, 0.95f);
    EXPECT_TRUE(plainRescorer({strict}).findCandidateTermsForWord("sunflowe", {}, 0.6f, std::nullopt).empty());
    EXPECT_EQ(plainRescorer({sunflower}).findCandidateTermsForWord("sunflowe", {}, 0.6f, std::nullopt).size(), 1u);
}

TEST(RescorerLookup, TheTreeSearchesWithinABudgetThatTheSearchFloorWidens) {
    const CustomVocabularyTerm loose("Marigold", std::nullopt, std::nullopt, std::nullopt, std::nullopt, 0.5f);
    const auto tree = treeRescorer({loose, CustomVocabularyTerm("Sunflower")});
    // "marixxld" is two edits from "marigold": beyond a budget of ⌊0.1 × 8⌋ = 0, within one of 3.
    EXPECT_TRUE(tree.findCandidateTermsForWord("marixxld", {}, 0.9f, std::nullopt).empty());
    const auto widened = tree.findCandidateTermsForWord("marixxld", {}, 0.9f, 0.5f);
    ASSERT_EQ(widened.size(), 1u);
    EXPECT_FLOAT_EQ(widened[0].similarity, 0.75f);
    EXPECT_EQ(plainRescorer({loose}).findCandidateTermsForWord("marixxld", {}, 0.9f, std::nullopt).size(), 1u);

    // Slack 0.4: two characters get a budget of ⌊0.4 × 3⌋ = 1, so "xy" never reaches "ab".
    const CustomVocabularyTerm anything("ab", std::nullopt, std::nullopt, std::nullopt, std::nullopt, 0.0f);
    EXPECT_TRUE(treeRescorer({anything}).findCandidateTermsForWord("xy", {}, 0.6f, std::nullopt).empty());
    EXPECT_EQ(plainRescorer({anything}).findCandidateTermsForWord("xy", {}, 0.6f, std::nullopt).size(), 1u);
    EXPECT_EQ(treeRescorer({anything}).findCandidateTermsForWord("xb", {}, 0.6f, std::nullopt).size(), 1u);

    // Glues and phrases are asked of the tree too, and every result is scored by every rule: the
    // glue "sunflower" (1.0) and the phrase "sun flower" (0.9) both propose the one-word term.
    const auto sun = tree.findCandidateTermsForWord("sun", {"flower"}, 0.7f, std::nullopt);
    EXPECT_EQ(termsAndSpans(sun), (std::vector<std::pair<std::string, int64_t>>{{"Sunflower", 2}, {"Sunflower", 2}}));
    EXPECT_FLOAT_EQ(sun[1].similarity, 0.9f);
    const auto lane = treeRescorer({CustomVocabularyTerm("Marigold Lane")});
    const auto lanes = lane.findCandidateTermsForWord("marigold", {"lane"}, 0.7f, std::nullopt);
    ASSERT_EQ(lanes.size(), 2u);
    EXPECT_FLOAT_EQ(lanes[0].similarity, 1.0f);
    EXPECT_NEAR(lanes[1].similarity, (1.0f - 1.0f / 13.0f) * std::sqrt(12.0f / 13.0f), 1e-6);
}

}  // namespace
}  // namespace teglo

namespace teglo {
namespace {

std::vector<Rescorer::WordTiming> timed(std::vector<std::tuple<std::string, double, double>> words) {
    std::vector<Rescorer::WordTiming> t;
    for (size_t i = 0; i < words.size(); ++i) {
        const auto& [w, s, e] = words[i];
        t.push_back({w, s, e, Range{i, i + 1}});
    }
    return t;
}

CustomVocabularyTerm spelled(const char* text, std::optional<std::vector<std::string>> aliases = std::nullopt) {
    return CustomVocabularyTerm(text, std::nullopt, std::move(aliases), std::nullopt, std::vector<int64_t>{12, 14});
}

class RescorerPasses : public RescorerEvaluation {
protected:
    Rescorer over(std::vector<CustomVocabularyTerm> terms) {
        return Rescorer::create(CtcKeywordSpotter(CtcModels{}, 16), rescorerVocabulary(std::move(terms)), Rescorer::Config{},
                                folder.path);
    }
    Rescorer::RescoreOutput termCentric(const Rescorer& r, const std::vector<Rescorer::WordTiming>& words,
                                        std::optional<Collector>& collector) {
        return r.rescoreWithConstrainedCTCTermCentric("", words, marigoldFrames(), 0.1, 3.0f, 0.5, 0.5f, collector);
    }
};

TEST_F(RescorerPasses, TermCentricGluesASplitTermAndOutranksTheSpotterRescue) {
    auto token = [](const char* t, double s, double e) { return TokenTiming{t, 0, s, e, 1.0f}; };
    const std::vector<TokenTiming> tokens{token("\u2581we", 0.0, 0.1), token("\u2581saw", 0.1, 0.2), token("\u2581mar", 0.2, 0.25),
                                          token("ry", 0.25, 0.3), token("\u2581gold", 0.3, 0.4)};
    const auto r = over({spelled("Marigold")});
    const auto output = r.ctcTokenRescore("we saw marry gold", tokens, marigoldFrames(), 0.1, 3.0f, 0.5, 0.5f);
    EXPECT_EQ(output.text, "we saw Marigold");
    EXPECT_TRUE(output.wasModified);
    ASSERT_EQ(output.replacements.size(), 1u);
    EXPECT_EQ(output.replacements[0].originalWord, "marry gold");
    EXPECT_EQ(output.replacements[0].replacementWord, "Marigold");

    const auto evidence = r.ctcTokenEvaluateCandidates("we saw marry gold", tokens, marigoldFrames(), 0.1, 3.0f, 0.5, 0.5f);
    EXPECT_EQ(evidence.baseWords, (std::vector<std::string>{"we", "saw", "marry", "gold"}));
    // The glue of three, "sawmarrygold" (7/12), and the spotter's span, which touches "saw"
    // (0.1–0.2 s against the detection's 0.2–0.4 s), both lose the arbitration to "marry gold".
    ASSERT_EQ(evidence.candidates.size(), 3u);
    EXPECT_EQ(evidence.candidates[0].basePhrase, "saw marry gold");
    EXPECT_EQ(evidence.candidates[0].legacyOutcome, Outcome::supersededByOverlap);
    EXPECT_EQ(evidence.candidates[1].origin, Rescorer::CandidateOrigin::termCentricSingleWord);
    EXPECT_NEAR(evidence.candidates[1].similarity, 1.0f - 2.0f / 9.0f, 1e-6);
    EXPECT_EQ(evidence.candidates[1].legacyOutcome, Outcome::applied);
    EXPECT_EQ(evidence.candidates[1].tokenRange, (Range{2, 5}));
    EXPECT_EQ(evidence.candidates[1].baseTextUTF8Range, (Range{7, 17}));
    EXPECT_EQ(evidence.candidates[1].reason, "CTC-vs-CTC (multi-word): 'Marigold'=2.50 > 'marry gold'=-8.42");
    EXPECT_EQ(evidence.candidates[2].origin, Rescorer::CandidateOrigin::spotterRescue);
    EXPECT_EQ(evidence.candidates[2].basePhrase, "saw marry gold");
    EXPECT_EQ(evidence.candidates[2].legacyOutcome, Outcome::supersededByOverlap);

    // No rescue when switched off, or for a vocabulary of more than ten terms.
    Rescorer::Config off;
    off.spotterRescueEnabled = false;
    const auto quiet = Rescorer::create(CtcKeywordSpotter(CtcModels{}, 16), rescorerVocabulary({spelled("Marigold")}), off, folder.path);
    EXPECT_EQ(quiet.ctcTokenEvaluateCandidates("we saw marry gold", tokens, marigoldFrames(), 0.1, 3.0f, 0.5, 0.5f).candidates.size(), 2u);
    std::vector<CustomVocabularyTerm> eleven{spelled("Marigold")};
    for (const char* t : {"Alpha", "Bravo", "Charlie", "Delta", "Echo", "Foxtrot", "Golf", "Hotel", "India", "Juliet"})
        eleven.push_back(spelled(t));
    const auto many = over(eleven).ctcTokenEvaluateCandidates("we saw marry gold", tokens, marigoldFrames(), 0.1, 3.0f, 0.5, 0.5f);
    EXPECT_TRUE(std::none_of(many.candidates.begin(), many.candidates.end(),
                             [](const auto& c) { return c.origin == Rescorer::CandidateOrigin::spotterRescue; }));

    // Nothing to do without words or frames.
    EXPECT_EQ(r.ctcTokenRescore("as said", {}, marigoldFrames(), 0.1, 3.0f, 0.5, 0.5f), (Rescorer::RescoreOutput{"as said", {}, false, {}}));
    EXPECT_EQ(r.ctcTokenRescore("as said", tokens, {}, 0.1, 3.0f, 0.5, 0.5f), (Rescorer::RescoreOutput{"as said", {}, false, {}}));
    EXPECT_TRUE(r.ctcTokenEvaluateCandidates("as said", {}, marigoldFrames(), 0.1, 3.0f, 0.5, 0.5f).candidates.empty());
}

TEST_F(RescorerPasses, MarigoldixWinsWithTheGlueOfThreeWords) {
    std::optional<Collector> collector = Collector{};
    const auto output =
        termCentric(over({spelled("Marigoldix")}), timed({{"marigol", 0.2, 0.3}, {"di", 0.3, 0.35}, {"x", 0.35, 0.4}}), collector);
    EXPECT_EQ(output.text, "Marigoldix");
    ASSERT_EQ(output.replacements.size(), 1u);
    EXPECT_EQ(output.replacements[0].originalWord, "marigol di x");
    ASSERT_FALSE(collector->candidates.empty());
    EXPECT_EQ(collector->candidates[0].origin, Rescorer::CandidateOrigin::termCentricSingleWord);
    EXPECT_EQ(collector->candidates[0].wordRange, (Range{0, 3}));
    EXPECT_FLOAT_EQ(collector->candidates[0].similarity, 1.0f);

    // A word that matches the term well alone stops the glue over it.
    std::optional<Collector> second = Collector{};
    termCentric(over({spelled("Marigoldix")}), timed({{"marigol", 0.2, 0.3}, {"marigoldi", 0.3, 0.35}, {"x", 0.35, 0.4}}), second);
    EXPECT_EQ(second->candidates[0].wordRange, (Range{0, 1}));
}

TEST_F(RescorerPasses, AnotherTermsAliasIsNeverRewrittenIntoThisTerm) {
    std::optional<Collector> collector = Collector{};
    const auto output = termCentric(over({spelled("Marigold Lane"), spelled("Marigold Line", std::vector<std::string>{"marigold lame"})}),
                                    timed({{"marigold", 0.2, 0.3}, {"lame", 0.3, 0.4}}), collector);
    EXPECT_EQ(output.text, "Marigold Line");
    for (const auto& c : collector->candidates) EXPECT_NE(c.canonicalTerm, "Marigold Lane");
    ASSERT_FALSE(collector->candidates.empty());
    EXPECT_EQ(collector->candidates[0].matchedAlias, "marigold lame");

    // Already the term: nothing is proposed.
    std::optional<Collector> none = Collector{};
    const auto same = termCentric(over({spelled("Sunflower")}), timed({{"sunflower", 0.2, 0.4}}), none);
    EXPECT_EQ(same.text, "sunflower");
    EXPECT_TRUE(none->candidates.empty());
}

TEST_F(RescorerPasses, WordCentricKeepsOneOfTwoWinningSpansOverTheSameWord) {
    auto r = over({spelled("Marigold")});
    r.useBKTree = true;
    r.bkTree = std::make_shared<BKTree>(r.vocabulary().terms());
    std::optional<Collector> collector = Collector{};
    const auto output = r.rescoreWithConstrainedCTCWordCentric(
        "", timed({{"we", 0.0, 0.1}, {"saw", 0.1, 0.2}, {"marry", 0.2, 0.3}, {"gold", 0.3, 0.4}}), marigoldFrames(), 0.1, 3.0f,
        0.5, 0.5f, collector);
    EXPECT_EQ(output.text, "we saw Marigold");
    ASSERT_EQ(collector->candidates.size(), 2u);
    EXPECT_EQ(collector->candidates[0].origin, Rescorer::CandidateOrigin::wordCentric);
    EXPECT_EQ(collector->candidates[0].legacyOutcome, Outcome::applied);
    EXPECT_EQ(collector->candidates[1].legacyOutcome, Outcome::supersededByOverlap);
}

}  // namespace
}  // namespace teglo
