// NeuTTS-2E's host-side work beside its floors: one top-k draw (k 50) over a full row of the
// synthetic set's 65,836 logits beside a bare softmax of the same row, the byte-level BPE encode
// of one kilobyte of English text, and a whole synthesis over the synthetic model set beside the
// time its models spend predicting (host cost per second of audio).

#include <benchmark/benchmark.h>

#include <chrono>
#include <random>

#include "BenchmarkSupport.hpp"
#include "Support/SyntheticNeuTts.hpp"
#include "TegloAudio/TTS/NeuTts/NeuTtsConstants.hpp"
#include "TegloAudio/TTS/NeuTts/NeuTtsSynthesizer.hpp"
#include "TegloAudio/TTS/Shared/TokenSampler.hpp"

namespace {

using namespace teglo;
using testing::SyntheticNeuTts;

std::vector<float> randomLogits() { return daxel::bench::normalLogits(static_cast<std::size_t>(SyntheticNeuTts::vocabulary)); }

void BM_SampleTopK50(benchmark::State& state) {
    const auto logits = randomLogits();
    SplitMix64 rng(1);
    for (auto _ : state)
        benchmark::DoNotOptimize(NeuTtsSynthesizer::sampleTopK(logits, NeuTtsConstants::topK, NeuTtsConstants::temperature,
                                                               SyntheticNeuTts::endToken, rng));
}
BENCHMARK(BM_SampleTopK50);

void BM_BareSoftmaxOfTheSameRow(benchmark::State& state) {
    const auto logits = randomLogits();
    std::vector<float> probabilities(logits.size());
    for (auto _ : state) {
        TokenSampler::softmax(logits, probabilities);
        benchmark::DoNotOptimize(probabilities.data());
    }
}
BENCHMARK(BM_BareSoftmaxOfTheSameRow);

std::string kilobyteOfText() {
    const std::string sentence = "The quick brown fox, who'd jumped 3 fences, says \"hello world\" to everyone it meets. ";
    std::string text;
    while (text.size() + sentence.size() <= 1024) text += sentence;
    return text;
}

void BM_EncodePerKB(benchmark::State& state) {
    const auto tokenizer = NeuTtsBpeTokenizer::fromJSON(SyntheticNeuTts::tokenizerJSON());
    const auto text = kilobyteOfText();
    for (auto _ : state) benchmark::DoNotOptimize(tokenizer.encode(text));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
    state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_EncodePerKB)->Unit(benchmark::kMicrosecond);

void BM_SynthesizeHostCost(benchmark::State& state) {
    SyntheticNeuTts set;
    const auto root = daxel::bench::temporaryFolder("neutts-bench-");
    set.writeRepository(root / "neutts-2e");
    const NeuTtsSynthesizer synthesizer(NeuTtsModels::load(root));
    // Sixty codes and the end token: 1.2 s of audio.
    daxel::bench::reportHostCostPerAudioSecond(
        state,
        [&] {
            return synthesizer.synthesize("Hello world", "emily", "neutral", NeuTtsConstants::temperature, NeuTtsConstants::topK, 11);
        },
        [&] { return set.forwardSeconds(); });
}
BENCHMARK(BM_SynthesizeHostCost)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
