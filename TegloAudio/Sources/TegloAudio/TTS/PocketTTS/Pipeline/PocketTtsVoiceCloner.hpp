#pragma once
// Voice cloning: a voice prompt made from a recording through the Mimi encoder (a fixed
// ten-second window, the frames that cover real audio kept), placed in the pack's speaker space
// by an optional projection; and voice files, the prompt's floats with nothing around them.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

#include "TegloAudio/TTS/PocketTTS/Assets/PocketTtsConstantsLoader.hpp"
#include "TegloPlatform/ModelRuntime/MLModel.hpp"

namespace teglo::PocketTtsVoiceCloner {

inline constexpr int64_t sampleRate = 24000;
inline constexpr int64_t frameSize = 1920;
inline constexpr int64_t encoderInputSamples = 240000;
inline constexpr int64_t maxVoiceFrames = 125;
inline constexpr double minDurationSeconds = 1.0;
inline constexpr double maxDurationSeconds = 10.0;

/// The two matrices that carry the shared encoder's output into a pack's speaker space: each
/// 32 768 floats, 1024 rows of 32 (the encoder's pseudo-inverse and the pack's target projection).
struct SpeakerProjection {
    std::vector<float> encoderRecoverPinv;
    std::vector<float> targetProj;
    bool operator==(const SpeakerProjection&) const = default;
};

/// The file's samples at 24 kHz mono, then cloned as below.
PocketTtsVoiceData cloneVoice(const std::filesystem::path& audioFile, const MLModel& encoder,
                              const std::optional<SpeakerProjection>& projection);
/// Mono 24 kHz samples, at least one second: the first ten seconds (padded with silence) through
/// the encoder, one frame per 1920 samples used.
PocketTtsVoiceData cloneVoice(std::span<const float> samples, const MLModel& encoder,
                              const std::optional<SpeakerProjection>& projection);
/// Writes the prompt as little-endian floats, replacing the file atomically: a failed write
/// leaves the previous voice whole.
void saveVoice(const PocketTtsVoiceData& voice, const std::filesystem::path& file);
/// A voice file of 1 to 125 frames.
PocketTtsVoiceData loadVoice(const std::filesystem::path& file);

}  // namespace teglo::PocketTtsVoiceCloner
