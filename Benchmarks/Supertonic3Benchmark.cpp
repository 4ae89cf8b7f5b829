// Supertonic-3's host-side work: a whole synthesis at 8 denoising steps over the test support's
// scripted models (which do almost nothing), dynamic and bucketed, beside the time the models
// spend predicting (host cost per second of audio); the same over the tiny TorchScript networks
// beside the same predictions made directly; and chunking and encoding of text per kilobyte
// beside a plain scan of the same bytes.

#include <benchmark/benchmark.h>

#include <chrono>

#include "BenchmarkSupport.hpp"
#include "TegloAudio/TTS/Supertonic3/Pipeline/Preprocess/Supertonic3TextChunker.hpp"
#include "TegloAudio/TTS/Supertonic3/Pipeline/Preprocess/Supertonic3UnicodeProcessor.hpp"
#include "TegloAudio/TTS/Supertonic3/Supertonic3Manager.hpp"
#include "Support/TorchScriptSupertonic3.hpp"
#include "TegloAudio/TTS/Supertonic3/Pipeline/Synthesize/Supertonic3MultiArray.hpp"
#include "TegloAudioTests/TTS/Supertonic3/SyntheticSupertonic3.hpp"

namespace {

using namespace teglo;

// Two paragraphs of ordinary prose, 1,024 bytes when repeated to length.
std::string prose(std::size_t bytes) {
    const std::string paragraph =
        "The meeting moved to Thursday, after lunch. Dr. Smith will bring the notes, the slides and the budget; "
        "everyone else should read the summary first.\n\n";
    std::string text;
    while (text.size() < bytes) text += paragraph;
    text.resize(bytes);
    return text;
}

void synthesizeHostCost(benchmark::State& state, const Supertonic3VectorEstimator& option) {
    testing::SyntheticSupertonic3 set;
    const auto root = daxel::bench::temporaryFolder("supertonic3-bench-");
    set.writeRepository(root / "supertonic-3", {"M1"});
    Supertonic3Manager manager(root, MLComputeUnits::cpuOnly, option);
    manager.initialize();
    const auto style = Supertonic3VoiceStyle::load(root / "supertonic-3/voice_styles/M1.json");
    // Two chunks of 1.9 s each with the scripted durations.
    const std::string text = "The meeting moved to Thursday, after lunch.\n\nDr. Smith will bring the notes.";
    double audio = 0, total = 0;
    const double forwardBefore = set.forwardSeconds();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const auto result = manager.synthesize(text, "en", style, 8);
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        audio += static_cast<double>(result.samples.size()) / 44100.0;
    }
    const double forward = set.forwardSeconds() - forwardBefore;
    state.counters["audio_s"] = audio / static_cast<double>(state.iterations());
    state.counters["forward_s"] = forward / static_cast<double>(state.iterations());
    state.counters["host_s_per_audio_s"] = (total - forward) / audio;
}

void BM_SynthesizeHostCostDynamic(benchmark::State& state) {
    synthesizeHostCost(state, Supertonic3VectorEstimator::dynamic(Supertonic3Quantization::int8));
}
BENCHMARK(BM_SynthesizeHostCostDynamic)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_SynthesizeHostCostBucketed(benchmark::State& state) {
    synthesizeHostCost(state, Supertonic3VectorEstimator::aneBucketed(Supertonic3Quantization::int4));
}
BENCHMARK(BM_SynthesizeHostCostBucketed)->Unit(benchmark::kMillisecond)->Iterations(20);

