#pragma once
// The synthetic Sortformer (Support/SyntheticSortformer.hpp) as a TorchScript module: the same
// feature names and shapes, each mel group's level as embedding component 0, and every packed
// frame predicted from its level by the same two thresholds.

#include <filesystem>
#include <string>

#include "Support/SyntheticSortformer.hpp"
#include "TegloPlatform/ModelRuntime/ModelBundle.hpp"
#include "TegloTorchScript/TorchScriptBackend.hpp"

namespace teglo::testing {

/// Writes the TorchScript bundle at `bundle` (installing the backend on the way).
inline void writeTorchScriptSortformer(const std::filesystem::path& bundle, const SyntheticSortformerOptions& options) {
    TorchScript::install();
    ModelBundle::write(bundle, {std::string(ModelBundle::torchScriptBackend), "Sortformer",
                                SyntheticSortformer::description(options)});
    const std::string source = R"(
def forward(self, chunk: Tensor, chunk_lengths: Tensor, spkcache: Tensor, spkcache_lengths: Tensor, fifo: Tensor, fifo_lengths: Tensor):
    valid = int(chunk_lengths[0])
    groups = (valid + 7) // 8
    mask = (torch.arange(112) < valid).float()
    sums = (chunk[0].sum(1) * mask).reshape(14, 8).sum(1)
    counts = mask.reshape(14, 8).sum(1).clamp(min=1.0)
    live = (torch.arange(14) < groups).float()
    level = sums / (counts * 128.0) * live - 100.0 * (1.0 - live)
    j = torch.arange(512).float()
    embs = 0.01 * torch.sin(0.1 * j.unsqueeze(0) * level.unsqueeze(1))
    embs[:, 0] = level
    embs = embs * live.unsqueeze(1)
    cached = int(spkcache_lengths[0])
    queued = int(fifo_lengths[0])
    levels = torch.cat([spkcache[0, :cached, 0], fifo[0, :queued, 0], level])
    speaking = (levels >= SILENCE).float()
    loud = (levels >= SPLIT).float()
    rows = torch.full([levels.size(0), 4], 0.02)
    rows[:, 0] = 0.02 + 0.88 * speaking * (1.0 - loud)
    rows[:, 1] = 0.02 + 0.88 * speaking * loud
    preds = torch.zeros([242, 4])
    n = min(242, levels.size(0))
    preds[:n] = rows[:n]
    return {"speaker_preds": preds.unsqueeze(0), "chunk_pre_encoder_embs": embs.unsqueeze(0), "chunk_pre_encoder_lengths": torch.tensor([groups]).int()}
)";
    std::string filled = source;
    const auto put = [&](const std::string& name, float value) {
        filled.replace(filled.find(name), name.size(), std::to_string(value));
    };
    put("SILENCE", options.silence);
    put("SPLIT", options.split);
    TorchScript::writeModule(bundle / std::string(ModelBundle::torchScriptFileName), filled, {});
}

}  // namespace teglo::testing
