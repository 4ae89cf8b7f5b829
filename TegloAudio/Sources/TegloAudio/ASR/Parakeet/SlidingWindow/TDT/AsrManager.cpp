#include "TegloAudio/ASR/Parakeet/SlidingWindow/TDT/AsrManager.hpp"

#include <algorithm>
#include <cstring>

#include "TegloAudio/Shared/ANEMemoryUtils.hpp"
#include "TegloAudio/Shared/ASRConstants.hpp"

namespace teglo {

AsrManager::AsrManager(ASRConfig config, std::optional<AsrModels> models) : config_(std::move(config)) {
    if (models) adopt(*models);
    // One window's audio and length and one decoder state array are ready before the first call.
    sharedMLArrayCache().prewarm({{{1, 240000}, MLMultiArrayDataType::float32},
                                  {{1}, MLMultiArrayDataType::int32},
                                  {{2, 1, 640}, MLMultiArrayDataType::float32}});
    progressEmitter_->ensureSession();
}

void AsrManager::adopt(const AsrModels& models) {
    auto punctuation = ASRConstants::punctuationTokenIds(models.vocabulary);
    std::lock_guard lock(mutex_);
    asrModels_ = models;
    preprocessorModel_ = models.preprocessor;
    encoderModel_ = models.encoder;
    decoderModel_ = models.decoder;
    jointModel_ = models.joint;
    vocabulary_ = models.vocabulary;
    punctuationTokenIds_ = std::move(punctuation);
}

void AsrManager::loadModels(const AsrModels& models) {
    logger_.info("Loading AsrManager with provided models");
    adopt(models);
    logger_.info("AsrManager loaded successfully with provided models");
}

AsrManager::Loaded AsrManager::snapshot() const {
    std::lock_guard lock(mutex_);
    return {preprocessorModel_, encoderModel_, decoderModel_, jointModel_, asrModels_, vocabulary_, punctuationTokenIds_};
}

bool AsrManager::isAvailable() const {
    std::lock_guard lock(mutex_);
    if (!decoderModel_ || !jointModel_ || !preprocessorModel_) return false;
    if (!asrModels_ || asrModels_->version == AsrModelVersion::tdtCtc110m) return true;
    return encoderModel_ != nullptr;
}

int AsrManager::decoderLayerCount() const {
    std::lock_guard lock(mutex_);
    return asrModels_ ? decoderLayers(asrModels_->version) : 2;
}

bool AsrManager::melChunkContext() const {
    if (config_.melChunkContextOverride) return *config_.melChunkContextOverride;
    std::lock_guard lock(mutex_);
    return !(asrModels_ && isV3Family(asrModels_->version));
}

std::optional<AsrModels> AsrManager::asrModels() const {
    std::lock_guard lock(mutex_);
    return asrModels_;
}

std::unordered_map<int, std::string> AsrManager::vocabulary() const {
    std::lock_guard lock(mutex_);
    return vocabulary_;
}

std::set<int> AsrManager::punctuationTokenIds() const {
    std::lock_guard lock(mutex_);
    return punctuationTokenIds_;
}

AsrManager::PreprocessorInput AsrManager::preparePreprocessorInput(const std::vector<float>& samples,
                                                                   std::optional<int64_t> actualLength) const {
    const auto n = static_cast<int64_t>(samples.size());
    auto audio = sharedMLArrayCache().getArray({1, n}, MLMultiArrayDataType::float32);
    try {
        std::memcpy(audio->dataPointer(), samples.data(), samples.size() * sizeof(float));
        auto length = MLMultiArray::make({1}, MLMultiArrayDataType::int32);
        (*length)[0] = static_cast<double>(actualLength.value_or(n));
        auto provider = std::make_shared<MLDictionaryFeatureProvider>(MLArrayMap{{"audio_signal", audio}, {"audio_length", length}});
        return {std::move(provider), audio};
    } catch (...) {
        sharedMLArrayCache().returnArray(audio);
        throw;
    }
}

std::string AsrManager::convertTokensToText(const std::vector<int64_t>& tokenIds) const {
    if (tokenIds.empty()) return {};
    std::string text;
    {
        std::lock_guard lock(mutex_);
        for (int64_t id : tokenIds) {
            auto entry = vocabulary_.find(static_cast<int>(id));
            if (entry != vocabulary_.end()) text += entry->second;
        }
    }
    text = replacingWordMarks(std::move(text), " ");
    const size_t begin = text.find_first_not_of(" \t");
    if (begin == std::string::npos) return {};
    const size_t end = text.find_last_not_of(" \t");
    return text.substr(begin, end - begin + 1);
}

std::shared_ptr<ProgressEmitter::Stream> AsrManager::transcriptionProgressStream() {
    return progressEmitter_->ensureSession();
}

void AsrManager::reset() { sharedMLArrayCache().removeAll(); }

void AsrManager::cleanup() {
    {
        std::lock_guard lock(mutex_);
        asrModels_.reset();
        preprocessorModel_.reset();
        encoderModel_.reset();
        decoderModel_.reset();
        jointModel_.reset();
    }
    sharedMLArrayCache().removeAll();
    logger_.info("AsrManager resources cleaned up");
}

}  // namespace teglo
