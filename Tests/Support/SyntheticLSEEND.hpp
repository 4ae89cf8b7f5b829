#pragma once
// A stand-in for the LS-EEND model with its exact feature names and shapes: "features"
// [1, melFrames, nMels], "valid_mask" [chunkSize] and the six state inputs give "probs"
// [1, chunkSize, maxSpeakers] and the six states under their "_new" names. Every chunk adds the
// mean of its features to a counter kept in "enc_scale" (element 0) and counts itself in
// "dec_scale" (element 0); the other states pass through with 1 added. Output frame t, slot k
// reads counter + 0.1 t + 0.01 k where the mask is 1, and 0 where it is 0, so state carry-over,
// resets and rollbacks are visible in "probs". The "config" metadata is the given JSON text.

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "Support/ModelBundles.hpp"
#include "TegloAudio/Diarizer/LS-EEND/LSEENDModel.hpp"
#include "TegloPlatform/ModelRuntime/MLModelDescription.hpp"

namespace teglo::testing {

struct SyntheticLSEEND {
    /// Chunks of 10 frames, 4 slots, 25 mel frames of 8 bands, 2 heads of 4 units.
    static LSEENDMetadata smallMetadata() {
        return {10, 0.1f, 4, 8000, 5, 80, 200, 8, 3, 2, 2, 8, 2, 2, 1, 3};
    }
    static std::string configText(const LSEENDMetadata& m) { return daxel::encodeToString(m); }

    static MLModelDescription description(const LSEENDMetadata& m,
                                          std::optional<std::map<std::string, std::string, std::less<>>> metadata) {
        using DT = MLMultiArrayDataType;
        const LSEENDState shapes(m);
        MLModelDescription d{{feature("features", DT::float32, {1, m.melFrames(), m.nMels}),
                              feature("valid_mask", DT::float32, {m.chunkSize})},
                             {feature("probs", DT::float32, {1, m.chunkSize, m.maxSpeakers})},
                             {},
                             std::move(metadata)};
        for (const auto& [name, array] : shapes.named()) {
            d.inputs.push_back(feature(std::string(name), DT::float32, array->shape()));
            d.outputs.push_back(feature(std::string(name) + "_new", DT::float32, array->shape()));
        }
        return d;
    }

    static MLArrayMap run(const MLArrayMap& in, const LSEENDMetadata& m) {
        using DT = MLMultiArrayDataType;
        const auto& features = *in.at("features");
        double sum = 0;
        for (int64_t i = 0; i < features.count(); ++i) sum += features[i];
        MLArrayMap out;
        for (const char* name : {"enc_kv", "enc_scale", "enc_conv_cache", "cnn_window", "dec_kv", "dec_scale"}) {
            const auto& source = *in.at(name);
            auto next = MLMultiArray::make(source.shape(), DT::float32);
            for (int64_t i = 0; i < source.count(); ++i) (*next)[i] = source[i] + 1.0;
            out[std::string(name) + "_new"] = next;
        }
        const double counter = (*in.at("enc_scale"))[0] + sum / static_cast<double>(features.count());
        (*out["enc_scale_new"])[0] = counter;
        const auto& mask = *in.at("valid_mask");
        auto probs = MLMultiArray::make({1, m.chunkSize, m.maxSpeakers}, DT::float32);
        for (int64_t t = 0; t < m.chunkSize; ++t)
            for (int64_t k = 0; k < m.maxSpeakers; ++k)
                (*probs)[t * m.maxSpeakers + k] = mask[t] == 0 ? 0.0 : counter + 0.1 * t + 0.01 * k;
        out["probs"] = probs;
        return out;
    }

    /// The geometry of the real models at a small size: output frames of 20 ms at 8 kHz (hop 80,
    /// two mel frames each), one mel frame of left context and none on the right (21 mel frames
    /// a chunk), two warm-up frames.
    static LSEENDMetadata levelMetadata() {
        auto m = smallMetadata();
        m.frameDurationSeconds = 0.02f;
        m.contextSize = 1;
        return m;
    }

