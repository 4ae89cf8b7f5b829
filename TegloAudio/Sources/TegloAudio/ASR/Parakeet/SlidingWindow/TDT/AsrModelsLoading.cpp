#include <cstdlib>

#include "TegloAudio/ASR/Parakeet/SlidingWindow/TDT/AsrModels.hpp"
#include "TegloAudio/ModelRegistry.hpp"
#include "TegloAudio/Shared/AppLogger.hpp"
#include "TegloAudio/Shared/Download/ModelHub.hpp"
#include "TegloAudio/Shared/MLModelConfigurationUtils.hpp"
#include "TegloPlatform/Files/FileManager.hpp"

namespace teglo {

namespace {

const AppLogger& logger() {
    static const AppLogger instance("AsrModels");
    return instance;
}

std::string unitsText(MLComputeUnits units) {
    switch (units) {
        case MLComputeUnits::cpuOnly: return "cpuOnly";
        case MLComputeUnits::cpuAndGPU: return "cpuAndGPU";
        case MLComputeUnits::all: return "all";
        case MLComputeUnits::cpuAndNeuralEngine: return "cpuAndNeuralEngine";
    }
    return "unknown(" + std::to_string(static_cast<int64_t>(units)) + ")";
}

std::optional<std::string> variantOf(AsrModelVersion version, ParakeetEncoderPrecision precision) {
    if (version != AsrModelVersion::v3) return std::nullopt;
    return std::string(daxel::enumText(precision));
}

std::shared_ptr<MLModel> loadOne(Repo repository, const std::string& name, const std::filesystem::path& root,
                                 MLComputeUnits units, const std::optional<std::string>& variant,
                                 const DownloadProgressHandler& progress) {
    auto models = ModelHub::loadModels(repository, {name}, root, units, variant, DownloadConfig::default_, progress);
    auto found = models.find(name);
    return found == models.end() ? nullptr : found->second;
}

}  // namespace

MLModelConfiguration AsrModels::defaultConfiguration() { return {MLComputeUnits::cpuAndNeuralEngine, true}; }

MLModelConfiguration AsrModels::optimizedConfiguration(bool enableFP16) {
    const bool ci = std::getenv("CI") != nullptr;
    return {ci ? MLComputeUnits::cpuOnly : MLComputeUnits::cpuAndNeuralEngine, enableFP16};
}

AsrModels AsrModels::load(const std::filesystem::path& from, std::optional<MLModelConfiguration> configuration,
                          AsrModelVersion version, ParakeetEncoderPrecision encoderPrecision,
                          std::optional<MLComputeUnits> encoderComputeUnits, const DownloadProgressHandler& progressHandler) {
    checkPlatformSupport(version);
    logger().info("Loading ASR models from: " + from.string());
    const MLModelConfiguration config = configuration.value_or(defaultConfiguration());
    const std::filesystem::path root = from.parent_path();
    const Repo repository = repo(version);
    const auto variant = variantOf(version, encoderPrecision);
    const auto files = getModelFileNames(version, encoderPrecision);

    struct ModelToLoad {
        std::string fileName;
        MLComputeUnits computeUnits;
    };
    std::vector<ModelToLoad> firstStage;
    if (version == AsrModelVersion::tdtCtc110m) {
        firstStage.push_back({preprocessorFile, config.computeUnits});
    } else {
        firstStage.push_back({preprocessorFile, MLComputeUnits::cpuOnly});
        firstStage.push_back({files.encoder, encoderComputeUnits.value_or(config.computeUnits)});
    }
    std::map<std::string, std::shared_ptr<MLModel>> kept;
    for (const ModelToLoad& entry : firstStage) {
        if (auto model = loadOne(repository, entry.fileName, root, entry.computeUnits, variant, progressHandler)) {
            kept[entry.fileName] = model;
            logger().info("Loaded " + entry.fileName + " with compute units: " + unitsText(entry.computeUnits));
        }
    }
    AsrModels models;
    models.preprocessor = kept[preprocessorFile];
    if (!models.preprocessor) throw AsrModelsError::loadingFailed("Failed to load preprocessor model");
    if (version != AsrModelVersion::tdtCtc110m) {
        models.encoder = kept[files.encoder];
        if (!models.encoder) throw AsrModelsError::loadingFailed("Failed to load encoder model (required for split frontend)");
    }
    models.decoder = loadOne(repository, files.decoder, root, config.computeUnits, variant, progressHandler);
    if (!models.decoder) throw AsrModelsError::loadingFailed("Failed to load decoder model");
    models.joint = loadOne(repository, files.joint, root, config.computeUnits, variant, progressHandler);
    if (!models.joint)
        throw AsrModelsError::loadingFailed(
            "Failed to load joint model " + files.joint +
            (isV3Family(version) ? " (required for v3; delete the models directory to force a fresh download)" : ""));
    logger().info("Loaded " + files.joint);

    const std::filesystem::path versionFolder = repoPath(from, version);
    if (version == AsrModelVersion::tdtCtc110m) {
        const auto local = versionFolder / ctcHeadFile;
        bool loaded = false;
        if (FileManager::fileExists(local)) {
            try {
                MLModelConfiguration headConfiguration;
                headConfiguration.computeUnits = config.computeUnits;
                models.ctcHead = MLModel::load(local, headConfiguration);
                logger().info("[Beta] Loaded CTC head model from local directory");
                loaded = true;
            } catch (const std::exception&) {
                logger().warning("CTC head model found but failed to load: " + local.string());
            }
        }
        if (!loaded) {
            try {
                if (auto head = loadOne(Repo::parakeetCtc110m, ctcHeadFile, root, config.computeUnits, std::nullopt,
                                        progressHandler)) {
                    models.ctcHead = head;
                    logger().info("[Beta] Loaded CTC head model from HF repo");
                }
            } catch (const std::exception& e) {
                logger().warning(std::string("CTC head model not available: ") + e.what());
            }
        }
    }
    models.vocabulary = parseVocabulary(versionFolder / files.vocabulary);
    models.configuration = config;
    models.version = version;
    logger().info("Successfully loaded all ASR models with optimized compute units");
    return models;
}

AsrModels AsrModels::loadLocal(const std::filesystem::path& from, AsrModelVersion version,
                               std::optional<MLModelConfiguration> configuration, ParakeetEncoderPrecision encoderPrecision,
                               std::optional<MLComputeUnits> encoderComputeUnits) {
    checkPlatformSupport(version);
    const MLModelConfiguration config = configuration.value_or(defaultConfiguration());
    const auto files = getModelFileNames(version, encoderPrecision);
    AsrModels models;
    models.vocabulary = parseVocabulary(from / files.vocabulary);
    for (int id = 0; id < blankId(version); ++id)
        if (!models.vocabulary.contains(id))
            throw AsrModelsError::loadingFailed("Local vocabulary must contain every token before the blank ID");
    auto component = [&](const std::string& name, MLComputeUnits units) {
        const auto path = from / name;
        if (!FileManager::fileExists(path)) throw AsrModelsError::modelNotFound(name, path);
        return MLModel::load(path, MLModelConfiguration{units, config.allowLowPrecisionAccumulationOnGPU});
    };
    if (version != AsrModelVersion::tdtCtc110m)
        models.encoder = component(files.encoder, encoderComputeUnits.value_or(config.computeUnits));
    if (FileManager::fileExists(from / ctcHeadFile)) models.ctcHead = component(ctcHeadFile, config.computeUnits);
    models.preprocessor = component(preprocessorFile, version == AsrModelVersion::tdtCtc110m ? config.computeUnits
                                                                                            : MLComputeUnits::cpuOnly);
    models.decoder = component(files.decoder, config.computeUnits);
    models.joint = component(files.joint, config.computeUnits);
    models.configuration = config;
    models.version = version;
    return models;
}

AsrModels AsrModels::loadFromCache(std::optional<MLModelConfiguration> configuration, AsrModelVersion version,
                                   std::optional<MLComputeUnits> encoderComputeUnits,
                                   const DownloadProgressHandler& progressHandler) {
    return load(MLModelConfigurationUtils::defaultModelsDirectory(repo(version)), configuration, version,
                ParakeetEncoderPrecision::int8, encoderComputeUnits, progressHandler);
}

AsrModels AsrModels::loadWithAutoRecovery(std::optional<std::filesystem::path> from,
                                          std::optional<MLModelConfiguration> configuration,
                                          std::optional<MLComputeUnits> encoderComputeUnits,
                                          const DownloadProgressHandler& progressHandler) {
    return load(from.value_or(MLModelConfigurationUtils::defaultModelsDirectory(Repo::parakeetV3)), configuration,
                AsrModelVersion::v3, ParakeetEncoderPrecision::int8, encoderComputeUnits, progressHandler);
}

AsrModels AsrModels::downloadAndLoad(std::optional<std::filesystem::path> to, std::optional<MLModelConfiguration> configuration,
                                     AsrModelVersion version, ParakeetEncoderPrecision encoderPrecision,
                                     std::optional<MLComputeUnits> encoderComputeUnits,
                                     const DownloadProgressHandler& progressHandler) {
    const auto folder = download(to, false, version, encoderPrecision, progressHandler);
    return load(folder, configuration, version, encoderPrecision, encoderComputeUnits, progressHandler);
}

bool AsrModels::isModelValid(AsrModelVersion version, ParakeetEncoderPrecision encoderPrecision) {
    const auto folder = defaultCacheDirectory(version);
    if (!modelsExist(folder, version, encoderPrecision)) {
        logger().info("Model validation failed: model files not found");
        return false;
    }
    MLModelConfiguration cpu;
    cpu.computeUnits = MLComputeUnits::cpuOnly;
    const auto files = getModelFileNames(version, encoderPrecision);
    std::vector<std::pair<std::string, std::string>> bundles{{"Preprocessor", preprocessorFile}};
    if (version != AsrModelVersion::tdtCtc110m) bundles.emplace_back("Encoder", files.encoder);
    bundles.emplace_back("Decoder", files.decoder);
    bundles.emplace_back("Joint", files.joint);
    for (const auto& [label, name] : bundles) {
        try {
            MLModel::load(folder / name, cpu);
        } catch (const std::exception& e) {
            logger().error("Model validation failed: " + label + " - " + e.what());
            return false;
        }
    }
    return true;
}

std::filesystem::path AsrModels::defaultCacheDirectory(AsrModelVersion version) {
    return MLModelConfigurationUtils::defaultModelsDirectory(repo(version));
}

std::filesystem::path AsrModels::download(std::optional<std::filesystem::path> to, bool force, AsrModelVersion version,
                                          ParakeetEncoderPrecision encoderPrecision,
                                          const DownloadProgressHandler& progressHandler) {
    checkPlatformSupport(version);
    const std::filesystem::path target = to.value_or(defaultCacheDirectory(version));
    logger().info("Downloading ASR models to: " + target.string());
    const std::filesystem::path root = target.parent_path();
    const auto variant = variantOf(version, encoderPrecision);
    if (force) {
        std::error_code ec;
        if (std::filesystem::exists(std::filesystem::symlink_status(target, ec))) std::filesystem::remove_all(target);
    } else if (modelsExist(target, version, encoderPrecision)) {
        logger().info("ASR models already present at: " + target.string());
        return target;
    }
    const auto files = getModelFileNames(version, encoderPrecision);
    std::vector<std::pair<std::string, MLComputeUnits>> bundles;
    constexpr auto ane = MLComputeUnits::cpuAndNeuralEngine;
    if (version == AsrModelVersion::tdtCtc110m) {
        bundles = {{preprocessorFile, ane}, {files.decoder, ane}, {files.joint, ane}};
    } else {
        bundles = {{preprocessorFile, MLComputeUnits::cpuOnly}, {files.encoder, ane}, {files.decoder, ane}, {files.joint, ane}};
    }
    for (const auto& [name, units] : bundles)
        ModelHub::loadModels(repo(version), {name}, root, units, variant, DownloadConfig::default_, progressHandler);
    ensureVocabularyDownloaded(version, encoderPrecision, target);
    logger().info("Successfully downloaded ASR models");
    return target;
}

bool AsrModels::modelsExist(const std::filesystem::path& directory, AsrModelVersion version,
                            ParakeetEncoderPrecision encoderPrecision) {
    const auto folder = repoPath(directory, version);
    std::error_code ec;
    for (const auto& name : getRequiredModels(version, encoderPrecision))
        if (!std::filesystem::exists(folder / name, ec)) return false;
    return std::filesystem::exists(folder / getModelFileNames(version, encoderPrecision).vocabulary, ec);
}

bool AsrModels::modelsExist(const std::filesystem::path& directory) {
    return modelsExist(directory, inferredVersion(directory).value_or(AsrModelVersion::v3), ParakeetEncoderPrecision::int8);
}

void AsrModels::ensureVocabularyDownloaded(AsrModelVersion version, ParakeetEncoderPrecision encoderPrecision,
                                           const std::filesystem::path& targetDir) {
    const std::string fileName = getModelFileNames(version, encoderPrecision).vocabulary;
    const auto path = repoPath(targetDir, version) / fileName;
    std::error_code ec;
    if (std::filesystem::exists(path, ec)) return;
    logger().info("Vocabulary " + fileName + " missing after model download; fetching directly");
    const std::string address = ModelRegistry::baseURL() + "/" + ModelRegistry::mapRepoPath(remotePath(repo(version))) +
                                "/resolve/" + "main" + "/" + fileName;
    const auto scheme = address.find("://");
    if (scheme == std::string::npos || scheme == 0 || address.find_first_of(" \t\r\n") != std::string::npos)
        throw ModelRegistry::Error(address);
    const std::string bytes = ModelHub::fetchFile(address, fileName, 4, 1);
    std::filesystem::create_directories(path.parent_path());
    FileManager::writeAtomically(path, bytes);
    logger().info("Downloaded vocabulary " + fileName + " (" + std::to_string(bytes.size() / 1024) + " KB)");
}

}  // namespace teglo
