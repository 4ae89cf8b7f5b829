#pragma once
// The spelling pair of SyntheticMultilingualG2P.hpp as TorchScript networks run through libtorch:
// the encoder hands its byte ids on as floats (masked by "attention_mask"); the decoder raises at
// position i the id of encoder position 7 + i while that lies inside "encoder_attention_mask",
// else the end token. Only programs that link the TorchScript backend include this.

#include <filesystem>

#include "Support/ModelBundles.hpp"
#include "Support/SyntheticMultilingualG2P.hpp"
#include "TegloPlatform/ModelRuntime/ModelBundle.hpp"
#include "TegloTorchScript/TorchScriptBackend.hpp"

namespace teglo::testing {

struct TorchScriptMultilingualG2P {
    static void writeFolder(const std::filesystem::path& folder) {
        std::filesystem::create_directories(folder);
        const auto encoder = folder / "MultilingualG2PEncoder.mlmodelc";
        const auto decoder = folder / "MultilingualG2PDecoder.mlmodelc";
        std::filesystem::remove_all(encoder);
        std::filesystem::remove_all(decoder);
        ModelBundle::write(encoder, {"torchscript", "MultilingualG2PEncoder", SyntheticMultilingualG2P::encoderDescription()});
        TorchScript::writeModule(encoder / "model.pt", encoderSource, {});
        ModelBundle::write(decoder, {"torchscript", "MultilingualG2PDecoder", SyntheticMultilingualG2P::decoderDescription()});
        TorchScript::writeModule(decoder / "model.pt", decoderSource, {});
    }

    static constexpr const char* encoderSource = R"(
def forward(self, input_ids: Tensor, attention_mask: Tensor):
    return {"last_hidden_state": input_ids.float() * attention_mask.float()}
)";

    static constexpr const char* decoderSource = R"(
def forward(self, decoder_input_ids: Tensor, encoder_hidden_states: Tensor, encoder_attention_mask: Tensor):
    t = decoder_input_ids.size(1)
    length = int(encoder_attention_mask.sum())
    states = encoder_hidden_states.view(-1).long()
    at = torch.arange(t) + 7
    safe = torch.clamp(at, 0, states.size(0) - 1)
    chosen = torch.where(at < length, states.index_select(0, safe), torch.ones_like(at))
    hot = (torch.arange(300).view(1, 300) == chosen.view(t, 1)).float()
    return {"logits": hot.view(1, t, 300)}
)";
};

}  // namespace teglo::testing
