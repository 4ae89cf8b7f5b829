// The Kestrin engine:
// - About 200 s of audio from a long phoneme string, on zero-cost scripted models and on the
//   synthetic TorchScript pair: the engine's own cost per second of audio (wall time less the
//   summed model predictions, printed beside it as the floor).
// - One chunk's frame expansion (224 and 512 channels to 4000 frames) and its 2,400,000 noise
//   values, beside a plain copy of as many floats and a bare SplitMix64 loop of as many draws.

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>

#include "BenchmarkSupport.hpp"
#include "Support/ModelBundles.hpp"
#include "Support/TorchScriptG2P.hpp"
#include "TegloAudio/Shared/Download/ModelHub.hpp"
#include "TegloAudio/Shared/AppLogger.hpp"
#include "TegloAudio/TTS/Kestrin/KestrinManager.hpp"
#include "TegloAudio/TTS/Kestrin/Pipeline/KestrinSynthesizer.hpp"
#include "TegloAudio/TTS/Shared/SplitMix64.hpp"
#include "TegloTorchScript/SyntheticKestrin.hpp"
#include "TegloTorchScript/TorchScriptBackend.hpp"

namespace {

namespace fs = std::filesystem;
using namespace teglo;
using T = MLMultiArrayDataType;

/// Nanoseconds spent inside the models' predictions.
std::atomic<int64_t> modelNanoseconds{0};

/// A scripted bundle named `name` that runs `inner`, adding the time of each prediction.
std::unique_ptr<testing::ScriptedModelRegistration> timed(const std::string& name, std::shared_ptr<MLModel> inner,
                                                          const fs::path& bundle) {
    const auto description = inner->modelDescription();
    ScriptedModel model{description,
                        [inner](const MLArrayMap& inputs) {
                            const auto start = std::chrono::steady_clock::now();
                            const auto out = inner->prediction(MLDictionaryFeatureProvider(inputs));
                            MLArrayMap outputs;
                            for (const auto& feature : out->featureNames())
                                outputs[feature] = out->featureValue(feature)->multiArrayValue();
                            modelNanoseconds += std::chrono::duration_cast<std::chrono::nanoseconds>(
                                                    std::chrono::steady_clock::now() - start)
                                                    .count();
                            return outputs;
                        },
                        {}};
    auto registration = std::make_unique<testing::ScriptedModelRegistration>(name, model);
    fs::remove_all(bundle);
    testing::writeScriptedBundle(bundle, name, description);
    return registration;
}

/// Zero-cost stand-ins: two frames per token and zero features; the audio is zeros.
std::shared_ptr<MLModel> scriptedText() {
    using testing::feature;
    return testing::functionModel({{feature("input_ids", T::int32, {1, -1})},
                                   {feature("duration", T::float32, {1, -1}), feature("d", T::float32, {1, 224, -1}),
                                    feature("asr_tok", T::float32, {1, 512, -1})}},
                                  [](const MLArrayMap& in) {
                                      const int64_t n = in.at("input_ids")->count();
                                      auto duration = MLMultiArray::make({1, n}, T::float32);
                                      std::fill_n(static_cast<float*>(duration->dataPointer()), n, 2.0f);
                                      return MLArrayMap{{"duration", duration},
                                                        {"d", MLMultiArray::make({1, 224, n}, T::float32)},
                                                        {"asr_tok", MLMultiArray::make({1, 512, n}, T::float32)}};
                                  });
}

std::shared_ptr<MLModel> scriptedAcoustic() {
    using testing::feature;
    return testing::functionModel({{feature("en", T::float32, {1, 224, -1}), feature("asr", T::float32, {1, 512, -1}),
                                    feature("noise", T::float32, {1, 1, -1})},
                                   {feature("audio", T::float32, {1, -1})}},
                                  [](const MLArrayMap& in) {
                                      return MLArrayMap{{"audio", MLMultiArray::make({1, in.at("noise")->count()}, T::float32)}};
                                  });
}

/// A phoneme string of about 4,200 scalars: nine chunks, about 205 s of audio at two frames a token.
std::string longPhonemes() {
    std::string text;
    for (int i = 0; i < 320; ++i) text += "h\u0259l\u02C8o\u028A \u00F0\u02C8\u025B\u0279, ";
    return text;
}

/// A home folder whose synthesis cache holds the shared G2P pair and a small lexicon, with the
/// model hub offline: the engine initialises without the network.
void prepareHome() {
    static const bool done = [] {
        const fs::path home = daxel::bench::temporaryFolder("kestrin-bench") / "home";
        ::setenv("HOME", home.c_str(), 1);
        TorchScript::install();
        AppLogger::setMinimumLevel(AppLogger::Level::warning);
        ModelHub::setOfflineMode(true);
        const fs::path kokoro = home / ".cache/tegloaudio/Models/kokoro";
        testing::TorchScriptG2P::writeFolder(kokoro, testing::TorchScriptG2P::spellingTable());
        std::ofstream(kokoro / "us_lexicon_cache.json")
            << R"({"lower": {"hello": ["h", "ə", "l", "ˈ", "o", "ʊ"]}, "caseSensitive": {"US": ["j", "ˈ", "u"]}})";
        return true;
    }();
    (void)done;
}

void engine(benchmark::State& state, bool torchScript) {
    prepareHome();
    const fs::path root = daxel::bench::temporaryFolder("kestrin-bench") / (torchScript ? "torchscript" : "scripted");
    const fs::path folder = root / folderName(Repo::kestrinInt8);
    std::shared_ptr<MLModel> text, acoustic;
    if (torchScript) {
        const fs::path networks = root / "networks";
        SyntheticKestrin::writeRepository(networks);
        text = MLModel::load(networks / "KestrinText.mlmodelc");
        acoustic = MLModel::load(networks / "KestrinAcoustic.mlmodelc");
        fs::create_directories(folder);
        fs::copy_file(networks / "vocab.json", folder / "vocab.json", fs::copy_options::overwrite_existing);
    } else {
        text = scriptedText();
        acoustic = scriptedAcoustic();
        SyntheticKestrin::writeRepository(folder);  // only its vocabulary is used
    }
    const auto textBundle = timed("KestrinBench.Text", text, folder / "KestrinText.mlmodelc");
    const auto acousticBundle = timed("KestrinBench.Acoustic", acoustic, folder / "KestrinAcoustic.mlmodelc");

    KestrinManager manager(KestrinVariant::int8, root, MLComputeUnits::cpuOnly);
    manager.initialize();
    const std::string phonemes = longPhonemes();
    double audioSeconds = 0, wallMs = 0;
    modelNanoseconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const auto samples = manager.synthesizeFromPhonemes(phonemes, 1.0f, 7);
        wallMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        audioSeconds += static_cast<double>(samples.size()) / 24000.0;
    }
    const double modelMs = static_cast<double>(modelNanoseconds.load()) / 1e6;
    state.counters["audio_s"] = audioSeconds / static_cast<double>(state.iterations());
    state.counters["engine_ms_per_audio_s"] = (wallMs - modelMs) / audioSeconds;
    state.counters["floor_model_ms_per_audio_s"] = modelMs / audioSeconds;
}

