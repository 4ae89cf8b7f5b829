#pragma once
// How a model is to be loaded: which processors it may use, whether low-precision
// accumulation is allowed, and which function of a bundle that declares several to load. Every
// setting is kept and reported; on this platform every model runs on the CPU whatever the units
// say.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace teglo {

enum class MLComputeUnits : int64_t { cpuOnly = 0, cpuAndGPU = 1, all = 2, cpuAndNeuralEngine = 3 };

/// "cpuOnly", "cpuAndGPU", "all", "cpuAndNeuralEngine"; none for any other raw value.
std::optional<std::string_view> name(MLComputeUnits units) noexcept;
std::optional<MLComputeUnits> parseComputeUnits(std::string_view name) noexcept;
const std::vector<MLComputeUnits>& allComputeUnits();

struct MLModelConfiguration {
    MLComputeUnits computeUnits = MLComputeUnits::all;
    bool allowLowPrecisionAccumulationOnGPU = false;
    /// The function of a multifunction bundle to load; none loads the bundle's default one.
    std::optional<std::string> functionName{};
    bool operator==(const MLModelConfiguration&) const = default;
};

}  // namespace teglo
