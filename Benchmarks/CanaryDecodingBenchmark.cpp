// The Canary recogniser's greedy decoding loop on one 15 s window through scripted models at a
// decoder length of 128: the prompt of 10 ids and then 118 decoding steps (the scripted
// projection never ends early). The counters split the time of a transcription into the summed
// time spent inside the four models' forward functions and the rest (the toolkit: input arrays,
// masks, the transposed encoder context, reading the hidden state, argmax, detokenising, and the
// model runtime's own call overhead).

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Support/ModelBundles.hpp"
#include "TegloAudio/ASR/Canary/CanaryManager.hpp"
#include "TegloAudio/ASR/Canary/CanaryModels.hpp"

namespace {

namespace fs = std::filesystem;
using DT = teglo::MLMultiArrayDataType;
using Clock = std::chrono::steady_clock;

constexpr int64_t kLength = 128;

class ScriptedCanary {
public:
    explicit ScriptedCanary(const fs::path& folder) {
        add(folder, "Preprocessor",
            {{teglo::testing::feature("audio_signal", DT::float32, {1, 240000}), teglo::testing::feature("audio_length", DT::int32, {1})},
             {teglo::testing::feature("processed", DT::float32, {1, 128, 1501}), teglo::testing::feature("processed_length", DT::int32, {1})}},
            [](const teglo::MLArrayMap&) {
                return teglo::MLArrayMap{{"processed", teglo::MLMultiArray::make({1, 128, 1501}, DT::float32)},
                                         {"processed_length", teglo::testing::makeArray({1}, DT::int32, {1501})}};
            });
        add(folder, teglo::canaryEncoderName(teglo::CanaryPrecision::int4),
            {{teglo::testing::feature("features", DT::float32, {1, 128, -1}), teglo::testing::feature("features_length", DT::int32, {1})},
             {teglo::testing::feature("encoder", DT::float32, {1, 1024, 188}), teglo::testing::feature("encoder_length", DT::int32, {1})}},
            [](const teglo::MLArrayMap&) {
                return teglo::MLArrayMap{{"encoder", teglo::MLMultiArray::make({1, 1024, 188}, DT::float32)},
                                         {"encoder_length", teglo::testing::makeArray({1}, DT::int32, {188})}};
            });
        add(folder, teglo::canaryDecoderName(teglo::CanaryPrecision::int4),
            {{teglo::testing::feature("input_ids", DT::int32, {1, kLength}), teglo::testing::feature("decoder_mask", DT::float32, {1, kLength}),
              teglo::testing::feature("encoder_embeddings", DT::float32, {1, 188, 1024}), teglo::testing::feature("encoder_mask", DT::float32, {1, 188})},
             {teglo::testing::feature("decoder", DT::float32, {1, kLength, 1024})}},
            [](const teglo::MLArrayMap&) { return teglo::MLArrayMap{{"decoder", teglo::MLMultiArray::make({1, kLength, 1024}, DT::float32)}}; });
        add(folder, "Projection", {{teglo::testing::feature("hidden", DT::float32, {1, 1024})}, {teglo::testing::feature("logits", DT::float32, {1, teglo::CanaryConfig::vocabSize})}},
            [](const teglo::MLArrayMap&) {
                auto logits = teglo::MLMultiArray::make({1, teglo::CanaryConfig::vocabSize}, DT::float32);
                (*logits)[100] = 1.0;
                return teglo::MLArrayMap{{"logits", logits}};
            });
        std::ofstream(folder / "vocab.json") << "{\"3\": \"<|endoftext|>\", \"100\": \"\xE2\x96\x81word\"}";
    }
    teglo::testing::TimedScriptedModels timed{"canary-bench-" + std::to_string(::getpid())};

private:
    void add(const fs::path& folder, const std::string& bundle, teglo::MLModelDescription description,
             std::function<teglo::MLArrayMap(const teglo::MLArrayMap&)> forward) {
        timed.add(folder / (bundle + ".mlmodelc"), bundle, std::move(description), std::move(forward));
    }
};

void CanaryGreedyLoopOneWindow(benchmark::State& state) {
    const fs::path folder = fs::temp_directory_path() / ("canary-bench-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    ScriptedCanary models(folder);
    const auto prompt = teglo::CanaryConfig::promptEnTranscribePnc;
    teglo::CanaryManager manager(teglo::CanaryModels::load(folder, teglo::CanaryPrecision::int4), std::vector<int32_t>(prompt.begin(), prompt.end()));
    const std::vector<float> audio(240000, 0.01f);
    double totalSeconds = 0;
    size_t words = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        const auto text = manager.transcribe(audio);
        totalSeconds += std::chrono::duration<double>(Clock::now() - start).count();
        words = static_cast<size_t>(std::count(text.begin(), text.end(), ' ')) + 1;
        benchmark::DoNotOptimize(text.data());
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["forward_ms"] = 1000 * models.timed.forwardSeconds / iterations;
    state.counters["toolkit_ms"] = 1000 * (totalSeconds - models.timed.forwardSeconds) / iterations;
    state.counters["words"] = static_cast<double>(words);
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}

}  // namespace

BENCHMARK(CanaryGreedyLoopOneWindow)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
