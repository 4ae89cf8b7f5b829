#pragma once
// One named input or output of a model: a multi-array, or nothing at all.

#include <memory>

#include "TegloPlatform/ModelRuntime/MLMultiArray.hpp"

namespace teglo {

/// Kinds of feature value, with the platform's raw values; models here read and write arrays.
enum class MLFeatureType { invalid = 0, multiArray = 5 };

class MLFeatureValue {
public:
    /// A value that holds nothing (type invalid); no provider accepts it.
    MLFeatureValue() = default;
    /// Wraps the array by reference; a null array makes an invalid value.
    MLFeatureValue(std::shared_ptr<MLMultiArray> array) : array_(std::move(array)) {}

    MLFeatureType type() const noexcept { return array_ ? MLFeatureType::multiArray : MLFeatureType::invalid; }
    /// The wrapped array (the same object that was given), null for an invalid value.
    const std::shared_ptr<MLMultiArray>& multiArrayValue() const noexcept { return array_; }

private:
    std::shared_ptr<MLMultiArray> array_;
};

}  // namespace teglo
