#pragma once
// The synthetic Sortformer (Support/SyntheticSortformer.hpp) as a TorchScript module: the same
// feature names and shapes, each mel group's level as embedding component 0, and every packed
// frame predicted from its level by the same two thresholds. The offline stand-in
// (Support/SyntheticOfflineSortformer.hpp) likewise, without its slot permutations.

#include <filesystem>
#include <string>

#include "Support/SyntheticOfflineSortformer.hpp"
#include "Support/SyntheticSortformer.hpp"
#include "TegloPlatform/ModelRuntime/ModelBundle.hpp"
#include "TegloTorchScript/TorchScriptBackend.hpp"

namespace teglo::testing {

/// `source` with its SILENCE and SPLIT placeholders replaced by the thresholds.
inline std::string withThresholds(std::string source, float silence, float split) {
    const auto put = [&](const std::string& name, float value) {
        source.replace(source.find(name), name.size(), std::to_string(value));
    };
    put("SILENCE", silence);
    put("SPLIT", split);
    return source;
}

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
    TorchScript::writeModule(bundle / std::string(ModelBundle::torchScriptFileName),
                             withThresholds(source, options.silence, options.split), {});
}

/// Writes the offline stand-in's TorchScript bundle at `bundle` (installing the backend).
inline void writeTorchScriptOfflineSortformer(const std::filesystem::path& bundle,
                                              const SyntheticOfflineSortformerOptions& options) {
    TorchScript::install();
    ModelBundle::write(bundle, {std::string(ModelBundle::torchScriptBackend), "OfflineSortformer",
                                SyntheticOfflineSortformer::description(options)});
    const std::string source = R"(
def forward(self, mel: Tensor, mel_length: Tensor):
    valid = int(mel_length[0])
    mask = (torch.arange(3072) < valid).float()
    sums = (mel[0].sum(0) * mask).reshape(384, 8).sum(1)
    counts = mask.reshape(384, 8).sum(1)
    live = (counts > 0.0).float()
    level = sums / (counts.clamp(min=1.0) * 128.0)
    speaking = (level >= SILENCE).float()
    loud = (level >= SPLIT).float()
    preds = torch.full([384, 4], 0.02)
    preds[:, 0] = 0.02 + 0.88 * speaking * (1.0 - loud)
    preds[:, 1] = 0.02 + 0.88 * speaking * loud
    preds = preds * live.unsqueeze(1)
    return {"speaker_preds": preds.unsqueeze(0)}
)";
    TorchScript::writeModule(bundle / std::string(ModelBundle::torchScriptFileName),
                             withThresholds(source, options.silence, options.split), {});
}

}  // namespace teglo::testing
