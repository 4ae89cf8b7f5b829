#pragma once
// Audio formats and PCM buffers as the toolkit's audio code exchanges them: a sample rate, a
// channel count, a sample type and a layout (channels one after another, or frames interleaved).
// The standard format is 32-bit float with each channel in its own block.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace teglo {

enum class CommonFormat { otherFormat, pcmFormatFloat32, pcmFormatFloat64, pcmFormatInt16, pcmFormatInt32 };

struct AudioFormat {
    double sampleRate = 0;
    uint32_t channelCount = 0;
    CommonFormat commonFormat = CommonFormat::pcmFormatFloat32;
    bool interleaved = false;

    /// 32-bit float, one block per channel.
    static AudioFormat standard(double sampleRate, uint32_t channelCount);
    /// A format the audio code can hold samples in: a positive finite rate, 1 to 64 channels and a
    /// PCM sample type.
    bool isValid() const;
    uint32_t bytesPerSample() const;
    /// e.g. "<AudioFormat 44100.0 Hz, 2 ch, Float32, deinterleaved>".
    std::string description() const;

    bool operator==(const AudioFormat&) const = default;
};

/// Samples in one format, with room for `frameCapacity` frames of which `frameLength` are valid.
class PCMBuffer {
public:
    /// None when the format is not valid.
    static std::optional<PCMBuffer> make(const AudioFormat& format, uint32_t frameCapacity);

    const AudioFormat& format() const { return format_; }
    uint32_t frameCapacity() const { return capacity_; }
    uint32_t frameLength() const { return length_; }
    /// Clamped to the capacity.
    void setFrameLength(uint32_t frames) { length_ = frames < capacity_ ? frames : capacity_; }

    /// Channel `c`'s samples when the format is 32-bit float with one block per channel; null otherwise.
    float* floatChannelData(uint32_t c);
    const float* floatChannelData(uint32_t c) const;
    /// The raw storage: channel blocks of `frameCapacity` samples, or interleaved frames.
    std::byte* data() { return storage_.data(); }
    const std::byte* data() const { return storage_.data(); }
    size_t byteCapacity() const { return storage_.size(); }

    /// Sample `frame` of channel `c` as a float, whatever the format.
    float sampleAsFloat(uint32_t c, uint32_t frame) const;

private:
    PCMBuffer(const AudioFormat& format, uint32_t capacity);
    AudioFormat format_;
    uint32_t capacity_ = 0;
    uint32_t length_ = 0;
    std::vector<std::byte> storage_;
};

}  // namespace teglo
