#pragma once
// A small multilingual streaming variant written as scripted bundles: metadata with a prompt
// table and three language tags, a tokenizer of a few dozen pieces, and every model file of a
// variant folder, each as a compiled bundle or as a package. The models count their calls and
// keep the inputs of their last one.
//
// Geometry: 8 mel bands, 56-frame chunks (65 encoder input frames), encoder width 16, decoder
// state [1, 1, 8], caches [1, 2, 3, 16] and [1, 2, 16, 2], 7 encoder frames per chunk,
// vocabulary of 40 with blank 40; projection width 640.

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>

#include "../Support/ModelFolder.hpp"
#include "ScriptedStreamingModels.hpp"

namespace teglo::testing {

class ScriptedMultilingualModels {
public:
    static constexpr int64_t vocab = 40, blank = 40, encoderDim = 16, hidden = 8, layers = 1, frames = 7, mels = 8;
    static constexpr int64_t tagEn = 30, tagDe = 31, tagFr = 32;
    static inline const std::vector<int64_t> channelShape{1, 2, 3, 16}, timeShape{1, 2, 16, 2};

    static std::string metadata(const std::string& extra = "") {
        return R"({"chunk_mel_frames": 56, "mel_features": 8, "encoder_dim": 16, "decoder_hidden": 8, "decoder_layers": 1,
            "cache_channel_shape": [1, 2, 3, 16], "cache_time_shape": [1, 2, 16, 2], "vocab_size": 40, "num_prompts": 4,
            "default_prompt_id": 0, "prompt_dictionary": {"auto": 0, "en": 1, "de": 2, "fr": 3},
            "lang_tag_token_ids": [30, 31, 32])" +
               extra + "}";
    }
    /// Ids 0-29 "▁w<id>" (3 "▁ne", 4 "▁new", 5 "▁yo", 6 "rk"), 30-32 "<en>", "<de>", "<fr>", 39
    /// "<unk>", 40 "<blank>".
    static std::string tokenizer(const std::string& extra = "") {
        std::string json = "{";
        for (int id = 0; id < 30; ++id) {
            std::string piece = "\u2581w" + std::to_string(id);
            if (id == 3) piece = "\u2581ne";
            if (id == 4) piece = "\u2581new";
            if (id == 5) piece = "\u2581yo";
            if (id == 6) piece = "rk";
            json += "\"" + std::to_string(id) + "\": \"" + piece + "\", ";
        }
        return json + R"("30": "<en>", "31": "<de>", "32": "<fr>", "39": "<unk>", "40": "<blank>")" + extra + "}";
    }

    struct Options {
        /// Models written as packages (".mlpackage") rather than compiled bundles.
        std::set<std::string> packages;
        /// The encoder keeps its caches as model states instead of cache inputs.
        bool statefulEncoder = false;
        /// Shape of the batched joint's "encoder_proj" input.
        std::vector<int64_t> batchedProjShape{1, 4, 640};
        std::string metadata = ScriptedMultilingualModels::metadata();
        bool writeTokenizer = true;
        /// More tokenizer entries, each as `, "id": "piece"`.
        std::string tokenizerExtra;
        /// Decode-side models choose tokens by `tokenRule` from element 0 of each frame they are
        /// given, so every path computes the same function; otherwise their logits are zeros.
        bool scriptTokens = false;
        /// Mel frames per chunk, a multiple of 8 (write `metadata` to match): 56 gives the 65 input
        /// and 7 output frames above, 112 gives 121 and 14.
        int64_t chunkMelFrames = 56;
        /// Outputs left out of a model's description and result, by model name.
        std::map<std::string, std::vector<std::string>> droppedOutputs;
    };

    /// The token for a frame code after `fed` was fed: code 0 is blank; a negative code -a always
    /// gives a; 1 + a gives a once; 1 + a + 100 (1 + b) gives a, then b. A frame's tokens
    /// are over (blank) once its last one was fed.
    static int64_t tokenRule(double code, double fed) {
        const auto c = static_cast<int64_t>(code), f = static_cast<int64_t>(fed);
        if (c == 0) return blank;
        if (c < 0) return -c;
        const int64_t a = c % 100 - 1, b = c / 100 - 1;
        const int64_t last = b >= 0 ? b : a;
        if (f == last) return blank;
        return b >= 0 && f == a ? b : a;
    }

