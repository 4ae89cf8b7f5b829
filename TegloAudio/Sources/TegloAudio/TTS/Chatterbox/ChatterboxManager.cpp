#include "TegloAudio/TTS/Chatterbox/ChatterboxManager.hpp"

#include <mutex>

#include "TegloAudio/TTS/Chatterbox/ChatterboxError.hpp"

namespace teglo {

const AppLogger& ChatterboxManager::logger() {
    static const AppLogger shared(AppLogger::defaultSubsystem(), "ChatterboxManager");
    return shared;
}

bool ChatterboxManager::isLoaded() const {
    std::lock_guard lock(mutex_);
    return models_ != nullptr;
}

void ChatterboxManager::initialize(const DownloadProgressHandler& progressHandler) {
    if (isLoaded()) return;
    auto loaded = std::make_shared<const ChatterboxModels>(ChatterboxModels::load(std::nullopt, progressHandler));
    {
        std::lock_guard lock(mutex_);
        models_ = std::move(loaded);
    }
    logger().info("Chatterbox Multilingual models ready");
}

std::string ChatterboxManager::timingLine(const ChatterboxSynthesizer::Result& result) {
    return chatterboxTimingLine(result, "%.1f");
}

ChatterboxManager::Audio ChatterboxManager::synthesize(std::string_view text, std::string_view language, float cfgWeight,
                                                       float temperature, float repetitionPenalty, float minP, float topP,
                                                       uint64_t seed) {
    std::shared_ptr<const ChatterboxModels> models;
    {
        std::lock_guard lock(mutex_);
        models = models_;
    }
    if (!models) {
        initialize();
        std::lock_guard lock(mutex_);
        models = models_;
    }
    if (!models) throw ChatterboxError::processingFailed("models unavailable");
    const ChatterboxSynthesizer synthesizer(*models);
    auto result =
        synthesizer.synthesize(text, language, cfgWeight, temperature, repetitionPenalty, minP, topP, seed, &mutex_);
    logger().info(timingLine(result));
    return Audio{std::move(result.samples), ChatterboxConstants::sampleRate};
}

}  // namespace teglo
