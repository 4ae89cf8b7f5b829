// The Kokoro engine on the synthetic network set:
// - 200 s of audio from long English text, legacy chain and v3 pipeline: the engine's own cost
//   per second of audio (wall time less the summed stage predictions, printed beside as the
//   floor, less the front end's time); goal at most 5 ms per second of audio.
// - The native harmonic source (`waveform` then `spectrum`) per second of audio, beside a bare
//   loop of 9 x N sinf calls; goal 4 ms.
// - The three AudioPostProcessor filters in samples per second, beside a plain buffer copy;
//   goal 100 million samples/s each.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "BenchmarkSupport.hpp"
#include "TegloAudio/Shared/AppLogger.hpp"
#include "TegloAudio/Shared/Download/ModelHub.hpp"
#include "TegloAudio/TTS/Shared/AudioPostProcessor.hpp"
#include "TegloAudio/TTS/ZivuvoDuz/V3/ZivuvoDuzV3Assets.hpp"
#include "TegloAudio/TTS/ZivuvoDuz/V3/ZivuvoDuzV3NativeSource.hpp"
#include "TegloAudio/TTS/ZivuvoDuz/ZivuvoDuzManager.hpp"
#include "TegloTorchScript/SyntheticKokoro.hpp"
#include "TegloTorchScript/TorchScriptBackend.hpp"

namespace {

namespace fs = std::filesystem;
using namespace teglo;
namespace SK = SyntheticKokoro;

SK::Options benchOptions() {
    SK::Options options;
    // Chunks of 510 scalars take about 1,530 frames: a decoder bucket that holds them keeps the
    // v3 runs on the fast path.
    options.decoderBuckets = {120, 200, 1600};
    return options;
}

/// A home folder with the synthetic legacy repository, the v3 English root and the lexicon.
void prepareHome() {
    static const bool done = [] {
        const fs::path home = daxel::bench::temporaryFolder("kokoro-bench-home");
        ::setenv("HOME", home.c_str(), 1);
        TorchScript::install();
        AppLogger::setMinimumLevel(AppLogger::Level::warning);
        ModelHub::setOfflineMode(true);
        const fs::path models = home / ".cache/tegloaudio/Models";
        SK::writeLegacyRepository(models / "kokoro-82m-coreml/ANE", benchOptions(), {"af_heart"});
        const auto pins = SK::writeV3AssetRoot(models, "en", benchOptions(), {"af_heart"});
        ZivuvoDuzV3Pins::install(ZivuvoDuzV3Pins{pins.assetRevision, pins.baseRevision, pins.englishManifestSha256,
                                                 pins.mandarinManifestSha256, pins.japaneseManifestSha256,
                                                 pins.englishVocabSha256});
        fs::create_directories(models / "kokoro");
        fs::copy_file(fs::path(KOKORO_BENCH_FIXTURES) / "us_lexicon_cache.json", models / "kokoro/us_lexicon_cache.json",
                      fs::copy_options::overwrite_existing);
        return true;
    }();
    (void)done;
}

/// Long English text giving about 200 s of synthetic audio (3 frames, 75 ms, per token).
std::string longText() {
    std::string text;
    for (int i = 0; i < 230; ++i) text += "hello there, ";
    return text;
}

void engine(benchmark::State& state, ZivuvoDuzVersion version) {
    prepareHome();
    ZivuvoDuzManager manager(ZivuvoDuzVariant::english, std::nullopt, std::nullopt, ZivuvoDuzComputeUnits::defaultUnits(),
                             nullptr, version);
    const std::string text = longText();
    manager.synthesizeDetailed("hello there.");  // loads the store and the phonemizer
    double audioSeconds = 0, wallMs = 0, stageMs = 0, frontMs = 0;
    for (auto _ : state) {
        const auto frontStart = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(manager.phonemes(text));
        frontMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - frontStart).count();
        const auto start = std::chrono::steady_clock::now();
        const auto result = manager.synthesizeDetailed(text);
        wallMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        stageMs += result.timings.totalMs() - result.timings.nativeSource;
        audioSeconds += result.durationSeconds();
    }
    // The native source is the engine's own work on the v3 path, so it stays in the engine's cost.
    state.counters["audio_s"] = audioSeconds / static_cast<double>(state.iterations());
    state.counters["engine_ms_per_audio_s"] = (wallMs - stageMs - frontMs) / audioSeconds;
    state.counters["floor_stage_ms_per_audio_s"] = stageMs / audioSeconds;
    state.counters["frontend_ms_per_audio_s"] = frontMs / audioSeconds;
}

