#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <numbers>

#include "Support/ModelBundles.hpp"
#include "KestrinFailure.hpp"
#include "TegloAudio/TTS/Kestrin/KestrinError.hpp"
#include "TegloAudio/TTS/Kestrin/Pipeline/KestrinSynthesizer.hpp"

namespace teglo {
namespace kestrin_synthesizer_tests {

namespace KS = KestrinSynthesizer;
using T = MLMultiArrayDataType;
using testing::feature;

using testing::kestrinFailureOf;

/// A text model and an acoustic model as functions. The text model gives token k the duration
/// `durations[k]` (the last one repeated) and d[c, k] = 1000 c + id, asr_tok[c, k] = -(1000 c +
/// id); the acoustic model keeps its inputs and gives the noise back as the audio.
struct ScriptedPair {
    std::vector<float> durations{2};
    std::vector<int64_t> prosodyShape{1, 224, -1};
    /// What the text model declares of "asr_tok" (the runtime holds outputs to it).
    T asrType = T::float32;
    /// When set, "d" is laid out time-major (its strides transposed) to be read through them.
    bool prosodyTimeMajor = false;
    std::function<void(MLArrayMap&)> alterText;
    MLArrayMap acousticInputs;

    std::unique_ptr<MLModel> text() {
        return testing::functionModel(
            {{feature("input_ids", T::int32, {1, -1})},
             {feature("duration", T::float32, {-1, -1}), feature("d", T::float32, std::vector<int64_t>(prosodyShape.size(), -1)),
              feature("asr_tok", asrType, {-1, -1, -1})}},
            [this](const MLArrayMap& in) {
                const auto& ids = *in.at("input_ids");
                const int64_t n = ids.count();
                auto duration = MLMultiArray::make({1, n}, T::float32);
                auto asr = MLMultiArray::make({1, 512, n}, T::float32);
                std::vector<int64_t> shape = prosodyShape;
                shape.back() = n;
                std::shared_ptr<MLMultiArray> d;
                if (prosodyTimeMajor) {
                    auto* storage = new float[static_cast<std::size_t>(224 * n)];
                    d = std::make_shared<MLMultiArray>(storage, std::vector<int64_t>{1, 224, n}, T::float32,
                                                       std::vector<int64_t>{224 * n, 1, 224},
                                                       [](void* p) { delete[] static_cast<float*>(p); });
                } else {
                    d = MLMultiArray::make(shape, T::float32);
                }
                for (int64_t k = 0; k < n; ++k) {
                    (*duration)[k] = durations[std::min<std::size_t>(static_cast<std::size_t>(k), durations.size() - 1)];
                    for (int64_t c = 0; c < 512; ++c) {
                        const double value = 1000.0 * static_cast<double>(c) + ids[k];
                        (*asr)[c * n + k] = -value;
                        if (c < 224) (*d)[c * n + k] = value;
                    }
                }
                MLArrayMap out{{"duration", duration}, {"d", d}, {"asr_tok", asr}};
                if (alterText) alterText(out);
                return out;
            });
    }

    std::unique_ptr<MLModel> acoustic() {
        return testing::functionModel({{feature("en", T::float32, {1, 224, -1}), feature("asr", T::float32, {1, 512, -1}),
                                        feature("noise", T::float32, {1, 1, -1})},
                                       {feature("audio", T::float32, {1, -1})}},
                                      [this](const MLArrayMap& in) {
                                          acousticInputs = in;
                                          const auto& noise = *in.at("noise");
                                          auto audio = MLMultiArray::make({1, noise.count()}, T::float32);
                                          for (int64_t i = 0; i < noise.count(); ++i) (*audio)[i] = noise[i];
                                          return MLArrayMap{{"audio", audio}};
                                      });
    }

