#include <gtest/gtest.h>

#include <filesystem>

#include "../TegloAudioTests/Support/LogCapture.hpp"
#include "../TegloAudioTests/Support/ModelFolder.hpp"
#include "../TegloAudioTests/Support/TestAudio.hpp"
#include "../TegloAudioTests/TTS/Supertonic3/SyntheticSupertonic3.hpp"
#include "Support/ModelBundles.hpp"
#include "TegloAudio/TTS/Supertonic3/Supertonic3Manager.hpp"
#include "TegloPlatform/ModelRuntime/ModelBundle.hpp"
#include "TegloTorchScript/TorchScriptBackend.hpp"

namespace teglo {
namespace supertonic3_torchscript_tests {

namespace fs = std::filesystem;
using T = MLMultiArrayDataType;
using testing::feature;

// The duration predictor gives 0.1 s per filled text position; the text encoder spreads the
// mask over 256 rows; each estimator step sets every real frame to (step + 1) / total, so the
// last step leaves 1.0 whatever the noise; the vocoder repeats each frame's channel mean over
// its 3072 samples.
constexpr const char* durationSource = R"(
def forward(self, text_ids: Tensor, text_mask: Tensor, style_dp: Tensor):
    return {"duration": text_mask.sum(dim=2).view(1) * 0.1 + style_dp.sum() * 0.0}
)";
constexpr const char* encoderSource = R"(
def forward(self, text_ids: Tensor, text_mask: Tensor, style_ttl: Tensor):
    return {"text_emb": text_mask.expand(1, 256, 128) + style_ttl.sum() * 0.0}
)";
constexpr const char* estimatorSource = R"(
def forward(self, noisy_latent: Tensor, text_emb: Tensor, style_ttl: Tensor, latent_mask: Tensor, text_mask: Tensor,
            current_step: Tensor, total_step: Tensor):
    level = (current_step + 1.0) / total_step
    return {"denoised_latent": noisy_latent * 0.0 + latent_mask * level.view(1, 1, 1) + text_emb.sum() * 0.0}
)";
constexpr const char* vocoderSource = R"(
def forward(self, latent: Tensor):
    return {"wav": latent.mean(dim=1).repeat_interleave(3072, dim=1)}
)";

void writeModel(const fs::path& bundle, const std::string& name, MLModelDescription description, const char* source) {
    fs::remove_all(bundle);
    ModelBundle::write(bundle, {"torchscript", name, std::move(description)});
    TorchScript::writeModule(bundle / "model.pt", source, {});
}

/// The whole repository as TorchScript networks with the models' feature names and shapes.
void writeRepository(const fs::path& folder) {
    namespace N = ModelNames::Supertonic3;
    const auto textInputs = [](const char* style, std::vector<int64_t> shape) {
        return std::vector<MLFeatureDescription>{feature("text_ids", T::int32, {1, 128}), feature("text_mask", T::float32, {1, 1, 128}),
                                                 feature(style, T::float32, std::move(shape))};
    };
    writeModel(folder / N::durationPredictorFile, "DurationPredictor",
               {textInputs("style_dp", {1, 8, 16}), {feature("duration", T::float32, {1})}}, durationSource);
    writeModel(folder / N::textEncoderFile, "TextEncoder",
               {textInputs("style_ttl", {1, 50, 256}), {feature("text_emb", T::float32, {1, 256, 128})}}, encoderSource);
    const auto estimator = [](int64_t frames) {
        return MLModelDescription(
            {feature("noisy_latent", T::float32, {1, 144, frames}), feature("text_emb", T::float32, {1, 256, 128}),
             feature("style_ttl", T::float32, {1, 50, 256}), feature("latent_mask", T::float32, {1, 1, frames}),
             feature("text_mask", T::float32, {1, 1, 128}), feature("current_step", T::float32, {1}),
             feature("total_step", T::float32, {1})},
            {feature("denoised_latent", T::float32, {1, 144, frames})});
    };
    writeModel(folder / N::vectorEstimatorFile(std::string("int8"), std::nullopt), "VectorEstimator", estimator(-1), estimatorSource);
    for (int bucket : N::aneBuckets())
        writeModel(folder / N::vectorEstimatorFile(std::string("int4"), bucket), "VectorEstimator", estimator(bucket),
                   estimatorSource);
    writeModel(folder / N::vocoderFile, "Vocoder",
               {{feature("latent", T::float32, {1, 144, -1})}, {feature("wav", T::float32, {1, -1})}}, vocoderSource);
    testing::writeFile(folder / "tts.json",
                       R"({"ae":{"sample_rate":44100,"base_chunk_size":512},"ttl":{"chunk_compress_factor":6,"latent_dim":24}})");
    testing::writeFile(folder / "unicode_indexer.json", testing::supertonic3UnicodeIndexer());
    testing::writeFile(folder / "voice_styles/M1.json", testing::supertonic3VoiceStyle());
}

class Supertonic3TorchScriptTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { TorchScript::install(); }
    Supertonic3TorchScriptTest() { writeRepository(folder.path() / "supertonic-3"); }

    testing::LogCapture capture;
    testing::TestAudioFolder folder;
};

TEST_F(Supertonic3TorchScriptTest, BothEstimatorOptionsSpeakTheDenoisedLatent) {
    const auto style = Supertonic3VoiceStyle::load(folder.path() / "supertonic-3/voice_styles/M1.json");
    using VE = Supertonic3VectorEstimator;
    for (const auto& option : {VE::dynamic(Supertonic3Quantization::int8), VE::aneBucketed(Supertonic3Quantization::int4)}) {
        auto manager = Supertonic3Manager::downloadAndCreate(folder.path(), MLComputeUnits::cpuOnly, option);
        // «<en>Hello world.</en>» fills 21 positions: 2.1 s at speed 1.
        const auto one = manager->synthesize("Hello world", "en", style, 8, 1.0f);
        EXPECT_NEAR(one.duration, 2.1f, 1e-6f);
        ASSERT_EQ(one.samples.size(), static_cast<std::size_t>(one.duration * 44100.0f));
        for (std::size_t i = 0; i < one.samples.size(); i += 997) ASSERT_NEAR(one.samples[i], 1.0f, 1e-6f) << i;

        // Two paragraphs of 13 positions each, with the silence between them.
        const auto two = manager->synthesize("One.\n\nTwo.", "en", style, 4, 1.0f);
        const auto first = manager->synthesize("One.", "en", style, 4, 1.0f).samples.size();
        ASSERT_EQ(two.samples.size(), 2 * first + 2205);
        EXPECT_NEAR(two.samples[first - 1], 1.0f, 1e-6f);
        EXPECT_EQ(two.samples[first], 0.0f);
        EXPECT_EQ(two.samples[first + 2204], 0.0f);
        EXPECT_NEAR(two.samples[first + 2205], 1.0f, 1e-6f);
        EXPECT_NEAR(two.duration, 1.3f + 0.05f + 1.3f, 1e-5f);
        manager->cleanup();
    }
}

}  // namespace supertonic3_torchscript_tests
}  // namespace teglo
