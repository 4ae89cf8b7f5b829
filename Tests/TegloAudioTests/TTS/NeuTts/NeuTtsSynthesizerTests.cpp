#include <gtest/gtest.h>

#include <functional>
#include <numeric>

#include "../../Support/TemporaryFolder.hpp"
#include "Support/SyntheticNeuTts.hpp"
#include "TegloAudio/TTS/NeuTts/NeuTtsPrompt.hpp"
#include "TegloAudio/TTS/NeuTts/NeuTtsSynthesizer.hpp"

// These tests run the full-size synthetic set: each request holds about 350 MB of caches and
// state; their names carry "FullSize".
namespace teglo {
namespace neutts_synthesizer_tests {

using testing::SyntheticNeuTts;
using Codes = std::vector<int32_t>;
namespace C = NeuTtsConstants;

std::string failureOf(const std::function<void()>& body) { return testing::neuTtsFailure(body); }

/// The chain the synthetic models speak from the prompt length P: P, 7P + 3, ...
Codes chain(int32_t first, std::size_t count) {
    Codes codes{first};
    while (codes.size() < count) codes.push_back(static_cast<int32_t>((int64_t{codes.back()} * 7 + 3) % 65536));
    return codes;
}

class NeuTtsFullSizeSynthesisTest : public ::testing::Test {
protected:
    NeuTtsSynthesizer make(SyntheticNeuTts::Options options = {}) {
        set.reset();  // its behaviours go before the new ones are registered
        set = std::make_unique<SyntheticNeuTts>(options);
        std::filesystem::remove_all(folder.path / "neutts-2e");
        set->writeRepository(folder.path / "neutts-2e");
        return NeuTtsSynthesizer(NeuTtsModels::load(folder.path));
    }
    static NeuTtsSynthesizer::Result speak(const NeuTtsSynthesizer& s, std::string_view speaker = "emily",
                                           std::string_view emotion = "neutral", int64_t topK = C::topK,
                                           float temperature = C::temperature, uint64_t seed = 7) {
        return s.synthesize("world", speaker, emotion, temperature, topK, seed);
    }
    static std::vector<float> samplesOf(const Codes& codes) {
        std::vector<float> samples;
        for (const int32_t code : codes) samples.insert(samples.end(), 480, static_cast<float>(code % 64) / 64);
        return samples;
    }

