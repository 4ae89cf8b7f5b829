// Writing in the user's voice and writing prompts on their largest inputs: the voice context of
// a situation over 2,000 samples in a real database (beside the store's read alone and the
// fingerprint of the same scope), and the writing prompt of 12,000-character input and
// conversation (beside redacting the same two texts alone).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "DaxelAI/Services/Voice/VoiceContext.hpp"
#include "DaxelAI/Services/Writing/WritingPrompt.hpp"
#include "DaxelCore/Privacy/CredentialRedactor.hpp"
#include "DaxelCore/Voice/StyleFingerprintCalculator.hpp"
#include "DaxelStore/SharedStoreInterfaces.hpp"
#include "SyntheticMessages.hpp"

namespace {

using namespace daxel;
using benchmarks::message;

double percentile(const std::vector<double>& values, double p) {
    std::vector<double> sorted(values);
    std::sort(sorted.begin(), sorted.end());
    if (sorted.empty()) return 0;
    const auto index = static_cast<std::size_t>(p * static_cast<double>(sorted.size() - 1) + 0.5);
    return sorted[std::min(index, sorted.size() - 1)];
}
double p50(const std::vector<double>& v) { return percentile(v, 0.5); }
double p95(const std::vector<double>& v) { return percentile(v, 0.95); }

/// 2,000 chat samples to 30 audiences in a database in a temporary folder, kept for the run.
struct VoiceDatabase {
    std::filesystem::path folder;
    std::shared_ptr<SharedStoreInterfaces> store;
    VoiceSituation situation;

    VoiceDatabase() {
        std::string pattern = (std::filesystem::temp_directory_path() / "daxel-bench-XXXXXX").string();
        folder = ::mkdtemp(pattern.data());
        auto database = std::make_shared<SQLiteMemoryStore>(StoreLocation::file(folder / "daxel.sqlite"), false,
                                                            std::make_shared<SystemWallClock>());
        store = std::make_shared<SharedStoreInterfaces>(database);
        std::mt19937 random(42);
        std::uniform_int_distribution<std::size_t> length(10, 400), audience(0, 29);
        for (int i = 0; i < 2000; ++i)
            store->addSample(AuthoredSample::make(
                TypedID<AuthoredSample>::make(), std::nullopt, message(random, length(random)),
                AppIdentity{"com.tinyspeck.slack", "Slack", std::nullopt}, AppCategory::chat, WritingRegister::chat,
                "person " + std::to_string(audience(random)), std::nullopt, std::nullopt, Date(i * 3600.0),
                std::nullopt,
                i % 50 == 0 ? AuthoredSample::Origin::editedFromAI("an earlier draft") : AuthoredSample::Origin::typed(),
                false));
        situation.register_ = WritingRegister::chat;
        situation.audience = "person 3";
        situation.topicText = "can we move the budget meeting to next week";
        situation.now = Date(2001 * 3600.0);
    }
    ~VoiceDatabase() {
        store.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
};

VoiceDatabase& database() {
    static VoiceDatabase db;
    return db;
}

AppSettings settings() {
    AppSettings s;
    s.voice = VoiceSettings{true, true, {}, 8, true};
    return s;
}

void BM_VoiceContextOf2000Samples(benchmark::State& state) {
    auto& db = database();
    VoiceService service(db.store, db.store, settings, 2000);
    if (!service.context(db.situation)) state.SkipWithError("no context");
    for (auto _ : state) benchmark::DoNotOptimize(service.context(db.situation));
}
BENCHMARK(BM_VoiceContextOf2000Samples)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Repetitions(20)
    ->ComputeStatistics("p50", p50)
    ->ComputeStatistics("p95", p95);

void BM_StoreSamplesRead2000(benchmark::State& state) {
    auto& db = database();
    VoiceSampleQuery query;
    query.limit = 2000;
    for (auto _ : state) benchmark::DoNotOptimize(db.store->samples(query));
}
BENCHMARK(BM_StoreSamplesRead2000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Repetitions(20)
    ->ComputeStatistics("p50", p50)
    ->ComputeStatistics("p95", p95);

void BM_FingerprintOfTheSameScope(benchmark::State& state) {
    auto& db = database();
    VoiceSampleQuery query;
    query.limit = 2000;
    const VoiceScope scope = VoiceScope::select(db.store->samples(query), db.situation);
    state.counters["scope"] = static_cast<double>(scope.samples.size());
    for (auto _ : state) benchmark::DoNotOptimize(StyleFingerprintCalculator::compute(scope.samples));
}
BENCHMARK(BM_FingerprintOfTheSameScope)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Repetitions(20)
    ->ComputeStatistics("p50", p50)
    ->ComputeStatistics("p95", p95);

struct LongTexts {
    std::string input;
    std::string conversation;
};

const LongTexts& longTexts() {
    static const LongTexts texts = [] {
        std::mt19937 random(7);
        LongTexts t{message(random, 12000), message(random, 12000)};
        // A few things the redactor replaces, as a real thread may hold them.
        t.conversation.replace(3000, 24, "card 4111 1111 1111 1111");
        t.input.replace(6000, 30, "key sk-ant-api03-" + std::string(13, 'x'));
        return t;
    }();
    return texts;
}

void BM_WritingPromptOf12000Characters(benchmark::State& state) {
    const auto& texts = longTexts();
    WritingRequest request;
    request.task = WritingTask{WritingTask::Reply{}};
    request.inputText = texts.input;
    request.context.conversationText = texts.conversation;
    request.instruction = "keep it short";
    const WritingPrompt prompt{request, std::nullopt, std::nullopt, 12000, 12000};
    for (auto _ : state) benchmark::DoNotOptimize(prompt.userMessage(true));
}
BENCHMARK(BM_WritingPromptOf12000Characters)->Unit(benchmark::kMillisecond);

void BM_RedactionOfTheSameTexts(benchmark::State& state) {
    const auto& texts = longTexts();
    const auto& redactor = CredentialRedactor::shared();
    for (auto _ : state) {
        benchmark::DoNotOptimize(redactor.redact(texts.input));
        benchmark::DoNotOptimize(redactor.redact(texts.conversation));
    }
}
BENCHMARK(BM_RedactionOfTheSameTexts)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
