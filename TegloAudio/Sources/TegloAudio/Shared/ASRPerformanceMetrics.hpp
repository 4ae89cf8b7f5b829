#pragma once
// The timing and resource record a recognition result may carry.

#include <optional>
#include <string>

#include "DaxelCore/Support/Coding.hpp"

namespace teglo {

struct ASRPerformanceMetrics {
    double preprocessorTime = 0;
    double encoderTime = 0;
    double decoderTime = 0;
    double totalProcessingTime = 0;
    float rtfx = 0;
    float peakMemoryMB = 0;
    std::optional<float> gpuUtilization;

    /// Seven lines, "Performance Metrics:" first, no trailing newline.
    std::string summary() const;

    bool operator==(const ASRPerformanceMetrics&) const = default;
};
DAXEL_RECORD(ASRPerformanceMetrics, preprocessorTime, encoderTime, decoderTime, totalProcessingTime, rtfx,
             peakMemoryMB, gpuUtilization)

}  // namespace teglo
