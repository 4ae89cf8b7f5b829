#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "TegloAudio/Diarizer/Sortformer/SortformerStateUpdater.hpp"

namespace teglo {
namespace {

constexpr int64_t kUpdaterDims = 512;

/// Predictions where slot (frame ÷ 10) mod 4 is active and the others quiet.
std::vector<float> activityRows(int64_t frames, int64_t firstFrame = 0) {
    std::vector<float> out;
    for (int64_t f = firstFrame; f < firstFrame + frames; ++f)
        for (int64_t k = 0; k < 4; ++k) out.push_back(k == (f / 10) % 4 ? 0.9f : 0.05f);
    return out;
}
/// Embeddings whose first component is the frame's number.
std::vector<float> numberedEmbeddings(int64_t frames, int64_t firstFrame = 0) {
    std::vector<float> out(static_cast<size_t>(frames * kUpdaterDims), 0.5f);
    for (int64_t f = 0; f < frames; ++f) out[static_cast<size_t>(f * kUpdaterDims)] = static_cast<float>(firstFrame + f);
    return out;
}

struct UpdaterStream {
    SortformerConfig config = SortformerConfig::defaultPreset();
    SortformerStateUpdater updater{config};
    SortformerStreamingState state{config};
    int64_t chunks = 0;
    int64_t frames = 0;