    testing::TemporaryFolder folder{"neutts-synth"};
    std::unique_ptr<SyntheticNeuTts> set;
};

TEST_F(NeuTtsFullSizeSynthesisTest, SpeaksUntilTheEndTokenAtConsecutivePositions) {
    const auto synthesizer = make();
    const auto result = speak(synthesizer);
    // Emily's prompt: start, "Hello" and "Ġworld", end, speech start and her four codes.
    const int32_t p = 9;
    EXPECT_EQ(result.generatedTokenCount, 61) << "sixty codes and the end token";
    EXPECT_EQ(result.codeCount, 60);
    EXPECT_EQ(set->codecCodes(), chain(p, 60));
    EXPECT_EQ(result.samples, samplesOf(chain(p, 60)));
    Codes positions(60);
    std::iota(positions.begin(), positions.end(), p);
    EXPECT_EQ(set->decodePositions(), positions);
    EXPECT_EQ(set->prefillCalls(), 1);
    EXPECT_EQ(speak(synthesizer).samples, result.samples) << "the same seed, the same samples";
}

TEST_F(NeuTtsFullSizeSynthesisTest, TheEndTokenWaitsForFiftyDrawsEvenWhenItLeads) {
    SyntheticNeuTts::Options options;
    options.stopAfterSteps = 10;
    const auto result = speak(make(options));
    EXPECT_EQ(result.generatedTokenCount, 51);
    auto expected = chain(9, 10);
    expected.insert(expected.end(), 40, 5);  // the second best while the end token is banned
    EXPECT_EQ(set->codecCodes(), expected);
}

TEST_F(NeuTtsFullSizeSynthesisTest, TheContextEndStopsWithoutAnEndTokenAndTheCodecTakesTwoThousandCodes) {
    SyntheticNeuTts::Options options;
    options.stopAfterSteps = 5000;
    const auto result = speak(make(options), "paul");
    const int32_t p = 10;
    EXPECT_EQ(result.generatedTokenCount, 2047 - p);
    EXPECT_EQ(result.codeCount, 2047 - p);
    EXPECT_EQ(set->decodePositions().back(), 2046);
    EXPECT_EQ(set->codecCodes(), chain(p, 2000));
    EXPECT_EQ(result.samples.size(), 2000u * 480);
}

TEST_F(NeuTtsFullSizeSynthesisTest, VoicesEmotionsAndSeedsShapeTheSpeech) {
    const auto synthesizer = make();
    std::vector<std::vector<float>> voices;
    for (const auto speaker : C::speakers) voices.push_back(speak(synthesizer, speaker).samples);
    for (std::size_t i = 1; i < voices.size(); ++i) EXPECT_NE(voices[i], voices[0]) << C::speakers[i];

    // "<|HAPPY|>", "Hello", "world" (w, or, l, d): the prompt is 13 long.
    EXPECT_EQ(speak(synthesizer, "emily", "happy").samples, samplesOf(chain(13, 60)));

    // A hot sampler follows the seed.
    const auto hot = [&](uint64_t seed) { return speak(synthesizer, "emily", "neutral", C::topK, 1000, seed).samples; };
    EXPECT_EQ(hot(1), hot(1));
    EXPECT_NE(hot(1), hot(2));
}

TEST_F(NeuTtsFullSizeSynthesisTest, RefusesBadSpeakersAndTopKBeforeAnyModelRuns) {
    const auto synthesizer = make();
    struct Case { std::string speaker; int64_t topK; std::string failure; };
    const std::vector<Case> cases{
        {"Emily", 50, "Unknown speaker 'Emily'. Available: emily, paul, sophie, steven"},
        {"bob", 50, "Unknown speaker 'bob'. Available: emily, paul, sophie, steven"},
        {"emily", 0, "Top-k must be at least 1, got 0"},
    };
    for (const auto& c : cases) EXPECT_EQ(failureOf([&] { speak(synthesizer, c.speaker, "neutral", c.topK); }), c.failure);
    EXPECT_EQ(failureOf([&] { speak(synthesizer, "emily", "Neutral"); }).substr(0, 27), "Unknown emotion 'Neutral'. ");
    EXPECT_EQ(set->prefillCalls(), 0);
}

TEST_F(NeuTtsFullSizeSynthesisTest, FailsOnOutputsItCannotUse) {
    struct Case { std::string name; SyntheticNeuTts::Options options; std::string failure; };
    SyntheticNeuTts::Options textOnly, shortCaches, doubles;
    textOnly.textOnly = true;
    shortCaches.cacheLayers = 27;
    doubles.codecType = MLMultiArrayDataType::float64;
    const std::vector<Case> cases{
        {"no speech", textOnly, "The language model produced no speech tokens"},
        {"27 layers", shortCaches, "Model output 'kv_k' missing or has unexpected type"},
        {"float64 audio", doubles, "Model output 'unexpected dataType 65600' missing or has unexpected type"},
    };
    for (const auto& c : cases) EXPECT_EQ(failureOf([&] { speak(make(c.options)); }), c.failure) << c.name;
}

TEST_F(NeuTtsFullSizeSynthesisTest, HalfAndSingleOutputsGiveTheSameSamples) {
    SyntheticNeuTts::Options single;
    single.codecType = MLMultiArrayDataType::float32;
    single.logitsType = MLMultiArrayDataType::float32;
    const auto half = speak(make()).samples;
    EXPECT_EQ(speak(make(single)).samples, half);
}


}  // namespace neutts_synthesizer_tests
}  // namespace teglo
