#include "TegloAudio/TTS/PocketTTS/PocketTtsManager.hpp"

#include "TegloAudio/TTS/PocketTTS/Pipeline/PocketTtsVoiceCloner.hpp"
#include "TegloAudio/TTS/PocketTTS/PocketTTSError.hpp"
#include "TegloPlatform/Files/FileManager.hpp"

namespace teglo {

namespace S = PocketTtsSynthesizer;

PocketTtsManager::PocketTtsManager(std::string defaultVoice, PocketTtsLanguage language,
                                   std::optional<std::filesystem::path> directory, PocketTtsPrecision precision,
                                   PocketTtsModelPlacement placement, PocketTtsComputeUnits computeUnits,
                                   HubCallOptions hubOptions)
    : modelStore_(std::make_unique<PocketTtsModelStore>(language, std::move(directory), precision, placement,
                                                        std::move(computeUnits), std::move(hubOptions))),
      language_(language),
      defaultVoice_(std::move(defaultVoice)) {}

bool PocketTtsManager::isAvailable() const {
    std::lock_guard lock(mutex_);
    return isInitialized_;
}

void PocketTtsManager::initialize() {
    modelStore_->loadIfNeeded();
    {
        std::lock_guard lock(mutex_);
        isInitialized_ = true;
    }
    logger_.notice("PocketTtsManager initialized");
}

void PocketTtsManager::cleanup() {
    std::lock_guard lock(mutex_);
    isInitialized_ = false;
}

void PocketTtsManager::setDefaultVoice(std::string voice) {
    std::lock_guard lock(mutex_);
    defaultVoice_ = std::move(voice);
}

void PocketTtsManager::requireInitialized() const {
    if (!isAvailable()) throw PocketTTSError::modelNotFound("PocketTTS model not initialized");
}

std::string PocketTtsManager::resolvedVoice(const std::optional<std::string>& voice) const {
    if (voice) return *voice;
    std::lock_guard lock(mutex_);
    return defaultVoice_;
}

std::vector<uint8_t> PocketTtsManager::synthesize(const std::string& text, std::optional<std::string> voice, float temperature,
                                                  bool deEss, int64_t maxTokensPerChunk) {
    return synthesizeDetailed(text, std::move(voice), temperature, deEss, maxTokensPerChunk).audio;
}

std::vector<uint8_t> PocketTtsManager::synthesize(const std::string& text, const PocketTtsVoiceData& voiceData, float temperature,
                                                  bool deEss, int64_t maxTokensPerChunk) {
    requireInitialized();
    return S::withModelStore(*modelStore_, [&] {
               return S::synthesize(text, voiceData, temperature, std::nullopt, deEss, maxTokensPerChunk, language_);
           }).audio;
}

S::SynthesisResult PocketTtsManager::synthesizeDetailed(const std::string& text, std::optional<std::string> voice,
                                                        float temperature, bool deEss, int64_t maxTokensPerChunk) {
    requireInitialized();
    const auto name = resolvedVoice(voice);
    return S::withModelStore(*modelStore_, [&] {
        return S::synthesize(text, name, temperature, std::nullopt, deEss, maxTokensPerChunk, language_);
    });
}

daxel::AsyncStream<S::AudioFrame> PocketTtsManager::synthesizeStreaming(const std::string& text, std::optional<std::string> voice,
                                                                        float temperature, int64_t maxTokensPerChunk) {
    requireInitialized();
    const auto name = resolvedVoice(voice);
    return S::withModelStore(*modelStore_, [&] {
        return S::synthesizeStreaming(text, name, temperature, std::nullopt, maxTokensPerChunk, language_);
    });
}

daxel::AsyncStream<S::AudioFrame> PocketTtsManager::synthesizeStreaming(const std::string& text,
                                                                        const PocketTtsVoiceData& voiceData, float temperature,
                                                                        int64_t maxTokensPerChunk) {
    requireInitialized();
    return S::withModelStore(*modelStore_, [&] {
        return S::synthesizeStreaming(text, voiceData, temperature, std::nullopt, maxTokensPerChunk, language_);
    });
}

std::shared_ptr<PocketTtsSession> PocketTtsManager::makeSession(std::optional<std::string> voice, float temperature,
                                                                std::optional<uint64_t> seed) {
    requireInitialized();
    const auto voiceData = modelStore_->voiceData(resolvedVoice(voice));
    return buildSession(voiceData, temperature, seed);
}

std::shared_ptr<PocketTtsSession> PocketTtsManager::makeSession(const PocketTtsVoiceData& voiceData, float temperature,
                                                                std::optional<uint64_t> seed) {
    requireInitialized();
    return buildSession(voiceData, temperature, seed);
}

std::shared_ptr<PocketTtsSession> PocketTtsManager::buildSession(const PocketTtsVoiceData& voiceData, float temperature,
                                                                 std::optional<uint64_t> seed) {
    return S::withModelStore(*modelStore_, [&] { return S::makeSession(voiceData, temperature, seed, language_); });
}

void PocketTtsManager::synthesizeToFile(const std::string& text, const std::filesystem::path& output,
                                        std::optional<std::string> voice, float temperature, bool deEss,
                                        int64_t maxTokensPerChunk) {
    if (FileManager::fileExists(output)) FileManager::removeItem(output);
    const auto audio = synthesize(text, std::move(voice), temperature, deEss, maxTokensPerChunk);
    FileManager::writeAtomically(output, std::string_view(reinterpret_cast<const char*>(audio.data()), audio.size()));
    logger_.notice("Saved synthesized audio to: " + output.filename().string());
}

bool PocketTtsManager::isVoiceCloningAvailable() const { return modelStore_->isMimiEncoderAvailable(); }

PocketTtsVoiceData PocketTtsManager::cloneVoice(const std::filesystem::path& audioFile) {
    modelStore_->loadMimiEncoderIfNeeded();
    return modelStore_->cloneVoice(audioFile);
}

PocketTtsVoiceData PocketTtsManager::cloneVoice(std::span<const float> samples) {
    modelStore_->loadMimiEncoderIfNeeded();
    return modelStore_->cloneVoice(samples);
}

PocketTtsVoiceData PocketTtsManager::cloneVoiceToFile(const std::filesystem::path& audioFile, const std::filesystem::path& output) {
    modelStore_->loadMimiEncoderIfNeeded();
    auto voice = modelStore_->cloneVoice(audioFile);
    PocketTtsVoiceCloner::saveVoice(voice, output);
    return voice;
}

void PocketTtsManager::saveClonedVoice(const PocketTtsVoiceData& voice, const std::filesystem::path& file) {
    PocketTtsVoiceCloner::saveVoice(voice, file);
}

PocketTtsVoiceData PocketTtsManager::loadClonedVoice(const std::filesystem::path& file) {
    return PocketTtsVoiceCloner::loadVoice(file);
}

}  // namespace teglo
