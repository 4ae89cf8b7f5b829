#pragma once
// Settings of the greedy token-and-duration decoder.

#include <cstdint>
#include <vector>

namespace teglo {

struct TdtConfig {
    /// The joint predicts a duration with each token (the decoder does not consult it).
    bool includeTokenDuration = true;
    /// Most tokens emitted at one frame before the frame is forced forward.
    int64_t maxSymbolsPerStep = 10;
    /// Frame advance of each class of the duration head, in class order.
    std::vector<int64_t> durationBins{0, 1, 2, 3, 4};
    int64_t blankId = 8192;
    /// Leading positions of a new window's tokens where an overlap match may start.
    int64_t boundarySearchFrames = 20;
    /// Cap on the tokens emitted for one window.
    int64_t maxTokensPerChunk = 150;
    /// Blank decisions in a row that end the extra steps after the final window's last frame.
    int64_t consecutiveBlankLimit = 5;

    static const TdtConfig& defaultConfig() {
        static const TdtConfig config{};
        return config;
    }

    bool operator==(const TdtConfig&) const = default;
};

}  // namespace teglo
