#include <gtest/gtest.h>

#include <limits>
#include <numeric>

#include "../Streaming/ScriptedStreamingModels.hpp"
#include "../Support/LogCapture.hpp"
#include "../Support/TestAudio.hpp"
#include "TegloAudio/Diarizer/Offline/Extraction/OfflineEmbeddingExtractor.hpp"

namespace teglo {
namespace {

using DT = MLMultiArrayDataType;
using testing::feature;

MLFeatureDescription constrainedFeature(const std::string& name, std::vector<int64_t> shape,
                                        std::vector<std::vector<int64_t>> enumerated = {}, std::vector<MLSizeRange> ranges = {}) {
    auto f = feature(name, DT::float32, std::move(shape));
    f.multiArrayConstraint.enumeratedShapes = std::move(enumerated);
    f.multiArrayConstraint.sizeRanges = std::move(ranges);
    return f;
}

// A filter bank whose output [1, 1, 1, frames] holds, per frame, the first sample of its 160-sample
// hop plus 1, and an embedding network that gives the feature sum, the weight sum and the first
// feature, then zeros. Both keep what they were given.
struct ScriptedOfflineEmbeddingModels {
    explicit ScriptedOfflineEmbeddingModels(const std::filesystem::path& folder, std::vector<int64_t> audioShape = {1, 1, -1},
                                            std::vector<int64_t> weightsShape = {1, 4}, int64_t frames = 4) {
        fbank = models.load(folder, "FBank.mlmodelc",
                            {{constrainedFeature("audio", audioShape)}, {feature("fbank_features", DT::float32, {1, 1, 1, frames})}},
                            [this, frames](const MLArrayMap& in) {
                                const auto& audio = *in.at("audio");
                                std::vector<float> seen(static_cast<size_t>(audio.count()));
                                for (int64_t i = 0; i < audio.count(); ++i) seen[static_cast<size_t>(i)] = static_cast<float>(audio[i]);
                                fbankInputs.push_back(seen);
                                auto out = MLMultiArray::make({1, 1, 1, frames}, DT::float32);
                                for (int64_t t = 0; t < frames; ++t) {
                                    const auto at = static_cast<size_t>(std::min<int64_t>(t * 160, audio.count() - 1));
                                    (*out)[t] = seen[at] + 1.0f;
                                }
                                return MLArrayMap{{"fbank_features", out}};
                            });
        embedding = models.load(folder, "Embedding.mlmodelc",
                                {{feature("fbank_features", DT::float32, {1, 1, 1, frames}), constrainedFeature("weights", weightsShape)},
                                 {feature("embedding", DT::float32, {1, 256})}},
                                [](const MLArrayMap& in) {
                                    const auto& f = *in.at("fbank_features");
                                    const auto& w = *in.at("weights");
                                    double fs = 0, ws = 0;
                                    for (int64_t i = 0; i < f.count(); ++i) fs += f[i];
                                    for (int64_t i = 0; i < w.count(); ++i) ws += w[i];
                                    auto out = MLMultiArray::make({1, 256}, DT::float32);
                                    (*out)[0] = fs;
                                    (*out)[1] = ws;
                                    (*out)[2] = f[0];
                                    return MLArrayMap{{"embedding", out}};
                                });
        rho = models.load(folder, "PldaRho.mlmodelc", {{feature("embeddings", DT::float32, {-1, 256})}, {feature("rho", DT::float32, {-1, 128})}},
                          [](const MLArrayMap& in) {
                              return MLArrayMap{{"rho", MLMultiArray::make({in.at("embeddings")->shape()[0], 128}, DT::float32)}};
                          });
    }

    OfflineEmbeddingExtractor extractor(const OfflineDiarizerConfig& config) const {
        return OfflineEmbeddingExtractor(fbank, embedding, PLDATransform(rho, std::vector<double>(128, 1.0)), config);
    }

