#pragma once
// Scripted stand-ins for a Morvane variant's nine models, with the contract's input names,
// types and shapes, written as bundles and registered for the life of the set.
// Encoder: "m_p" [1, C, 512] = the token id at (c, i) plus c / 1000, "logs_p" = `logs`,
// "logw" [1, 1, 512] = ln(`framesPerToken` − 0.05), which rounds up to it, (or `logwOfToken` for the ids it lists), in the
// element type `outputType`; `shortOutput` names an output to cut to 10 values and
// `missingOutput` one to leave out. Synthesizer of bucket B: "audio" [1, B × 256], sample j
// = z_p at (0, j / 256) / 1000 (or `audioValue` when set). The last inputs of each stage are
// kept by stage name ("encoder", "synthesizer").

#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Support/ModelBundles.hpp"
#include "TegloAudio/TTS/Morvane/MorvaneError.hpp"
#include "TegloAudio/TTS/Morvane/MorvaneVariant.hpp"

namespace teglo::testing {

/// The description of the MorvaneError `body` throws, or "(no failure)".
template <class Body>
std::string morvaneFailure(Body body) {
    try {
        body();
    } catch (const MorvaneError& error) {
        return error.errorDescription();
    }
    return "(no failure)";
}

class SyntheticMorvane {
public:
    struct Controls {
        std::mutex mutex;
        float framesPerToken = 2.0f;
        std::map<int32_t, float> logwOfToken;
        float logs = 0.0f;
        MLMultiArrayDataType outputType = MLMultiArrayDataType::float32;
        std::string shortOutput;
        std::string missingOutput;
        std::optional<float> audioValue;
        std::map<std::string, std::map<std::string, std::vector<double>>> lastInputs;
        /// Off: inputs are not kept (a benchmark's set).
        bool keepInputs = true;
        /// Called with "encoder" or "synthesizer" before each run, when set.
        std::function<void(const std::string& stage)> duringRun;
        /// Seconds spent inside the models' own bodies, summed.
        double forwardSeconds = 0;
        std::map<std::string, int> runs;
    };

    explicit SyntheticMorvane(MorvaneVariant variant = MorvaneVariant::micro);
    /// Writes the nine bundles into `folder`.
    void writeAll(const std::filesystem::path& folder);
    /// Writes the encoder again, declaring the outputs the controls now give.
    void writeEncoder(const std::filesystem::path& folder);
    std::map<std::string, std::vector<double>> inputsOf(const std::string& stage) const;
    int runsOf(const std::string& stage) const;

    std::shared_ptr<Controls> controls = std::make_shared<Controls>();

private:
    struct Stand {
        std::string file;
        std::string scriptedName;
        MLModelDescription description;
    };
    std::vector<Stand> stands_;
    std::function<MLArrayMap(const MLArrayMap&)> encoderBody_;
    int64_t channels_ = 0;
    std::string prefix_;
    std::vector<std::unique_ptr<ScriptedModelRegistration>> registrations_;
};

}  // namespace teglo::testing
