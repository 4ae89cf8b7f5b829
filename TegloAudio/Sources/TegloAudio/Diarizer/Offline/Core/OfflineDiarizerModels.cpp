#include "TegloAudio/Diarizer/Offline/Core/OfflineDiarizerModels.hpp"

#include <array>
#include <bit>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "DaxelCore/Support/Coding.hpp"
#include "DaxelCore/Support/JSONValue.hpp"
#include "TegloAudio/Diarizer/Offline/Core/OfflineDiarizerTypes.hpp"
#include "TegloAudio/ModelNames.hpp"
#include "TegloAudio/Shared/AppLogger.hpp"
#include "TegloAudio/Shared/MLModelConfigurationUtils.hpp"
#include "TegloPlatform/Files/FileManager.hpp"

namespace teglo {

namespace {

const AppLogger& offlineModelsLogger() {
    static const AppLogger logger("OfflineDiarizerModels");
    return logger;
}

std::shared_ptr<MLModel> requireOfflineModel(const ModelHub::ModelDictionary& models, const char* file, const char* name) {
    const auto found = models.find(file);
    if (found == models.end() || !found->second) throw OfflineDiarizationError::modelNotLoaded(name);
    return found->second;
}

bool isBase64AlphabetChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/' || c == '=';
}

}  // namespace

std::string computeUnitsLabel(MLComputeUnits units) {
    const auto n = name(units);
    return n ? "." + std::string(*n) : std::string(".unknown");
}

std::filesystem::path OfflineDiarizerModels::defaultModelsDirectory() {
    return MLModelConfigurationUtils::defaultModelsDirectory(std::nullopt);
}

OfflineDiarizerModels OfflineDiarizerModels::load(const std::optional<std::filesystem::path>& from,
                                                  const std::optional<MLModelConfiguration>& configuration,
                                                  const DownloadProgressHandler& progressHandler,
                                                  const ModelHub::CallOptions& options) {
    namespace names = ModelNames::OfflineDiarizer;
    const auto base = from.value_or(defaultModelsDirectory());
    offlineModelsLogger().info("Loading offline diarization models from " + base.string());
    const auto start = std::chrono::steady_clock::now();
    const auto units = configuration ? configuration->computeUnits : MLComputeUnits::all;

    OfflineDiarizerModels out;
    {
        const auto main = ModelHub::loadModels(Repo::diarizer, {names::segmentationFile, names::embeddingFile, names::pldaRhoFile}, base,
                                               units, std::string("offline"), DownloadConfig::default_, progressHandler, options);
        out.segmentationModel = requireOfflineModel(main, names::segmentationFile, names::segmentation);
        out.embeddingModel = requireOfflineModel(main, names::embeddingFile, names::embedding);
        out.pldaRhoModel = requireOfflineModel(main, names::pldaRhoFile, names::pldaRho);
    }
    {
        const auto fbank = ModelHub::loadModels(Repo::diarizer, {names::fbankFile}, base, MLComputeUnits::cpuOnly, std::string("offline"),
                                                DownloadConfig::default_, progressHandler, options);
        out.fbankModel = requireOfflineModel(fbank, names::fbankFile, names::fbank);
    }
    out.pldaPsi = loadPLDAPsi(base);
    out.compilationDuration = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    char seconds[64];
    std::snprintf(seconds, sizeof seconds, "%.3f", out.compilationDuration);
    offlineModelsLogger().info(std::string("Offline diarization models ready (compile: ") + seconds +
                               "s, computeUnits: segmentation/embedding/plda=" + computeUnitsLabel(units) +
                               ", fbank=" + computeUnitsLabel(MLComputeUnits::cpuOnly) + ")");
    return out;
}

std::vector<double> OfflineDiarizerModels::loadPLDAPsi(const std::filesystem::path& baseDirectory) {
    static constexpr std::array<const char*, 4> candidates{
        "plda-parameters.json", "speaker-diarization/plda-parameters.json", "speaker-diarization-coreml/plda-parameters.json",
        "speaker-diarization-offline/plda-parameters.json"};
    std::optional<std::filesystem::path> file;
    for (const char* candidate : candidates) {
        const auto path = baseDirectory / candidate;
        if (FileManager::fileExists(path)) {
            file = path;
            break;
        }
    }
    if (!file) throw OfflineDiarizationError::processingFailed("PLDA parameters file not found in " + baseDirectory.string());

    const auto root = daxel::JSONValue::parse(FileManager::contents(*file));
    const auto* tensors = root.find("tensors");
    const auto* psi = tensors ? tensors->find("psi") : nullptr;
    const auto* data = psi ? psi->find("data_base64") : nullptr;
    const std::string* text = data ? data->stringValue() : nullptr;
    if (!root.isObject() || !tensors || !tensors->isObject() || !psi || !psi->isObject() || !text)
        throw OfflineDiarizationError::processingFailed("Failed to decode PLDA psi parameters");

    std::string alphabetOnly;
    alphabetOnly.reserve(text->size());
    for (const char c : *text)
        if (isBase64AlphabetChar(c)) alphabetOnly.push_back(c);
    const auto bytes = daxel::base64Decode(alphabetOnly);
    if (!bytes) throw OfflineDiarizationError::processingFailed("Failed to decode PLDA psi parameters");
    if (bytes->size() < 4) throw OfflineDiarizationError::processingFailed("PLDA psi tensor is empty");

    std::vector<double> values(bytes->size() / 4);
    for (size_t i = 0; i < values.size(); ++i) {
        uint32_t bits = 0;
        for (int b = 3; b >= 0; --b) bits = (bits << 8) | (*bytes)[i * 4 + static_cast<size_t>(b)];
        values[i] = static_cast<double>(std::bit_cast<float>(bits));
    }
    return values;
}

}  // namespace teglo
