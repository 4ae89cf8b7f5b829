// The CTC side of custom vocabulary on made-up inputs of realistic size: spotting 100 and 1,000
// terms over two minutes of log-probabilities (1,500 frames × 1,025 classes) beside one
// alignment of one term (the floor per term); log-softmax of one window beside a plain exp/log
// loop; beam search with and without a 50,000-bigram model; BK-tree lookup beside a linear
// edit-distance scan; BPE spelling of 1,000 terms.

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

#include "TegloAudio/ASR/Parakeet/SlidingWindow/CTC/CtcDecoder.hpp"
#include "TegloAudio/ASR/Parakeet/SlidingWindow/CustomVocabulary/BKTree/BKTree.hpp"
#include "TegloAudio/ASR/Parakeet/SlidingWindow/CustomVocabulary/WordSpotting/BpeTokenizer.hpp"
#include "TegloAudio/ASR/Parakeet/SlidingWindow/CustomVocabulary/WordSpotting/CtcKeywordSpotter.hpp"
#include "TegloAudio/Shared/StringUtils.hpp"

namespace {

using namespace teglo;
using LogProbs = std::vector<std::vector<float>>;
constexpr int kClasses = 1025;
constexpr int kBlank = 1024;

LogProbs randomLogProbs(size_t frames) {
    std::mt19937 rng(7);
    std::normal_distribution<float> noise(0, 2);
    LogProbs logits(frames, std::vector<float>(kClasses));
    for (auto& row : logits)
        for (auto& v : row) v = noise(rng);
    return CtcKeywordSpotter::applyLogSoftmax(logits, kBlank, 1, 0);
}

const LogProbs& twoMinutes() {
    static const LogProbs lp = randomLogProbs(1500);
    return lp;
}

std::string word(std::mt19937& rng, int letters) {
    std::string w;
    for (int i = 0; i < letters; ++i) w += static_cast<char>('a' + rng() % 26);
    return w;
}

CustomVocabularyContext vocabulary(int terms) {
    std::mt19937 rng(11);
    std::vector<CustomVocabularyTerm> out;
    for (int i = 0; i < terms; ++i) {
        std::vector<int64_t> ids;
        for (int k = 0; k < 2 + i % 4; ++k) ids.push_back(static_cast<int64_t>(rng() % kBlank));
        out.emplace_back(word(rng, 6), 10.0f, std::nullopt, std::nullopt, ids);
    }
    return CustomVocabularyContext(std::move(out), 0.5f, -12, 0.52f, 0.54f, 3);
}

void BM_spotKeywordsFromLogProbs(benchmark::State& state) {
    const auto vocab = vocabulary(static_cast<int>(state.range(0)));
    const CtcKeywordSpotter spotter(CtcModels{}, kBlank);
    for (auto _ : state)
        benchmark::DoNotOptimize(spotter.spotKeywordsFromLogProbs(twoMinutes(), 0.08, vocab, std::nullopt));
}
BENCHMARK(BM_spotKeywordsFromLogProbs)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_fillDPTable_oneTerm(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(CtcDPAlgorithm::fillDPTable(twoMinutes(), {17, 230, 901}, kBlank));
}
BENCHMARK(BM_fillDPTable_oneTerm)->Unit(benchmark::kMicrosecond);

void BM_applyLogSoftmax(benchmark::State& state) {
    const LogProbs logits = randomLogProbs(188);
    for (auto _ : state) benchmark::DoNotOptimize(CtcKeywordSpotter::applyLogSoftmax(logits, kBlank, 1, 0));
}
BENCHMARK(BM_applyLogSoftmax)->Unit(benchmark::kMicrosecond);

void BM_plainExpLogLoop(benchmark::State& state) {
    const LogProbs logits = randomLogProbs(188);
    for (auto _ : state) {
        LogProbs out = logits;
        for (auto& row : out) {
            float sum = 0;
            for (float v : row) sum += std::exp(v);
            const float l = std::log(sum);
            for (float& v : row) v -= l;
        }
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_plainExpLogLoop)->Unit(benchmark::kMicrosecond);

CtcVocabulary ctcVocabulary() {
    std::mt19937 rng(3);
    CtcVocabulary v;
    for (int id = 0; id < kBlank; ++id) v[id] = (id % 4 == 0 ? "\xE2\x96\x81" : "") + word(rng, 2);
    return v;
}

void BM_beamSearch(benchmark::State& state) {
    const auto vocab = ctcVocabulary();
    ARPALanguageModel lm;
    if (state.range(0)) {
        std::mt19937 rng(5);
        std::vector<std::string> words;
        for (int i = 0; i < 5000; ++i) words.push_back(word(rng, 4));
        for (const auto& w : words) lm.unigrams[w] = {-4, -0.5f};
        for (int i = 0; i < 50000; ++i) lm.bigrams[words[rng() % words.size()]][words[rng() % words.size()]] = {-2, 0};
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(
            ctcBeamSearch(twoMinutes(), vocab, state.range(0) ? &lm : nullptr, 10, 0.5f, 1.0f, kBlank, 10));
}
BENCHMARK(BM_beamSearch)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

std::vector<CustomVocabularyTerm> tenThousandTerms() {
    std::mt19937 rng(9);
    std::vector<CustomVocabularyTerm> terms;
    for (int i = 0; i < 10000; ++i) terms.emplace_back(word(rng, 5 + static_cast<int>(rng() % 5)));
    return terms;
}

void BM_BKTreeSearch(benchmark::State& state) {
    const BKTree tree(tenThousandTerms());
    for (auto _ : state) benchmark::DoNotOptimize(tree.search("corvan", 2));
}
BENCHMARK(BM_BKTreeSearch)->Unit(benchmark::kMillisecond);

void BM_linearLevenshteinScan(benchmark::State& state) {
    const auto terms = tenThousandTerms();
    for (auto _ : state) {
        int found = 0;
        for (const auto& t : terms) found += StringUtils::levenshteinDistance("corvan", t.textLowercased()) <= 2;
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_linearLevenshteinScan)->Unit(benchmark::kMillisecond);

void BM_bpeEncodeThousandTerms(benchmark::State& state) {
    std::unordered_map<std::string, int64_t> vocab;
    std::vector<std::pair<std::string, std::string>> merges;
    int64_t id = 0;
    for (char a = 'a'; a <= 'z'; ++a) vocab[std::string(1, a)] = id++;
    for (char a = 'a'; a <= 'z'; ++a)
        for (char b = 'a'; b <= 'z'; b += 3) {
            merges.emplace_back(std::string(1, a), std::string(1, b));
            vocab[std::string{a, b}] = id++;
        }
    const BpeTokenizer tokenizer(std::move(vocab), std::move(merges), {});
    std::mt19937 rng(13);
    std::vector<std::string> terms;
    for (int i = 0; i < 1000; ++i) terms.push_back(word(rng, 7) + " " + word(rng, 5));
    for (auto _ : state)
        for (const auto& t : terms) benchmark::DoNotOptimize(tokenizer.encode(t));
}
BENCHMARK(BM_bpeEncodeThousandTerms)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
