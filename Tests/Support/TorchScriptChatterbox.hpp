#pragma once
// The synthetic Chatterbox set of SyntheticChatterbox.hpp as TorchScript networks run through
// libtorch, with the same arithmetic: the prefill counts the text positions by the position
// marker and keeps L, C and T at the start of its key cache, the stateful decode reads them back
// from "kv_k_0" and gives its caches back unchanged, the flow and vocoder carry tokens, noise and
// phase into the mel and the samples. Only programs that link the TorchScript backend include this.

#include <filesystem>
#include <string>

#include "Support/SyntheticChatterbox.hpp"
#include "Support/TorchScriptBundles.hpp"
#include "TegloAudio/ModelNames.hpp"
#include "TegloAudio/TTS/Shared/SpeechTokenModelContracts.hpp"

namespace teglo::testing {

struct TorchScriptChatterbox {
    /// Writes the four TorchScript bundles and the tables, voice and tokenizer into `repoDir`.
    static void writeRepository(const std::filesystem::path& repoDir) {
        namespace Contracts = SpeechTokenModelContracts;
        const auto write = [&](const char* file, const MLModelDescription& description, const std::string& source) {
            writeTorchScriptBundle(repoDir, file, description, source);
        };
        write(ModelNames::Chatterbox::prefillFile, Contracts::chatterboxPrefill(), prefillSource);
        write(ModelNames::Chatterbox::decodeFile, Contracts::chatterboxDecode(), decodeSource());
        write(ModelNames::Chatterbox::flowFile, Contracts::chatterboxFlow(), flowSource);
        write(ModelNames::Chatterbox::vocoderFile, Contracts::chatterboxVocoder(), vocoderSource);
        SyntheticChatterbox().writeAuxFiles(repoDir);
    }

    static constexpr const char* prefillSource = R"(
def forward(self, inputs_embeds: Tensor, input_len: Tensor):
    l = int(input_len[0])
    t = int((inputs_embeds[1, :, 4] == 1.0).sum())
    c = l - t - 2
    logits = torch.zeros([2, 1, 8194])
    logits[0, 0, 100 + l] = 50.0
    align = torch.zeros([3, 2, 1024])
    align[:, :, c] = 1.0
    kv = torch.zeros([30, 2, 16, 1024, 64]).half()
    flat = kv.view(-1)
    flat[0] = float(l)
    flat[1] = float(c)
    flat[2] = float(t)
    return {"logits": logits, "align_attn": align, "kv_k": kv, "kv_v": kv}
)";

    static std::string decodeSource() {
        const auto state = cacheStateSource(30);
        return "\ndef forward(self, inputs_embeds: Tensor, cur_len: Tensor" + state.arguments + R"():
    header = kv_k_0.view(-1)
    l = int(header[0])
    c = int(header[1])
    t = int(header[2])
    s = int(cur_len[0]) - l
    fed = int(torch.round(inputs_embeds[0, 0, 0] + 64.0 * inputs_embeds[0, 0, 3]))
    nxt = 6562
    if s < t - 4:
        nxt = (fed * 7 + 3) % 6561
    logits = torch.zeros([2, 1, 8194])
    logits[0, 0, nxt] = 50.0
    align = torch.zeros([3, 1, 1024])
    if s + 1 <= t - 3:
        align[:, 0, c + s + 1] = 1.0
    else:
        align[:, 0, c + max(t - 3, 0)] = 0.001
    out = {"logits": logits, "align_attn": align}
)" + state.handBack + "    return out\n";
    }

    static constexpr const char* flowSource = R"(
def forward(self, tokens: Tensor, token_len: Tensor, prompt_len: Tensor, prompt_feat: Tensor, embedding: Tensor, z: Tensor) -> Tensor:
    n = int(token_len[0])
    mel = torch.zeros([1, 80, 1000])
    index = torch.div(torch.arange(2 * n), 2, rounding_mode="floor")
    carried = torch.remainder(tokens[0, index], 100).float() / 100.0
    mel[0, :, :2 * n] = z[0, :, :2 * n] * 0.01 + carried
    return mel
)";

    static constexpr const char* vocoderSource = R"(
def forward(self, mel: Tensor, phase_vec: Tensor, noise: Tensor) -> Tensor:
    index = torch.div(torch.arange(480000), 480, rounding_mode="floor")
    audio = mel[0, 0, index] + 0.001 * noise[0, 0, :] + 0.0001 * phase_vec[0, 1, 0]
    return audio.reshape([1, 480000])
)";
};

}  // namespace teglo::testing
