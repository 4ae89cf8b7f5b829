#include <gtest/gtest.h>

#include "../Support/LogCapture.hpp"
#include "../Support/TemporaryFolder.hpp"
#include "Support/SyntheticCtcModels.hpp"
#include "TegloAudio/ASR/Parakeet/AsrTypes.hpp"
#include "TegloAudio/ASR/Parakeet/SlidingWindow/CustomVocabulary/WordSpotting/CtcKeywordSpotter.hpp"

namespace teglo {
namespace {

using testing::SyntheticCtcModels;
using Layout = SyntheticCtcModels::Layout;

/// `count` samples of silence with bursts of level 0.1 over the given [start, end) samples.
std::vector<float> ctcBursts(size_t count, const std::vector<std::pair<size_t, size_t>>& ranges) {
    std::vector<float> samples(count, 0.0f);
    for (const auto& [start, end] : ranges) std::fill(samples.begin() + long(start), samples.begin() + long(end), 0.1f);
    return samples;
}

template <class Change>
Layout layoutWith(Change change) {
    Layout layout;
    change(layout);
    return layout;
}

CustomVocabularyContext ctcVocabulary(std::vector<CustomVocabularyTerm> terms) {
    return CustomVocabularyContext(std::move(terms), 0.5f, -12.0f, 0.52f, 0.54f, 3);
}

const CustomVocabularyTerm marTerm("Mar", std::nullopt, std::nullopt, std::nullopt, std::vector<int64_t>{SyntheticCtcModels::voicedToken});

struct SpottingRig {
    explicit SpottingRig(const std::string& name, Layout layout = {}) : folder(name), models(name, layout) {
        models.writeFolder(folder.path);
        spotter.emplace(CtcModels::loadDirect(folder.path, CtcModelVariant::ctc110m), SyntheticCtcModels::blankId);
    }
    testing::TemporaryFolder folder;
    SyntheticCtcModels models;
    std::optional<CtcKeywordSpotter> spotter;
};

TEST(CtcKeywordSpotterModels, ShortAudioIsPaddedTrimmedAndSpottedWhereItIsVoiced) {
    SpottingRig s("spot-short");
    // One second: 13 of the window's 188 frames are kept; frames 3, 4 and 5 are voiced, and a
    // one-token term held over several frames is placed on the last of them.
    const auto result =
        s.spotter->spotKeywordsWithLogProbs(ctcBursts(16000, {{3 * 1280, 6 * 1280}}), ctcVocabulary({marTerm}), std::nullopt);
    EXPECT_EQ(result.totalFrames, 13);
    EXPECT_EQ(result.logProbs.size(), 13u);
    EXPECT_EQ(result.logProbs[0].size(), size_t(SyntheticCtcModels::classes));
    EXPECT_DOUBLE_EQ(result.frameDuration, 16000.0 / 13 / 16000);
    EXPECT_EQ(s.models.lastMelLength(), 13);
    ASSERT_EQ(result.detections.size(), 1u);
    const auto& d = result.detections[0];
    EXPECT_EQ(d.term, marTerm);
    EXPECT_EQ(d.startFrame, 5);
    EXPECT_EQ(d.endFrame, 6);
    EXPECT_EQ(d.totalFrames, 13);
    EXPECT_DOUBLE_EQ(d.startTime, 5 * result.frameDuration);
    EXPECT_DOUBLE_EQ(d.endTime, 6 * result.frameDuration);
    EXPECT_GT(d.score, -0.1f);

    // Rows are log-probabilities: each sums to 1 in probability.
    double total = 0;
    for (float v : result.logProbs[4]) total += std::exp(double(v));
    EXPECT_NEAR(total, 1.0, 1e-5);

    // No samples: nothing runs.
    const auto empty = s.spotter->spotKeywordsWithLogProbs({}, ctcVocabulary({marTerm}), std::nullopt);
    EXPECT_TRUE(empty.detections.empty() && empty.logProbs.empty());
    EXPECT_EQ(empty.totalFrames, 0);
    EXPECT_EQ(s.models.melCalls(), 1);
}

TEST(CtcKeywordSpotterModels, EveryModelLayoutGivesTheSameRows) {
    const auto audio = ctcBursts(100000, {{20 * 1280, 25 * 1280}, {60 * 1280, 61 * 1280}});
    SpottingRig reference("layout-reference");
    const auto expected = reference.spotter->spotKeywordsWithLogProbs(audio, ctcVocabulary({marTerm}), std::nullopt);
    ASSERT_EQ(expected.detections.size(), 2u);
    struct Row {
        const char* name;
        Layout layout;
    } rows[] = {
        {"layout-flat-half-audio", layoutWith([](Layout& l) { l.audioTwoDimensional = false; l.audioType = MLMultiArrayDataType::float16; })},
        {"layout-classes-first", layoutWith([](Layout& l) { l.headRank = 4; })},
        {"layout-softmax-head", layoutWith([](Layout& l) { l.headName = "ctc_head_output"; })},
        {"layout-no-mel-length", layoutWith([](Layout& l) { l.melLengthOutput = false; })},
    };
    for (const auto& row : rows) {
        SpottingRig s(row.name, row.layout);
        const auto result = s.spotter->spotKeywordsWithLogProbs(audio, ctcVocabulary({marTerm}), std::nullopt);
        ASSERT_EQ(result.logProbs.size(), expected.logProbs.size()) << row.name;
        for (size_t t = 0; t < result.logProbs.size(); ++t)
            for (size_t v = 0; v < result.logProbs[t].size(); ++v)
                ASSERT_NEAR(result.logProbs[t][v], expected.logProbs[t][v], 1e-4) << row.name << " " << t << " " << v;
        ASSERT_EQ(result.detections.size(), 2u) << row.name;
        for (size_t i = 0; i < 2; ++i) {
            EXPECT_EQ(result.detections[i].startFrame, expected.detections[i].startFrame) << row.name;
            EXPECT_EQ(result.detections[i].endFrame, expected.detections[i].endFrame) << row.name;
        }
    }
    // Without a mel length output the encoder gets the features' last dimension.
    SpottingRig flat("layout-mel-length-from-shape", layoutWith([](Layout& l) { l.melLengthOutput = false; }));
    flat.spotter->spotKeywordsWithLogProbs(audio, ctcVocabulary({marTerm}), std::nullopt);
    EXPECT_EQ(flat.models.lastMelLength(), SyntheticCtcModels::frames);
}

TEST(CtcKeywordSpotterModels, UnreadableModelOutputsAreProcessingFailures) {
    struct Row {
        const char* name;
        Layout layout;
        std::string message;
    } rows[] = {
        {"fail-no-mel", layoutWith([](Layout& l) { l.melFeaturesOutput = false; }), "Missing melspectrogram_features from CTC MelSpectrogram model"},
        {"fail-mel-length", layoutWith([](Layout& l) { l.fixedMelLength = 0; }), "Invalid mel_length for CTC encoder input"},
        {"fail-no-head", layoutWith([](Layout& l) { l.headName = ""; }),
         "Missing CTC head output from encoder model (expected ctc_head_raw_output or ctc_head_output)"},
        {"fail-rank", layoutWith([](Layout& l) { l.headRank = 2; }), "Unexpected CTC output rank: [1, 188]"},
    };
    for (const auto& row : rows) {
        SpottingRig s(row.name, row.layout);
        try {
            s.spotter->spotKeywordsWithLogProbs(std::vector<float>(300000, 0.1f), ctcVocabulary({marTerm}), -5.0f);
            ADD_FAILURE() << row.name;
        } catch (const ASRError& e) {
            EXPECT_EQ(e.kind(), ASRError::Kind::processingFailed) << row.name;
            EXPECT_EQ(e.message(), row.message);
            EXPECT_EQ(std::string(e.what()), "ASR processing failed: " + row.message);
        }
        // The long-audio path stops at the first window.
        EXPECT_EQ(s.models.melCalls(), 1) << row.name;
    }
}

TEST(CtcKeywordSpotterModels, LongAudioRunsOneWindowAfterAnotherAndFindsTermsInEachAndInTheOverlap) {
    SpottingRig s("spot-long");
    testing::LogCapture capture;
    s.spotter->debugMode = true;
    // Bursts at 5 s (first window), 20 s (second only) and 27 s (where the second and third meet).
    const auto audio = ctcBursts(500000, {{80000, 84000}, {320000, 324000}, {432000, 436000}});
    const auto result = s.spotter->spotKeywordsWithLogProbs(audio, ctcVocabulary({marTerm}), std::nullopt);
    EXPECT_EQ(s.models.melCalls(), 3);
    EXPECT_EQ(s.models.encoderCalls(), 3);
    EXPECT_DOUBLE_EQ(result.frameDuration, 240000.0 / 188 / 16000);
    // 188 + (188 − 25) + the third window's 66 of 84000 samples, less its 25 overlapping frames.
    EXPECT_EQ(result.totalFrames, 188 + 163 + 66 - 25);
    ASSERT_EQ(result.detections.size(), 3u);
    // Each on the burst's last frame (80 ms before it ends).
    const double ends[] = {5.25, 20.25, 27.25};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(result.detections[i].startTime, ends[i] - 0.08, 0.05) << i;
        EXPECT_EQ(result.detections[i].endFrame, result.detections[i].startFrame + 1) << i;
        EXPECT_GT(result.detections[i].score, -1.0f) << i;
    }
    for (const char* line : {"=== Chunked CTC Processing ===", "Total samples: 500000 (31.25s)",
                             "Chunk size: 240000, overlap: 32000, stride: 208000", "Number of chunks: 3",
                             "  Chunk 3/3: samples [416000-500000] = [26.00-31.25s]", "    -> 66 frames, frameDuration=0.0795s",
                             "Overlap frames averaged: 25 per boundary", "Log-probs: 66 frames (total: 188), vocab size: 17",
                             "  Audio input: count=84000/240000, abs_max=0.1000"})
        EXPECT_EQ(capture.log->messagesContaining(line).size(), 1u) << line;

    // A term too short for the vocabulary's minimum is skipped, and says so in debug mode.
    const CustomVocabularyTerm ma("Ma", std::nullopt, std::nullopt, std::nullopt, std::vector<int64_t>{12});
    EXPECT_TRUE(s.spotter->spotKeywordsWithLogProbs(ctcBursts(16000, {}), ctcVocabulary({ma}), std::nullopt).detections.empty());
    EXPECT_EQ(capture.log->messagesContaining("  Skipping 'Ma': too short (2 < 3 chars)").size(), 1u);
}

}  // namespace
}  // namespace teglo
