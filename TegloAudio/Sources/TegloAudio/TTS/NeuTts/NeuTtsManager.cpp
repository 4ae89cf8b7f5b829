#include "TegloAudio/TTS/NeuTts/NeuTtsManager.hpp"

#include <cstdio>
#include <mutex>

namespace teglo {

const AppLogger& NeuTtsManager::logger() {
    static const AppLogger shared(AppLogger::defaultSubsystem(), "NeuTtsManager");
    return shared;
}

bool NeuTtsManager::isLoaded() const {
    std::lock_guard lock(mutex_);
    return models_ != nullptr;
}

void NeuTtsManager::initialize(const DownloadProgressHandler& progressHandler) {
    if (isLoaded()) return;
    auto loaded = std::make_shared<const NeuTtsModels>(NeuTtsModels::load(std::nullopt, progressHandler));
    {
        std::lock_guard lock(mutex_);
        models_ = std::move(loaded);
    }
    logger().info("NeuTTS-2E models ready");
}

std::string NeuTtsManager::timingLine(const NeuTtsSynthesizer::Result& r) {
    const auto wholeMs = [](double seconds) { return std::to_string(static_cast<int64_t>(seconds * 1000)); };
    const auto formatted = [](const char* format, double value) {
        char text[64];
        std::snprintf(text, sizeof text, format, value);
        return std::string(text);
    };
    const double divisor = r.generatedTokenCount < 2 ? 1.0 : static_cast<double>(r.generatedTokenCount);
    return "Synthesized " + formatted("%.2f", static_cast<double>(r.samples.size()) / 24000.0) + "s (" +
           std::to_string(r.codeCount) + " codes): prefill " + wholeMs(r.prefillSeconds) + "ms, decode " +
           formatted("%.1f", r.decodeSeconds * 1000 / divisor) + "ms/token, codec " + wholeMs(r.codecSeconds) + "ms";
}

NeuTtsManager::Audio NeuTtsManager::synthesize(std::string_view text, std::string_view speaker, std::string_view emotion,
                                               float temperature, int64_t topK, uint64_t seed) {
    if (!isLoaded()) initialize();
    std::shared_ptr<const NeuTtsModels> models;
    {
        std::lock_guard lock(mutex_);
        models = models_;
    }
    const NeuTtsSynthesizer synthesizer(*models);
    auto result = synthesizer.synthesize(text, speaker, emotion, temperature, topK, seed, &mutex_);
    logger().info(timingLine(result));
    return Audio{std::move(result.samples), NeuTtsConstants::sampleRate};
}

}  // namespace teglo
