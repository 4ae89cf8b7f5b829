#pragma once
// Scripted Supertonic-3 models with the real feature names and shapes, a hub repository holding
// every vector-estimator variant, voice-style files and a small character table.
//
// The duration predictor answers `durations` seconds; the text encoder gives zeros; every vector
// estimator adds 1.0 to each frame the latent mask keeps, records the step inputs and the
// shapes it saw; the vocoder records its latent and answers frames × 3072 samples of 0.5.

#include <atomic>
#include <chrono>
#include <functional>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Support/ModelBundles.hpp"
#include "TegloAudio/ModelNames.hpp"
#include "TegloAudio/TTS/Supertonic3/Supertonic3Error.hpp"
#include "TegloAudioTests/Support/ModelFolder.hpp"
#include "TegloPlatform/ModelRuntime/MLModel.hpp"

namespace teglo::testing {

/// The description of the Supertonic3Error that `body` throws, "other: " and the text of any
/// other exception, or "ok".
inline std::string supertonic3Failure(const std::function<void()>& body) {
    try {
        body();
    } catch (const Supertonic3Error& error) {
        return error.errorDescription();
    } catch (const std::exception& error) {
        return std::string("other: ") + error.what();
    }
    return "ok";
}

/// One voice-style component: data of planes × rows × cols values (value i / 1000 at flat
/// index i), with `dims` written as given.
inline std::string supertonic3StyleComponent(int planes, int rows, int cols, const std::string& dims, bool withType = true) {
    std::string text = "{\"data\":[";
    int index = 0;
    for (int p = 0; p < planes; ++p) {
        text += p ? ",[" : "[";
        for (int r = 0; r < rows; ++r) {
            text += r ? ",[" : "[";
            for (int c = 0; c < cols; ++c, ++index) text += (c ? "," : "") + std::to_string(index % 1000) + "e-3";
            text += "]";
        }
        text += "]";
    }
    text += "],\"dims\":" + dims;
    if (withType) text += ",\"type\":\"float32\"";
    return text + "}";
}

/// A voice-style file with the shapes a voice has.
inline std::string supertonic3VoiceStyle() {
    return "{\"style_ttl\":" + supertonic3StyleComponent(1, 50, 256, "[1,50,256]") +
           ",\"style_dp\":" + supertonic3StyleComponent(1, 8, 16, "[1,8,16]") + "}";
}

/// Scalars up to 'z' get the ids 1000 + v; the table ends there.
inline std::string supertonic3UnicodeIndexer() {
    std::string text = "[";
    for (int v = 0; v <= 'z'; ++v) text += (v ? "," : "") + std::to_string(1000 + v);
    return text + "]";
}

class SyntheticSupertonic3 {
public:
    struct StepCall {
        float currentStep = 0;
        float totalStep = 0;
        std::vector<int64_t> latentShape;
        std::vector<double> latent;
        std::vector<double> mask;
    };

    SyntheticSupertonic3() {
        using T = MLMultiArrayDataType;
        const auto textInputs = [](const char* style, std::vector<int64_t> styleShape) {
            return std::vector<MLFeatureDescription>{feature("text_ids", T::int32, {1, 128}),
                                                     feature("text_mask", T::float32, {1, 1, 128}),
                                                     feature(style, T::float32, std::move(styleShape))};
        };
        add("DurationPredictor", {textInputs("style_dp", {1, 8, 16}), {feature("duration", T::float32, {1})}});
        add("TextEncoder", {textInputs("style_ttl", {1, 50, 256}), {feature("text_emb", T::float32, {1, 256, 128})}});
        for (int64_t frames : {int64_t{-1}, int64_t{128}, int64_t{256}, int64_t{512}})
            add(estimatorName(frames),
                {{feature("noisy_latent", T::float32, {1, 144, frames}), feature("text_emb", T::float32, {1, 256, 128}),
                  feature("style_ttl", T::float32, {1, 50, 256}), feature("latent_mask", T::float32, {1, 1, frames}),
                  feature("text_mask", T::float32, {1, 1, 128}), feature("current_step", T::float32, {1}),
                  feature("total_step", T::float32, {1})},
                 {feature("denoised_latent", T::float32, {1, 144, frames})}});
        add("Vocoder", {{feature("latent", T::float32, {1, 144, -1})}, {feature("wav", T::float32, {1, -1})}});
    }

    static std::string estimatorName(int64_t frames) {
        return frames < 0 ? "VectorEstimator" : "VectorEstimator_L" + std::to_string(frames);
    }

    /// Every model file of every variant, "tts.json", the character table and the voices.
    void writeRepository(const std::filesystem::path& folder, const std::vector<std::string>& voices = {"M1", "F1"}) const {
        namespace N = ModelNames::Supertonic3;
        bundle(folder / N::textEncoderFile, "TextEncoder");
        bundle(folder / N::durationPredictorFile, "DurationPredictor");
        bundle(folder / N::vocoderFile, "Vocoder");
        bundle(folder / N::vectorEstimatorFileName, "VectorEstimator");
        for (const char* q : {"int8", "int6", "int4"}) {
            bundle(folder / N::vectorEstimatorFile(std::string(q), std::nullopt), "VectorEstimator");
            for (int b : N::aneBuckets()) bundle(folder / N::vectorEstimatorFile(std::string(q), b), estimatorName(b));
        }
        writeFile(folder / "tts.json",
                  R"({"ae":{"sample_rate":44100,"base_chunk_size":512},"ttl":{"chunk_compress_factor":6,"latent_dim":24}})");
        writeFile(folder / "unicode_indexer.json", supertonic3UnicodeIndexer());
        for (const auto& voice : voices) writeFile(folder / ("voice_styles/" + voice + ".json"), supertonic3VoiceStyle());
    }

