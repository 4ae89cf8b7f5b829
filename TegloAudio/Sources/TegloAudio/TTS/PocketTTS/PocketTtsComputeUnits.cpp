#include "TegloAudio/TTS/PocketTTS/PocketTtsComputeUnits.hpp"

#include <functional>

namespace teglo {

PocketTtsComputeUnits PocketTtsComputeUnits::avoidNeuralEngine() {
    return {MLComputeUnits::cpuAndGPU, MLComputeUnits::cpuAndGPU, MLComputeUnits::cpuAndGPU, MLComputeUnits::cpuOnly,
            MLComputeUnits::cpuAndGPU};
}

PocketTtsComputeUnits::Resolved PocketTtsComputeUnits::resolved(PocketTtsModelPlacement placement) const {
    return {conditioner.value_or(MLComputeUnits::all),
            flowLM.value_or(placement == PocketTtsModelPlacement::ane ? MLComputeUnits::cpuAndNeuralEngine
                                                                      : MLComputeUnits::all),
            flowDecoder.value_or(MLComputeUnits::all), mimiDecoder.value_or(MLComputeUnits::cpuOnly)};
}

std::string pocketTtsLabel(MLComputeUnits units) {
    if (auto known = name(units)) return std::string(*known);
    return "unknown(" + std::to_string(static_cast<int64_t>(units)) + ")";
}

}  // namespace teglo

std::size_t std::hash<teglo::PocketTtsComputeUnits>::operator()(const teglo::PocketTtsComputeUnits& units) const noexcept {
    std::size_t seed = 0;
    for (const auto& field : {units.conditioner, units.flowLM, units.flowDecoder, units.mimiDecoder, units.mimiEncoder}) {
        std::size_t value = field ? std::hash<int64_t>{}(static_cast<int64_t>(*field)) + 1 : 0;
        seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
    }
    return seed;
}
