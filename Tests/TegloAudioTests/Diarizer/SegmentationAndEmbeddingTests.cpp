#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <mutex>

#include "../Streaming/ScriptedStreamingModels.hpp"
#include "../Support/TemporaryFolder.hpp"
#include "../Support/TestAudio.hpp"
#include "TegloAudio/Diarizer/DiarizerError.hpp"
#include "TegloAudio/Diarizer/EmbeddingExtractor.hpp"
#include "TegloAudio/Diarizer/SegmentationProcessor.hpp"

namespace teglo {
namespace {

namespace fs = std::filesystem;
using DT = MLMultiArrayDataType;
using testing::feature;

// A segmentation network answering fixed scores [1, frames, 7] and keeping the audio it saw.
struct ScriptedSegmentation {
    ScriptedSegmentation(const fs::path& folder, std::vector<std::vector<float>> scores, std::string outputName = "segments") {
        const auto frames = static_cast<int64_t>(scores.size());
        const MLModelDescription description{{feature("audio", DT::float32, {1, 1, 160000})},
                                             {feature(outputName, DT::float32, {1, frames, 7})}};
        models.write(folder, "seg.mlmodelc", description, [this, scores, frames, outputName](const MLArrayMap& in) {
            seen = testing::elements(*in.at("audio"));
            auto out = MLMultiArray::make({1, frames, 7}, DT::float32);
            for (int64_t f = 0; f < frames; ++f)
                for (int64_t c = 0; c < 7; ++c) (*out)[f * 7 + c] = scores[static_cast<size_t>(f)][static_cast<size_t>(c)];
            return MLArrayMap{{outputName, out}};
        });
        model = MLModel::load(folder / "seg.mlmodelc");
    }
    testing::ScriptedModelSet models;
    std::shared_ptr<MLModel> model;
    std::vector<double> seen;
};

std::vector<float> oneHot(size_t k) {
    std::vector<float> scores(7, 0.0f);
    scores[k] = 1.0f;
    return scores;
}

TEST(SegmentationProcessor, PowersetClassesBecomeSlotActivity) {
    const std::vector<std::pair<std::vector<float>, std::vector<float>>> rows = {
        {oneHot(0), {0, 0, 0}}, {oneHot(1), {1, 0, 0}}, {oneHot(2), {0, 1, 0}}, {oneHot(3), {0, 0, 1}},
        {oneHot(4), {1, 1, 0}}, {oneHot(5), {1, 0, 1}}, {oneHot(6), {0, 1, 1}},
        {std::vector<float>(7, 0.3f), {0, 0, 0}},           // equal maxima: the first class wins
        {{0, 0, 0.9f, 0, 0, 0.9f, 0}, {0, 1, 0}},
    };
    SegmentationProcessor processor;
    for (const auto& [scores, expected] : rows) {
        const auto out = processor.powersetConversion({{scores}});
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(out[0][0], expected);
    }
    EXPECT_EQ(processor.powersetConversion({{{}}})[0][0], (std::vector<float>{0, 0, 0}));
}

TEST(SegmentationProcessor, ChunkIsPaddedOrCutTo160000Samples) {
    testing::TestAudioFolder folder;
    ScriptedSegmentation seg(folder.path(), {oneHot(5), oneHot(1)});
    SegmentationProcessor processor;

    const std::vector<float> shortChunk(100000, 0.5f);
    const auto result = processor.getSegments(shortChunk, *seg.model, 160000);
    ASSERT_EQ(result.segments.size(), 1u);
    EXPECT_EQ(result.segments[0], (std::vector<std::vector<float>>{{1, 0, 1}, {1, 0, 0}}));
    ASSERT_EQ(seg.seen.size(), 160000u);
    EXPECT_EQ(seg.seen[99999], 0.5);
    EXPECT_EQ(seg.seen[100000], 0.0);
    EXPECT_EQ(seg.seen[159999], 0.0);

    std::vector<float> longChunk(200000, 0.25f);
    longChunk[159999] = 0.75f;
    processor.getSegments(longChunk, *seg.model, 160000);
    ASSERT_EQ(seg.seen.size(), 160000u);
    EXPECT_EQ(seg.seen[159999], 0.75);
}

TEST(SegmentationProcessor, MissingOutputFails) {
    testing::TestAudioFolder folder;
    ScriptedSegmentation seg(folder.path(), {oneHot(1)}, "other");
    SegmentationProcessor processor;
    try {
        processor.getSegments(std::vector<float>(16000, 0.1f), *seg.model, 160000);
        FAIL() << "no error";
    } catch (const DiarizerError& e) {
        EXPECT_EQ(e.kind(), DiarizerError::Kind::processingFailed);
        EXPECT_EQ(e.payload(), "Missing segments output from segmentation model");
    }
}

TEST(AudioValidation, AudioChecks) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<float> withNaN(16000, 0.5f);
    withNaN[3] = nan;
    struct Row {
        std::vector<float> samples;
        float duration;
        std::vector<std::string> issues;
        bool valid;
    };
    const std::vector<Row> rows = {
        {std::vector<float>(15999, 0.5f), 0.9999375f, {"Audio too short (minimum 1 second)"}, false},
        {{}, 0.0f, {"Audio too short (minimum 1 second)", "No audio data", "Audio too quiet or silent"}, false},
        {std::vector<float>(16000, 0.0f), 1.0f, {"Audio too quiet or silent"}, false},
        {std::vector<float>(16000, 0.5f), 1.0f, {}, true},
        {withNaN, 1.0f, {}, true},
    };
    for (const auto& row : rows) {
        const auto result = AudioValidation{}.validateAudio(row.samples);
        EXPECT_FLOAT_EQ(result.durationSeconds, row.duration);
        EXPECT_EQ(result.issues, row.issues);
        EXPECT_EQ(result.isValid, row.valid);
    }
}

TEST(AudioValidation, EmbeddingChecks) {
    std::vector<float> withInf(256, 1.0f);
    withInf[7] = std::numeric_limits<float>::infinity();
    std::vector<float> withNaN(256, 1.0f);
    withNaN[7] = std::numeric_limits<float>::quiet_NaN();
    const std::vector<std::pair<std::vector<float>, bool>> rows = {
        {{}, false}, {std::vector<float>(256, 0.006f), false}, {std::vector<float>(256, 0.007f), true},
        {withInf, false}, {withNaN, false}, {std::vector<float>(256, 0.0f), false},
    };
    for (const auto& [embedding, valid] : rows) EXPECT_EQ(AudioValidation{}.validateEmbedding(embedding), valid);
}

// An embedding network that records its inputs' row 0 and answers `outputSize` values holding
// the call number; named other than "embedding" when `outputName` says so.
struct ScriptedEmbedding {
    ScriptedEmbedding(const fs::path& folder, int64_t frames, int64_t outputSize = 3 * 256, std::string outputName = "embedding") {
        const MLModelDescription description{
            {feature("waveform", DT::float32, {3, 160000}), feature("mask", DT::float32, {3, frames})},
            {feature(outputName, DT::float32, {outputSize})}};
        models.write(folder, "emb.mlmodelc", description, [this, frames, outputSize, outputName](const MLArrayMap& in) {
            std::lock_guard lock(mutex);
            const auto& w = *in.at("waveform");
            waveform.assign(160000, 0);
            for (int64_t i = 0; i < 160000; ++i) waveform[static_cast<size_t>(i)] = w[i];
            const auto& m = *in.at("mask");
            std::vector<double> row(static_cast<size_t>(frames));
            for (int64_t i = 0; i < frames; ++i) row[static_cast<size_t>(i)] = m[i];
            masks.push_back(row);
            const int call = static_cast<int>(masks.size());
            auto out = MLMultiArray::make({outputSize}, DT::float32);
            for (int64_t i = 0; i < outputSize; ++i) (*out)[i] = call;
            return MLArrayMap{{outputName, out}};
        });
        model = MLModel::load(folder / "emb.mlmodelc");
    }
    testing::ScriptedModelSet models;
    std::shared_ptr<MLModel> model;
    std::mutex mutex;
    std::vector<double> waveform;
    std::vector<std::vector<double>> masks;
};

std::vector<float> countingMask(size_t n) {
    std::vector<float> mask(n);
    for (size_t i = 0; i < n; ++i) mask[i] = static_cast<float>(i % 2);
    return mask;
}

TEST(EmbeddingExtractor, ActivityThresholdAndMaskOrder) {
    testing::TestAudioFolder folder;
    ScriptedEmbedding emb(folder.path(), 20);
    EmbeddingExtractor extractor(emb.model);
    EXPECT_TRUE(extractor.getEmbeddings(std::vector<float>(160000, 0.1f), {}, 10).empty());
    EXPECT_TRUE(emb.masks.empty());

    std::vector<float> sum95(20, 0.0f);
    sum95[0] = 9.5f;
    std::vector<float> sum10(20, 0.0f);
    sum10[0] = 10.0f;
    const auto out = extractor.getEmbeddings(std::vector<float>(160000, 0.1f), {sum10, sum95, sum10}, 10);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0], std::vector<float>(256, 1.0f));
    EXPECT_EQ(out[1], std::vector<float>(256, 0.0f));   // below the threshold: no run
    EXPECT_EQ(out[2], std::vector<float>(256, 2.0f));
    EXPECT_EQ(emb.masks.size(), 2u);
    EXPECT_EQ(extractor.getEmbeddings(std::vector<float>(160000, 0.1f), {{}}, 1), (std::vector<std::vector<float>>{std::vector<float>(256, 0.0f)}));
}