    StreamingUpdateResult step() {
        const int64_t left = chunks == 0 ? 0 : 1;
        const int64_t window = left + 6 + 7;
        // Like the model, predict every packed frame from its embedding: cache, FIFO, window.
        std::vector<float> preds;
        const auto predict = [&](int64_t frame) {
            const auto row = activityRows(1, frame);
            preds.insert(preds.end(), row.begin(), row.end());
        };
        for (int64_t i = 0; i < state.spkcacheLength; ++i) predict(static_cast<int64_t>(state.spkcache[static_cast<size_t>(i * kUpdaterDims)]));
        for (int64_t i = 0; i < state.fifoLength; ++i) predict(static_cast<int64_t>(state.fifo[static_cast<size_t>(i * kUpdaterDims)]));
        for (int64_t i = 0; i < window; ++i) predict(frames - left + i);
        auto result = updater.streamingUpdate(state, numberedEmbeddings(window, frames - left), preds, left, 7);
        ++chunks;
        frames += 6;
        return result;
    }
};

TEST(SortformerStateUpdater, WorkedSizesOfTheDefaultPreset) {
    UpdaterStream stream;
    const auto first = stream.step();
    EXPECT_EQ(first.confirmed, activityRows(6));
    EXPECT_EQ(first.tentative, activityRows(7, 6));
    EXPECT_EQ(stream.state.fifoLength, 6);
    EXPECT_EQ(*stream.state.fifoPreds, activityRows(6));

    for (int i = 2; i <= 6; ++i) stream.step();
    EXPECT_EQ(stream.state.fifoLength, 36);
    EXPECT_EQ(stream.state.spkcacheLength, 0);
    // The 7th chunk brings the FIFO to 42 > 40: 31 frames move, 11 stay.
    stream.step();
    EXPECT_EQ(stream.state.fifoLength, 11);
    EXPECT_EQ(stream.state.spkcacheLength, 31);
    EXPECT_EQ(stream.state.fifo.size(), 11u * kUpdaterDims);
    EXPECT_EQ(stream.state.fifo[0], 31.0f);
    EXPECT_FALSE(stream.state.spkcachePreds) << "no cache predictions before the first overflow";

    // Batches of 31 arrive every 31 frames; the 7th makes 217 > 188 and compresses to 188.
    int batches = 1;
    while (batches < 7) {
        const auto before = stream.state.spkcacheLength;
        stream.step();
        if (stream.state.spkcacheLength != before) ++batches;
        if (batches < 7) {
            EXPECT_EQ(stream.state.spkcacheLength, 31 * batches);
        }
    }
    EXPECT_EQ(stream.state.spkcacheLength, 188);
    ASSERT_TRUE(stream.state.spkcachePreds);
    EXPECT_EQ(stream.state.spkcachePreds->size(), 188u * 4);
    EXPECT_EQ(stream.state.spkcache.size(), 188u * kUpdaterDims);
    int silence = 0;
    for (int64_t f = 0; f < 188; ++f) {
        float sum = 0;
        for (int k = 0; k < 4; ++k) sum += (*stream.state.spkcachePreds)[static_cast<size_t>(f * 4 + k)];
        if (sum == 0) ++silence;
    }
    EXPECT_GE(silence, 12);
    // Each slot's group is in time order and holds frames where that slot speaks.
    for (int64_t f = 0; f < 188; ++f) {
        const float frame = stream.state.spkcache[static_cast<size_t>(f * kUpdaterDims)];
        if ((*stream.state.spkcachePreds)[static_cast<size_t>(f * 4)] == 0.0f &&
            (*stream.state.spkcachePreds)[static_cast<size_t>(f * 4 + 1)] == 0.0f &&
            (*stream.state.spkcachePreds)[static_cast<size_t>(f * 4 + 2)] == 0.0f &&
            (*stream.state.spkcachePreds)[static_cast<size_t>(f * 4 + 3)] == 0.0f)
            continue;
        EXPECT_FLOAT_EQ((*stream.state.spkcachePreds)[static_cast<size_t>(f * 4 + (static_cast<int64_t>(frame) / 10) % 4)], 0.9f);
    }

    // Compression keeps the size at every later overflow.
    for (int i = 0; i < 40; ++i) stream.step();
    EXPECT_EQ(stream.state.spkcacheLength, 188);
    EXPECT_EQ(stream.state.spkcachePreds->size(), 188u * 4);
}

TEST(SortformerStateUpdater, CompressionQuotasOfEveryPreset) {
    for (auto variant : ModelNames::Sortformer::allVariants()) {
        const auto q = SortformerStateUpdater(SortformerConfig::preset(variant)).compression().quotas();
        EXPECT_EQ((std::tuple{q.strongBoost, q.weakBoost, q.minPositive}), (std::tuple{33, 66, 22}));
    }
}

TEST(SortformerStateUpdater, ShortInputsFailWithTheirCounts) {
    const auto config = SortformerConfig::defaultPreset();
    const SortformerStateUpdater updater(config);
    SortformerStreamingState state(config);
    state.fifo = numberedEmbeddings(3);
    state.fifoLength = 3;
    state.fifoPreds = std::vector<float>(12, 0.7f);
    const auto before = state;

    struct Case {
        std::vector<float> chunk;
        size_t preds;
        const char* text;
    };
    const Case cases[] = {
        {numberedEmbeddings(14), 8, "Insufficient preds length: Not enough predictions for FIFO in streaming update: 12 > 8"},
        {numberedEmbeddings(14), (3 + 6) * 4, "Insufficient preds length: Not enough predictions for chunk in streaming update: 40 > 36"},
        {numberedEmbeddings(14), (3 + 14) * 4 - 5,
         "Insufficient preds length: Not enough predictions for tentative predictions in streaming update: 68 > 63"},
        {numberedEmbeddings(5), (3 + 14) * 4, "Insufficient chunk length: Not enough chunk embeddings for streaming update: 4096 > 2560"},
    };
    for (const auto& c : cases) {
        SortformerStreamingState s = before;
        try {
            updater.streamingUpdate(s, c.chunk, std::vector<float>(c.preds, 0.3f), 1, 7);
            ADD_FAILURE() << c.text;
        } catch (const SortformerError& e) {
            EXPECT_STREQ(e.what(), c.text);
        }
        EXPECT_EQ(s.fifo, before.fifo);
        EXPECT_EQ(s.fifoLength, 3);
        EXPECT_EQ(s.spkcacheLength, 0);
    }
}

TEST(SortformerStateUpdater, FifoOverflowAndSilenceProfile) {
    auto config = SortformerConfig::defaultPreset();
    const SortformerStateUpdater updater(config);
    // Exactly at capacity nothing moves.
    SortformerStreamingState full(config);
    full.fifo = numberedEmbeddings(34);
    full.fifoLength = 34;
    full.fifoPreds = activityRows(34);
    updater.streamingUpdate(full, numberedEmbeddings(14, 34), activityRows(34 + 14), 1, 7);
    EXPECT_EQ(full.fifoLength, 40);
    EXPECT_EQ(full.spkcacheLength, 0);

    // One core past a long overflow moves the whole overflow when it exceeds the period.
    auto wide = config;
    wide.fifoLen = 4;
    wide.spkcacheUpdatePeriod = 2;
    const SortformerStateUpdater small(wide);
    SortformerStreamingState state(wide);
    state.fifo = numberedEmbeddings(4);
    state.fifoLength = 4;
    state.fifoPreds = activityRows(4);
    updater.streamingUpdate(state, numberedEmbeddings(14, 4), activityRows(4 + 14), 1, 7);  // big FIFO: nothing moves
    EXPECT_EQ(state.fifoLength, 10);
    small.streamingUpdate(state, numberedEmbeddings(14, 10), activityRows(10 + 14), 1, 7);
    EXPECT_EQ(state.fifoLength, 4) << "16 frames, capacity 4: 12 move";
    EXPECT_EQ(state.spkcacheLength, 12);

    // Silent frames (predictions summing below 0.2) feed the running mean.
    SortformerStreamingState quiet(wide);
    quiet.fifo = numberedEmbeddings(4);
    quiet.fifoLength = 4;
    quiet.fifoPreds = std::vector<float>{0.05f, 0.05f, 0.05f, 0.04f, 0.05f, 0.05f, 0.05f, 0.05f, 0.9f, 0, 0, 0, 0, 0, 0, 0};
    std::vector<float> preds = *quiet.fifoPreds;
    preds.resize((4 + 8) * 4, 0.0f);  // the chunk's frames are silent too
    small.streamingUpdate(quiet, numberedEmbeddings(8, 10), preds, 0, 2);
    // 4 + 6 = 10 frames, 6 move: frames 0 (silent), 1 (0.2: not), 2 (active), 3, and two chunk frames.
    EXPECT_EQ(quiet.silenceFrameCount, 4);
    EXPECT_FLOAT_EQ(quiet.meanSilenceEmbedding[0], (0.0f + 3.0f + 10.0f + 11.0f) / 4);
    EXPECT_FLOAT_EQ(quiet.meanSilenceEmbedding[1], 0.5f);
}

TEST(SpeakerCacheCompression, KnownSelectionWithBoostsAndTies) {
    SpeakerCacheCompression compression;
    compression.numSpeakers = 2;
    compression.cacheLength = 6;
    compression.silenceFramesPerSpeaker = 1;
    EXPECT_EQ((std::tuple{compression.quotas().strongBoost, compression.quotas().weakBoost, compression.quotas().minPositive}),
              (std::tuple{1, 3, 1}));
    // Slot 0 speaks alone in frames 0-3, slot 1 in frames 4-7; frames 6 and 7 are new.
    std::vector<float> preds;
    for (int f = 0; f < 8; ++f) {
        preds.push_back(f < 4 ? 0.9f : 0.0f);
        preds.push_back(f < 4 ? 0.0f : 0.9f);
    }
    const auto scores = compression.logPredScores(preds, 8);
    EXPECT_NEAR(scores[0], std::log(1.8f), 1e-6);
    EXPECT_EQ(compression.select(preds, 8),
              (std::vector<std::optional<int64_t>>{0, 1, std::nullopt, 6, 7, std::nullopt}));

    // Nothing above 0.5: only the silence positions and placeholders.
    EXPECT_EQ(compression.select(std::vector<float>(6, 0.3f), 3), std::vector<std::optional<int64_t>>(6));

    // Equal scores at the boundary go to the lower slot: the slots take turns in six frames.
    std::vector<float> turns;
    for (int f = 0; f < 6; ++f) {
        turns.push_back(f % 2 == 0 ? 0.9f : 0.0f);
        turns.push_back(f % 2 == 0 ? 0.0f : 0.9f);
    }
    EXPECT_EQ(compression.select(turns, 6), (std::vector<std::optional<int64_t>>{0, 2, 4, std::nullopt, 1, std::nullopt}));
}

TEST(SortformerStateUpdater, AllWeakCacheBecomesMeanSilence) {
    auto config = SortformerConfig::defaultPreset();
    const SortformerStateUpdater updater(config);
    SortformerStreamingState state(config);
    state.spkcache = numberedEmbeddings(200);
    state.spkcacheLength = 200;
    state.spkcachePreds = std::vector<float>(800, 0.1f);
    state.meanSilenceEmbedding.assign(512, 0.25f);
    updater.compressSpkcache(state);
    EXPECT_EQ(state.spkcacheLength, 188);
    EXPECT_EQ(state.spkcache, std::vector<float>(188 * 512, 0.25f));
    EXPECT_EQ(*state.spkcachePreds, std::vector<float>(188 * 4, 0.0f));

    EXPECT_EQ(SortformerStateUpdater::applySigmoid({}), std::vector<float>{});
    EXPECT_FLOAT_EQ(SortformerStateUpdater::applySigmoid(std::vector<float>{0.0f})[0], 0.5f);
}

}  // namespace
}  // namespace teglo
