#pragma once
// The synthetic NeuTTS-2E set of SyntheticNeuTts.hpp as TorchScript networks run through
// libtorch, with the same arithmetic: the prefill leads with the speech token of the prompt
// length P and keeps P at the start of its key cache, the stateful decode reads it back from
// "kv_k_0", follows the code chain c → 7c + 3 with code 5 second and gives the end token from the
// sixtieth draw on, handing its caches back unchanged; the codec gives 480 samples a code of
// (code mod 64) / 64. Only programs that link the TorchScript backend include this.

#include <filesystem>
#include <string>

#include "Support/SyntheticNeuTts.hpp"
#include "Support/TorchScriptBundles.hpp"
#include "TegloAudio/ModelNames.hpp"
#include "TegloAudio/TTS/Shared/SpeechTokenModelContracts.hpp"

namespace teglo::testing {

struct TorchScriptNeuTts {
    /// Writes the three TorchScript bundles, the tokenizer and the voice references into `repoDir`.
    static void writeRepository(const std::filesystem::path& repoDir) {
        namespace Contracts = SpeechTokenModelContracts;
        const auto write = [&](const char* file, const MLModelDescription& description, const std::string& source) {
            writeTorchScriptBundle(repoDir, file, description, source);
        };
        const int64_t v = SyntheticNeuTts::vocabulary;
        write(ModelNames::NeuTts::prefillFile, Contracts::neuTtsPrefill(v), prefillSource());
        write(ModelNames::NeuTts::decodeFile, Contracts::neuTtsDecode(v), decodeSource());
        write(ModelNames::NeuTts::codecFile, Contracts::neuTtsCodec(-1), codecSource);
        SyntheticNeuTts::writeAuxFiles(repoDir);
    }

    static std::string prefillSource() {
        return R"(
def forward(self, input_ids: Tensor, input_len: Tensor):
    p = int(input_len[0])
    logits = torch.zeros([1, )" + std::to_string(SyntheticNeuTts::vocabulary) + R"(])
    logits[0, 300 + p % 65536] = 80.0
    logits[0, 305] = 60.0
    kv = torch.zeros([28, 1048576])
    kv[0, 0] = float(p)
    return {"logits_last": logits, "kv_k": kv, "kv_v": kv}
)";
    }

    static std::string decodeSource() {
        const auto state = cacheStateSource(28);
        return "\ndef forward(self, input_ids: Tensor, cur_len: Tensor" + state.arguments + R"():
    p = int(kv_k_0.view(-1)[0])
    pos = int(cur_len[0])
    fed = int(input_ids.view(-1)[0])
    nxt = 300 + ((fed - 300) * 7 + 3 + 65536) % 65536
    if pos - p + 1 >= 60:
        nxt = 273
    logits = torch.zeros([1, 1, )" + std::to_string(SyntheticNeuTts::vocabulary) + R"(])
    logits[0, 0, nxt] = 80.0
    logits[0, 0, 305] = 60.0
    out = {"logits": logits}
)" + state.handBack + "    return out\n";
    }

    static constexpr const char* codecSource = R"(
def forward(self, codes: Tensor) -> Tensor:
    n = codes.size(1)
    index = torch.div(torch.arange(n * 480), 480, rounding_mode="floor")
    audio = torch.remainder(codes[0, index], 64).float() / 64.0
    return audio.reshape([1, n * 480])
)";
};

}  // namespace teglo::testing
