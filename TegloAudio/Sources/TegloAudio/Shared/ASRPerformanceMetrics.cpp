#include "TegloAudio/Shared/ASRPerformanceMetrics.hpp"

#include <cstdio>

namespace teglo {

std::string ASRPerformanceMetrics::summary() const {
    char gpu[32] = "N/A";
    if (gpuUtilization) std::snprintf(gpu, sizeof gpu, "%.1f%%", static_cast<double>(*gpuUtilization));
    char text[512];
    std::snprintf(text, sizeof text,
                  "Performance Metrics:\n- Preprocessor: %.3fs\n- Encoder: %.3fs\n- Decoder: %.3fs\n- Total: %.3fs\n"
                  "- RTFx: %.1fx real-time\n- Peak Memory: %.1f MB\n- GPU Utilization: %s",
                  preprocessorTime, encoderTime, decoderTime, totalProcessingTime, static_cast<double>(rtfx),
                  static_cast<double>(peakMemoryMB), gpu);
    return text;
}

}  // namespace teglo
