#pragma once
// Which processors each of the engine's models may use; an absent choice takes the placement's
// default.

#include <optional>
#include <string>

#include "TegloAudio/TTS/SynthesisModelOptions.hpp"
#include "TegloPlatform/ModelRuntime/MLModelConfiguration.hpp"

namespace teglo {

struct PocketTtsComputeUnits {
    std::optional<MLComputeUnits> conditioner;
    std::optional<MLComputeUnits> flowLM;
    std::optional<MLComputeUnits> flowDecoder;
    std::optional<MLComputeUnits> mimiDecoder;
    std::optional<MLComputeUnits> mimiEncoder;
    bool operator==(const PocketTtsComputeUnits&) const = default;

    /// The units with every default filled in; the Mimi encoder has no field here.
    struct Resolved {
        MLComputeUnits conditioner;
        MLComputeUnits flowLM;
        MLComputeUnits flowDecoder;
        MLComputeUnits mimiDecoder;
        bool operator==(const Resolved&) const = default;
    };

    static PocketTtsComputeUnits defaults() { return {}; }
    static PocketTtsComputeUnits avoidNeuralEngine();
    static PocketTtsComputeUnits uniform(MLComputeUnits units) { return {units, units, units, units, units}; }

    Resolved resolved(PocketTtsModelPlacement placement) const;
};

/// "cpuOnly", "cpuAndGPU", "all", "cpuAndNeuralEngine", or "unknown(n)" for any other raw value.
std::string pocketTtsLabel(MLComputeUnits units);

}  // namespace teglo

template <>
struct std::hash<teglo::PocketTtsComputeUnits> {
    std::size_t operator()(const teglo::PocketTtsComputeUnits& units) const noexcept;
};