    std::vector<float> run(std::vector<int32_t> ids, float speed = 1.0f, uint64_t seed = 1) {
        const auto t = text();
        const auto a = acoustic();
        return KS::synthesize(ids, speed, seed, *t, *a);
    }
};

TEST(KestrinSynthesizer, FrameCountsRoundHalfToEvenAtTheSpeedWithOneFrameAtLeast) {
    struct Case { float duration, speed; int64_t frames; };
    const Case cases[] = {
        {3.0f, 2.0f, 2},   // 1.5 rounds up to 2
        {5.0f, 2.0f, 2},   // 2.5 rounds down to 2
        {2.5f, 1.0f, 2}, {3.5f, 1.0f, 4}, {7.0f, 0.5f, 14},
        {0.4f, 1.0f, 1}, {0.0f, 1.0f, 1}, {-6.0f, 1.0f, 1},
        {4000.0f, 1.0f, 4000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KS::frameCounts({c.duration}, c.speed), std::vector<int64_t>{c.frames}) << c.duration << " at " << c.speed;
}

TEST(KestrinSynthesizer, ExpansionRepeatsEachTokensColumnChannelByChannel) {
    // Two channels of three tokens: 1 2 3 / 4 5 6, counts 2, 0, 3.
    EXPECT_EQ(KS::expand({1, 2, 3, 4, 5, 6}, 2, {2, 0, 3}), (std::vector<float>{1, 1, 3, 3, 3, 4, 4, 6, 6, 6}));
    EXPECT_TRUE(KS::expand({1, 2}, 2, {0}).empty());
}

TEST(KestrinSynthesizer, NoiseIsSplitMixBoxMullerInPairs) {
    // The published SplitMix64 outputs of the seed 1234567 give the first pair.
    const double u1 = static_cast<double>((6457827717110365317ULL >> 40) + 1) / 16777216.0;
    const double u2 = static_cast<double>((3203168211198807973ULL >> 40) + 1) / 16777216.0;
    const double r = std::sqrt(-2.0 * std::log(u1));
    const auto noise = KS::noise(1234567, 5);
    ASSERT_EQ(noise.size(), 5u);
    EXPECT_NEAR(noise[0], r * std::cos(2 * std::numbers::pi * u2), 1e-5);
    EXPECT_NEAR(noise[1], r * std::sin(2 * std::numbers::pi * u2), 1e-5);

    EXPECT_EQ(KS::noise(0, 64), KS::noise(0x9E3779B97F4A7C15ULL, 64)) << "the seed 0 falls back to the golden ratio";
    EXPECT_EQ(KS::noise(7, 64), KS::noise(7, 64));
    EXPECT_NE(KS::noise(7, 64), KS::noise(8, 64));

    const auto many = KS::noise(42, 200000);
    double sum = 0, squares = 0;
    for (float v : many) {
        ASSERT_TRUE(std::isfinite(v));
        sum += v;
        squares += static_cast<double>(v) * v;
    }
    EXPECT_NEAR(sum / many.size(), 0.0, 0.01);
    EXPECT_NEAR(squares / many.size(), 1.0, 0.02);
}

TEST(KestrinSynthesizer, AChunkBecomesSixHundredSamplesPerFrameOfSeededNoiseOverExpandedFeatures) {
    ScriptedPair pair;
    pair.durations = {1.0f, 3.0f, 0.2f};
    const auto audio = pair.run({0, 7, 0}, 1.0f, 99);
    EXPECT_EQ(audio, KS::noise(99, 5 * 600)) << "1 + 3 + 1 frames";

    // The acoustic model sees each token's features held over its frames.
    const auto& en = *pair.acousticInputs.at("en");
    const auto& asr = *pair.acousticInputs.at("asr");
    EXPECT_EQ(en.shape(), (std::vector<int64_t>{1, 224, 5}));
    EXPECT_EQ(asr.shape(), (std::vector<int64_t>{1, 512, 5}));
    EXPECT_EQ(pair.acousticInputs.at("noise")->shape(), (std::vector<int64_t>{1, 1, 3000}));
    const double ids[] = {0, 7, 7, 7, 0};
    for (int64_t f = 0; f < 5; ++f) {
        EXPECT_EQ(en[f], ids[f]);
        EXPECT_EQ(en[223 * 5 + f], 223000 + ids[f]);
        EXPECT_EQ(asr[511 * 5 + f], -(511000 + ids[f]));
    }

    // Speed divides the durations before rounding: 2, 6 and 0.4 at speed 2 give 1, 3 and 1.
    pair.durations = {2.0f, 6.0f, 0.4f};
    EXPECT_EQ(pair.run({0, 7, 0}, 2.0f, 99), audio);
}

TEST(KestrinSynthesizer, TheProsodyOutputIsReadInEitherShapeAndThroughItsStrides) {
    ScriptedPair batched;
    const auto reference = batched.run({0, 5, 9, 0});
    const auto enOf = [](ScriptedPair& pair) { return testing::elements(*pair.acousticInputs.at("en")); };
    const auto expected = enOf(batched);

    ScriptedPair flat;
    flat.prosodyShape = {224, -1};
    EXPECT_EQ(flat.run({0, 5, 9, 0}), reference);
    EXPECT_EQ(enOf(flat), expected);

    ScriptedPair timeMajor;
    timeMajor.prosodyTimeMajor = true;
    EXPECT_EQ(timeMajor.run({0, 5, 9, 0}), reference);
    EXPECT_EQ(enOf(timeMajor), expected);
}

TEST(KestrinSynthesizer, RefusesTokenCountsSpeedsAndFrameTotalsOutOfRange) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case { std::size_t ids; float speed; std::vector<float> durations; std::string failure; };
    const Case cases[] = {
        {3, 1.0f, {1}, "ok"},
        {512, 1.0f, {1}, "ok"},
        {2, 1.0f, {1}, "Kestrin input processing failed: token count 2 out of range (3...512)"},
        {513, 1.0f, {1}, "Kestrin input processing failed: token count 513 out of range (3...512)"},
        {3, 0.0f, {1}, "Kestrin input processing failed: speed must be > 0, got 0.0"},
        {3, -1.5f, {1}, "Kestrin input processing failed: speed must be > 0, got -1.5"},
        {3, nan, {1}, "Kestrin input processing failed: speed must be > 0, got nan"},
        {4, 1.0f, {1000}, "ok"},  // exactly 4000 frames
        {4, 1.0f, {1000, 1000, 1000, 1001},
         "Predicted duration 4001 frames exceeds the model limit (4000); shorten the input."},
        {4, 0.5f, {500, 500, 500, 501}, "Predicted duration 4002 frames exceeds the model limit (4000); shorten the input."},
        // Durations without a frame count are refused before the acoustic model runs.
        {3, 1.0f, {1, nan}, "Kestrin CoreML prediction failed: duration of token 1 is not finite"},
        {3, 1.0f, {1, std::numeric_limits<float>::infinity()},
         "Kestrin CoreML prediction failed: duration of token 1 is not finite"},
        {3, 1.0f, {1, 5000}, "Predicted duration 10001 frames exceeds the model limit (4000); shorten the input."},
        {3, 1.0f, {1, 1e30f}, "Predicted duration 9223372036854775807 frames exceeds the model limit (4000); shorten the input."},
    };
    for (const auto& c : cases) {
        ScriptedPair pair;
        pair.durations = c.durations;
        std::vector<float> audio;
        EXPECT_EQ(kestrinFailureOf([&] { audio = pair.run(std::vector<int32_t>(c.ids, 3), c.speed); }), c.failure) << c.ids;
        if (c.failure == "ok") {
            EXPECT_EQ(audio.size() % 600, 0u);
        } else {
            EXPECT_TRUE(pair.acousticInputs.empty()) << c.failure;
        }
    }
}

TEST(KestrinSynthesizer, OutputsOfTheWrongKindFailThePrediction) {
    struct Case { std::function<void(MLArrayMap&)> alter; std::string failure; };
    const Case cases[] = {
        {[](MLArrayMap& out) { out["d"] = MLMultiArray::make({1, 224, 4}, T::float32); },
         "Kestrin CoreML prediction failed: output 'd' has shape [1, 224, 4], expected 224\u00D73"},
        {[](MLArrayMap& out) { out["d"] = MLMultiArray::make({1, 112, 6}, T::float32); },
         "Kestrin CoreML prediction failed: output 'd' has shape [1, 112, 6], expected 224\u00D73"},
        {[](MLArrayMap& out) { out["asr_tok"] = MLMultiArray::make({1, 512, 3}, T::float16); },
         "Kestrin CoreML prediction failed: output 'asr_tok' is not float32"},
        {[](MLArrayMap&) { throw std::runtime_error("LSTM aborted"); }, "Kestrin CoreML prediction failed: LSTM aborted"},
    };
    for (const auto& c : cases) {
        ScriptedPair pair;
        pair.alterText = c.alter;
        if (c.failure.find("float32") != std::string::npos) pair.asrType = T::float16;
        EXPECT_EQ(kestrinFailureOf([&] { pair.run({0, 1, 0}); }), c.failure);
    }

    // An output the model does not declare is missing.
    ScriptedPair pair;
    const auto text = testing::functionModel({{feature("input_ids", T::int32, {1, -1})}, {feature("duration", T::float32, {1, -1})}},
                                             [](const MLArrayMap&) {
                                                 return MLArrayMap{{"duration", MLMultiArray::make({1, 3}, T::float32)}};
                                             });
    const auto acoustic = pair.acoustic();
    EXPECT_EQ(kestrinFailureOf([&] { KS::synthesize({0, 1, 0}, 1.0f, 0, *text, *acoustic); }),
              "Kestrin CoreML prediction failed: missing output 'd'");
}

}  // namespace kestrin_synthesizer_tests
}  // namespace teglo
