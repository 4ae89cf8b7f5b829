#pragma once
// A compiled-model folder "<Name>.mlmodelc": the runtime's own manifest in "coremldata.bin"
// (format tag, backend, model name, inputs and outputs) beside the backend's files. A
// multifunction bundle also lists further functions, each with its own model name and
// description; the top-level model and description are its default function.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "TegloPlatform/ModelRuntime/MLModelDescription.hpp"

namespace teglo::ModelBundle {

inline constexpr std::string_view manifestFileName = "coremldata.bin";
inline constexpr std::string_view formatTag = "tegloaudio-model";
inline constexpr int formatVersion = 1;
/// Backends a manifest can name.
inline constexpr std::string_view scriptedBackend = "scripted";
inline constexpr std::string_view torchScriptBackend = "torchscript";
/// The TorchScript backend's serialized module, and the weights file of other bundles.
inline constexpr std::string_view torchScriptFileName = "model.pt";
inline constexpr std::string_view weightsFileName = "weights/weight.bin";

/// One named function of a multifunction bundle. Functions that run against one state declare
/// the same states.
struct Function {
    std::string name;
    /// The function's model name (the scripted behaviour it runs).
    std::string model;
    MLModelDescription description;
    bool operator==(const Function&) const = default;
};

struct Manifest {
    std::string backend;
    /// The model's name: for the scripted backend, the registered behaviour to run.
    std::string model;
    MLModelDescription description;
    /// Further functions by name; empty for a bundle of one function.
    std::vector<Function> functions{};
    bool operator==(const Manifest&) const = default;

    /// The manifest of the function `name` alone (its model and description, no functions);
    /// none when the bundle declares no such function.
    std::optional<Manifest> function(std::string_view name) const;
};

/// Reads the manifest of the bundle at `bundle`. Throws MLModelError: io when the folder or
/// its "coremldata.bin" is missing or unreadable, generic when the file is not this runtime's
/// manifest (a platform Core ML bundle among them) or describes malformed features.
Manifest read(const std::filesystem::path& bundle);

/// Writes `manifest` as the bundle's "coremldata.bin", creating the folder when needed.
void write(const std::filesystem::path& bundle, const Manifest& manifest);

/// The manifest text as written.
std::string encode(const Manifest& manifest);

}  // namespace teglo::ModelBundle
