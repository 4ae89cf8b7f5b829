#pragma once
// The scripted backend: behaviours registered in the process under a name, each a model
// description and a function from inputs to outputs. A bundle whose manifest names the
// scripted backend runs the behaviour its model name names.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "TegloPlatform/ModelRuntime/MLFeatureProvider.hpp"
#include "TegloPlatform/ModelRuntime/MLModelConfiguration.hpp"
#include "TegloPlatform/ModelRuntime/MLModelDescription.hpp"

namespace teglo {

struct ScriptedModel {
    MLModelDescription description;
    /// Computes the outputs from the inputs (exactly the described ones, already checked). May
    /// be called from several threads at once; it returns new arrays or arrays it owns.
    std::function<MLArrayMap(const MLArrayMap& inputs)> predict;
    /// Called on every load of a bundle naming this behaviour, before the model exists; what it
    /// throws fails the load (a damaged model, a cancellation, ...).
    std::function<void(const std::filesystem::path& bundle, const MLModelConfiguration& configuration)> willLoad;
};

namespace ScriptedModels {
/// Registers `model` under `name`, replacing an earlier one. Models loaded before keep theirs.
void add(const std::string& name, ScriptedModel model);
void remove(const std::string& name);
std::optional<ScriptedModel> find(const std::string& name);
}  // namespace ScriptedModels

}  // namespace teglo
