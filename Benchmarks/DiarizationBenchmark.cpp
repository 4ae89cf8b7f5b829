// The streaming diarizer's costs beside their references, all in one run:
// - one 10 s chunk through the whole pipeline with 200 known speakers (TorchScript stand-in
//   networks) beside the two networks' forward passes alone on the same chunk, so the
//   toolkit's own share (masks, validation, assignment, segments) is the difference;
// - SpeakerManager::assignSpeaker against 1,000 speakers beside one cblas_sgemv of the
//   1,000 × 256 embedding matrix by the query;
// - DiarizationDER::compute for one hour at 10 ms frames with 8 + 8 speakers;
// - HungarianAssignment::solve for n = 64.

#include <benchmark/benchmark.h>
#include <cblas.h>

#include <cmath>
#include <random>

#include "BenchmarkSupport.hpp"
#include "Support/TorchScriptDiarizer.hpp"
#include "TegloAudio/Diarizer/DiarizationDER.hpp"
#include "TegloAudio/Diarizer/DiarizerManager.hpp"
#include "TegloAudio/Diarizer/HungarianAssignment.hpp"
#include "TegloAudio/Shared/AppLogger.hpp"
#include "TegloPlatform/ModelRuntime/MLFeatureProvider.hpp"

namespace {

using namespace teglo;

std::vector<float> randomUnit(std::mt19937& random, size_t size = 256) {
    std::normal_distribution<float> value(0, 1);
    std::vector<float> v(size);
    float sum = 0;
    for (auto& x : v) sum += (x = value(random)) * x;
    for (auto& x : v) x /= std::sqrt(sum);
    return v;
}

// Three speakers in turns across one chunk, told apart by loudness as the stand-ins expect.
std::vector<float> threeSpeakerChunk() {
    std::vector<float> audio(160000, 0.0f);
    const struct { int64_t first, end; float level; } turns[] = {{0, 180, 0.1f}, {180, 380, 0.2f}, {380, 589, 0.3f}};
    for (const auto& turn : turns)
        for (int64_t i = turn.first * 270; i < turn.end * 270; ++i)
            audio[static_cast<size_t>(i)] = (i % 2 == 0) ? turn.level : -turn.level;
    return audio;
}

const DiarizerModels& standInModels() {
    static const DiarizerModels models =
        testing::loadTorchScriptDiarizer(daxel::bench::temporaryFolder("teglo-bench-diarizer-"));
    return models;
}

void BM_DiarizerChunkWith200KnownSpeakers(benchmark::State& state) {
    AppLogger::setMinimumLevel(AppLogger::Level::error);
    DiarizerConfig config;
    config.debugMode = true;
    DiarizerManager manager(config);
    manager.initialize(standInModels());
    std::mt19937 random(26);
    for (int i = 0; i < 200; ++i)
        manager.speakerManager.upsertSpeaker("known-" + std::to_string(i), std::nullopt, randomUnit(random), 10.0f, {}, 1,
                                             std::nullopt, std::nullopt, false);
    const auto chunk = threeSpeakerChunk();
    manager.performCompleteDiarization(chunk);  // the three voices join the database once
    double segmentation = 0, embedding = 0, assignment = 0;
    for (auto _ : state) {
        const auto result = manager.performCompleteDiarization(chunk);
        segmentation += result.timings->segmentationSeconds;
        embedding += result.timings->embeddingExtractionSeconds;
        assignment += result.timings->speakerClusteringSeconds;
        benchmark::DoNotOptimize(result.segments.data());
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["segmentation_ms"] = segmentation / n * 1e3;
    state.counters["embedding_ms"] = embedding / n * 1e3;
    state.counters["assignment_ms"] = assignment / n * 1e3;
    state.counters["speakers"] = static_cast<double>(manager.speakerManager.speakerCount());
}
BENCHMARK(BM_DiarizerChunkWith200KnownSpeakers)->Unit(benchmark::kMillisecond);

// The reference: the segmentation pass and the three embedding passes the chunk needs.
void BM_DiarizerChunkForwardPassesOnly(benchmark::State& state) {
    const auto& models = standInModels();
    const auto chunk = threeSpeakerChunk();
    auto audio = MLMultiArray::make({1, 1, 160000}, MLMultiArrayDataType::float32);
    std::copy(chunk.begin(), chunk.end(), static_cast<float*>(audio->dataPointer()));
    auto waveform = MLMultiArray::make({3, 160000}, MLMultiArrayDataType::float32);
    for (int row = 0; row < 3; ++row)
        std::copy(chunk.begin(), chunk.end(), static_cast<float*>(waveform->dataPointer()) + row * 160000);
    auto mask = MLMultiArray::make({3, testing::kTorchDiarizerFrames}, MLMultiArrayDataType::float32);
    for (int64_t f = 0; f < 180; ++f) (*mask)[f] = 1.0;
    const MLDictionaryFeatureProvider segmentationInput(MLArrayMap{{"audio", audio}});
    const MLDictionaryFeatureProvider embeddingInput(MLArrayMap{{"waveform", waveform}, {"mask", mask}});
    for (auto _ : state) {
        benchmark::DoNotOptimize(models.segmentationModel->prediction(segmentationInput));
        for (int slot = 0; slot < 3; ++slot) benchmark::DoNotOptimize(models.embeddingModel->prediction(embeddingInput));
    }
}
BENCHMARK(BM_DiarizerChunkForwardPassesOnly)->Unit(benchmark::kMillisecond);

void BM_AssignSpeakerAgainst1000(benchmark::State& state) {
    AppLogger::setMinimumLevel(AppLogger::Level::error);
    SpeakerManager manager(0.84f, 0.56f, 1.0f, 2.0f);
    std::mt19937 random(7);
    for (int i = 0; i < 1000; ++i)
        manager.upsertSpeaker(std::to_string(i + 1), std::nullopt, randomUnit(random), 5.0f, {}, 1, std::nullopt,
                              std::nullopt, false);
    const auto query = randomUnit(random);
    for (auto _ : state) benchmark::DoNotOptimize(manager.assignSpeaker(query, 0.5f));
}
BENCHMARK(BM_AssignSpeakerAgainst1000)->Unit(benchmark::kMicrosecond);

void BM_ReferenceSgemv1000x256(benchmark::State& state) {
    std::mt19937 random(7);
    std::vector<float> matrix;
    for (int i = 0; i < 1000; ++i) {
        const auto row = randomUnit(random);
        matrix.insert(matrix.end(), row.begin(), row.end());
    }
    const auto query = randomUnit(random);
    std::vector<float> out(1000);
    for (auto _ : state) {
        cblas_sgemv(CblasRowMajor, CblasNoTrans, 1000, 256, 1.0f, matrix.data(), 256, query.data(), 1, 0.0f, out.data(), 1);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_ReferenceSgemv1000x256)->Unit(benchmark::kMicrosecond);

// One hour of turns: 8 reference speakers, a hypothesis that shifts and relabels them.
void BM_DERCompute1Hour8Plus8(benchmark::State& state) {
    std::mt19937 random(3);
    std::uniform_real_distribution<double> length(1.0, 12.0);
    std::uniform_int_distribution<int> speaker(0, 7);
    std::vector<DERSpeakerSegment> ref, hyp;
    for (double t = 0; t < 3600;) {
        const double end = std::min(3600.0, t + length(random));
        const int s = speaker(random);
        ref.push_back({"ref" + std::to_string(s), t, end});
        hyp.push_back({"hyp" + std::to_string((s + 3) % 8), t + 0.2, end + 0.1});
        t = end;
    }
    const double before = daxel::bench::statusMegabytes("VmHWM");
    for (auto _ : state) benchmark::DoNotOptimize(DiarizationDER::compute(ref, hyp, 0.01, 0.25));
    state.counters["turns"] = static_cast<double>(ref.size());
    // The process's peak before and after; run this benchmark alone for a clean figure.
    state.counters["peak_before_MB"] = before;
    state.counters["peak_after_MB"] = daxel::bench::statusMegabytes("VmHWM");
}
BENCHMARK(BM_DERCompute1Hour8Plus8)->Unit(benchmark::kMillisecond);

void BM_HungarianSolve64(benchmark::State& state) {
    std::mt19937 random(64);
    std::uniform_int_distribution<int64_t> value(0, 100000);
    std::vector<int64_t> cost(64 * 64);
    for (auto& c : cost) c = value(random);
    for (auto _ : state) benchmark::DoNotOptimize(HungarianAssignment::solve(cost, 64));
}
BENCHMARK(BM_HungarianSolve64)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
