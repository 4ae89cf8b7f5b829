#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "ScriptedMultilingualRecogniser.hpp"

namespace teglo::multilingual_pipeline_tests {
namespace {

namespace fs = std::filesystem;
using Manager = StreamingNemotronMultilingualAsrManager;
using Models = testing::ScriptedMultilingualModels;

constexpr size_t chunk = 56 * 160;

using testing::tone;

class MultilingualPipelineTest : public testing::ScriptedMultilingualTest {
};

TEST_F(MultilingualPipelineTest, ARecogniserWithoutModelsRefusesAChunkAndCountsNothing) {
    Manager recogniser;
    try {
        recogniser.processChunk(tone(chunk));
        ADD_FAILURE() << "no error";
    } catch (const ASRError& error) {
        EXPECT_EQ(error.kind(), ASRError::Kind::notInitialized);
    }
    EXPECT_EQ(recogniser.snapshot().chunkCount, 0);
}

TEST_F(MultilingualPipelineTest, ALoudChunkDecodesItsFramesReportsTheTextAndAdvancesTheFrameBase) {
    auto recogniser = load({"decoder", "joint"});
    std::vector<std::string> partials;
    recogniser->setPartialCallback([&](const std::string& text) { partials.push_back(text); });
    recogniser->processChunk(std::vector<float>(chunk, 0));
    EXPECT_TRUE(partials.empty()) << "a chunk without tokens reports nothing";
    recogniser->processChunk(tone(chunk));
    const auto state = recogniser->snapshot();
    EXPECT_EQ(state.accumulatedTokenIds, (std::vector<int64_t>{10, 11, 12, 13, 14, 15, 16}));
    ASSERT_EQ(partials.size(), 1u);
    EXPECT_EQ(partials[0], "w10 w11 w12 w13 w14 w15 w16");
    EXPECT_EQ(state.accumulatedTokenTimings.front().startTime, 7 * 0.08);
    EXPECT_EQ(state.absoluteFrameBase, 14);
    EXPECT_EQ(state.processedChunks, 2);
    EXPECT_EQ(state.chunkCount, 2);
    EXPECT_EQ(state.lastToken, 16);
    EXPECT_GT(state.decNanos, 0u);
}

TEST_F(MultilingualPipelineTest, EncodingTheNextChunkAheadGivesTheSameTokensAndSkipsTheEncoderOnTheNextCall) {
    const std::vector<std::vector<float>> chunks{tone(chunk), std::vector<float>(chunk, 0), tone(chunk, 0.3f)};
    struct Case {
        const char* name;
        const char* tripleStage;
        bool stateful;
        bool prefetches;
    };
    const std::vector<Case> cases{{"prefetch", nullptr, false, true},
                                  {"triple stage off by \"0\"", "0", false, false},
                                  {"stateful encoder", nullptr, true, false}};
    std::optional<std::vector<int64_t>> reference;
    for (const auto& c : cases) {
        env.set("TEGLOAUDIO_DISABLE_TRIPLE_STAGE", c.tripleStage);
        auto recogniser = load({"decoder", "joint"}, c.stateful ? Models::stateful() : Models::Options{});
        for (size_t i = 0; i < chunks.size(); ++i) {
            const int encoderCalls = models.calls("encoder");
            const bool hadPrefetch = recogniser->snapshot().prefetchedEncoded != nullptr;
            recogniser->processChunk(chunks[i], i + 1 < chunks.size() ? std::optional(chunks[i + 1]) : std::nullopt);
            const auto state = recogniser->snapshot();
            EXPECT_EQ(state.prefetchedEncoded != nullptr, c.prefetches && i + 1 < chunks.size()) << c.name << " chunk " << i;
            // Encoded ahead: the encoder ran once, beside the decode, for the next chunk.
            EXPECT_EQ(models.calls("encoder") - encoderCalls, hadPrefetch ? (state.prefetchedEncoded ? 1 : 0) : (state.prefetchedEncoded ? 2 : 1))
                << c.name << " chunk " << i;
            if (c.stateful) {
                EXPECT_FALSE(models.lastInputs("encoder").contains("cache_channel")) << c.name;
                EXPECT_FALSE(models.lastInputs("encoder").contains("cache_time")) << c.name;
            }
        }
        const auto state = recogniser->snapshot();
        EXPECT_EQ(state.absoluteFrameBase, 21) << c.name;
        if (!reference) reference = state.accumulatedTokenIds;
        EXPECT_EQ(state.accumulatedTokenIds, *reference) << c.name;
    }
    EXPECT_EQ(reference->size(), 14u);
}

TEST_F(MultilingualPipelineTest, TheSpeculativeSwitchIsOffOnlyForZeroFalseAndNo) {
    const std::vector<std::pair<const char*, bool>> cases{{nullptr, true}, {"False", false}, {"NO", false}, {"0", false},
                                                          {"off", true},   {"1", true},      {"", true}};
    for (const auto& [value, allowed] : cases) {
        env.set("TEGLOAUDIO_ENABLE_SMART_SPECULATIVE", value);
        EXPECT_EQ(Manager::speculativeAllowed(), allowed) << (value ? value : "<unset>");
        auto recogniser = load({"decoder", "joint", "joint_noencproj_batched"});
        const int batched = models.calls("joint_noencproj_batched");
        recogniser->processChunk(tone(chunk));
        EXPECT_EQ(models.calls("joint_noencproj_batched") > batched, allowed) << (value ? value : "<unset>");
        EXPECT_EQ(recogniser->snapshot().accumulatedTokenIds.size(), 7u) << (value ? value : "<unset>");
    }
}

TEST_F(MultilingualPipelineTest, AnEncoderWithoutItsOutputFailsAndKeepsTheCachesItGave) {
    Models::Options options;
    options.droppedOutputs["encoder"] = {"encoded"};
    auto recogniser = load({"decoder", "joint"}, options);
    const auto before = recogniser->snapshot();
    try {
        recogniser->processChunk(tone(chunk));
        ADD_FAILURE() << "no error";
    } catch (const ASRError& error) {
        EXPECT_EQ(std::string(error.what()), "ASR processing failed: Encoder failed to produce output");
    }
    const auto state = recogniser->snapshot();
    EXPECT_NE(state.cacheChannel, before.cacheChannel);
    EXPECT_EQ(state.melCache, before.melCache);
    EXPECT_EQ(state.processedChunks, 0);
    EXPECT_EQ(state.chunkCount, 1);
}

TEST_F(MultilingualPipelineTest, QuietChunksAfterSpeechAreDecodedThroughTheHangoverThenSkipped) {
    env.set("TEGLOAUDIO_VAD_RMS_THRESHOLD", "0.01");
    env.set("TEGLOAUDIO_VAD_HANGOVER_CHUNKS", nullptr);
    if (Manager::vadRmsThreshold() != 0.01f || Manager::vadHangoverChunks() != 2) GTEST_SKIP() << "the gate's settings were read before";
    auto recogniser = load({"decoder", "joint"});
    recogniser->processChunk(tone(chunk));
    struct Step {
        std::vector<float> samples;
        int64_t processed, skipped, frameBase;
    };
    const std::vector<Step> steps{{std::vector<float>(chunk, 0), 2, 0, 14},
                                  {std::vector<float>(chunk, 0), 2, 1, 21},
                                  {std::vector<float>(1000, 0), 2, 2, 21},
                                  {{}, 2, 3, 21},
                                  {std::vector<float>(chunk, 0.01f), 3, 3, 28},  // RMS equal to the threshold is loud
                                  {std::vector<float>(chunk, 0), 4, 3, 35}};
    for (size_t i = 0; i < steps.size(); ++i) {
        const auto before = recogniser->snapshot();
        recogniser->processChunk(steps[i].samples);
        const auto state = recogniser->snapshot();
        EXPECT_EQ(state.processedChunks, steps[i].processed) << i;
        EXPECT_EQ(state.vadSkipCount, steps[i].skipped) << i;
        EXPECT_EQ(state.absoluteFrameBase, steps[i].frameBase) << i;
        EXPECT_EQ(state.chunkCount, before.chunkCount + 1) << i;
        if (state.vadSkipCount > before.vadSkipCount) {
            EXPECT_EQ(state.melCache, before.melCache) << i;
            EXPECT_EQ(state.hState, before.hState) << i;
        }
    }
}

TEST_F(MultilingualPipelineTest, ANextChunkEncodingThatThrowsFailsTheCallAfterTheChunkWasDecodedAndReported) {
    // Encoder calls: the warm-up, this chunk, then the next chunk's beside the decode.
    models.frameCode = [this](const MLArrayMap&, int64_t t, bool loud) {
        if (t == 0 && models.calls("encoder") == 3) throw std::runtime_error("next chunk broke");
        return loud ? 11.0 + static_cast<double>(t) : 0.0;
    };
    auto recogniser = load({"decoder", "joint"});
    int partials = 0;
    recogniser->setPartialCallback([&](const std::string&) { ++partials; });
    EXPECT_THROW(recogniser->processChunk(tone(chunk), tone(chunk)), std::runtime_error);
    const auto state = recogniser->snapshot();
    EXPECT_EQ(state.accumulatedTokenIds.size(), 7u);
    EXPECT_EQ(state.lastToken, 16) << "the decoder state was written back";
    EXPECT_EQ(partials, 1);
    EXPECT_EQ(state.absoluteFrameBase, 0);
    EXPECT_EQ(state.processedChunks, 0);
    EXPECT_FALSE(state.prefetchedEncoded);
}

TEST_F(MultilingualPipelineTest, AChunkOfNoEncoderFramesStillEndsAsAChunk) {
    Models::Options options;
    options.chunkMelFrames = 4;
    options.metadata = Models::metadata();
    const std::string key = "\"chunk_mel_frames\": 56";
    options.metadata.replace(options.metadata.find(key), key.size(), "\"chunk_mel_frames\": 4");
    auto recogniser = load({"decoder", "joint"}, options);
    int partials = 0;
    recogniser->setPartialCallback([&](const std::string&) { ++partials; });
    const auto before = recogniser->snapshot();
    recogniser->processChunk(tone(4 * 160), tone(4 * 160));
    const auto state = recogniser->snapshot();
    EXPECT_EQ(partials, 0);
    EXPECT_GT(state.decNanos, before.decNanos);
    EXPECT_TRUE(state.prefetchedEncoded) << "the next chunk's encoding is installed";
    EXPECT_EQ(state.absoluteFrameBase, 0);
    EXPECT_EQ(state.processedChunks, 1);
}

}  // namespace
}  // namespace teglo::multilingual_pipeline_tests
