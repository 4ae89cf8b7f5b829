#pragma once
// Scripted stand-ins for the fourteen StyleTTS2 models with the input names, types and shapes
// the synthesizer feeds, written as bundles and registered for the life of the set. Each stage
// computes something simple the tests can follow:
// text encoder "t_en" [1, 4, N] = token id + row; BERT "bert_dur" [1, T, 8] = the mask and
// "d_en" [1, 6, T] = the padded ids; reference encoder "ref_s" [1, 256] = the mel's mean; sampler
// "s_pred" [1, 256] = "noise_init"; duration predictor "d" [1, N, 5] = 1 and "logits"
// [1, N, 50] = `logit`; source "a_f0", "b_n" [1, 2F] and "c_har" [1, 1, 300 F]; decoder pre
// "x_pre" [1, 512, 2F]; decoder upsample "audio" [1, 300 F] (or `samples` when set).
// The last inputs of every stage are kept by stage name.

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Support/ModelBundles.hpp"
#include "TegloAudio/ModelNames.hpp"
#include "TegloAudio/TTS/StyleTTS2/StyleTTS2Error.hpp"

namespace teglo::testing {

/// The description of the StyleTTS2Error `body` throws, or "(no failure)".
template <class Body>
std::string styleTTS2Failure(Body body) {
    try {
        body();
    } catch (const StyleTTS2Error& error) {
        return error.errorDescription();
    }
    return "(no failure)";
}

class SyntheticStyleTTS2 {
public:
    struct Controls {
        std::atomic<float> logit{0.0f};
        std::atomic<int64_t> samples{-1};
        /// When set, BERT's "d_en" has this many columns instead of T.
        std::atomic<int64_t> dEnColumns{-1};
        /// Off: inputs are not kept (a benchmark's set).
        std::atomic<bool> keepInputs{true};
        /// Seconds spent inside the stages' own bodies, summed.
        std::atomic<double> forwardSeconds{0};
        std::mutex mutex;
        std::map<std::string, std::map<std::string, std::vector<double>>> lastInputs;
        /// Called with the stage's name before each run, when set (under `mutex`).
        std::function<void(const std::string& stage)> duringRun;
    };

    SyntheticStyleTTS2();
    /// Writes every bundle (defaults and buckets) into `folder`.
    void writeAll(const std::filesystem::path& folder) const;
    /// The last inputs `stage` ("bert", "fused_diffusion_sampler", ...) was given.
    std::map<std::string, std::vector<double>> inputsOf(const std::string& stage) const;

    std::shared_ptr<Controls> controls = std::make_shared<Controls>();

private:
    struct Stand {
        std::string file;
        std::string scriptedName;
        MLModelDescription description;
    };
    std::vector<Stand> stands_;
    std::vector<std::unique_ptr<ScriptedModelRegistration>> registrations_;
};

}  // namespace teglo::testing
