#pragma once
// The tensors a stateful model keeps from one prediction to the next, for one stream. Made by
// MLModel::makeState with every tensor zero; each prediction given the state reads its tensors
// and, when it succeeds, leaves the model's new values in them. A state serves one caller at a
// time; two streams on one model hold two states. The functions of one multifunction bundle
// run against one state.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include <string_view>

#include "TegloPlatform/ModelRuntime/MLFeatureProvider.hpp"
#include "TegloPlatform/ModelRuntime/MLModelDescription.hpp"

namespace teglo {

class MLModel;

class MLState {
public:
    const MLArrayMap& tensors() const noexcept { return tensors_; }
    /// The tensor kept under `name`, null when the state has none.
    std::shared_ptr<MLMultiArray> tensor(std::string_view name) const;
    /// Runs `body` with the buffer kept under `name` open for reading and writing: its element
    /// type, count, shape and strides, over contiguous memory that predictions read and update
    /// in place. MLModelError (featureType) when the state keeps no buffer of that name.
    void withMultiArray(std::string_view name, const std::function<void(MLMultiArray&)>& body) const;

private:
    friend class MLModel;
    MLState(const MLModel* owner, std::string scope, std::optional<std::string> function,
            const std::vector<MLFeatureDescription>& states);

    const MLModel* owner_;
    /// The bundle and function of the model that made the state.
    std::string scope_;
    std::optional<std::string> function_;
    std::vector<MLFeatureDescription> states_;
    MLArrayMap tensors_;
};

}  // namespace teglo
