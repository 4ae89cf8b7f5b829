// One 15 s window end to end through the recogniser on a Parakeet-shaped model set of
// TorchScript networks (preprocessor, encoder, a two-layer LSTM prediction network and a joint
// over 8,193 tokens, run by libtorch): times real time and resident memory. Beside it, the
// same networks called bare as many times as the decoder called them, with inputs built once
// (the floor).

#include <benchmark/benchmark.h>

#include "BenchmarkSupport.hpp"
#include "Support/TorchScriptParakeet.hpp"
#include "TegloAudio/ASR/Parakeet/SlidingWindow/TDT/AsrManager.hpp"

namespace {

using namespace teglo;
using testing::TorchScriptParakeetV3;
using DT = MLMultiArrayDataType;

constexpr size_t kWindowSamples = 240000;
constexpr double kWindowSeconds = 15.0;

struct ModelSet {
    ModelSet() {
        TorchScript::install();
        const auto folder = daxel::bench::temporaryFolder("parakeet-window-bench-");
        TorchScriptParakeetV3::writeFolder(folder);
        models = AsrModels::loadLocal(folder);
        manager.loadModels(models);
        // A token on every third frame of the window's 187: 62 tokens, the rest blank.
        std::vector<std::pair<int, int>> script;
        for (int frame = 1; frame < 187; frame += 3) script.emplace_back(frame, 100 + frame * 37);
        tokens = static_cast<int>(script.size());
        samples = TorchScriptParakeetV3::audio(kWindowSamples, script);
    }
    AsrModels models;
    AsrManager manager;
    std::vector<float> samples;
    int tokens = 0;
};

ModelSet& modelSet() {
    static ModelSet set;
    return set;
}

void reportMemory(benchmark::State& state) {
    state.counters["rss_MB"] = daxel::bench::statusMegabytes("VmRSS");
    state.counters["peak_rss_MB"] = daxel::bench::statusMegabytes("VmHWM");
}

void BM_FifteenSecondWindow(benchmark::State& state) {
    auto& set = modelSet();
    size_t decoded = 0;
    for (auto _ : state) {
        auto decoderState = TdtDecoderState::make(2);
        const auto result = set.manager.transcribe(set.samples, decoderState);
        decoded = result.tokenTimings ? result.tokenTimings->size() : 0;
        benchmark::DoNotOptimize(result.text.data());
    }
    if (decoded != static_cast<size_t>(set.tokens)) state.SkipWithError("the window did not decode its tokens");
    state.counters["x_real_time"] =
        benchmark::Counter(kWindowSeconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["tokens"] = static_cast<double>(decoded);
    reportMemory(state);
}
BENCHMARK(BM_FifteenSecondWindow)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

// The floor: one preprocessor and one encoder call on the window, one joint call per frame
// and one prediction-network call per token and for the priming, inputs made once.
void BM_BareNetworkCalls(benchmark::State& state) {
    auto& set = modelSet();
    auto audio = MLMultiArray::make({1, static_cast<int64_t>(kWindowSamples)}, DT::float32);
    for (size_t i = 0; i < kWindowSamples; ++i) (*audio)[static_cast<int64_t>(i)] = set.samples[i];
    auto audioLength = testing::makeArray({1}, DT::int32, {static_cast<double>(kWindowSamples)});
    const MLDictionaryFeatureProvider preprocessorInput(MLArrayMap{{"audio_signal", audio}, {"audio_length", audioLength}});
    auto targets = testing::makeArray({1, 1}, DT::int32, {100});
    auto targetLength = testing::makeArray({1}, DT::int32, {1});
    auto h = MLMultiArray::make({2, 1, 640}, DT::float32), c = MLMultiArray::make({2, 1, 640}, DT::float32);
    const MLDictionaryFeatureProvider predictionInput(
        MLArrayMap{{"targets", targets}, {"target_length", targetLength}, {"h_in", h}, {"c_in", c}});
    auto encoderStep = MLMultiArray::make({1, 1024, 1}, DT::float32);
    auto decoderStep = MLMultiArray::make({1, 640, 1}, DT::float32);
    const MLDictionaryFeatureProvider jointInput(MLArrayMap{{"encoder_step", encoderStep}, {"decoder_step", decoderStep}});
    constexpr int frames = 187;
    for (auto _ : state) {
        auto mel = set.models.preprocessor->prediction(preprocessorInput);
        auto encoded = set.models.encoder->prediction(*mel);
        benchmark::DoNotOptimize(encoded.get());
        for (int i = 0; i <= set.tokens; ++i) benchmark::DoNotOptimize(set.models.decoder->prediction(predictionInput).get());
        for (int i = 0; i < frames; ++i) benchmark::DoNotOptimize(set.models.joint->prediction(jointInput).get());
    }
    state.counters["x_real_time"] =
        benchmark::Counter(kWindowSeconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    reportMemory(state);
}
BENCHMARK(BM_BareNetworkCalls)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

}  // namespace

BENCHMARK_MAIN();
