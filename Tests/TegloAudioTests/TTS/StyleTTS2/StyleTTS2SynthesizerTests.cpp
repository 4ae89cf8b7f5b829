#include <gtest/gtest.h>

#include <algorithm>

#include "TegloAudio/TTS/StyleTTS2/Pipeline/Sampler/StyleTTS2NoiseSource.hpp"
#include "TegloAudio/TTS/StyleTTS2/Pipeline/Synthesize/StyleTTS2Synthesizer.hpp"
#include "TegloAudio/TTS/StyleTTS2/StyleTTS2Error.hpp"
#include "TegloAudioTests/Support/LogCapture.hpp"
#include "TegloAudioTests/Support/TemporaryFolder.hpp"
#include "TegloAudioTests/TTS/StyleTTS2/SyntheticStyleTTS2.hpp"

namespace teglo {
namespace styletts2_synthesizer_tests {

namespace fs = std::filesystem;

/// The synthetic set already in the cache folder, so the store loads without a hub.
class StyleTTS2SynthesizerTest : public ::testing::Test {
protected:
    StyleTTS2SynthesizerTest() {
        models.writeAll(folder.path / "styletts2");
        store->loadIfNeeded();
    }
    std::vector<float> speak(size_t tokens, uint64_t seed = 7, float alpha = 0.3f, float beta = 0.7f) {
        std::vector<int32_t> ids(tokens);
        for (size_t i = 0; i < tokens; ++i) ids[i] = static_cast<int32_t>(i % 170 + 1);
        return synthesizer.synthesize(ids, mel, 10, alpha, beta, seed);
    }
    template <class Body>
    static std::string failure(Body body) { return testing::styleTTS2Failure(body); }

