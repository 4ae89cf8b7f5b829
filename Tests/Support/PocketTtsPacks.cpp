#include "Support/PocketTtsPacks.hpp"

#include <cstring>
#include <fstream>

#include "Support/SentencePieceModels.hpp"
#include "TegloPlatform/ModelRuntime/ModelBundle.hpp"

namespace teglo::testing {

namespace fs = std::filesystem;
using DT = MLMultiArrayDataType;

namespace {

const std::vector<int64_t> cacheShape{2, 1, 512, 16, 64};
const std::vector<int64_t> stateBufferShape{1, 512, 16, 64};

void addLayers(MLModelDescription& d, int layers) {
    for (int i = 0; i < layers; ++i) d.outputs.push_back(feature("new_cache_" + std::to_string(2 * i + 1), DT::float32, cacheShape));
    for (int i = 0; i < layers; ++i) d.outputs.push_back(feature("var_" + std::to_string(2 * i + 2), DT::float32, {1}));
}

/// Zeros of every described output and state, -1 sizes taken as 1.
MLArrayMap zeros(const MLModelDescription& d, const MLArrayMap& in) {
    MLArrayMap out;
    auto add = [&](const MLFeatureDescription& f) {
        auto shape = f.multiArrayConstraint.shape;
        for (auto& size : shape) size = size < 0 ? 1 : size;
        out.emplace(f.name, MLMultiArray::make(shape, f.multiArrayConstraint.dataType));
    };
    for (const auto& f : d.outputs) add(f);
    for (const auto& f : d.states) out[f.name] = in.at(f.name);
    return out;
}

ScriptedModel answeringZeros(const MLModelDescription& d) {
    return {d, [d](const MLArrayMap& in) { return zeros(d, in); }, nullptr};
}

MLModelDescription flowDecoder() {
    return {{feature("transformer_out", DT::float32, {1, 1024}), feature("latent_init", DT::float32, {1, 32})},
            {feature("latent_final", DT::float32, {1, 32})}};
}

MLModelDescription encoder() {
    return {{feature("audio", DT::float32, {1, 1, -1})}, {feature("latents", DT::float32, {1, -1, 512})}};
}

std::vector<MLFeatureDescription> stateBuffers(int layers) {
    std::vector<MLFeatureDescription> states;
    for (int i = 0; i < layers; ++i) {
        states.push_back(feature("k_cache" + std::to_string(i), DT::float16, stateBufferShape));
        states.push_back(feature("v_cache" + std::to_string(i), DT::float16, stateBufferShape));
    }
    return states;
}

MLModelDescription statePrefill(int layers) {
    return {{feature("conditioning", DT::float32, {1, 256, 1024}), feature("valid_len", DT::float32, {1}),
             feature("position", DT::float32, {1})},
            {feature("new_position", DT::float32, {1})},
            stateBuffers(layers)};
}

MLModelDescription stateGenerate(int layers) {
    return {{feature("sequence", DT::float32, {1, 1, 32}), feature("latent_init", DT::float32, {1, 32}),
             feature("position", DT::float32, {1})},
            {feature("latent_final", DT::float32, {1, 32}), feature("is_eos", DT::float32, {1})},
            stateBuffers(layers)};
}

std::string name(const char* base, int layers) { return std::string("pocket/") + base + "-" + std::to_string(layers); }

template <class T>
std::string bytesOf(const std::vector<T>& values) {
    std::string out(values.size() * sizeof(T), '\0');
    std::memcpy(out.data(), values.data(), out.size());
    return out;
}

}  // namespace

MLModelDescription SyntheticPocketPack::conditioner(int layers) {
    MLModelDescription d{{feature("text_embeddings", DT::float32, {1, -1, 1024})}, {}};
    addLayers(d, layers);
    return d;
}

MLModelDescription SyntheticPocketPack::flowLM(int layers) {
    MLModelDescription d{{feature("sequence", DT::float32, {1, 1, 32})}, {}};
    addLayers(d, layers);
    d.outputs.push_back(feature("transformer_out", DT::float32, {1, 1, 1024}));
    d.outputs.push_back(feature("eos_logit", DT::float32, {1, 1, 1}));
    return d;
}

MLModelDescription SyntheticPocketPack::mimiDecoder() {
    return {{feature("latent", DT::float32, {1, 32}), feature("upsample_partial", DT::float32, {1, 512, 16})},
            {feature("audio", DT::float32, {1, 1, 1920}), feature("upsample_partial", DT::float32, {1, 512, 16})}};
}

SyntheticPocketPack::SyntheticPocketPack() {
    auto add = [this](std::string n, const MLModelDescription& d) {
        registrations_.push_back(std::make_unique<ScriptedModelRegistration>(std::move(n), answeringZeros(d)));
    };
    for (int layers : {6, 24}) {
        add(name("cond", layers), conditioner(layers));
        add(name("flowlm", layers), flowLM(layers));
        add(name("prefill", layers), statePrefill(layers));
        add(name("generate", layers), stateGenerate(layers));
    }
    add("pocket/flow-decoder", flowDecoder());
    add("pocket/mimi-decoder", mimiDecoder());
    add("pocket/mimi-encoder", encoder());
}

void SyntheticPocketPack::writeConstants(const fs::path& languageRoot) {
    const fs::path dir = languageRoot / "constants_bin";
    fs::create_directories(dir);
    std::ofstream(dir / "bos_emb.bin", std::ios::binary) << bytesOf(std::vector<float>(32, 0.25f));
    std::ofstream(dir / "text_embed_table.bin", std::ios::binary) << bytesOf(std::vector<float>(2048, 0.5f));
    std::ofstream(dir / "tokenizer.model", std::ios::binary)
        << sentencePieceModel({{"\u2581", -1.0f}, {"a", -1.0f}}, false);
}

void SyntheticPocketPack::writeEncoder(const fs::path& bundle) { writeScriptedBundle(bundle, "pocket/mimi-encoder", encoder()); }

void SyntheticPocketPack::write(const fs::path& root, int layers, const std::string& placement, bool int8) const {
    writeConstants(root);
    writeScriptedBundle(root / "mimi_decoder.mlmodelc", "pocket/mimi-decoder", mimiDecoder());
    if (placement == "ane-state") {
        const auto generate = stateGenerate(layers);
        ModelBundle::write(root / "pocket_state.mlmodelc",
                           {std::string(ModelBundle::scriptedBackend), name("generate", layers), generate,
                            {{"prefill", name("prefill", layers), statePrefill(layers)},
                             {"generate", name("generate", layers), generate}}});
        return;
    }
    const bool ane = placement == "ane";
    writeScriptedBundle(root / (ane ? "cond_prefill_ane.mlmodelc" : "cond_prefill.mlmodelc"), name("cond", layers),
                        conditioner(layers));
    const std::string flow = ane ? "flowlm_step_ane.mlmodelc" : int8 ? "flowlm_stepv2.mlmodelc" : "flowlm_step.mlmodelc";
    writeScriptedBundle(root / flow, name("flowlm", layers), flowLM(layers));
    writeScriptedBundle(root / "flow_decoder_fused.mlmodelc", "pocket/flow-decoder", flowDecoder());
}

}  // namespace teglo::testing
