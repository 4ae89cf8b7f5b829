// The Parakeet Unified recognisers over 10 minutes of audio with the tests' TorchScript networks:
// the recogniser's own cost per second of audio (mel and normalisation, window planning, input
// providers, token timings, merging) beside the summed forward time of encoder, prediction
// network and joint (the floor), and the real-time factor; streaming at 320, 640, 1120 and
// 2080 ms fed in 20 ms buffers, offline over 15 s windows. Also one window's normalised mel input
// beside the bare spectrogram, and the punctuation commit layer on a 2,000-character text.

#include <benchmark/benchmark.h>

#include <random>

#include "BenchmarkSupport.hpp"
#include "Support/TorchScriptUnified.hpp"
#include "TegloAudio/ASR/Parakeet/Unified/StreamingUnifiedAsrManager.hpp"
#include "TegloAudio/ASR/Parakeet/Unified/UnifiedAsrManager.hpp"
#include "TegloAudio/ASR/Shared/PunctuationCommitLayer.hpp"

namespace {

using namespace teglo;
namespace fs = std::filesystem;

constexpr size_t kAudioSamples = 10 * 60 * 16000;

/// 10 minutes of bursts: 320 ms of noise at 0.1, then 240 ms of silence, over and over.
const std::vector<float>& bursts() {
    static const std::vector<float> samples = [] {
        std::vector<float> s(kAudioSamples, 0.0f);
        std::mt19937 random(7);
        std::uniform_real_distribution<float> noise(-0.1f, 0.1f);
        for (size_t i = 0; i < s.size(); ++i)
            if (i % 8960 < 5120) s[i] = noise(random);
        return s;
    }();
    return samples;
}

const fs::path& unifiedFolder() {
    static const fs::path folder = [] {
        TorchScript::install();
        const fs::path path = daxel::bench::temporaryFolder("unified-asr-bench-") / "unified";
        testing::TorchScriptUnified::writeFolder(path);
        return path;
    }();
    return folder;
}

PCMBuffer unifiedBuffer(const float* samples, size_t count) {
    auto buffer = PCMBuffer::make(AudioFormat::standard(16000, 1), uint32_t(count));
    std::copy(samples, samples + count, buffer->floatChannelData(0));
    buffer->setFrameLength(uint32_t(count));
    return std::move(*buffer);
}

void report(benchmark::State& state, const StreamingDecodeStats& stats, double audioSeconds) {
    state.counters["own_ms_per_audio_s"] = stats.loopSeconds() * 1000 / audioSeconds;
    state.counters["floor_ms_per_audio_s"] = stats.modelSeconds * 1000 / audioSeconds;
    state.counters["own_pct_of_floor"] = stats.modelSeconds > 0 ? stats.loopSeconds() * 100 / stats.modelSeconds : 0;
    state.counters["windows"] = double(stats.chunks);
    state.counters["rtf"] = stats.chunkSeconds / audioSeconds;
}

void BM_UnifiedStreaming(benchmark::State& state) {
    const auto chunk = state.range(0), right = state.range(1);
    StreamingUnifiedAsrManager recogniser(MLModelConfiguration{}, UnifiedConfig(70, chunk, right));
    recogniser.loadModels(unifiedFolder());
    const auto& samples = bursts();
    StreamingDecodeStats stats;
    for (auto _ : state) {
        recogniser.reset();
        for (size_t at = 0; at < samples.size(); at += 320) {
            recogniser.appendAudio(unifiedBuffer(samples.data() + at, std::min<size_t>(320, samples.size() - at)));
            recogniser.processBufferedAudio();
        }
        benchmark::DoNotOptimize(recogniser.finish());
        stats = recogniser.decodeStats();
    }
    report(state, stats, double(samples.size()) / 16000);
    state.SetLabel(recogniser.displayName());
}

void BM_UnifiedOffline(benchmark::State& state) {
    UnifiedAsrManager recogniser(MLModelConfiguration{});
    recogniser.loadModels(unifiedFolder());
    StreamingDecodeStats before, after;
    for (auto _ : state) {
        before = recogniser.decodeStats();
        benchmark::DoNotOptimize(recogniser.transcribeWithTimings(bursts()));
        after = recogniser.decodeStats();
    }
    StreamingDecodeStats run;
    run.chunks = after.chunks - before.chunks;
    run.modelSeconds = after.modelSeconds - before.modelSeconds;
    run.chunkSeconds = after.chunkSeconds - before.chunkSeconds;
    report(state, run, double(bursts().size()) / 16000);
}

std::vector<float> oneWindow() {
    std::vector<float> samples(99840);
    std::mt19937 random(3);
    std::uniform_real_distribution<float> noise(-0.2f, 0.2f);
    for (auto& s : samples) s = noise(random);
    return samples;
}

void BM_UnifiedMelFeatures(benchmark::State& state) {
    const UnifiedMelExtractor extractor = UnifiedMelExtractor::forWindow(UnifiedConfig(70, 7, 1), 99840);
    const auto window = oneWindow();
    for (auto _ : state) benchmark::DoNotOptimize(extractor.features(window, 99840));
}

void BM_UnifiedMelComputeFlatFloor(benchmark::State& state) {
    AudioMelSpectrogram front(16000, 128, 512, 160, 400, 0.97f, 1, 5.9604645e-8f, AudioMelSpectrogram::LogFloorMode::additive, false);
    const auto window = oneWindow();
    for (auto _ : state) benchmark::DoNotOptimize(front.computeFlat(window));
}

/// A 2,000-character partial text, with its last full stop 8 characters before the end or none.
std::string commitText(bool withMark) {
    std::string text;
    while (text.size() < 1990) text += "the quick brown fox jumps over the lazy dog, twice ";
    text.resize(1990);
    return text + (withMark ? ". and then" : "  and then");
}

/// A fresh layer per pass (made outside the timing), so the committed text does not grow.
void BM_CommitLayerPartialText(benchmark::State& state) {
    const std::string text = commitText(state.range(0) != 0);
    auto layer = PunctuationCommitLayer::make(0.8, {".", "!", "?"}, false);
    for (auto _ : state) {
        benchmark::DoNotOptimize(layer->processPartialText(text));
        state.PauseTiming();
        layer->reset();
        state.ResumeTiming();
    }
    state.SetLabel(state.range(0) ? "commits at the last mark" : "no mark: all ghost text, timer armed");
}

}  // namespace

BENCHMARK(BM_UnifiedStreaming)->Args({2, 2})->Args({7, 1})->Args({7, 7})->Args({13, 13})->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnifiedOffline)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnifiedMelFeatures)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UnifiedMelComputeFlatFloor)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CommitLayerPartialText)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
