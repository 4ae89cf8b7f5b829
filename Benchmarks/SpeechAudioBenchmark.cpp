// The speech toolkit's audio front end: a 10-minute 48 kHz stereo file turned into 16 kHz mono
// (beside a bare libsndfile read and one libsoxr pass over the same file), log-mel features of
// 15 s of audio (beside KissFFT alone over the same frames), and the copies out of a padded
// [1, 80, 100] model array and 240,000 samples of a disk-backed source (each beside memcpy of the same bytes).

#include <benchmark/benchmark.h>
#include <kiss_fft.h>
#include <sndfile.h>
#include <soxr.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "BenchmarkSupport.hpp"
#include "TegloAudio/Shared/ANEMemoryUtils.hpp"
#include "TegloAudio/Shared/AudioConverter.hpp"
#include "TegloAudio/Shared/AudioMelFeatures.hpp"
#include "TegloAudio/Shared/AudioSampleSource.hpp"
#include "TegloAudio/Shared/SystemInfo.hpp"

// Allocation counting for the feature benchmark.
static std::atomic<long long> gAllocations{0};
void* operator new(size_t n) {
    ++gAllocations;
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }

namespace {

constexpr double kSeconds = 600;

std::string tenMinuteFile() {
    static const std::string path = [] {
        const std::string p = (daxel::bench::temporaryFolder("teglo-audio-bench-") / "ten-minutes.wav").string();
        SF_INFO info{};
        info.samplerate = 48000;
        info.channels = 2;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        SNDFILE* f = sf_open(p.c_str(), SFM_WRITE, &info);
        std::vector<float> block(48000 * 2);
        for (int s = 0; s < int(kSeconds); ++s) {
            for (int i = 0; i < 48000; ++i) {
                const double t = s + i / 48000.0;
                block[size_t(i) * 2] = float(0.4 * std::sin(2 * M_PI * 220 * t) + 0.1 * std::sin(2 * M_PI * 3300 * t));
                block[size_t(i) * 2 + 1] = float(0.3 * std::sin(2 * M_PI * 440 * t));
            }
            sf_writef_float(f, block.data(), 48000);
        }
        sf_close(f);
        return p;
    }();
    return path;
}

void ResampleAudioFile(benchmark::State& state) {
    const std::string path = tenMinuteFile();
    teglo::AudioConverter converter;
    size_t samples = 0;
    for (auto _ : state) {
        auto out = converter.resampleAudioFile(path);
        samples = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["xRealTime"] = benchmark::Counter(kSeconds * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["samples"] = double(samples);
    state.counters["peakRSS_MB"] = double(teglo::SystemInfo::peakResidentMemoryBytes().value_or(0)) / 1048576.0;
}

void BareReadAndOneSoxrPass(benchmark::State& state) {
    const std::string path = tenMinuteFile();
    for (auto _ : state) {
        SF_INFO info{};
        SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
        std::vector<float> interleaved(size_t(info.frames) * 2);
        sf_readf_float(f, interleaved.data(), info.frames);
        sf_close(f);
        std::vector<float> mono(size_t(info.frames));
        for (size_t i = 0; i < mono.size(); ++i) mono[i] = 0.5f * (interleaved[2 * i] + interleaved[2 * i + 1]);
        std::vector<float>().swap(interleaved);
        std::vector<float> out(mono.size() / 3 + 64);
        size_t done = 0;
        const soxr_quality_spec_t q = soxr_quality_spec(SOXR_VHQ, 0);
        soxr_oneshot(48000, 16000, 1, mono.data(), mono.size(), nullptr, out.data(), out.size(), &done, nullptr, &q,
                     nullptr);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["xRealTime"] = benchmark::Counter(kSeconds * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["peakRSS_MB"] = double(teglo::SystemInfo::peakResidentMemoryBytes().value_or(0)) / 1048576.0;
}

std::vector<float> fifteenSeconds() {
    std::vector<float> s(240000);
    for (size_t i = 0; i < s.size(); ++i) s[i] = float(0.3 * std::sin(2 * M_PI * 440 * double(i) / 16000));
    return s;
}

void ComputeFlat(benchmark::State& state) {
    teglo::AudioMelSpectrogram mel;
    const auto audio = fifteenSeconds();
    mel.computeFlat(audio);
    long long allocations = 0;
    int frames = 0;
    for (auto _ : state) {
        const long long before = gAllocations.load();
        auto out = mel.computeFlat(audio);
        allocations = gAllocations.load() - before;
        frames = out.melLength;
        benchmark::DoNotOptimize(out.mel.data());
    }
    state.counters["frames"] = frames;
    state.counters["allocationsPerCall"] = double(allocations);
}

void KissFFTAloneOverTheSameFrames(benchmark::State& state) {
    const int frames = 1501, n = 512;
    kiss_fft_cfg cfg = kiss_fft_alloc(n, 0, nullptr, nullptr);
    std::vector<kiss_fft_cpx> in(n), out(n);
    const auto audio = fifteenSeconds();
    for (auto _ : state) {
        for (int t = 0; t < frames; ++t) {
            for (int i = 0; i < n; ++i) {
                const size_t at = size_t(t) * 160 + size_t(i);
                in[size_t(i)] = {at < audio.size() ? audio[at] : 0.0f, 0.0f};
            }
            kiss_fft(cfg, in.data(), out.data());
        }
        benchmark::DoNotOptimize(out.data());
    }
    kiss_fft_free(cfg);
}

void CopySamplesDiskBacked(benchmark::State& state) {
    const std::string raw = (daxel::bench::temporaryFolder("teglo-audio-bench-") / "samples.raw").string();
    {
        std::vector<float> samples(240000, 0.25f);
        FILE* f = std::fopen(raw.c_str(), "wb");
        std::fwrite(samples.data(), 4, samples.size(), f);
        std::fclose(f);
    }
    teglo::DiskBackedAudioSampleSource source(std::make_shared<const teglo::MappedBytes>(raw), raw);
    std::vector<float> destination(240000);
    for (auto _ : state) {
        source.copySamples(destination.data(), 0, 240000);
        benchmark::DoNotOptimize(destination.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * 240000 * 4);
}

void StrideAwareCopyOfAPaddedArray(benchmark::State& state) {
    auto padded = teglo::ANEMemoryUtils::createAlignedArray({1, 80, 100}, teglo::MLMultiArrayDataType::float32, true);
    auto dense = teglo::MLMultiArray::make({1, 80, 100}, teglo::MLMultiArrayDataType::float32);
    for (auto _ : state) {
        teglo::ANEMemoryUtils::strideAwareCopy(*padded, *dense);
        benchmark::DoNotOptimize(dense->dataPointer());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * 8000 * 4);
}

void MemcpyOfTheSameBytes(benchmark::State& state) {
    std::vector<float> from(size_t(state.range(0)), 0.25f), to(size_t(state.range(0)));
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size() * 4);
        benchmark::DoNotOptimize(to.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0) * 4);
}

}  // namespace

BENCHMARK(ResampleAudioFile)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BareReadAndOneSoxrPass)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(ComputeFlat)->Unit(benchmark::kMillisecond);
BENCHMARK(KissFFTAloneOverTheSameFrames)->Unit(benchmark::kMillisecond);
BENCHMARK(CopySamplesDiskBacked)->Unit(benchmark::kMicrosecond);
BENCHMARK(StrideAwareCopyOfAPaddedArray)->Unit(benchmark::kMicrosecond);
BENCHMARK(MemcpyOfTheSameBytes)->Arg(8000)->Arg(240000)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
