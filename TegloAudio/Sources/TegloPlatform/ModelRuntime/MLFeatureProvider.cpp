#include "TegloPlatform/ModelRuntime/MLFeatureProvider.hpp"

#include "TegloPlatform/ModelRuntime/MLModelError.hpp"

namespace teglo {

std::shared_ptr<MLMultiArray> MLFeatureProvider::multiArray(std::string_view name) const {
    auto value = featureValue(name);
    return value ? value->multiArrayValue() : nullptr;
}

MLDictionaryFeatureProvider::MLDictionaryFeatureProvider(Dictionary dictionary) : dictionary_(std::move(dictionary)) {
    for (const auto& [name, value] : dictionary_)
        if (value.type() == MLFeatureType::invalid)
            throw MLModelError(MLModelError::Code::featureType, "Feature '" + name + "' holds no value a model can take");
}

namespace {
MLDictionaryFeatureProvider::Dictionary wrap(const MLArrayMap& arrays) {
    MLDictionaryFeatureProvider::Dictionary d;
    for (const auto& [name, array] : arrays) d.emplace(name, MLFeatureValue(array));
    return d;
}
}  // namespace

MLDictionaryFeatureProvider::MLDictionaryFeatureProvider(const MLArrayMap& arrays)
    : MLDictionaryFeatureProvider(wrap(arrays)) {}

std::set<std::string> MLDictionaryFeatureProvider::featureNames() const {
    std::set<std::string> names;
    for (const auto& entry : dictionary_) names.insert(entry.first);
    return names;
}

std::optional<MLFeatureValue> MLDictionaryFeatureProvider::featureValue(std::string_view name) const {
    auto it = dictionary_.find(name);
    if (it == dictionary_.end()) return std::nullopt;
    return it->second;
}

}  // namespace teglo
