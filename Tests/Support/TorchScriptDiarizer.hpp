#pragma once
// The chunked diarizer's two networks as small TorchScript stand-ins with known answers.
// Segmentation: each 270-sample frame's mean absolute amplitude picks a powerset class by band
// (below 0.05 silence, then one band each for slots 0, 1 and 2, and from 0.35 slots 0 and 1 at
// once), 589 frames per 160000-sample chunk. Embedding: the masked frames' mean amplitude picks
// one of three unit vectors (axis 0, 1 or 2 of 256); an empty mask gives zeros.

#include <filesystem>

#include "Support/ModelBundles.hpp"
#include "TegloAudio/Diarizer/DiarizerModels.hpp"
#include "TegloPlatform/ModelRuntime/ModelBundle.hpp"
#include "TegloTorchScript/TorchScriptBackend.hpp"

namespace teglo::testing {

inline constexpr int64_t kTorchDiarizerFrames = 589;

/// Writes "pyannote_segmentation.mlmodelc" and "wespeaker_v2.mlmodelc" into `folder`.
inline void writeTorchScriptDiarizerBundles(const std::filesystem::path& folder) {
    using DT = MLMultiArrayDataType;
    const auto segmentation = folder / "pyannote_segmentation.mlmodelc";
    const MLModelDescription segmentationDescription{{feature("audio", DT::float32, {1, 1, 160000})},
                                                     {feature("segments", DT::float32, {1, kTorchDiarizerFrames, 7})}};
    ModelBundle::write(segmentation, {std::string(ModelBundle::torchScriptBackend), "pyannote_segmentation",
                                      segmentationDescription});
    TorchScript::writeModule(segmentation / std::string(ModelBundle::torchScriptFileName), R"(
def forward(self, audio: Tensor):
    level = audio.reshape(-1)[0:159030].reshape(589, 270).abs().mean(1)
    band = (level >= 0.05).long() + (level >= 0.15).long() + (level >= 0.25).long() + (level >= 0.35).long()
    return {"segments": (band.unsqueeze(1) == torch.arange(7).unsqueeze(0)).float().unsqueeze(0)}
)",
                             {});
    const auto embedding = folder / "wespeaker_v2.mlmodelc";
    const MLModelDescription embeddingDescription{
        {feature("waveform", DT::float32, {3, 160000}), feature("mask", DT::float32, {3, kTorchDiarizerFrames})},
        {feature("embedding", DT::float32, {3, 256})}};
    ModelBundle::write(embedding, {std::string(ModelBundle::torchScriptBackend), "wespeaker_v2", embeddingDescription});
    TorchScript::writeModule(embedding / std::string(ModelBundle::torchScriptFileName), R"(
def forward(self, waveform: Tensor, mask: Tensor):
    frames = waveform[:, 0:159030].reshape(3, 589, 270).abs().mean(2)
    weights = mask.sum(1)
    level = (frames * mask).sum(1) / weights.clamp(min=1e-9)
    band = (level >= 0.05).long() + (level >= 0.15).long() + (level >= 0.25).long() + (level >= 0.35).long()
    band = band * (weights > 0).long() * (band < 4).long()
    axes = (band.unsqueeze(1) == torch.arange(256).unsqueeze(0) + 1).float()
    return {"embedding": axes}
)",
                             {});
}

/// The whole-file diarizer's four networks, in the same spirit, on its grid of 589 frames per
/// 160000-sample window: a frame's level is the absolute value of the sample at its centre.
/// Segmentation ("audio" [n, 1, 160000] -> "segments" [n, 589, 7]): below 0.05 silence, then the
/// powerset classes of local speakers 0, 1 and 2 for the bands from 0.05, 0.15 and 0.25. Filter
/// bank ("audio" [1, 1, 160000] -> "fbank_features" [1, 1, 589]): each frame's level, kept
/// rank 3 so that it is not recentred. Embedding: the weighted mean level's band as a unit vector
/// (axis 0, 1 or 2 of 256; zeros for silence or no weight). PLDA: rho = 10 × the first 128 values.
inline void writeTorchScriptOfflineDiarizerBundles(const std::filesystem::path& folder) {
    using DT = MLMultiArrayDataType;
    auto centres = MLMultiArray::make({kTorchDiarizerFrames}, DT::float32);
    for (int64_t f = 0; f < kTorchDiarizerFrames; ++f) (*centres)[f] = static_cast<double>((2 * f + 1) * 160000 / (2 * kTorchDiarizerFrames));
    const auto write = [&](const char* bundle, const MLModelDescription& description, const char* source,
                           const std::vector<std::pair<std::string, std::shared_ptr<MLMultiArray>>>& parameters) {
        const auto path = folder / bundle;
        ModelBundle::write(path, {std::string(ModelBundle::torchScriptBackend), bundle, description});
        TorchScript::writeModule(path / std::string(ModelBundle::torchScriptFileName), source, parameters);
    };
    write("Segmentation.mlmodelc",
          {{feature("audio", DT::float32, {-1, 1, 160000})}, {feature("segments", DT::float32, {-1, kTorchDiarizerFrames, 7})}}, R"(
def forward(self, audio: Tensor):
    level = audio.reshape(audio.shape[0], 160000).index_select(1, self.centres.long()).abs()
    band = (level >= 0.05).long() + (level >= 0.15).long() + (level >= 0.25).long()
    return {"segments": (band.unsqueeze(2) == torch.arange(7).reshape(1, 1, 7)).float() * 10.0}
)",
          {{"centres", centres}});
    write("FBank.mlmodelc",
          {{feature("audio", DT::float32, {1, 1, 160000})}, {feature("fbank_features", DT::float32, {1, 1, kTorchDiarizerFrames})}}, R"(
def forward(self, audio: Tensor):
    return {"fbank_features": audio.reshape(160000).index_select(0, self.centres.long()).abs().reshape(1, 1, 589)}
)",
          {{"centres", centres}});
    write("Embedding.mlmodelc",
          {{feature("fbank_features", DT::float32, {1, 1, kTorchDiarizerFrames}), feature("weights", DT::float32, {1, kTorchDiarizerFrames})},
           {feature("embedding", DT::float32, {1, 256})}},
          R"(
def forward(self, fbank_features: Tensor, weights: Tensor):
    levels = fbank_features.reshape(589)
    w = weights.reshape(589)
    total = w.sum()
    level = (levels * w).sum() / total.clamp(min=1e-9)
    band = (level >= 0.05).long() + (level >= 0.15).long() + (level >= 0.25).long()
    band = band * (total > 0).long()
    return {"embedding": (torch.arange(256) + 1 == band).float().unsqueeze(0)}
)",
          {});
    write("PldaRho.mlmodelc", {{feature("embeddings", DT::float32, {-1, 256})}, {feature("rho", DT::float32, {-1, 128})}}, R"(
def forward(self, embeddings: Tensor):
    return {"rho": embeddings[:, 0:128] * 10.0}
)",
          {});
}

/// Both stand-ins loaded on the TorchScript backend (installed on the way).
inline DiarizerModels loadTorchScriptDiarizer(const std::filesystem::path& folder) {
    TorchScript::install();
    writeTorchScriptDiarizerBundles(folder);
    return DiarizerModels::load(folder / "pyannote_segmentation.mlmodelc", folder / "wespeaker_v2.mlmodelc");
}

}  // namespace teglo::testing