    testing::ScriptedModelSet models;
    std::shared_ptr<MLModel> fbank, embedding, rho;
    std::vector<std::vector<float>> fbankInputs;
};

OfflineDiarizerConfig embeddingTestConfig(int64_t sampleRate, double windowSeconds = 1.0) {
    auto config = OfflineDiarizerConfig::defaultConfig();
    config.segmentation.sampleRate = sampleRate;
    config.segmentation.windowDurationSeconds = windowSeconds;
    return config;
}

TEST(OfflineEmbeddingExtractor, ShapeRules) {
    using E = OfflineEmbeddingExtractor;
    struct ShapeRow {
        const char* name;
        MLMultiArrayConstraint constraint;
        int64_t count;  // with fallback 160000
        int64_t rank;
        std::vector<int64_t> shape;  // with fallback [1, 1, 160000]
    };
    const std::vector<int64_t> fallback{1, 1, 160000};
    const std::vector<ShapeRow> rows{
        {"fixed", {{1, 1, 160000}}, 160000, 3, {1, 1, 160000}},
        {"last size open, the one before it taken", {{1, 8000, 0}}, 8000, 3, {1, 8000, 160000}},
        {"no usable size", {{-1, -1}}, 160000, 2, {1, 1}},
        {"enumerated shapes win over the shape", {{1, 1, -1}, DT::float32, {{1, 1, 32000}, {1, 1, 64000}}}, 1, 3, {1, 1, 32000}},
        {"size ranges when there is no shape", {{}, DT::float32, {}, {{1, 1}, {0, 4}, {16000, 320000}}}, 160000, 3, {1, 1, 16000}},
        {"nothing at all", {{}, DT::float32}, 160000, 0, {1, 1, 160000}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(E::resolveElementCount(&row.constraint, 160000), row.count);
        EXPECT_EQ(E::dimensionHint(row.constraint), row.rank);
        EXPECT_EQ(E::sanitizedShape(row.constraint, fallback), row.shape);
    }
    EXPECT_EQ(E::resolveElementCount(nullptr, 589), 589);
    EXPECT_EQ(E::sanitizedShape(std::vector<int64_t>{0, -1, 5}, {}), (std::vector<int64_t>{1, 1, 5}));
    EXPECT_EQ(E::sanitizedShape(std::vector<int64_t>{}, {0, 7}), (std::vector<int64_t>{1, 7}));
    EXPECT_EQ(E::sanitizedShape(std::vector<int64_t>{-1, -1, -1}, {2, 9}), (std::vector<int64_t>{2, 9, 9}));
}

TEST(OfflineEmbeddingExtractor, ConstructionReadsTheModelShapes) {
    struct ConstructionRow {
        const char* name;
        std::vector<int64_t> audioShape;
        std::vector<int64_t> weightsShape;
        int64_t batchSize;
        int64_t audioCount;
        std::vector<int64_t> fbankShape;
        int64_t frames;
        std::vector<int64_t> weightShape;
        int64_t batchLimit;
    };
    const std::vector<ConstructionRow> rows{
        {"the usual shapes", {1, 1, 160000}, {1, 589}, 32, 160000, {1, 1, 160000}, 589, {1, 589}, 32},
        {"a longer input is capped by the window", {1, 1, 480000}, {1, 589}, 64, 160000, {1, 1, 480000}, 589, {1, 589}, 32},
        {"open sizes fall back", {-1, -1, -1}, {-1, -1}, 0, 160000, {1, 1, 160000}, 589, {1, 589}, 1},
    };
    testing::TestAudioFolder folder;
    int index = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        testing::LogCapture capture;
        ScriptedOfflineEmbeddingModels models(folder.path() / std::to_string(index++), row.audioShape, row.weightsShape);
        auto config = embeddingTestConfig(16000, 10.0);
        config.embedding.batchSize = row.batchSize;
        const auto extractor = models.extractor(config);
        EXPECT_EQ(extractor.audioSampleCount, row.audioCount);
        EXPECT_EQ(extractor.fbankInputShape, row.fbankShape);
        EXPECT_EQ(extractor.weightFrameCount, row.frames);
        EXPECT_EQ(extractor.weightInputShape, row.weightShape);
        EXPECT_EQ(extractor.modelBatchLimit, row.batchLimit);
        if (index == 1) {
            EXPECT_EQ(capture.log->messagesContaining("Offline embedding configured with FBANK input audio[1×1×160000] → fbank_features; "
                                                      "embedding consumes fbank_features + weights[1×589] (frames=589), maxBatch=32, "
                                                      "output=embedding")
                          .size(),
                      1u);
        }
    }
}

TEST(OfflineEmbeddingExtractor, ModelsWithoutThePipelinesFeaturesAreRejected) {
    testing::TestAudioFolder folder;
    testing::ScriptedModelSet set;
    ScriptedOfflineEmbeddingModels good(folder.path() / "good");
    const auto zeros = [](const MLArrayMap&) { return MLArrayMap{{"x", MLMultiArray::make({1}, DT::float32)}}; };
    const auto model = [&](const std::string& name, std::vector<MLFeatureDescription> inputs) {
        return set.load(folder.path() / name, name + ".mlmodelc", {std::move(inputs), {feature("x", DT::float32, {1})}}, zeros);
    };
    const auto noAudio = model("noAudio", {feature("samples", DT::float32, {1, 1, 16})});
    const auto audioOnly = model("audioOnly", {feature("audio", DT::float32, {1, 1, 16})});
    const auto weightsOnly = model("weightsOnly", {feature("weights", DT::float32, {1, 4})});
    const auto featuresOnly = model("featuresOnly", {feature("fbank_features", DT::float32, {1, 1, 1, 4})});
    const auto noEmbedding = model("noEmbedding", {feature("fbank_features", DT::float32, {1, 1, 1, 4}), feature("weights", DT::float32, {1, 4})});

    struct ContractRow {
        std::shared_ptr<MLModel> fbank, embedding;
        const char* message;
    };
    const std::vector<ContractRow> rows{
        {noAudio, good.embedding, "FBANK model is missing `audio` multiarray input; required for offline pipeline"},
        {audioOnly, good.embedding, "FBANK model missing `fbank_features` multiarray output"},
        {good.fbank, weightsOnly, "Embedding model missing `fbank_features` multiarray input"},
        {good.fbank, featuresOnly, "Embedding model missing `weights` multiarray input"},
        {good.fbank, noEmbedding, "Embedding model missing `embedding` multiarray output"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.message);
        testing::LogCapture capture;
        try {
            OfflineEmbeddingExtractor(row.fbank, row.embedding, PLDATransform(good.rho, {}), embeddingTestConfig(16));
            ADD_FAILURE() << "accepted";
        } catch (const OfflineDiarizationError& e) {
            EXPECT_EQ(e.kind(), OfflineDiarizationError::Kind::invalidConfiguration);
            EXPECT_EQ(e.payload(), row.message);
        }
        EXPECT_EQ(capture.log->messagesContaining(row.message).size(), 1u);
    }
}

TEST(OfflineEmbeddingExtractor, ManifestKeepsEnumeratedShapesAndRanges) {
    testing::TestAudioFolder folder;
    testing::ScriptedModelSet set;
    const auto model = set.load(folder.path(), "Flexible.mlmodelc",
                                {{constrainedFeature("audio", {1, 1, -1}, {{1, 1, 16000}, {1, 1, 32000}}, {{1, 1}, {1, 1}, {8000, 64000}})},
                                 {feature("x", DT::float32, {1})}},
                                [](const MLArrayMap&) { return MLArrayMap{{"x", MLMultiArray::make({1}, DT::float32)}}; });
    const auto& c = model->modelDescription().inputs.at(0).multiArrayConstraint;
    EXPECT_EQ(c.enumeratedShapes, (std::vector<std::vector<int64_t>>{{1, 1, 16000}, {1, 1, 32000}}));
    EXPECT_EQ(c.sizeRanges, (std::vector<MLSizeRange>{{1, 1}, {1, 1}, {8000, 64000}}));
}

TEST(OfflineEmbeddingExtractor, SilentFramesAndTiling) {
    EXPECT_EQ(SilenceAwareFbank::silentFrames(std::vector<float>(1000, 0.5f), 8),
              (std::vector<bool>{false, false, false, false, false, false, false, true}));
    EXPECT_TRUE(SilenceAwareFbank::silentFrames(std::vector<float>(1000, 0.5f), 0).empty());
    std::vector<float> tail(1000, 0.0f);
    tail[0] = 1.0f;  // only frame 0 (samples 0 to 399) covers it
    EXPECT_EQ(SilenceAwareFbank::silentFrames(tail, 3), (std::vector<bool>{false, true, true}));

    struct TileRow {
        std::vector<float> values;
        int64_t length;
        std::vector<float> expected;
    };
    for (const auto& row : {TileRow{{1, 2, 3}, 7, {1, 2, 3, 1, 2, 3, 1}}, TileRow{{}, 4, {0, 0, 0, 0}}, TileRow{{}, 0, {}},
                            TileRow{{1, 2, 3, 4}, 2, {1, 2}}})
        EXPECT_EQ(OfflineEmbeddingExtractor::tiledWindow(row.values, row.length), row.expected);
}

TEST(OfflineEmbeddingExtractor, RecentringUsesTheFramesWithSignal) {
    // Two bins of 5 frames; the audio has signal under frames 0 and 1 only (samples 0 to 559).
    const auto features = [] {
        auto a = MLMultiArray::make({1, 1, 2, 5}, DT::float32);
        for (int64_t i = 0; i < 10; ++i) (*a)[i] = static_cast<double>(i);
        return a;
    };
    const auto audio = [](int64_t voicedSamples) {
        auto a = MLMultiArray::make({1, 1, 1200}, DT::float32);
        for (int64_t i = 0; i < voicedSamples; ++i) (*a)[i] = 0.25;
        return a;
    };
    auto shifted = features();
    OfflineEmbeddingExtractor::recenterOnSignal(*shifted, *audio(560));
    // Frames 2 to 4 start at 320, 480, 640: frames 2 and 3 still reach voiced samples.
    // Voiced frames 0 to 3: bin 0 mean 1.5, bin 1 mean 6.5; the silent frame moves by the same.
    for (int64_t t = 0; t < 5; ++t) {
        EXPECT_FLOAT_EQ((*shifted)[t], static_cast<float>(t) - 1.5f);
        EXPECT_FLOAT_EQ((*shifted)[5 + t], static_cast<float>(5 + t) - 6.5f);
    }
    for (const int64_t voiced : {int64_t{0}, int64_t{1200}}) {
        auto same = features();
        OfflineEmbeddingExtractor::recenterOnSignal(*same, *audio(voiced));
        for (int64_t i = 0; i < 10; ++i) EXPECT_EQ((*same)[i], static_cast<double>(i)) << "voiced " << voiced;
    }
    auto rank3 = MLMultiArray::make({2, 5, 1}, DT::float32);
    (*rank3)[0] = 3.0;
    OfflineEmbeddingExtractor::recenterOnSignal(*rank3, *audio(560));
    EXPECT_EQ((*rank3)[0], 3.0);
}

TEST(OfflineEmbeddingExtractor, FbankBatchKeepsInputOrder) {
    testing::TestAudioFolder folder;
    ScriptedOfflineEmbeddingModels models(folder.path(), {1, 1, 640});
    const auto extractor = models.extractor(embeddingTestConfig(640));
    EXPECT_TRUE(extractor.runFbankBatch({}).empty());
    EXPECT_TRUE(models.fbankInputs.empty());
    std::vector<std::shared_ptr<MLMultiArray>> inputs;
    for (int k = 0; k < 3; ++k) {
        const std::vector<float> window(640, static_cast<float>(k + 1));
        inputs.push_back(extractor.prepareFbankInput(window.data(), 640));
    }
    const auto outputs = extractor.runFbankBatch(inputs);
    ASSERT_EQ(outputs.size(), 3u);
    for (size_t k = 0; k < 3; ++k) EXPECT_EQ((*outputs[k])[0], static_cast<double>(k + 2));
}

TEST(OfflineEmbeddingExtractor, EmbedSpanReadsOneTiledWindow) {
    testing::TestAudioFolder folder;
    ScriptedOfflineEmbeddingModels models(folder.path(), {1, 1, 640});
    // 640 samples a second, a one-second window; sample i is i + 1.
    const auto extractor = models.extractor(embeddingTestConfig(640));
    std::vector<float> samples(2000);
    std::iota(samples.begin(), samples.end(), 1.0f);
    const ArrayAudioSampleSource source(samples);

    const auto embedding = extractor.embedSpan(source, 0.25, 0.5);
    ASSERT_EQ(models.fbankInputs.size(), 1u);
    const auto& window = models.fbankInputs[0];
    ASSERT_EQ(window.size(), 640u);
    for (size_t i = 0; i < window.size(); ++i) ASSERT_EQ(window[i], static_cast<float>(160 + i % 160 + 1)) << i;
    // Every weight is 1; the features are the four frames' first samples plus 1, not recentred
    // (no frame is silent), and the result is not projected.
    ASSERT_EQ(embedding.size(), 256u);
    EXPECT_EQ(std::vector<float>(embedding.begin(), embedding.begin() + 3), (std::vector<float>{4.0f * 162.0f, 4.0f, 162.0f}));

    extractor.embedSpan(source, -1.0, 3.0);  // from sample 0, at most one window
    for (size_t i = 0; i < 640; ++i) ASSERT_EQ(models.fbankInputs[1][i], static_cast<float>(i + 1));

    struct SpanRow {
        double start, end;
        const char* message;
    };
    const auto wide = models.extractor(embeddingTestConfig(16000, 10.0));
    const ArrayAudioSampleSource longer(std::vector<float>(32000, 0.5f));
    for (const auto& row : {SpanRow{3.0, 2.0, "embedSpan: empty span [3.0s, 2.0s)"}, SpanRow{1.0, 1.00001, "embedSpan: empty span [1.0s, 1.00001s)"},
                            SpanRow{2.0, 5.0, "embedSpan: empty span [2.0s, 5.0s)"}}) {
        SCOPED_TRACE(row.message);
        try {
            wide.embedSpan(longer, row.start, row.end);
            ADD_FAILURE() << "no error";
        } catch (const OfflineDiarizationError& e) {
            EXPECT_EQ(e.kind(), OfflineDiarizationError::Kind::processingFailed);
            EXPECT_EQ(e.payload(), row.message);
        }
    }
}

TEST(OfflineEmbeddingExtractor, WeightInterpolationIsHalfSampleCentred) {
    const WeightInterpolation::InterpolationCoefficients up(2, 4);
    const auto out = up.interpolate(std::vector<float>{4.0f, 8.0f});
    EXPECT_EQ(out, (std::vector<float>{4.0f, 5.0f, 7.0f, 8.0f}));
    const std::vector<float> same{1, 5, 2};
    EXPECT_EQ(WeightInterpolation::InterpolationCoefficients(3, 3).interpolate(same), same);
    EXPECT_TRUE(up.interpolate(std::vector<float>{}).empty());
    EXPECT_THROW(WeightInterpolation::InterpolationCoefficients(0, 4), std::invalid_argument);
}

// Ten frames of three local speakers: speaker 0 in frames [from0, to0), speaker 1 in [from1, to1).
std::vector<std::vector<float>> twoSpeakerFrames(int from0, int to0, int from1, int to1) {
    std::vector<std::vector<float>> frames(10, std::vector<float>(3, 0.0f));
    for (int t = from0; t < to0; ++t) frames[static_cast<size_t>(t)][0] = 1;
    for (int t = from1; t < to1; ++t) frames[static_cast<size_t>(t)][1] = 1;
    return frames;
}

SegmentationChunk chunkOfFrames(int64_t index, double offset, std::vector<std::vector<float>> frames) {
    return SegmentationChunk{index, offset, 0.1, {}, std::move(frames)};
}

std::vector<TimedEmbedding> extractFromChunks(const OfflineEmbeddingExtractor& extractor, const AudioSampleSource& source,
                                              std::vector<SegmentationChunk> chunks) {
    auto made = daxel::AsyncStream<SegmentationChunk>::makeStream();
    for (auto& c : chunks) made.continuation.yield(std::move(c));
    made.continuation.finish();
    return extractor.extractEmbeddings(source, made.stream);
}

TEST(OfflineEmbeddingExtractor, MasksChooseCleanOrFullFrames) {
    struct MaskRow {
        const char* name;
        double minSegmentSeconds;
        bool excludeOverlap;
        std::vector<std::vector<float>> frames;
        std::vector<std::pair<int64_t, int64_t>> spans;  // per embedded speaker, in order
        std::vector<int64_t> speakers;
    };
    const std::vector<MaskRow> rows{
        {"overlap frames left out", 0.3, true, twoSpeakerFrames(0, 6, 4, 10), {{0, 3}, {6, 9}}, {0, 1}},
        {"too few clean frames: the full mask", 0.5, true, twoSpeakerFrames(0, 6, 4, 10), {{0, 5}, {4, 9}}, {0, 1}},
        {"overlap kept", 0.3, false, twoSpeakerFrames(0, 6, 4, 10), {{0, 5}, {4, 9}}, {0, 1}},
        {"under a fifth of the window clean: no embedding", 0.1, true, twoSpeakerFrames(0, 3, 1, 10), {{3, 9}}, {1}},
    };
    testing::TestAudioFolder folder;
    ScriptedOfflineEmbeddingModels models(folder.path(), {1, 1, 640}, {1, 10});
    const ArrayAudioSampleSource source(std::vector<float>(6400, 0.5f));
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto config = embeddingTestConfig(640);
        config.embedding.minSegmentDurationSeconds = row.minSegmentSeconds;
        config.embedding.excludeOverlap = row.excludeOverlap;
        const auto results = extractFromChunks(models.extractor(config), source, {chunkOfFrames(0, 2.0, row.frames)});
        ASSERT_EQ(results.size(), row.spans.size());
        for (size_t i = 0; i < results.size(); ++i) {
            EXPECT_EQ(results[i].speakerIndex, row.speakers[i]);
            EXPECT_EQ(results[i].startFrame, row.spans[i].first);
            EXPECT_EQ(results[i].endFrame, row.spans[i].second);
            EXPECT_DOUBLE_EQ(results[i].startTime, 2.0 + 0.1 * static_cast<double>(row.spans[i].first));
            EXPECT_DOUBLE_EQ(results[i].endTime, 2.0 + 0.1 * static_cast<double>(row.spans[i].second + 1));
            EXPECT_EQ(results[i].frameWeights.size(), 10u);
            EXPECT_EQ(results[i].embedding256.size(), 256u);
            EXPECT_EQ(results[i].rho128.size(), 128u);
            // The embedding model saw the selected mask as its weights.
            EXPECT_EQ(results[i].embedding256[1], static_cast<float>(row.spans[i].second - row.spans[i].first + 1));
        }
    }
}

TEST(OfflineEmbeddingExtractor, ChunkWalkOrderBatchesAndSkips) {
    testing::TestAudioFolder folder;
    ScriptedOfflineEmbeddingModels models(folder.path(), {1, 1, 640}, {1, 10});
    const ArrayAudioSampleSource source(std::vector<float>(3200, 0.5f));
    auto config = embeddingTestConfig(640);
    config.embedding.minSegmentDurationSeconds = 0.3;
    config.embedding.batchSize = 2;  // windows and projections in twos
    const auto extractor = models.extractor(config);
    const auto frames = twoSpeakerFrames(0, 5, 5, 10);

    {
        testing::LogCapture capture;
        const auto results = extractFromChunks(
            extractor, source,
            {chunkOfFrames(0, 0.0, frames), chunkOfFrames(2, 2.0, frames), chunkOfFrames(1, 1.0, frames),
             chunkOfFrames(3, std::numeric_limits<double>::quiet_NaN(), frames),  // offset from its index: 3.0 s
             chunkOfFrames(4, 5.0, frames),                                       // starts at the end: skipped
             chunkOfFrames(5, 1.0, {})});                                         // no frames: skipped
        std::vector<std::pair<int64_t, int64_t>> order;
        for (const auto& r : results) order.emplace_back(r.chunkIndex, r.speakerIndex);
        EXPECT_EQ(order, (std::vector<std::pair<int64_t, int64_t>>{{0, 0}, {0, 1}, {2, 0}, {2, 1}, {1, 0}, {1, 1}, {3, 0}, {3, 1}}));
        EXPECT_DOUBLE_EQ(results[6].startTime, 3.0);
        for (const auto& r : results) EXPECT_EQ(r.rho128.size(), 128u);
        const auto timings = capture.log->messagesContaining("Embedding timings: ");
        ASSERT_EQ(timings.size(), 1u);
        EXPECT_NE(timings[0].find("batches(fbank=2, plda=4)"), std::string::npos) << timings[0];
        EXPECT_EQ(capture.log->messagesContaining("Embedding masks generated: 8 (meanActiveFrames=5.00, fallbackMasks=0, emptyMasks=4)").size(), 1u);
    }
    {
        testing::LogCapture capture;
        EXPECT_TRUE(extractFromChunks(extractor, source, {}).empty());
        EXPECT_EQ(capture.log->messagesContaining("Embedding extractor produced no valid speaker masks").size(), 1u);
        EXPECT_TRUE(capture.log->messagesContaining("Embedding timings: ").empty());
    }
    // A finished segmentation: the window without frames is left out.
    SegmentationOutput output;
    output.numChunks = 5;
    output.frameDuration = 0.1;
    output.speakerWeights = {frames, frames, {}, frames, frames};
    output.chunkOffsets = {0.0, 0.5, 1.0, 1.5};
    std::vector<int64_t> chunks;
    for (const auto& r : extractor.extractEmbeddings(std::vector<float>(3200, 0.5f), output)) chunks.push_back(r.chunkIndex);
    EXPECT_EQ(chunks, (std::vector<int64_t>{0, 0, 1, 1, 3, 3, 4, 4}));
}

TEST(OfflineEmbeddingExtractor, SimilarMasksReuseAnEmbeddingWithinABatch) {
    testing::TestAudioFolder folder;
    ScriptedOfflineEmbeddingModels models(folder.path(), {1, 1, 640}, {1, 10});
    const ArrayAudioSampleSource source(std::vector<float>(6400, 0.5f));
    auto config = embeddingTestConfig(640);
    config.embedding.minSegmentDurationSeconds = 0.3;
    config.embedding.skipStrategy = OfflineDiarizerConfig::MaskSimilarity{0.95f};
    const auto frames = twoSpeakerFrames(0, 5, 5, 10);
    testing::LogCapture capture;
    const auto results = extractFromChunks(models.extractor(config), source, {chunkOfFrames(0, 0.0, frames), chunkOfFrames(1, 1.0, frames)});
    ASSERT_EQ(results.size(), 4u);
    EXPECT_EQ(results[2].embedding256, results[0].embedding256);
    const auto timings = capture.log->messagesContaining("Embedding timings: ");
    ASSERT_EQ(timings.size(), 1u);
    EXPECT_NE(timings[0].find(", skipped=2/4"), std::string::npos) << timings[0];
}

TEST(OfflineEmbeddingExtractor, MalformedChunksAreRejected) {
    testing::TestAudioFolder folder;
    ScriptedOfflineEmbeddingModels models(folder.path(), {1, 1, 640}, {1, 10});
    const ArrayAudioSampleSource source(std::vector<float>(6400, 0.5f));
    const auto extractor = models.extractor(embeddingTestConfig(640));
    auto ragged = twoSpeakerFrames(0, 5, 5, 10);
    ragged[4].resize(1);
    struct BadChunkRow {
        const char* name;
        SegmentationChunk chunk;
        OfflineDiarizationError::Kind kind;
    };
    for (const auto& row : {BadChunkRow{"a frame with fewer speaker values", chunkOfFrames(0, 0.0, ragged), OfflineDiarizationError::Kind::processingFailed},
                            BadChunkRow{"an offset beyond any sample position", chunkOfFrames(0, 1e300, twoSpeakerFrames(0, 5, 5, 10)),
                                        OfflineDiarizationError::Kind::invalidConfiguration}}) {
        SCOPED_TRACE(row.name);
        try {
            extractFromChunks(extractor, source, {row.chunk});
            ADD_FAILURE() << "accepted";
        } catch (const OfflineDiarizationError& e) {
            EXPECT_EQ(e.kind(), row.kind);
        }
    }
    auto tiny = embeddingTestConfig(640);
    tiny.embedding.minSegmentDurationSeconds = 1e300;
    EXPECT_THROW(extractFromChunks(models.extractor(tiny), source, {chunkOfFrames(0, 0.0, twoSpeakerFrames(0, 5, 5, 10))}),
                 OfflineDiarizationError);
}

}  // namespace
}  // namespace teglo
