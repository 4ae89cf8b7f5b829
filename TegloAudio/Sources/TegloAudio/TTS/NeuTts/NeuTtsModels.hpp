#pragma once
// The loaded asset set of the NeuTTS-2E engine: prefill, decode and codec models, the tokenizer
// and the repository folder they came from, where the voice references live too. The loader
// finds them in the synthesis model cache or fetches the repository from the model hub, and
// fetches any voice reference still missing on its own.

#include <filesystem>
#include <memory>
#include <optional>

#include "TegloAudio/Shared/Download/DownloadTypes.hpp"
#include "TegloAudio/Shared/Download/ModelHub.hpp"
#include "TegloAudio/TTS/NeuTts/Tokenizer/NeuTtsBpeTokenizer.hpp"
#include "TegloPlatform/ModelRuntime/MLModel.hpp"

namespace teglo {

struct NeuTtsModels {
    std::shared_ptr<MLModel> prefill;
    std::shared_ptr<MLModel> decode;
    std::shared_ptr<MLModel> codec;
    std::shared_ptr<const NeuTtsBpeTokenizer> tokenizer;
    std::filesystem::path repoDir;

    /// `directory` is the cache root (the repository folder "neutts-2e" is inside it); none
    /// selects the synthesis cache root + "Models". `progressHandler` reaches the hub download
    /// only; `options` carries the call's stop token and scheduler.
    static NeuTtsModels load(const std::optional<std::filesystem::path>& directory = std::nullopt,
                             const DownloadProgressHandler& progressHandler = {}, const HubCallOptions& options = {});
};

}  // namespace teglo
