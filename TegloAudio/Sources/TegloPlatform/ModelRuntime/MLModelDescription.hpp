#pragma once
// What a model takes and gives: its inputs and outputs by name, each an array of one data type
// and shape.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "TegloPlatform/ModelRuntime/MLFeatureValue.hpp"

namespace teglo {

/// Shape and type an array must have. A size of -1 takes any length in that dimension.
struct MLMultiArrayConstraint {
    std::vector<int64_t> shape;
    MLMultiArrayDataType dataType = MLMultiArrayDataType::float32;
    bool operator==(const MLMultiArrayConstraint&) const = default;

    /// True when the array has this type, this rank and every fixed size.
    bool accepts(const MLMultiArray& array) const noexcept;
};

struct MLFeatureDescription {
    std::string name;
    MLFeatureType type = MLFeatureType::multiArray;
    MLMultiArrayConstraint multiArrayConstraint;
    bool operator==(const MLFeatureDescription&) const = default;
};

struct MLModelDescription {
    /// Inputs and outputs in the model's declared order (the order a network takes them in).
    std::vector<MLFeatureDescription> inputs;
    std::vector<MLFeatureDescription> outputs;
    bool operator==(const MLModelDescription&) const = default;

    std::map<std::string, MLFeatureDescription, std::less<>> inputDescriptionsByName() const;
    std::map<std::string, MLFeatureDescription, std::less<>> outputDescriptionsByName() const;
    const MLFeatureDescription* input(std::string_view name) const noexcept;
    const MLFeatureDescription* output(std::string_view name) const noexcept;
};

}  // namespace teglo
