#include <gtest/gtest.h>

#include <stop_token>

#include "../Support/ScriptedTdt.hpp"
#include "DaxelCore/Support/Cancellation.hpp"
#include "TegloAudio/ASR/Parakeet/SlidingWindow/TDT/Decoder/TdtDecoderV3.hpp"

namespace teglo {
namespace {

using testing::JointAnswer;
constexpr int blank = 8192;

JointAnswer blankAnswer() { return {blank, 0.99f, 1}; }

class TdtDecoderTest : public ::testing::Test {
protected:
    testing::ScriptedTdt models;
    ASRConfig config;
    TdtDecoderState state = TdtDecoderState::make(2);

    TdtDecoderV3::Window window(int frames) const {
        TdtDecoderV3::Window w;
        w.encoderOutput = models.encoderOutput(frames);
        w.encoderSequenceLength = frames;
        w.actualAudioFrames = frames;
        return w;
    }
    TdtHypothesis decode(const TdtDecoderV3::Window& w, const std::stop_token& stop = {}) {
        return TdtDecoderV3(config).decodeWithTimings(w, *models.decoder, *models.joint, state, stop);
    }
    /// Answers `answer` at `frame` while the last token fed back is `after`; blank elsewhere.
    static testing::ScriptedTdt::Script at(std::vector<std::tuple<int, int, JointAnswer>> table) {
        return [table](int frame, int last) {
            for (const auto& [f, after, answer] : table)
                if (f == frame && after == last) return answer;
            return blankAnswer();
        };
    }
};

TEST_F(TdtDecoderTest, StartFrames) {
    struct Case {
        std::optional<int64_t> timeJump;
        int64_t adjustment;
        std::optional<int64_t> override;
        int start;
    } cases[] = {
        {0, 0, std::nullopt, 25},
        {3, -5, std::nullopt, 0},
        {std::nullopt, 7, std::nullopt, 7},
        {5, 0, 12, 12},
        {4, 2, std::nullopt, 6},
    };
    for (const Case& c : cases) {
        state = TdtDecoderState::make(2);
        state.lastToken = 3;
        state.timeJump = c.timeJump;
        auto w = window(40);
        w.contextFrameAdjustment = c.adjustment;
        w.initialTimeIndexOverride = c.override;
        models.clearLog();
        decode(w);
        ASSERT_FALSE(models.jointFrames().empty());
        EXPECT_EQ(models.jointFrames().front(), c.start) << c.start;
        EXPECT_EQ(state.timeJump, 0);  // blanks of one frame each run exactly to the end
    }
}

TEST_F(TdtDecoderTest, WindowsThatDecodeNothingLeaveTheStateAlone) {
    state.lastToken = 9;
    state.timeJump = 40;
    auto before = state.hiddenState;
    auto shortWindow = window(1);
    auto h = decode(shortWindow);
    EXPECT_TRUE(h.ySequence.empty());
    EXPECT_FALSE(h.lastToken.has_value());
    auto atEnd = window(20);
    atEnd.contextFrameAdjustment = -20;  // 40 - 20 = 20 = E
    h = decode(atEnd);
    EXPECT_TRUE(h.ySequence.empty());
    EXPECT_EQ(state.timeJump, 40);
    EXPECT_EQ(state.lastToken, 9);
    EXPECT_EQ(state.hiddenState, before);
    EXPECT_TRUE(models.jointFrames().empty());
    EXPECT_TRUE(models.predictedTokens().empty());
}

TEST_F(TdtDecoderTest, FreshStateIsPrimedWithBlank) {
    (*state.hiddenState)[0] = 99;  // stale values are cleared before priming
    auto h = decode(window(10));
    ASSERT_FALSE(models.predictedTokens().empty());
    EXPECT_EQ(models.predictedTokens().front(), blank);
    EXPECT_EQ(models.predictedTokens().size(), 1u);  // the primed output serves every blank
    EXPECT_EQ((*state.hiddenState)[0], 1.0);
    EXPECT_EQ(state.predictorOutput, nullptr);  // primed output does not outlive the call
    EXPECT_FALSE(state.lastToken.has_value());
}

TEST_F(TdtDecoderTest, ZeroDurationRepeatsAdvanceAndTimingsAreRecorded) {
    models.setScript(at({{10, blank, {5, 0.8f, 0}}, {10, 5, {6, 0.6f, 0}}, {11, 6, {7, 0.5f, 2}}}));
    auto w = window(30);
    w.initialTimeIndexOverride = 10;
    w.globalFrameOffset = 100;
    auto h = decode(w);
    EXPECT_EQ(h.ySequence, (std::vector<int64_t>{5, 6, 7}));
    EXPECT_EQ(h.timestamps, (std::vector<int64_t>{110, 110, 111}));
    EXPECT_EQ(h.tokenDurations, (std::vector<int64_t>{0, 1, 2}));
    EXPECT_FLOAT_EQ(h.score, 0.8f + 0.6f + 0.5f);
    EXPECT_EQ(h.lastToken, 7);
    EXPECT_EQ(state.lastToken, 7);
}

TEST_F(TdtDecoderTest, OneSymbolPerStepForcesTheFrameForward) {
    config.tdtConfig.maxSymbolsPerStep = 1;
    models.setScript(at({{3, blank, {5, 0.9f, 2}}}));
    auto w = window(12);
    w.initialTimeIndexOverride = 3;
    decode(w);
    auto frames = models.jointFrames();
    ASSERT_GE(frames.size(), 2u);
    EXPECT_EQ(frames[0], 3);
    EXPECT_EQ(frames[1], 6);  // 3 + 2, then one more
}

TEST_F(TdtDecoderTest, ATokenWhoseJumpReachesTheEndIsDropped) {
    models.setScript(at({{8, blank, {5, 0.9f, 4}}}));
    auto w = window(10);
    w.initialTimeIndexOverride = 8;
    auto h = decode(w);
    EXPECT_TRUE(h.ySequence.empty());
    EXPECT_EQ(state.timeJump, 2);
    EXPECT_EQ(models.predictedTokens(), (std::vector<int>{blank}));  // never fed back
}

TEST_F(TdtDecoderTest, TheTokenCapEndsTheWindowEarly) {
    config.tdtConfig.maxTokensPerChunk = 2;
    models.setScript(at({{0, blank, {5, 0.9f, 1}}, {1, 5, {6, 0.9f, 1}}, {2, 6, {7, 0.9f, 1}}}));
    auto h = decode(window(20));
    EXPECT_EQ(h.ySequence, (std::vector<int64_t>{5, 6}));
    EXPECT_EQ(state.timeJump, 3 - 20);
}

TEST_F(TdtDecoderTest, TokensBeforeTheEmissionFrameAreSuppressedButFedBack) {
    models.setScript(at({{5, blank, {5, 0.9f, 1}}, {6, 5, {6, 0.8f, 1}}}));
    auto w = window(20);
    w.initialTimeIndexOverride = 5;
    w.globalFrameOffset = 90;
    w.emitTokensAfterGlobalFrame = 96;
    auto h = decode(w);
    EXPECT_EQ(h.suppressedTokens, (std::vector<int64_t>{5}));
    EXPECT_EQ(h.suppressedTimestamps, (std::vector<int64_t>{95}));
    EXPECT_EQ(h.ySequence, (std::vector<int64_t>{6}));
    EXPECT_FLOAT_EQ(h.score, 0.8f);
    EXPECT_EQ(models.predictedTokens(), (std::vector<int>{blank, 5, 6}));
    EXPECT_EQ(h.lastToken, 6);
}

TEST_F(TdtDecoderTest, FinalWindowVisitsItsThreeCandidateFrames) {
    auto w = window(10);
    w.isLastChunk = true;
    state.timeJump = 4;
    decode(w);
    auto frames = models.jointFrames();
    ASSERT_GE(frames.size(), 5u);
    EXPECT_EQ(std::vector<int>(frames.end() - 5, frames.end()), (std::vector<int>{9, 9, 8, 9, 9}));
    EXPECT_FALSE(state.timeJump.has_value());

    // Tokens every time: the ten iterations run out instead.
    models.clearLog();
    state = TdtDecoderState::make(2);
    models.setScript([](int frame, int last) {
        return frame >= 8 ? JointAnswer{last == 5 ? 6 : 5, 0.9f, 0} : blankAnswer();
    });
    w.initialTimeIndexOverride = 9;
    auto h = decode(w);
    // One token of the main loop (its zero-duration repeat jumps past the end and is dropped),
    // then one in each of the ten extra iterations.
    EXPECT_EQ(h.ySequence.size(), 11u);
    EXPECT_EQ(h.timestamps.back(), 9);
}

TEST_F(TdtDecoderTest, CachedOutputSurvivesUnlessTheLastTokenIsPunctuation) {
    auto cached = TdtModelInference::normalizeDecoderProjection(*testing::makeArray({1, 640, 1}, MLMultiArrayDataType::float32, {3}), nullptr);
    struct Case {
        int token;
        bool keeps;
    } cases[] = {{5, true}, {7883, false}, {7956, false}, {8020, false}};
    for (const Case& c : cases) {
        state = TdtDecoderState::make(2);
        state.lastToken = 3;
        state.predictorOutput = cached;
        models.setScript(at({{0, 3, {c.token, 0.9f, 1}}}));
        decode(window(10));
        EXPECT_EQ(state.predictorOutput == cached, c.keeps) << c.token;
        EXPECT_EQ(state.lastToken, c.token);
    }
}

TEST_F(TdtDecoderTest, AStopEndsTheDecodeWithCancellation) {
    std::stop_source source;
    source.request_stop();
    EXPECT_THROW(decode(window(10), source.get_token()), daxel::CancellationError);
}

TEST_F(TdtDecoderTest, ANegativeStartFrameFailsAtTheFirstCopy) {
    auto w = window(10);
    w.contextFrameAdjustment = -2;
    try {
        decode(w);
        FAIL();
    } catch (const ASRError& e) {
        EXPECT_STREQ(e.what(), "ASR processing failed: Encoder frame index out of range: -2");
    }
}

TEST_F(TdtDecoderTest, LanguageHintFiltersOffScriptTokens) {
    const std::unordered_map<int, std::string> vocabulary{{5, "\u2581hello"}, {6, "\u2581\u043f\u0440\u0438"}};
    models.setScript(at({{0, blank, {5, 0.9f, 1, {5, 6}, {4.0f, 3.0f}}}}));
    auto w = window(10);
    w.language = Language::russian;
    w.vocabulary = &vocabulary;
    auto h = decode(w);
    EXPECT_EQ(h.ySequence, (std::vector<int64_t>{6}));
}

}  // namespace
}  // namespace teglo
