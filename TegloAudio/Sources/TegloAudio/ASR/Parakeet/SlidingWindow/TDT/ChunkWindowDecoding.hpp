#pragma once
// One window of long audio decoded from scratch: a fresh decoder state, the samples padded with
// zeros to the model input. Shared by the window driver, seam repair and the arbitration.

#include <stop_token>
#include <vector>

#include "TegloAudio/ASR/Parakeet/SlidingWindow/TDT/AsrManager.hpp"

namespace teglo {

inline AsrManager::WindowResult decodeFreshWindow(AsrManager& manager, std::vector<float> samples, int decoderLayers,
                                                  int64_t maxModelSamples, const AsrManager::WindowRequest& request,
                                                  const std::stop_token& stop) {
    TdtDecoderState state = TdtDecoderState::make(decoderLayers);
    if (static_cast<int64_t>(samples.size()) < maxModelSamples) samples.resize(static_cast<size_t>(maxModelSamples), 0.0f);
    return manager.executeMLInferenceWithTimings(samples, request, state, stop);
}

}  // namespace teglo
