// Long audio: ten minutes through scripted networks that do next to no work (the floor is the
// window decodes themselves) with pools of 1, 2 and 4, beside the driver's own steps measured
// alone (layout, merge, collapse, repair); the layout and the repair threshold over an hour of
// disk-backed audio beside one sequential read of the mapped file; merge and collapse over an
// hour of tokens.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

#include "TegloAudio/ASR/Parakeet/SlidingWindow/TDT/AsrManager.hpp"
#include "TegloAudio/ASR/Parakeet/SlidingWindow/TDT/ChunkProcessor.hpp"
#include "TegloAudioTests/Support/VoicedRunParakeet.hpp"

namespace {

using namespace teglo;

constexpr int64_t frame = 1280;

/// Words of 5 to 12 frames at varying levels, 2 to 4 frames apart, a 16-frame pause after every
/// seventh word.
std::vector<float> speechLike(int64_t seconds) {
    std::vector<float> samples(static_cast<size_t>(seconds * 16000), 0.0f);
    int64_t f = 3;
    for (int64_t word = 0; (f + 12) * frame < static_cast<int64_t>(samples.size()); ++word) {
        const int64_t length = 5 + word % 8;
        const float level = 0.05f + 0.01f * static_cast<float>(word % 11);
        for (int64_t i = f * frame; i < (f + length) * frame; ++i) samples[static_cast<size_t>(i)] = i % 2 ? -level : level;
        f += length + 2 + word % 3 + (word % 7 == 6 ? 16 : 0);
    }
    return samples;
}

const std::vector<float>& tenMinutes() {
    static const std::vector<float> samples = speechLike(600);
    return samples;
}

double now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

void BM_TenMinutesWithPool(benchmark::State& state) {
    testing::VoicedRunParakeet set;
    ASRConfig config = ASRConfig::defaultConfig();
    config.parallelChunkConcurrency = state.range(0);
    AsrManager manager(config, set.models());
    const auto source = std::make_shared<ArrayAudioSampleSource>(tenMinutes());
    for (auto _ : state) {
        ASRResult result = ChunkProcessor::over(source).process(manager, now(), {}, std::nullopt);
        benchmark::DoNotOptimize(result);
    }
    state.counters["x_real_time"] =
        benchmark::Counter(600.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TenMinutesWithPool)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

/// The window lists the driver would merge for ten minutes: each window's runs at global frames.
struct TenMinuteWindows {
    TenMinuteWindows() {
        const ChunkProcessor processor = ChunkProcessor::over(std::make_shared<ArrayAudioSampleSource>(tenMinutes()));
        const auto all = set.reference(tenMinutes());
        const auto starts = processor.silenceAlignedChunkStarts(239360, 207360, false);
        for (const auto& start : starts) {
            const int64_t first = start.start / frame;
            std::vector<WindowToken> window;
            for (const auto& token : all)
                if (token.timestamp > first && token.timestamp < first + 187) window.push_back(token);
            windows.push_back(std::move(window));
        }
        vocabulary = set.models().vocabulary;
    }
    testing::VoicedRunParakeet set;
    std::vector<std::vector<WindowToken>> windows;
    ChunkProcessor::Vocabulary vocabulary;
};

void BM_DriverStepsOfTenMinutes(benchmark::State& state) {
    static TenMinuteWindows fixture;
    const ChunkProcessor processor = ChunkProcessor::over(std::make_shared<ArrayAudioSampleSource>(tenMinutes()));
    const auto safe = ChunkProcessor::spliceSafeTokenIds(fixture.vocabulary);
    const auto variants = ChunkProcessor::caseVariantCanonicalIds(fixture.vocabulary);
    std::vector<WindowToken> merged = fixture.windows.front();
    for (size_t i = 1; i < fixture.windows.size(); ++i) merged = processor.mergeChunks(merged, fixture.windows[i], safe, variants);
    AsrManager manager(ASRConfig::defaultConfig(), fixture.set.models());
    for (auto _ : state) {
        switch (state.range(0)) {
            case 0:
                benchmark::DoNotOptimize(processor.speechEndSamples());
                benchmark::DoNotOptimize(processor.silenceAlignedChunkStarts(239360, 207360, false));
                break;
            case 1: {
                std::vector<WindowToken> folded = fixture.windows.front();
                for (size_t i = 1; i < fixture.windows.size(); ++i)
                    folded = processor.mergeChunks(folded, fixture.windows[i], safe, variants);
                benchmark::DoNotOptimize(folded);
                break;
            }
            case 2:
                benchmark::DoNotOptimize(processor.collapseSeamWordDuplicates(merged, fixture.vocabulary));
                break;
            case 3: {
                const float threshold = processor.adaptiveSpeechRmsThreshold();
                benchmark::DoNotOptimize(processor.repairSeamGaps(merged, manager, 2, 240000, 1.5, threshold, safe,
                                                                  fixture.vocabulary, std::nullopt));
                break;
            }
        }
    }
    const char* names[] = {"layout", "merge", "collapse", "repair"};
    state.SetLabel(names[state.range(0)]);
}
BENCHMARK(BM_DriverStepsOfTenMinutes)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

/// An hour of audio converted into a disk-backed source (a sine with a pause every 10 s).
struct HourOnDisk {
    HourOnDisk() {
        folder = std::filesystem::temp_directory_path() / ("long-audio-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        const std::string wav = (folder / "hour.wav").string();
        const std::string command = "sox -r 16000 -n -r 16000 -c 1 -b 16 '" + wav +
                                    "' synth 9 sine 220 vol 0.3 pad 0 1 repeat 359 >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0) std::abort();
        auto made = AudioSourceFactory().makeDiskBackedSource(wav, 16000);
        source = std::make_shared<DiskBackedAudioSampleSource>(std::move(made.source));
        std::filesystem::remove(wav);
    }
    ~HourOnDisk() {
        source->cleanup();
        std::filesystem::remove_all(folder);
    }
    std::filesystem::path folder;
    std::shared_ptr<DiskBackedAudioSampleSource> source;
};

HourOnDisk& hour() {
    static HourOnDisk value;
    return value;
}

void BM_HourOnDisk(benchmark::State& state) {
    HourOnDisk& disk = hour();
    const ChunkProcessor processor = ChunkProcessor::over(disk.source);
    std::vector<float> block(1 << 18);
    for (auto _ : state) {
        switch (state.range(0)) {
            case 0: {  // the floor: one sequential read of every sample
                float sum = 0;
                for (int offset = 0; offset < disk.source->sampleCount(); offset += static_cast<int>(block.size())) {
                    disk.source->copySamples(block.data(), offset, static_cast<int>(block.size()));
                    sum += block[0];
                }
                benchmark::DoNotOptimize(sum);
                break;
            }
            case 1:
                benchmark::DoNotOptimize(processor.silenceAlignedChunkStarts(239360, 207360, false));
                break;
            case 2:
                benchmark::DoNotOptimize(processor.adaptiveSpeechRmsThreshold());
                break;
        }
    }
    const char* names[] = {"sequential read", "silence-aligned starts", "repair threshold"};
    state.SetLabel(names[state.range(0)]);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * disk.source->sampleCount() * 4);
}
BENCHMARK(BM_HourOnDisk)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

/// An hour of tokens (one every four frames) cut into the windows of the driver's layout.
void BM_MergeAndCollapseOfAnHour(benchmark::State& state) {
    ChunkProcessor::Vocabulary vocabulary;
    for (int id = 0; id < 8192; ++id) vocabulary[id] = (id % 3 ? "\u2581w" : "\u2581W") + std::to_string(id / 3);
    std::vector<std::vector<WindowToken>> windows;
    const int64_t frames = 3600 * 1000 / 80;
    for (int64_t start = 0; start < frames; start += 162) {
        std::vector<WindowToken> window;
        for (int64_t f = start + (4 - start % 4) % 4; f < std::min(start + 187, frames); f += 4)
            window.push_back({f / 4 % 8192, f, 0.9f, 1});
        windows.push_back(std::move(window));
    }
    const ChunkProcessor processor;
    const auto safe = ChunkProcessor::spliceSafeTokenIds(vocabulary);
    const auto variants = ChunkProcessor::caseVariantCanonicalIds(vocabulary);
    std::vector<WindowToken> merged;
    for (auto _ : state) {
        merged = windows.front();
        for (size_t i = 1; i < windows.size(); ++i) merged = processor.mergeChunks(merged, windows[i], safe, variants);
        if (state.range(0) == 1) benchmark::DoNotOptimize(processor.collapseSeamWordDuplicates(merged, vocabulary));
    }
    state.SetLabel(state.range(0) ? "merge + collapse" : "merge");
    state.counters["tokens"] = static_cast<double>(merged.size());
}
BENCHMARK(BM_MergeAndCollapseOfAnHour)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
