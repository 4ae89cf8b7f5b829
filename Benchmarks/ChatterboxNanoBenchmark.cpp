// Chatterbox Nano's host-side work beside its floors: one sampling step on 6563 logits with the
// reference settings (temperature 0.8, top-k 1000, top-p 0.95, penalty 1.2 over 200 tokens) and
// with either filter off
// beside a bare softmax of the same row, the tokenizer's byte-level BPE encode of one kilobyte of
// English text, and the vocoder stage at both capacities (its Gaussian noise, 4.32 or 8.64
// million values, over a vocoder that costs nothing) beside a plain SplitMix64 loop of as many
// draws; and a whole synthesis at either capacity over the test support's synthetic model set
// beside its models' own time (host cost per second of audio).

#include <benchmark/benchmark.h>

#include <fstream>
#include <random>

#include "BenchmarkSupport.hpp"
#include "Support/ModelBundles.hpp"
#include "Support/SyntheticChatterboxNano.hpp"
#include "DaxelCore/Support/Text.hpp"
#include "TegloAudio/TTS/Chatterbox/Pipeline/ChatterboxFlowStages.hpp"
#include "TegloAudio/TTS/ChatterboxNano/ChatterboxNanoConstants.hpp"
#include "TegloAudio/TTS/ChatterboxNano/ChatterboxNanoSampling.hpp"
#include "TegloAudio/TTS/ChatterboxNano/ChatterboxNanoSynthesizer.hpp"
#include "TegloAudio/TTS/ChatterboxNano/ChatterboxNanoTokenizer.hpp"
#include "TegloAudio/TTS/Shared/SpeechTokenModelContracts.hpp"
#include "TegloAudio/TTS/Shared/TokenSampler.hpp"

