#pragma once
// The synthetic PocketTTS pack of PocketTtsPacks.hpp as TorchScript networks run through libtorch,
// with the same feature names, shapes and arithmetic: the gpu chain (conditioner, flow model,
// fused flow decoder, Mimi decoder), the two-function state model, and the Mimi encoder. The
// flow models signal the end of speech at every step. Only programs that link the TorchScript
// backend include this.

#include <filesystem>
#include <string>

#include "Support/ModelBundles.hpp"
#include "Support/PocketTtsPacks.hpp"
#include "TegloPlatform/ModelRuntime/ModelBundle.hpp"
#include "TegloTorchScript/TorchScriptBackend.hpp"

namespace teglo::testing {

struct TorchScriptPocketTts {
    /// Writes the models of `placement` ("gpu" or "ane-state") for `layers` layers, the constants
    /// and the pack's own Mimi encoder into `languageRoot`, and the shared encoder two folders up
    /// (the repository root).
    static void write(const std::filesystem::path& languageRoot, int layers, const std::string& placement) {
        namespace fs = std::filesystem;
        using Pack = SyntheticPocketPack;
        Pack::writeConstants(languageRoot);
        const auto module = [](const fs::path& bundle, const std::string& name, const MLModelDescription& d,
                               const std::string& source) {
            fs::remove_all(bundle);
            ModelBundle::write(bundle, {"torchscript", name, d});
            TorchScript::writeModule(bundle / "model.pt", source, {});
        };
        module(languageRoot / "mimi_decoder.mlmodelc", "mimi_decoder", Pack::mimiDecoder(), mimiSource);
        module(languageRoot / "mimi_encoderv3.mlmodelc", "mimi_encoder", Pack::encoder(), encoderSource);
        module(languageRoot.parent_path().parent_path() / "mimi_encoderv2.mlmodelc", "mimi_encoder", Pack::encoder(), encoderSource);
        if (placement == "ane-state") {
            const auto bundle = languageRoot / "pocket_state.mlmodelc";
            fs::remove_all(bundle);
            const auto generate = Pack::stateGenerate(layers);
            ModelBundle::write(bundle, {"torchscript", "pocket_state", generate,
                                        {{"prefill", "pocket_state", Pack::statePrefill(layers)},
                                         {"generate", "pocket_state", generate}}});
            TorchScript::writeModule(bundle / "model.pt", stateSource(layers), {});
            return;
        }
        module(languageRoot / "cond_prefill.mlmodelc", "cond_prefill", Pack::conditioner(layers), conditionerSource(layers));
        module(languageRoot / "flowlm_step.mlmodelc", "flowlm_step", Pack::flowLM(layers), flowSource(layers));
        module(languageRoot / "flow_decoder_fused.mlmodelc", "flow_decoder", Pack::flowDecoder(), decoderSource);
    }

    /// ", cache0: Tensor, position0: Tensor, ..." and the returned caches with counters moved by `by`.
    static std::string layerArguments(int layers) {
        std::string out;
        for (int i = 0; i < layers; ++i) out += ", cache" + std::to_string(i) + ": Tensor, position" + std::to_string(i) + ": Tensor";
        return out;
    }
    static std::string layerResults(int layers, const std::string& by) {
        std::string out;
        for (int i = 0; i < layers; ++i) {
            const auto n = std::to_string(i);
            out += std::string(i > 0 ? ", " : "") + "\"new_cache_" + std::to_string(2 * i + 1) + "\": cache" + n + ", \"var_" +
                   std::to_string(2 * i + 2) + "\": position" + n + " + " + by;
        }
        return out;
    }
    static std::string conditionerSource(int layers) {
        return "\ndef forward(self, conditioning: Tensor, valid_len: Tensor" + layerArguments(layers) + "):\n    return {" +
               layerResults(layers, "valid_len") + "}\n";
    }
    static std::string flowSource(int layers) {
        return "\ndef forward(self, sequence: Tensor, bos_emb: Tensor" + layerArguments(layers) + "):\n    return {" +
               layerResults(layers, "1.0") +
               ", \"transformer_out\": torch.zeros([1, 1, 1024]), \"eos_logit\": torch.zeros([1, 1, 1])}\n";
    }
    static std::string stateSource(int layers) {
        std::string arguments, kept;
        for (int i = 0; i < layers; ++i) {
            const auto n = std::to_string(i);
            arguments += ", k_cache" + n + ": Tensor, v_cache" + n + ": Tensor";
            kept += ", \"v_cache" + n + "\": v_cache" + n + (i > 0 ? ", \"k_cache" + n + "\": k_cache" + n : std::string());
        }
        return "\ndef prefill(self, conditioning: Tensor, valid_len: Tensor, position: Tensor" + arguments +
               "):\n"
               "    p = int(position.item())\n"
               "    n = int(valid_len.item())\n"
               "    keys = k_cache0.clone().view(-1)\n"
               "    for r in range(n):\n"
               "        keys[(p + r) * 1024] = conditioning[0, r, 0].to(keys.dtype)\n"
               "    return {\"new_position\": position + valid_len, \"k_cache0\": keys.view(1, 512, 16, 64)" + kept + "}\n"
               "\ndef generate(self, sequence: Tensor, latent_init: Tensor, position: Tensor" + arguments +
               "):\n"
               "    p = int(position.item())\n"
               "    shift = torch.zeros([1])\n"
               "    if p > 0:\n"
               "        shift = k_cache0.view(-1)[(p - 1) * 1024].float().view(1)\n"
               "    return {\"latent_final\": latent_init + shift, \"is_eos\": torch.zeros([1]), \"k_cache0\": k_cache0" + kept +
               "}\n";
    }

    static constexpr const char* decoderSource = R"(
def forward(self, transformer_out: Tensor, latent_init: Tensor):
    return {"latent_final": latent_init + transformer_out[:, 0:1]}
)";

    static constexpr const char* mimiSource = R"(
def forward(self, latent: Tensor, upsample_partial: Tensor):
    audio = latent.repeat([1, 60]).view(1, 1, 1920) * 0.5 + upsample_partial[0, 0, 0] * 0.001
    following = upsample_partial.clone()
    following[0, 0, 0] = upsample_partial[0, 0, 0] + 1.0
    return {"audio": audio, "upsample_partial": following}
)";

    static constexpr const char* encoderSource = R"(
def forward(self, audio: Tensor):
    means = audio.view(125, 1920).mean(1).view(1, 125, 1)
    ramp = torch.arange(1024).float().view(1, 1, 1024) / 1024.0
    return {"conditioning": means + ramp}
)";
};

}  // namespace teglo::testing
