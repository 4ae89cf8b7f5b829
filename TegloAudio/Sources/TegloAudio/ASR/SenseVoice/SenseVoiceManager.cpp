#include "TegloAudio/ASR/SenseVoice/SenseVoiceManager.hpp"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <regex>

#include "TegloAudio/ASR/Parakeet/AsrTypes.hpp"
#include "TegloAudio/ASR/Parakeet/SlidingWindow/CTC/CtcDecoder.hpp"
#include "TegloAudio/ASR/Shared/IdVocabularyFile.hpp"
#include "TegloAudio/ASR/Shared/LogitsArgmax.hpp"
#include "TegloAudio/ModelNames.hpp"
#include "TegloAudio/Shared/AppLogger.hpp"
#include "TegloAudio/Shared/AudioConverter.hpp"
#include "TegloAudio/Shared/CompiledModelLoading.hpp"
#include "TegloAudio/Shared/Download/ModelCache.hpp"
#include "TegloAudio/Shared/MLModelConfigurationUtils.hpp"

namespace teglo {

namespace {

namespace fs = std::filesystem;
using DT = MLMultiArrayDataType;

const AppLogger& senseVoiceModelsLogger() {
    static const AppLogger logger("SenseVoiceModels");
    return logger;
}

const AppLogger& senseVoiceManagerLogger() {
    static const AppLogger logger("SenseVoiceManager");
    return logger;
}

const DownloadConfig senseVoiceDownloadConfig{1800, 1048576, 120, 4};

std::set<std::string> senseVoiceRequiredFiles(SenseVoiceEncoderPrecision precision) {
    return ModelNames::SenseVoice::requiredModels(std::string(daxel::enumText(precision)));
}

std::shared_ptr<MLModel> senseVoiceBundle(const std::string& name, const fs::path& folder, MLComputeUnits units) {
    auto model = CompiledModelLoading::load(folder, name, MLModelConfigurationUtils::defaultConfiguration(units));
    if (!model) throw ASRError::processingFailed("SenseVoice model not found: " + name);
    return model;
}

std::unordered_map<int, std::string> senseVoiceVocabulary(const fs::path& folder) {
    std::unordered_map<int, std::string> vocabulary;
    for (const auto& [id, text] : readIdVocabularyFile(folder / ModelNames::SenseVoice::vocabularyFile))
        if (id >= INT32_MIN && id <= INT32_MAX) vocabulary[static_cast<int>(id)] = text;
    return vocabulary;
}

}  // namespace

int64_t SenseVoiceConfig::pickBucket(int64_t frames) {
    for (int64_t bucket : buckets)
        if (bucket >= frames) return bucket;
    return maxFrames;
}

std::string senseVoiceEncoderName(SenseVoiceEncoderPrecision precision) {
    switch (precision) {
        case SenseVoiceEncoderPrecision::fp16: return ModelNames::SenseVoice::encoder;
        case SenseVoiceEncoderPrecision::int8: return ModelNames::SenseVoice::encoderInt8;
        case SenseVoiceEncoderPrecision::fp32: break;
    }
    return ModelNames::SenseVoice::encoderFp32;
}

fs::path SenseVoiceModels::download(SenseVoiceEncoderPrecision precision, bool force, const DownloadProgressHandler& progressHandler,
                                    const ModelHub::CallOptions& options) {
    const fs::path root = MLModelConfigurationUtils::defaultModelsDirectory();
    const fs::path folder = root / "sensevoice-small";
    if (force) {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    } else if (modelsExist(folder, precision)) {
        senseVoiceModelsLogger().info("SenseVoice models already present at: " + folder.string());
        return folder;
    }
    senseVoiceModelsLogger().info("Downloading SenseVoice models from HuggingFace...");
    ModelHub::download(Repo::senseVoiceSmall, root, std::string(daxel::enumText(precision)), {}, senseVoiceDownloadConfig, progressHandler, options);
    senseVoiceModelsLogger().info("Successfully downloaded SenseVoice models");
    return folder;
}

bool SenseVoiceModels::modelsExist(const fs::path& folder, SenseVoiceEncoderPrecision precision) {
    return ModelCache::incompleteFiles(folder, senseVoiceRequiredFiles(precision)).empty();
}

SenseVoiceModels SenseVoiceModels::load(const fs::path& folder, SenseVoiceEncoderPrecision precision) {
    SenseVoiceModels models;
    models.preprocessor = senseVoiceBundle(ModelNames::SenseVoice::preprocessor, folder, MLComputeUnits::cpuOnly);
    models.encoder = senseVoiceBundle(senseVoiceEncoderName(precision), folder,
                                      precision == SenseVoiceEncoderPrecision::fp32 ? MLComputeUnits::all : MLComputeUnits::cpuAndNeuralEngine);
    models.vocabulary = senseVoiceVocabulary(folder);
    senseVoiceModelsLogger().info("Loaded SenseVoice (encoder: " + std::string(daxel::enumText(precision)) + ", vocab: " +
                                  std::to_string(models.vocabulary.size()) + ")");
    return models;
}

SenseVoiceModels SenseVoiceModels::downloadAndLoad(SenseVoiceEncoderPrecision precision, const DownloadProgressHandler& progressHandler,
                                                   const ModelHub::CallOptions& options) {
    const fs::path root = MLModelConfigurationUtils::defaultModelsDirectory();
    return ModelHub::loadWithRecovery<SenseVoiceModels>(
        Repo::senseVoiceSmall, root, senseVoiceRequiredFiles(precision), std::string(daxel::enumText(precision)), senseVoiceDownloadConfig,
        progressHandler, [&] { return load(root / "sensevoice-small", precision); }, options);
}

std::unique_ptr<SenseVoiceManager> SenseVoiceManager::load(SenseVoiceEncoderPrecision precision, const DownloadProgressHandler& progressHandler,
                                                           const ModelHub::CallOptions& options) {
    return std::make_unique<SenseVoiceManager>(SenseVoiceModels::downloadAndLoad(precision, progressHandler, options),
                                               SenseVoiceConfig::defaultLanguage, SenseVoiceConfig::defaultTextNorm);
}

std::string SenseVoiceManager::transcribe(const fs::path& audioURL) {
    const auto samples = AudioConverter().resampleAudioFile(audioURL.string());
    return transcribe(std::span<const float>(samples));
}

std::vector<int> SenseVoiceManager::collapseFrames(const std::vector<int64_t>& frameIds) {
    std::vector<int> kept;
    int64_t previous = -1;
    for (int64_t id : frameIds) {
        if (id != SenseVoiceConfig::blankId && id != previous) kept.push_back(static_cast<int>(id));
        previous = id;
    }
    return kept;
}

SenseVoiceTranscription SenseVoiceManager::splitTags(const std::string& rawText) {
    static const std::regex tagPattern("<\\|([^|]*)\\|>");
    SenseVoiceTranscription result;
    for (auto it = std::sregex_iterator(rawText.begin(), rawText.end(), tagPattern); it != std::sregex_iterator(); ++it)
        result.tags.push_back((*it)[1].str());
    std::string text = std::regex_replace(rawText, tagPattern, "");
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && (text[begin] == ' ' || text[begin] == '\t')) ++begin;
    while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t')) --end;
    result.text = text.substr(begin, end - begin);
    static const std::array<const char*, 6> languages{"zh", "en", "yue", "ja", "ko", "nospeech"};
    for (const auto& tag : result.tags)
        if (std::find(languages.begin(), languages.end(), tag) != languages.end()) {
            result.language = tag;
            break;
        }
    if (!result.language && !result.tags.empty()) result.language = result.tags.front();
    return result;
}

