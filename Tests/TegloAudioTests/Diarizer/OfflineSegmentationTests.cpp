#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

#include "../Streaming/ScriptedStreamingModels.hpp"
#include "../Support/LogCapture.hpp"
#include "../Support/TestAudio.hpp"
#include "DaxelCore/Support/Cancellation.hpp"
#include "TegloAudio/Diarizer/Offline/Segmentation/OfflineSegmentationProcessor.hpp"

namespace teglo {
namespace {

using DT = MLMultiArrayDataType;
using testing::feature;

// A segmentation network over windows of a few samples: frame f of a window gets the scores
// `scoresOf(window, f)`; it keeps every window it saw and the size of every batch.
struct ScriptedOfflineSegmentation {
    using Scores = std::function<std::vector<float>(const std::vector<float>& window, int64_t frame)>;

    ScriptedOfflineSegmentation(const std::filesystem::path& folder, int64_t frames, int64_t classes, Scores scoresOf,
                                std::vector<int64_t> outputShape = {-1, -1, -1}, std::string outputName = "segments")
        : frames(frames) {
        const MLModelDescription description{{feature("audio", DT::float32, {-1, 1, -1})},
                                             {feature(outputName, DT::float32, outputShape)}};
        model = models.load(folder, "Segmentation.mlmodelc", description, [=, this](const MLArrayMap& in) {
            const auto& audio = *in.at("audio");
            const int64_t n = audio.shape()[0];
            const int64_t chunk = audio.shape()[2];
            ++calls;
            if (failOnCall == calls) throw std::runtime_error("segmentation call failed");
            batches.push_back(n);
            std::vector<int64_t> shape = outputShape;
            if (shape.size() == 3) shape = {n, frames, classes};
            if (shape.size() == 2) shape = {frames, classes};
            for (auto& d : shape)
                if (d == -1) d = 1;
            auto out = MLMultiArray::make(shape, DT::float32);
            const int64_t decoded = shape.size() == 3 ? n : 1;
            for (int64_t b = 0; b < n; ++b) {
                std::vector<float> window(static_cast<size_t>(chunk));
                for (int64_t i = 0; i < chunk; ++i) window[static_cast<size_t>(i)] = static_cast<float>(audio[b * chunk + i]);
                windows.push_back(window);
                if (b >= decoded || outputShape.size() < 2 || outputShape.size() > 3) continue;
                for (int64_t f = 0; f < frames; ++f) {
                    const auto scores = scoresOf(window, f);
                    for (int64_t c = 0; c < classes; ++c) (*out)[(b * frames + f) * classes + c] = scores[static_cast<size_t>(c)];
                }
            }
            return MLArrayMap{{outputName, out}};
        });
    }

    /// The windows of real batches (the warm-up's all-zero window left out).
    std::vector<std::vector<float>> batchWindows() const { return {windows.begin() + 1, windows.end()}; }

