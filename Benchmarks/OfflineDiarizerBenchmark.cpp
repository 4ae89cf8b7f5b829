// The whole-file diarizer over one hour of audio with the TorchScript stand-in networks of the
// tests, all in one run:
// - process(file) of a generated 16 kHz WAV of three speakers: the wall time, the stages' summed
//   time, the networks' summed forward time (segmentation batches, filter bank, embedding and
//   PLDA calls, as the stages log them) and the toolkit's share of the stages (windowing, pooling,
//   masks, conversions, the stream hand-over, clustering and reconstruction), with the extra
//   peak resident memory while the samples stay in the memory-mapped sample file, and its
//   anonymous and file-backed (mapped samples) parts sampled apart;
// - the segmentation stage's batch preparation of 32 windows (the pooled array filled from the
//   sample source), as the stage logs it.

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <fstream>
#include <optional>
#include <thread>

#include "BenchmarkSupport.hpp"
#include "MachTaskSelfWrapper/MachTaskSelfWrapper.hpp"
#include "Support/TorchScriptDiarizer.hpp"
#include "TegloAudioTests/Support/TestAudio.hpp"
#include "TegloAudio/Diarizer/Offline/Core/OfflineDiarizerManager.hpp"
#include "TegloAudio/Diarizer/Offline/Segmentation/OfflineSegmentationProcessor.hpp"
#include "TegloAudio/Shared/AppLogger.hpp"
#include "TegloPlatform/Host/HostFacts.hpp"
#include "TegloPlatform/Log/InMemoryLogSystem.hpp"

namespace {

using namespace teglo;
namespace fs = std::filesystem;

constexpr int64_t kRate = 16000;

// Speaker A, B or C (amplitude 0.1, 0.2, 0.3) for the sample at `i`: turns of 5 to 9 s in a
// repeating order, each followed by half a second of silence.
float sampleAt(int64_t i) {
    static const struct { float level; int64_t seconds; } turns[] = {{0.1f, 7}, {0.2f, 5}, {0.3f, 9}, {0.2f, 6}, {0.1f, 8}, {0.3f, 5}};
    int64_t cycle = 0;
    for (const auto& t : turns) cycle += (t.seconds * 2 + 1) * kRate / 2;
    int64_t at = i % cycle;
    for (const auto& t : turns) {
        const int64_t speech = t.seconds * kRate, span = speech + kRate / 2;
        if (at < span) return at < speech ? ((i % 2 == 0) ? t.level : -t.level) : 0.0f;
        at -= span;
    }
    return 0.0f;
}

// A mono 16-bit WAV file written a second at a time.
void writeRecording(const fs::path& path, int64_t seconds) {
    std::ofstream out(path, std::ios::binary);
    testing::writePcm16WavHeader(out, seconds * kRate, kRate);
    std::vector<int16_t> second(static_cast<size_t>(kRate));
    for (int64_t s = 0; s < seconds; ++s) {
        for (int64_t k = 0; k < kRate; ++k)
            second[static_cast<size_t>(k)] = static_cast<int16_t>(std::lround(sampleAt(s * kRate + k) * 32767.0f));
        out.write(reinterpret_cast<const char*>(second.data()), static_cast<std::streamsize>(second.size() * 2));
    }
}

// The four stand-ins and a psi vector in a local models folder, loaded once.
const OfflineDiarizerModels& standInModels() {
    static const OfflineDiarizerModels models = [] {
        TorchScript::install();
        const auto base = daxel::bench::temporaryFolder("teglo-bench-offline-diarizer-");
        testing::writeTorchScriptOfflineDiarizerBundles(base);
        OfflineDiarizerModels m;
        for (auto [slot, name] : {std::pair{&m.segmentationModel, "Segmentation.mlmodelc"}, {&m.fbankModel, "FBank.mlmodelc"},
                                  {&m.embeddingModel, "Embedding.mlmodelc"}, {&m.pldaRhoModel, "PldaRho.mlmodelc"}})
            *slot = MLModel::load(base / name);
        m.pldaPsi = std::vector<double>(128, 0.01);
        return m;
    }();
    return models;
}

// The number after `key` in the one logged line that holds it (milliseconds), 0 when absent.
double loggedMilliseconds(const InMemoryLogSystem& log, const std::string& line, const std::string& key) {
    for (const auto& message : log.messagesContaining(line)) {
        const auto at = message.find(key);
        if (at != std::string::npos) return std::stod(message.substr(at + key.size()));
    }
    return 0;
}

struct CapturedLog {
    CapturedLog() : log(std::make_shared<InMemoryLogSystem>()) {
        AppLogger::setMinimumLevel(AppLogger::Level::debug);
        AppLogger::setMirrorsToConsole(false);
        LogSystem::setCurrent(log);
    }
    ~CapturedLog() { LogSystem::setCurrent(nullptr); }
    std::shared_ptr<InMemoryLogSystem> log;
};

double megabytes(uint64_t bytes) { return static_cast<double>(bytes) / (1024.0 * 1024.0); }
void resetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }
ResidentMemory resident() { return HostFacts::system()->residentMemory(get_current_task_port()).value_or(ResidentMemory{}); }

