#pragma once
// The loaded asset set of Chatterbox Nano: prefill and decode, the flow and vocoder of one
// output capacity, the byte-level tokenizer, the embedding tables, the default voice and the
// repository folder. Both capacities share the folder "chatterbox-nano": loading the other
// capacity later fetches only its flow and vocoder.

#include <filesystem>
#include <memory>
#include <optional>

#include "TegloAudio/Shared/Download/DownloadTypes.hpp"
#include "TegloAudio/Shared/Download/ModelHub.hpp"
#include "TegloAudio/TTS/Chatterbox/Assets/ChatterboxTables.hpp"
#include "TegloAudio/TTS/ChatterboxNano/ChatterboxNanoTokenizer.hpp"
#include "TegloAudio/TTS/SynthesisModelOptions.hpp"
#include "TegloPlatform/ModelRuntime/MLModel.hpp"

namespace teglo {

struct ChatterboxNanoModels {
    std::shared_ptr<MLModel> prefill;
    std::shared_ptr<MLModel> decode;
    std::shared_ptr<MLModel> flow;
    std::shared_ptr<MLModel> vocoder;
    ChatterboxNanoOutputCapacity capacity = ChatterboxNanoOutputCapacity::standard;
    std::shared_ptr<const ChatterboxNanoTokenizer> tokenizer;
    /// Immutable once loaded; shared by every request instead of copied.
    std::shared_ptr<const ChatterboxTables::Nano> tables;
    std::shared_ptr<const ChatterboxTables::Voice> voice;
    std::filesystem::path repoDir;

    /// `directory` is the base folder (the repository folder "chatterbox-nano" is made inside
    /// it); none selects the synthesis cache root + "Models". `progressHandler` reaches the hub
    /// download only; `options` carries the call's stop token and scheduler.
    static ChatterboxNanoModels load(const std::optional<std::filesystem::path>& directory,
                                     ChatterboxNanoOutputCapacity capacity, const DownloadProgressHandler& progressHandler = {},
                                     const HubCallOptions& options = {});
};

}  // namespace teglo
