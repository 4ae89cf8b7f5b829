#include "TegloPlatform/Audio/CaptureSampleBuffer.hpp"

#include <cstring>

namespace teglo {

int32_t CaptureSampleBuffer::copyPCMData(int64_t firstFrame, int64_t count, PCMBuffer& buffer) const {
    if (!formatDescription) return errorRequiredParameterMissing;
    const AudioFormat& f = *formatDescription;
    if (!(buffer.format() == f)) return errorInvalidFormat;
    if (firstFrame < 0 || count < 0 || firstFrame + count > numSamples || count > buffer.frameCapacity())
        return errorArrayTooSmall;
    const size_t sample = f.bytesPerSample(), channels = f.channelCount;
    if (data.size() < size_t(numSamples) * channels * sample) return errorArrayTooSmall;
    if (f.interleaved) {
        std::memcpy(buffer.data(), data.data() + size_t(firstFrame) * channels * sample, size_t(count) * channels * sample);
    } else {
        for (size_t c = 0; c < channels; ++c)
            std::memcpy(buffer.data() + c * buffer.frameCapacity() * sample,
                        data.data() + (c * size_t(numSamples) + size_t(firstFrame)) * sample, size_t(count) * sample);
    }
    return noErr;
}

}  // namespace teglo
