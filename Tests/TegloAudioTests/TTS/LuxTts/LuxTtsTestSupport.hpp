#pragma once
// What the LuxTTS tests share: a call's failure as the text a caller would see, and scripted
// stand-ins of the four models served by the fake model hub.

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "../../Support/ModelFolder.hpp"
#include "../../Support/ModelHubFixture.hpp"
#include "Support/ModelBundles.hpp"
#include "TegloAudio/ModelNames.hpp"
#include "TegloAudio/TTS/LuxTts/LuxTtsError.hpp"
#include "TegloAudio/TTS/LuxTts/LuxTtsModelStore.hpp"

namespace teglo::testing {

/// "ok", the engine error's description, or "other: " and any other error's text.
inline std::string luxFailureOf(const std::function<void()>& body) {
    try {
        body();
    } catch (const LuxTtsError& error) {
        return error.errorDescription();
    } catch (const std::exception& error) {
        return std::string("other: ") + error.what();
    }
    return "ok";
}

namespace fs = std::filesystem;

// Scripted stand-ins with the models' input and output names; each load is counted per bundle.
class LuxTtsStoreFixture : public ::testing::Test {
protected:
    LuxTtsStoreFixture() {
        using T = MLMultiArrayDataType;
        add("TextEncoder", {{feature("tokens", T::int32, {1, 256}), feature("padding_mask", T::float32, {1, 256})},
                            {feature("token_embeds", T::float32, {1, 256, 100})}});
        add("FmDecoder", {{feature("t", T::float32, {1}), feature("x", T::float32, {1, 1024, 100}),
                           feature("text_condition", T::float32, {1, 1024, 100}),
                           feature("speech_condition", T::float32, {1, 1024, 100}),
                           feature("guidance_scale", T::float32, {1}), feature("padding_mask", T::float32, {1, 1024})},
                          {feature("v", T::float32, {1, 1024, 100})}});
        for (const char* bucket : {"282", "555"})
            add(std::string("Vocoder") + bucket,
                {{feature("mel", T::float32, {1, 100, std::stoll(bucket)})}, {feature("audio", T::float32, {1, -1})}});
        fixture.hub.env.set("HOME", home.path().c_str());
        for (const char* variant : {"gpu", "ane"}) writeRepository(fixture.hubRepository(Repo::luxtts), variant);
    }

    void add(const std::string& name, MLModelDescription description) {
        ScriptedModel model{description, [this, name](const MLArrayMap& inputs) { return behave(name, inputs); },
                            [this, name](const fs::path&, const MLModelConfiguration& configuration) {
                                ++loads[name];
                                units[name] = configuration.computeUnits;
                            }};
        registrations.push_back(std::make_unique<ScriptedModelRegistration>("LuxTtsTest." + name, model));
    }

    void writeRepository(const fs::path& folder, const std::string& variant) const {
        const auto bundle = [&](const std::string& file, const std::string& name) {
            writeScriptedBundle(folder / file, "LuxTtsTest." + name,
                                         ScriptedModels::find("LuxTtsTest." + name)->description);
        };
        bundle(ModelNames::LuxTts::textEncoderFile(variant), "TextEncoder");
        bundle(ModelNames::LuxTts::fmDecoderFile(variant), "FmDecoder");
        bundle(ModelNames::LuxTts::vocoder282File, "Vocoder282");
        bundle(ModelNames::LuxTts::vocoder555File, "Vocoder555");
        writeFile(folder / "tokens.txt", "_\t0\na\t1\n");
        writeFile(folder / "config.json", "{}");
    }

    fs::path repoDir() const { return fixture.models() / "luxtts"; }

    // The encoder gives each slot's token id as its embedding, the decoder a zero velocity (so
    // the noise passes unchanged) and each vocoder a tone of amplitude 0.5 over its whole bucket.
    MLArrayMap behave(const std::string& name, const MLArrayMap& inputs) {
        if (name == "TextEncoder") {
            auto out = makeArray({1, 256, 100}, MLMultiArrayDataType::float32);
            const auto* ids = static_cast<const int32_t*>(inputs.at("tokens")->dataPointer());
            for (int i = 0; i < 256; ++i)
                for (int k = 0; k < 100; ++k) static_cast<float*>(out->dataPointer())[i * 100 + k] = static_cast<float>(ids[i]);
            return {{"token_embeds", out}};
        }
        if (name == "FmDecoder") {
            lastTextCondition = elements(*inputs.at("text_condition"));
            if (static_cast<const float*>(inputs.at("t")->dataPointer())[0] == 0.0f)
                firstNoise.push_back(static_cast<const float*>(inputs.at("x")->dataPointer())[0]);
            return {{"v", makeArray({1, 1024, 100}, MLMultiArrayDataType::float32)}};
        }
        const int64_t bucket = inputs.at("mel")->shape()[2];
        ++vocoderCalls;
        const auto samples = vocoderAudio ? vocoderAudio(bucket) : std::vector<float>{};
        auto audio = makeArray({1, bucket * 512}, MLMultiArrayDataType::float32);
        for (int64_t i = 0; i < bucket * 512; ++i)
            static_cast<float*>(audio->dataPointer())[i] =
                vocoderAudio ? (static_cast<std::size_t>(i) < samples.size() ? samples[static_cast<std::size_t>(i)] : 0.0f)
                             : 0.5f * std::sin(0.05f * static_cast<float>(i));
        return {{"audio", audio}};
    }
    std::vector<double> lastTextCondition;
    /// The first noise value of every pass, in order.
    std::vector<float> firstNoise;
    /// When set, what each vocoder call returns (the rest of its bucket is silence).
    std::function<std::vector<float>(int64_t bucket)> vocoderAudio;
    std::atomic<int> vocoderCalls = 0;
    void load(LuxTtsModelStore& store) {
        fixture.run([&] { store.loadIfNeeded({}, fixture.options()); });
    }

    ModelHubFixture fixture;
    TestAudioFolder home;
    std::vector<std::unique_ptr<ScriptedModelRegistration>> registrations;
    std::map<std::string, std::atomic<int>> loads;
    std::map<std::string, MLComputeUnits> units;
};


}  // namespace teglo::testing
