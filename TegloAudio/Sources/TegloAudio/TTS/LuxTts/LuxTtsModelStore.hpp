#pragma once
// LuxTTS's files and models. The downloader makes sure a variant's files are in the model cache,
// fetching the repository from the model hub when one is missing; the store loads the text
// encoder, the flow-matching decoder and the token table once, and each vocoder on its first use.

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "DaxelCore/Support/FifoMutex.hpp"
#include "TegloAudio/Shared/AppLogger.hpp"
#include "TegloAudio/Shared/Download/DownloadTypes.hpp"
#include "TegloAudio/Shared/Download/ModelHub.hpp"
#include "TegloAudio/TTS/LuxTts/LuxTtsTokenizer.hpp"
#include "TegloPlatform/ModelRuntime/MLModel.hpp"

namespace teglo {

namespace LuxTtsResourceDownloader {
/// The local folder (base + "luxtts") once every file of the variant is there; base is
/// `directory`, else the synthesis cache root + "Models". A failed download throws
/// `LuxTtsError::downloadFailed`; a stop on the options' token throws its cancellation.
std::filesystem::path ensureModels(const std::optional<std::filesystem::path>& directory, const std::string& variant,
                                   const DownloadProgressHandler& progressHandler = {},
                                   const HubCallOptions& options = {});
}  // namespace LuxTtsResourceDownloader

class LuxTtsModelStore {
public:
    LuxTtsModelStore(std::optional<std::filesystem::path> directory, std::string variant,
                     std::optional<MLComputeUnits> computeUnitsOverride = std::nullopt);

    /// Makes the files present and loads the text encoder, decoder and tokenizer; returns at
    /// once when the text encoder is already loaded.
    void loadIfNeeded(const DownloadProgressHandler& progressHandler = {}, const HubCallOptions& options = {});

    std::shared_ptr<MLModel> textEncoder() const;
    std::shared_ptr<MLModel> fmDecoder() const;
    std::shared_ptr<const LuxTtsTokenizer> tokenizer() const;
    /// The vocoder kept under `bucket`, loaded on the first call: "Vocoder282" for 282, "Vocoder555"
    /// for any other number. Throws `notInitialized` before the files were ever found.
    std::shared_ptr<MLModel> vocoder(int64_t bucket);
    /// Releases every model and the tokenizer; the files and the folder found stay known.
    void unload();

private:
    std::shared_ptr<MLModel> loadModel(const std::filesystem::path& repoDir, const std::string& fileName,
                                       const MLModelConfiguration& config) const;

    AppLogger logger_;
    std::optional<std::filesystem::path> directory_;
    std::optional<MLComputeUnits> computeUnitsOverride_;
    std::string variant_;
    std::optional<std::filesystem::path> repoDirectory_;
    std::shared_ptr<MLModel> textEncoderModel_;
    std::shared_ptr<MLModel> fmDecoderModel_;
    std::map<int64_t, std::shared_ptr<MLModel>> vocoderModels_;
    std::shared_ptr<const LuxTtsTokenizer> loadedTokenizer_;
    mutable daxel::FifoMutex mutex_;
};

}  // namespace teglo