namespace {

using namespace teglo;
namespace C = ChatterboxNanoConstants;

std::vector<float> randomLogits() { return daxel::bench::normalLogits(static_cast<std::size_t>(C::outputVocabSize)); }

void BM_SampleStep(benchmark::State& state) {
    const int64_t k = state.range(0);
    const float p = static_cast<float>(state.range(1)) / 100;
    const auto logits = randomLogits();
    std::vector<int32_t> generated{C::startSpeechToken};
    for (int i = 0; i < 200; ++i) generated.push_back(i * 31 % 6561);
    SplitMix64 rng(1);
    std::vector<float> working;
    for (auto _ : state) {
        // The sampler rewrites its row: each step starts from a fresh copy, made outside the timing.
        state.PauseTiming();
        working = logits;
        state.ResumeTiming();
        benchmark::DoNotOptimize(
            ChatterboxNanoSampling::sample(working, generated, C::temperature, k, p, C::repetitionPenalty, rng));
    }
}
// Arguments: top-k, then top-p in hundredths; the first pair is the reference setting, the
// others show what each filter costs.
BENCHMARK(BM_SampleStep)->ArgNames({"topK", "topP%"})->Args({1000, 95})->Args({0, 100})->Args({1000, 100})->Args({0, 95});

void BM_BareSoftmax(benchmark::State& state) {
    const auto logits = randomLogits();
    std::vector<float> probabilities(logits.size());
    for (auto _ : state) {
        TokenSampler::softmax(logits, probabilities);
        benchmark::DoNotOptimize(probabilities.data());
    }
}
BENCHMARK(BM_BareSoftmax);

/// A vocabulary of the 256 byte symbols and the merges that build the words of the text.
ChatterboxNanoTokenizer tokenizer() {
    const auto folder = daxel::bench::temporaryFolder("nano-bench-");
    const auto& bytes = ByteLevelBpe::bytesToUnicode();
    const auto quoted = [](const std::string& symbol) {
        std::string out = "\"";
        for (const char32_t c : daxel::Text::codePoints(symbol)) {
            char unit[8];
            std::snprintf(unit, sizeof unit, "\\u%04X", static_cast<unsigned>(c));
            out += unit;
        }
        return out + "\"";
    };
    std::string vocab = "{";
    for (std::size_t b = 0; b < bytes.size(); ++b) vocab += (b ? ", " : "") + quoted(bytes[b]) + ": " + std::to_string(b);
    std::string merges = "#version: 0.2\n";
    int id = 256;
    for (const std::string word : {"the", "quick", "brown", "fox", "jumps", "over", "lazy", "dog"}) {
        std::string left = "\u0120" + word.substr(0, 1);
        merges += "\u0120 " + word.substr(0, 1) + "\n";
        vocab += ", " + quoted(left) + ": " + std::to_string(id++);
        for (std::size_t i = 1; i < word.size(); ++i) {
            merges += left + " " + word.substr(i, 1) + "\n";
            left += word.substr(i, 1);
            vocab += ", " + quoted(left) + ": " + std::to_string(id++);
        }
    }
    std::ofstream(folder / "vocab.json") << vocab << "}";
    std::ofstream(folder / "merges.txt") << merges;
    std::ofstream(folder / "added_tokens.json") << R"({"[laugh]": 9000, "[sigh]": 9001})";
    return ChatterboxNanoTokenizer(folder / "vocab.json", folder / "merges.txt", folder / "added_tokens.json");
}

void BM_EncodePerKB(benchmark::State& state) {
    const auto nano = tokenizer();
    const std::string sentence = "The quick brown fox jumps over the lazy dog, [laugh] and the dog sleeps on. ";
    std::string text;
    while (text.size() + sentence.size() <= 1024) text += sentence;
    for (auto _ : state) benchmark::DoNotOptimize(nano.encode(text));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
    state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_EncodePerKB)->Unit(benchmark::kMicrosecond);

ChatterboxNanoOutputCapacity capacityOf(const benchmark::State& state) {
    return state.range(0) ? ChatterboxNanoOutputCapacity::extended : ChatterboxNanoOutputCapacity::standard;
}

void BM_VocoderStage(benchmark::State& state) {
    const auto capacity = capacityOf(state);
    const int64_t m = melFrameBucket(capacity);
    const auto vocoder = testing::functionModel(SpeechTokenModelContracts::nanoVocoder(m, MLMultiArrayDataType::float32),
                                                [](const MLArrayMap&) {
                                                    return MLArrayMap{{"audio", MLMultiArray::make({1, 960}, MLMultiArrayDataType::float32)}};
                                                });
    ChatterboxTables::Voice voice;
    voice.promptTokens = {1, 2};
    const auto mel = MLMultiArray::make({1, 80, m}, MLMultiArrayDataType::float32);
    SplitMix64 rng(2);
    PredictionIsolation isolation(nullptr);
    for (auto _ : state)
        benchmark::DoNotOptimize(ChatterboxFlowStages::runVocoder(*vocoder, voice, *mel, 200, {flowTokenBucket(capacity), m}, rng,
                                                                  isolation));
}
BENCHMARK(BM_VocoderStage)->ArgName("extended")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_PlainSplitMix64(benchmark::State& state) {
    const int64_t draws = 2 * C::hiftHarmonics * vocoderSampleWindow(capacityOf(state));
    SplitMix64 rng(2);
    for (auto _ : state) {
        uint64_t sum = 0;
        for (int64_t i = 0; i < draws; ++i) sum += rng.next();
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_PlainSplitMix64)->ArgName("extended")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_SynthesizeHostCost(benchmark::State& state) {
    const auto capacity = state.range(0) ? ChatterboxNanoOutputCapacity::extended : ChatterboxNanoOutputCapacity::standard;
    testing::SyntheticChatterboxNano set;
    const auto root = daxel::bench::temporaryFolder("chatterbox-nano-bench-");
    set.writeRepository(root / "chatterbox-nano", {capacity});
    const ChatterboxNanoSynthesizer synthesizer(ChatterboxNanoModels::load(root, capacity));
    // "Hello world." is 12 byte tokens: 24 speech tokens, the stop and 3 silence tokens, 1.08 s of audio.
    daxel::bench::reportHostCostPerAudioSecond(
        state, [&] { return synthesizer.synthesize("Hello world", C::temperature, C::topK, C::topP, C::repetitionPenalty, 11); },
        [&] { return set.forwardSeconds(); });
}
BENCHMARK(BM_SynthesizeHostCost)->ArgName("extended")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
