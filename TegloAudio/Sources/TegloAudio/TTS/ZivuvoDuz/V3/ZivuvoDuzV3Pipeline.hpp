#pragma once
// The v3 engine: one chunk of token ids, a 256-value style (timbre half, then prosody half) and
// a speed become 24 kHz samples. The text encoder and the decoder run as fixed-shape bucket
// models, the smallest that fits, with masks and crops; the harmonic excitation is computed on
// the processor; a chunk longer than the largest bucket takes the general-shape stage models.
// One synthesis at a time per pipeline.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <vector>

#include "TegloAudio/TTS/ZivuvoDuz/V3/ZivuvoDuzV3NativeSource.hpp"
#include "TegloPlatform/ModelRuntime/MLModel.hpp"

namespace teglo {

class ZivuvoDuzV3Pipeline {
public:
    struct Result {
        /// Exactly 600 per acoustic frame, all finite.
        std::vector<float> samples;
        int64_t acousticFrames = 0;
        std::vector<int32_t> predictedDurations;
        /// Milliseconds per stage key that ran.
        std::map<std::string, double> timings;
        /// True when the decoder bucket and the source generator made the audio.
        bool usedFastVocoder = false;
    };

    static constexpr const char* inputMessage = "Expected 2...512 valid tokens, finite 256-value style and positive speed";
    static constexpr int64_t hiddenWidth = 768;
    static constexpr int32_t maxTokenId = 177;
    static constexpr int64_t samplesPerFrame = 600;
    static constexpr int64_t maxFrames = 2000;

    /// Reads "native-source.json" of the fast folder, finds the buckets and opens every model
    /// (a package is compiled once into its compiled folder beside it). Throws the first error.
    ZivuvoDuzV3Pipeline(const std::filesystem::path& baseDirectory, const std::filesystem::path& fastDirectory,
                        const std::filesystem::path& decoderDirectory);

    /// Throws ZivuvoDuzV3Error, the runtime's errors, or daxel::CancellationError when `stop` is
    /// requested before a prediction.
    Result synthesize(const std::vector<int32_t>& inputIds, const std::vector<float>& style, float speed,
                      const std::stop_token& stop = {});

    /// A new half array with the last axis cropped or zero-padded to `length`. Throws
    /// ZivuvoDuzV3Error::InvalidInput "Invalid resize shape" unless the array is a rank-2 or
    /// rank-3 half array whose first dimension is 1 and `length` is at least 1.
    static std::shared_ptr<MLMultiArray> resizeTime(const MLMultiArray& array, int64_t length);

    /// Padded lengths whose model names end in a decimal number after `prefix`, among the
    /// ".mlpackage" and ".mlmodelc" entries of `folder`; unique, ascending.
    static std::vector<int64_t> buckets(const std::filesystem::path& folder, const std::string& prefix);

    const std::vector<int64_t>& albertBuckets() const noexcept { return albertBuckets_; }
    const std::vector<int64_t>& decoderBuckets() const noexcept { return decoderBuckets_; }
    const std::map<std::string, std::shared_ptr<MLModel>, std::less<>>& models() const noexcept { return models_; }

private:
    Result run(const std::vector<int32_t>& inputIds, const std::vector<float>& style, float speed,
               const std::stop_token& stop);

    std::mutex lock_;
    ZivuvoDuzV3NativeSource source_;
    std::vector<int64_t> albertBuckets_;
    std::vector<int64_t> decoderBuckets_;
    std::map<std::string, std::shared_ptr<MLModel>, std::less<>> models_;
};

}  // namespace teglo
