#pragma once
// A stand-in for the streaming Sortformer model with its exact feature names and shapes:
// "chunk" float32 [1, 112, 128], "chunk_lengths" int32 [1], "spkcache" [1, 188, 512],
// "spkcache_lengths", "fifo" [1, 40, 512], "fifo_lengths" -> "speaker_preds" [1, 242, 4],
// "chunk_pre_encoder_embs" [1, 14, 512], "chunk_pre_encoder_lengths" [1]. Each 8-frame mel
// group's embedding is a fixed projection of the group (component 0 its mean log-mel level);
// every packed frame (valid cache frames, valid FIFO frames, then the window's groups) is
// predicted from that level alone: below `silence` all slots quiet, below `split` slot 0
// speaks, above it slot 1. So a recording of quiet and loud noise bursts has a known slot
// sequence. Variants use the "_out" names, leave outputs out, give half-precision embeddings or
// carry chunk-geometry metadata.

#include <cmath>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "Support/ModelBundles.hpp"
#include "TegloPlatform/ModelRuntime/MLModelDescription.hpp"

namespace teglo::testing {

struct SyntheticSortformerOptions {
    float silence = -14.0f;
    float split = 0.0f;
    bool outNames = false;
    bool withoutPredictions = false;
    bool withoutLengths = false;
    bool withoutEmbeddings = false;
    bool halfEmbeddings = false;
    /// "chunk_pre_encoder_lengths_out" present but empty, beside the plain name.
    bool emptyOutLengths = false;
    std::optional<std::map<std::string, std::string, std::less<>>> metadata;
};

struct SyntheticSortformer {
    using Options = SyntheticSortformerOptions;

    static constexpr int64_t melFrames = 112, bands = 128, cacheFrames = 188, fifoFrames = 40, dims = 512,
                             groups = 14, packed = 242;

    static MLModelDescription description(const Options& o) {
        using DT = MLMultiArrayDataType;
        MLModelDescription d{{feature("chunk", DT::float32, {1, melFrames, bands}), feature("chunk_lengths", DT::int32, {1}),
                              feature("spkcache", DT::float32, {1, cacheFrames, dims}),
                              feature("spkcache_lengths", DT::int32, {1}),
                              feature("fifo", DT::float32, {1, fifoFrames, dims}), feature("fifo_lengths", DT::int32, {1})},
                             {}};
        const std::string suffix = o.outNames ? "_out" : "";
        if (!o.withoutPredictions) d.outputs.push_back(feature("speaker_preds" + suffix, DT::float32, {1, packed, 4}));
        if (!o.withoutEmbeddings)
            d.outputs.push_back(feature(o.halfEmbeddings ? "chunk_pre_encoder_embs_out" : "chunk_pre_encoder_embs" + suffix,
                                        o.halfEmbeddings ? DT::float16 : DT::float32, {1, groups, dims}));
        if (!o.withoutLengths) d.outputs.push_back(feature("chunk_pre_encoder_lengths" + suffix, DT::int32, {1}));
        if (o.emptyOutLengths) d.outputs.push_back(feature("chunk_pre_encoder_lengths_out", DT::int32, {0}));
        d.creatorDefinedMetadata = o.metadata;
        return d;
    }

    static void predict(float level, const Options& o, float* row) {
        for (int k = 0; k < 4; ++k) row[k] = 0.02f;
        if (!(level >= o.silence)) return;
        row[level < o.split ? 0 : 1] = 0.9f;
    }

    static MLArrayMap run(const MLArrayMap& in, const Options& o) {
        using DT = MLMultiArrayDataType;
        const auto& chunk = *in.at("chunk");
        const auto validMel = static_cast<int64_t>((*in.at("chunk_lengths"))[0]);
        const auto cached = static_cast<int64_t>((*in.at("spkcache_lengths"))[0]);
        const auto queued = static_cast<int64_t>((*in.at("fifo_lengths"))[0]);
        auto embs = MLMultiArray::make({1, groups, dims}, o.halfEmbeddings ? DT::float16 : DT::float32);
        auto preds = MLMultiArray::make({1, packed, 4}, DT::float32);
        const auto validGroups = std::min<int64_t>(groups, (validMel + 7) / 8);
        std::vector<float> level(static_cast<size_t>(groups), -100.0f);
        for (int64_t g = 0; g < validGroups; ++g) {
            double sum = 0;
            for (int64_t f = g * 8; f < std::min(validMel, g * 8 + 8); ++f)
                for (int64_t b = 0; b < bands; ++b) sum += chunk[f * bands + b];
            level[static_cast<size_t>(g)] = static_cast<float>(sum / (8.0 * bands));
            (*embs)[g * dims] = level[static_cast<size_t>(g)];
            for (int64_t j = 1; j < dims; ++j) (*embs)[g * dims + j] = 0.01 * std::sin(0.1 * static_cast<double>(j) * level[static_cast<size_t>(g)]);
        }
        int64_t row = 0;
        float values[4];
        const auto emit = [&](float l) {
            predict(l, o, values);
            for (int k = 0; k < 4; ++k) (*preds)[row * 4 + k] = values[k];
            ++row;
        };
        const auto& cache = *in.at("spkcache");
        const auto& fifo = *in.at("fifo");
        for (int64_t i = 0; i < cached; ++i) emit(static_cast<float>(cache[i * dims]));
        for (int64_t i = 0; i < queued; ++i) emit(static_cast<float>(fifo[i * dims]));
        for (int64_t g = 0; g < groups && row < packed; ++g) emit(level[static_cast<size_t>(g)]);

        MLArrayMap out;
        const std::string suffix = o.outNames ? "_out" : "";
        if (!o.withoutPredictions) out["speaker_preds" + suffix] = preds;
        if (!o.withoutEmbeddings) out[o.halfEmbeddings ? "chunk_pre_encoder_embs_out" : "chunk_pre_encoder_embs" + suffix] = embs;
        if (!o.withoutLengths) {
            auto lengths = MLMultiArray::make({1}, DT::int32);
            (*lengths)[0] = static_cast<double>(validGroups);
            out["chunk_pre_encoder_lengths" + suffix] = lengths;
        }
        if (o.emptyOutLengths) out["chunk_pre_encoder_lengths_out"] = MLMultiArray::make({0}, DT::int32);
        return out;
    }

    /// Registers the behaviour under `name` for the life of this object and writes its bundle.
    SyntheticSortformer(const std::string& name, const std::filesystem::path& bundle, Options options = {})
        : registration(name, ScriptedModel{description(options), [options](const MLArrayMap& in) { return run(in, options); }, {}}) {
        writeScriptedBundle(bundle, name, description(options));
    }

    ScriptedModelRegistration registration;
};

}  // namespace teglo::testing
