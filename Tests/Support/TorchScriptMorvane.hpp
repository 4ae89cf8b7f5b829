#pragma once
// A Morvane variant's nine models as TorchScript networks run through libtorch, with the
// contract's names, types and shapes. The encoder gives every token the prior mean "m_p" = its
// id plus c / 1000 on channel c, "logs_p" = 0 and "logw" = ln(frames − 0.05), which rounds up to
// `framesPerToken`; each bucket's synthesizer gives a 200 Hz sine of amplitude 0.5 over the used
// frames plus 0.001 × the latent's channel 0 at each sample's frame, so the seed shows in the
// audio. Only programs that link the TorchScript backend include this.

#include <cmath>
#include <filesystem>
#include <string>

#include "Support/ModelBundles.hpp"
#include "TegloAudio/ModelNames.hpp"
#include "TegloAudio/TTS/Morvane/MorvaneConstants.hpp"
#include "TegloPlatform/ModelRuntime/ModelBundle.hpp"
#include "TegloTorchScript/TorchScriptBackend.hpp"

namespace teglo::testing {

struct TorchScriptMorvane {
    static void writeFolder(const std::filesystem::path& folder, MorvaneVariant variant, float framesPerToken = 2.0f) {
        using T = MLMultiArrayDataType;
        const int64_t channels = MorvaneConstants::interChannels(variant);
        std::filesystem::create_directories(folder);
        auto rows = MLMultiArray::make({1, channels, 1}, T::float32);
        for (int64_t c = 0; c < channels; ++c) (*rows)[c] = static_cast<double>(c) / 1000;
        auto logw = MLMultiArray::make({1}, T::float32);
        (*logw)[0] = std::log(framesPerToken - 0.05f);
        const auto encoder = folder / ModelNames::Morvane::encoderFile;
        std::filesystem::remove_all(encoder);
        ModelBundle::write(encoder, {"torchscript", "MorvaneEncoder",
                                     MLModelDescription({feature("tokens", T::int32, {1, 512}), feature("x_mask", T::float32, {1, 1, 512})},
                                                        {feature("m_p", T::float32, {1, channels, 512}),
                                                         feature("logs_p", T::float32, {1, channels, 512}),
                                                         feature("logw", T::float32, {1, 1, 512})})});
        TorchScript::writeModule(encoder / "model.pt", encoderSource, {{"rows", rows}, {"logw", logw}});
        for (int64_t bucket : MorvaneConstants::frameBuckets) {
            const auto synthesizer = folder / ModelNames::Morvane::synthesizerFile(static_cast<int>(bucket));
            std::filesystem::remove_all(synthesizer);
            ModelBundle::write(synthesizer,
                               {"torchscript", "MorvaneSynthesizer" + std::to_string(bucket),
                                MLModelDescription({feature("z_p", T::float32, {1, channels, bucket}),
                                                    feature("y_mask", T::float32, {1, 1, bucket})},
                                                   {feature("audio", T::float32, {1, bucket * 256})})});
            TorchScript::writeModule(synthesizer / "model.pt", synthesizerSource, {});
        }
    }

    static constexpr const char* encoderSource = R"(
def forward(self, tokens: Tensor, x_mask: Tensor):
    m = tokens.float().view(1, 1, 512) + self.rows
    return {"m_p": m, "logs_p": torch.zeros_like(m), "logw": torch.ones(1, 1, 512) * self.logw}
)";

    static constexpr const char* synthesizerSource = R"(
def forward(self, z_p: Tensor, y_mask: Tensor):
    b = y_mask.size(2)
    mask = y_mask.view(b, 1).expand(b, 256).reshape(1, b * 256)
    latent = z_p[0, 0].view(b, 1).expand(b, 256).reshape(1, b * 256)
    j = torch.arange(b * 256).float().view(1, b * 256)
    return {"audio": 0.5 * torch.sin(j * 0.05235987755982988) * mask + 0.001 * latent}
)";
};

}  // namespace teglo::testing
