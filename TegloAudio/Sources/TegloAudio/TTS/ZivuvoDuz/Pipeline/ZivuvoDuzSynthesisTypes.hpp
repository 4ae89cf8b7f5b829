#pragma once
// What the Kokoro engine shares around one synthesis: the seven stages of the chain and their
// model bundles, the compute units per stage, the timings per stage and the result, which joins
// over chunks.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "DaxelCore/Support/Coding.hpp"
#include "TegloAudio/TTS/Shared/TtsTypes.hpp"
#include "TegloPlatform/ModelRuntime/MLModelConfiguration.hpp"

namespace teglo {

/// In order of execution.
enum class ZivuvoDuzStage { albert, postAlbert, alignment, prosody, noise, vocoder, tail };
DAXEL_ENUM(ZivuvoDuzStage, (albert, "albert"), (postAlbert, "postAlbert"), (alignment, "alignment"),
           (prosody, "prosody"), (noise, "noise"), (vocoder, "vocoder"), (tail, "tail"))

inline std::string_view rawValue(ZivuvoDuzStage stage) { return daxel::enumText(stage); }
inline std::optional<ZivuvoDuzStage> stageFromRawValue(std::string_view text) {
    return daxel::parseEnum<ZivuvoDuzStage>(text);
}
const std::vector<ZivuvoDuzStage>& allZivuvoDuzStages();
/// The compiled model folder ("KokoroProsody_v2.mlmodelc").
std::string_view bundleName(ZivuvoDuzStage stage);

/// The running system's major version, where the platform has one; none on Linux. Tests swap
/// the answer with `ScopedOperatingSystemMajorVersion`.
std::optional<int> operatingSystemMajorVersion();
/// The minor version beside the major one, where the platform has one; none on Linux.
std::optional<int> operatingSystemMinorVersion();

class ScopedOperatingSystemMajorVersion {
public:
    explicit ScopedOperatingSystemMajorVersion(std::optional<int> version, int minor = 0);
    ~ScopedOperatingSystemMajorVersion();
    ScopedOperatingSystemMajorVersion(const ScopedOperatingSystemMajorVersion&) = delete;
    ScopedOperatingSystemMajorVersion& operator=(const ScopedOperatingSystemMajorVersion&) = delete;

private:
    std::optional<std::optional<int>> previous_;
    int previousMinor_ = 0;
};

struct ZivuvoDuzComputeUnits {
    MLComputeUnits albert;
    MLComputeUnits postAlbert;
    MLComputeUnits alignment;
    MLComputeUnits prosody;
    MLComputeUnits noise;
    MLComputeUnits vocoder;
    MLComputeUnits tail;

    /// The neural engine for every stage but Noise and Tail, which run on the GPU below system
    /// version 27 and on the processor from 27 on (and where the system names no version).
    static ZivuvoDuzComputeUnits defaultUnits();
    static ZivuvoDuzComputeUnits allAne();
    static ZivuvoDuzComputeUnits cpuAndGpu();
    static ZivuvoDuzComputeUnits cpuOnly();
    static ZivuvoDuzComputeUnits aneTailGpu();
    static ZivuvoDuzComputeUnits aneTailCpu();
    static ZivuvoDuzComputeUnits fromPreset(TtsComputeUnitPreset preset);

    MLComputeUnits units(ZivuvoDuzStage stage) const;
    bool operator==(const ZivuvoDuzComputeUnits&) const = default;
};

/// Milliseconds per stage. The chain fills the first seven; `nativeSource`, `decoder` and
/// `generator` only the v3 path.
struct ZivuvoDuzStageTimings {
    double albert = 0;
    double postAlbert = 0;
    double alignment = 0;
    double prosody = 0;
    double noise = 0;
    double vocoder = 0;
    double tail = 0;
    double nativeSource = 0;
    double decoder = 0;
    double generator = 0;

    double totalMs() const;
    ZivuvoDuzStageTimings& operator+=(const ZivuvoDuzStageTimings& other);
    bool operator==(const ZivuvoDuzStageTimings&) const = default;
};

struct ZivuvoDuzSynthesisResult {
    std::vector<float> samples;
    int64_t sampleRate = 24000;
    int64_t encoderTokens = 0;
    /// The sum of the predicted durations.
    int64_t acousticFrames = 0;
    std::vector<int32_t> inputIds;
    /// Frames per token after clamping.
    std::vector<int32_t> predictedDurations;
    /// Set by the manager; absent when a chain or v3 run returns.
    std::optional<std::string> normalizedText;
    std::string phonemes;
    ZivuvoDuzStageTimings timings;
    bool usedFastVocoder = false;

    ZivuvoDuzSynthesisResult() = default;
    ZivuvoDuzSynthesisResult(std::vector<float> samples, int64_t sampleRate, int64_t encoderTokens,
                             int64_t acousticFrames, ZivuvoDuzStageTimings timings, std::vector<int32_t> inputIds,
                             std::vector<int32_t> predictedDurations, std::optional<std::string> normalizedText,
                             std::string phonemes, bool usedFastVocoder);

    double durationSeconds() const;

    /// The results end to end: lists joined, counts and every timing summed, the first one's
    /// sample rate (24000 for none), no text or phonemes, the fast vocoder only when every one
    /// of a non-empty list used it.
    static ZivuvoDuzSynthesisResult concatenating(const std::vector<ZivuvoDuzSynthesisResult>& results);
};

}  // namespace teglo
