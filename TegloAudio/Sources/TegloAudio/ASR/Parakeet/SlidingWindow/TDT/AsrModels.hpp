#pragma once
// The Parakeet model versions with their constants, file names and repositories, the loaded
// model set, its errors and the vocabulary file.

#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>

#include "TegloAudio/ModelNames.hpp"
#include "TegloAudio/Shared/Download/DownloadTypes.hpp"
#include "TegloPlatform/ModelRuntime/MLModel.hpp"
#include "TegloPlatform/ModelRuntime/MLModelConfiguration.hpp"

namespace daxel {
class JSONValue;
}

namespace teglo {

enum class AsrModelVersion { v2, v3, redux, ultra, vemrol2, tdtCtc110m, tdtJa };

bool isV3Family(AsrModelVersion version);
int decoderLayers(AsrModelVersion version);
int blankId(AsrModelVersion version);
int encoderHiddenSize(AsrModelVersion version);
bool hasFusedEncoder(AsrModelVersion version);
/// The repository the version's files come from.
Repo repo(AsrModelVersion version);

using Vocabulary = std::unordered_map<int, std::string>;

/// A vocabulary file's content: an array of pieces (id = position), or an object of pieces keyed
/// by optionally signed decimal ids (other keys skipped); none for any other shape.
std::optional<Vocabulary> vocabularyFromJSON(const daxel::JSONValue& json);

class AsrModelsError : public std::exception {
public:
    enum class Kind { modelNotFound, downloadFailed, loadingFailed, modelCompilationFailed };

    static AsrModelsError modelNotFound(std::string name, std::filesystem::path path);
    static AsrModelsError downloadFailed(std::string message) { return {Kind::downloadFailed, std::move(message)}; }
    static AsrModelsError loadingFailed(std::string message) { return {Kind::loadingFailed, std::move(message)}; }
    static AsrModelsError modelCompilationFailed(std::string message) {
        return {Kind::modelCompilationFailed, std::move(message)};
    }

    Kind kind() const { return kind_; }
    /// The message, or the model name of `modelNotFound`.
    const std::string& message() const { return message_; }
    const std::filesystem::path& path() const { return path_; }
    const char* what() const noexcept override { return description_.c_str(); }

private:
    AsrModelsError(Kind kind, std::string message, std::filesystem::path path = {});

    Kind kind_;
    std::string message_;
    std::filesystem::path path_;
    std::string description_;
};

struct AsrModelFileNames {
    std::string encoder;
    std::string decoder;
    std::string joint;
    std::string vocabulary;
};

struct AsrModels {
    std::shared_ptr<MLModel> encoder;  ///< none when the encoder is folded into the preprocessor
    std::shared_ptr<MLModel> preprocessor;
    std::shared_ptr<MLModel> decoder;
    std::shared_ptr<MLModel> joint;
    std::shared_ptr<MLModel> ctcHead;
    MLModelConfiguration configuration;
    Vocabulary vocabulary;
    AsrModelVersion version = AsrModelVersion::v3;

    /// A separate preprocessor and encoder both run (every version but the fused one).
    bool usesSplitFrontend() const { return version != AsrModelVersion::tdtCtc110m; }

    static constexpr const char* preprocessorFile = "Preprocessor.mlmodelc";
    static constexpr const char* ctcHeadFile = "CtcHead.mlmodelc";

    /// The required bundles of v2.
    static const std::set<std::string>& requiredModelNames();

    static AsrModelFileNames getModelFileNames(AsrModelVersion version, ParakeetEncoderPrecision precision);
    static std::set<std::string> getRequiredModels(AsrModelVersion version, ParakeetEncoderPrecision precision);
    /// The directory's parent with the version's folder appended.
    static std::filesystem::path repoPath(const std::filesystem::path& directory, AsrModelVersion version);
    /// The version whose folder marker the path holds (case-insensitive), first marker first.
    static std::optional<AsrModelVersion> inferredVersion(const std::filesystem::path& directory);
    /// Reads a vocabulary file: an array of pieces, or an object keyed by signed decimal ids.
    static Vocabulary parseVocabulary(const std::filesystem::path& url);
    /// Throws for versions the running system cannot run; every version runs on Linux.
    static void checkPlatformSupport(AsrModelVersion version);

