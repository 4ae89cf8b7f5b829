#include "TegloAudio/Speaker/CampPlusEmbedder.hpp"

#include <cmath>
#include <system_error>

#include "TegloAudio/ASR/Parakeet/AsrTypes.hpp"
#include "TegloAudio/ModelNames.hpp"
#include "TegloAudio/Shared/AppLogger.hpp"
#include "TegloAudio/Shared/AudioConverter.hpp"
#include "TegloAudio/Shared/MLModelConfigurationUtils.hpp"

namespace teglo {
namespace {

const AppLogger& campPlusLogger() {
    static const AppLogger logger("CampPlusModels");
    return logger;
}

}  // namespace

std::filesystem::path CampPlusModels::modelsRootDirectory() { return MLModelConfigurationUtils::defaultModelsDirectory(); }

bool CampPlusModels::modelsExist(const std::filesystem::path& at) {
    std::error_code ignored;
    return std::filesystem::exists(at / ModelNames::CampPlus::preprocessorFile, ignored) &&
           std::filesystem::exists(at / ModelNames::CampPlus::modelFile, ignored);
}

std::filesystem::path CampPlusModels::download(bool force, const DownloadProgressHandler& progressHandler,
                                               const ModelHub::CallOptions& options) {
    const auto root = modelsRootDirectory();
    const auto folder = root / folderName(Repo::campPlus);
    if (force) {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    } else if (modelsExist(folder)) {
        campPlusLogger().info("CAM++ models already present at: " + folder.string());
        return folder;
    }
    campPlusLogger().info("Downloading CAM++ models from HuggingFace...");
    ModelHub::download(Repo::campPlus, root, std::nullopt, {}, DownloadConfig::default_, progressHandler, options);
    return folder;
}

CampPlusModels CampPlusModels::downloadAndLoad(const DownloadProgressHandler& progressHandler,
                                               const ModelHub::CallOptions& options) {
    return load(download(false, progressHandler, options));
}

std::shared_ptr<MLModel> CampPlusModels::loadModel(const std::string& name, const std::filesystem::path& from,
                                                   const MLModelConfiguration& configuration) {
    std::error_code ignored;
    std::filesystem::path bundle = from / (name + ".mlmodelc");
    if (!std::filesystem::exists(bundle, ignored)) {
        const auto package = from / (name + ".mlpackage");
        if (!std::filesystem::exists(package, ignored)) throw ASRError::processingFailed("CAM++ model not found: " + name);
        bundle = MLModel::compileModel(package);
    }
    return MLModel::load(bundle, configuration);
}

CampPlusModels CampPlusModels::load(const std::filesystem::path& from) {
    MLModelConfiguration front;
    front.computeUnits = MLComputeUnits::cpuOnly;
    MLModelConfiguration network;
    network.computeUnits = MLComputeUnits::cpuAndGPU;
    CampPlusModels models;
    models.preprocessor = loadModel(ModelNames::CampPlus::preprocessor, from, front);
    models.model = loadModel(ModelNames::CampPlus::model, from, network);
    campPlusLogger().info("Loaded CAM++ speaker-embedding models");
    return models;
}

std::unique_ptr<CampPlusEmbedder> CampPlusEmbedder::load(const DownloadProgressHandler& progressHandler,
                                                         const ModelHub::CallOptions& options) {
    return std::make_unique<CampPlusEmbedder>(CampPlusModels::load(CampPlusModels::download(false, progressHandler, options)));
}

std::vector<float> CampPlusEmbedder::embed(std::span<const float> audio) {
    std::lock_guard lock(mutex_);
    const auto n = static_cast<int64_t>(audio.size());
    auto waveform = MLMultiArray::make({1, n}, MLMultiArrayDataType::float32);
    auto* samples = static_cast<float*>(waveform->dataPointer());
    for (int64_t i = 0; i < n; ++i) samples[i] = audio[static_cast<size_t>(i)] * 32768.0f;

    const auto featuresOut = models_.preprocessor->prediction(MLDictionaryFeatureProvider(MLArrayMap{{"waveform", waveform}}));
    const auto features = featuresOut ? featuresOut->featureValue("features") : std::nullopt;
    if (!features || !features->multiArrayValue())
        throw ASRError::processingFailed("CAM++ preprocessor produced no `features`");

    const auto embeddingOut =
        models_.model->prediction(MLDictionaryFeatureProvider(MLArrayMap{{"feats", features->multiArrayValue()}}));
    const auto embedding = embeddingOut ? embeddingOut->featureValue("embedding") : std::nullopt;
    if (!embedding || !embedding->multiArrayValue()) throw ASRError::processingFailed("CAM++ produced no `embedding`");

    const auto& array = *embedding->multiArrayValue();
    std::vector<float> values(static_cast<size_t>(array.count()));
    if (array.dataType() == MLMultiArrayDataType::float32) {
        const auto* data = static_cast<const float*>(array.dataPointer());
        std::copy(data, data + array.count(), values.begin());
    } else {
        for (int64_t i = 0; i < array.count(); ++i) values[static_cast<size_t>(i)] = static_cast<float>(array[i]);
    }
    float sum = 0;
    for (const float v : values) sum += v * v;
    const float norm = std::max(std::sqrt(sum), 1e-9f);
    for (float& v : values) v /= norm;
    return values;
}

std::vector<float> CampPlusEmbedder::embed(const std::filesystem::path& audioURL) {
    const auto samples = AudioConverter().resampleAudioFile(audioURL.string());
    return embed(std::span<const float>(samples));
}

float CampPlusEmbedder::cosine(std::span<const float> a, std::span<const float> b) {
    const size_t n = std::min(a.size(), b.size());
    float sum = 0;
    for (size_t i = 0; i < n; ++i) sum += a[i] * b[i];
    return sum;
}

}  // namespace teglo
