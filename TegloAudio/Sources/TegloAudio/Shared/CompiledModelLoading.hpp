#pragma once
// Loading a model bundle from a folder the way the model families that manage their own folders
// do: the compiled "<name>.mlmodelc" when present, else the package "<name>.mlpackage" compiled
// for this load only (the compiled copy is removed again).

#include <filesystem>
#include <memory>
#include <string>

#include "TegloPlatform/ModelRuntime/MLModel.hpp"

namespace teglo::CompiledModelLoading {

/// The loaded model, or null when the folder holds neither form. Runtime errors pass through.
std::shared_ptr<MLModel> load(const std::filesystem::path& folder, const std::string& name, const MLModelConfiguration& configuration);

/// Whether the compiled bundle or the package of `name` is in `folder`.
bool exists(const std::filesystem::path& folder, const std::string& name);

}  // namespace teglo::CompiledModelLoading
