#pragma once
// The StyleTTS2 engine's fourteen models (the eight defaults and the three buckets' BERT and
// sampler) as TorchScript networks run through libtorch, with the input names, types and shapes
// the synthesizer feeds. Each stage does something simple: BERT's duration features are the
// mask, the reference style is the mel's mean, the sampled style is the reference plus a tenth
// of "noise_init", every token lasts `framesPerToken` frames (50 logits whose logistic values
// sum to it), the source's "c_har" is a 200 Hz sine of 300 samples a frame, and the decoder
// gives half that sine plus a hundredth of the style's mean, so the seed shows in the audio.
// Only programs that link the TorchScript backend include this.

#include <cmath>
#include <filesystem>
#include <string>

#include "Support/ModelBundles.hpp"
#include "TegloAudio/ModelNames.hpp"
#include "TegloPlatform/ModelRuntime/ModelBundle.hpp"
#include "TegloTorchScript/TorchScriptBackend.hpp"

namespace teglo::testing {

struct TorchScriptStyleTTS2 {
    static void writeFolder(const std::filesystem::path& folder, int framesPerToken = 2) {
        using T = MLMultiArrayDataType;
        namespace Names = ModelNames::StyleTTS2;
        auto logit = MLMultiArray::make({1}, T::float32);
        const double p = framesPerToken / 50.0;
        (*logit)[0] = std::log(p / (1 - p));
        const auto write = [&](const char* file, std::vector<MLFeatureDescription> inputs,
                               std::vector<MLFeatureDescription> outputs, const char* source, bool withLogit = false) {
            const auto bundle = folder / file;
            std::filesystem::remove_all(bundle);
            ModelBundle::write(bundle, {"torchscript", file, MLModelDescription(std::move(inputs), std::move(outputs))});
            TorchScript::writeModule(bundle / "model.pt", source,
                                     withLogit ? std::vector<std::pair<std::string, std::shared_ptr<MLMultiArray>>>{{"logit", logit}}
                                               : std::vector<std::pair<std::string, std::shared_ptr<MLMultiArray>>>{});
        };
        write(Names::textEncoderFile,
              {feature("tokens", T::int32, {1, -1}), feature("input_lengths", T::int32, {1}), feature("text_mask", T::float32, {1, -1})},
              {feature("t_en", T::float32, {1, 4, -1})}, textEncoderSource);
        const std::pair<const char*, const char*> bucketed[] = {
            {Names::bertFile, Names::fusedDiffusionSamplerFile},
            {Names::bertT64File, Names::fusedDiffusionSamplerT64File},
            {Names::bertT128File, Names::fusedDiffusionSamplerT128File},
            {Names::bertT256File, Names::fusedDiffusionSamplerT256File}};
        const int64_t sizes[] = {57, 64, 128, 256};
        for (size_t k = 0; k < 4; ++k) {
            const int64_t t = sizes[k];
            write(bucketed[k].first, {feature("tokens", T::int32, {1, t}), feature("attention_mask", T::int32, {1, t})},
                  {feature("bert_dur", T::float32, {1, t, 8}), feature("d_en", T::float32, {1, 6, t})}, bertSource);
            write(bucketed[k].second,
                  {feature("noise_init", T::float32, {1, 1, 256}), feature("noises_aux", T::float32, {4, 1, 1, 256}),
                   feature("embedding", T::float32, {1, t, 8}), feature("features", T::float32, {1, 256})},
                  {feature("s_pred", T::float32, {1, 256})}, samplerSource);
        }
        write(Names::refEncoderFile, {feature("mel", T::float32, {1, 1, 80, -1})}, {feature("ref_s", T::float32, {1, 256})},
              refEncoderSource);
        write(Names::durationPredictorFile,
              {feature("d_en", T::float32, {1, 6, -1}), feature("s", T::float32, {1, 128}), feature("text_mask", T::float32, {1, -1})},
              {feature("d", T::float32, {1, -1, 5}), feature("logits", T::float32, {1, -1, 50})}, durationSource, true);
        write(Names::fusedF0nHarSourceFile, {feature("en", T::float32, {1, 5, -1}), feature("s", T::float32, {1, 128})},
              {feature("a_f0", T::float32, {1, -1}), feature("b_n", T::float32, {1, -1}), feature("c_har", T::float32, {1, 1, -1})},
              sourceSource);
        write(Names::decoderPreFile,
              {feature("asr", T::float32, {1, 4, -1}), feature("f0_pred", T::float32, {1, -1}),
               feature("n_pred", T::float32, {1, -1}), feature("ref", T::float32, {1, 128})},
              {feature("x_pre", T::float32, {1, 512, -1})}, decoderPreSource);
        write(Names::decoderUpsampleFile,
              {feature("x_pre", T::float32, {1, 512, -1}), feature("ref", T::float32, {1, 128}),
               feature("har_source", T::float32, {1, 1, -1})},
              {feature("audio", T::float32, {1, -1})}, decoderUpsampleSource);
    }

    static constexpr const char* textEncoderSource = R"(
def forward(self, tokens: Tensor, input_lengths: Tensor, text_mask: Tensor):
    n = tokens.size(1)
    return {"t_en": tokens.float().view(1, 1, n).expand(1, 4, n).contiguous()}
)";
    static constexpr const char* bertSource = R"(
def forward(self, tokens: Tensor, attention_mask: Tensor):
    t = tokens.size(1)
    mask = attention_mask.float().view(1, t, 1).expand(1, t, 8).contiguous()
    return {"bert_dur": mask, "d_en": tokens.float().view(1, 1, t).expand(1, 6, t).contiguous()}
)";
    static constexpr const char* refEncoderSource = R"(
def forward(self, mel: Tensor):
    return {"ref_s": torch.ones(1, 256) * mel.mean()}
)";
    static constexpr const char* samplerSource = R"(
def forward(self, noise_init: Tensor, noises_aux: Tensor, embedding: Tensor, features: Tensor):
    return {"s_pred": features + 0.1 * noise_init.view(1, 256)}
)";
    static constexpr const char* durationSource = R"(
def forward(self, d_en: Tensor, s: Tensor, text_mask: Tensor):
    n = text_mask.size(1)
    return {"d": torch.ones(1, n, 5), "logits": torch.ones(1, n, 50) * self.logit}
)";
    static constexpr const char* sourceSource = R"(
def forward(self, en: Tensor, s: Tensor):
    f = en.size(2)
    j = torch.arange(300 * f).float().view(1, 1, 300 * f)
    return {"a_f0": torch.ones(1, 2 * f) * 200.0, "b_n": torch.zeros(1, 2 * f), "c_har": torch.sin(j * 0.05235987755982988)}
)";
    static constexpr const char* decoderPreSource = R"(
def forward(self, asr: Tensor, f0_pred: Tensor, n_pred: Tensor, ref: Tensor):
    return {"x_pre": torch.zeros(1, 512, 2 * asr.size(2)) + ref.mean()}
)";
    static constexpr const char* decoderUpsampleSource = R"(
def forward(self, x_pre: Tensor, ref: Tensor, har_source: Tensor):
    return {"audio": 0.5 * har_source.view(1, -1) + 0.01 * x_pre.mean()}
)";
};

}  // namespace teglo::testing