    testing::ScriptedModelSet models;
    std::shared_ptr<MLModel> model;
    int64_t frames;
    int calls = 0;
    int failOnCall = 0;
    std::vector<int64_t> batches;
    std::vector<std::vector<float>> windows;
};

OfflineDiarizerConfig tinySegmentationConfig(double windowSeconds, double stepRatio) {
    auto config = OfflineDiarizerConfig::defaultConfig();
    config.segmentation.windowDurationSeconds = windowSeconds;
    config.segmentation.sampleRate = 16;
    config.segmentation.stepRatio = stepRatio;
    return config;
}

// Sample i of the recording is i + 1, so every window shows where it was read from.
ArrayAudioSampleSource countingSamples(int64_t n) {
    std::vector<float> samples(static_cast<size_t>(n));
    std::iota(samples.begin(), samples.end(), 1.0f);
    return ArrayAudioSampleSource(std::move(samples));
}

std::vector<float> silentScores(const std::vector<float>&, int64_t) { return {0, -5, -5, -5, -5, -5, -5}; }

TEST(OfflineSegmentationProcessor, WindowAndBatchGeometry) {
    struct GeometryRow {
        const char* name;
        int64_t samples;
        double windowSeconds;  // at 16 samples a second
        double stepRatio;
        int64_t windows;
        std::vector<int64_t> batches;
    };
    const std::vector<GeometryRow> rows{
        {"no longer than one step", 4, 1.0, 0.25, 1, {1}},
        {"shorter than a window, longer than a step", 10, 1.0, 0.25, 3, {3}},
        {"ten windows, the last mostly padding", 160, 10.0, 0.1, 10, {10}},
        {"33 windows make two batches", 132, 1.0, 0.25, 33, {32, 1}},
        {"a step below one sample is one sample", 5, 1.0, 0.01, 5, {5}},
        {"steps at least as long as the window", 40, 1.0, 1.5, 2, {2}},
    };
    testing::TestAudioFolder folder;
    int index = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ScriptedOfflineSegmentation network(folder.path() / std::to_string(index++), 4, 7, silentScores);
        const auto config = tinySegmentationConfig(row.windowSeconds, row.stepRatio);
        const int64_t chunk = config.samplesPerWindow();
        const int64_t step = config.samplesPerStep();
        const auto source = countingSamples(row.samples);
        const OfflineSegmentationProcessor processor;
        const auto output = processor.process(source, *network.model, config);

        EXPECT_EQ(output.numChunks, row.windows);
        EXPECT_EQ(output.numFrames, 4);
        EXPECT_EQ(output.numSpeakers, 3);
        EXPECT_DOUBLE_EQ(output.frameDuration, row.windowSeconds / 4);
        ASSERT_EQ(network.batches.size(), row.batches.size() + 1);
        EXPECT_EQ(network.batches[0], 1) << "the warm-up";
        EXPECT_EQ(std::vector<int64_t>(network.batches.begin() + 1, network.batches.end()), row.batches);
        const auto windows = network.batchWindows();
        ASSERT_EQ(static_cast<int64_t>(windows.size()), row.windows);
        ASSERT_EQ(output.chunkOffsets.size(), windows.size());
        for (int64_t k = 0; k < row.windows; ++k) {
            EXPECT_DOUBLE_EQ(output.chunkOffsets[static_cast<size_t>(k)], static_cast<double>(k * step) / 16.0);
            std::vector<float> expected(static_cast<size_t>(chunk), 0.0f);
            for (int64_t i = 0; i < chunk && k * step + i < row.samples; ++i)
                expected[static_cast<size_t>(i)] = static_cast<float>(k * step + i + 1);
            EXPECT_EQ(windows[static_cast<size_t>(k)], expected) << "window " << k;
        }
    }
    // The Part's example, at 1/1000 of the rate: the last of 10 windows starts at 144 and holds
    // 16 samples and then 144 zeros (checked by the table's third row).
}

TEST(OfflineSegmentationProcessor, PowersetDecoding) {
    struct DecodeRow {
        const char* name;
        std::vector<float> scores;
        std::vector<float> weights;
    };
    const std::vector<DecodeRow> rows{
        {"non-speech", {3, 0, 0, 0, 0, 0, 0}, {0, 0, 0}},
        {"speaker 0", {0, 3, 0, 0, 0, 0, 0}, {1, 0, 0}},
        {"speaker 2", {0, 0, 0, 3, 0, 0, 0}, {0, 0, 1}},
        {"classes 2 and 4 tie: the lower wins", {0, 0, 2, 0, 2, 0, 0}, {0, 1, 0}},
        {"speakers 1 and 2", {0, 0, 0, 0, 0, 0, 4}, {0, 1, 1}},
        {"all three (an eight-class model)", {0, 0, 0, 0, 0, 0, 0, 4}, {1, 1, 1}},
        {"a ninth class decodes as the last entry", {0, 0, 0, 0, 0, 0, 0, 0, 5}, {1, 1, 1}},
    };
    testing::TestAudioFolder folder;
    int index = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        testing::LogCapture capture;
        const auto classes = static_cast<int64_t>(row.scores.size());
        ScriptedOfflineSegmentation network(folder.path() / std::to_string(index++), 2, classes,
                                            [&](const std::vector<float>&, int64_t) { return row.scores; });
        const auto output = OfflineSegmentationProcessor().process(countingSamples(16), *network.model, tinySegmentationConfig(1.0, 1.0));
        ASSERT_EQ(output.numChunks, 1);
        ASSERT_EQ(output.speakerWeights[0].size(), 2u);
        EXPECT_EQ(output.speakerWeights[0][1], row.weights);
        const auto& lp = output.logProbs[0][0];
        ASSERT_EQ(static_cast<int64_t>(lp.size()), classes);
        double total = 0;
        for (size_t c = 0; c < lp.size(); ++c) {
            total += std::exp(static_cast<double>(lp[c]));
            EXPECT_NEAR(lp[c] - lp[0], row.scores[c] - row.scores[0], 1e-5);
        }
        EXPECT_NEAR(total, 1.0, 1e-5);
        EXPECT_EQ(capture.log->messagesContaining("powerset entries available").size(), classes > 8 ? 1u : 0u);
        if (classes > 8) {
            EXPECT_EQ(capture.log->messagesContaining("Segmentation model returned 9 classes but only 8 powerset entries available").size(), 1u);
        }
    }
}

