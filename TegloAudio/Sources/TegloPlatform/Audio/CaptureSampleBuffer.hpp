#pragma once
// A block of captured audio as the capture layer delivers it: the stream's format description
// (absent when the capture gave none), the number of frames, and the PCM bytes in that format's
// layout (interleaved frames, or one block per channel).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "TegloPlatform/Audio/AudioFormat.hpp"

namespace teglo {

struct CaptureSampleBuffer {
    std::optional<AudioFormat> formatDescription;
    int64_t numSamples = 0;
    std::vector<std::byte> data;

    /// Status codes of copyPCMData.
    static constexpr int32_t noErr = 0;
    static constexpr int32_t errorRequiredParameterMissing = -12731;
    static constexpr int32_t errorArrayTooSmall = -12737;
    static constexpr int32_t errorInvalidFormat = -12740;

    /// Copies `count` frames from `firstFrame` into `buffer` (in this buffer's format) from its
    /// start; answers noErr or one of the error statuses above.
    int32_t copyPCMData(int64_t firstFrame, int64_t count, PCMBuffer& buffer) const;
};

}  // namespace teglo
