#pragma once
// Scripted models for the streaming recognisers: a behaviour written as a lambda, registered for
// the life of the set and written as a bundle into a folder, so the recognisers load it from
// disk like any downloaded model.

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Support/ModelBundles.hpp"
#include "TegloPlatform/Audio/AudioFormat.hpp"
#include "TegloPlatform/ModelRuntime/MLModel.hpp"

namespace teglo::testing {

class ScriptedModelSet {
public:
    ScriptedModelSet()
        : prefix_("streaming-" + std::to_string(::getpid()) + "-" + std::to_string(counter()++) + "/") {}

    /// Writes `folder`/`bundle` running `behaviour` under `description`.
    void write(const std::filesystem::path& folder, const std::string& bundle, MLModelDescription description,
               std::function<MLArrayMap(const MLArrayMap&)> behaviour,
               std::function<void(const std::filesystem::path&, const MLModelConfiguration&)> willLoad = nullptr) {
        const std::string name = prefix_ + bundle + "#" + std::to_string(registrations_.size());
        registrations_.push_back(
            std::make_unique<ScriptedModelRegistration>(name, ScriptedModel{description, std::move(behaviour), std::move(willLoad)}));
        writeScriptedBundle(folder / bundle, name, description);
    }
    /// The same, loaded at once.
    std::shared_ptr<MLModel> load(const std::filesystem::path& folder, const std::string& bundle, MLModelDescription description,
                                  std::function<MLArrayMap(const MLArrayMap&)> behaviour) {
        write(folder, bundle, std::move(description), std::move(behaviour));
        return MLModel::load(folder / bundle);
    }

private:
    static std::atomic<int>& counter() {
        static std::atomic<int> value{0};
        return value;
    }
    std::string prefix_;
    std::vector<std::unique_ptr<ScriptedModelRegistration>> registrations_;
};

/// `description` without the outputs named in `dropped` (a model that lacks them).
inline MLModelDescription withoutOutputs(MLModelDescription description, const std::vector<std::string>& dropped) {
    std::erase_if(description.outputs, [&](const MLFeatureDescription& f) {
        return std::find(dropped.begin(), dropped.end(), f.name) != dropped.end();
    });
    return description;
}

inline std::shared_ptr<MLMultiArray> scalarArray(double value, MLMultiArrayDataType type = MLMultiArrayDataType::int32,
                                                 std::vector<int64_t> shape = {1}) {
    auto array = MLMultiArray::make(std::move(shape), type);
    (*array)[0] = value;
    return array;
}

}  // namespace teglo::testing

namespace teglo::testing {

/// 16 kHz mono float samples as a platform buffer (another rate when given).
inline PCMBuffer monoBuffer(const std::vector<float>& samples, double rate = 16000) {
    auto buffer = PCMBuffer::make(AudioFormat::standard(rate, 1), static_cast<uint32_t>(std::max<size_t>(samples.size(), 1)));
    std::copy(samples.begin(), samples.end(), buffer->floatChannelData(0));
    buffer->setFrameLength(static_cast<uint32_t>(samples.size()));
    return std::move(*buffer);
}

/// Audio whose frame t (160 samples) holds ids[t] / 32768, for preprocessors that read a frame's
/// first sample back as a token id.
inline std::vector<float> idFrames(const std::vector<int>& ids) {
    std::vector<float> audio;
    for (int id : ids) audio.insert(audio.end(), 160, static_cast<float>(id) / 32768.0f);
    return audio;
}

}  // namespace teglo::testing
