#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "TegloAudio/Diarizer/Nemotron3/Nemotron3Config.hpp"

namespace teglo {
namespace {

TEST(Nemotron3Config, PresetsAndTheirDerivedSizes) {
    struct Row {
        const char* name;
        std::optional<Nemotron3Config> statics;
        int64_t chunkLen, right, fifo, period;
        const char* file;
        bool split;
        int64_t encFrames, melFrames, packed;
        double chunkSeconds, latencySeconds;
    };
    const Row rows[] = {
        {"offline", Nemotron3Config::offline(), 340, 40, 40, 300, "Nemotron3Diarizer_offline.mlmodelc", false, 380, 3040, 684, 27.20, 30.40},
        {"low", Nemotron3Config::low(), 9, 4, 264, 222, "Nemotron3Diarizer_low.mlmodelc", false, 13, 104, 541, 0.72, 1.04},
        {"verylow", Nemotron3Config::veryLow(), 6, 2, 264, 222, "Nemotron3Diarizer_verylow.mlmodelc", false, 8, 64, 536, 0.48, 0.64},
        {"ultra", Nemotron3Config::ultraLow(), 3, 1, 264, 222, "Nemotron3Diarizer_ultra.mlmodelc", false, 4, 32, 532, 0.24, 0.32},
        {"fast", Nemotron3Config::fast(), 9, 4, 40, 40, "Nemotron3Diarizer_fast.mlmodelc", false, 13, 104, 317, 0.72, 1.04},
        {"efficient", Nemotron3Config::efficient(), 48, 4, 264, 222, "Nemotron3Diarizer_efficient.mlmodelc", false, 52, 416, 580, 3.84, 4.16},
        {"fast24", Nemotron3Config::fast24(), 24, 4, 40, 40, "Nemotron3Diarizer_fast24.mlmodelc", false, 28, 224, 332, 1.92, 2.24},
        {"fast32", Nemotron3Config::fast32(), 32, 4, 40, 40, "Nemotron3Diarizer_fast32.mlmodelc", false, 36, 288, 340, 2.56, 2.88},
        {"fast128", Nemotron3Config::fast128(), 128, 4, 40, 40, "Nemotron3Diarizer_fast128.mlmodelc", false, 132, 1056, 436, 10.24, 10.56},
        {"fast32-split", std::nullopt, 32, 4, 40, 40, "Nemotron3Diarizer_s32_split.mlmodelc", true, 36, 288, 340, 2.56, 2.88},
        {"fast32-split-w8a8", std::nullopt, 32, 4, 40, 40, "Nemotron3Diarizer_s32_split_w8a8.mlmodelc", true, 36, 288, 340, 2.56, 2.88},
        {"c128-split", std::nullopt, 128, 4, 40, 40, "Nemotron3Diarizer_c128_split.mlmodelc", true, 132, 1056, 436, 10.24, 10.56},
        {"c128-split-w8a8", std::nullopt, 128, 4, 40, 40, "Nemotron3Diarizer_c128_split_w8a8.mlmodelc", true, 132, 1056, 436, 10.24, 10.56},
        {"c192-split", std::nullopt, 192, 4, 40, 40, "Nemotron3Diarizer_c192_split.mlmodelc", true, 196, 1568, 500, 15.36, 15.68},
        {"c256-split", std::nullopt, 256, 4, 40, 40, "Nemotron3Diarizer_c256_split.mlmodelc", true, 260, 2080, 564, 20.48, 20.80},
    };
    for (const auto& row : rows) {
        const auto c = Nemotron3Config::preset(row.name);
        ASSERT_TRUE(c) << row.name;
        if (row.statics) {
            EXPECT_EQ(*c, *row.statics) << row.name;
        }
        EXPECT_EQ(c->chunkLen, row.chunkLen) << row.name;
        EXPECT_EQ(c->chunkLeftContext, 0) << row.name;
        EXPECT_EQ(c->chunkRightContext, row.right) << row.name;
        EXPECT_EQ(c->fifoLen, row.fifo) << row.name;
        EXPECT_EQ(c->spkcacheLen, 264) << row.name;
        EXPECT_EQ(c->spkcacheUpdatePeriod, row.period) << row.name;
        EXPECT_EQ(c->modelFileName, row.file) << row.name;
        EXPECT_EQ(c->splitGraph, row.split) << row.name;
        EXPECT_EQ(c->hubSubdirectory(), row.split ? "split" : "monolith") << row.name;
        EXPECT_EQ(c->chunkEncFrames(), row.encFrames) << row.name;
        EXPECT_EQ(c->chunkMelFrames(), row.melFrames) << row.name;
        EXPECT_EQ(c->packedFrames(), row.packed) << row.name;
        EXPECT_NEAR(c->chunkSeconds(), row.chunkSeconds, 1e-9) << row.name;
        EXPECT_NEAR(c->latencySeconds(), row.latencySeconds, 1e-9) << row.name;
    }
    const auto fast = Nemotron3Config::fast();
    EXPECT_EQ(fast.silenceThreshold, 0.2f);
    EXPECT_EQ(fast.predScoreThreshold, 0.25f);
    EXPECT_EQ(fast.scoresBoostLatest, 0.05f);
    EXPECT_EQ(fast.strongBoostRate, 0.75f);
    EXPECT_EQ(fast.weakBoostRate, 1.5f);
    EXPECT_EQ(fast.minPosScoresRate, 0.5f);
    EXPECT_EQ(fast.spkcacheSilFramesPerSpk, 1);
    EXPECT_FALSE(fast.debugMode);
    EXPECT_EQ(Nemotron3Config::maxIndex, 99999);
    EXPECT_EQ(Nemotron3Config::outputFrameSeconds, 0.01f);
}

TEST(Nemotron3Config, NamesAreExactAndTheInt8SuffixRenamesTheModelFile) {
    for (const char* name : {"ultraLow", "veryLow", "Fast", "FAST", "-int8", "nope-int8", "fast-int8-int8x", "", "fast "})
        EXPECT_FALSE(Nemotron3Config::preset(name)) << name;
    const auto fast = Nemotron3Config::preset("fast-int8");
    ASSERT_TRUE(fast);
    EXPECT_EQ(fast->modelFileName, "Nemotron3Diarizer_fast_int8.mlmodelc");
    auto expected = Nemotron3Config::fast();
    expected.modelFileName = "Nemotron3Diarizer_fast_int8.mlmodelc";
    EXPECT_EQ(*fast, expected) << "nothing else changes";
    const auto split = Nemotron3Config::preset("fast32-split-w8a8-int8");
    ASSERT_TRUE(split);
    EXPECT_EQ(split->chunkLen, 32);
    EXPECT_TRUE(split->splitGraph);
    EXPECT_EQ(split->modelFileName, "Nemotron3Diarizer_s32_split_w8a8_int8.mlmodelc");
    EXPECT_EQ(Nemotron3Config::preset("fast-int8-int8")->modelFileName, "Nemotron3Diarizer_fast_int8_int8.mlmodelc");
}

TEST(Nemotron3Config, HandMadeConfigurations) {
    const Nemotron3Config c(10, 2, 3, 5, 7, 4, "x.mlmodelc", false);
    EXPECT_EQ(c.chunkEncFrames(), 15);
    EXPECT_EQ(c.chunkMelFrames(), 120);
    EXPECT_EQ(c.packedFrames(), 27);
    EXPECT_NEAR(c.chunkSeconds(), 0.8, 1e-12);
    EXPECT_NEAR(c.latencySeconds(), 1.04, 1e-12);
    EXPECT_EQ(c.hubSubdirectory(), "monolith");
    EXPECT_EQ(Nemotron3Config(10, 2, 3, 5, 7, 4, "x", true).hubSubdirectory(), "split");

    // A chunk of no frames would never advance the stream; negative sizes make no arrays.
    struct Bad { int64_t chunk, left, right, fifo, cache, period; const char* text; };
    for (const Bad b : {Bad{0, 0, 4, 40, 264, 40, "Invalid Nemotron 3 diarization state: chunkLen must be positive, got 0"},
                        Bad{-3, 0, 4, 40, 264, 40, "Invalid Nemotron 3 diarization state: chunkLen must be positive, got -3"},
                        Bad{9, -1, 4, 40, 264, 40, "Invalid Nemotron 3 diarization state: chunkLeftContext must not be negative, got -1"},
                        Bad{9, 0, -4, 40, 264, 40, "Invalid Nemotron 3 diarization state: chunkRightContext must not be negative, got -4"},
                        Bad{9, 0, 4, -1, 264, 40, "Invalid Nemotron 3 diarization state: fifoLen must not be negative, got -1"},
                        Bad{9, 0, 4, 40, -2, 40, "Invalid Nemotron 3 diarization state: spkcacheLen must not be negative, got -2"},
                        Bad{9, 0, 4, 40, 264, -5, "Invalid Nemotron 3 diarization state: spkcacheUpdatePeriod must not be negative, got -5"}}) {
        try {
            Nemotron3Config(b.chunk, b.left, b.right, b.fifo, b.cache, b.period, "x", false);
            ADD_FAILURE() << b.text;
        } catch (const Nemotron3Error& error) {
            EXPECT_EQ(error.kind(), Nemotron3Error::Kind::invalidState);
            EXPECT_STREQ(error.what(), b.text);
        }
    }
    EXPECT_STREQ(Nemotron3Error::modelLoadFailed("x").what(), "Failed to load Nemotron 3 diarization model: x");
    EXPECT_STREQ(Nemotron3Error::inferenceFailed("y").what(), "Nemotron 3 diarization inference failed: y");
}

TEST(Nemotron3StreamingState, StartsEmptyAtFullSize) {
    const Nemotron3StreamingState state(Nemotron3Config::fast());
    EXPECT_EQ(state.spkcache.size(), 135168u);
    EXPECT_EQ(state.spkcachePreds.size(), 2112u);
    EXPECT_EQ(state.fifo.size(), 20480u);
    EXPECT_EQ(state.fifoPreds.size(), 320u);
    for (const auto* values : {&state.spkcache, &state.spkcachePreds, &state.fifo, &state.fifoPreds})
        EXPECT_TRUE(std::all_of(values->begin(), values->end(), [](float v) { return v == 0.0f; }));
    EXPECT_EQ(state.spkcacheLength, 0);
    EXPECT_EQ(state.fifoLength, 0);
    EXPECT_FALSE(state.spkcacheCompressed);
    const Nemotron3StreamingState noFifo(Nemotron3Config(9, 0, 4, 0, 264, 40, "x", false));
    EXPECT_TRUE(noFifo.fifo.empty());
    EXPECT_TRUE(noFifo.fifoPreds.empty());
}

}  // namespace
}  // namespace teglo
