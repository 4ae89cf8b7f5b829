#include "TegloPlatform/Audio/AudioFormat.hpp"

#include <cmath>
#include <cstring>

namespace teglo {

AudioFormat AudioFormat::standard(double sampleRate, uint32_t channelCount) {
    return AudioFormat{sampleRate, channelCount, CommonFormat::pcmFormatFloat32, false};
}

bool AudioFormat::isValid() const {
    return std::isfinite(sampleRate) && sampleRate > 0 && channelCount >= 1 && channelCount <= 64 &&
           commonFormat != CommonFormat::otherFormat;
}

uint32_t AudioFormat::bytesPerSample() const {
    switch (commonFormat) {
        case CommonFormat::pcmFormatFloat32:
        case CommonFormat::pcmFormatInt32: return 4;
        case CommonFormat::pcmFormatFloat64: return 8;
        case CommonFormat::pcmFormatInt16: return 2;
        case CommonFormat::otherFormat: return 0;
    }
    return 0;
}

std::string AudioFormat::description() const {
    const char* type = "Other";
    switch (commonFormat) {
        case CommonFormat::pcmFormatFloat32: type = "Float32"; break;
        case CommonFormat::pcmFormatFloat64: type = "Float64"; break;
        case CommonFormat::pcmFormatInt16: type = "Int16"; break;
        case CommonFormat::pcmFormatInt32: type = "Int32"; break;
        case CommonFormat::otherFormat: break;
    }
    char text[160];
    std::snprintf(text, sizeof text, "<AudioFormat %.1f Hz, %u ch, %s, %s>", sampleRate, channelCount, type,
                  interleaved ? "interleaved" : "deinterleaved");
    return text;
}

PCMBuffer::PCMBuffer(const AudioFormat& format, uint32_t capacity)
    : format_(format), capacity_(capacity),
      storage_(size_t(capacity) * format.channelCount * format.bytesPerSample()) {}

std::optional<PCMBuffer> PCMBuffer::make(const AudioFormat& format, uint32_t frameCapacity) {
    if (!format.isValid()) return std::nullopt;
    return PCMBuffer(format, frameCapacity);
}

float* PCMBuffer::floatChannelData(uint32_t c) {
    return const_cast<float*>(static_cast<const PCMBuffer*>(this)->floatChannelData(c));
}

const float* PCMBuffer::floatChannelData(uint32_t c) const {
    if (format_.commonFormat != CommonFormat::pcmFormatFloat32 || format_.interleaved || c >= format_.channelCount)
        return nullptr;
    return reinterpret_cast<const float*>(storage_.data()) + size_t(c) * capacity_;
}

float PCMBuffer::sampleAsFloat(uint32_t c, uint32_t frame) const {
    const size_t index = format_.interleaved ? size_t(frame) * format_.channelCount + c : size_t(c) * capacity_ + frame;
    const std::byte* p = storage_.data() + index * format_.bytesPerSample();
    switch (format_.commonFormat) {
        case CommonFormat::pcmFormatFloat32: {
            float v;
            std::memcpy(&v, p, 4);
            return v;
        }
        case CommonFormat::pcmFormatFloat64: {
            double v;
            std::memcpy(&v, p, 8);
            return static_cast<float>(v);
        }
        case CommonFormat::pcmFormatInt16: {
            int16_t v;
            std::memcpy(&v, p, 2);
            return static_cast<float>(v) / 32768.0f;
        }
        case CommonFormat::pcmFormatInt32: {
            int32_t v;
            std::memcpy(&v, p, 4);
            return static_cast<float>(static_cast<double>(v) / 2147483648.0);
        }
        case CommonFormat::otherFormat: break;
    }
    return 0;
}

}  // namespace teglo
