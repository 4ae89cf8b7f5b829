#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "../../Support/TemporaryFolder.hpp"
#include "Support/SyntheticChatterbox.hpp"
#include "TegloAudio/ModelNames.hpp"
#include "TegloAudio/TTS/Chatterbox/ChatterboxConstants.hpp"
#include "TegloAudio/TTS/Chatterbox/ChatterboxError.hpp"
#include "TegloAudio/TTS/Chatterbox/Pipeline/ChatterboxSynthesizer.hpp"

// These tests run the full-size synthetic set: each request holds about 380 MB of caches, about
// 1.1 GB at a test's peak under the sanitizers; their names carry "FullSize".
namespace teglo {
namespace chatterbox_synthesizer_tests {

namespace C = ChatterboxConstants;
using testing::SyntheticChatterbox;

std::string failureOf(const std::function<void()>& body) {
    try {
        body();
    } catch (const ChatterboxError& error) {
        return error.errorDescription();
    }
    return "ok";
}

/// The tables, loaded once for every test here.
std::shared_ptr<const ChatterboxTables> sharedTables() {
    static const auto tables = [] {
        const auto file = std::filesystem::temp_directory_path() / ("chatterbox-tables-" + std::to_string(::getpid()));
        std::ofstream(file, std::ios::binary) << SyntheticChatterbox::tablesFile();
        auto loaded = std::make_shared<const ChatterboxTables>(ChatterboxTables::load(file));
        std::filesystem::remove(file);
        return loaded;
    }();
    return tables;
}

class ChatterboxFullSizeSynthesisTest : public ::testing::Test {
protected:
    ChatterboxSynthesizer make(SyntheticChatterbox::Options options = {}) {
        set.reset();  // its behaviours go before the new ones are registered
        set = std::make_unique<SyntheticChatterbox>(options);
        set->writeModels(folder.path);
        const auto voicePath = folder.write("voice.safetensors", set->voiceFile());
        const auto tokenizerPath = folder.write("tokenizer.json", SyntheticChatterbox::tokenizerJSON());
        ChatterboxModels models;
        models.prefill = MLModel::load(folder.path / ModelNames::Chatterbox::prefillFile);
        models.decode = MLModel::load(folder.path / ModelNames::Chatterbox::decodeFile);
        models.flow = MLModel::load(folder.path / ModelNames::Chatterbox::flowFile);
        models.vocoder = MLModel::load(folder.path / ModelNames::Chatterbox::vocoderFile);
        models.tokenizer = std::make_shared<const ChatterboxTokenizer>(tokenizerPath);
        models.tables = sharedTables();
        models.voice = std::make_shared<const ChatterboxTables::Voice>(ChatterboxTables::loadVoice(voicePath));
        models.repoDir = folder.path;
        return ChatterboxSynthesizer(models);
    }
    static ChatterboxSynthesizer::Result speak(const ChatterboxSynthesizer& s, std::string_view text, uint64_t seed = 7,
                                               std::string_view language = "en") {
        return s.synthesize(text, language, C::cfgWeight, C::temperature, C::repetitionPenalty, C::minP, C::topP, seed);
    }
    ChatterboxSynthesizer::Generation generate(const ChatterboxSynthesizer& s, std::vector<int32_t> ids) {
        SplitMix64 rng(3);
        ChatterboxIsolation isolation(nullptr);
        return s.generate(ids, {C::cfgWeight, C::temperature, C::repetitionPenalty, C::minP, C::topP}, rng, isolation);
    }