SenseVoiceTranscription SenseVoiceManager::transcribeDetailed(std::span<const float> audio) {
    using namespace SenseVoiceConfig;
    std::lock_guard lock(mutex_);
    const auto n = static_cast<int64_t>(audio.size());
    auto waveform = MLMultiArray::make({1, n}, DT::float32);
    auto* samples = static_cast<float*>(waveform->dataPointer());
    for (int64_t i = 0; i < n; ++i) samples[i] = audio[static_cast<size_t>(i)] * waveformScale;
    const auto features = models_.preprocessor->prediction(MLDictionaryFeatureProvider(MLArrayMap{{"waveform", waveform}}))->multiArray("features");
    if (!features) throw ASRError::processingFailed("SenseVoice preprocessor produced no `features`");
    if (features->shape().size() < 3 || features->shape()[2] != featureDim)
        throw ASRError::processingFailed("SenseVoice preprocessor produced `features` of shape " + describeShape(features->shape()));
    int64_t frames = features->shape()[1];
    if (frames > maxFrames) {
        senseVoiceManagerLogger().warning("Audio exceeds max length; truncating " + std::to_string(frames) + " → " + std::to_string(maxFrames) + " frames");
        frames = maxFrames;
    }
    const int64_t bucket = pickBucket(frames);
    auto speech = MLMultiArray::make({1, bucket, featureDim}, DT::float32);
    std::memset(speech->dataPointer(), 0, speech->byteCount());
    const int64_t values = frames * featureDim;
    if (features->dataType() == DT::float32 && features->isContiguous()) {
        std::memcpy(speech->dataPointer(), features->dataPointer(), static_cast<size_t>(values) * sizeof(float));
    } else {
        for (int64_t i = 0; i < values; ++i) (*speech)[i] = (*features)[i];
    }
    const auto scalar = [](int64_t value) {
        auto array = MLMultiArray::make({1}, DT::int32);
        static_cast<int32_t*>(array->dataPointer())[0] = static_cast<int32_t>(value);
        return array;
    };
    const auto logits = models_.encoder
                            ->prediction(MLDictionaryFeatureProvider(MLArrayMap{{"speech", speech},
                                                                                {"speech_lengths", scalar(frames)},
                                                                                {"language", scalar(language_)},
                                                                                {"textnorm", scalar(textNorm_)}}))
                            ->multiArray("ctc_logits");
    if (!logits) throw ASRError::processingFailed("SenseVoice encoder produced no `ctc_logits`");
    if (logits->shape().size() < 3) throw ASRError::processingFailed("SenseVoice encoder produced `ctc_logits` of shape " + describeShape(logits->shape()));
    const int64_t valid = std::min(logits->shape()[1], frames + numQueryTokens);
    const auto kept = collapseFrames(LogitsArgmax::argmaxPerFrame(*logits, valid));
    return splitTags(decodeCtcTokenIds(kept, models_.vocabulary));
}

}  // namespace teglo
