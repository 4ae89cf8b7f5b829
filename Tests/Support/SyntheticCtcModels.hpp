#pragma once
// A synthetic CTC spotter model pair with the feature names, shapes and types the keyword
// spotter reads, its "vocab.json" and a small byte-pair "tokenizer.json". The mel model keeps
// the mean square of every 80 ms frame (1,280 samples; 188 frames per 15 s window, the last
// half empty); the encoder's CTC head raises one token (`voicedToken`, the piece "▁mar") by
// eight logits on every frame whose mean square reaches `level`², and the blank on every other
// frame, so the frames where a one-token term is spotted are the voiced frames of the audio.
//
// The layout can be varied (audio rank and element type, head output name and rank, missing
// outputs, a fixed mel length) to make the spotter meet what real model packages may give.
// The same arithmetic also exists as TorchScript in TorchScriptCtc.hpp.

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Support/ModelBundles.hpp"
#include "TegloPlatform/ModelRuntime/MLMultiArray.hpp"

namespace teglo::testing {

/// How the synthetic pair lays out its features.
struct SyntheticCtcLayout {
    bool audioTwoDimensional = true;
    MLMultiArrayDataType audioType = MLMultiArrayDataType::float32;
    bool melFeaturesOutput = true;  ///< false: the mel model names its output otherwise
    bool melLengthOutput = true;
    std::optional<int> fixedMelLength;  ///< the mel length the model reports, whatever the audio
    std::string headName = "ctc_head_raw_output";  ///< "" for an encoder without a head output
    int headRank = 3;                              ///< 3: [1, T, V]; 4: [1, V, 1, T]; 2: [1, T]
    int classes = 17;                              ///< V: the vocabulary's 16 pieces and the blank
};

class SyntheticCtcModels {
public:
    static constexpr int samplesPerFrame = 1280;
    static constexpr int windowSamples = 240000;
    static constexpr int frames = 188;
    static constexpr int blankId = 16;  ///< the vocabulary has 16 pieces; the blank is the next class
    static constexpr int classes = blankId + 1;
    static constexpr int voicedToken = 12;
    static constexpr float logitLead = 8.0f;

    using Layout = SyntheticCtcLayout;

    /// The pieces of "vocab.json" by id.
    static const std::vector<std::string>& pieces() {
        static const std::vector<std::string> all{"<unk>", "\u2581", "a",  "d",      "g",      "i",     "l",  "m",
                                                  "o",     "r",       "\u2581m", "ar", "\u2581mar", "old", "igold", "\u2581x"};
        return all;
    }

    explicit SyntheticCtcModels(std::string prefix, Layout layout = {}, float level = 0.02f)
        : layout_(std::move(layout)), prefix_(std::move(prefix)), threshold_(level * level) {
        melName_ = prefix_ + "/MelSpectrogram";
        encoderName_ = prefix_ + "/AudioEncoder";
        registrations_.push_back(std::make_unique<ScriptedModelRegistration>(
            melName_, ScriptedModel{melDescription(layout_), [this](const MLArrayMap& in) { return mel(in); }, nullptr}));
        registrations_.push_back(std::make_unique<ScriptedModelRegistration>(
            encoderName_, ScriptedModel{encoderDescription(layout_), [this](const MLArrayMap& in) { return encoder(in); }, nullptr}));
    }

    /// Writes both bundles, "vocab.json" and "tokenizer.json" into `folder`.
    void writeFolder(const std::filesystem::path& folder) const {
        writeScriptedBundle(folder / "MelSpectrogram.mlmodelc", melName_, melDescription(layout_));
        writeScriptedBundle(folder / "AudioEncoder.mlmodelc", encoderName_, encoderDescription(layout_));
        writeVocabularyFiles(folder);
    }

    static void writeVocabularyFiles(const std::filesystem::path& folder) {
        std::filesystem::create_directories(folder);
        std::string vocab = "{";
        std::string pieceIds = "{";
        for (size_t id = 0; id < pieces().size(); ++id) {
            const std::string sep = id ? ", " : "";
            vocab += sep + "\"" + std::to_string(id) + "\": \"" + pieces()[id] + "\"";
            pieceIds += sep + "\"" + pieces()[id] + "\": " + std::to_string(id);
        }
        std::ofstream(folder / "vocab.json") << vocab << "}";
        std::ofstream(folder / "tokenizer.json")
            << R"({"version": "1.0", "added_tokens": [{"id": 0, "content": "<unk>"}], "model": {"type": "BPE", "vocab": )"
            << pieceIds
            << R"(}, "merges": ["\u2581 m", "a r", "\u2581m ar", "o l", "ol d", "i g", "ig old", "\u2581 x"]}})";
    }

