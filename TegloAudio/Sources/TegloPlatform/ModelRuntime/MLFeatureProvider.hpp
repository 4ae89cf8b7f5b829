#pragma once
// Named feature values handed to a model or returned by it.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "TegloPlatform/ModelRuntime/MLFeatureValue.hpp"

namespace teglo {

/// Names to arrays, the form in which backends take inputs and give outputs.
using MLArrayMap = std::map<std::string, std::shared_ptr<MLMultiArray>, std::less<>>;

class MLFeatureProvider {
public:
    virtual ~MLFeatureProvider() = default;
    virtual std::set<std::string> featureNames() const = 0;
    /// The value under `name`, none when the provider has no such feature.
    virtual std::optional<MLFeatureValue> featureValue(std::string_view name) const = 0;

    /// The multi-array under `name`, null when there is none.
    std::shared_ptr<MLMultiArray> multiArray(std::string_view name) const;
};

/// A provider over a table of values. It keeps the values it was given (nothing is copied) and
/// refuses, with MLModelError (featureType), a value that holds nothing.
class MLDictionaryFeatureProvider : public MLFeatureProvider {
public:
    using Dictionary = std::map<std::string, MLFeatureValue, std::less<>>;

    explicit MLDictionaryFeatureProvider(Dictionary dictionary);
    explicit MLDictionaryFeatureProvider(const MLArrayMap& arrays);

    std::set<std::string> featureNames() const override;
    std::optional<MLFeatureValue> featureValue(std::string_view name) const override;
    const Dictionary& dictionary() const noexcept { return dictionary_; }

private:
    Dictionary dictionary_;
};

}  // namespace teglo