    int loads(const std::string& name) {
        std::lock_guard lock(mutex);
        return loadCounts[name];
    }
    MLComputeUnits unitsOf(const std::string& name) {
        std::lock_guard lock(mutex);
        return units[name];
    }
    std::vector<StepCall> steps() {
        std::lock_guard lock(mutex);
        return stepCalls;
    }
    std::vector<std::vector<int64_t>> vocoderShapes() {
        std::lock_guard lock(mutex);
        return vocoderLatentShapes;
    }
    std::vector<double> lastVocoderLatent() {
        std::lock_guard lock(mutex);
        return vocoderLatent;
    }
    std::vector<std::vector<int32_t>> textIds() {
        std::lock_guard lock(mutex);
        return textIdRows;
    }
    /// Seconds spent inside the models' predictions so far.
    double forwardSeconds() {
        std::lock_guard lock(mutex);
        return forward;
    }
    void clearCalls() {
        std::lock_guard lock(mutex);
        stepCalls.clear();
        vocoderLatentShapes.clear();
        textIdRows.clear();
    }

    /// What the duration predictor answers, shared by every call.
    std::vector<double> durations{2.0};
    /// The vocoder's sample count when set, else frames × 3072.
    std::optional<int64_t> wavLength;
    /// Called on every load with the bundle's file name.
    std::function<void(const std::string&)> onLoad;
    /// Called at the start of every stage with its model's name (to fail or interleave).
    std::function<void(const std::string&)> onStage;

private:
    void bundle(const std::filesystem::path& path, const std::string& name) const {
        writeScriptedBundle(path, "Supertonic3Test." + name, ScriptedModels::find("Supertonic3Test." + name)->description);
    }

    void add(const std::string& name, MLModelDescription description) {
        ScriptedModel model{description,
                            [this, name](const MLArrayMap& inputs) {
                                const auto start = std::chrono::steady_clock::now();
                                auto outputs = behave(name, inputs);
                                const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
                                std::lock_guard lock(mutex);
                                forward += spent.count();
                                return outputs;
                            },
                            [this, name](const std::filesystem::path& bundle, const MLModelConfiguration& configuration) {
                                const std::string key = bundle.filename().string();
                                {
                                    std::lock_guard lock(mutex);
                                    ++loadCounts[key];
                                    units[key] = configuration.computeUnits;
                                }
                                if (onLoad) onLoad(key);
                            }};
        registrations.push_back(std::make_unique<ScriptedModelRegistration>("Supertonic3Test." + name, model));
    }

    MLArrayMap behave(const std::string& name, const MLArrayMap& inputs) {
        if (onStage) onStage(name);
        using T = MLMultiArrayDataType;
        if (name == "DurationPredictor") {
            {
                std::lock_guard lock(mutex);
                const auto* ids = static_cast<const int32_t*>(inputs.at("text_ids")->dataPointer());
                textIdRows.emplace_back(ids, ids + 128);
            }
            auto out = MLMultiArray::make({static_cast<int64_t>(durations.size())}, T::float32);
            for (std::size_t i = 0; i < durations.size(); ++i) (*out)[static_cast<int64_t>(i)] = durations[i];
            return {{"duration", out}};
        }
        if (name == "TextEncoder") return {{"text_emb", MLMultiArray::make({1, 256, 128}, T::float32)}};
        if (name == "Vocoder") {
            const auto& latent = *inputs.at("latent");
            std::lock_guard lock(mutex);
            vocoderLatentShapes.push_back(latent.shape());
            vocoderLatent = elements(latent);
            auto wav = MLMultiArray::make({1, wavLength.value_or(latent.shape()[2] * 3072)}, T::float32);
            for (int64_t i = 0; i < wav->count(); ++i) static_cast<float*>(wav->dataPointer())[i] = 0.5f;
            return {{"wav", wav}};
        }
        const auto& noisy = *inputs.at("noisy_latent");
        const auto& mask = *inputs.at("latent_mask");
        StepCall call{static_cast<float>((*inputs.at("current_step"))[0]), static_cast<float>((*inputs.at("total_step"))[0]),
                      noisy.shape(), elements(noisy), elements(mask)};
        auto next = MLMultiArray::make(noisy.shape(), T::float32);
        const int64_t frames = noisy.shape()[2];
        for (int64_t i = 0; i < noisy.count(); ++i)
            (*next)[i] = call.latent[static_cast<std::size_t>(i)] + call.mask[static_cast<std::size_t>(i % frames)];
        std::lock_guard lock(mutex);
        stepCalls.push_back(std::move(call));
        return {{"denoised_latent", next}};
    }

    std::vector<std::unique_ptr<ScriptedModelRegistration>> registrations;
    std::mutex mutex;
    std::map<std::string, int> loadCounts;
    std::map<std::string, MLComputeUnits> units;
    std::vector<StepCall> stepCalls;
    std::vector<std::vector<int64_t>> vocoderLatentShapes;
    std::vector<double> vocoderLatent;
    std::vector<std::vector<int32_t>> textIdRows;
    double forward = 0;
};

}  // namespace teglo::testing