    /// A recurrent stand-in that hears levels. It undoes the feature provider's running-mean
    /// normalisation with a mean and a frame count of its own (kept in "enc_conv_cache"),
    /// averages the base-10 log-mel level of each output frame's core mel frames, and decides:
    /// below `silence` no slot, below `split` slot 0, otherwise slot 1 (0.9 for the active
    /// slot, 0.05 for the others). Its decisions come out `convDelay` frames late, through a
    /// queue kept in "cnn_window", as the real model's do. A stream's first frame is
    /// normalised to zero whatever it held, so the stand-in takes it to be silence (the floor,
    /// `silentLevel`): the streams it hears start with silence.
    static constexpr double silentLevel = -10.0;
    static MLArrayMap levelRun(const MLArrayMap& in, const LSEENDMetadata& m, float silence, float split) {
        using DT = MLMultiArrayDataType;
        auto out = run(in, m);
        const auto& features = *in.at("features");
        auto cache = MLMultiArray::make(in.at("enc_conv_cache")->shape(), DT::float32);
        for (int64_t i = 0; i < cache->count(); ++i) (*cache)[i] = (*in.at("enc_conv_cache"))[i];
        auto window = MLMultiArray::make(in.at("cnn_window")->shape(), DT::float32);
        for (int64_t i = 0; i < window->count(); ++i) (*window)[i] = (*in.at("cnn_window"))[i];
        const int64_t bands = m.nMels, countAt = m.nMels;
        std::vector<int64_t> decisions;
        for (int64_t row = 0; row < m.chunkSize; ++row) {
            double level = 0;
            for (int64_t s = 0; s < m.subsampling; ++s) {
                const int64_t frame = m.contextSize + row * m.subsampling + s;
                const double t = (*cache)[countAt] + 1;
                (*cache)[countAt] = t;
                for (int64_t b = 0; b < bands; ++b) {
                    const double previous = (*cache)[b];
                    const double normalised = features[frame * bands + b];
                    const double raw = t > 1 ? (normalised + (t - 1) / t * previous) * t / (t - 1) : silentLevel;
                    (*cache)[b] = previous + (raw - previous) / t;
                    level += raw;
                }
            }
            level /= static_cast<double>(m.subsampling * bands);
            decisions.push_back(level < silence ? -1 : level < split ? 0 : 1);
        }
        // The queue holds the last convDelay decisions, offset by one so that zeros mean "none yet".
        std::vector<int64_t> emitted;
        for (int64_t i = 0; i < m.convDelay; ++i) emitted.push_back(static_cast<int64_t>((*window)[i]) - 1);
        emitted.insert(emitted.end(), decisions.begin(), decisions.end());
        for (int64_t i = 0; i < m.convDelay; ++i) (*window)[i] = static_cast<double>(emitted[static_cast<size_t>(m.chunkSize + i)] + 1);
        auto& probs = *out["probs"];
        for (int64_t row = 0; row < m.chunkSize; ++row)
            for (int64_t k = 0; k < m.maxSpeakers; ++k)
                probs[row * m.maxSpeakers + k] = emitted[static_cast<size_t>(row)] == k ? 0.9 : 0.05;
        out["enc_conv_cache_new"] = cache;
        out["cnn_window_new"] = window;
        return out;
    }

    using Behaviour = std::function<MLArrayMap(const MLArrayMap&, const LSEENDMetadata&)>;

    /// Registers the behaviour under `name` for the life of this object and writes its bundle
    /// with `metadata` (by default "config" holding `m`).
    SyntheticLSEEND(const std::string& name, const std::filesystem::path& bundle, LSEENDMetadata m = smallMetadata(),
                    std::optional<std::map<std::string, std::string, std::less<>>> metadata = std::nullopt,
                    Behaviour behaviour = run)
        : registration(name, ScriptedModel{description(m, metadata ? metadata : configMetadata(m)),
                                           [m, behaviour](const MLArrayMap& in) { return behaviour(in, m); }, {}}) {
        writeScriptedBundle(bundle, name, description(m, metadata ? metadata : configMetadata(m)));
    }

    static std::map<std::string, std::string, std::less<>> configMetadata(const LSEENDMetadata& m) {
        return {{"config", configText(m)}};
    }

    ScriptedModelRegistration registration;
};

}  // namespace teglo::testing
