#pragma once
// What one English Nemotron streaming model folder is: its chunk size (each size is a folder of
// its own), the streaming configuration in its "metadata.json", and the mel features of one
// chunk as the encoder takes them.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "TegloAudio/ModelNames.hpp"
#include "TegloAudio/Shared/AudioMelFeatures.hpp"
#include "TegloPlatform/ModelRuntime/MLMultiArray.hpp"

namespace daxel {
class JSONValue;
}

namespace teglo {

/// Reading a Nemotron folder's "metadata.json", shared by the English and the multilingual
/// configurations.
namespace NemotronMetadata {
/// The file's top-level object: read and parse errors pass through; any other top level is
/// ASRError.processingFailed with `invalidFormatMessage`.
daxel::JSONValue readObject(const std::filesystem::path& metadataFile, const std::string& invalidFormatMessage);
/// The key's value when it is a number with an exact integer value.
std::optional<int64_t> integer(const daxel::JSONValue& object, std::string_view key);
/// The key's value when it is an array whose every element is such a number.
std::optional<std::vector<int64_t>> integers(const daxel::JSONValue& object, std::string_view key);
}  // namespace NemotronMetadata

enum class NemotronChunkSize : int64_t { ms2240 = 2240, ms1120 = 1120, ms560 = 560 };

namespace NemotronChunkSizes {
/// ms2240, ms1120, ms560.
const std::vector<NemotronChunkSize>& allCases();
/// Exactly 2240, 1120 or 560.
std::optional<NemotronChunkSize> fromRawValue(int64_t milliseconds);
inline int64_t rawValue(NemotronChunkSize size) { return static_cast<int64_t>(size); }
Repo repo(NemotronChunkSize size);
/// "nemotron_coreml_" + the milliseconds + "ms".
std::string subdirectory(NemotronChunkSize size);
}  // namespace NemotronChunkSizes

struct NemotronStreamingConfig {
    int64_t sampleRate = 16000;
    int64_t melFeatures = 128;
    int64_t chunkMelFrames = 224;
    int64_t chunkMs = 2240;
    int64_t preEncodeCache = 9;
    int64_t totalMelFrames = 233;
    int64_t vocabSize = 1024;
    int64_t blankIdx = 1024;
    int64_t encoderDim = 1024;
    int64_t decoderHidden = 640;
    int64_t decoderLayers = 2;
    std::vector<int64_t> cacheChannelShape{1, 24, 70, 1024};
    std::vector<int64_t> cacheTimeShape{1, 24, 1024, 8};

    /// The 2240 ms model's values.
    NemotronStreamingConfig() = default;
    /// Reads a "metadata.json": its read and parse errors pass through; a top level that is not
    /// an object is ASRError.processingFailed "Invalid metadata.json format". A key that is
    /// missing or not an integer (a shape: not a list of integers) takes the 1120 ms model's
    /// value.
    static NemotronStreamingConfig load(const std::filesystem::path& metadataFile);

    /// New samples per chunk: chunkMelFrames × 160.
    int64_t chunkSamples() const { return chunkMelFrames * 160; }

    /// The recogniser cannot run a configuration with chunks of no mel frame, fewer frames in an
    /// encoder input than are carried, or a blank id beyond 32 bits: ASRError.processingFailed.
    void validateForStreaming() const;

    bool operator==(const NemotronStreamingConfig&) const = default;
};

/// The mel input of one chunk: the front end's frames, [1, nMels, T].
struct NemotronMelExtractor {
    std::shared_ptr<AudioMelSpectrogram> mel;
    int64_t nMels = 128;
    int64_t hopLength = 160;

    /// The English front end: 16 kHz, nMels bins, FFT 512, hop 160, window 400 (symmetric Hann),
    /// pre-emphasis 0.97, log(power + 2^-24).
    static NemotronMelExtractor english(int64_t nMels);

    /// Centre-padded frames of `samples` (the sample before the first taken as 0), mel bin by
    /// frame: N samples give ⌊(N + 112) / 160⌋ + 1 frames.
    std::shared_ptr<MLMultiArray> melSpectrogram(std::span<const float> samples) const;
};

}  // namespace teglo