void BM_KestrinScriptedModels200s(benchmark::State& state) { engine(state, false); }
BENCHMARK(BM_KestrinScriptedModels200s)->Unit(benchmark::kMillisecond)->Iterations(5);
void BM_KestrinTorchScript200s(benchmark::State& state) { engine(state, true); }
BENCHMARK(BM_KestrinTorchScript200s)->Unit(benchmark::kMillisecond)->Iterations(3);

// One chunk at the frame limit: 512 tokens, 4000 frames.
constexpr int64_t tokens = 512;
constexpr int64_t frames = 4000;
constexpr int64_t noiseValues = frames * 600;

std::vector<int64_t> counts() {
    std::vector<int64_t> out(tokens, frames / tokens);
    for (int64_t k = 0; k < frames % tokens; ++k) ++out[static_cast<std::size_t>(k)];
    return out;
}

void BM_KestrinExpandAndNoise4000Frames(benchmark::State& state) {
    const std::vector<float> prosody(224 * tokens, 0.5f), text(512 * tokens, 0.25f);
    const auto perToken = counts();
    for (auto _ : state) {
        benchmark::DoNotOptimize(KestrinSynthesizer::expand(prosody, 224, perToken).data());
        benchmark::DoNotOptimize(KestrinSynthesizer::expand(text, 512, perToken).data());
        benchmark::DoNotOptimize(KestrinSynthesizer::noise(3, noiseValues).data());
    }
    state.counters["values"] = static_cast<double>(736 * frames + noiseValues);
}
BENCHMARK(BM_KestrinExpandAndNoise4000Frames)->Unit(benchmark::kMillisecond);

void BM_KestrinExpand4000Frames(benchmark::State& state) {
    const std::vector<float> prosody(224 * tokens, 0.5f), text(512 * tokens, 0.25f);
    const auto perToken = counts();
    for (auto _ : state) {
        benchmark::DoNotOptimize(KestrinSynthesizer::expand(prosody, 224, perToken).data());
        benchmark::DoNotOptimize(KestrinSynthesizer::expand(text, 512, perToken).data());
    }
}
BENCHMARK(BM_KestrinExpand4000Frames)->Unit(benchmark::kMillisecond);

void BM_KestrinNoise4000Frames(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(KestrinSynthesizer::noise(3, noiseValues).data());
}
BENCHMARK(BM_KestrinNoise4000Frames)->Unit(benchmark::kMillisecond);

// The floors: the expanded features and the noise written by a plain copy into new buffers, and
// as many SplitMix64 draws as the noise takes (one per value).
void BM_PlainCopyOfTheSameFloats(benchmark::State& state) {
    const std::vector<float> source(736 * frames + noiseValues, 0.5f);
    for (auto _ : state) {
        std::vector<float> copy(source.size());
        std::memcpy(copy.data(), source.data(), source.size() * sizeof(float));
        benchmark::DoNotOptimize(copy.data());
    }
}
BENCHMARK(BM_PlainCopyOfTheSameFloats)->Unit(benchmark::kMillisecond);

void BM_SplitMix64Draws(benchmark::State& state) {
    for (auto _ : state) {
        SplitMix64 generator(3);
        uint64_t mixed = 0;
        for (int64_t i = 0; i < noiseValues; ++i) mixed ^= generator.next();
        benchmark::DoNotOptimize(mixed);
    }
}
BENCHMARK(BM_SplitMix64Draws)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
