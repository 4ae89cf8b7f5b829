#include "DaxelDictation/Parakeet/ParakeetEngine.hpp"

#include "DaxelCore/Support/ThreadSettling.hpp"
#include "DaxelDictation/Speech/DictationError.hpp"
#include "TegloAudio/ASR/Parakeet/SlidingWindow/TDT/AsrManager.hpp"
#include "TegloAudio/ASR/Parakeet/SlidingWindow/TDT/AsrModels.hpp"
#include "TegloAudio/ASR/Parakeet/SlidingWindow/TDT/Decoder/TdtDecoderState.hpp"
#include "TegloAudio/Shared/MLModelConfigurationUtils.hpp"

namespace daxel::dictation {

using teglo::AsrManager;
using teglo::AsrModels;
using teglo::AsrModelVersion;
using teglo::ParakeetEncoderPrecision;

std::shared_ptr<ParakeetEngine> ParakeetEngine::make() { return std::shared_ptr<ParakeetEngine>(new ParakeetEngine()); }

std::filesystem::path ParakeetEngine::modelFolder() {
    return teglo::MLModelConfigurationUtils::defaultModelsDirectory(teglo::Repo::parakeetV3);
}

SpeechModelState ParakeetEngine::modelState() {
    {
        std::lock_guard lock(mutex_);
        if (manager_) return SpeechModelState::ready();
        if (downloadProgress_) return SpeechModelState::downloading(*downloadProgress_);
        if (lastError_) return SpeechModelState::failed(*lastError_);
    }
    if (AsrModels::modelsExist(modelFolder(), AsrModelVersion::v3, ParakeetEncoderPrecision::int8))
        return SpeechModelState::ready();
    return SpeechModelState::notDownloaded();
}

std::shared_ptr<AsrManager> ParakeetEngine::loadedManager(const ProgressHandler& progress) {
    std::promise<std::shared_ptr<AsrManager>> promise;
    uint64_t generation;
    {
        std::unique_lock lock(mutex_);
        if (manager_) return manager_;
        if (loading_) {
            // This caller's progress is not attached to the load already running.
            auto running = *loading_;
            lock.unlock();
            ThreadSettling::willBlock();
            return running.get();
        }
        lastError_.reset();
        generation = ++loadGeneration_;
        loading_ = promise.get_future().share();
    }
    try {
        auto manager = load(progress, generation);
        {
            std::lock_guard lock(mutex_);
            manager_ = manager;
            downloadProgress_.reset();
            loading_.reset();
        }
        promise.set_value(manager);
        return manager;
    } catch (const std::exception& e) {
        {
            std::lock_guard lock(mutex_);
            lastError_ = e.what();
            downloadProgress_.reset();
            loading_.reset();
        }
        promise.set_exception(std::current_exception());
        throw;
    }
}

std::shared_ptr<AsrManager> ParakeetEngine::load(const ProgressHandler& progress, uint64_t generation) {
    std::weak_ptr<ParakeetEngine> weak = weak_from_this();
    const teglo::DownloadProgressHandler report = [progress, weak, generation](const teglo::DownloadProgress& p) {
        if (progress) progress(p.fractionCompleted);
        if (auto self = weak.lock()) {
            std::lock_guard lock(self->mutex_);
            // A report that arrives after its load has ended is dropped.
            if (self->loading_ && self->loadGeneration_ == generation) self->downloadProgress_ = p.fractionCompleted;
        }
    };
    const auto folder = AsrModels::download(std::nullopt, false, AsrModelVersion::v3, ParakeetEncoderPrecision::int8, report);
    AsrModels models = AsrModels::load(folder, std::nullopt, AsrModelVersion::v3, ParakeetEncoderPrecision::int8,
                                       std::nullopt, report);
    auto manager = std::make_shared<AsrManager>(teglo::ASRConfig::defaultConfig(), std::nullopt);
    manager->loadModels(models);
    return manager;
}

void ParakeetEngine::prepare(const ProgressHandler& progress) { loadedManager(progress); }

std::shared_ptr<SpeechSession> ParakeetEngine::makeSession(const Locale&, PartialHandler) {
    if (!std::holds_alternative<SpeechModelState::Ready>(modelState().value)) throw DictationError::modelNotReady();
    return std::make_shared<ParakeetSession>(shared_from_this());
}

std::string ParakeetEngine::transcribe(std::vector<float> samples) {
    auto manager = loadedManager(nullptr);
    samples = padded(std::move(samples));
    auto state = teglo::TdtDecoderState::make(decoderLayers);
    std::lock_guard lock(transcribing_);
    return manager->transcribe(samples, state, std::nullopt).text;
}

std::vector<float> ParakeetEngine::padded(std::vector<float> samples) {
    if (samples.size() < minimumInput) samples.resize(minimumInput, 0.0f);
    return samples;
}

std::string ParakeetSession::finish(const std::vector<float>& samples) {
    if (samples.empty()) return "";
    return engine_->transcribe(samples);
}

}  // namespace daxel::dictation
