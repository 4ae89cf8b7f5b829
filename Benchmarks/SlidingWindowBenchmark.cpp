// The sliding-window recogniser at its presets (11 s chunks in 15 s windows) over ten minutes of
// audio fed in 20 ms buffers, on the Parakeet-shaped TorchScript networks: the whole run per
// second of audio and its real-time factor, beside the same windows decoded directly through the
// batch recogniser's chunk decode with the same carried tokens (the floor). Their difference is
// the manager's own cost: queueing, conversion, cutting, trimming, take-back, text and updates.

#include <benchmark/benchmark.h>

#include "BenchmarkSupport.hpp"
#include "Support/TorchScriptParakeet.hpp"
#include "TegloAudio/ASR/Parakeet/SlidingWindow/SlidingWindowAsrManager.hpp"

namespace {

using namespace teglo;
using testing::TorchScriptParakeetV3;

constexpr size_t kAudioSamples = 10 * 60 * 16000;
constexpr double kAudioSeconds = 600.0;

struct SlidingSet {
    SlidingSet() {
        TorchScript::install();
        const auto folder = daxel::bench::temporaryFolder("sliding-window-bench-");
        TorchScriptParakeetV3::writeFolder(folder);
        models = AsrModels::loadLocal(folder);
        // A token on every fifth frame.
        std::vector<std::pair<int, int>> script;
        for (int frame = 1; frame < static_cast<int>(kAudioSamples / 1280); frame += 5)
            script.emplace_back(frame, 100 + (frame * 37) % 7000);
        samples = TorchScriptParakeetV3::audio(kAudioSamples, script);
        for (size_t at = 0; at < samples.size(); at += 320) {
            auto buffer = PCMBuffer::make(AudioFormat::standard(16000, 1), 320);
            std::copy_n(samples.begin() + static_cast<std::ptrdiff_t>(at), 320, buffer->floatChannelData(0));
            buffer->setFrameLength(320);
            buffers.push_back(std::move(*buffer));
        }
    }
    AsrModels models;
    std::vector<float> samples;
    std::vector<PCMBuffer> buffers;
};

SlidingSet& slidingSet() {
    static SlidingSet set;
    return set;
}

void BM_SlidingWindowTenMinutes(benchmark::State& state) {
    auto& set = slidingSet();
    int64_t windows = 0;
    for (auto _ : state) {
        SlidingWindowAsrManager manager(SlidingWindowAsrConfig::defaultConfig());
        manager.loadModels(set.models);
        manager.startStreaming(AudioSource::microphone);
        auto updates = manager.transcriptionUpdates();
        for (const auto& buffer : set.buffers) manager.streamAudio(buffer);
        benchmark::DoNotOptimize(manager.finish().data());
        windows = manager.processedChunks();
        manager.cancel();
    }
    state.counters["windows"] = static_cast<double>(windows);
    state.counters["ms_per_audio_s"] =
        benchmark::Counter(kAudioSeconds / 1000.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["rtf"] =
        benchmark::Counter(kAudioSeconds, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["peak_rss_MB"] = daxel::bench::statusMegabytes("VmHWM");
}
BENCHMARK(BM_SlidingWindowTenMinutes)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

// The floor: the windows of the same schedule straight through transcribeChunk.
void BM_SlidingWindowChunkDecodesOnly(benchmark::State& state) {
    auto& set = slidingSet();
    AsrManager recogniser(SlidingWindowAsrConfig::defaultConfig().asrConfig());
    recogniser.loadModels(set.models);
    constexpr int64_t chunk = 176000, left = 32000, right = 32000;
    const auto total = static_cast<int64_t>(set.samples.size());
    for (auto _ : state) {
        auto decoderState = TdtDecoderState::make(2);
        std::vector<int64_t> tokens, stamps;
        auto decode = [&](int64_t start, int64_t end, bool last) {
            const std::vector<float> window(set.samples.begin() + start, set.samples.begin() + end);
            const auto result = recogniser.transcribeChunk(window, decoderState, tokens, stamps, start / 1280, last);
            const auto keep = tokens.size() - std::min(tokens.size(), static_cast<size_t>(result.droppedPreviousTokens));
            tokens.resize(keep);
            stamps.resize(std::min(stamps.size(), keep));
            for (size_t i = 0; i < result.tokens.size(); ++i) {
                tokens.push_back(result.tokens[i]);
                stamps.push_back(i < result.timestamps.size() ? result.timestamps[i] + start / 1280 : -1);
            }
        };
        int64_t centre = 0;
        for (; centre + chunk + right <= total; centre += chunk)
            decode(std::max<int64_t>(0, centre - left), centre + chunk + right, false);
        while (centre < total) {
            const int64_t end = centre + std::min(total - centre, chunk);
            int64_t start = std::max<int64_t>(0, centre - left);
            const bool last = end >= total;
            if (last) start = std::min(start, std::max<int64_t>(0, end - chunk - left));
            decode(start, end, last);
            centre = end;
        }
        benchmark::DoNotOptimize(tokens.data());
    }
    state.counters["ms_per_audio_s"] =
        benchmark::Counter(kAudioSeconds / 1000.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SlidingWindowChunkDecodesOnly)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
