#pragma once
// Model bundles for tests: scripted behaviours registered for the life of a test, bundles that
// name them, and a whole synthetic Parakeet v3 model set.

#include <atomic>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "TegloPlatform/ModelRuntime/MLModel.hpp"
#include "TegloPlatform/ModelRuntime/ScriptedModels.hpp"

namespace teglo::testing {

/// Registers a scripted behaviour and removes it again when dropped.
class ScriptedModelRegistration {
public:
    ScriptedModelRegistration(std::string name, ScriptedModel model);
    ~ScriptedModelRegistration();
    ScriptedModelRegistration(const ScriptedModelRegistration&) = delete;
    ScriptedModelRegistration& operator=(const ScriptedModelRegistration&) = delete;
    const std::string& name() const { return name_; }

private:
    std::string name_;
};

/// A feature description: name, data type, shape (-1 for any length).
MLFeatureDescription feature(std::string name, MLMultiArrayDataType type, std::vector<int64_t> shape);

/// Writes the bundle folder `bundle` ("<Name>.mlmodelc") naming the scripted behaviour
/// `scriptedName` with `description`, with a small "weights/weight.bin" beside the manifest.
void writeScriptedBundle(const std::filesystem::path& bundle, const std::string& scriptedName,
                         const MLModelDescription& description);

/// A model made in memory, without a bundle, that answers with `predict` (called with exactly
/// the described inputs, already checked).
std::unique_ptr<MLModel> functionModel(const MLModelDescription& description,
                                       std::function<MLArrayMap(const MLArrayMap&)> predict);

/// `predict` adding the time of each of its calls to `nanoseconds` (the summed forward time of
/// a synthetic set, the floor under what the engine costs).
std::function<MLArrayMap(const MLArrayMap&)> timedPrediction(std::function<MLArrayMap(const MLArrayMap&)> predict,
                                                             std::shared_ptr<std::atomic<int64_t>> nanoseconds);

/// A new contiguous array holding `values` (the rest zero).
std::shared_ptr<MLMultiArray> makeArray(std::vector<int64_t> shape, MLMultiArrayDataType type,
                                        std::initializer_list<double> values = {});
/// Every element read through the linear index.
std::vector<double> elements(const MLMultiArray& array);

/// A synthetic Parakeet v3 model set with the feature names, shapes and types the recogniser
/// reads. It decodes audio whose 80 ms frames (1,280 samples) hold a constant value v: a frame
/// with round(v) = k + 1 for a token id k below 8192 gives token k, unless k is the token just
/// emitted (so a token held over several frames is emitted once); any other frame is blank
/// (8192). Every token has duration class 1 and probability 0.95; blanks 0.99.
///
/// Preprocessor: "audio_signal" float32 [1, N], "audio_length" int32 [1] -> "mel" float32
/// [1, 128, N / 160 + 1] (band 0 holds each 10 ms frame's mean), "mel_length" int32 [1].
/// Encoder: "mel", "mel_length" -> "encoder" float32 [1, 1024, ceil(frames / 8)] (feature 0
/// holds every eighth mel frame), "encoder_length" int32 [1].
/// Decoder: "targets" int32 [1, 1], "target_length" int32 [1], "h_in", "c_in" float32
/// [2, 1, 640] -> "decoder" float32 [1, 640, 1] (element 0 the token), "h_out", "c_out".
/// JointDecisionv3: "encoder_step" float32 [1, 1024, 1], "decoder_step" float32 [1, 640, 1] ->
/// "token_id" int32 [1, 1, 1], "token_prob" float32 [1, 1, 1], "duration" int32 [1, 1, 1],
/// "top_k_ids" int32 [1, 1, 1, 64], "top_k_logits" float32 [1, 1, 1, 64].
class SyntheticParakeetV3 {
public:
    static constexpr int blankId = 8192;
    static constexpr int topK = 64;
    static inline const std::vector<std::string> bundleNames{"Preprocessor.mlmodelc", "Encoder.mlmodelc",
                                                             "Decoder.mlmodelc", "JointDecisionv3.mlmodelc"};
    static constexpr const char* vocabularyFileName = "parakeet_vocab.json";

    /// Registers the four behaviours for the life of this object.
    SyntheticParakeetV3();

    /// Writes the four bundles and the vocabulary (ids 0 to 8191; 7883 ".", 7956 "?", 8020 "!",
    /// every other id "▁w" + id) into `folder`.
    void writeFolder(const std::filesystem::path& folder) const;

    static MLModelDescription description(const std::string& bundleName);
    /// The scripted name a bundle of the set runs.
    static std::string scriptedName(const std::string& bundleName);

private:
    std::vector<std::unique_ptr<ScriptedModelRegistration>> registrations_;
};

/// Scripted models whose forward functions are timed together: `forwardSeconds` sums the time
/// spent inside them, for benchmarks that set it beside the time of the whole call.
class TimedScriptedModels {
public:
    /// `prefix` makes the registered names unique to this set.
    explicit TimedScriptedModels(std::string prefix) : prefix_(std::move(prefix)) {}
    /// Registers `forward` as `model` and writes a bundle at `bundle` that names it.
    void add(const std::filesystem::path& bundle, const std::string& model, MLModelDescription description,
             std::function<MLArrayMap(const MLArrayMap&)> forward);
    double forwardSeconds = 0;

private:
    std::string prefix_;
    std::vector<std::unique_ptr<ScriptedModelRegistration>> registrations_;
};

}  // namespace teglo::testing
