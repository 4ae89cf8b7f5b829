#pragma once
// The Supertonic-3 repository as small TorchScript networks with the models' feature names and
// shapes, run through libtorch. Only programs that link the TorchScript backend include this.
//
// The duration predictor gives 0.1 s per filled text position; the text encoder spreads the
// mask over 256 rows; each estimator step sets every real frame to (step + 1) / total, so the
// last step leaves 1.0 whatever the noise; the vocoder repeats each frame's channel mean over
// its 3072 samples.

#include <filesystem>

#include "Support/ModelBundles.hpp"
#include "TegloAudio/ModelNames.hpp"
#include "TegloAudioTests/TTS/Supertonic3/SyntheticSupertonic3.hpp"
#include "TegloPlatform/ModelRuntime/ModelBundle.hpp"
#include "TegloTorchScript/TorchScriptBackend.hpp"

namespace teglo::testing {

struct TorchScriptSupertonic3 {
    using T = MLMultiArrayDataType;
    static constexpr const char* durationSource = R"(
def forward(self, text_ids: Tensor, text_mask: Tensor, style_dp: Tensor):
    return {"duration": text_mask.sum(dim=2).view(1) * 0.1 + style_dp.sum() * 0.0}
)";
    static constexpr const char* encoderSource = R"(
def forward(self, text_ids: Tensor, text_mask: Tensor, style_ttl: Tensor):
    return {"text_emb": text_mask.expand(1, 256, 128) + style_ttl.sum() * 0.0}
)";
    static constexpr const char* estimatorSource = R"(
def forward(self, noisy_latent: Tensor, text_emb: Tensor, style_ttl: Tensor, latent_mask: Tensor, text_mask: Tensor,
            current_step: Tensor, total_step: Tensor):
    level = (current_step + 1.0) / total_step
    return {"denoised_latent": noisy_latent * 0.0 + latent_mask * level.view(1, 1, 1) + text_emb.sum() * 0.0}
)";
    static constexpr const char* vocoderSource = R"(
def forward(self, latent: Tensor):
    return {"wav": latent.mean(dim=1).repeat_interleave(3072, dim=1)}
)";

    static void writeModel(const std::filesystem::path& bundle, const std::string& name, MLModelDescription description, const char* source) {
        std::filesystem::remove_all(bundle);
        ModelBundle::write(bundle, {"torchscript", name, std::move(description)});
        TorchScript::writeModule(bundle / "model.pt", source, {});
    }

    /// The whole repository as TorchScript networks with the models' feature names and shapes.
    static void writeRepository(const std::filesystem::path& folder) {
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
        writeFile(folder / "tts.json",
                           R"({"ae":{"sample_rate":44100,"base_chunk_size":512},"ttl":{"chunk_compress_factor":6,"latent_dim":24}})");
        writeFile(folder / "unicode_indexer.json", supertonic3UnicodeIndexer());
        writeFile(folder / "voice_styles/M1.json", supertonic3VoiceStyle());
    }
};

}  // namespace teglo::testing
