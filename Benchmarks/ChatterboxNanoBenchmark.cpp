// Chatterbox Nano's host-side work beside its floors: one sampling step on 6563 logits with the
// reference settings (temperature 0.8, top-k 1000, top-p 0.95, penalty 1.2 over 200 tokens) and
// with either filter off
// beside a bare softmax of the same row, and the tokenizer's byte-level BPE encode of one
// kilobyte of English text.

#include <benchmark/benchmark.h>

#include <fstream>
#include <random>

#include "BenchmarkSupport.hpp"
#include "DaxelCore/Support/Text.hpp"
#include "TegloAudio/TTS/ChatterboxNano/ChatterboxNanoConstants.hpp"
#include "TegloAudio/TTS/ChatterboxNano/ChatterboxNanoSampling.hpp"
#include "TegloAudio/TTS/ChatterboxNano/ChatterboxNanoTokenizer.hpp"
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

}  // namespace

BENCHMARK_MAIN();
