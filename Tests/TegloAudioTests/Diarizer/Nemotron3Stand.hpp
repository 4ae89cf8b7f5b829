#pragma once
// Stand-ins for the Nemotron3 model with its exact features, and the asset files beside them.

#include <cstring>
#include <fstream>
#include <optional>
#include <utility>
#include <vector>

#include "../Support/LogCapture.hpp"
#include "../Support/TemporaryFolder.hpp"
#include "Support/ModelBundles.hpp"
#include "TegloAudio/Diarizer/Nemotron3/Nemotron3Models.hpp"
#include "TegloPlatform/ModelRuntime/MLModelDescription.hpp"

namespace teglo::testing {

constexpr int64_t kN3D = Nemotron3Config::preEncoderDims;

inline void writeNemotron3Floats(const std::filesystem::path& path, size_t bytes, float value) {
    std::vector<char> out(bytes, 0);
    for (size_t i = 0; i + 4 <= bytes; i += 4) std::memcpy(out.data() + i, &value, 4);
    std::ofstream(path, std::ios::binary).write(out.data(), static_cast<std::streamsize>(out.size()));
}

/// Stand-ins with the model's exact features for `config`. The single graph reports, in every
/// row of "speaker_preds", slot 0 = chunk length, 1 = cache length, 2 = FIFO length, 3 = the
/// chunk's first value; "chunk_pre_encode_embs" row r holds r + the chunk's first value. The
/// split graph reports slot 0 = the number of unmasked positions and slot 1 = packed row 0's
/// first value. `predsType` is the type declared for "speaker_preds"; `predsRows` its rows.
struct Nemotron3Stand {
    using DT = MLMultiArrayDataType;
    using path = std::filesystem::path;
    TemporaryFolder folder{"nemotron3-models"};
    LogCapture log;
    Nemotron3Config config;
    std::optional<ScriptedModelRegistration> registration;

    /// With `levels` (silence, split) the single graph also hears levels: in the 10 ms row of
    /// each chunk mel frame, slot 0 is 0.9 when the frame's mean log-mel lies between the two,
    /// slot 1 when it lies above the split (0.05 otherwise).
    Nemotron3Stand(Nemotron3Config c, DT predsType = DT::float32, std::optional<int64_t> predsRows = std::nullopt,
                   std::optional<std::pair<float, float>> levels = std::nullopt)
        : config(std::move(c)) {
        const int64_t packed = config.packedFrames();
        const int64_t rows = predsRows.value_or(packed);
        MLModelDescription d;
        if (config.splitGraph) {
            d.inputs = {feature("packed", DT::float32, {1, packed, kN3D}), feature("attn_bias", DT::float32, {1, 1, 1, packed}),
                        feature("output_mask", DT::float32, {1, packed, 1})};
        } else {
            d.inputs = {feature("chunk", DT::float32, {1, config.chunkMelFrames(), 128}), feature("chunk_lengths", DT::int32, {1}),
                        feature("spkcache", DT::float32, {1, config.spkcacheLen, kN3D}), feature("spkcache_lengths", DT::int32, {1}),
                        feature("fifo", DT::float32, {1, config.fifoLen, kN3D}), feature("fifo_lengths", DT::int32, {1})};
        }
        d.outputs = {feature("speaker_preds", predsType, {1, rows, 8}), feature("speaker_preds_10ms", DT::float32, {1, packed * 8, 8})};
        if (!config.splitGraph) d.outputs.push_back(feature("chunk_pre_encode_embs", DT::float32, {1, config.chunkEncFrames(), kN3D}));
        const bool split = config.splitGraph;
        const int64_t encFrames = config.chunkEncFrames();
        registration.emplace("synthetic-nemotron3", ScriptedModel{d, [=](const MLArrayMap& in) {
            MLArrayMap out;
            auto preds = MLMultiArray::make({1, rows, 8}, predsType);
            for (int64_t r = 0; r < rows; ++r) {
                if (split) {
                    double unmasked = 0;
                    for (int64_t i = 0; i < packed; ++i) unmasked += (*in.at("output_mask"))[i];
                    (*preds)[r * 8] = unmasked;
                    (*preds)[r * 8 + 1] = (*in.at("packed"))[0];
                } else {
                    (*preds)[r * 8] = (*in.at("chunk_lengths"))[0];
                    (*preds)[r * 8 + 1] = (*in.at("spkcache_lengths"))[0];
                    (*preds)[r * 8 + 2] = (*in.at("fifo_lengths"))[0];
                    (*preds)[r * 8 + 3] = (*in.at("chunk"))[0];
                }
            }
            out["speaker_preds"] = preds;
            auto hires = MLMultiArray::make({1, packed * 8, 8}, DT::float32);
            for (int64_t i = 0; i < hires->count(); ++i) (*hires)[i] = 0.5;
            if (levels && !split) {
                const auto& chunk = *in.at("chunk");
                const int64_t first = static_cast<int64_t>((*in.at("spkcache_lengths"))[0] + (*in.at("fifo_lengths"))[0]) * 8;
                for (int64_t j = 0; j < encFrames * 8 && first + j < packed * 8; ++j) {
                    double mean = 0;
                    for (int64_t b = 0; b < 128; ++b) mean += chunk[j * 128 + b];
                    mean /= 128;
                    const int64_t row = first + j;
                    for (int64_t k = 0; k < 8; ++k) (*hires)[row * 8 + k] = 0.05;
                    if (mean > levels->second) (*hires)[row * 8 + 1] = 0.9;
                    else if (mean > levels->first) (*hires)[row * 8] = 0.9;
                }
            }
            out["speaker_preds_10ms"] = hires;
            if (!split) {
                auto embs = MLMultiArray::make({1, encFrames, kN3D}, DT::float32);
                for (int64_t r = 0; r < encFrames; ++r)
                    for (int64_t k = 0; k < kN3D; ++k) (*embs)[r * kN3D + k] = static_cast<double>(r) + (*in.at("chunk"))[0];
                out["chunk_pre_encode_embs"] = embs;
            }
            return out;
        }, {}});
        writeScriptedBundle(folder.path / config.modelFileName, "synthetic-nemotron3", d);
        writeNemotron3Floats(folder.path / "learnable_sil_emb.bin", 2048, -1.0f);
        if (config.splitGraph) writeNemotron3Floats(folder.path / "pre_encode_proj_t.bin", 2097152, 0.0f);
    }
    Nemotron3Models load() const { return Nemotron3Models::load(config, folder.path, MLComputeUnits::cpuOnly); }
};


}  // namespace teglo::testing
