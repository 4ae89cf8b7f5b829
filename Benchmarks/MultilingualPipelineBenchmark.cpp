// The multilingual streaming recogniser's chunk pipeline on scripted models that answer at once,
// so the figures are the recogniser's own work beside the time spent inside the models:
// - process(samples:) over 10 minutes of speech-like audio (240 ms of tone, 160 ms of silence)
//   in 0.5 s buffers at 560 and 1120 ms chunks, the next-chunk encoding on and off: wall time,
//   the summed model forward time (the floor, both threads), the pipeline's own time (wall less
//   the floor, meaningful with the encoding ahead off) and the real-time factor;
// - the loudness gate (threshold 0.01, hangover 2) on quiet audio: the share of chunks skipped
//   and the cost per chunk;
// - one blank-span rescue beside the ordinary chunks around it: three chunks (quiet, loud,
//   quiet) whose span is decoded again, against the same three on a stream that heard the words.
// The gate's threshold is set before anything reads it; the speech keeps sound in every chunk,
// so no chunk of the pipeline figures is skipped.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>

#include "BenchmarkSupport.hpp"
#include "TegloAudio/ASR/Parakeet/Streaming/Nemotron/StreamingNemotronMultilingualAsrManager.hpp"
#include "TegloAudioTests/Streaming/ScriptedMultilingualModels.hpp"

namespace {

using namespace teglo;
using Manager = StreamingNemotronMultilingualAsrManager;
using Models = testing::ScriptedMultilingualModels;
namespace fs = std::filesystem;

Models& models() {
    static Models* set = new Models;
    return *set;
}

std::unique_ptr<Manager> loaded(int64_t chunkMelFrames, const std::string& name) {
    AppLogger::setMinimumLevel(AppLogger::Level::fault);
    const fs::path folder = daxel::bench::temporaryFolder("multilingual-pipeline-bench-") / (name + std::to_string(chunkMelFrames));
    Models::Options options;
    options.scriptTokens = true;
    options.chunkMelFrames = chunkMelFrames;
    options.metadata = Models::metadata();
    const std::string key = "\"chunk_mel_frames\": 56";
    options.metadata.replace(options.metadata.find(key), key.size(), "\"chunk_mel_frames\": " + std::to_string(chunkMelFrames));
    models().write(folder, {"encoder", "decoder", "joint"}, options);
    auto recogniser = std::make_unique<Manager>();
    recogniser->loadModels(folder);
    return recogniser;
}

std::vector<float> pattern(size_t seconds, size_t onMs, size_t offMs, float amplitude) {
    std::vector<float> samples(seconds * 16000);
    const size_t cycle = (onMs + offMs) * 16;
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = i % cycle < onMs * 16 ? amplitude * std::sin(static_cast<float>(i) * 0.2f) : 0.0f;
    return samples;
}

const std::vector<float>& tenMinutesOfSpeech() {
    static const auto audio = pattern(600, 240, 160, 0.3f);
    return audio;
}

uint64_t nanosSince(std::chrono::steady_clock::time_point started) {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - started).count());
}

void feed(Manager& recogniser, const std::vector<float>& audio) {
    constexpr size_t buffer = 8000;
    for (size_t at = 0; at < audio.size(); at += buffer)
        recogniser.process(std::vector<float>(audio.begin() + static_cast<std::ptrdiff_t>(at),
                                              audio.begin() + static_cast<std::ptrdiff_t>(std::min(audio.size(), at + buffer))));
    recogniser.finish();
}

void BM_Process_TenMinutes(benchmark::State& state) {
    const int64_t chunkMelFrames = state.range(0);
    const bool ahead = state.range(1) != 0;
    if (ahead) ::unsetenv("TEGLOAUDIO_DISABLE_TRIPLE_STAGE");
    else ::setenv("TEGLOAUDIO_DISABLE_TRIPLE_STAGE", "1", 1);
    auto recogniser = loaded(chunkMelFrames, "speech");
    const auto& audio = tenMinutesOfSpeech();
    uint64_t wall = 0, forward = 0, stages = 0;
    for (auto _ : state) {
        recogniser->reset();
        models().resetForwardNanos();
        const auto before = recogniser->snapshot();
        const auto started = std::chrono::steady_clock::now();
        feed(*recogniser, audio);
        wall += nanosSince(started);
        forward += models().forwardNanos();
        const auto s = recogniser->snapshot();
        stages += (s.prepNanos - before.prepNanos) + (s.encNanos - before.encNanos) + (s.decNanos - before.decNanos);
    }
    ::unsetenv("TEGLOAUDIO_DISABLE_TRIPLE_STAGE");
    const double audioSeconds = static_cast<double>(audio.size()) / 16000 * static_cast<double>(state.iterations());
    const auto perAudioSecond = [&](uint64_t nanos) { return static_cast<double>(nanos) / 1e6 / audioSeconds; };
    state.counters["wall_ms_per_audio_s"] = perAudioSecond(wall);
    state.counters["forward_ms_per_audio_s"] = perAudioSecond(forward);
    state.counters["own_ms_per_audio_s"] = perAudioSecond(wall > forward ? wall - forward : 0);
    state.counters["stages_ms_per_audio_s"] = perAudioSecond(stages);
    state.counters["rtf"] = static_cast<double>(wall) / 1e9 / audioSeconds;
    state.counters["tokens"] = static_cast<double>(recogniser->lastDecodeStats().tokenCount);
}
BENCHMARK(BM_Process_TenMinutes)
    ->ArgsProduct({{56, 112}, {1, 0}})
    ->ArgNames({"chunk_mel", "ahead"})
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);

