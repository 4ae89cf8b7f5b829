#include "TegloAudio/ASR/Parakeet/SlidingWindow/CustomVocabulary/WordSpotting/CtcModels.hpp"

#include <cerrno>
#include <fstream>
#include <sstream>
#include <system_error>

#include "DaxelCore/Support/JSONValue.hpp"
#include "TegloAudio/ASR/Parakeet/AsrTypes.hpp"
#include "TegloAudio/ASR/Parakeet/SlidingWindow/TDT/AsrModels.hpp"
#include "TegloAudio/Shared/AppLogger.hpp"
#include "TegloAudio/Shared/Download/ModelHub.hpp"
#include "TegloAudio/Shared/MLModelConfigurationUtils.hpp"

namespace teglo {
namespace {

namespace fs = std::filesystem;

const AppLogger& ctcModelsLogger() {
    static const AppLogger logger("CtcModels");
    return logger;
}

bool pathExists(const fs::path& path) {
    std::error_code ignored;
    return fs::exists(path, ignored);
}

/// The hub settings every spotter download and load uses.
const DownloadConfig& ctcDownloadConfig() {
    static const DownloadConfig config{1800, 1048576, 120, 4};
    return config;
}

/// Opens one model of the folder, compiling it when it does not open as it is.
std::shared_ptr<MLModel> openDirect(const fs::path& folder, const std::string& baseName,
                                    const MLModelConfiguration& configuration) {
    const fs::path file = folder / (baseName + ".mlmodelc");
    if (!pathExists(file)) throw AsrModelsError::modelNotFound(baseName, file);
    std::shared_ptr<MLModel> model;
    try {
        model = MLModel::load(file, configuration);
    } catch (const std::exception&) {
        ctcModelsLogger().info("Direct load failed, attempting compilation...");
        return MLModel::load(MLModel::compileModel(file), configuration);
    }
    ctcModelsLogger().info("Loaded " + baseName + " directly from: " + file.string());
    return model;
}

}  // namespace

const std::vector<CtcModelVariant>& allCtcModelVariants() {
    static const std::vector<CtcModelVariant> all{CtcModelVariant::ctc110m, CtcModelVariant::ctc06b};
    return all;
}

std::string_view rawValue(CtcModelVariant variant) {
    return variant == CtcModelVariant::ctc110m ? "ctc110m" : "ctc06b";
}

std::optional<CtcModelVariant> ctcModelVariantFromRawValue(std::string_view raw) {
    for (const auto variant : allCtcModelVariants())
        if (rawValue(variant) == raw) return variant;
    return std::nullopt;
}

std::string_view displayName(CtcModelVariant variant) {
    return variant == CtcModelVariant::ctc110m ? "Parakeet CTC 110M (hybrid)" : "Parakeet CTC 0.6B (pure)";
}

Repo repo(CtcModelVariant variant) {
    return variant == CtcModelVariant::ctc110m ? Repo::parakeetCtc110m : Repo::parakeetCtc06b;
}

fs::path CtcModels::defaultCacheDirectory(CtcModelVariant variant) {
    return MLModelConfigurationUtils::defaultModelsDirectory(repo(variant));
}

MLModelConfiguration CtcModels::defaultConfiguration() {
    return MLModelConfigurationUtils::defaultConfiguration(MLComputeUnits::cpuAndNeuralEngine);
}

bool CtcModels::modelsExist(const fs::path& folder) {
    for (const auto& name : ModelNames::CTC::requiredModels())
        if (!pathExists(folder / name)) return false;
    return pathExists(folder / ModelNames::CTC::vocabularyPath);
}

fs::path CtcModels::download(const std::optional<fs::path>& to, CtcModelVariant variant, bool force) {
    const fs::path target = to.value_or(defaultCacheDirectory(variant));
    const std::string name(displayName(variant));
    ctcModelsLogger().info("Preparing CTC models (" + name + ") at: " + target.string());
    if (force) {
        if (pathExists(target)) fs::remove_all(target);
    } else if (modelsExist(target)) {
        ctcModelsLogger().info("CTC models already present at: " + target.string());
        return target;
    }
    for (const char* file : {ModelNames::CTC::melSpectrogramPath, ModelNames::CTC::audioEncoderPath})
        ModelHub::loadModels(repo(variant), {file}, target.parent_path(), MLComputeUnits::cpuAndNeuralEngine, std::nullopt,
                             ctcDownloadConfig());
    ctcModelsLogger().info("Successfully downloaded CTC models (" + name + ")");
    return target;
}

CtcModels CtcModels::load(const fs::path& folder, CtcModelVariant variant) {
    const std::string name(displayName(variant));
    ctcModelsLogger().info("Loading CTC models (" + name + ") from: " + folder.string());
    const MLModelConfiguration configuration = defaultConfiguration();
    const auto models = ModelHub::loadModels(repo(variant), {ModelNames::CTC::melSpectrogramPath, ModelNames::CTC::audioEncoderPath},
                                             folder.parent_path(), configuration.computeUnits, std::nullopt, ctcDownloadConfig());
    const auto mel = models.find(ModelNames::CTC::melSpectrogramPath);
    const auto encoder = models.find(ModelNames::CTC::audioEncoderPath);
    if (mel == models.end() || !mel->second || encoder == models.end() || !encoder->second)
        throw AsrModelsError::loadingFailed("Failed to load CTC MelSpectrogram or AudioEncoder models");
    CtcModels loaded{mel->second, encoder->second, configuration, loadVocabulary(folder), variant};
    ctcModelsLogger().info("Successfully loaded CTC models (" + name + ") and vocabulary");
    return loaded;
}

CtcModels CtcModels::loadDirect(const fs::path& folder, CtcModelVariant variant) {
    ctcModelsLogger().info("Loading CTC models directly from: " + folder.string());
    const MLModelConfiguration configuration = defaultConfiguration();
    auto mel = openDirect(folder, ModelNames::CTC::melSpectrogram, configuration);
    auto encoder = openDirect(folder, ModelNames::CTC::audioEncoder, configuration);
    ctcModelsLogger().info("CTC models loaded with computeUnits: " +
                           std::string(name(configuration.computeUnits).value_or("unknown")));
    CtcModels loaded{std::move(mel), std::move(encoder), configuration, loadVocabulary(folder), variant};
    ctcModelsLogger().info("Successfully loaded CTC models directly (" + std::to_string(loaded.vocabulary.size()) +
                           " vocab tokens)");
    return loaded;
}

CtcModels CtcModels::downloadAndLoad(const std::optional<fs::path>& to, CtcModelVariant variant) {
    return load(download(to, variant, false), variant);
}

CtcModels::Vocabulary CtcModels::loadVocabulary(const fs::path& folder) {
    const fs::path file = folder / ModelNames::CTC::vocabularyPath;
    if (!pathExists(file)) throw AsrModelsError::modelNotFound(ModelNames::CTC::vocabularyPath, file);
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    if (!in || !(bytes << in.rdbuf()))
        throw fs::filesystem_error("Cannot read the CTC vocabulary", file, std::error_code(errno, std::generic_category()));
    const daxel::JSONValue json = daxel::JSONValue::parse(bytes.str());
    Vocabulary vocabulary;
    if (const auto* object = json.objectValue()) {
        for (const auto& [key, value] : *object) {
            const auto* piece = value.stringValue();
            if (!piece) {
                vocabulary.clear();
                break;
            }
            if (const auto id = parseSignedDecimal(key)) vocabulary[*id] = *piece;
        }
    }
    ctcModelsLogger().info("Loaded CTC vocabulary with " + std::to_string(vocabulary.size()) + " tokens from " + file.string());
    return vocabulary;
}

}  // namespace teglo
