// Decoding one chunk's encoder output in the multilingual streaming recogniser, on scripted
// models that answer at once, so the figures are the recogniser's own work:
// - the projected-step copy into a buffer made once (fill) beside a new array per frame
//   (extract), per frame of a [1, 1024, 14] output;
// - speculative decoding with windows of K 4 and 8 beside the per-frame loop (bare decoder and
//   joint) on mostly blank frames: model calls and time per second of audio.

#include <benchmark/benchmark.h>

#include "BenchmarkSupport.hpp"
#include "TegloAudioTests/Streaming/ScriptedMultilingualModels.hpp"
#include "TegloAudio/ASR/Parakeet/Streaming/Nemotron/StreamingNemotronMultilingualAsrManager.hpp"

namespace {

using namespace teglo;
using Manager = StreamingNemotronMultilingualAsrManager;
using Models = testing::ScriptedMultilingualModels;
using DT = MLMultiArrayDataType;
namespace fs = std::filesystem;

/// Kept to the end of the program: the runtime's table of scripted models goes before any
/// static of this file would.
Models& models() {
    static Models* set = new Models;
    return *set;
}

std::shared_ptr<MLMultiArray> encodedOutput() {
    static const auto array = [] {
        auto a = MLMultiArray::make({1, 1024, 14}, DT::float32);
        auto* v = static_cast<float*>(a->dataPointer());
        for (int64_t i = 0; i < a->count(); ++i) v[i] = static_cast<float>(i % 97);
        return a;
    }();
    return array;
}

void BM_EncoderStep_FillIntoBuffer(benchmark::State& state) {
    const auto encoded = encodedOutput();
    auto buffer = MLMultiArray::make({1, 1024, 1}, DT::float32);
    int64_t t = 0;
    for (auto _ : state) {
        Manager::fillEncoderStep(*buffer, *encoded, t);
        t = (t + 1) % 14;
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_EncoderStep_FillIntoBuffer);

void BM_EncoderStep_ExtractNewArray(benchmark::State& state) {
    const auto encoded = encodedOutput();
    int64_t t = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Manager::extractEncoderStep(*encoded, t));
        t = (t + 1) % 14;
    }
}
BENCHMARK(BM_EncoderStep_ExtractNewArray);

/// 250 encoder frames (20 s of audio), a token at every 25th frame and blank elsewhere, in the
/// codes the scripted decode models read.
struct MostlyBlank {
    std::shared_ptr<MLMultiArray> encoded, projected;
    static constexpr int64_t frames = 250;
};
const MostlyBlank& mostlyBlank() {
    static const MostlyBlank output = [] {
        MostlyBlank o{MLMultiArray::make({1, Models::encoderDim, MostlyBlank::frames}, DT::float32),
                      MLMultiArray::make({1, MostlyBlank::frames, 640}, DT::float32)};
        for (int64_t t = 0; t < MostlyBlank::frames; ++t) {
            const double code = t % 25 == 12 ? static_cast<double>(1 + t % 20) : 0.0;
            (*o.encoded)[t] = code;
            (*o.projected)[t * 640] = code;
        }
        return o;
    }();
    return output;
}

std::unique_ptr<Manager> loaded(int64_t k) {
    AppLogger::setMinimumLevel(AppLogger::Level::fault);
    const fs::path folder = daxel::bench::temporaryFolder("multilingual-decoding-bench-") / ("k" + std::to_string(k));
    Models::Options options = Models::batchedProj({1, k, 640});
    options.scriptTokens = true;
    models().write(folder, {"encoder", "decoder", "joint", "joint_noencproj_batched"}, options);
    auto recogniser = std::make_unique<Manager>();
    recogniser->loadModels(folder);
    return recogniser;
}

void report(benchmark::State& state, int calls) {
    const double audioSeconds = static_cast<double>(MostlyBlank::frames) * Manager::frameSeconds * static_cast<double>(state.iterations());
    state.counters["calls_per_audio_s"] = benchmark::Counter(static_cast<double>(calls) / audioSeconds);
    state.counters["audio_s"] = benchmark::Counter(audioSeconds, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_MostlyBlank_Speculative(benchmark::State& state) {
    auto recogniser = loaded(state.range(0));
    const auto& output = mostlyBlank();
    const int before = models().totalCalls();
    for (auto _ : state) {
        recogniser->reset();
        benchmark::DoNotOptimize(recogniser->decodeChunkSpeculatively(output.encoded, output.projected));
    }
    report(state, models().totalCalls() - before);
}
BENCHMARK(BM_MostlyBlank_Speculative)->Arg(4)->Arg(8)->Unit(benchmark::kMicrosecond);

void BM_MostlyBlank_PerFrameBarePair(benchmark::State& state) {
    auto recogniser = loaded(4);
    const auto& output = mostlyBlank();
    const int before = models().totalCalls();
    for (auto _ : state) {
        recogniser->reset();
        benchmark::DoNotOptimize(recogniser->decodeChunkFrames(output.encoded, nullptr));
    }
    report(state, models().totalCalls() - before);
}
BENCHMARK(BM_MostlyBlank_PerFrameBarePair)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
