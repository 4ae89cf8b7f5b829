// The keyword spotter's window loop on ten minutes of audio through the synthetic CTC networks
// (TorchScript, 1,025 classes as the real head has): the whole spotKeywordsWithLogProbs call
// with no terms (audio arrays, both models, log-softmax, trimming, joining) beside the two
// models' forward passes alone over the same windows (the floor). The loop's own cost is the
// difference; the real-time factor is the call's time over the audio's 600 s.

#include <benchmark/benchmark.h>

#include <cmath>
#include <mutex>

#include "BenchmarkSupport.hpp"
#include "Support/TorchScriptCtc.hpp"
#include "TegloAudio/ASR/Parakeet/SlidingWindow/CustomVocabulary/WordSpotting/CtcKeywordSpotter.hpp"

namespace {

using namespace teglo;
using testing::SyntheticCtcModels;

constexpr int kClasses = 1025;
constexpr double kSeconds = 600;

struct Setup {
    CtcModels models;
    std::vector<float> audio;
};

const Setup& setup() {
    static Setup* value = nullptr;
    static std::once_flag once;
    std::call_once(once, [] {
        TorchScript::install();
        const auto folder = daxel::bench::temporaryFolder("teglo-bench-ctc-");
        testing::TorchScriptCtc::writeFolder(folder, 0.02f, kClasses);
        // Half a second of a 220 Hz tone in every second and a half: voiced and silent frames.
        std::vector<float> audio(static_cast<size_t>(kSeconds * 16000));
        for (size_t i = 0; i < audio.size(); ++i)
            audio[i] = (i % 24000) < 8000 ? 0.2f * std::sin(2 * M_PI * 220 * double(i) / 16000) : 0.0f;
        value = new Setup{CtcModels::loadDirect(folder, CtcModelVariant::ctc110m), std::move(audio)};
    });
    return *value;
}

void BM_SpotterWindowLoopTenMinutes(benchmark::State& state) {
    const auto& s = setup();
    const CtcKeywordSpotter spotter(s.models, SyntheticCtcModels::blankId);
    const CustomVocabularyContext none({}, 0.5f, -12.0f, 0.52f, 0.54f, 3);
    for (auto _ : state) benchmark::DoNotOptimize(spotter.spotKeywordsWithLogProbs(s.audio, none, std::nullopt));
    state.counters["audio_s"] = kSeconds;
    state.counters["rtf"] = benchmark::Counter(kSeconds, benchmark::Counter::kIsIterationInvariantRate |
                                                                   benchmark::Counter::kInvert);
}
BENCHMARK(BM_SpotterWindowLoopTenMinutes)->Unit(benchmark::kMillisecond)->MinTime(2);

void BM_SpotterModelsForwardTenMinutes(benchmark::State& state) {
    const auto& s = setup();
    const auto ranges = CtcKeywordSpotter::windowRanges(static_cast<int64_t>(s.audio.size()));
    std::vector<std::shared_ptr<MLFeatureProvider>> melInputs;
    for (const auto& [start, end] : ranges) {
        auto audio = MLMultiArray::make({1, SyntheticCtcModels::windowSamples}, MLMultiArrayDataType::float32);
        std::copy(s.audio.begin() + start, s.audio.begin() + end, static_cast<float*>(audio->dataPointer()));
        melInputs.push_back(std::make_shared<MLDictionaryFeatureProvider>(
            MLArrayMap{{"audio", audio}, {"audio_length", testing::makeArray({1}, MLMultiArrayDataType::int32, {double(end - start)})}}));
    }
    auto auxiliary = testing::makeArray({1, 1, 1, 1}, MLMultiArrayDataType::float16, {1});
    for (auto _ : state) {
        for (const auto& input : melInputs) {
            const auto mel = s.models.melSpectrogram->prediction(*input);
            const MLDictionaryFeatureProvider encoderInput(MLArrayMap{{"melspectrogram_features", mel->multiArray("melspectrogram_features")},
                                                                      {"mel_length", mel->multiArray("mel_length")},
                                                                      {"input_1", auxiliary}});
            benchmark::DoNotOptimize(s.models.encoder->prediction(encoderInput));
        }
    }
    state.counters["windows"] = double(ranges.size());
}
BENCHMARK(BM_SpotterModelsForwardTenMinutes)->Unit(benchmark::kMillisecond)->MinTime(2);

}  // namespace

BENCHMARK_MAIN();