// The largest anonymous and file-backed resident sizes above the starting ones while it lives,
// sampled every 20 ms: the mapped sample file's pages count as file-backed.
class ResidentSampler {
public:
    ResidentSampler()
        : anonBase_(daxel::bench::statusMegabytes("RssAnon")), fileBase_(daxel::bench::statusMegabytes("RssFile")),
          thread_([this](std::stop_token stop) {
              while (!stop.stop_requested()) {
                  anon_ = std::max(anon_.load(), daxel::bench::statusMegabytes("RssAnon") - anonBase_);
                  file_ = std::max(file_.load(), daxel::bench::statusMegabytes("RssFile") - fileBase_);
                  std::this_thread::sleep_for(std::chrono::milliseconds(20));
              }
          }) {}
    double anonymousPeak() const { return anon_; }
    double filePeak() const { return file_; }

private:
    double anonBase_, fileBase_;
    std::atomic<double> anon_{0}, file_{0};
    std::jthread thread_;
};

void BM_OfflineDiarizationOneHour(benchmark::State& state) {
    const auto& models = standInModels();
    const auto folder = daxel::bench::temporaryFolder("teglo-bench-offline-hour-");
    const auto wav = folder / "hour.wav";
    writeRecording(wav, 3600);
    double forward = 0, stages = 0, wall = 0, extraPeak = 0, anonymousPeak = 0, filePeak = 0;
    size_t segments = 0, speakers = 0;
    for (auto _ : state) {
        const CapturedLog captured;
        OfflineDiarizerManager manager;
        manager.initialize(models);
        resetPeak();
        const auto before = resident().currentBytes;
        const auto started = std::chrono::steady_clock::now();
        std::optional<ResidentSampler> sampler(std::in_place);
        const auto result = manager.process(wav);
        wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        anonymousPeak = sampler->anonymousPeak();
        filePeak = sampler->filePeak();
        sampler.reset();
        const auto after = resident().peakBytes;
        extraPeak = std::max(extraPeak, megabytes(after > before ? after - before : 0));
        const auto& log = *captured.log;
        forward = (loggedMilliseconds(log, "Segmentation timings:", "predictionTotal=") +
                   loggedMilliseconds(log, "Embedding timings:", "fbankTotal=") +
                   loggedMilliseconds(log, "Embedding timings:", "embeddingTotal=") +
                   loggedMilliseconds(log, "Embedding timings:", "pldaTotal=")) / 1e3;
        const auto& t = *result.timings;
        stages = t.audioLoadingSeconds + t.segmentationSeconds + t.embeddingExtractionSeconds + t.speakerClusteringSeconds +
                 t.postProcessingSeconds;
        segments = result.segments.size();
        speakers = result.speakerDatabase ? result.speakerDatabase->size() : 0;
    }
    fs::remove_all(folder);
    state.counters["wall_s"] = wall;
    state.counters["stages_s"] = stages;
    state.counters["forward_s"] = forward;
    state.counters["toolkit_s"] = stages - forward;
    state.counters["toolkit_share_pct"] = stages > 0 ? 100.0 * (stages - forward) / stages : 0;
    state.counters["extra_peak_MB"] = extraPeak;
    state.counters["anon_peak_MB"] = anonymousPeak;
    state.counters["file_peak_MB"] = filePeak;
    state.counters["segments"] = static_cast<double>(segments);
    state.counters["speakers"] = static_cast<double>(speakers);
}
BENCHMARK(BM_OfflineDiarizationOneHour)->Unit(benchmark::kSecond)->Iterations(1);

// 32 windows of 10 s every 2 s: one batch.
void BM_SegmentationBatchOf32Preparation(benchmark::State& state) {
    const auto& models = standInModels();
    std::vector<float> audio(static_cast<size_t>(32 * 2 * kRate));
    for (size_t i = 0; i < audio.size(); ++i) audio[i] = sampleAt(static_cast<int64_t>(i));
    const ArrayAudioSampleSource source(audio);
    const auto config = OfflineDiarizerConfig::defaultConfig();
    const OfflineSegmentationProcessor processor;
    double prepare = 0;
    for (auto _ : state) {
        const CapturedLog captured;
        const auto output = processor.process(source, *models.segmentationModel, config);
        benchmark::DoNotOptimize(output.numChunks);
        prepare += loggedMilliseconds(*captured.log, "Segmentation timings:", "prepareTotal=");
        state.counters["windows"] = static_cast<double>(output.numChunks);
    }
    state.counters["batch_prepare_ms"] = prepare / static_cast<double>(state.iterations());
}
BENCHMARK(BM_SegmentationBatchOf32Preparation)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
