#include <gtest/gtest.h>

#include "../Support/LogCapture.hpp"
#include "../Support/VoicedRunParakeet.hpp"
#include "TegloAudio/ASR/Parakeet/SlidingWindow/TDT/AsrManager.hpp"

namespace teglo {
namespace {

using Pieces = AsrManager::Pieces;
const std::string m = "\u2581";

TEST(WindowSeamTest, WordPieces) {
    struct Core {
        Pieces pieces;
        std::string core;
    } cores[] = {
        {{m + "It", "\u2019s", ","}, "it's"}, {{m + "Hello", "!"}, "hello"}, {{m}, ""}, {{m + "..."}, ""},
        {{m + "New", m + "York"}, "new york"},
    };
    for (const auto& c : cores) EXPECT_EQ(AsrManager::wordCore(c.pieces), c.core) << c.core;

    struct Start {
        Pieces pieces;
        bool starts;
    } starts[] = {
        {{m + "the"}, true},     {{m + ","}, false},       {{m + "'", "s"}, true}, {{m + "'", m + "s"}, false},
        {{m + "'", "!"}, false}, {{m + "'"}, false},       {{"ing"}, false},       {{" word"}, true},
    };
    for (const auto& s : starts) EXPECT_EQ(AsrManager::startsWordPiece(s.pieces, 0), s.starts) << s.pieces[0];

    struct Extent {
        Pieces pieces;
        size_t end;
    } extents[] = {
        {{m + "rock", "-", "n", "-", "roll"}, 5}, {{m + "don", "'", "t", m + "go"}, 3}, {{m + "end", ".", m + "next"}, 1},
        {{m + "a", "-"}, 1},
    };
    for (const auto& e : extents) EXPECT_EQ(AsrManager::wordExtent(e.pieces, 0), e.end) << e.pieces[0];
    EXPECT_EQ(AsrManager::wordExtent({"lo", "ng", m + "next"}, -1), 2u);

    EXPECT_EQ(AsrManager::trailingWordStartIndex({m + "hello", m + "world", "!"}), 1u);
    EXPECT_EQ(AsrManager::trailingWordStartIndex({m + "hello", "wor", "ld"}), std::nullopt);
    EXPECT_EQ(AsrManager::trailingWordStartIndex({"hello", "world"}), std::nullopt);
    EXPECT_EQ(AsrManager::trailingWordStartIndex({m + "a", m + "."}), 1u);

    // The limit cuts the last word and hides what lies beyond it.
    EXPECT_EQ(AsrManager::words({m + "a", "b", m + "c", "d", m + "e"}, {1, 2, 3, 4, 5}, 3),
              (std::vector<AsrManager::Word>{{"ab", 1}, {"c", 3}}));
    EXPECT_EQ(AsrManager::firstWordPieces({"x", m + "ro", "ck", m + "on"}), (Pieces{m + "ro", "ck"}));
    EXPECT_EQ(AsrManager::firstWordPieces({"x", "y"}), Pieces{});
}

TEST(WindowSeamTest, Reconciliation) {
    using Seam = AsrManager::SeamResult;
    struct Case {
        const char* name;
        std::vector<int64_t> previous, previousTimes;
        Pieces previousPieces;
        size_t t;
        std::vector<int64_t> current, currentTimes;
        Pieces currentPieces;
        Pieces suppressedPieces;
        std::vector<int64_t> suppressedTimes;
        Seam seam;
    } cases[] = {
        {"the accepted last word only repeated", {1, 2}, {10, 20}, {m + "I", m + "saw"}, 1, {2}, {28}, {m + "saw"}, {}, {},
         {0, 1}},
        {"a repetition seen among the suppressed tokens stays", {1, 2}, {10, 20}, {m + "I", m + "saw"}, 1, {2}, {28},
         {m + "saw"}, {m + "saw"}, {19}, {0, 0}},
        {"a cut-off word completed", {1, 3}, {10, 20}, {m + "I", m + "hel"}, 1, {4, 5}, {20, 40}, {m + "help", m + "me"},
         {}, {}, {1, 0}},
        {"a different word within the accepted audio is kept", {1, 2}, {10, 20}, {m + "I", m + "saw"}, 1, {6}, {28},
         {m + "see"}, {}, {}, {0, 0}},
        {"fragment, repeated word, completed word", {10, 11, 12, 13}, {380, 392, 400, 403},
         {m + "a", m + "b", m + "hel", "p"}, 2, {20, 21, 11, 22, 23, 24}, {395, 397, 399, 401, 403, 420},
         {"zz", "yy", m + "b", m + "help", "s", m + "more"}, {}, {}, {2, 3}},
        {"no word start after the first piece", {1, 2}, {10, 20}, {m + "I", m + "saw"}, 0, {2}, {21}, {m + "saw"}, {}, {},
         {0, 0}},
        {"timestamps not matching the tokens", {1, 2}, {10}, {m + "I", m + "saw"}, 1, {2}, {21}, {m + "saw"}, {}, {},
         {0, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AsrManager::reconcileFinalWindowSeam(c.previous, c.previousTimes, c.t, c.current, c.currentTimes,
                                                       c.currentPieces, c.previousPieces, c.suppressedPieces,
                                                       c.suppressedTimes, 5, 10),
                  c.seam)
            << c.name;
}

/// One-frame runs at the given local frames, each at its own level (so each has its own id).
std::vector<float> oneFrameRuns(int64_t frames, const std::vector<int64_t>& at) {
    std::vector<float> samples(static_cast<size_t>(frames * 1280), 0.0f);
    for (size_t k = 0; k < at.size(); ++k) {
        const float level = 0.05f + 0.013f * static_cast<float>(k);
        for (int64_t i = at[k] * 1280; i < (at[k] + 1) * 1280; ++i) samples[static_cast<size_t>(i)] = i % 2 ? -level : level;
    }
    return samples;
}

class TranscribeChunkTest : public ::testing::Test {
protected:
    /// A recogniser whose vocabulary gives the runs of `samples`, in order, the pieces given.
    std::unique_ptr<AsrManager> manager(const std::vector<float>& samples, const Pieces& pieces) {
        AsrModels models = set.models();
        runIds.clear();
        for (const auto& token : set.reference(samples)) runIds.push_back(token.token);
        EXPECT_EQ(runIds.size(), pieces.size());
        for (size_t i = 0; i < runIds.size() && i < pieces.size(); ++i) models.vocabulary[static_cast<int>(runIds[i])] = pieces[i];
        models.vocabulary[50] = m + "a";
        models.vocabulary[60] = m + "hel";
        models.vocabulary[61] = "p";
        return std::make_unique<AsrManager>(ASRConfig::defaultConfig(), models);
    }
    testing::LogCapture capture;
    testing::VoicedRunParakeet set;
    std::vector<int64_t> runIds;
};

TEST_F(TranscribeChunkTest, AnchoredWindowReconcilesTheSeam) {
    // Accepted: a@380 b@392 hel@400 p@403; the window starts at global frame 350, so emission
    // begins at local frame 45 (400 − 350 − 5) and the run at 30 is decoded but not emitted.
    const std::vector<float> samples = oneFrameRuns(100, {30, 45, 47, 49, 51, 53, 70});
    auto recogniser = manager(samples, {m + "x", "zz", "yy", m + "b", m + "help", "s", m + "more"});
    TdtDecoderState state = TdtDecoderState::make(2);
    state.lastToken = 7;
    const std::vector<int64_t> previous{50, runIds[3], 60, 61};
    const auto result = recogniser->transcribeChunk(samples, state, previous, std::vector<int64_t>{380, 392, 400, 403}, 350,
                                                    false);
    EXPECT_EQ(result.tokens, (std::vector<int64_t>{runIds[4], runIds[5], runIds[6]}));
    EXPECT_EQ(result.timestamps, (std::vector<int64_t>{51, 53, 70}));
    EXPECT_EQ(result.confidences.size(), 3u);
    EXPECT_EQ(result.droppedPreviousTokens, 2);
    EXPECT_EQ(result.encoderSequenceLength, 101);  // ceil((128,000 / 160 + 1) / 8)
    EXPECT_EQ(capture.log->messagesContaining("Window seam: dropped"),
              std::vector<std::string>{"Window seam: dropped 2 trailing previous token(s), 3 leading current token(s)"});
    EXPECT_NE(state.lastToken, 7);  // replaced by the state of the fresh decode
    EXPECT_EQ(set.calls().back().length, 128000);  // later windows are not aligned
}

TEST_F(TranscribeChunkTest, UnanchoredWindows) {
    // First window: aligned to whole frames; timestamps count from the window's first sample.
    std::vector<float> first = oneFrameRuns(20, {12});
    first.resize(24000);
    auto recogniser = manager(first, {m + "one"});
    TdtDecoderState state = TdtDecoderState::make(2);
    const auto alone = recogniser->transcribeChunk(first, state, {}, std::nullopt, 500, false);
    EXPECT_EQ(alone.tokens, std::vector<int64_t>{runIds[0]});
    EXPECT_EQ(alone.timestamps, std::vector<int64_t>{12});
    EXPECT_EQ(set.calls().back().length, 24320);

    // Previous tokens without timestamps: ids only, repeats at the front are removed.
    const std::vector<float> again = oneFrameRuns(60, {10, 20, 30});
    recogniser = manager(again, {m + "a1", m + "a2", m + "a3"});
    TdtDecoderState fresh = TdtDecoderState::make(2);
    const auto deduped = recogniser->transcribeChunk(again, fresh, {runIds[0], runIds[1]}, std::nullopt, 0, true);
    EXPECT_EQ(deduped.tokens, std::vector<int64_t>{runIds[2]});
    EXPECT_EQ(deduped.timestamps, std::vector<int64_t>{30});
    EXPECT_EQ(deduped.droppedPreviousTokens, 0);
    EXPECT_TRUE(capture.log->messagesContaining("Window seam").empty());
}

}  // namespace
}  // namespace teglo
