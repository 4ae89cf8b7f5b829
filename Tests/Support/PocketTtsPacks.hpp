#pragma once
// A synthetic PocketTTS language pack for tests and benchmarks: scripted model bundles with the
// feature names and shapes the model store and key discovery read, and a "constants_bin" folder
// (begin-of-sequence latent, a two-row text table, a tiny tokenizer). The models answer zeros.
//
// Conditioner "cond_prefill"[_ane]: "text_embeddings" float32 [1, -1, 1024] -> per layer i a
// cache "new_cache_<2i+1>" [2, 1, 512, 16, 64] and a position "var_<2i+2>" [1]. Flow model
// "flowlm_step"[v2|_ane]: "sequence" [1, 1, 32] -> the same, "transformer_out" [1, 1, 1024] and
// "eos_logit" [1, 1, 1]. Flow decoder: "transformer_out" [1, 1024], "latent_init" [1, 32] ->
// "latent_final" [1, 32]. Mimi decoder: "latent" [1, 32] and the state "upsample_partial"
// [1, 512, 16] -> "audio" [1, 1, 1920] and "upsample_partial". State model "pocket_state": the
// functions "prefill" and "generate" over the float16 buffers "k_cache<i>", "v_cache<i>"
// [1, 512, 16, 64]. Mimi encoders: "audio" [1, 1, -1] -> "latents" [1, -1, 512].

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Support/ModelBundles.hpp"

namespace teglo::testing {

class SyntheticPocketPack {
public:
    /// Registers the behaviours for 6- and 24-layer packs for the life of this object.
    SyntheticPocketPack();

    /// Writes the models of `placement` ("gpu", "ane" or "ane-state") for `layers` layers (the
    /// gpu flow model as "flowlm_stepv2" when `int8`) and the constants into `languageRoot`.
    void write(const std::filesystem::path& languageRoot, int layers, const std::string& placement, bool int8 = false) const;
    static void writeConstants(const std::filesystem::path& languageRoot);
    /// A Mimi encoder bundle at `bundle`.
    static void writeEncoder(const std::filesystem::path& bundle);

    static MLModelDescription conditioner(int layers);
    static MLModelDescription flowLM(int layers);
    static MLModelDescription mimiDecoder();

private:
    std::vector<std::unique_ptr<ScriptedModelRegistration>> registrations_;
};

}  // namespace teglo::testing
