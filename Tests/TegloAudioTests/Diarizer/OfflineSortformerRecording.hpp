#pragma once
// A minute of quiet (slot 0) and loud (slot 1) noise bursts for the offline Sortformer stand-in,
// laid out so that both speakers talk inside each of the two window overlaps of the default
// geometry (22.72-30.72 s and 45.44-53.44 s), and the turns it holds in 80 ms frames.

#include <cstdint>
#include <vector>

#include "SortformerRecording.hpp"
#include "Support/SyntheticOfflineSortformer.hpp"

namespace teglo::testing {

struct OfflineTurn {
    int64_t slot;
    double start;
    double end;
};

inline const std::vector<OfflineTurn>& offlineTurns() {
    static const std::vector<OfflineTurn> turns{{0, 1, 6},   {1, 7, 12},  {0, 14, 20}, {0, 23, 26}, {1, 27, 30},
                                                {1, 34, 40}, {1, 46, 49}, {0, 50, 53}, {1, 56, 58}};
    return turns;
}

/// The turns of offlineTurns() (quiet noise for slot 0, loud for slot 1) in 60 s of silence.
inline std::vector<float> offlineTwoSpeakerRecording() {
    std::vector<float> out(60 * 16000, 0.0f);
    for (const auto& turn : offlineTurns()) {
        const auto from = static_cast<size_t>(turn.start * 16000), to = static_cast<size_t>(turn.end * 16000);
        const auto burst = sortformerNoise(to - from, turn.slot == 0 ? 0.02f : 0.4f, static_cast<uint32_t>(from + 1));
        std::copy(burst.begin(), burst.end(), out.begin() + static_cast<std::ptrdiff_t>(from));
    }
    return out;
}

/// The stand-in's thresholds calibrated on the Sortformer front end.
inline SyntheticOfflineSortformerOptions calibratedOfflineOptions(SyntheticOfflineSortformerOptions options = {}) {
    const auto streaming = calibratedOptions();
    options.silence = streaming.silence;
    options.split = streaming.split;
    return options;
}

}  // namespace teglo::testing