// One chunk over the TorchScript networks, and the floor: the four models' own predictions on
// inputs of the same shapes (one duration, one encoding, 8 steps, one vocoding).
void BM_TorchScriptChunkDynamic(benchmark::State& state) {
    TorchScript::install();
    const auto root = daxel::bench::temporaryFolder("supertonic3-torch-bench-");
    testing::TorchScriptSupertonic3::writeRepository(root / "supertonic-3");
    Supertonic3Manager manager(root, MLComputeUnits::cpuOnly, Supertonic3VectorEstimator::dynamic(Supertonic3Quantization::int8));
    manager.initialize();
    const auto style = Supertonic3VoiceStyle::load(root / "supertonic-3/voice_styles/M1.json");
    double audio = 0;
    for (auto _ : state) audio += static_cast<double>(manager.synthesize("Hello world", "en", style, 8, 1.0f).samples.size()) / 44100.0;
    state.counters["audio_s"] = audio / static_cast<double>(state.iterations());
}
BENCHMARK(BM_TorchScriptChunkDynamic)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_TorchScriptModelsAloneDynamic(benchmark::State& state) {
    TorchScript::install();
    const auto root = daxel::bench::temporaryFolder("supertonic3-torch-floor-") / "supertonic-3";
    testing::TorchScriptSupertonic3::writeRepository(root);
    namespace N = ModelNames::Supertonic3;
    const auto duration = MLModel::load(root / N::durationPredictorFile);
    const auto encoder = MLModel::load(root / N::textEncoderFile);
    const auto estimator = MLModel::load(root / N::vectorEstimatorFile(std::string("int8"), std::nullopt));
    const auto vocoder = MLModel::load(root / N::vocoderFile);
    using M = MLMultiArrayDataType;
    // «Hello world» is 21 positions: 2.1 s, 31 frames.
    const int64_t frames = 31;
    const auto ids = MLMultiArray::make({1, 128}, M::int32);
    const auto mask = MLMultiArray::make({1, 1, 128}, M::float32);
    for (int i = 0; i < 21; ++i) (*mask)[i] = 1.0;
    const auto styleTtl = MLMultiArray::make({1, 50, 256}, M::float32);
    const auto styleDp = MLMultiArray::make({1, 8, 16}, M::float32);
    const auto latent = MLMultiArray::make({1, 144, frames}, M::float32);
    const auto latentMask = MLMultiArray::make({1, 1, frames}, M::float32);
    const auto step = MLMultiArray::make({1}, M::float32);
    const auto total = Supertonic3MultiArray::makeFloat32({8.0f}, {1});
    for (auto _ : state) {
        duration->prediction(MLDictionaryFeatureProvider(MLArrayMap{{"text_ids", ids}, {"text_mask", mask}, {"style_dp", styleDp}}));
        const auto emb = encoder->prediction(
            MLDictionaryFeatureProvider(MLArrayMap{{"text_ids", ids}, {"text_mask", mask}, {"style_ttl", styleTtl}}))->multiArray("text_emb");
        auto x = latent;
        for (int s = 0; s < 8; ++s)
            x = estimator
                    ->prediction(MLDictionaryFeatureProvider(MLArrayMap{{"noisy_latent", x}, {"text_emb", emb}, {"style_ttl", styleTtl},
                                                              {"latent_mask", latentMask}, {"text_mask", mask},
                                                              {"current_step", step}, {"total_step", total}}))
                    ->multiArray("denoised_latent");
        benchmark::DoNotOptimize(vocoder->prediction(MLDictionaryFeatureProvider(MLArrayMap{{"latent", x}})));
    }
}
BENCHMARK(BM_TorchScriptModelsAloneDynamic)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_ChunkAndEncodePerKB(benchmark::State& state) {
    const std::string text = prose(1024);
    Supertonic3UnicodeProcessor processor;
    for (int v = 0; v <= 'z'; ++v) processor.indexer.push_back(1000 + v);
    for (auto _ : state) {
        for (const auto& chunk : Supertonic3TextChunker::chunk(text, 70))
            benchmark::DoNotOptimize(processor.encode({chunk}, {"en"}));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 1024);
}
BENCHMARK(BM_ChunkAndEncodePerKB)->Unit(benchmark::kMicrosecond);

void BM_ChunkOnlyPerKB(benchmark::State& state) {
    const std::string text = prose(1024);
    for (auto _ : state) benchmark::DoNotOptimize(Supertonic3TextChunker::chunk(text, 70));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 1024);
}
BENCHMARK(BM_ChunkOnlyPerKB)->Unit(benchmark::kMicrosecond);

// The floor: one pass over the bytes counting the spaces.
void BM_PlainByteScanPerKB(benchmark::State& state) {
    const std::string text = prose(1024);
    for (auto _ : state) {
        std::size_t spaces = 0;
        for (char c : text) spaces += c == ' ';
        benchmark::DoNotOptimize(spaces);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 1024);
}
BENCHMARK(BM_PlainByteScanPerKB)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
