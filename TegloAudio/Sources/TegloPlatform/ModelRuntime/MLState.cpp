#include "TegloPlatform/ModelRuntime/MLState.hpp"

#include "TegloPlatform/ModelRuntime/MLModelError.hpp"

namespace teglo {

MLState::MLState(const MLModel* owner, std::string scope, std::optional<std::string> function,
                 const std::vector<MLFeatureDescription>& states)
    : owner_(owner), scope_(std::move(scope)), function_(std::move(function)), states_(states) {
    for (const auto& state : states)
        tensors_.emplace(state.name, MLMultiArray::make(state.multiArrayConstraint.shape, state.multiArrayConstraint.dataType));
}

std::shared_ptr<MLMultiArray> MLState::tensor(std::string_view name) const {
    auto it = tensors_.find(name);
    return it == tensors_.end() ? nullptr : it->second;
}

void MLState::withMultiArray(std::string_view name, const std::function<void(MLMultiArray&)>& body) const {
    auto buffer = tensor(name);
    if (!buffer)
        throw MLModelError(MLModelError::Code::featureType, "The model state keeps no buffer named " + std::string(name));
    body(*buffer);
}

}  // namespace teglo
