#pragma once
// The public entry of the PocketTTS engine: one language and one model store. Synthesis runs
// with the store bound for the call, once `initialize()` has loaded the pack; a call without a
// voice name takes the default voice. Voice cloning and voice files work before initialisation.
//
// The manager's lock is held only to read or set its two fields, never across a load, a
// synthesis or a file write.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "TegloAudio/Shared/AppLogger.hpp"
#include "TegloAudio/TTS/PocketTTS/Pipeline/PocketTtsModelStore.hpp"
#include "TegloAudio/TTS/PocketTTS/Pipeline/PocketTtsSynthesizer.hpp"

namespace teglo {

class PocketTtsManager {
public:
    PocketTtsManager(std::string defaultVoice = std::string(PocketTtsConstants::defaultVoice),
                     PocketTtsLanguage language = PocketTtsLanguage::english,
                     std::optional<std::filesystem::path> directory = std::nullopt,
                     PocketTtsPrecision precision = PocketTtsPrecision::fp16,
                     PocketTtsModelPlacement placement = PocketTtsModelPlacement::gpu, PocketTtsComputeUnits computeUnits = {},
                     HubCallOptions hubOptions = {});

    PocketTtsLanguage language() const { return language_; }
    bool isAvailable() const;
    PocketTtsModelStore& modelStore() { return *modelStore_; }

    /// Loads what the store still lacks; its error passes through.
    void initialize();
    /// Back to not initialised; the store keeps everything it loaded.
    void cleanup();
    void setDefaultVoice(std::string voice);

    std::vector<uint8_t> synthesize(const std::string& text, std::optional<std::string> voice = std::nullopt,
                                    float temperature = PocketTtsConstants::temperature, bool deEss = true,
                                    int64_t maxTokensPerChunk = PocketTtsConstants::maxTokensPerChunk);
    std::vector<uint8_t> synthesize(const std::string& text, const PocketTtsVoiceData& voiceData,
                                    float temperature = PocketTtsConstants::temperature, bool deEss = true,
                                    int64_t maxTokensPerChunk = PocketTtsConstants::maxTokensPerChunk);
    PocketTtsSynthesizer::SynthesisResult synthesizeDetailed(const std::string& text, std::optional<std::string> voice = std::nullopt,
                                                             float temperature = PocketTtsConstants::temperature,
                                                             bool deEss = true,
                                                             int64_t maxTokensPerChunk = PocketTtsConstants::maxTokensPerChunk);
    daxel::AsyncStream<PocketTtsSynthesizer::AudioFrame> synthesizeStreaming(
        const std::string& text, std::optional<std::string> voice = std::nullopt,
        float temperature = PocketTtsConstants::temperature, int64_t maxTokensPerChunk = PocketTtsConstants::maxTokensPerChunk);
    daxel::AsyncStream<PocketTtsSynthesizer::AudioFrame> synthesizeStreaming(
        const std::string& text, const PocketTtsVoiceData& voiceData, float temperature = PocketTtsConstants::temperature,
        int64_t maxTokensPerChunk = PocketTtsConstants::maxTokensPerChunk);
    std::shared_ptr<PocketTtsSession> makeSession(std::optional<std::string> voice = std::nullopt,
                                                  float temperature = PocketTtsConstants::temperature,
                                                  std::optional<uint64_t> seed = std::nullopt);
    std::shared_ptr<PocketTtsSession> makeSession(const PocketTtsVoiceData& voiceData,
                                                  float temperature = PocketTtsConstants::temperature,
                                                  std::optional<uint64_t> seed = std::nullopt);
    /// Removes an existing file at `output` first (also when the call then fails), then writes
    /// the WAV bytes there.
    void synthesizeToFile(const std::string& text, const std::filesystem::path& output,
                          std::optional<std::string> voice = std::nullopt, float temperature = PocketTtsConstants::temperature,
                          bool deEss = true, int64_t maxTokensPerChunk = PocketTtsConstants::maxTokensPerChunk);

    bool isVoiceCloningAvailable() const;
    PocketTtsVoiceData cloneVoice(const std::filesystem::path& audioFile);
    PocketTtsVoiceData cloneVoice(std::span<const float> samples);
    PocketTtsVoiceData cloneVoiceToFile(const std::filesystem::path& audioFile, const std::filesystem::path& output);
    static void saveClonedVoice(const PocketTtsVoiceData& voice, const std::filesystem::path& file);
    static PocketTtsVoiceData loadClonedVoice(const std::filesystem::path& file);

private:
    /// modelNotFound "PocketTTS model not initialized" unless initialised.
    void requireInitialized() const;
    std::string resolvedVoice(const std::optional<std::string>& voice) const;
    std::shared_ptr<PocketTtsSession> buildSession(const PocketTtsVoiceData& voiceData, float temperature,
                                                   std::optional<uint64_t> seed);

    AppLogger logger_{"PocketTtsManager"};
    const std::unique_ptr<PocketTtsModelStore> modelStore_;
    const PocketTtsLanguage language_;
    mutable std::mutex mutex_;
    std::string defaultVoice_;
    bool isInitialized_ = false;
};

}  // namespace teglo
