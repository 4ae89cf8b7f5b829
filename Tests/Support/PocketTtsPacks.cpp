#include "Support/PocketTtsPacks.hpp"

#include <cstring>
#include <fstream>

#include "Support/SafetensorsFiles.hpp"
#include "Support/SentencePieceModels.hpp"
#include "TegloPlatform/ModelRuntime/ModelBundle.hpp"

namespace teglo::testing {

namespace fs = std::filesystem;
using DT = MLMultiArrayDataType;

namespace {
namespace pockets {

const std::vector<int64_t> cacheShape{2, 1, 512, 16, 64};
const std::vector<int64_t> splitShape{1, 512, 16, 64};
const std::vector<int64_t> stateBufferShape{1, 512, 16, 64};

/// Cache inputs and outputs of `layers` layers: combined ("cache"+i in, "new_cache_<2i+1>" and
/// "var_<2i+2>" out, the names a converter gives) or split ("k_cache"+i, "v_cache"+i in,
/// "new_k_cache"+i, "new_v_cache"+i and "new_position"+i out).
void addLayers(MLModelDescription& d, int layers, bool split) {
    for (int i = 0; i < layers; ++i) {
        const auto n = std::to_string(i);
        if (split) {
            d.inputs.push_back(feature("k_cache" + n, DT::float32, splitShape));
            d.inputs.push_back(feature("v_cache" + n, DT::float32, splitShape));
        } else {
            d.inputs.push_back(feature("cache" + n, DT::float32, cacheShape));
        }
        d.inputs.push_back(feature("position" + n, DT::float32, {1}));
    }
    for (int i = 0; i < layers; ++i) {
        const auto n = std::to_string(i);
        if (split) {
            d.outputs.push_back(feature("new_k_cache" + n, DT::float32, splitShape));
            d.outputs.push_back(feature("new_v_cache" + n, DT::float32, splitShape));
            d.outputs.push_back(feature("new_position" + n, DT::float32, {1}));
        } else {
            d.outputs.push_back(feature("new_cache_" + std::to_string(2 * i + 1), DT::float32, cacheShape));
            d.outputs.push_back(feature("var_" + std::to_string(2 * i + 2), DT::float32, {1}));
        }
    }
}

/// The caches handed back unchanged and every counter advanced by `by`.
MLArrayMap advanceLayers(const MLArrayMap& in, int layers, bool split, double by) {
    MLArrayMap out;
    for (int i = 0; i < layers; ++i) {
        const auto n = std::to_string(i);
        auto counter = MLMultiArray::make({1}, DT::float32);
        (*counter)[0] = (*in.at("position" + n))[0] + by;
        if (split) {
            out["new_k_cache" + n] = in.at("k_cache" + n);
            out["new_v_cache" + n] = in.at("v_cache" + n);
            out["new_position" + n] = counter;
        } else {
            out["new_cache_" + std::to_string(2 * i + 1)] = in.at("cache" + n);
            out["var_" + std::to_string(2 * i + 2)] = counter;
        }
    }
    return out;
}

MLModelDescription flowDecoder() {
    return {{feature("transformer_out", DT::float32, {1, 1024}), feature("latent_init", DT::float32, {1, 32})},
            {feature("latent_final", DT::float32, {1, 32})}};
}

/// The latent is the noise moved by the transformer output's first value.
ScriptedModel flowDecoderModel() {
    return {flowDecoder(),
            [](const MLArrayMap& in) {
                auto latent = MLMultiArray::make({1, 32}, DT::float32);
                const double shift = (*in.at("transformer_out"))[0];
                for (int64_t i = 0; i < 32; ++i) (*latent)[i] = (*in.at("latent_init"))[i] + shift;
                return MLArrayMap{{"latent_final", latent}};
            },
            nullptr};
}

/// Sample k of a frame is latent value k % 32 halved plus a trace of the state, which the
/// decoder advances by one on every call.
ScriptedModel mimiDecoderModel() {
    return {SyntheticPocketPack::mimiDecoder(),
            [](const MLArrayMap& in) {
                const auto& latent = *in.at("latent");
                const auto& state = *in.at("upsample_partial");
                auto audio = MLMultiArray::make({1, 1, 1920}, DT::float32);
                for (int64_t k = 0; k < 1920; ++k) (*audio)[k] = 0.5 * latent[k % 32] + 1e-3 * state[0];
                auto next = MLMultiArray::make(state.shape(), DT::float32);
                state.transfer(*next);
                (*next)[0] = state[0] + 1.0;
                return MLArrayMap{{"audio", audio}, {"upsample_partial", next}};
            },
            nullptr};
}

MLModelDescription encoder() {
    return {{feature("audio", DT::float32, {1, 1, 240000})}, {feature("conditioning", DT::float32, {1, 125, 1024})}};
}

/// Row f of the conditioning is the mean of frame f's samples, plus d / 1024 at value d.
ScriptedModel encoderModel() {
    return {encoder(),
            [](const MLArrayMap& in) {
                const auto& audio = *in.at("audio");
                auto out = MLMultiArray::make({1, 125, 1024}, DT::float32);
                auto* values = static_cast<float*>(out->dataPointer());
                for (int64_t f = 0; f < 125; ++f) {
                    double sum = 0;
                    for (int64_t s = 0; s < 1920; ++s) sum += audio[f * 1920 + s];
                    for (int64_t d = 0; d < 1024; ++d)
                        values[f * 1024 + d] = static_cast<float>(sum / 1920 + static_cast<double>(d) / 1024);
                }
                return MLArrayMap{{"conditioning", out}};
            },
            nullptr};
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

/// The state's buffers handed back, as the runtime wants every state's new value.
void keepStates(const MLModelDescription& d, const MLArrayMap& in, MLArrayMap& out) {
    for (const auto& f : d.states) out[f.name] = in.at(f.name);
}

/// Prefill writes each valid row's first value into "k_cache0" at its position; generate gives
/// the noise moved by the value at the position before it, and the end of speech at once.
ScriptedModel statePrefillModel(int layers) {
    const auto d = statePrefill(layers);
    return {d,
            [d](const MLArrayMap& in) {
                const double position = (*in.at("position"))[0];
                const auto rows = static_cast<int64_t>((*in.at("valid_len"))[0]);
                auto& keys = *in.at("k_cache0");
                for (int64_t r = 0; r < rows; ++r)
                    keys[(static_cast<int64_t>(position) + r) * 1024] = (*in.at("conditioning"))[r * 1024];
                auto next = MLMultiArray::make({1}, DT::float32);
                (*next)[0] = position + static_cast<double>(rows);
                MLArrayMap out{{"new_position", next}};
                keepStates(d, in, out);
                return out;
            },
            nullptr};
}

/// 0 (the end of speech) from `eosFromPosition` on, else -10.
std::shared_ptr<MLMultiArray> eosLogit(double position, int64_t eosFromPosition, std::vector<int64_t> shape) {
    auto logit = MLMultiArray::make(std::move(shape), DT::float32);
    (*logit)[0] = position >= static_cast<double>(eosFromPosition) ? 0.0 : -10.0;
    return logit;
}

ScriptedModel stateGenerateModel(int layers, int64_t eosFromPosition) {
    const auto d = stateGenerate(layers);
    return {d,
            [d, eosFromPosition](const MLArrayMap& in) {
                const auto position = static_cast<int64_t>((*in.at("position"))[0]);
                const double shift = position > 0 ? (*in.at("k_cache0"))[(position - 1) * 1024] : 0.0;
                auto latent = MLMultiArray::make({1, 32}, DT::float32);
                for (int64_t i = 0; i < 32; ++i) (*latent)[i] = (*in.at("latent_init"))[i] + shift;
                MLArrayMap out{{"latent_final", latent}, {"is_eos", eosLogit(static_cast<double>(position), eosFromPosition, {1})}};
                keepStates(d, in, out);
                return out;
            },
            nullptr};
}

std::string name(const char* base, int layers) { return std::string("pocket/") + base + "-" + std::to_string(layers); }


}  // namespace pockets
using namespace pockets;
}  // namespace

MLModelDescription SyntheticPocketPack::conditioner(int layers, bool split) {
    MLModelDescription d{{feature("conditioning", DT::float32, {1, 256, 1024}), feature("valid_len", DT::float32, {1})}, {}};
    addLayers(d, layers, split);
    return d;
}

MLModelDescription SyntheticPocketPack::flowLM(int layers, bool split) {
    MLModelDescription d{{feature("sequence", DT::float32, {1, 1, 32})}, {}};
    if (!split) d.inputs.push_back(feature("bos_emb", DT::float32, {32}));
    addLayers(d, layers, split);
    d.outputs.push_back(feature("transformer_out", DT::float32, {1, 1, 1024}));
    d.outputs.push_back(feature(split ? "is_eos" : "eos_logit", DT::float32, {1, 1, 1}));
    return d;
}

MLModelDescription SyntheticPocketPack::flowDecoder() { return pockets::flowDecoder(); }
MLModelDescription SyntheticPocketPack::encoder() { return pockets::encoder(); }
MLModelDescription SyntheticPocketPack::statePrefill(int layers) { return pockets::statePrefill(layers); }
MLModelDescription SyntheticPocketPack::stateGenerate(int layers) { return pockets::stateGenerate(layers); }

MLModelDescription SyntheticPocketPack::mimiDecoder() {
    return {{feature("latent", DT::float32, {1, 32}), feature("upsample_partial", DT::float32, {1, 512, 16})},
            {feature("audio", DT::float32, {1, 1, 1920}), feature("upsample_partial", DT::float32, {1, 512, 16})}};
}

SyntheticPocketPack::SyntheticPocketPack(int64_t eosFromPosition) {
    auto add = [this](std::string n, ScriptedModel model) {
        registrations_.push_back(std::make_unique<ScriptedModelRegistration>(std::move(n), std::move(model)));
    };
    for (int layers : {6, 24}) {
        for (bool split : {false, true}) {
            const std::string form = split ? "-split" : "";
            add(name("cond", layers) + form, {conditioner(layers, split), [layers, split](const MLArrayMap& in) {
                                                  return advanceLayers(in, layers, split, (*in.at("valid_len"))[0]);
                                              }, nullptr});
            add(name("flowlm", layers) + form,
                {flowLM(layers, split), [layers, split, eosFromPosition](const MLArrayMap& in) {
                     auto out = advanceLayers(in, layers, split, 1);
                     out["transformer_out"] = MLMultiArray::make({1, 1, 1024}, DT::float32);
                     out[split ? "is_eos" : "eos_logit"] = eosLogit((*in.at("position0"))[0], eosFromPosition, {1, 1, 1});
                     return out;
                 }, nullptr});
        }
        add(name("prefill", layers), statePrefillModel(layers));
        add(name("generate", layers), stateGenerateModel(layers, eosFromPosition));
    }
    add("pocket/flow-decoder", flowDecoderModel());
    add("pocket/mimi-decoder", mimiDecoderModel());
    add("pocket/mimi-encoder", encoderModel());
}

void SyntheticPocketPack::writeConstants(const fs::path& languageRoot) {
    const fs::path dir = languageRoot / "constants_bin";
    fs::create_directories(dir);
    std::ofstream(dir / "bos_emb.bin", std::ios::binary) << bytesOf(std::vector<float>(32, 0.25f));
    std::ofstream(dir / "bos_before_voice.bin", std::ios::binary) << bytesOf(std::vector<float>(1024, 0.125f));
    std::ofstream(dir / "text_embed_table.bin", std::ios::binary) << bytesOf(std::vector<float>(2048, 0.5f));
    std::ofstream(dir / "tokenizer.model", std::ios::binary)
        << sentencePieceModel({{"\u2581", -1.0f}, {"a", -1.0f}}, false);
}

void SyntheticPocketPack::writeVoice(const fs::path& languageRoot, const std::string& voice, int layers, int64_t positions,
                                     float value) {
    std::vector<SafetensorsEntry> entries;
    for (int n = 0; n < layers; ++n) {
        const std::string prefix = "transformer.layers." + std::to_string(n) + ".self_attn/";
        std::vector<float> cache(static_cast<std::size_t>(2 * positions * 1024), value);
        entries.push_back({prefix + "cache", "F32", {2, 1, positions, 16, 64}, bytesOf(cache)});
        entries.push_back({prefix + "offset", "I64", {1}, bytesOf(std::vector<int64_t>{positions})});
    }
    fs::create_directories(languageRoot / "constants_bin");
    std::ofstream(languageRoot / "constants_bin" / (voice + ".safetensors"), std::ios::binary) << safetensorsFile(entries);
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
    const std::string form = ane ? "-split" : "";
    writeScriptedBundle(root / (ane ? "cond_prefill_ane.mlmodelc" : "cond_prefill.mlmodelc"), name("cond", layers) + form,
                        conditioner(layers, ane));
    const std::string flow = ane ? "flowlm_step_ane.mlmodelc" : int8 ? "flowlm_stepv2.mlmodelc" : "flowlm_step.mlmodelc";
    writeScriptedBundle(root / flow, name("flowlm", layers) + form, flowLM(layers, ane));
    writeScriptedBundle(root / "flow_decoder_fused.mlmodelc", "pocket/flow-decoder", flowDecoder());
}

}  // namespace teglo::testing