void BM_Gate_QuietAudio(benchmark::State& state) {
    auto recogniser = loaded(56, "gate");
    // 60 s: a second of speech, then nine of near-silence below the threshold.
    std::vector<float> audio;
    for (int block = 0; block < 6; ++block) {
        const auto speech = pattern(1, 240, 160, 0.3f), hush = pattern(9, 240, 160, 0.002f);
        audio.insert(audio.end(), speech.begin(), speech.end());
        audio.insert(audio.end(), hush.begin(), hush.end());
    }
    int64_t chunks = 0, skipped = 0;
    for (auto _ : state) {
        recogniser->reset();
        const auto before = recogniser->snapshot();
        feed(*recogniser, audio);
        const auto after = recogniser->snapshot();
        chunks += after.chunkCount - before.chunkCount;
        skipped += after.vadSkipCount - before.vadSkipCount;
    }
    state.counters["skipped_share"] = chunks > 0 ? static_cast<double>(skipped) / static_cast<double>(chunks) : 0.0;
    state.counters["per_chunk"] = benchmark::Counter(static_cast<double>(chunks), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["gate_threshold"] = Manager::vadRmsThreshold();
}
BENCHMARK(BM_Gate_QuietAudio)->Unit(benchmark::kMillisecond);

void BM_Gate_SkippedChunk(benchmark::State& state) {
    auto recogniser = loaded(56, "skip");
    const std::vector<float> quiet(56 * 160, 0.001f);
    recogniser->processChunk(quiet);
    recogniser->processChunk(quiet);
    for (auto _ : state) recogniser->processChunk(quiet);
    state.counters["skipped"] = static_cast<double>(recogniser->snapshot().vadSkipCount);
}
BENCHMARK(BM_Gate_SkippedChunk)->Unit(benchmark::kMicrosecond);

/// Quiet, loud, quiet chunks of 560 ms: the span of the loud one closes in the third.
const std::vector<float>& quietLoudQuiet() {
    static const auto audio = [] {
        std::vector<float> a(3 * 8960, 0.0f);
        for (size_t i = 8960; i < 2 * 8960; ++i) a[i] = 0.3f * std::sin(static_cast<float>(i) * 0.2f);
        return a;
    }();
    return audio;
}

void rescueRun(benchmark::State& state, bool deaf) {
    // Deaf: the live stream hears nothing after its first chunk, so every span is decoded again.
    models().frameCode = [deaf](const MLArrayMap& in, int64_t t, bool loud) {
        // Only a fresh state's first chunk has the count 1.
        const bool fresh = in.contains("cache_len") && (*in.at("cache_len"))[0] <= 1;
        return loud && (!deaf || fresh) ? 11.0 + static_cast<double>(t) : 0.0;
    };
    auto recogniser = loaded(56, deaf ? "deaf" : "hearing");
    for (auto _ : state) {
        state.PauseTiming();
        recogniser->reset();
        // A heard chunk of sound and a quiet one, so the measured chunks are past the fresh
        // state's first (and the gate's quiet run starts over).
        std::vector<float> prelude(quietLoudQuiet().begin() + 8960, quietLoudQuiet().end());
        recogniser->process(prelude);
        state.ResumeTiming();
        recogniser->process(quietLoudQuiet());
    }
    models().frameCode = nullptr;
    state.counters["rescues"] = static_cast<double>(recogniser->blankRescueCount());
    state.counters["spans"] = static_cast<double>(recogniser->detectedBlankSpanCount());
}
void BM_Rescue_ThreeChunksAndOneRescue(benchmark::State& state) { rescueRun(state, true); }
void BM_Rescue_ThreeOrdinaryChunks(benchmark::State& state) { rescueRun(state, false); }
BENCHMARK(BM_Rescue_ThreeChunksAndOneRescue)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Rescue_ThreeOrdinaryChunks)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    ::setenv("TEGLOAUDIO_VAD_RMS_THRESHOLD", "0.01", 1);
    ::setenv("TEGLOAUDIO_VAD_HANGOVER_CHUNKS", "2", 1);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
