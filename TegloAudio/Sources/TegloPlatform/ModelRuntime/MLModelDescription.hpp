#pragma once
// What a model takes and gives: its inputs and outputs by name, each an array of one data type
// and shape.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "TegloPlatform/ModelRuntime/MLFeatureValue.hpp"

namespace teglo {

/// Shape and type an array must have. A size of -1 takes any length in that dimension.
/// The sizes one dimension of a flexible input may take, bounds included.
struct MLSizeRange {
    int64_t lowerBound = 0;
    int64_t upperBound = 0;
    bool operator==(const MLSizeRange&) const = default;
};

struct MLMultiArrayConstraint {
    MLMultiArrayConstraint() = default;
    MLMultiArrayConstraint(std::vector<int64_t> shape, MLMultiArrayDataType dataType = MLMultiArrayDataType::float32,
                           std::vector<std::vector<int64_t>> enumeratedShapes = {}, std::vector<MLSizeRange> sizeRanges = {})
        : shape(std::move(shape)), dataType(dataType), enumeratedShapes(std::move(enumeratedShapes)), sizeRanges(std::move(sizeRanges)) {}

    std::vector<int64_t> shape;
    MLMultiArrayDataType dataType = MLMultiArrayDataType::float32;
    /// The shapes a flexible feature takes, when the model lists them; empty otherwise.
    std::vector<std::vector<int64_t>> enumeratedShapes;
    /// One range per dimension, when the model gives ranges; empty otherwise.
    std::vector<MLSizeRange> sizeRanges;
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
    MLModelDescription() = default;
    MLModelDescription(std::vector<MLFeatureDescription> inputs, std::vector<MLFeatureDescription> outputs,
                       std::vector<MLFeatureDescription> states = {},
                       std::optional<std::map<std::string, std::string, std::less<>>> creatorDefinedMetadata = std::nullopt)
        : inputs(std::move(inputs)),
          outputs(std::move(outputs)),
          states(std::move(states)),
          creatorDefinedMetadata(std::move(creatorDefinedMetadata)) {}

    /// Inputs and outputs in the model's declared order (the order a network takes them in).
    std::vector<MLFeatureDescription> inputs;
    std::vector<MLFeatureDescription> outputs;
    /// Tensors the model keeps between predictions in an MLState (made by MLModel::makeState):
    /// a network takes each after its inputs, in this order, and gives its new value under the
    /// same name beside its outputs.
    std::vector<MLFeatureDescription> states;
    /// The model creator's own text entries (a model's geometry, its settings); none when the
    /// model carries none.
    std::optional<std::map<std::string, std::string, std::less<>>> creatorDefinedMetadata;
    bool operator==(const MLModelDescription&) const = default;

    std::map<std::string, MLFeatureDescription, std::less<>> inputDescriptionsByName() const;
    std::map<std::string, MLFeatureDescription, std::less<>> outputDescriptionsByName() const;
    const MLFeatureDescription* input(std::string_view name) const noexcept;
    const MLFeatureDescription* output(std::string_view name) const noexcept;
    const MLFeatureDescription* state(std::string_view name) const noexcept;
};

}  // namespace teglo
