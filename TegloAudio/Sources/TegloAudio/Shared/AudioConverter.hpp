#pragma once
// Turns audio from a file, a PCM buffer, a capture sample buffer or an array of samples into
// one array of mono 32-bit float samples at the target rate (16 kHz unless asked otherwise).
// Calls share nothing, so one converter may serve several callers at once.

#include <cstdint>
#include <exception>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "TegloAudio/Shared/AppLogger.hpp"
#include "TegloPlatform/Audio/AudioFormat.hpp"
#include "TegloPlatform/Audio/CaptureSampleBuffer.hpp"

namespace teglo {

class AudioConverterError : public std::exception {
public:
    enum class Kind {
        conversionFailed,
        sampleBufferCopyFailed,
        failedToCreateConverter,
        failedToCreateBuffer,
        sampleBufferFormatMissing,
        failedToCreateSourceFormat,
    };

    /// `underlying`: the converter's own description of what failed, if it gave one.
    static AudioConverterError conversionFailed(std::optional<std::string> underlying);
    static AudioConverterError sampleBufferCopyFailed(int32_t status);
    explicit AudioConverterError(Kind kind);

    Kind kind() const { return kind_; }
    int32_t status() const { return status_; }
    const char* what() const noexcept override { return description_.c_str(); }

private:
    Kind kind_;
    int32_t status_ = 0;
    std::string description_;
};

class AudioConverter {
public:
    /// Target: `targetFormat` as given, or 32-bit float mono at 16 kHz.
    explicit AudioConverter(std::optional<AudioFormat> targetFormat = std::nullopt, bool debug = false);
    /// Target: 32-bit float mono at `sampleRate`.
    explicit AudioConverter(double sampleRate, bool debug = false);

    const AudioFormat& targetFormat() const { return targetFormat_; }

    /// The file's samples at the target; the audio file's own errors when it cannot be opened
    /// (or read before any sample), AudioConverterError otherwise.
    std::vector<float> resampleAudioFile(const std::string& path) const;
    /// The same for a "file://" address (AudioFileError for any other address).
    std::vector<float> resampleAudioFileURL(const std::string& fileURL) const;
    std::vector<float> resampleBuffer(const PCMBuffer& buffer) const;
    std::vector<float> resample(std::span<const float> samples, double sampleRate) const;
    std::vector<float> resampleSampleBuffer(const CaptureSampleBuffer& sampleBuffer) const;
    /// The sample buffer's audio in its own format, unconverted.
    PCMBuffer extractAVAudioPCMBuffer(const CaptureSampleBuffer& sampleBuffer) const;

private:
    bool isTargetFormat(const AudioFormat& format) const;
    std::vector<float> convertBuffer(const PCMBuffer& buffer, const AudioFormat& format) const;
    std::vector<float> linearResample(const PCMBuffer& buffer, const AudioFormat& format) const;
    std::vector<float> extractMonoFloat32(const PCMBuffer& buffer) const;
    std::vector<float> resampleWithAVAudio(std::span<const float> samples, double from, double to) const;

    AppLogger logger_{"AudioConverter"};
    AudioFormat targetFormat_;
    bool debug_ = false;
};

/// 16-bit PCM WAV file images of mono float samples.
namespace AudioWAV {
/// A 44-byte RIFF header and one little-endian 16-bit sample per input sample; with `normalize`
/// the samples are first divided by their largest magnitude (when it is above 0).
std::vector<uint8_t> data(std::span<const float> samples, double sampleRate, bool normalize);
}  // namespace AudioWAV

}  // namespace teglo