    testing::TemporaryFolder folder{"chatterbox-synth"};
    std::unique_ptr<SyntheticChatterbox> set;
};

TEST(ChatterboxGuidance, MergesConditionalAndUnconditionalRows) {
    std::vector<float> logits(2 * 8194, 0.0f);
    logits[5] = 2.0f, logits[8194 + 5] = 1.0f;
    EXPECT_EQ(ChatterboxSynthesizer::guide(logits, 0.5f)[5], 2.5f);
    EXPECT_EQ(ChatterboxSynthesizer::guide(logits, 0.0f)[5], 2.0f);
}

TEST(ChatterboxGuidance, AlignmentRowsAverageTheThreeHeads) {
    std::vector<float> prefill(3 * 2 * 1024, 0.0f);
    for (int h = 0; h < 3; ++h) prefill[h * 2048 + 1024 + 7] = static_cast<float>(h + 1);  // query 1, key 7
    const auto rows = ChatterboxSynthesizer::prefillAlignRows(prefill, 10);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1][7], 2.0f);
    EXPECT_EQ(rows[0][7], 0.0f);
    EXPECT_EQ(rows[1].size(), 10u);
    std::vector<float> decode(3 * 1024, 0.0f);
    decode[3] = 3, decode[1024 + 3] = 6, decode[2048 + 3] = 9;
    EXPECT_EQ(ChatterboxSynthesizer::decodeAlignRow(decode, 4), (std::vector<float>{0, 0, 0, 6}));
}

TEST_F(ChatterboxFullSizeSynthesisTest, PrefillRowsDifferOnlyInTheTextPositions) {
    const auto synthesizer = make();
    const auto embeds = synthesizer.buildPrefillEmbeds({255, 17, 0});
    const auto* e = static_cast<const float*>(embeds->dataPointer());
    const auto value = [&](int b, int p, int k) { return e[b * 256 * 1024 + p * 1024 + k]; };
    // C = 4 conditioning rows, T = 3 text ids, two start-of-speech positions.
    for (int p : {0, 3}) EXPECT_EQ(value(0, p, 9), 0.25f) << p;
    EXPECT_EQ(value(0, 4, 2), 255.0f);  // text id in the conditional row only
    EXPECT_EQ(value(1, 4, 2), 0.0f);
    EXPECT_EQ(value(0, 5, 4), 1.0f);    // position marker in both
    EXPECT_EQ(value(1, 5, 4), 1.0f);
    for (int p : {7, 8}) {
        EXPECT_EQ(value(0, p, 0), 6561 % 64) << p;  // speech row 6561 + speech position 0
        EXPECT_EQ(value(1, p, 3), 6561 / 64) << p;
    }
    EXPECT_EQ(value(0, 9, 0), 0.0f);
    for (int k = 0; k < 1024; ++k) {
        ASSERT_EQ(value(0, 2, k), value(1, 2, k));
        ASSERT_EQ(value(0, 8, k), value(1, 8, k));
    }
}

TEST_F(ChatterboxFullSizeSynthesisTest, SpeaksTrimmedFadedAndReproducibleAudio) {
    const auto synthesizer = make();
    const auto first = speak(synthesizer, "Hello world", 7);
    // "[en]hello[SPACE]world." is 13 ids, T = 15 with start and stop: T − 3 speech tokens.
    EXPECT_EQ(first.speechTokenCount, 12);
    EXPECT_EQ(first.generatedTokenCount, 13);
    ASSERT_EQ(first.samples.size(), 960u * 12);
    for (int i = 0; i <= 480; ++i) ASSERT_EQ(first.samples[static_cast<std::size_t>(i)], 0.0f) << i;
    EXPECT_NE(first.samples[959], 0.0f);
    EXPECT_EQ(speak(synthesizer, "Hello world", 7).samples, first.samples);
    EXPECT_NE(speak(synthesizer, "Hello world", 8).samples, first.samples);
    EXPECT_EQ(set->prefillCalls(), 3);
    // Another language changes the tag, not the length.
    EXPECT_EQ(speak(synthesizer, "Hello world", 7, "FR").speechTokenCount, 12);
}

