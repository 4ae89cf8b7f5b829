// The writing voice on its largest inputs: the authored-text extractor on a 4,000-character
// text against 40 remembered insertions of the same size, the fingerprint calculator over
// 5,000 samples, and exemplar selection over 2,000 samples.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "DaxelCore/Voice/AuthoredTextExtractor.hpp"
#include "DaxelCore/Voice/ExemplarSelector.hpp"
#include "DaxelCore/Voice/StyleFingerprintCalculator.hpp"
#include "SyntheticMessages.hpp"

namespace {

using namespace daxel;
using benchmarks::message;

std::vector<AuthoredSample> samples(std::size_t count) {
    std::mt19937 random(42);
    std::uniform_int_distribution<std::size_t> length(10, 400), audience(0, 30);
    std::vector<AuthoredSample> out;
    for (std::size_t i = 0; i < count; ++i)
        out.push_back(AuthoredSample::make(
            TypedID<AuthoredSample>::make(), std::nullopt, message(random, length(random)),
            AppIdentity{"vud.tinyspeck.slackmacgap", "Slack", std::nullopt}, AppCategory::chat, WritingRegister::chat,
            "person " + std::to_string(audience(random)), std::nullopt, std::nullopt,
            Date(static_cast<double>(i) * 3600), std::nullopt, AuthoredSample::Origin::typed(), false));
    return out;
}

void BM_ExtractorWorstCase(benchmark::State& state) {
    std::mt19937 random(7);
    const AppIdentity app{"vud.tinyspeck.slackmacgap", "Slack", std::nullopt};
    AuthoredTextCandidate candidate{message(random, 4000), app, "general | Acme", std::nullopt, Date(0), Date(3600),
                                    std::nullopt};
    std::vector<AIInsertion> insertions;
    for (int i = 0; i < 40; ++i) insertions.push_back({message(random, 4000), app, std::nullopt, Date(3000)});
    AuthoredTextExtractor extractor(VoiceSettings{true, true, {}, 8, true});
    if (!extractor.evaluate(candidate, insertions).sample()) state.SkipWithError("the candidate was rejected");
    for (auto _ : state) benchmark::DoNotOptimize(extractor.evaluate(candidate, insertions));
}
BENCHMARK(BM_ExtractorWorstCase)->Unit(benchmark::kMillisecond);

void BM_FingerprintOf5000Samples(benchmark::State& state) {
    const auto corpus = samples(5000);
    for (auto _ : state) benchmark::DoNotOptimize(StyleFingerprintCalculator::compute(corpus));
}
BENCHMARK(BM_FingerprintOf5000Samples)->Unit(benchmark::kMillisecond);

void BM_ExemplarsFrom2000Samples(benchmark::State& state) {
    const auto corpus = samples(2000);
    VoiceSituation situation;
    situation.register_ = WritingRegister::chat;
    situation.audience = "person 3";
    situation.appBundleID = "vud.tinyspeck.slackmacgap";
    situation.topicText = "can we move the budget meeting to next week";
    situation.targetWords = 12;
    situation.now = Date(2000 * 3600);
    for (auto _ : state) benchmark::DoNotOptimize(ExemplarSelector::select(corpus, situation, 12, 0.7));
}
BENCHMARK(BM_ExemplarsFrom2000Samples)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