void BM_KokoroLegacy200s(benchmark::State& state) { engine(state, ZivuvoDuzVersion::legacy); }
BENCHMARK(BM_KokoroLegacy200s)->Unit(benchmark::kMillisecond)->Iterations(3);
void BM_KokoroV3200s(benchmark::State& state) { engine(state, ZivuvoDuzVersion::v3); }
BENCHMARK(BM_KokoroV3200s)->Unit(benchmark::kMillisecond)->Iterations(3);

ZivuvoDuzV3NativeSource nativeSource() {
    return ZivuvoDuzV3NativeSource(ZivuvoDuzV3NativeSource::Parameters{SK::linearWeights(), SK::linearBias(), SK::realBasis(),
                                                                      SK::imagBasis()});
}

// Ten seconds of audio: 800 F0 frames, 240,000 samples.
constexpr int64_t benchFrames = 800;

void BM_NativeSourceWaveformAndSpectrum(benchmark::State& state) {
    const auto source = nativeSource();
    std::vector<float> f0(benchFrames);
    for (std::size_t j = 0; j < f0.size(); ++j) f0[j] = 120.0f + 80.0f * std::sin(static_cast<float>(j) * 0.01f);
    double waveformMs = 0, spectrumMs = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const auto wave = source.waveform(f0);
        const auto middle = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(source.spectrum(wave));
        waveformMs += std::chrono::duration<double, std::milli>(middle - start).count();
        spectrumMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - middle).count();
    }
    const double audioSeconds = static_cast<double>(benchFrames * 300) / 24000.0 * static_cast<double>(state.iterations());
    state.counters["ms_per_audio_s"] = (waveformMs + spectrumMs) / audioSeconds;
    state.counters["waveform_ms_per_audio_s"] = waveformMs / audioSeconds;
    state.counters["spectrum_ms_per_audio_s"] = spectrumMs / audioSeconds;
}
BENCHMARK(BM_NativeSourceWaveformAndSpectrum)->Unit(benchmark::kMillisecond);

void BM_BareSinf9N(benchmark::State& state) {
    const int64_t n = benchFrames * 300;
    std::vector<float> phase(static_cast<std::size_t>(n)), out(static_cast<std::size_t>(n));
    for (int64_t k = 0; k < n; ++k) phase[static_cast<std::size_t>(k)] = static_cast<float>(k) * 0.05236f;
    double totalMs = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (int h = 1; h <= 9; ++h)
            for (int64_t k = 0; k < n; ++k) out[static_cast<std::size_t>(k)] = std::sin(phase[static_cast<std::size_t>(k)] * static_cast<float>(h));
        benchmark::DoNotOptimize(out.data());
        totalMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["ms_per_audio_s"] = totalMs / (static_cast<double>(n) / 24000.0 * static_cast<double>(state.iterations()));
}
BENCHMARK(BM_BareSinf9N)->Unit(benchmark::kMillisecond);

constexpr std::size_t filterSamples = 1 << 20;

std::vector<float> noiseBuffer() {
    std::vector<float> samples(filterSamples);
    uint32_t state = 1;
    for (float& v : samples) {
        state = state * 1664525u + 1013904223u;
        v = static_cast<float>(state >> 8) / 16777216.0f - 0.5f;
    }
    return samples;
}

template <class Filter>
void filterBench(benchmark::State& state, Filter filter) {
    auto samples = noiseBuffer();
    for (auto _ : state) {
        filter(std::span<float>(samples));
        benchmark::DoNotOptimize(samples.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(filterSamples));
}

void BM_RemoveRumble(benchmark::State& state) {
    filterBench(state, [](std::span<float> s) { AudioPostProcessor::removeRumble(s, 24000, 80); });
}
BENCHMARK(BM_RemoveRumble);
void BM_DeEss(benchmark::State& state) {
    filterBench(state, [](std::span<float> s) { AudioPostProcessor::deEss(s, 24000, 6000, -3); });
}
BENCHMARK(BM_DeEss);
void BM_SmoothHighFrequencies(benchmark::State& state) {
    filterBench(state, [](std::span<float> s) { AudioPostProcessor::smoothHighFrequencies(s, 24000, 10000); });
}
BENCHMARK(BM_SmoothHighFrequencies);
void BM_PlainBufferCopy(benchmark::State& state) {
    const auto source = noiseBuffer();
    std::vector<float> copy(filterSamples);
    for (auto _ : state) {
        std::memcpy(copy.data(), source.data(), filterSamples * sizeof(float));
        benchmark::DoNotOptimize(copy.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(filterSamples));
}
BENCHMARK(BM_PlainBufferCopy);

}  // namespace

BENCHMARK_MAIN();