    static MLModelDescription melDescription(const Layout& layout) {
        using DT = MLMultiArrayDataType;
        MLModelDescription d;
        d.inputs = {feature("audio", layout.audioType,
                            layout.audioTwoDimensional ? std::vector<int64_t>{1, windowSamples} : std::vector<int64_t>{windowSamples}),
                    feature("audio_length", DT::int32, {1})};
        d.outputs = {feature(layout.melFeaturesOutput ? "melspectrogram_features" : "mel_features", DT::float32, {1, 1, frames})};
        if (layout.melLengthOutput) d.outputs.push_back(feature("mel_length", DT::int32, {1}));
        return d;
    }

    static MLModelDescription encoderDescription(const Layout& layout) {
        using DT = MLMultiArrayDataType;
        MLModelDescription d;
        d.inputs = {feature("melspectrogram_features", DT::float32, {1, 1, frames}), feature("mel_length", DT::int32, {1}),
                    feature("input_1", DT::float16, {1, 1, 1, 1})};
        if (!layout.headName.empty()) d.outputs = {feature(layout.headName, DT::float32, headShape(layout))};
        else d.outputs = {feature("encoder_output", DT::float32, {1, frames})};
        return d;
    }

    static std::vector<int64_t> headShape(const Layout& layout) {
        if (layout.headRank == 4) return {1, layout.classes, 1, frames};
        if (layout.headRank == 2) return {1, frames};
        return {1, frames, layout.classes};
    }

    /// The frames of `samples` (80 ms each, the last one possibly short) whose mean square
    /// reaches `level`².
    static std::vector<bool> voicedFrames(const std::vector<float>& samples, float level = 0.02f) {
        const double threshold = double(level) * level;
        std::vector<bool> voiced((samples.size() + samplesPerFrame - 1) / samplesPerFrame);
        for (size_t f = 0; f < voiced.size(); ++f) {
            double sum = 0;
            const size_t end = std::min(samples.size(), (f + 1) * samplesPerFrame);
            for (size_t i = f * samplesPerFrame; i < end; ++i) sum += double(samples[i]) * samples[i];
            voiced[f] = sum / samplesPerFrame >= threshold;
        }
        return voiced;
    }

    /// How many times each model ran.
    int melCalls() const { return melCalls_; }
    int encoderCalls() const { return encoderCalls_; }
    /// The "mel_length" the encoder got last.
    int lastMelLength() const { return lastMelLength_; }

private:
    MLArrayMap mel(const MLArrayMap& in) {
        ++melCalls_;
        const auto& audio = *in.at("audio");
        auto features = MLMultiArray::make({1, 1, frames}, MLMultiArrayDataType::float32);
        for (int f = 0; f < frames; ++f) {
            double sum = 0;
            for (int i = f * samplesPerFrame; i < std::min(windowSamples, (f + 1) * samplesPerFrame); ++i) {
                const double s = audio[i];
                sum += s * s;
            }
            (*features)[f] = sum / samplesPerFrame;
        }
        MLArrayMap out{{layout_.melFeaturesOutput ? "melspectrogram_features" : "mel_features", features}};
        if (layout_.melLengthOutput) {
            const auto n = static_cast<int64_t>((*in.at("audio_length"))[0]);
            out["mel_length"] = makeArray({1}, MLMultiArrayDataType::int32,
                                          {double(layout_.fixedMelLength.value_or(int((n + samplesPerFrame - 1) / samplesPerFrame)))});
        }
        return out;
    }

    MLArrayMap encoder(const MLArrayMap& in) {
        ++encoderCalls_;
        lastMelLength_ = static_cast<int>((*in.at("mel_length"))[0]);
        const auto& features = *in.at("melspectrogram_features");
        if (layout_.headName.empty()) return {{"encoder_output", makeArray({1, frames}, MLMultiArrayDataType::float32)}};
        auto head = MLMultiArray::make(headShape(layout_), MLMultiArrayDataType::float32);
        const int width = layout_.headRank == 2 ? 1 : layout_.classes;
        for (int t = 0; t < frames; ++t) {
            const int raised = features[t] >= threshold_ ? voicedToken : blankId;
            for (int v = 0; v < width; ++v) {
                const int64_t index = layout_.headRank == 4 ? int64_t(v) * frames + t : int64_t(t) * width + v;
                (*head)[index] = v == raised ? logitLead : 0.0;
            }
        }
        return {{layout_.headName, head}};
    }

    Layout layout_;
    std::string prefix_;
    double threshold_;
    std::string melName_, encoderName_;
    std::vector<std::unique_ptr<ScriptedModelRegistration>> registrations_;
    int melCalls_ = 0, encoderCalls_ = 0, lastMelLength_ = 0;
};

}  // namespace teglo::testing
