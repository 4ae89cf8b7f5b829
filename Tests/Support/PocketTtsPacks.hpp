#pragma once
// A synthetic PocketTTS language pack for tests and benchmarks: scripted model bundles with the
// feature names and shapes the pipeline passes and reads, and a "constants_bin" folder
// (begin-of-sequence latent, begin-before-voice vector, a two-row text table, a tiny tokenizer).
//
// Conditioner "cond_prefill"[_ane]: "conditioning" float32 [1, 256, 1024], "valid_len" [1] and
// per layer i the caches and "position"+i [1]; the gpu form keeps one cache per layer ("cache"+i
// [2, 1, 512, 16, 64] -> "new_cache_<2i+1>", counter "var_<2i+2>"), the ane form keys and values
// apart ("k_cache"+i, "v_cache"+i [1, 512, 16, 64] -> "new_k_cache"+i, "new_v_cache"+i,
// "new_position"+i). The counters advance by "valid_len"; the caches come back unchanged. Flow
// model "flowlm_step"[v2|_ane]: "sequence" [1, 1, 32] (and "bos_emb" [32] in the gpu form) and the
// caches -> the caches advanced by 1, "transformer_out" [1, 1, 1024] of zeros and an end-of-speech
// logit ("eos_logit", or "is_eos" in the ane form) of 0 from the position chosen (by default 0:
// speech ends at every chunk's first step), else -10.
// Flow decoder: "transformer_out" [1, 1024], "latent_init" [1, 32] -> "latent_final", the noise
// moved by the first transformer value. Mimi decoder: "latent" [1, 32] and the state
// "upsample_partial" [1, 512, 16] -> "audio" [1, 1, 1920] (half the latent, repeated, plus a trace
// of the state) and the state advanced. State model "pocket_state": "prefill" writes each row's
// first value into "k_cache0" at its position and answers "new_position"; "generate" answers the
// noise moved by the value before the position and "is_eos" as the flow model; float16 buffers "k_cache<i>",
// "v_cache<i>" [1, 512, 16, 64]. Mimi encoder: "audio" [1, 1, 240000] -> "conditioning"
// [1, 125, 1024], row f the mean of frame f's samples plus d / 1024 at value d.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Support/ModelBundles.hpp"

namespace teglo::testing {

class SyntheticPocketPack {
public:
    /// Registers the behaviours for 6- and 24-layer packs for the life of this object; the flow
    /// models signal the end of speech from cache position `eosFromPosition` on.
    explicit SyntheticPocketPack(int64_t eosFromPosition = 0);

    /// Writes the models of `placement` ("gpu", "ane" or "ane-state") for `layers` layers (the
    /// gpu flow model as "flowlm_stepv2" when `int8`) and the constants into `languageRoot`.
    void write(const std::filesystem::path& languageRoot, int layers, const std::string& placement, bool int8 = false) const;
    static void writeConstants(const std::filesystem::path& languageRoot);
    /// A built-in voice "constants_bin/<name>.safetensors": per layer `positions` stored
    /// positions of `value` and the offset `positions`.
    static void writeVoice(const std::filesystem::path& languageRoot, const std::string& name, int layers, int64_t positions,
                           float value = 0.25f);
    /// A Mimi encoder bundle at `bundle`.
    static void writeEncoder(const std::filesystem::path& bundle);

    static MLModelDescription conditioner(int layers, bool split = false);
    static MLModelDescription flowLM(int layers, bool split = false);
    static MLModelDescription mimiDecoder();
    static MLModelDescription flowDecoder();
    static MLModelDescription encoder();
    static MLModelDescription statePrefill(int layers);
    static MLModelDescription stateGenerate(int layers);

private:
    std::vector<std::unique_ptr<ScriptedModelRegistration>> registrations_;
};

}  // namespace teglo::testing