    /// Writes "metadata.json", "tokenizer.json" and each named model ("encoder", "decoder",
    /// "joint", "decoder_joint", "decoder_joint_argmax", "decoder_joint_noencproj",
    /// "joint_noencproj_batched") into `folder`.
    void write(const std::filesystem::path& folder, const std::set<std::string>& models) { write(folder, models, Options()); }
    void write(const std::filesystem::path& folder, const std::set<std::string>& models, const Options& options) {
        writeFile(folder / "metadata.json", options.metadata);
        if (options.writeTokenizer) writeFile(folder / "tokenizer.json", tokenizer(options.tokenizerExtra));
        for (const auto& name : models) {
            const std::string file = name + (options.packages.contains(name) ? ".mlpackage" : ".mlmodelc");
            auto dropped = options.droppedOutputs.find(name);
            const MLModelDescription d =
                dropped == options.droppedOutputs.end() ? description(name, options) : withoutOutputs(description(name, options), dropped->second);
            const bool script = options.scriptTokens;
            set_.write(folder, file, d, [this, name, d, script](const MLArrayMap& in) { return run(name, d, in, script); });
        }
    }

    static Options packaged(std::set<std::string> names) {
        Options o;
        o.packages = std::move(names);
        return o;
    }
    static Options stateful() {
        Options o;
        o.statefulEncoder = true;
        return o;
    }
    static Options batchedProj(std::vector<int64_t> shape) {
        Options o;
        o.batchedProjShape = std::move(shape);
        return o;
    }

    static MLModelDescription description(const std::string& name, const Options& options) {
        using DT = MLMultiArrayDataType;
        const std::vector<int64_t> state{layers, 1, hidden};
        const auto decoderInputs = [&] {
            return std::vector<MLFeatureDescription>{feature("token", DT::int32, {1, 1}), feature("token_length", DT::int32, {1}),
                                                     feature("h_in", DT::float32, state), feature("c_in", DT::float32, state)};
        };
        const auto logits = feature("logits", DT::float32, {1, 1, 1, vocab + 1});
        const auto hc = std::vector<MLFeatureDescription>{feature("h_out", DT::float32, state), feature("c_out", DT::float32, state)};
        MLModelDescription d;
        if (name == "encoder") {
            const int64_t outputFrames = options.chunkMelFrames / 8;
            d.inputs = {feature("mel", DT::float32, {1, mels, options.chunkMelFrames + 9}), feature("mel_length", DT::int32, {1})};
            if (!options.statefulEncoder)
                d.inputs.insert(d.inputs.end(), {feature("cache_channel", DT::float32, channelShape),
                                                 feature("cache_time", DT::float32, timeShape), feature("cache_len", DT::int32, {1})});
            d.inputs.push_back(feature("prompt_id", DT::int32, {1}));
            d.outputs = {feature("encoded", DT::float32, {1, encoderDim, outputFrames}),
                         feature("encoder_proj", DT::float32, {1, outputFrames, 640})};
            if (options.statefulEncoder)
                d.states = {feature("cache_channel_state", DT::float32, channelShape), feature("cache_time_state", DT::float32, timeShape)};
            else
                d.outputs.insert(d.outputs.end(), {feature("cache_channel_out", DT::float32, channelShape),
                                                   feature("cache_time_out", DT::float32, timeShape), feature("cache_len_out", DT::int32, {1})});
        } else if (name == "decoder") {
            d.inputs = decoderInputs();
            d.outputs = {feature("decoder_out", DT::float32, {1, 640, 1})};
            d.outputs.insert(d.outputs.end(), hc.begin(), hc.end());
        } else if (name == "joint") {
            d.inputs = {feature("encoder", DT::float32, {1, encoderDim, 1}), feature("decoder", DT::float32, {1, 640, 1})};
            d.outputs = {logits};
        } else if (name == "decoder_joint" || name == "decoder_joint_argmax" || name == "decoder_joint_noencproj") {
            d.inputs = decoderInputs();
            d.inputs.push_back(name == "decoder_joint_noencproj" ? feature("encoder_proj", DT::float32, {1, 1, 640})
                                                                 : feature("encoder", DT::float32, {1, encoderDim, 1}));
            d.outputs = {name == "decoder_joint_argmax" ? feature("token_id", DT::int32, {1, 1, 1}) : logits};
            d.outputs.insert(d.outputs.end(), hc.begin(), hc.end());
        } else if (name == "joint_noencproj_batched") {
            const auto& proj = options.batchedProjShape;
            d.inputs = {feature("encoder_proj", DT::float32, proj), feature("decoder", DT::float32, {1, 640, 1})};
            d.outputs = {feature("logits", DT::float32, {1, proj.size() >= 2 ? proj[1] : 1, vocab + 1})};
        }
        return d;
    }

    /// When set, the encoder's code for frame t (see tokenRule), given its inputs and whether the
    /// frame is loud; otherwise a loud frame t gives token 10 + t once and a quiet one blank.
    /// Set before the models run.
    std::function<double(const MLArrayMap& in, int64_t frame, bool loud)> frameCode;

    /// Time spent inside the models' calls, on every thread, since the last reset.
    uint64_t forwardNanos() const { return forwardNanos_; }
    void resetForwardNanos() { forwardNanos_ = 0; }

