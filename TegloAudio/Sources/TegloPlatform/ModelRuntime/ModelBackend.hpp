#pragma once
// The seam between MLModel and the engines that run a bundle. A backend computes every output
// from fully validated inputs and never touches the caller's output arrays; MLModel checks
// what comes back and writes the backed outputs. Backends are called from many threads at
// once and hold no lock across a computation.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "TegloPlatform/ModelRuntime/MLFeatureProvider.hpp"
#include "TegloPlatform/ModelRuntime/MLModelConfiguration.hpp"
#include "TegloPlatform/ModelRuntime/ModelBundle.hpp"

namespace teglo {

class ModelBackend {
public:
    virtual ~ModelBackend() = default;
    /// `inputs` holds exactly the described inputs, each of its described type and shape. The
    /// result must hold every described output; an output may share memory with an input.
    virtual MLArrayMap predict(const MLArrayMap& inputs) const = 0;
};

/// Opens the bundle whose manifest names the backend; throws MLModelError when it cannot.
using ModelBackendLoader = std::function<std::unique_ptr<ModelBackend>(
    const std::filesystem::path& bundle, const ModelBundle::Manifest& manifest, const MLModelConfiguration& configuration)>;

/// Makes a backend available to MLModel::load under the name a manifest gives ("torchscript").
/// The scripted backend is always present.
void registerModelBackend(std::string name, ModelBackendLoader loader);

}  // namespace teglo