TEST_F(ChatterboxFullSizeSynthesisTest, ShortVocoderOutputIsNotPaddedAndATinyOneIsSilent) {
    {
        const auto synthesizer = make({.vocoderSamples = 700});
        const auto result = speak(synthesizer, "Hello world");
        ASSERT_EQ(result.samples.size(), 700u);
        const float gain = (std::cos(100.0f * 3.1415925f / -479.0f + 3.1415925f) + 1.0f) * 0.5f;
        EXPECT_NEAR(result.samples[580], gain * (0.12f + 0.0f), 0.05f);
    }
    const auto tiny = make({.vocoderSamples = 300});
    EXPECT_EQ(speak(tiny, "Hello world").samples, std::vector<float>(300, 0.0f));
}

TEST_F(ChatterboxFullSizeSynthesisTest, StopAndOtherIdsAreFedBackButNotSpoken) {
    const auto stopFirst = make({.firstToken = C::stopSpeechToken});
    const auto none = generate(stopFirst, {255, 10, 0});
    EXPECT_TRUE(none.speechTokens.empty());
    EXPECT_EQ(none.sampledCount, 1);
    // "[en]a." is short enough (S = 5) that the stop is never held back.
    EXPECT_EQ(failureOf([&] { speak(stopFirst, "a"); }), "Chatterbox synthesis failed: no speech tokens generated");

    for (int32_t other : {C::startSpeechToken, 6563, 8193}) {
        const auto synthesizer = make({.firstToken = other, .stopAfterSteps = 2});
        const auto generation = generate(synthesizer, {255, 10, 0});
        // The id reaches the model (it answers with 7 × id + 3) but is not a speech token.
        ASSERT_EQ(generation.speechTokens.size(), 2u) << other;
        EXPECT_EQ(generation.speechTokens[0], (other * 7 + 3) % 6561);
    }
}

TEST_F(ChatterboxFullSizeSynthesisTest, BudgetsOfTextAndGeneration) {
    const std::string longest(246, 'a');  // T = 250: prefill length 4 + 250 + 2 = 256
    const auto endless = make({.stopAfterSteps = 100000});
    const auto generation = generate(endless, [&] {
        std::vector<int32_t> ids(250, 10);
        ids.front() = 255, ids.back() = 0;
        return ids;
    }());
    EXPECT_EQ(generation.sampledCount, 767);
    EXPECT_EQ(set->decodeCalls(), 767);
    EXPECT_EQ(failureOf([&] { speak(endless, longest + "a"); }),
              ChatterboxError::textTooLong(251, 250).errorDescription());

    // Prompt P = 2: 498 speech tokens fit the 500-token flow bucket, 499 do not.
    const auto fits = make({.stopAfterSteps = 497});
    EXPECT_EQ(speak(fits, "Hello world").speechTokenCount, 498);
    const auto over = make({.stopAfterSteps = 498});
    EXPECT_EQ(failureOf([&] { speak(over, "Hello world"); }), ChatterboxError::generationTooLong(499, 498).errorDescription());
    EXPECT_EQ(failureOf([&] { speak(over, "Hello", 1, "zh"); }), ChatterboxError::unsupportedLanguage("zh").errorDescription());
}

TEST_F(ChatterboxFullSizeSynthesisTest, OutputsSmallerThanTheContractAreRefused) {
    struct Case { std::string output; std::string expected; };
    const std::vector<Case> cases{
        {"logits", "Chatterbox synthesis failed: prefill output logits holds 16386 values, fewer than 16388"},
        {"align_attn", "Chatterbox synthesis failed: prefill output align_attn holds 6138 values, fewer than 6144"},
        {"mel", "Chatterbox synthesis failed: flow output mel holds 79920 values, fewer than 80000"},
    };
    for (const auto& c : cases) {
        const auto synthesizer = make({.shortOutput = 1, .shortOutputName = c.output});
        EXPECT_EQ(failureOf([&] { speak(synthesizer, "Hello world"); }), c.expected);
    }
}

}  // namespace chatterbox_synthesizer_tests
}  // namespace teglo
