#include <gtest/gtest.h>

#include <vector>

#include "TegloAudio/Diarizer/Nemotron3/Nemotron3StateUpdater.hpp"

namespace teglo {
namespace {

constexpr int64_t kD = Nemotron3Config::preEncoderDims;
constexpr int64_t kS = Nemotron3Config::numSpeakers;

/// One model call's outputs for a state of `cache` + `fifo` valid rows and a chunk of
/// `chunkFrames` encoder frames: embedding row i of the chunk holds `firstEmbedding` + i, and
/// every prediction row holds `activity` for the slots of `speakers` and 0.1 for the others.
struct Nemotron3Outputs {
    std::vector<float> embeddings, predictions, highRes;

    Nemotron3Outputs(int64_t cache, int64_t fifo, int64_t chunkFrames, float firstEmbedding,
                     std::vector<int64_t> speakers = {0}, float activity = 0.9f) {
        for (int64_t i = 0; i < chunkFrames; ++i) embeddings.insert(embeddings.end(), kD, firstEmbedding + static_cast<float>(i));
        std::vector<float> row(kS, 0.1f);
        for (const int64_t s : speakers) row[static_cast<size_t>(s)] = activity;
        for (int64_t i = 0; i < cache + fifo + chunkFrames; ++i) predictions.insert(predictions.end(), row.begin(), row.end());
        for (int64_t i = 0; i < (cache + fifo + chunkFrames) * 8; ++i) {
            highRes.insert(highRes.end(), row.begin(), row.end());
            highRes[highRes.size() - kS] = static_cast<float>(i);  // slot 0 of a 10 ms row numbers it
        }
    }
};

Nemotron3ChunkResult nemotron3Feed(const Nemotron3StateUpdater& updater, Nemotron3StreamingState& state, int64_t core,
                                   float firstEmbedding, std::vector<int64_t> speakers = {0}, int64_t lc = 0,
                                   int64_t rc = 0) {
    const Nemotron3Outputs out(state.spkcacheLength, state.fifoLength, lc + core + rc, firstEmbedding, std::move(speakers));
    return updater.update(state, out.embeddings, lc + core, out.predictions, out.highRes, lc, rc);
}

float nemotron3Row(const std::vector<float>& embeddings, int64_t row) { return embeddings[static_cast<size_t>(row * kD)]; }

TEST(Nemotron3StateUpdater, FifoPopsAndCacheAppends) {
    struct Case {
        const char* name;
        Nemotron3Config config;
        int64_t fifoBefore, core, popped;
    };
    const Case cases[] = {
        {"fast, 40 frames", Nemotron3Config::fast(), 31, 9, 0},
        {"fast, 41 frames", Nemotron3Config::fast(), 32, 9, 40},
        {"low, 265 frames", Nemotron3Config::low(), 256, 9, 222},
        {"fast128 core into an empty FIFO", Nemotron3Config::fast128(), 0, 128, 88},
        {"132 core frames", Nemotron3Config(132, 0, 0, 40, 264, 40, "x", false), 0, 132, 92},
    };
    for (const auto& c : cases) {
        const Nemotron3StateUpdater updater(c.config, std::vector<float>(kD, -1.0f));
        Nemotron3StreamingState state(c.config);
        if (c.fifoBefore > 0) {
            // Fill the FIFO with numbered rows 1000...
            for (int64_t i = 0; i < c.fifoBefore; ++i)
                std::fill_n(state.fifo.begin() + i * kD, kD, 1000.0f + static_cast<float>(i));
            state.fifoLength = c.fifoBefore;
        }
        const auto result = nemotron3Feed(updater, state, c.core, 1.0f, {0}, 0, 0);
        EXPECT_EQ(result.frameCount, c.core * 8) << c.name;
        EXPECT_EQ(result.numSpeakers, 8) << c.name;
        const int64_t L = c.fifoBefore + c.core;
        EXPECT_EQ(state.fifoLength, L - c.popped) << c.name;
        EXPECT_EQ(state.spkcacheLength, c.popped) << c.name;
        EXPECT_FALSE(state.spkcacheCompressed) << c.name;
        // Oldest first: the cache starts with the oldest FIFO row, the FIFO goes on from the
        // first row not popped; the rest of the FIFO is zero.
        const auto rowValue = [&](int64_t i) { return i < c.fifoBefore ? 1000.0f + static_cast<float>(i) : 1.0f + static_cast<float>(i - c.fifoBefore); };
        if (c.popped > 0) {
            EXPECT_EQ(nemotron3Row(state.spkcache, 0), rowValue(0)) << c.name;
            EXPECT_EQ(nemotron3Row(state.spkcache, c.popped - 1), rowValue(c.popped - 1)) << c.name;
        }
        EXPECT_EQ(nemotron3Row(state.fifo, 0), rowValue(c.popped)) << c.name;
        EXPECT_EQ(state.fifo.size(), static_cast<size_t>(c.config.fifoLen * kD)) << c.name;
        if (state.fifoLength < c.config.fifoLen) {
            EXPECT_EQ(nemotron3Row(state.fifo, state.fifoLength), 0.0f) << c.name;
        }
        // The FIFO's probabilities are the model's current estimate of its rows.
        EXPECT_EQ(state.fifoPreds[0], 0.9f) << c.name;
    }
}

TEST(Nemotron3StateUpdater, TheResultIsTheCoresTenMillisecondRows) {
    const auto config = Nemotron3Config::fast();
    const Nemotron3StateUpdater updater(config, std::vector<float>(kD, 0.0f));
    Nemotron3StreamingState state(config);
    state.spkcacheLength = 2;
    state.fifoLength = 3;
    // Left context 1, core 9, right context 3: the result is packed rows 6..15, in 10 ms rows 48..120.
    const auto result = nemotron3Feed(updater, state, 9, 1.0f, {0}, 1, 3);
    ASSERT_EQ(result.frameCount, 72);
    EXPECT_EQ(result.probabilities[0], 48.0f);
    EXPECT_EQ(result.probabilities[71 * 8], 119.0f);
    EXPECT_EQ(state.fifoLength, 12);
    EXPECT_EQ(nemotron3Row(state.fifo, 3), 2.0f) << "the core starts after the left context";

    // No core frames: nothing out, the whole FIFO into the cache. A length below the left
    // context is no error.
    Nemotron3StreamingState empty(config);
    empty.fifoLength = 5;
    const Nemotron3Outputs out(0, 5, 13, 1.0f);
    const auto none = updater.update(empty, out.embeddings, 0, out.predictions, out.highRes, 1, 3);
    EXPECT_EQ(none.frameCount, 0);
    EXPECT_TRUE(none.probabilities.empty());
    EXPECT_EQ(empty.fifoLength, 0);
    EXPECT_EQ(empty.spkcacheLength, 5);
}

TEST(Nemotron3StateUpdater, OutputsShorterThanTheContractAreRefusedBeforeAnyChange) {
    const auto config = Nemotron3Config::fast();
    const Nemotron3StateUpdater updater(config, std::vector<float>(kD, 0.0f));
    Nemotron3StreamingState state(config);
    state.fifoLength = 4;
    const auto before = state;
    const Nemotron3Outputs out(0, 4, 13, 1.0f);
    const auto shorter = [](const std::vector<float>& v, size_t by) { return std::vector<float>(v.begin(), v.end() - static_cast<std::ptrdiff_t>(by)); };
    struct Case { std::vector<float> embs, preds, hires; const char* text; };
    const Case cases[] = {
        {out.embeddings, shorter(out.predictions, 8 * 5), out.highRes, "speaker_preds holds 96 values, the update reads 104"},
        {out.embeddings, out.predictions, shorter(out.highRes, 300), "speaker_preds_10ms holds 788 values, the update reads 832"},
        {shorter(out.embeddings, kD * 5), out.predictions, out.highRes, "chunk_pre_encode_embs holds 4096 values, the update reads 4608"},
    };
    for (const auto& c : cases) {
        try {
            updater.update(state, c.embs, 13, c.preds, c.hires, 0, 4);
            ADD_FAILURE() << c.text;
        } catch (const Nemotron3Error& error) {
            EXPECT_EQ(error.kind(), Nemotron3Error::Kind::inferenceFailed);
            EXPECT_EQ(std::string(error.what()), std::string("Nemotron 3 diarization inference failed: ") + c.text);
            EXPECT_EQ(state, before);
        }
        state = before;
    }
}

/// 24 cache rows: a per-speaker share of 2, strong boost 1, weak boost 3, minimum positives 1.
Nemotron3Config smallCacheConfig() { return Nemotron3Config(30, 0, 0, 0, 24, 0, "x", false); }

TEST(Nemotron3StateUpdater, CompressionKeepsEachSpeakersBestFramesAndSilence) {
    const auto config = smallCacheConfig();
    std::vector<float> silence(kD, -7.0f);
    const Nemotron3StateUpdater updater(config, silence);

    // Only slot 0 is ever active, in 10 of 30 frames: its frames, its silence row, the other
    // slots' silence rows, then fillers (silence too).
    std::vector<float> embs, preds;
    for (int64_t t = 0; t < 30; ++t) {
        embs.insert(embs.end(), kD, static_cast<float>(t));
        std::vector<float> row(kS, 0.1f);
        if (t % 3 == 0) row[0] = 0.9f;
        preds.insert(preds.end(), row.begin(), row.end());
    }
    const auto [cache, cachePreds] = updater.compressSpkcache(embs, preds, 30);
    ASSERT_EQ(cache.size(), static_cast<size_t>(24 * kD));
    ASSERT_EQ(cachePreds.size(), static_cast<size_t>(24 * kS));
    for (int64_t j = 0; j < 10; ++j) {
        EXPECT_EQ(nemotron3Row(cache, j), static_cast<float>(3 * j)) << j;
        EXPECT_EQ(cachePreds[static_cast<size_t>(j * kS)], 0.9f) << j;
    }
    for (int64_t j = 10; j < 24; ++j) {
        EXPECT_EQ(nemotron3Row(cache, j), -7.0f) << j;
        EXPECT_EQ(cachePreds[static_cast<size_t>(j * kS)], 0.0f) << j;
    }

    // Slots 0 and 1 equally active everywhere: ties go to slot 0, then to earlier frames.
    preds.clear();
    for (int64_t t = 0; t < 30; ++t) {
        std::vector<float> row(kS, 0.1f);
        row[0] = row[1] = 0.9f;
        preds.insert(preds.end(), row.begin(), row.end());
    }
    const auto tied = updater.compressSpkcache(embs, preds, 30).first;
    // The newest six (boosted) frames of both slots, then slot 0's earliest four: slot 0 holds
    // 0-3 and 24-29 and its silence row, slot 1 holds 24-29 and its silence row.
    const std::vector<float> expected = {0, 1, 2, 3, 24, 25, 26, 27, 28, 29, -7, 24, 25, 26, 27, 28, 29, -7, -7, -7, -7, -7, -7, -7};
    std::vector<float> got;
    for (int64_t j = 0; j < 24; ++j) got.push_back(nemotron3Row(tied, j));
    EXPECT_EQ(got, expected);
}

TEST(Nemotron3StateUpdater, LaterOverflowsRecompressWithTheStoredCachePredictions) {
    const auto config = Nemotron3Config(10, 0, 0, 0, 24, 0, "x", false);
    const Nemotron3StateUpdater updater(config, std::vector<float>(kD, -7.0f));
    Nemotron3StreamingState state(config);
    // Slot 2 speaks in the first 20 frames, slot 5 in the next 10: the third chunk overflows.
    nemotron3Feed(updater, state, 10, 0.0f, {2});
    nemotron3Feed(updater, state, 10, 10.0f, {2});
    EXPECT_EQ(state.spkcacheLength, 20);
    EXPECT_FALSE(state.spkcacheCompressed);
    // Until the first compression the model's estimate of the cache rows counts: slot 2.
    Nemotron3Outputs third(20, 0, 10, 20.0f, {5});
    for (int64_t row = 0; row < 20; ++row) {
        third.predictions[static_cast<size_t>(row * kS + 2)] = 0.9f;
        third.predictions[static_cast<size_t>(row * kS + 5)] = 0.1f;
    }
    updater.update(state, third.embeddings, 10, third.predictions, third.highRes, 0, 0);
    EXPECT_EQ(state.spkcacheLength, 24);
    EXPECT_TRUE(state.spkcacheCompressed);
    // Grouped by slot: the silence rows of slots 0 and 1, then slot 2's frames.
    EXPECT_EQ(state.spkcachePreds[2 * kS + 2], 0.9f);
    EXPECT_EQ(nemotron3Row(state.spkcache, 0), -7.0f);

    // The model now says nothing of the cache rows (its estimate of them is 0.1 everywhere),
    // but the stored predictions keep slot 2's and slot 5's frames.
    const Nemotron3Outputs out(24, 0, 10, 30.0f, {7});
    std::vector<float> predictions = out.predictions;
    std::fill(predictions.begin(), predictions.begin() + 24 * kS, 0.1f);
    updater.update(state, out.embeddings, 10, predictions, out.highRes, 0, 0);
    EXPECT_EQ(state.spkcacheLength, 24);
    int64_t slot2 = 0, slot5 = 0, slot7 = 0;
    for (int64_t j = 0; j < 24; ++j) {
        slot2 += state.spkcachePreds[static_cast<size_t>(j * kS + 2)] == 0.9f;
        slot5 += state.spkcachePreds[static_cast<size_t>(j * kS + 5)] == 0.9f;
        slot7 += state.spkcachePreds[static_cast<size_t>(j * kS + 7)] == 0.9f;
    }
    EXPECT_GT(slot2, 0);
    EXPECT_GT(slot5, 0);
    EXPECT_GT(slot7, 0);
}

}  // namespace
}  // namespace teglo
