#pragma once
// The synthetic CTC spotter pair of SyntheticCtcModels.hpp as TorchScript networks run through
// libtorch: the mel network keeps each 80 ms frame's mean square, the encoder's CTC head raises
// the voiced token on frames that reach the level and the blank elsewhere. Only programs that
// link the TorchScript backend include this.

#include <filesystem>
#include <memory>
#include <string>

#include "Support/ModelBundles.hpp"
#include "Support/SyntheticCtcModels.hpp"
#include "TegloPlatform/ModelRuntime/ModelBundle.hpp"
#include "TegloTorchScript/TorchScriptBackend.hpp"

namespace teglo::testing {

struct TorchScriptCtc {
    /// Writes both bundles, "vocab.json" and "tokenizer.json" into `folder`. A head wider than
    /// the vocabulary's 17 classes gives the blank and the voiced token the same ids.
    static void writeFolder(const std::filesystem::path& folder, float level = 0.02f, int classes = SyntheticCtcModels::classes) {
        using S = SyntheticCtcModels;
        auto threshold = makeArray({1}, MLMultiArrayDataType::float32, {double(level) * level});
        auto voicedRow = MLMultiArray::make({classes}, MLMultiArrayDataType::float32);
        auto silentRow = MLMultiArray::make({classes}, MLMultiArrayDataType::float32);
        for (int v = 0; v < classes; ++v) {
            (*voicedRow)[v] = v == S::voicedToken ? S::logitLead : 0.0f;
            (*silentRow)[v] = v == S::blankId ? S::logitLead : 0.0f;
        }
        SyntheticCtcLayout layout;
        layout.classes = classes;
        const auto mel = folder / "MelSpectrogram.mlmodelc";
        const auto encoder = folder / "AudioEncoder.mlmodelc";
        std::filesystem::remove_all(mel);
        std::filesystem::remove_all(encoder);
        ModelBundle::write(mel, {"torchscript", "MelSpectrogram", S::melDescription(layout)});
        TorchScript::writeModule(mel / "model.pt", melSource, {});
        ModelBundle::write(encoder, {"torchscript", "AudioEncoder", S::encoderDescription(layout)});
        TorchScript::writeModule(encoder / "model.pt", encoderSource,
                                 {{"threshold", threshold}, {"voiced_row", voicedRow}, {"silent_row", silentRow}});
        S::writeVocabularyFiles(folder);
    }

    static constexpr const char* melSource = R"(
def forward(self, audio: Tensor, audio_length: Tensor):
    padded = torch.cat([audio.view(-1), torch.zeros([640])])
    energy = (padded * padded).view(188, 1280).mean(1)
    return {"melspectrogram_features": energy.view(1, 1, 188), "mel_length": (audio_length + 1279) // 1280}
)";

    static constexpr const char* encoderSource = R"(
def forward(self, melspectrogram_features: Tensor, mel_length: Tensor, input_1: Tensor):
    voiced = torch.ge(melspectrogram_features.view(-1, 1), self.threshold).float()
    logits = voiced * self.voiced_row.view(1, -1) + (1.0 - voiced) * self.silent_row.view(1, -1)
    return {"ctc_head_raw_output": logits.view(1, 188, -1)}
)";
};

}  // namespace teglo::testing
