#pragma once
// A test fixture that loads multilingual recognisers from scripted folders whose decode models
// choose tokens from the frames they are given (ScriptedMultilingualModels::tokenRule).

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "../Support/ScopedEnvironment.hpp"
#include "../Support/TemporaryFolder.hpp"
#include "ScriptedMultilingualModels.hpp"
#include "TegloAudio/ASR/Parakeet/Streaming/Nemotron/StreamingNemotronMultilingualAsrManager.hpp"

namespace teglo::testing {

/// A loud tone of `n` samples: every encoder frame of it is loud to the scripted encoder.
inline std::vector<float> tone(size_t n, float amplitude = 0.5f) {
    std::vector<float> samples(n);
    for (size_t i = 0; i < n; ++i) samples[i] = amplitude * std::sin(static_cast<float>(i) * 0.2f);
    return samples;
}

class ScriptedMultilingualTest : public ::testing::Test {
protected:
    ScriptedMultilingualTest() {
        for (const char* name : {"TEGLOAUDIO_ENABLE_SMART_SPECULATIVE", "TEGLOAUDIO_DISABLE_TRIPLE_STAGE", "TEGLOAUDIO_DISABLE_TOKEN_PREALLOC"})
            env.set(name, nullptr);
    }
    /// A recogniser loaded from a new folder of the encoder and `names`.
    std::unique_ptr<StreamingNemotronMultilingualAsrManager> load(std::set<std::string> names, ScriptedMultilingualModels::Options options = {}) {
        options.scriptTokens = true;
        names.insert("encoder");
        const std::filesystem::path path = folder.path / std::to_string(++folders);
        models.write(path, names, options);
        auto recogniser = std::make_unique<StreamingNemotronMultilingualAsrManager>();
        recogniser->loadModels(path);
        return recogniser;
    }

    ScopedEnvironment env;
    TemporaryFolder folder{"multilingual-scripted"};
    ScriptedMultilingualModels models;
    int folders = 0;
};

}  // namespace teglo::testing
