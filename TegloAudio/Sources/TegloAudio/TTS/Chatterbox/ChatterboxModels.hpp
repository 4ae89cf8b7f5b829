#pragma once
// The loaded asset set of the multilingual Chatterbox engine: four models, the tokenizer, the
// embedding tables and the default voice, with the repository folder they came from. The loader
// finds them in the synthesis model cache or fetches them from the model hub, and fetches the
// tables, voice and tokenizer once more when they fail to load.

#include <filesystem>
#include <memory>
#include <optional>

#include "TegloAudio/Shared/Download/DownloadTypes.hpp"
#include "TegloAudio/Shared/Download/ModelHub.hpp"
#include "TegloAudio/TTS/Chatterbox/Assets/ChatterboxTables.hpp"
#include "TegloAudio/TTS/Chatterbox/Tokenizer/ChatterboxTokenizer.hpp"
#include "TegloPlatform/ModelRuntime/MLModel.hpp"

namespace teglo {

struct ChatterboxModels {
    std::shared_ptr<MLModel> prefill;
    std::shared_ptr<MLModel> decode;
    std::shared_ptr<MLModel> flow;
    std::shared_ptr<MLModel> vocoder;
    std::shared_ptr<const ChatterboxTokenizer> tokenizer;
    /// Immutable once loaded; shared by every request instead of copied.
    std::shared_ptr<const ChatterboxTables> tables;
    std::shared_ptr<const ChatterboxTables::Voice> voice;
    std::filesystem::path repoDir;

    /// `directory` is the base folder (the repository folder "chatterbox-multilingual" is made
    /// inside it); none selects the synthesis cache root + "Models". `progressHandler` reaches
    /// the hub download only. `options` carries the call's stop token and scheduler.
    static ChatterboxModels load(const std::optional<std::filesystem::path>& directory = std::nullopt,
                                 const DownloadProgressHandler& progressHandler = {}, const HubCallOptions& options = {});
};

}  // namespace teglo