TEST(OfflineSegmentationProcessor, RankTwoOutputDecodesOneWindowPerBatch) {
    testing::TestAudioFolder folder;
    ScriptedOfflineSegmentation network(folder.path(), 3, 7, silentScores, {-1, -1});
    // 40 windows: batches of 32 and 8, of which only the first window each is decoded.
    const auto output = OfflineSegmentationProcessor().process(countingSamples(160), *network.model, tinySegmentationConfig(1.0, 0.25));
    EXPECT_EQ(network.batches, (std::vector<int64_t>{1, 32, 8}));
    EXPECT_EQ(output.numChunks, 2);
    EXPECT_EQ(output.chunkOffsets, (std::vector<double>{0.0, 32 * 4 / 16.0}));
}

TEST(OfflineSegmentationProcessor, HandlerSeesWindowsInOrderUntilItStops) {
    testing::TestAudioFolder folder;
    // Frame 0 of a window is speaker 0 when the window starts with an odd sample, speaker 1 otherwise.
    ScriptedOfflineSegmentation network(folder.path(), 2, 7, [](const std::vector<float>& window, int64_t frame) {
        std::vector<float> s(7, 0.0f);
        s[frame == 0 ? (static_cast<int>(window[0]) % 2 == 1 ? 1 : 2) : 0] = 5.0f;
        return s;
    });
    const auto config = tinySegmentationConfig(1.0, 0.25);
    for (const auto answer : {SegmentationChunkContinuation::proceed, SegmentationChunkContinuation::stop}) {
        std::vector<SegmentationChunk> seen;
        const auto output = OfflineSegmentationProcessor().process(countingSamples(40), *network.model, config, [&](const SegmentationChunk& c) {
            seen.push_back(c);
            return answer;
        });
        ASSERT_EQ(output.numChunks, 10);
        ASSERT_EQ(seen.size(), answer == SegmentationChunkContinuation::stop ? 1u : 10u);
        for (size_t k = 0; k < seen.size(); ++k) {
            EXPECT_EQ(seen[k].chunkIndex, static_cast<int64_t>(k));
            EXPECT_DOUBLE_EQ(seen[k].chunkOffsetSeconds, output.chunkOffsets[k]);
            EXPECT_DOUBLE_EQ(seen[k].frameDuration, 0.5);
            EXPECT_EQ(seen[k].logProbs, output.logProbs[k]);
            EXPECT_EQ(seen[k].speakerWeights, output.speakerWeights[k]);
        }
        // Window k starts with sample 4k + 1: odd, so speaker 0 speaks in its first frame.
        for (const auto& weights : output.speakerWeights) EXPECT_EQ(weights[0], (std::vector<float>{1, 0, 0}));
    }
}

