#pragma once
// Writing the synthetic speech-token sets as TorchScript bundles: one bundle per model with its
// contract and source, and the state arguments of a stateful decode network that hands its
// caches back unchanged. Only programs that link the TorchScript backend include this.

#include <filesystem>
#include <string>

#include "TegloPlatform/ModelRuntime/ModelBundle.hpp"
#include "TegloTorchScript/TorchScriptBackend.hpp"

namespace teglo::testing {

/// Writes `repoDir`/`file` as a TorchScript bundle of `description` running `source`.
inline void writeTorchScriptBundle(const std::filesystem::path& repoDir, const char* file, const MLModelDescription& description,
                                   const std::string& source) {
    const auto bundle = repoDir / file;
    std::filesystem::remove_all(bundle);
    ModelBundle::write(bundle, {std::string(ModelBundle::torchScriptBackend), file, description});
    TorchScript::writeModule(bundle / std::string(ModelBundle::torchScriptFileName), source, {});
}

/// The arguments ", kv_k_0: Tensor, kv_v_0: Tensor, ..." of `layers` state pairs, and the lines
/// that put each back into the output dictionary `out`.
struct CacheStateSource {
    std::string arguments;
    std::string handBack;
};
inline CacheStateSource cacheStateSource(int layers) {
    CacheStateSource source;
    for (int i = 0; i < layers; ++i) {
        for (const char* prefix : {"kv_k_", "kv_v_"}) {
            const std::string name = prefix + std::to_string(i);
            source.arguments += ", " + name + ": Tensor";
            source.handBack += "    out[\"" + name + "\"] = " + name + "\n";
        }
    }
    return source;
}

}  // namespace teglo::testing