TEST(EmbeddingExtractor, WithoutAnEmbeddingOutputEveryMaskGetsZeros) {
    testing::TestAudioFolder folder;
    ScriptedEmbedding emb(folder.path(), 20, 3 * 256, "other");
    EmbeddingExtractor extractor(emb.model);
    const auto out = extractor.getEmbeddings(std::vector<float>(160000, 0.1f), {std::vector<float>(20, 1.0f), std::vector<float>(20, 1.0f)}, 1);
    EXPECT_EQ(out, (std::vector<std::vector<float>>(2, std::vector<float>(256, 0.0f))));
    EXPECT_EQ(emb.masks.size(), 2u);
}

TEST(EmbeddingExtractor, ShortAudioAndItsMaskAreTiled) {
    testing::TestAudioFolder folder;
    ScriptedEmbedding emb(folder.path(), 589);
    EmbeddingExtractor extractor(emb.model);
    const auto mask = countingMask(589);
    std::vector<float> full(160000);
    for (size_t i = 0; i < full.size(); ++i) full[i] = static_cast<float>(i) / 160000.0f;
    extractor.getEmbeddings(full, {mask}, 0);
    for (size_t i = 0; i < 589; ++i) ASSERT_EQ(emb.masks.back()[i], mask[i]) << i;

    std::vector<float> half(full.begin(), full.begin() + 80000);
    std::vector<float> tiledMask(mask);
    for (size_t i = 295; i < 589; ++i) tiledMask[i] = mask[i - 295];
    extractor.getEmbeddings(half, {mask}, 0);
    for (size_t i = 0; i < 589; ++i) ASSERT_EQ(emb.masks.back()[i], tiledMask[i]) << i;
    for (size_t i = 0; i < 160000; ++i) ASSERT_FLOAT_EQ(static_cast<float>(emb.waveform[i]), half[i % 80000]) << i;

    std::vector<float> part(full.begin(), full.begin() + 60000);
    extractor.getEmbeddings(part, {mask}, 0);
    for (size_t i = 0; i < 160000; ++i) ASSERT_FLOAT_EQ(static_cast<float>(emb.waveform[i]), part[i % 60000]) << i;
}

TEST(EmbeddingExtractor, AnOutputShorterThanOneEmbeddingFails) {
    testing::TestAudioFolder folder;
    ScriptedEmbedding emb(folder.path(), 20, 100);
    EmbeddingExtractor extractor(emb.model);
    try {
        extractor.getEmbeddings(std::vector<float>(160000, 0.1f), {std::vector<float>(20, 1.0f)}, 0);
        FAIL() << "no error";
    } catch (const DiarizerError& e) {
        EXPECT_EQ(e.kind(), DiarizerError::Kind::embeddingExtractionFailed);
    }
}

}  // namespace
}  // namespace teglo
