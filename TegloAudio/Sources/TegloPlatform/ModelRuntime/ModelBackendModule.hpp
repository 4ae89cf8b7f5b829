#pragma once
// A model backend that lives in a shared library of its own, opened the first time a bundle of
// that backend is loaded: a process that never loads such a bundle never maps the library, nor
// the libraries it brings (libtorch brings some three hundred).

#include <filesystem>
#include <string>
#include <vector>

namespace teglo {

/// The C function a backend library exports under `entry` names: it returns the backend's
/// loader, which lives as long as the process.
/// `extern "C" const teglo::ModelBackendLoader* entry();`

/// Registers `name` for the backend in the first of `candidates` that exists, opened (and its
/// `entry` called) on the first load of a bundle naming the backend and never closed. When no
/// candidate exists or the library cannot be opened, that load throws MLModelError saying
/// where it looked or what the dynamic loader said; a later load tries again.
void registerModelBackendModule(std::string name, std::vector<std::filesystem::path> candidates, std::string entry);

/// Where a library installed with the running program stands: beside it (the build tree), then
/// in the prefix's lib/corvan-daxel (installed under bin/).
std::vector<std::filesystem::path> installedBesideRunningProgram(const std::string& fileName);

}  // namespace teglo
