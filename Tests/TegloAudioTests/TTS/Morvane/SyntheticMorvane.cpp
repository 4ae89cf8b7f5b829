#include "TegloAudioTests/TTS/Morvane/SyntheticMorvane.hpp"

#include <chrono>
#include <cmath>

#include "TegloAudio/ModelNames.hpp"
#include "TegloAudio/TTS/Morvane/MorvaneConstants.hpp"

namespace teglo::testing {

using T = MLMultiArrayDataType;

namespace synthetic_morvane {

/// Adds the seconds of its own life to a total.
class Timed {
public:
    explicit Timed(double& total) : total_(total), start_(std::chrono::steady_clock::now()) {}
    ~Timed() { total_ += std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count(); }
    Timed(const Timed&) = delete;
    Timed& operator=(const Timed&) = delete;

private:
    double& total_;
    std::chrono::steady_clock::time_point start_;
};

}  // namespace synthetic_morvane

using synthetic_morvane::Timed;

SyntheticMorvane::SyntheticMorvane(MorvaneVariant variant) {
    auto c = controls;
    const int64_t channels = MorvaneConstants::interChannels(variant);
    const std::string prefix = "SyntheticMorvane." + std::string(rawValue(variant)) + ".";
    auto keep = [c](const std::string& stage, const MLArrayMap& in) {
        std::function<void(const std::string&)> hook;
        {
            std::lock_guard lock(c->mutex);
            hook = c->duringRun;
        }
        if (hook) hook(stage);
        std::lock_guard lock(c->mutex);
        ++c->runs[stage];
        if (!c->keepInputs) return;
        auto& slot = c->lastInputs[stage];
        slot.clear();
        for (const auto& [name, array] : in) slot[name] = elements(*array);
    };

    encoderBody_ = [c, keep, channels](const MLArrayMap& in) {
        keep("encoder", in);
        std::lock_guard lock(c->mutex);
        const Timed timed(c->forwardSeconds);
        const auto& tokens = *in.at("tokens");
        auto make = [&](const std::string& name, int64_t rows, auto value) {
            const int64_t count = c->shortOutput == name ? 10 : rows * 512;
            auto array = MLMultiArray::make(c->shortOutput == name ? std::vector<int64_t>{1, count}
                                                                   : std::vector<int64_t>{1, rows, 512},
                                            c->outputType);
            for (int64_t k = 0; k < count; ++k) (*array)[k] = value(k / 512, k % 512);
            return array;
        };
        MLArrayMap out;
        out["m_p"] = make("m_p", channels, [&](int64_t row, int64_t i) { return tokens[i] + static_cast<double>(row) / 1000; });
        out["logs_p"] = make("logs_p", channels, [&](int64_t, int64_t) { return c->logs; });
        out["logw"] = make("logw", 1, [&](int64_t, int64_t i) {
            const auto found = c->logwOfToken.find(static_cast<int32_t>(tokens[i]));
            return found != c->logwOfToken.end() ? found->second : std::log(c->framesPerToken - 0.05f);
        });
        if (!c->missingOutput.empty()) out.erase(c->missingOutput);
        return out;
    };
    channels_ = channels;
    prefix_ = prefix;

    for (int64_t bucket : MorvaneConstants::frameBuckets) {
        const std::string name = prefix + "synthesizer" + std::to_string(bucket);
        MLModelDescription synthesizer({feature("z_p", T::float32, {1, channels, bucket}), feature("y_mask", T::float32, {1, 1, bucket})},
                                       {feature("audio", T::float32, {1, -1})});
        registrations_.push_back(std::make_unique<ScriptedModelRegistration>(
            name, ScriptedModel{synthesizer, [c, keep, bucket](const MLArrayMap& in) {
                                    keep("synthesizer", in);
                                    std::lock_guard lock(c->mutex);
                                    const Timed timed(c->forwardSeconds);
                                    const auto& z = *in.at("z_p");
                                    auto audio = MLMultiArray::make({1, bucket * 256}, T::float32);
                                    for (int64_t j = 0; j < bucket * 256; ++j)
                                        (*audio)[j] = c->audioValue ? *c->audioValue : z[j / 256] / 1000;
                                    return MLArrayMap{{"audio", audio}};
                                },
                                {}}));
        stands_.push_back({ModelNames::Morvane::synthesizerFile(static_cast<int>(bucket)), name, synthesizer});
    }
}

void SyntheticMorvane::writeAll(const std::filesystem::path& folder) {
    for (const auto& stand : stands_) writeScriptedBundle(folder / stand.file, stand.scriptedName, stand.description);
    writeEncoder(folder);
}

void SyntheticMorvane::writeEncoder(const std::filesystem::path& folder) {
    // The description follows the controls, so that a broken output is what the model declares.
    std::vector<MLFeatureDescription> outputs;
    const auto type = controls->outputType;
    for (const auto& [name, rows] : {std::pair<std::string, int64_t>{"m_p", channels_}, {"logs_p", channels_}, {"logw", 1}}) {
        if (name == controls->missingOutput) continue;
        outputs.push_back(feature(name, type, name == controls->shortOutput ? std::vector<int64_t>{1, 10}
                                                                            : std::vector<int64_t>{1, rows, 512}));
    }
    MLModelDescription encoder({feature("tokens", T::int32, {1, 512}), feature("x_mask", T::float32, {1, 1, 512})},
                               std::move(outputs));
    const std::string name = prefix_ + "encoder" + std::to_string(registrations_.size());
    registrations_.push_back(std::make_unique<ScriptedModelRegistration>(name, ScriptedModel{encoder, encoderBody_, {}}));
    std::filesystem::remove_all(folder / ModelNames::Morvane::encoderFile);
    writeScriptedBundle(folder / ModelNames::Morvane::encoderFile, name, encoder);
}

std::map<std::string, std::vector<double>> SyntheticMorvane::inputsOf(const std::string& stage) const {
    std::lock_guard lock(controls->mutex);
    return controls->lastInputs[stage];
}

int SyntheticMorvane::runsOf(const std::string& stage) const {
    std::lock_guard lock(controls->mutex);
    return controls->runs[stage];
}

}  // namespace teglo::testing
