#pragma once
// A Parakeet v3 model set of TorchScript networks: the synthetic set's vocabulary and feature
// layout, run through libtorch with real arithmetic. The front end keeps the level of each
// 80 ms frame (the preprocessor's band 0 holds the mean of every 10 ms, the encoder's feature 0
// every eighth of those); a real two-layer LSTM is the prediction network; the joint scores
// token k best on a frame of level k + 1 and the blank on level 0, four logits ahead of the
// neighbours, and the prediction network's output moves every logit by at most a few
// hundredths, so it takes part in every decision without changing one. Duration class 1
// throughout. Only programs that link the TorchScript backend include this.

#include <filesystem>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "Support/ModelBundles.hpp"
#include "Support/TinyNetworks.hpp"
#include "TegloPlatform/ModelRuntime/ModelBundle.hpp"
#include "TegloTorchScript/TorchScriptBackend.hpp"

namespace teglo::testing {

struct TorchScriptParakeetV3 {
    static constexpr int samplesPerFrame = 1280;  ///< one 80 ms encoder frame at 16 kHz

    /// Writes the four bundles and the vocabulary into `folder`.
    static void writeFolder(const std::filesystem::path& folder) {
        SyntheticParakeetV3().writeFolder(folder);
        constexpr int tokens = SyntheticParakeetV3::blankId + 1;
        auto levels = MLMultiArray::make({tokens}, MLMultiArrayDataType::float32);
        for (int k = 0; k < SyntheticParakeetV3::blankId; ++k) (*levels)[k] = k + 1;
        (*levels)[SyntheticParakeetV3::blankId] = 0;
        std::mt19937 random(5);
        std::normal_distribution<float> normal(0.0f, 1.0f / 25.0f);
        auto dec = MLMultiArray::make({tokens, 640}, MLMultiArrayDataType::float32);
        for (int64_t i = 0; i < dec->count(); ++i) (*dec)[i] = normal(random);
        auto durations = makeArray({5}, MLMultiArrayDataType::float32, {0, 1, 0, 0, 0});
        const auto lstm = lstmStep(tokens);
        const std::tuple<std::string, std::string, std::vector<std::pair<std::string, std::shared_ptr<MLMultiArray>>>>
            networks[] = {{"Preprocessor.mlmodelc", preprocessorSource, {}},
                          {"Encoder.mlmodelc", encoderSource, {}},
                          {"Decoder.mlmodelc", lstm.torchScript, lstm.parameters},
                          {"JointDecisionv3.mlmodelc", jointSource,
                           {{"levels", levels}, {"dec", dec}, {"duration_logits", durations}}}};
        for (const auto& [bundleName, source, parameters] : networks) {
            const auto bundle = folder / bundleName;
            std::filesystem::remove_all(bundle);
            ModelBundle::write(bundle, {"torchscript", bundleName, SyntheticParakeetV3::description(bundleName)});
            TorchScript::writeModule(bundle / "model.pt", source, parameters);
        }
    }

    /// `count` samples of silence with each token's level held over its one frame.
    static std::vector<float> audio(size_t count, const std::vector<std::pair<int, int>>& frameAndToken) {
        std::vector<float> samples(count, 0.0f);
        for (const auto& [frame, token] : frameAndToken)
            std::fill_n(samples.begin() + static_cast<std::ptrdiff_t>(frame) * samplesPerFrame, samplesPerFrame,
                        static_cast<float>(token + 1));
        return samples;
    }

    static constexpr const char* preprocessorSource = R"(
def forward(self, audio_signal: Tensor, audio_length: Tensor):
    n = audio_signal.size(1)
    frames = n // 160 + 1
    padded = torch.cat([audio_signal.view(-1), torch.zeros([frames * 160 - n])])
    means = padded.view(frames, 160).mean(1)
    mel = torch.cat([means.view(1, 1, -1), torch.zeros([1, 127, frames])], 1)
    return {"mel": mel, "mel_length": audio_length // 160 + 1}
)";

    static constexpr const char* encoderSource = R"(
def forward(self, mel: Tensor, mel_length: Tensor):
    picked = mel[0, 0].index_select(0, torch.arange(0, mel.size(2), 8))
    encoder = torch.cat([picked.view(1, 1, -1), torch.zeros([1, 1023, picked.size(0)])], 1)
    return {"encoder": encoder, "encoder_length": (mel_length + 7) // 8}
)";

    static constexpr const char* jointSource = R"(
def forward(self, encoder_step: Tensor, decoder_step: Tensor):
    distance = encoder_step.view(-1).narrow(0, 0, 1) - self.levels
    logits = -4.0 * distance * distance + 0.01 * torch.matmul(self.dec, decoder_step.view(-1))
    prob, token = torch.max(torch.softmax(logits, 0), 0)
    duration = torch.argmax(self.duration_logits, 0)
    top_logits, top_ids = torch.topk(logits, 64, 0)
    return {"token_id": token.view(1, 1, 1), "token_prob": prob.view(1, 1, 1), "duration": duration.view(1, 1, 1),
            "top_k_ids": top_ids.view(1, 1, 1, -1), "top_k_logits": top_logits.view(1, 1, 1, -1)}
)";
};

}  // namespace teglo::testing
