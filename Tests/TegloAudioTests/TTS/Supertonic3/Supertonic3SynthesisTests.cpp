#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "TegloAudio/TTS/Supertonic3/Pipeline/Synthesize/Supertonic3LatentSampler.hpp"
#include "TegloAudio/TTS/Supertonic3/Pipeline/Synthesize/Supertonic3MultiArray.hpp"
#include "TegloAudio/TTS/Supertonic3/Pipeline/Synthesize/Supertonic3Synthesizer.hpp"
#include "TegloAudio/TTS/Supertonic3/Supertonic3Error.hpp"
#include "TegloAudioTests/Support/LogCapture.hpp"
#include "TegloAudioTests/Support/TestAudio.hpp"
#include "TegloAudioTests/TTS/Supertonic3/SyntheticSupertonic3.hpp"

namespace teglo {
namespace supertonic3_synthesis_tests {

namespace fs = std::filesystem;
using Q = Supertonic3Quantization;
using VE = Supertonic3VectorEstimator;

const auto failureOf = testing::supertonic3Failure;

/// A source that hands out the scripted values in turn, then 0.5 for ever.
Supertonic3LatentSampler::RandomSource scripted(std::vector<float> values) {
    auto next = std::make_shared<std::size_t>(0);
    return [values = std::move(values), next] { return *next < values.size() ? values[(*next)++] : 0.5f; };
}

TEST(Supertonic3LatentSamplerTest, FramesMaskAndZeroedTailsPerItem) {
    const auto noise = Supertonic3LatentSampler::sampleNoisyLatent({0.5f, 1.0f, 0.25f, 0.0f}, 44100, 512, 6, 24);
    EXPECT_EQ(noise.dims, (Supertonic3LatentSampler::Dims{4, 144, 15}));
    ASSERT_EQ(noise.noisyLatent.size(), 4u * 144 * 15);
    ASSERT_EQ(noise.latentMask.size(), 4u * 15);
    const int64_t lengths[] = {8, 15, 4, 0};
    for (int64_t b = 0; b < 4; ++b) {
        for (int64_t f = 0; f < 15; ++f)
            EXPECT_EQ(noise.latentMask[static_cast<std::size_t>(b * 15 + f)], f < lengths[b] ? 1.0f : 0.0f) << b << " " << f;
        for (int64_t c : {int64_t{0}, int64_t{143}})
            for (int64_t f = lengths[b]; f < 15; ++f)
                EXPECT_EQ(noise.noisyLatent[static_cast<std::size_t>((b * 144 + c) * 15 + f)], 0.0f) << b << " " << c << " " << f;
    }
    EXPECT_NE(noise.noisyLatent[144 * 15 + 14], 0.0f) << "item 1 fills every frame";

    const auto empty = Supertonic3LatentSampler::sampleNoisyLatent({}, 44100, 512, 6, 24);
    EXPECT_EQ(empty.dims, (Supertonic3LatentSampler::Dims{0, 144, 0}));
    EXPECT_TRUE(empty.noisyLatent.empty());
    const auto negative = Supertonic3LatentSampler::sampleNoisyLatent({-1.0f}, 44100, 512, 6, 24);
    EXPECT_EQ(negative.dims, (Supertonic3LatentSampler::Dims{1, 144, 0}));
}

TEST(Supertonic3LatentSamplerTest, BoxMullerDrawsU1ThenU2InSinglePrecision) {
    // 3072 samples are one frame; 24 × 1 channels.
    const auto noise = Supertonic3LatentSampler::sampleNoisyLatent({3072.0f / 44100.0f}, 44100, 512, 6, 4,
                                                                   scripted({0.5f, 0.0f, 0.0f, 0.5f, 1e-6f, 0.25f}));
    ASSERT_EQ(noise.dims, (Supertonic3LatentSampler::Dims{1, 24, 1}));
    EXPECT_FLOAT_EQ(noise.noisyLatent[0], std::sqrt(-2.0f * std::log(0.5f)));
    EXPECT_FLOAT_EQ(noise.noisyLatent[1], -std::sqrt(-2.0f * std::log(0.0001f))) << "u1 is raised to 0.0001";
    EXPECT_NEAR(noise.noisyLatent[2], 0.0f, 1e-5f);
    EXPECT_EQ(Supertonic3LatentSampler::mask({2, 5}, 3), (std::vector<float>{1, 1, 0, 1, 1, 1}));
    for (int i = 0; i < 1000; ++i) {
        const float u = Supertonic3LatentSampler::systemRandom();
        ASSERT_TRUE(u >= 0.0f && u < 1.0f) << u;
    }
}

TEST(Supertonic3MultiArrayTest, MakesArraysAndReadsEveryElementType) {
    EXPECT_EQ(failureOf([] { Supertonic3MultiArray::makeFloat32({1, 2, 3, 4, 5, 6}, {1, 2, 4}); }),
              "Supertonic3 makeFloat32 tensor shape mismatch: expected 8 (shape [1, 2, 4]), got 6");
    EXPECT_EQ(failureOf([] { Supertonic3MultiArray::makeInt32({1, 2}, {3}); }),
              "Supertonic3 makeInt32 tensor shape mismatch: expected 3 (shape [3]), got 2");
    const auto through = failureOf([] { Supertonic3Synthesizer::makeFloat32({1, 2, 3, 4, 5, 6}, {1, 2, 4}); });
    EXPECT_EQ(through,
              "Supertonic3 tensor tensor shape mismatch: expected [1, 2, 4], got len=6 (Supertonic3 makeFloat32 tensor shape "
              "mismatch: expected 8 (shape [1, 2, 4]), got 6)");
    // The platform's own refusal (an empty shape) is wrapped the same way.
    EXPECT_EQ(failureOf([] { Supertonic3Synthesizer::makeFloat32({1}, {}); }).rfind(
                  "Supertonic3 tensor tensor shape mismatch: expected [], got len=1 (", 0),
              0u);

    const auto ints = Supertonic3MultiArray::makeInt32({-3, 7}, {1, 2});
    EXPECT_EQ(ints->dataType(), MLMultiArrayDataType::int32);
    EXPECT_EQ(Supertonic3MultiArray::extractFloats(*ints), (std::vector<float>{-3, 7}));
    for (auto type : {MLMultiArrayDataType::float16, MLMultiArrayDataType::float64}) {
        const auto array = testing::makeArray({2, 2}, type, {0.5, -2, 1024, 3});
        EXPECT_EQ(Supertonic3MultiArray::extractFloats(*array), (std::vector<float>{0.5f, -2, 1024, 3})) << name(type);
    }
    // A strided array is read in row-major order, not memory order.
    std::vector<float> storage{1, 9, 2, 9, 3, 9};
    MLMultiArray strided(storage.data(), {3}, MLMultiArrayDataType::float32, {2});
    EXPECT_EQ(Supertonic3MultiArray::extractFloats(strided), (std::vector<float>{1, 2, 3}));
}

TEST(Supertonic3MultiArrayTest, ReshapeKeepsAFittingArrayAndChecksTheCount) {
    const auto fitting = Supertonic3MultiArray::makeFloat32(std::vector<float>(6, 1.0f), {1, 2, 3});
    EXPECT_EQ(Supertonic3Synthesizer::reshape(fitting, {1, 2, 3}), fitting);
    const auto reshaped = Supertonic3Synthesizer::reshape(fitting, {1, 3, 2});
    EXPECT_NE(reshaped, fitting);
    EXPECT_EQ(reshaped->shape(), (std::vector<int64_t>{1, 3, 2}));
    const auto half = testing::makeArray({1, 2, 3}, MLMultiArrayDataType::float16, {1, 2, 3, 4, 5, 6});
    const auto converted = Supertonic3Synthesizer::reshape(half, {1, 2, 3});
    EXPECT_EQ(converted->dataType(), MLMultiArrayDataType::float32);
    EXPECT_EQ(Supertonic3MultiArray::extractFloats(*converted), (std::vector<float>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(failureOf([&] { Supertonic3Synthesizer::reshape(fitting, {1, 144, 2}); }),
              "Supertonic3 vector_estimator tensor shape mismatch: expected [1, 144, 2], got count=6");
}

/// A loaded store over a local repository (no hub) and a synthesizer on it.
class Supertonic3SynthesizerTest : public ::testing::Test {
protected:
    Supertonic3SynthesizerTest() {
        models.writeRepository(folder.path() / "supertonic-3", {"M1"});
        style = Supertonic3VoiceStyle::load(folder.path() / "supertonic-3/voice_styles/M1.json");
    }
    Supertonic3Synthesizer synthesizer(VE option) {
        auto store = std::make_shared<Supertonic3ModelStore>(folder.path(), MLComputeUnits::cpuOnly, option);
        store->loadIfNeeded();
        Supertonic3UnicodeProcessor processor;
        for (int v = 0; v <= 'z'; ++v) processor.indexer.push_back(1000 + v);
        return {AppLogger("Supertonic3Synthesizer"), store, processor};
    }
    std::vector<std::string> stagesOf(const std::function<void()>& body) {
        std::vector<std::string> stages;
        models.onStage = [&](const std::string& name) { stages.push_back(name); };
        body();
        models.onStage = nullptr;
        return stages;
    }

    testing::LogCapture capture;
    testing::TestAudioFolder folder;
    testing::SyntheticSupertonic3 models;
    Supertonic3VoiceStyle style;
};

TEST_F(Supertonic3SynthesizerTest, BucketedLatentIsPaddedForDenoisingAndCutBackForTheVocoder) {
    const auto result = synthesizer(VE::aneBucketed(Q::int4)).infer("Hello world", "en", style, 8, 1.05f);
    EXPECT_FLOAT_EQ(result.duration, 1.904762f);
    ASSERT_EQ(result.samples.size(), 84000u);
    EXPECT_EQ(result.samples.front(), 0.5f);

    const auto steps = models.steps();
    ASSERT_EQ(steps.size(), 8u);
    for (std::size_t i = 0; i < steps.size(); ++i) {
        EXPECT_EQ(steps[i].currentStep, static_cast<float>(i));
        EXPECT_EQ(steps[i].totalStep, 8.0f);
        EXPECT_EQ(steps[i].latentShape, (std::vector<int64_t>{1, 144, 128}));
    }
    const auto& first = steps.front();
    for (int64_t f = 0; f < 128; ++f) EXPECT_EQ(first.mask[static_cast<std::size_t>(f)], f < 28 ? 1.0 : 0.0) << f;
    for (int64_t c : {int64_t{0}, int64_t{143}})
        for (int64_t f = 28; f < 128; ++f) ASSERT_EQ(first.latent[static_cast<std::size_t>(c * 128 + f)], 0.0) << c << " " << f;

    // Each step's output went on to the next step, and the vocoder got the first 28 frames.
    ASSERT_EQ(models.vocoderShapes(), (std::vector<std::vector<int64_t>>{{1, 144, 28}}));
    const auto latent = models.lastVocoderLatent();
    for (int64_t c : {int64_t{0}, int64_t{77}, int64_t{143}})
        for (int64_t f : {int64_t{0}, int64_t{27}})
            EXPECT_NEAR(latent[static_cast<std::size_t>(c * 28 + f)], first.latent[static_cast<std::size_t>(c * 128 + f)] + 8, 1e-4)
                << c << " " << f;

    // The ids went in as the encoder built them.
    const std::string tagged = "<en>Hello world.</en>";
    const auto ids = models.textIds().front();
    EXPECT_EQ(ids[0], 1000 + '<');
    EXPECT_EQ(ids[20], 1000 + '>');
    EXPECT_EQ(ids[21], 0);
}

TEST_F(Supertonic3SynthesizerTest, DynamicEstimatorRunsOnTheRealFramesAndZeroStepsVocodeTheNoise) {
    auto dynamic = synthesizer(VE::dynamic(Q::int8));
    dynamic.infer("Hi", "en", style, 2, 1.05f);
    ASSERT_EQ(models.steps().size(), 2u);
    EXPECT_EQ(models.steps().front().latentShape, (std::vector<int64_t>{1, 144, 28}));
    models.clearCalls();
    const auto stages = stagesOf([&] { dynamic.infer("Hi", "en", style, 0, 1.05f); });
    EXPECT_EQ(stages, (std::vector<std::string>{"DurationPredictor", "TextEncoder", "Vocoder"}));
    EXPECT_EQ(models.vocoderShapes(), (std::vector<std::vector<int64_t>>{{1, 144, 28}}));
}

TEST_F(Supertonic3SynthesizerTest, SpeedFloorAndSampleCount) {
    struct Case { double predicted; float speed; float duration; std::optional<int64_t> wav; std::size_t samples; };
    const Case cases[] = {
        {2.0, 1.05f, 1.904762f, std::nullopt, 84000},
        {2.0, 0.0f, 40.0f, std::nullopt, 1764000},
        {2.0, -3.0f, 40.0f, std::nullopt, 1764000},
        {0.001, 1.0f, 0.05f, std::nullopt, 2205},
        {0.1, 4.0f, 0.05f, std::nullopt, 2205},
        {1.0, 1.0f, 1.0f, 1000, 1000},  // a shorter vocoder output is returned whole
        {1.0, 1.0f, 1.0f, 0, 0},
    };
    auto s = synthesizer(VE::dynamic(Q::int4));
    for (const auto& c : cases) {
        models.durations = {c.predicted};
        models.wavLength = c.wav;
        const auto result = s.infer("Hi", "en", style, 1, c.speed);
        EXPECT_FLOAT_EQ(result.duration, c.duration) << c.predicted << " at " << c.speed;
        EXPECT_EQ(result.samples.size(), c.samples) << c.predicted << " at " << c.speed;
    }
}

TEST_F(Supertonic3SynthesizerTest, RefusalsComeBeforeTheNextModelRuns) {
    auto s = synthesizer(VE::dynamic(Q::int4));
    const auto refused = [&](const std::function<void()>& body) {
        std::string failure;
        const auto stages = stagesOf([&] { failure = failureOf(body); });
        return std::make_pair(failure, stages);
    };
    using Stages = std::vector<std::string>;
    EXPECT_EQ(refused([&] { s.infer("Hi", "en", style, -1, 1.0f); }),
              std::make_pair(std::string("Supertonic3 synthesize inference failed: totalSteps must not be negative (got -1)"), Stages{}));
    EXPECT_EQ(refused([&] { s.infer("Hi", "xx", style, 1, 1.0f); }).second, Stages{});

    auto shortStyle = style;
    shortStyle.ttlValues.resize(512);
    const auto [shapeFailure, shapeStages] = refused([&] { s.infer("Hi", "en", shortStyle, 1, 1.0f); });
    EXPECT_EQ(shapeFailure.rfind("Supertonic3 tensor tensor shape mismatch: expected [1, 50, 256], got len=512 (", 0), 0u)
        << shapeFailure;
    EXPECT_EQ(shapeStages, Stages{});

    struct Case { double predicted; std::string failure; };
    const Case cases[] = {
        {std::nan(""), "Supertonic3 duration_predictor inference failed: predicted duration nan is not finite"},
        {INFINITY, "Supertonic3 duration_predictor inference failed: predicted duration inf is not finite"},
        {1e9, "Supertonic3 duration_predictor inference failed: predicted duration 1e+09 s exceeds 2147483647 samples at 44100 Hz"},
    };
    for (const auto& c : cases) {
        models.durations = {c.predicted};
        EXPECT_EQ(refused([&] { s.infer("Hi", "en", style, 1, 1.0f); }), std::make_pair(c.failure, Stages{"DurationPredictor"}));
    }
}

TEST_F(Supertonic3SynthesizerTest, StageFailuresAndAnUnloadMidway) {
    auto s = synthesizer(VE::dynamic(Q::int4));
    models.onStage = [](const std::string& name) {
        if (name == "TextEncoder") throw std::runtime_error("boom");
    };
    const auto failure = failureOf([&] { s.infer("Hi", "en", style, 1, 1.0f); });
    EXPECT_EQ(failure.rfind("Supertonic3 text_encoder inference failed: ", 0), 0u) << failure;
    EXPECT_NE(failure.find("boom"), std::string::npos) << failure;

    // An unload while a stage runs fails the next stage's model read.
    models.onStage = [&](const std::string& name) {
        if (name == "TextEncoder") s.store->unload();
    };
    EXPECT_EQ(failureOf([&] { s.infer("Hi", "en", style, 1, 1.0f); }),
              "Supertonic3 manager has not been initialized. Call initialize() first.");
    models.onStage = nullptr;

    // A style's first dim is always sent as 1; ids beyond 32 bits are clamped.
    auto loaded = synthesizer(VE::dynamic(Q::int4));
    auto wide = style;
    wide.ttlDims = {3, 50, 256};
    loaded.processor.indexer['H'] = int64_t{1} << 40;
    loaded.processor.indexer['i'] = -(int64_t{1} << 40);
    models.clearCalls();
    EXPECT_NO_THROW(loaded.infer("Hi", "en", wide, 1, 1.0f));
    EXPECT_EQ(models.textIds().front()[4], 2147483647);
    EXPECT_EQ(models.textIds().front()[5], -2147483647 - 1);
}

}  // namespace supertonic3_synthesis_tests
}  // namespace teglo
