#pragma once
// The synthetic Chatterbox Nano set of SyntheticChatterboxNano.hpp as TorchScript networks run
// through libtorch, with the same arithmetic: the prefill counts the text rows by their marker
// and keeps P and T at the start of its key cache, the stateful decode reads them back from
// "kv_k_0" and gives its caches back unchanged, the flow and vocoder of each capacity carry
// tokens, noise and phase into the mel and the samples. Only programs that link the TorchScript
// backend include this.

#include <filesystem>
#include <string>
#include <vector>

#include "Support/SyntheticChatterboxNano.hpp"
#include "Support/TorchScriptBundles.hpp"
#include "TegloAudio/ModelNames.hpp"
#include "TegloAudio/TTS/Shared/SpeechTokenModelContracts.hpp"

namespace teglo::testing {

struct TorchScriptChatterboxNano {
    using Capacity = ChatterboxNanoOutputCapacity;

    /// Writes the TorchScript bundles of `capacities` and the tables, voice and tokenizer into `repoDir`.
    static void writeRepository(const std::filesystem::path& repoDir,
                                const std::vector<Capacity>& capacities = {Capacity::standard, Capacity::extended}) {
        namespace Contracts = SpeechTokenModelContracts;
        namespace Names = ModelNames::ChatterboxNano;
        writeTorchScriptBundle(repoDir, Names::prefillFile, Contracts::nanoPrefill(), prefillSource);
        writeTorchScriptBundle(repoDir, Names::decodeFile, Contracts::nanoDecode(), decodeSource());
        for (const auto capacity : capacities) {
            const bool extended = capacity == Capacity::extended;
            const int64_t m = melFrameBucket(capacity);
            writeTorchScriptBundle(repoDir, extended ? Names::flowFileExtended : Names::flowFile,
                                   Contracts::nanoFlow(flowTokenBucket(capacity), m), flowSource(m));
            writeTorchScriptBundle(repoDir, extended ? Names::vocoderFileExtended : Names::vocoderFile,
                                   Contracts::nanoVocoder(m), vocoderSource(m));
        }
        SyntheticChatterboxNano().writeAuxFiles(repoDir);
    }

    static constexpr const char* prefillSource = R"(
def forward(self, inputs_embeds: Tensor, input_len: Tensor):
    p = int(input_len[0])
    t = int((inputs_embeds[0, :, 4] == 1.0).sum())
    logits = torch.zeros([1, 1, 6563])
    logits[0, 0, 100 + p] = 50.0
    kv = torch.zeros([12, 1179648]).half()
    kv[0, 0] = float(p)
    kv[0, 1] = float(t)
    return {"logits": logits, "kv_k": kv, "kv_v": kv}
)";

    static std::string decodeSource() {
        const auto state = cacheStateSource(12);
        return "\ndef forward(self, inputs_embeds: Tensor, cur_len: Tensor" + state.arguments + R"():
    header = kv_k_0.view(-1)
    p = int(header[0])
    t = int(header[1])
    s = int(cur_len[0]) - p
    fed = int(torch.round(inputs_embeds[0, 0, 0] + 64.0 * inputs_embeds[0, 0, 3]))
    nxt = 6562
    if s + 1 < 2 * t:
        nxt = (fed * 7 + 3) % 6561
    logits = torch.zeros([1, 1, 6563])
    logits[0, 0, nxt] = 50.0
    out = {"logits": logits}
)" + state.handBack + "    return out\n";
    }

    static std::string flowSource(int64_t m) {
        const std::string frames = std::to_string(m);
        return R"(
def forward(self, tokens: Tensor, token_len: Tensor, prompt_len: Tensor, prompt_feat: Tensor, embedding: Tensor, z: Tensor) -> Tensor:
    n = int(token_len[0])
    mel = torch.zeros([1, 80, )" + frames + R"(])
    index = torch.div(torch.arange(2 * n), 2, rounding_mode="floor")
    carried = torch.remainder(tokens[0, index], 100).float() / 100.0
    mel[0, :, :2 * n] = z[0, :, :2 * n] * 0.01 + carried
    return mel
)";
    }

    static std::string vocoderSource(int64_t m) {
        const std::string samples = std::to_string(m * 480);
        return R"(
def forward(self, mel: Tensor, phase_vec: Tensor, noise: Tensor) -> Tensor:
    index = torch.div(torch.arange()" + samples + R"(), 480, rounding_mode="floor")
    audio = mel[0, 0, index] + 0.001 * noise[0, 0, :] + 0.0001 * phase_vec[0, 1, 0]
    return audio.reshape([1, )" + samples + R"(])
)";
    }
};

}  // namespace teglo::testing
