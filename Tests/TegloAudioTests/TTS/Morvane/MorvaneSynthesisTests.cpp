#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "TegloAudio/TTS/Morvane/MorvaneConstants.hpp"
#include "TegloAudio/TTS/Morvane/Pipeline/MorvaneSymbols.hpp"
#include "TegloAudio/TTS/Morvane/Pipeline/MorvaneSynthesizer.hpp"
#include "TegloAudioTests/Support/LogCapture.hpp"
#include "TegloAudioTests/Support/TemporaryFolder.hpp"
#include "TegloAudioTests/TTS/Morvane/SyntheticMorvane.hpp"

namespace teglo {
namespace morvane_synthesis_tests {

namespace Symbols = MorvaneSymbols;

TEST(MorvaneSymbols, IdsFollowTheSharedTableScalarByScalar) {
    EXPECT_EQ(Symbols::symbols().size(), 178u);
    EXPECT_EQ(Symbols::scalarToID().size(), 177u);
    struct Case { const char* text; std::vector<int32_t> ids; };
    const Case cases[] = {
        {"_", {0}},           {";", {1}},           {" ", {16}},       {"A", {17}},      {"z", {68}},
        {"\u0251", {69}},     {"\u0329", {175}},    {"'", {176}},      {"\u1D7B", {177}},
        {"a$b", {43, 44}},    {"a1\tb", {43, 44}},  {"", {}},
        // An apostrophe with the syllabic mark is two symbols here.
        {"'\u0329", {176, 175}},
    };
    for (const auto& c : cases) EXPECT_EQ(Symbols::sequence(c.text), c.ids) << c.text;
    EXPECT_EQ(Symbols::symbols()[174], U'\'') << "the apostrophe also stands at 174";
}

TEST(MorvaneSymbols, BlanksGoAroundEveryId) {
    EXPECT_EQ(Symbols::intersperse({}), std::vector<int32_t>{0});
    EXPECT_EQ(Symbols::intersperse({5}), (std::vector<int32_t>{0, 5, 0}));
    EXPECT_EQ(Symbols::intersperse(Symbols::sequence("h\u0259l")), (std::vector<int32_t>{0, 50, 0, 83, 0, 54, 0}));
}

TEST(MorvaneNoise, SeededAndPaired) {
    using Noise = MorvaneSynthesizer::NoiseStream;
    Noise zero(0), fallback(0x9E3779B97F4A7C15ULL), other(1);
    std::vector<float> a, b, c;
    for (int i = 0; i < 1000; ++i) {
        a.push_back(zero.next());
        b.push_back(fallback.next());
        c.push_back(other.next());
    }
    EXPECT_EQ(a, b) << "seed 0 stands for the fallback seed";
    EXPECT_NE(a, c);
    // A pair shares its radius: the two values of pair k lie on the circle of -2 ln u1.
    Noise uniforms(0);
    for (int pair = 0; pair < 4; ++pair) {
        const float u1 = uniforms.nextUniform();
        uniforms.nextUniform();
        const float r2 = -2.0f * std::log(u1);
        EXPECT_NEAR(a[2 * pair] * a[2 * pair] + a[2 * pair + 1] * a[2 * pair + 1], r2, 1e-4f * std::max(1.0f, r2)) << pair;
    }
    // Uniforms lie above 0 and at most 1.
    Noise many(42);
    for (int i = 0; i < 10000; ++i) {
        const float u = many.nextUniform();
        ASSERT_GT(u, 0.0f);
        ASSERT_LE(u, 1.0f);
    }
    double sum = 0, squares = 0;
    for (float v : c) sum += v, squares += static_cast<double>(v) * v;
    EXPECT_NEAR(sum / 1000, 0, 0.1);
    EXPECT_NEAR(squares / 1000, 1, 0.15);
}

TEST(MorvaneSynthesizerPure, DurationsAndTheEdgeFade) {
    struct Case { float expLogw; float speed; int64_t frames; };
    const Case cases[] = {{2.9f, 1.0f, 3}, {3.0f, 2.0f, 2}, {2.9f, 2.0f, 2}, {2.5f, 1.0f, 3}, {0.1f, 1.0f, 1}, {2.9f, -1.0f, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(MorvaneSynthesizer::durations({std::log(c.expLogw)}, 1, c.speed), std::vector<int64_t>{c.frames})
            << c.expLogw << " at " << c.speed;

    // Gain k / K on sample k and on sample L - 1 - k, K = min(L / 2, 120); the middle is untouched.
    struct Fade { size_t length; size_t fade; };
    for (const auto& f : {Fade{1, 0}, Fade{2, 1}, Fade{3, 1}, Fade{100, 50}, Fade{10000, 120}}) {
        std::vector<float> samples(f.length, 1.0f);
        MorvaneSynthesizer::edgeFade(samples);
        for (size_t k = 0; k < f.fade; ++k) {
            const float gain = static_cast<float>(k) / static_cast<float>(f.fade);
            EXPECT_EQ(samples[k], gain) << f.length << " at " << k;
            EXPECT_EQ(samples[f.length - 1 - k], gain) << f.length << " at " << f.length - 1 - k;
        }
        for (size_t i = f.fade; i + f.fade < f.length; ++i) ASSERT_EQ(samples[i], 1.0f) << f.length << " at " << i;
    }
}

/// The synthetic micro set already in the cache folder, so the store loads without a hub.
class MorvaneSynthesizerTest : public ::testing::Test {
protected:
    MorvaneSynthesizerTest() {
        models.writeAll(folder.path / "morvane-v2-coreml/micro");
        store->loadIfNeeded();
    }
    std::vector<float> speak(const std::vector<int32_t>& ids, float noiseScale = 0.667f, float speed = 1.0f,
                             uint64_t seed = 3) {
        return synthesizer.synthesize(ids, noiseScale, speed, seed);
    }
    /// The encoder written again as the controls now say, and loaded by a new store.
    std::vector<float> speakWithNewEncoder(const std::vector<int32_t>& ids) {
        models.writeEncoder(folder.path / "morvane-v2-coreml/micro");
        auto fresh = std::make_shared<MorvaneModelStore>(MorvaneVariant::micro, folder.path, MLComputeUnits::cpuOnly);
        fresh->loadIfNeeded();
        return MorvaneSynthesizer(fresh, MorvaneVariant::micro).synthesize(ids, 0.0f, 1.0f, 3);
    }
    template <class Body>
    static std::string failure(Body body) { return testing::morvaneFailure(body); }

    testing::TemporaryFolder folder{"morvane-synth"};
    testing::LogCapture logs;
    testing::SyntheticMorvane models;
    std::shared_ptr<MorvaneModelStore> store =
        std::make_shared<MorvaneModelStore>(MorvaneVariant::micro, folder.path, MLComputeUnits::cpuOnly);
    MorvaneSynthesizer synthesizer{store, MorvaneVariant::micro};
};

TEST_F(MorvaneSynthesizerTest, PadsTheIdsMasksThemAndSamplesTheLatentPerFrame) {
    models.controls->logwOfToken = {{7, std::log(2.95f)}, {9, std::log(0.001f)}};
    const auto samples = speak({7, 0, 9}, 0.0f);  // frames 3, 2, 1
    const auto encoder = models.inputsOf("encoder");
    ASSERT_EQ(encoder.at("tokens").size(), 512u);
    EXPECT_EQ(std::vector<double>(encoder.at("tokens").begin(), encoder.at("tokens").begin() + 4),
              (std::vector<double>{7, 0, 9, 0}));
    EXPECT_EQ(std::count(encoder.at("x_mask").begin(), encoder.at("x_mask").end(), 1.0), 3);
    EXPECT_EQ(encoder.at("x_mask")[2], 1.0);

    // Noise scale 0: the latent is each token's prior mean over its frames, zeros after.
    const auto synth = models.inputsOf("synthesizer");
    const auto& z = synth.at("z_p");
    ASSERT_EQ(z.size(), 192u * 256);
    const std::vector<double> row0(z.begin(), z.begin() + 7);
    EXPECT_EQ(row0, (std::vector<double>{7, 7, 7, 0, 0, 9, 0}));
    EXPECT_NEAR(z[191 * 256 + 5], 9.191, 1e-4) << "channel 191 of token 2";
    EXPECT_EQ(std::count(synth.at("y_mask").begin(), synth.at("y_mask").end(), 1.0), 6);
    ASSERT_EQ(samples.size(), 6u * 256) << "the bucket's longer output is cut to the used frames";
    EXPECT_EQ(samples[0], 0.0f);
    EXPECT_FLOAT_EQ(samples[200], 0.007f);
    EXPECT_FLOAT_EQ(samples[5 * 256 + 10], 0.009f);

    // With noise scale 0 the seed does nothing; otherwise it decides, and the same seed repeats.
    EXPECT_EQ(speak({7, 0, 9}, 0.0f, 1.0f, 99), samples);
    const auto noisy = speak({7, 0, 9}, 0.667f, 1.0f, 5);
    EXPECT_NE(noisy, samples);
    EXPECT_EQ(speak({7, 0, 9}, 0.667f, 1.0f, 5), noisy);
    EXPECT_EQ(speak({7, 0, 9}, 0.667f, 1.0f, 0), speak({7, 0, 9}, 0.667f, 1.0f, 0x9E3779B97F4A7C15ULL));
}

TEST_F(MorvaneSynthesizerTest, FramesChooseTheBucketAndSpeedDividesDurations) {
    // 150 tokens of 2 frames: 300 frames in bucket 384.
    const std::vector<int32_t> ids(150, 5);
    const auto samples = speak(ids);
    EXPECT_EQ(models.inputsOf("synthesizer").at("z_p").size(), 192u * 384);
    const auto mask = models.inputsOf("synthesizer").at("y_mask");
    EXPECT_EQ(std::count(mask.begin(), mask.end(), 1.0), 300);
    EXPECT_EQ(mask[299], 1.0);
    EXPECT_EQ(mask[300], 0.0);
    EXPECT_EQ(samples.size(), 76800u);
    const auto z = models.inputsOf("synthesizer").at("z_p");
    EXPECT_TRUE(std::all_of(z.begin() + 300, z.begin() + 384, [](double v) { return v == 0; })) << "the last 84 frames";

    models.controls->framesPerToken = 3.0f;
    EXPECT_EQ(speak({5}, 0.667f, 2.0f).size(), 2u * 256) << "exp(logw) 3 at speed 2 is 2 frames";

    EXPECT_EQ(speak(std::vector<int32_t>(512, 5), 0.667f, 3.0f).size(), 512u * 256) << "512 ids are accepted";
}

TEST_F(MorvaneSynthesizerTest, RefusedInputsAndOutputs) {
    const int encoderRuns = models.runsOf("encoder");
    EXPECT_EQ(failure([&] { speak({}); }), "Morvane input processing failed: token count 0 out of range (1...512)");
    EXPECT_EQ(failure([&] { speak(std::vector<int32_t>(513, 5)); }),
              "Morvane input processing failed: token count 513 out of range (1...512)");
    for (const float speed : {0.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        const auto message = failure([&] { speak({5}, 0.667f, speed); });
        EXPECT_EQ(message.rfind("Morvane input processing failed: speed ", 0), 0u) << speed << ": " << message;
    }
    EXPECT_EQ(models.runsOf("encoder"), encoderRuns) << "refused before any model runs";

    EXPECT_EQ(failure([&] { speak({5}, 0.667f, -1.0f); }), "Morvane input processing failed: predicted zero total duration");
    EXPECT_EQ(failure([&] { speak(std::vector<int32_t>(300, 5), 0.667f, 0.25f); }),
              "Predicted duration 2400 frames exceeds the largest bucket (2048); shorten the input chunk.");
    for (const float logw : {200.0f, std::numeric_limits<float>::quiet_NaN()}) {
        models.controls->logwOfToken = {{6, logw}};
        const auto message = failure([&] { speak({5, 6}); });
        EXPECT_NE(message.find("exceeds the largest bucket (2048)"), std::string::npos) << logw << ": " << message;
    }
    models.controls->logwOfToken.clear();

    struct Broken { const char* shortOutput; const char* missingOutput; MLMultiArrayDataType type; const char* message; };
    const Broken broken[] = {
        {"m_p", "", MLMultiArrayDataType::float32,
         "Morvane CoreML prediction failed: output 'm_p' has 10 values, expected at least 98304"},
        {"logs_p", "", MLMultiArrayDataType::float32,
         "Morvane CoreML prediction failed: output 'logs_p' has 10 values, expected at least 98304"},
        {"logw", "", MLMultiArrayDataType::float32,
         "Morvane CoreML prediction failed: output 'logw' has 10 values, expected at least 11"},
        {"", "logw", MLMultiArrayDataType::float32, "Morvane CoreML prediction failed: missing output 'logw'"},
        {"", "", MLMultiArrayDataType::int32, "Morvane CoreML prediction failed: unsupported dtype for 'm_p'"},
    };
    for (const auto& b : broken) {
        models.controls->shortOutput = b.shortOutput;
        models.controls->missingOutput = b.missingOutput;
        models.controls->outputType = b.type;
        EXPECT_EQ(failure([&] { speakWithNewEncoder(std::vector<int32_t>(11, 5)); }), b.message);
    }
    models.controls->shortOutput.clear();
    models.controls->missingOutput.clear();

    // Half and double precision outputs are read as floats.
    for (const auto type : {MLMultiArrayDataType::float16, MLMultiArrayDataType::float64}) {
        models.controls->outputType = type;
        EXPECT_EQ(speakWithNewEncoder({7}).size(), 512u) << static_cast<int>(type);
    }
}

TEST_F(MorvaneSynthesizerTest, SamplesAreClampedAfterTheFade) {
    struct Case { float value; float expected; };
    for (const auto& c : {Case{5.0f, 1.0f}, Case{-3.0f, -1.0f}, Case{std::numeric_limits<float>::quiet_NaN(), -1.0f},
                          Case{0.5f, 0.5f}}) {
        models.controls->audioValue = c.value;
        const auto samples = speak({5, 5});  // 4 frames: 1024 samples
        ASSERT_EQ(samples.size(), 1024u);
        EXPECT_EQ(samples[500], c.expected) << c.value;
        EXPECT_EQ(samples[0], std::isnan(c.value) ? -1.0f : 0.0f) << "the fade leaves NaN, the clamp makes it -1";
    }
}

}  // namespace morvane_synthesis_tests
}  // namespace teglo
