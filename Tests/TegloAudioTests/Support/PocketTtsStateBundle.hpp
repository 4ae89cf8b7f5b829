#pragma once
// A two-function state model ("prefill" and "generate" over one state) made from two scripted
// behaviours, written to a temporary bundle and loaded as the model store loads it.

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>

#include "Support/ModelBundles.hpp"
#include "TegloAudio/TTS/PocketTTS/Pipeline/PocketTtsModelStore.hpp"
#include "TegloPlatform/ModelRuntime/ModelBundle.hpp"

namespace teglo::testing {

namespace pockettts {

class PocketTtsStateBundle {
public:
    /// `layers` float16 (or `bufferType`) buffers "k_cache"+i and "v_cache"+i of `rows` × 1024.
    static std::vector<MLFeatureDescription> buffers(int64_t layers, MLMultiArrayDataType bufferType = MLMultiArrayDataType::float16,
                                                     int64_t rows = 512) {
        std::vector<MLFeatureDescription> states;
        for (int64_t i = 0; i < layers; ++i) {
            states.push_back(feature("k_cache" + std::to_string(i), bufferType, {1, rows, 16, 64}));
            states.push_back(feature("v_cache" + std::to_string(i), bufferType, {1, rows, 16, 64}));
        }
        return states;
    }
    static MLModelDescription prefill(std::vector<MLFeatureDescription> states, bool withNewPosition = true) {
        using DT = MLMultiArrayDataType;
        MLModelDescription d{{feature("conditioning", DT::float32, {1, 256, 1024}), feature("valid_len", DT::float32, {1}),
                              feature("position", DT::float32, {1})},
                             {},
                             std::move(states)};
        if (withNewPosition) d.outputs.push_back(feature("new_position", DT::float32, {1}));
        return d;
    }
    static MLModelDescription generate(std::vector<MLFeatureDescription> states, bool withLatent = true, bool withEos = true,
                                       int64_t latentValues = 32) {
        using DT = MLMultiArrayDataType;
        MLModelDescription d{{feature("sequence", DT::float32, {1, 1, 32}), feature("latent_init", DT::float32, {1, 32}),
                              feature("position", DT::float32, {1})},
                             {},
                             std::move(states)};
        if (withLatent) d.outputs.push_back(feature("latent_final", DT::float32, {1, latentValues}));
        if (withEos) d.outputs.push_back(feature("is_eos", DT::float32, {1}));
        return d;
    }

    PocketTtsStateBundle(const std::filesystem::path& folder, ScriptedModel prefill, ScriptedModel generate)
        : prefill_(unique("prefill"), prefill), generate_(unique("generate"), generate) {
        const auto bundle = folder / "pocket_state.mlmodelc";
        ModelBundle::write(bundle, {std::string(ModelBundle::scriptedBackend), generate_.name(), generate.description,
                                    {{"prefill", prefill_.name(), prefill.description},
                                     {"generate", generate_.name(), generate.description}}});
        MLModelConfiguration p, g;
        p.functionName = "prefill";
        g.functionName = "generate";
        models = {MLModel::load(bundle, p), MLModel::load(bundle, g)};
    }

    PocketTtsStateModels models;

private:
    static std::string unique(const std::string& base) {
        static std::atomic<int> next{0};
        return "pocket-state-test/" + base + "-" + std::to_string(next++);
    }
    ScriptedModelRegistration prefill_, generate_;
};

}  // namespace pockettts

using pockettts::PocketTtsStateBundle;

}  // namespace teglo::testing
