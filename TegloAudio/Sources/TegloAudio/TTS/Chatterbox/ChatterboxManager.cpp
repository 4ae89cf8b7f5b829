#include "TegloAudio/TTS/Chatterbox/ChatterboxManager.hpp"

#include <cstdio>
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

std::string ChatterboxManager::timingLine(const ChatterboxSynthesizer::Result& r) {
    const auto wholeMs = [](double seconds) { return std::to_string(static_cast<int64_t>(seconds * 1000)); };
    const auto oneDecimal = [](double value) {
        char text[64];
        std::snprintf(text, sizeof text, "%.1f", value);
        return std::string(text);
    };
    const double divisor = r.generatedTokenCount < 2 ? 1.0 : static_cast<double>(r.generatedTokenCount);
    return "Synthesized " + oneDecimal(static_cast<double>(r.samples.size()) / 24000.0) + "s (" +
           std::to_string(r.speechTokenCount) + " tokens): prefill " + wholeMs(r.prefillSeconds) + "ms, decode " +
           oneDecimal(r.decodeSeconds * 1000 / divisor) + "ms/token, flow " + wholeMs(r.flowSeconds) + "ms, vocoder " +
           wholeMs(r.vocoderSeconds) + "ms";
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
