// The Your Voice model: one register change recomputing the fingerprint over 1,000 loaded
// messages, beside the fingerprint calculator alone over the same included messages; the
// visible list for a two-letter search over 1,000 messages (one keystroke); and load() on the
// "voice" seed preset, beside the two bare store reads it makes.
#include "BenchmarkSupport.hpp"

#include "DaxelCore/Voice/StyleFingerprintCalculator.hpp"
#include "DaxelStore/Settings/JSONSettingsStore.hpp"
#include "DaxelStore/SharedStoreInterfaces.hpp"
#include "DaxelUI/MainWindow/Writing/VoiceViewModel.hpp"
#include "Fixtures/app/MemorySeeds.hpp"

#include <benchmark/benchmark.h>

using namespace daxel;
using namespace daxel::ui;

namespace {

struct VoiceStores {
    std::filesystem::path folder = bench::temporaryFolder("daxel-bench-voice-");
    std::shared_ptr<FixedWallClock> clock = std::make_shared<FixedWallClock>(seeds::seededNow());
    std::shared_ptr<SQLiteMemoryStore> sqlite =
        std::make_shared<SQLiteMemoryStore>(StoreLocation::file(folder / "daxel.sqlite"), false, clock);
    std::shared_ptr<SharedStoreInterfaces> store = std::make_shared<SharedStoreInterfaces>(sqlite);
    std::shared_ptr<JSONSettingsStore> settings = std::make_shared<JSONSettingsStore>(folder / "settings.json", clock);
    ManualMainActor main;
    VoiceViewModel vm{store, nullptr, settings, clock, main};

    VoiceStores() { seeds::seedVoice(*sqlite, seeds::seededNow()); }
    void load() {
        bool done = false;
        vm.load([&] { done = true; });
        while (!done) main.drainUntilIdle();
    }
};

VoiceStores& loadedStores() {
    static VoiceStores stores;
    static const bool loaded = (stores.load(), true);
    (void)loaded;
    return stores;
}

void BM_RecomputeFingerprintOnRegisterChange(benchmark::State& state) {
    auto& s = loadedStores();
    bool chat = false;
    for (auto _ : state) {
        chat = !chat;
        s.vm.setRegister(chat ? std::optional(WritingRegister::chat) : std::nullopt);
        benchmark::DoNotOptimize(s.vm.fingerprint->messageCount);
    }
    state.counters["samples"] = static_cast<double>(s.vm.samples->size());
}
BENCHMARK(BM_RecomputeFingerprintOnRegisterChange)->Unit(benchmark::kMillisecond);

void BM_FingerprintCalculatorAlone(benchmark::State& state) {
    auto& s = loadedStores();
    std::vector<AuthoredSample> all, chat;
    for (const auto& sample : *s.vm.samples) {
        if (sample.isExcluded) continue;
        all.push_back(sample);
        if (sample.register_ == WritingRegister::chat) chat.push_back(sample);
    }
    bool chatTurn = false;
    for (auto _ : state) {
        chatTurn = !chatTurn;
        benchmark::DoNotOptimize(StyleFingerprintCalculator::compute(chatTurn ? chat : all).messageCount);
    }
}
BENCHMARK(BM_FingerprintCalculatorAlone)->Unit(benchmark::kMillisecond);

void BM_VisibleSamplesTwoLetterSearch(benchmark::State& state) {
    auto& s = loadedStores();
    s.vm.setRegister(std::nullopt);
    bool first = false;
    std::size_t shown = 0;
    for (auto _ : state) {
        first = !first;
        s.vm.searchText.set(first ? "no" : "sa");
        shown = s.vm.visibleSamples().size();
        benchmark::DoNotOptimize(shown);
    }
    s.vm.searchText.set("");
    state.counters["shown"] = static_cast<double>(shown);
}
BENCHMARK(BM_VisibleSamplesTwoLetterSearch)->Unit(benchmark::kMicrosecond);

void BM_VoiceLoadOnThePreset(benchmark::State& state) {
    auto& s = loadedStores();
    for (auto _ : state) s.load();
    state.counters["samples"] = static_cast<double>(s.vm.samples->size());
}
BENCHMARK(BM_VoiceLoadOnThePreset)->Unit(benchmark::kMillisecond);

void BM_BareSummaryAndSampleReads(benchmark::State& state) {
    auto& s = loadedStores();
    VoiceSampleQuery query;
    query.includeExcluded = true;
    query.limit = VoiceViewModel::sampleLimit;
    for (auto _ : state) {
        benchmark::DoNotOptimize(s.store->voiceSummary().total);
        benchmark::DoNotOptimize(s.store->samples(query).size());
    }
}
BENCHMARK(BM_BareSummaryAndSampleReads)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