    testing::TemporaryFolder folder{"styletts2-synth"};
    testing::LogCapture logs;
    testing::SyntheticStyleTTS2 models;
    std::shared_ptr<StyleTTS2ModelStore> store =
        std::make_shared<StyleTTS2ModelStore>(folder.path, MLComputeUnits::cpuOnly);
    StyleTTS2Synthesizer synthesizer{store};
    std::vector<float> mel = std::vector<float>(800, -2.0f);
};

TEST_F(StyleTTS2SynthesizerTest, PadsToTheBucketAndMasksTheRealTokens) {
    speak(3);
    const auto bert = models.inputsOf("bert");
    ASSERT_EQ(bert.at("tokens").size(), 57u);
    EXPECT_EQ(std::vector<double>(bert.at("tokens").begin(), bert.at("tokens").begin() + 4), (std::vector<double>{1, 2, 3, 0}));
    EXPECT_EQ(std::count(bert.at("attention_mask").begin(), bert.at("attention_mask").end(), 1.0), 3);
    EXPECT_EQ(std::count(bert.at("attention_mask").begin(), bert.at("attention_mask").end(), 0.0), 54);
    // BERT's duration features are cropped to the real tokens.
    EXPECT_EQ(models.inputsOf("duration_predictor").at("d_en").size(), 6u * 3u);
    EXPECT_EQ(models.inputsOf("text_encoder").at("input_lengths"), std::vector<double>{3});

    models.controls->logit = -100.0f;  // one frame a token keeps the long chunks small
    struct Case { size_t tokens; size_t padded; };
    for (const auto& c : {Case{57, 57}, Case{58, 64}, Case{64, 64}, Case{65, 128}, Case{256, 256}}) {
        speak(c.tokens);
        EXPECT_EQ(models.inputsOf("bert").at("tokens").size(), c.padded) << c.tokens;
        EXPECT_EQ(models.inputsOf("fused_diffusion_sampler").at("embedding").size(), c.padded * 8) << c.tokens;
    }
    EXPECT_EQ(failure([&] { speak(257); }), "No StyleTTS2 token-axis bucket fits 257 tokens (max bucket = 256).");
}

TEST_F(StyleTTS2SynthesizerTest, DurationsSetTheFramesAndTheTailIsTrimmed) {
    const auto samples = speak(4);  // logits 0: 25 frames a token
    EXPECT_EQ(samples.size(), 4u * 25u * 300u - 50u);
    EXPECT_EQ(logs.log->messagesContaining("StyleTTS2 alignment: 4 tokens \u2192 100 frames").size(), 1u);
    EXPECT_EQ(models.inputsOf("fused_f0n_har_source").at("en").size(), 5u * 100u);
    EXPECT_EQ(models.inputsOf("decoder_pre").at("asr").size(), 4u * 100u);
    // The text features expanded over the frames and shifted one frame later.
    const auto asr = models.inputsOf("decoder_pre").at("asr");
    EXPECT_EQ(asr[0], 1.0);
    EXPECT_EQ(asr[25], 1.0);
    EXPECT_EQ(asr[26], 2.0);

    models.controls->logit = -100.0f;
    speak(4);
    EXPECT_EQ(logs.log->messagesContaining("StyleTTS2 alignment: 4 tokens \u2192 4 frames").size(), 1u);

    struct Case { int64_t decoded; size_t kept; };
    for (const auto& c : {Case{50, 0}, Case{0, 0}, Case{51, 1}, Case{1000, 950}}) {
        models.controls->samples = c.decoded;
        EXPECT_EQ(speak(2).size(), c.kept) << c.decoded;
    }
}

TEST_F(StyleTTS2SynthesizerTest, TheSeedFixesTheNoiseAndTheWeightsPickTheStyle) {
    const auto first = speak(5, 11);
    const auto noise = models.inputsOf("fused_diffusion_sampler");
    EXPECT_EQ(speak(5, 11), first);
    EXPECT_EQ(models.inputsOf("fused_diffusion_sampler"), noise);
    StyleTTS2NoiseSource source(11);
    const auto expected = source.nextGaussianArray(1280);
    EXPECT_EQ(noise.at("noise_init"), std::vector<double>(expected.begin(), expected.begin() + 256));
    EXPECT_EQ(noise.at("noises_aux"), std::vector<double>(expected.begin() + 256, expected.end()));

    speak(5, 0);
    const auto zero = models.inputsOf("fused_diffusion_sampler").at("noise_init");
    speak(5, 0xDEADBEEFCAFEBABEULL);
    EXPECT_EQ(models.inputsOf("fused_diffusion_sampler").at("noise_init"), zero);

    // The sampler's style is its noise_init; the reference style the mel's mean, -2.
    speak(5, 11, 1.0f, 1.0f);
    EXPECT_EQ(models.inputsOf("decoder_pre").at("ref"), std::vector<double>(noise.at("noise_init").begin(), noise.at("noise_init").begin() + 128));
    EXPECT_EQ(models.inputsOf("duration_predictor").at("s"), std::vector<double>(noise.at("noise_init").begin() + 128, noise.at("noise_init").end()));
    speak(5, 11, 0.0f, 0.0f);
    EXPECT_EQ(models.inputsOf("decoder_upsample").at("ref"), std::vector<double>(128, -2.0));
    EXPECT_EQ(models.inputsOf("fused_f0n_har_source").at("s"), std::vector<double>(128, -2.0));
}

TEST_F(StyleTTS2SynthesizerTest, ShapesThatDoNotFitAreRefusedByStage) {
    models.controls->dEnColumns = 64;
    EXPECT_EQ(failure([&] { speak(3); }),
              "StyleTTS2 bert.d_en tensor shape mismatch: expected [1, C, 57], got [1, 6, 64]");
    models.controls->dEnColumns = -1;

    EXPECT_EQ(failure([&] { synthesizer.synthesize({}, mel, 10, 0.3f, 0.7f, 1); }),
              "StyleTTS2 tokens tensor shape mismatch: expected at least 1 token, got 0 tokens");
    EXPECT_EQ(failure([&] { synthesizer.synthesize({1, 2}, std::vector<float>(799), 10, 0.3f, 0.7f, 1); }),
              "StyleTTS2 ref_encoder tensor shape mismatch: expected [1, 1, 80, 10], got 799 values");

    store->unload();
    EXPECT_EQ(failure([&] { speak(3); }), "StyleTTS2 manager has not been initialized. Call initialize() first.");
}

}  // namespace styletts2_synthesizer_tests
}  // namespace teglo
