#pragma once
// The entry of the PocketTTS pipeline: a text and a voice (by name, or as voice data) into audio
// at 24000 Hz, as a stream of frames produced in the background or as one result with WAV bytes.
// The models come from the store bound by `withModelStore`; every check runs before a stream is
// returned, and later failures end the stream.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "DaxelCore/Support/AsyncStream.hpp"
#include "TegloAudio/TTS/PocketTTS/Pipeline/PocketTtsFrameGenerator.hpp"
#include "TegloAudio/TTS/PocketTTS/Pipeline/PocketTtsSessionSetup.hpp"

namespace teglo::PocketTtsSynthesizer {

struct SynthesisResult {
    /// A 16-bit mono WAV file of the samples, peak-normalised.
    std::vector<uint8_t> audio;
    /// The frames' samples in order, de-essed when asked; not normalised.
    std::vector<float> samples;
    int64_t frameCount = 0;
    std::optional<int64_t> eosStep;
    bool operator==(const SynthesisResult&) const = default;
};

daxel::AsyncStream<AudioFrame> synthesizeStreaming(const std::string& text, const PocketTtsVoiceData& voiceData,
                                                   float temperature, std::optional<uint64_t> seed, int64_t maxTokensPerChunk,
                                                   PocketTtsLanguage language);
daxel::AsyncStream<AudioFrame> synthesizeStreaming(const std::string& text, const std::string& voice, float temperature,
                                                   std::optional<uint64_t> seed, int64_t maxTokensPerChunk,
                                                   PocketTtsLanguage language);

/// Reads the stream to its end (a stop ends it early, with the audio so far); de-esses at -3 dB
/// when `deEss`.
SynthesisResult synthesize(const std::string& text, const PocketTtsVoiceData& voiceData, float temperature,
                           std::optional<uint64_t> seed, bool deEss, int64_t maxTokensPerChunk, PocketTtsLanguage language,
                           std::stop_token stop = {});
SynthesisResult synthesize(const std::string& text, const std::string& voice, float temperature, std::optional<uint64_t> seed,
                           bool deEss, int64_t maxTokensPerChunk, PocketTtsLanguage language, std::stop_token stop = {});

}  // namespace teglo::PocketTtsSynthesizer