    // MARK: - Loading

    static MLModelConfiguration defaultConfiguration();
    /// cpuOnly when "CI" is in the environment (any value), else cpuAndNeuralEngine.
    static MLModelConfiguration optimizedConfiguration(bool enableFP16 = true);
    /// Through the model hub: missing files fetched, each bundle loaded once with recovery.
    static AsrModels load(const std::filesystem::path& from, std::optional<MLModelConfiguration> configuration = std::nullopt,
                          AsrModelVersion version = AsrModelVersion::v3,
                          ParakeetEncoderPrecision encoderPrecision = ParakeetEncoderPrecision::int8,
                          std::optional<MLComputeUnits> encoderComputeUnits = std::nullopt,
                          const DownloadProgressHandler& progressHandler = {});
    /// From a folder holding the bundles and the vocabulary directly; no network.
    static AsrModels loadLocal(const std::filesystem::path& from, AsrModelVersion version = AsrModelVersion::v3,
                               std::optional<MLModelConfiguration> configuration = std::nullopt,
                               ParakeetEncoderPrecision encoderPrecision = ParakeetEncoderPrecision::int8,
                               std::optional<MLComputeUnits> encoderComputeUnits = std::nullopt);

    /// `load` of the version's default folder with precision int8.
    static AsrModels loadFromCache(std::optional<MLModelConfiguration> configuration = std::nullopt,
                                   AsrModelVersion version = AsrModelVersion::v3,
                                   std::optional<MLComputeUnits> encoderComputeUnits = std::nullopt,
                                   const DownloadProgressHandler& progressHandler = {});
    /// `load` of v3 with precision int8, by default from the v3 folder.
    static AsrModels loadWithAutoRecovery(std::optional<std::filesystem::path> from = std::nullopt,
                                          std::optional<MLModelConfiguration> configuration = std::nullopt,
                                          std::optional<MLComputeUnits> encoderComputeUnits = std::nullopt,
                                          const DownloadProgressHandler& progressHandler = {});

    // MARK: - Download and presence

    static std::filesystem::path defaultCacheDirectory(AsrModelVersion version);
    /// Fetches and try-loads every bundle once, then makes sure of the vocabulary; returns the folder.
    static std::filesystem::path download(std::optional<std::filesystem::path> to = std::nullopt, bool force = false,
                                          AsrModelVersion version = AsrModelVersion::v3,
                                          ParakeetEncoderPrecision encoderPrecision = ParakeetEncoderPrecision::int8,
                                          const DownloadProgressHandler& progressHandler = {});
    static AsrModels downloadAndLoad(std::optional<std::filesystem::path> to = std::nullopt,
                                     std::optional<MLModelConfiguration> configuration = std::nullopt,
                                     AsrModelVersion version = AsrModelVersion::v3,
                                     ParakeetEncoderPrecision encoderPrecision = ParakeetEncoderPrecision::int8,
                                     std::optional<MLComputeUnits> encoderComputeUnits = std::nullopt,
                                     const DownloadProgressHandler& progressHandler = {});
    /// Loads every bundle of the version's default folder on the CPU; false instead of failing.
    static bool isModelValid(AsrModelVersion version = AsrModelVersion::v3,
                             ParakeetEncoderPrecision encoderPrecision = ParakeetEncoderPrecision::int8);
    static bool modelsExist(const std::filesystem::path& directory, AsrModelVersion version,
                            ParakeetEncoderPrecision encoderPrecision = ParakeetEncoderPrecision::int8);
    static bool modelsExist(const std::filesystem::path& directory);
    static void ensureVocabularyDownloaded(AsrModelVersion version, ParakeetEncoderPrecision encoderPrecision,
                                           const std::filesystem::path& targetDir);
};

}  // namespace teglo
