#pragma once
// The real model backend on libtorch: bundles whose manifest names "torchscript" run the
// TorchScript module in their "model.pt". Programs that run real networks link this library
// and call TorchScript::install() once; the application opens it as a library of its own
// (libteglo-torchscript.so, whose teglo_torchscript_loader returns loader()) on its first model
// load instead, so libtorch is loaded only when a network runs.

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "TegloPlatform/ModelRuntime/MLMultiArray.hpp"
#include "TegloPlatform/ModelRuntime/ModelBackend.hpp"

namespace teglo::TorchScript {

/// Makes MLModel::load run TorchScript bundles. Safe to call more than once.
void install();

/// What install() registers: opens a TorchScript bundle.
ModelBackendLoader loader();

/// The file name of the backend as a library of its own and the C function it exports.
inline constexpr const char* moduleFileName = "libteglo-torchscript.so";
inline constexpr const char* moduleEntry = "teglo_torchscript_loader";

/// Threads one prediction may use inside an operator: a quarter of the processors, at least
/// one, so the long-audio driver's four workers share the machine instead of fighting over it.
int intraOpThreads();

/// Writes a TorchScript module to `path` from TorchScript source (its methods, `forward`
/// among them) and named parameters (copied from the arrays), so networks are built without
/// Python. Throws std::runtime_error with the compiler's message when the source is rejected.
void writeModule(const std::filesystem::path& path, std::string_view source,
                 const std::vector<std::pair<std::string, std::shared_ptr<MLMultiArray>>>& parameters);

}  // namespace teglo::TorchScript
