#include "TegloAudio/TTS/ChatterboxNano/ChatterboxNanoManager.hpp"

#include <mutex>

#include "TegloAudio/TTS/Chatterbox/ChatterboxError.hpp"

namespace teglo {

const AppLogger& ChatterboxNanoManager::logger() {
    static const AppLogger shared(AppLogger::defaultSubsystem(), "ChatterboxNanoManager");
    return shared;
}

bool ChatterboxNanoManager::isLoaded() const {
    std::lock_guard lock(mutex_);
    return models_ != nullptr;
}

void ChatterboxNanoManager::initialize(const DownloadProgressHandler& progressHandler) {
    if (isLoaded()) return;
    auto loaded =
        std::make_shared<const ChatterboxNanoModels>(ChatterboxNanoModels::load(std::nullopt, outputCapacity_, progressHandler));
    {
        std::lock_guard lock(mutex_);
        models_ = std::move(loaded);
    }
    logger().info("Chatterbox Nano models ready (" + std::string(daxel::enumText(outputCapacity_)) + " capacity)");
}

std::string ChatterboxNanoManager::timingLine(const ChatterboxNanoSynthesizer::Result& result) {
    return chatterboxTimingLine(result, "%.2f");
}

ChatterboxNanoManager::Audio ChatterboxNanoManager::synthesize(std::string_view text, float temperature, int64_t topK, float topP,
                                                               float repetitionPenalty, uint64_t seed) {
    if (!isLoaded()) initialize();
    std::shared_ptr<const ChatterboxNanoModels> models;
    {
        std::lock_guard lock(mutex_);
        models = models_;
    }
    if (!models) throw ChatterboxError::processingFailed("models unavailable");
    const ChatterboxNanoSynthesizer synthesizer(*models);
    auto result = synthesizer.synthesize(text, temperature, topK, topP, repetitionPenalty, seed, &mutex_);
    logger().info(timingLine(result));
    return Audio{std::move(result.samples), ChatterboxNanoConstants::sampleRate};
}

}  // namespace teglo
