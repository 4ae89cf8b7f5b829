#include <gtest/gtest.h>

#include "../Support/TemporaryFolder.hpp"
#include "ScriptedMultilingualModels.hpp"
#include "TegloAudio/ASR/Parakeet/Streaming/Nemotron/StreamingNemotronMultilingualAsrManager.hpp"
#include "TegloPlatform/Accelerate/Float16.hpp"

namespace teglo::multilingual_buffers_tests {
namespace {

using Manager = StreamingNemotronMultilingualAsrManager;
using DT = MLMultiArrayDataType;

/// Features [1, bands, frames] whose element (f, j) is 1000 f + j + 1 + offset, so a zero is
/// always padding.
std::shared_ptr<MLMultiArray> features(int64_t bands, int64_t frames, int64_t offset = 0) {
    auto array = MLMultiArray::make({1, bands, frames}, DT::float32);
    auto* v = static_cast<float*>(array->dataPointer());
    for (int64_t f = 0; f < bands; ++f)
        for (int64_t j = 0; j < frames; ++j) v[f * frames + j] = static_cast<float>(1000 * f + j + 1 + offset);
    return array;
}
float at(const MLMultiArray& a, int64_t f, int64_t j) { return static_cast<float>(a[f * a.shape()[2] + j]); }

constexpr int64_t M = 128, P0 = 9, N = 121;

TEST(MultilingualFeatureCache, TheInputHoldsCacheThenChunkFromP0AndTheNextCacheIsTheChunksTail) {
    // The first chunk of a stream: no cache, 113 frames (one more than the input takes).
    const auto first = features(M, 113);
    const auto input = Manager::prependMelCachePure(nullptr, *first, N, M, P0);
    ASSERT_EQ(input->shape(), (std::vector<int64_t>{1, M, N}));
    for (int64_t f : {int64_t{0}, int64_t{77}, M - 1}) {
        for (int64_t j = 0; j < P0; ++j) EXPECT_EQ(at(*input, f, j), 0) << f << "," << j;
        for (int64_t j = P0; j < N; ++j) EXPECT_EQ(at(*input, f, j), at(*first, f, j - P0)) << f << "," << j;
    }
    // Its cache: frames 104-112, the last of which the encoder never saw.
    const auto cache = Manager::extractMelCachePure(*first, M, P0);
    ASSERT_EQ(cache->shape(), (std::vector<int64_t>{1, M, P0}));
    for (int64_t j = 0; j < P0; ++j) EXPECT_EQ(at(*cache, 5, j), at(*first, 5, 104 + j));

    // A short chunk after a whole cache: cache 0-8, chunk 9-13, zeros from 14.
    const auto shortChunk = features(M, 5, 500000);
    const auto second = Manager::prependMelCachePure(cache, *shortChunk, N, M, P0);
    for (int64_t j = 0; j < P0; ++j) EXPECT_EQ(at(*second, 3, j), at(*cache, 3, j));
    for (int64_t j = 0; j < 5; ++j) EXPECT_EQ(at(*second, 3, P0 + j), at(*shortChunk, 3, j));
    for (int64_t j = 14; j < N; ++j) EXPECT_EQ(at(*second, 3, j), 0) << j;

    // Its cache has only 5 frames, so the next input has zeros between cache and chunk.
    const auto shortCache = Manager::extractMelCachePure(*shortChunk, M, P0);
    ASSERT_EQ(shortCache->shape(), (std::vector<int64_t>{1, M, 5}));
    const auto third = Manager::prependMelCachePure(shortCache, *first, N, M, P0);
    for (int64_t j = 0; j < 5; ++j) EXPECT_EQ(at(*third, 9, j), at(*shortChunk, 9, j));
    for (int64_t j = 5; j < P0; ++j) EXPECT_EQ(at(*third, 9, j), 0) << j;
    EXPECT_EQ(at(*third, 9, P0), at(*first, 9, 0));
}

/// `dense` laid out with its last two axes swapped in memory: strides that are not row-major.
std::shared_ptr<MLMultiArray> transposedCopy(const MLMultiArray& dense, std::vector<float>& storage) {
    const int64_t a = dense.shape()[1], b = dense.shape()[2];
    storage.assign(static_cast<size_t>(a * b), 0);
    for (int64_t i = 0; i < a; ++i)
        for (int64_t j = 0; j < b; ++j) storage[static_cast<size_t>(j * a + i)] = static_cast<float>(dense[i * b + j]);
    return std::make_shared<MLMultiArray>(storage.data(), dense.shape(), DT::float32, std::vector<int64_t>{a * b, 1, a});
}

TEST(MultilingualFeatureCache, StridedFeaturesAndCachesAreReadThroughTheirStrides) {
    std::vector<float> chunkStorage, cacheStorage;
    const auto chunk = features(M, 40), cache = features(M, P0, 700000);
    const auto stridedChunk = transposedCopy(*chunk, chunkStorage), stridedCache = transposedCopy(*cache, cacheStorage);
    EXPECT_EQ(teglo::testing::elements(*Manager::prependMelCachePure(stridedCache, *stridedChunk, N, M, P0)),
              teglo::testing::elements(*Manager::prependMelCachePure(cache, *chunk, N, M, P0)));
    EXPECT_EQ(teglo::testing::elements(*Manager::extractMelCachePure(*stridedChunk, M, P0)),
              teglo::testing::elements(*Manager::extractMelCachePure(*chunk, M, P0)));
}

TEST(MultilingualStepBuffers, StepsHoldOneFrameWhetherFilledOrMadeAndWhateverTheLayout) {
    const auto encoded = features(1024, 14);  // [1, D, T]
    const auto projected = MLMultiArray::make({1, 14, 640}, DT::float32);  // [1, T, P]
    auto* p = static_cast<float*>(projected->dataPointer());
    // Whole numbers below 2048 so the float16 copy holds them exactly.
    for (int64_t i = 0; i < projected->count(); ++i) p[i] = static_cast<float>(i % 2000 + 1);

    const auto step = Manager::extractEncoderStep(*encoded, 3);
    ASSERT_EQ(step->shape(), (std::vector<int64_t>{1, 1024, 1}));
    for (int64_t i = 0; i < 1024; ++i) ASSERT_EQ((*step)[i], at(*encoded, i, 3)) << i;
    const auto projStep = Manager::extractEncoderProjStep(*projected, 3);
    ASSERT_EQ(projStep->shape(), (std::vector<int64_t>{1, 1, 640}));
    for (int64_t i = 0; i < 640; ++i) ASSERT_EQ((*projStep)[i], (*projected)[3 * 640 + i]) << i;

    // The fill forms write the same values into a buffer made once (larger is fine).
    const auto buffer = MLMultiArray::make({1, 1030, 1}, DT::float32);
    Manager::fillEncoderStep(*buffer, *encoded, 3);
    for (int64_t i = 0; i < 1024; ++i) ASSERT_EQ((*buffer)[i], (*step)[i]) << i;
    const auto projBuffer = MLMultiArray::make({1, 1, 640}, DT::float32);
    Manager::fillEncoderProjStep(*projBuffer, *projected, 3);
    EXPECT_EQ(teglo::testing::elements(*projBuffer), teglo::testing::elements(*projStep));

    // A transposed "encoded" and a float16 "encoder_proj" give the same frames.
    std::vector<float> storage;
    EXPECT_EQ(teglo::testing::elements(*Manager::extractEncoderStep(*transposedCopy(*encoded, storage), 3)), teglo::testing::elements(*step));
    const auto half = MLMultiArray::make({1, 14, 640}, DT::float16);
    vector::convertToHalf(p, static_cast<uint16_t*>(half->dataPointer()), static_cast<size_t>(half->count()));
    EXPECT_EQ(teglo::testing::elements(*Manager::extractEncoderProjStep(*half, 3)), teglo::testing::elements(*projStep));

    // The bare decoder's output is cut at position 0.
    const auto decoderOut = features(640, 3);
    const auto slice = Manager::sliceDecoderOutput(*decoderOut);
    ASSERT_EQ(slice->shape(), (std::vector<int64_t>{1, 640, 1}));
    for (int64_t i = 0; i < 640; ++i) ASSERT_EQ((*slice)[i], at(*decoderOut, i, 0));
}

TEST(MultilingualStepBuffers, SizesThatDoNotFitAreReportedInsteadOfCopiedPast) {
    const auto chunk = features(M, 20), fewBands = features(M - 1, 20), longCache = features(M, P0 + 1);
    const auto encoded = features(16, 7), flat = MLMultiArray::make({16, 7}, DT::float32);
    const auto smallBuffer = MLMultiArray::make({1, 15, 1}, DT::float32);
    const auto intChunk = MLMultiArray::make({1, M, 20}, DT::int32);
    const std::vector<std::pair<const char*, std::function<void()>>> cases{
        {"fewer bands than the model", [&] { Manager::prependMelCachePure(nullptr, *fewBands, N, M, P0); }},
        {"cut from fewer bands", [&] { Manager::extractMelCachePure(*fewBands, M, P0); }},
        {"cache longer than P0", [&] { Manager::prependMelCachePure(longCache, *chunk, N, M, P0); }},
        {"N below P0", [&] { Manager::prependMelCachePure(nullptr, *chunk, 8, M, P0); }},
        {"integer features", [&] { Manager::prependMelCachePure(nullptr, *intChunk, N, M, P0); }},
        {"frame beyond the output", [&] { Manager::extractEncoderStep(*encoded, 7); }},
        {"negative frame", [&] { Manager::extractEncoderProjStep(*encoded, -1); }},
        {"buffer narrower than D", [&] { Manager::fillEncoderStep(*smallBuffer, *encoded, 0); }},
        {"two-dimensional output", [&] { Manager::extractEncoderStep(*flat, 0); }},
    };
    for (const auto& [name, run] : cases) {
        try {
            run();
            ADD_FAILURE() << name << ": no error";
        } catch (const ASRError& error) {
            EXPECT_EQ(error.kind(), ASRError::Kind::processingFailed) << name;
        }
    }
}

TEST(MultilingualStepBuffers, ALoadRefusesMetadataWhoseWidthsDoNotMatchTheModels) {
    testing::TemporaryFolder folder{"multilingual-buffers"};
    testing::ScriptedMultilingualModels models;
    const auto metadata = [](const std::string& from, const std::string& to) {
        std::string text = testing::ScriptedMultilingualModels::metadata();
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    const std::vector<std::pair<std::string, std::string>> cases{
        {"encoder width", metadata("\"encoder_dim\": 16", "\"encoder_dim\": 32")},
        {"cache longer than the input", metadata("\"chunk_mel_frames\": 56", "\"chunk_mel_frames\": 56, \"pre_encode_cache\": 300")},
    };
    for (const auto& [name, text] : cases) {
        testing::ScriptedMultilingualModels::Options options;
        options.metadata = text;
        const auto path = folder.path / name;
        models.write(path, {"encoder", "decoder", "joint"}, options);
        Manager recogniser;
        EXPECT_THROW(recogniser.loadModels(path), ASRError) << name;
        EXPECT_THROW(Manager::preloadShared(path), ASRError) << name;
    }
}

TEST(MultilingualLoudnessSettings, TheThresholdAndHangoverAcceptOnlyWholeValuesInRange) {
    const std::vector<std::pair<std::optional<std::string>, float>> thresholds{
        {std::nullopt, 0}, {"0.01", 0.01f}, {"5e-3", 0.005f}, {"0x1p-4", 0.0625f}, {"1", 0},    {"0", 0},  {"-0.5", 0},
        {"abc", 0},        {" 0.01", 0},    {"0.01 ", 0},     {"", 0},             {"nan", 0}, {"inf", 0}, {"0,5", 0},
    };
    for (const auto& [value, expected] : thresholds) EXPECT_EQ(Manager::parseVadRmsThreshold(value), expected) << value.value_or("<unset>");
    const std::vector<std::pair<std::optional<std::string>, int64_t>> hangovers{
        {std::nullopt, 2}, {"4", 4}, {"+3", 3}, {"0", 2}, {"-1", 2}, {"", 2}, {"three", 2}, {" 3", 2}, {"3 ", 2},
        {"+", 2}, {"9223372036854775807", 9223372036854775807}, {"9223372036854775808", 2},
    };
    for (const auto& [value, expected] : hangovers) EXPECT_EQ(Manager::parseVadHangoverChunks(value), expected) << value.value_or("<unset>");
}

}  // namespace
}  // namespace teglo::multilingual_buffers_tests