    int calls(const std::string& name) const {
        std::lock_guard lock(mutex_);
        auto it = calls_.find(name);
        return it == calls_.end() ? 0 : it->second;
    }
    int totalCalls() const {
        std::lock_guard lock(mutex_);
        int total = 0;
        for (const auto& [name, count] : calls_) total += count;
        return total;
    }
    MLArrayMap lastInputs(const std::string& name) const {
        std::lock_guard lock(mutex_);
        auto it = lastInputs_.find(name);
        return it == lastInputs_.end() ? MLArrayMap{} : it->second;
    }

private:
    MLArrayMap run(const std::string& name, const MLModelDescription& d, const MLArrayMap& in, bool script) {
        const auto started = std::chrono::steady_clock::now();
        struct Timed {
            std::atomic<uint64_t>& total;
            std::chrono::steady_clock::time_point started;
            ~Timed() {
                total += static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - started).count());
            }
        } timed{forwardNanos_, started};
        {
            std::lock_guard lock(mutex_);
            ++calls_[name];
            lastInputs_[name] = in;
        }
        MLArrayMap out;
        for (const auto& f : d.outputs) out[f.name] = MLMultiArray::make(f.multiArrayConstraint.shape, f.multiArrayConstraint.dataType);
        if (in.contains("h_in")) {
            // The new state is the old one plus the token fed, so a seeded decoder shows it.
            const double token = (*in.at("token"))[0];
            for (const char* s : {"h", "c"}) {
                if (!out.contains(std::string(s) + "_out")) continue;
                auto next = out.at(std::string(s) + "_out");
                const auto& prior = *in.at(std::string(s) + "_in");
                for (int64_t i = 0; i < next->count(); ++i) (*next)[i] = prior[i] + token;
            }
        }
        if (script) scriptOutputs(in, out);
        for (const char* s : {"cache_channel_state", "cache_time_state"})
            if (in.contains(s)) {
                auto next = MLMultiArray::make(in.at(s)->shape(), MLMultiArrayDataType::float32);
                for (int64_t i = 0; i < next->count(); ++i) (*next)[i] = (*in.at(s))[i] + 1;
                out[s] = next;
            }
        return out;
    }
    /// Tokens by `tokenRule`: the decoder's output carries the token fed, so the bare joint
    /// knows it; the batched joint scores each of its K frames.
    void scriptOutputs(const MLArrayMap& in, MLArrayMap& out) const {
        if (in.contains("mel") && out.contains("encoded")) {
            // "cache_len" counts the chunks encoded since the caches were made (they start at 1).
            if (in.contains("cache_len") && out.contains("cache_len_out")) (*out.at("cache_len_out"))[0] = (*in.at("cache_len"))[0] + 1;
            // Encoder frame t covers input frames 9 + 8t to 16 + 8t: one of them above -10 in band 0
            // (louder than silence's log floor) makes the frame's code "token 10 + t once".
            const auto& mel = *in.at("mel");
            const int64_t inputFrames = mel.shape()[2];
            for (int64_t t = 0; t < out.at("encoded")->shape()[2]; ++t) {
                bool loud = false;
                for (int64_t j = 9 + 8 * t; j < std::min<int64_t>(17 + 8 * t, inputFrames); ++j) loud = loud || mel[j] > -10;
                const double code = frameCode ? frameCode(in, t, loud) : loud ? static_cast<double>(11 + t) : 0.0;
                (*out.at("encoded"))[t] = code;
                if (out.contains("encoder_proj")) (*out.at("encoder_proj"))[t * 640] = code;
            }
            return;
        }
        const auto fed = in.contains("token") ? (*in.at("token"))[0] : in.contains("decoder") ? (*in.at("decoder"))[0] : 0;
        if (out.contains("decoder_out")) (*out.at("decoder_out"))[0] = fed;
        const auto frame = in.contains("encoder") ? in.at("encoder") : in.contains("encoder_proj") ? in.at("encoder_proj") : nullptr;
        if (!frame) return;
        // "encoder" [1, D, 1] holds one frame; "encoder_proj" [1, K, 640] holds K.
        const bool projected = in.contains("encoder_proj");
        const int64_t width = frame->shape().back(), windows = projected ? frame->shape()[1] : 1;
        for (int64_t k = 0; k < windows; ++k) {
            const double code = (*frame)[projected ? k * width : 0];
            const int64_t token = tokenRule(code, fed);
            if (out.contains("token_id")) (*out.at("token_id"))[0] = static_cast<double>(token);
            if (out.contains("logits")) (*out.at("logits"))[k * (vocab + 1) + token] = 1;
        }
    }
    ScriptedModelSet set_;
    std::atomic<uint64_t> forwardNanos_{0};
    mutable std::mutex mutex_;
    std::map<std::string, int> calls_;
    std::map<std::string, MLArrayMap> lastInputs_;
};

}  // namespace teglo::testing
