#pragma once
// A stand-in for the offline Sortformer model with its exact feature names and shapes: "mel"
// float32 [1, 128, 3072] (band-major) and "mel_length" int32 [1] -> "speaker_preds" float32
// [1, 384, 4]. Every output frame (8 valid mel frames) is predicted from its mean log-mel level
// alone, with the streaming stand-in's two thresholds: below `silence` all slots quiet, below
// `split` slot 0 speaks, above it slot 1; frames past the valid ones are all zero. Like the real
// model it may number its slots differently in every window: call k writes model slot s to
// output slot permutations[k % size][s]. Every call's "mel_length" is recorded.

#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Support/ModelBundles.hpp"
#include "TegloPlatform/ModelRuntime/MLModelDescription.hpp"

namespace teglo::testing {

struct SyntheticOfflineSortformerOptions {
    float silence = -14.0f;
    float split = 0.0f;
    std::vector<std::array<int64_t, 4>> permutations;
    /// Output frames of "speaker_preds" (the contract says 384).
    int64_t outputFrames = 384;
    bool withoutPredictions = false;
    bool halfPredictions = false;
};

struct SyntheticOfflineSortformer {
    using Options = SyntheticOfflineSortformerOptions;
    static constexpr int64_t bands = 128, melFrames = 3072, slots = 4;

    static MLModelDescription description(const Options& o) {
        using DT = MLMultiArrayDataType;
        MLModelDescription d{{feature("mel", DT::float32, {1, bands, melFrames}), feature("mel_length", DT::int32, {1})}, {}};
        if (!o.withoutPredictions)
            d.outputs.push_back(feature("speaker_preds", o.halfPredictions ? DT::float16 : DT::float32, {1, o.outputFrames, slots}));
        return d;
    }

    static MLArrayMap run(const MLArrayMap& in, const Options& o, std::vector<int64_t>& calls) {
        using DT = MLMultiArrayDataType;
        const auto& mel = *in.at("mel");
        const auto valid = static_cast<int64_t>((*in.at("mel_length"))[0]);
        std::array<int64_t, 4> order{0, 1, 2, 3};
        if (!o.permutations.empty()) order = o.permutations[calls.size() % o.permutations.size()];
        calls.push_back(valid);
        auto preds = MLMultiArray::make({1, o.outputFrames, slots}, o.halfPredictions ? DT::float16 : DT::float32);
        const auto* data = static_cast<const float*>(mel.dataPointer());
        const int64_t bandStride = mel.strides()[1];
        for (int64_t g = 0; g < o.outputFrames && g * 8 < valid; ++g) {
            double sum = 0;
            const int64_t end = std::min(valid, g * 8 + 8);
            for (int64_t b = 0; b < bands; ++b)
                for (int64_t f = g * 8; f < end; ++f) sum += data[b * bandStride + f];
            const auto level = static_cast<float>(sum / (static_cast<double>(end - g * 8) * bands));
            for (int64_t s = 0; s < slots; ++s) {
                const bool speaks = level >= o.silence && (s == 0 ? level < o.split : s == 1 && level >= o.split);
                (*preds)[g * slots + order[static_cast<size_t>(s)]] = speaks ? 0.9 : 0.02;
            }
        }
        MLArrayMap out;
        if (!o.withoutPredictions) out["speaker_preds"] = preds;
        return out;
    }

    /// Registers the behaviour under `name` for the life of this object and writes its bundle.
    SyntheticOfflineSortformer(const std::string& name, const std::filesystem::path& bundle, Options options = {})
        : calls(std::make_shared<std::vector<int64_t>>()),
          registration(name, ScriptedModel{description(options),
                                           [options, calls = calls](const MLArrayMap& in) { return run(in, options, *calls); },
                                           {}}) {
        writeScriptedBundle(bundle, name, description(options));
    }

    /// "mel_length" of every call so far.
    std::shared_ptr<std::vector<int64_t>> calls;
    ScriptedModelRegistration registration;
};

}  // namespace teglo::testing