TEST(OfflineSegmentationProcessor, ErrorsAndTheirTexts) {
    testing::TestAudioFolder folder;
    const auto config = tinySegmentationConfig(1.0, 0.25);
    const auto expectFailure = [](const std::function<void()>& run, OfflineDiarizationError::Kind kind, const std::string& text) {
        try {
            run();
            ADD_FAILURE() << "no error";
        } catch (const OfflineDiarizationError& e) {
            EXPECT_EQ(e.kind(), kind);
            EXPECT_EQ(e.payload(), text);
        }
    };

    ScriptedOfflineSegmentation plain(folder.path() / "plain", 2, 7, silentScores);
    expectFailure([&] { OfflineSegmentationProcessor().process(countingSamples(0), *plain.model, config); },
                  OfflineDiarizationError::Kind::noSpeechDetected, "");
    EXPECT_EQ(plain.calls, 0) << "no model call for an empty source";

    ScriptedOfflineSegmentation rank4(folder.path() / "rank4", 2, 7, silentScores, {1, 2, 3, 4});
    expectFailure([&] { OfflineSegmentationProcessor().process(countingSamples(16), *rank4.model, config); },
                  OfflineDiarizationError::Kind::processingFailed, "Unexpected segmentation output shape [1, 2, 3, 4]");

    const MLModelDescription outputless{{feature("audio", DT::float32, {-1, 1, -1})}, {}};
    testing::ScriptedModelSet models;
    const auto none = models.load(folder.path() / "none", "Segmentation.mlmodelc", outputless, [](const MLArrayMap&) { return MLArrayMap{}; });
    expectFailure([&] { OfflineSegmentationProcessor().process(countingSamples(16), *none, config); },
                  OfflineDiarizationError::Kind::processingFailed, "Segmentation model missing expected multiarray output. Available: []");

    ScriptedOfflineSegmentation noClasses(folder.path() / "noClasses", 2, 0, silentScores);
    expectFailure([&] { OfflineSegmentationProcessor().process(countingSamples(16), *noClasses.model, config); },
                  OfflineDiarizationError::Kind::processingFailed, "Segmentation model returned no classes");

    expectFailure([&] { OfflineSegmentationProcessor().process(countingSamples(16), *plain.model, tinySegmentationConfig(0.01, 0.25)); },
                  OfflineDiarizationError::Kind::invalidConfiguration, "segmentation window of 0 samples is not supported");

    // Any other output name serves when neither "segments" nor "log_probs" is there.
    ScriptedOfflineSegmentation other(folder.path() / "other", 2, 7, silentScores, {-1, -1, -1}, "scores");
    EXPECT_EQ(OfflineSegmentationProcessor().process(countingSamples(16), *other.model, config).numChunks, 4);
}

TEST(OfflineSegmentationProcessor, WarmupFailureIsLoggedAndBatchFailurePassesThrough) {
    testing::TestAudioFolder folder;
    const auto config = tinySegmentationConfig(1.0, 0.25);
    {
        testing::LogCapture capture;
        ScriptedOfflineSegmentation network(folder.path() / "warmup", 2, 7, silentScores);
        network.failOnCall = 1;
        EXPECT_EQ(OfflineSegmentationProcessor().process(countingSamples(16), *network.model, config).numChunks, 4);
        EXPECT_EQ(capture.log->messagesContaining("Segmentation warmup skipped due to error: ").size(), 1u);
    }
    ScriptedOfflineSegmentation network(folder.path() / "batch", 2, 7, silentScores);
    network.failOnCall = 2;
    std::vector<int64_t> seen;
    EXPECT_ANY_THROW(OfflineSegmentationProcessor().process(countingSamples(160), *network.model, config, [&](const SegmentationChunk& c) {
        seen.push_back(c.chunkIndex);
        return SegmentationChunkContinuation::proceed;
    }));
    EXPECT_TRUE(seen.empty());
}

TEST(OfflineSegmentationProcessor, StopEndsTheRunAfterTheCurrentBatch) {
    testing::TestAudioFolder folder;
    ScriptedOfflineSegmentation network(folder.path(), 2, 7, silentScores);
    std::stop_source stop;
    int handed = 0;
    EXPECT_THROW(OfflineSegmentationProcessor().process(countingSamples(400), *network.model, tinySegmentationConfig(1.0, 0.25),
                                                        [&](const SegmentationChunk&) {
                                                            ++handed;
                                                            stop.request_stop();
                                                            return SegmentationChunkContinuation::proceed;
                                                        },
                                                        stop.get_token()),
                 daxel::CancellationError);
    EXPECT_EQ(handed, 32) << "the batch in hand is decoded, no further batch is run";
    EXPECT_EQ(network.batches, (std::vector<int64_t>{1, 32}));
}

}  // namespace
}  // namespace teglo
