// About You learning: one pass's bookkeeping (300 memories read, filtered against 10,000 reviewed
// ids, sorted newest first and cut to a batch of 40) beside the two store reads the pass makes
// before it (the reviewed ids from "about-you.json" and the 300 memories from the database).
#include "DaxelStore/SQLiteMemoryStore.hpp"
#include "DaxelStore/Settings/JSONAboutYouStore.hpp"
#include "DaxelUI/AboutYou/AboutYouEngine.hpp"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace daxel;
using namespace daxel::ui;

namespace {

constexpr double kNow = 790'000'000;

Memory learnedMemory(int i) {
    Memory m;
    m.id = TypedID<Memory>("memory-" + std::to_string(i));
    m.kind = MemoryKind::fact;
    m.statement = "The user mentioned item " + std::to_string(i);
    m.confidence = Confidence(0.8);
    m.provenance = Provenance{ProvenanceOrigin::llmExtraction, "bench", Date(kNow - 60.0 * i), {}};
    // Updates interleaved so the sort has work to do.
    m.createdAt = Date(kNow - 60.0 * ((i * 7919) % 300));
    m.updatedAt = m.createdAt;
    return m;
}

/// 10,000 reviewed ids, of which every other one of the 300 memories read.
std::set<std::string> reviewedIDs() {
    std::set<std::string> ids;
    for (int i = 0; i < 300; i += 2) ids.insert("memory-" + std::to_string(i));
    for (int i = 0; ids.size() < 10'000; ++i) ids.insert("older-memory-" + std::to_string(i));
    return ids;
}

void BM_LearningPassBookkeeping(benchmark::State& state) {
    std::vector<Memory> read;
    for (int i = 0; i < 300; ++i) read.push_back(learnedMemory(i));
    const auto reviewed = reviewedIDs();
    for (auto _ : state) {
        auto fresh = AboutYouEngine::unreviewed(read, reviewed);
        if (fresh.size() > AboutYouEngine::batchSize) fresh.resize(AboutYouEngine::batchSize);
        std::vector<std::string> ids;
        ids.reserve(fresh.size());
        for (const auto& m : fresh) ids.push_back(m.id.rawValue);
        benchmark::DoNotOptimize(ids.data());
    }
}
BENCHMARK(BM_LearningPassBookkeeping)->Unit(benchmark::kMicrosecond);

void BM_LearningPassStoreReads(benchmark::State& state) {
    const auto folder = std::filesystem::temp_directory_path() / ("about-you-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    auto clock = std::make_shared<FixedWallClock>(Date(kNow));
    {
        SQLiteMemoryStore memories(StoreLocation::file(folder / "daxel.sqlite"), false, clock);
        for (int i = 0; i < 2'000; ++i) memories.insertMemory(learnedMemory(i));
        JSONAboutYouStore facts(folder / "about-you.json", clock);
        const auto ids = reviewedIDs();
        facts.markReviewed(std::vector<std::string>(ids.begin(), ids.end()));
    }
    SQLiteMemoryStore memories(StoreLocation::file(folder / "daxel.sqlite"), false, clock);
    JSONAboutYouStore facts(folder / "about-you.json", clock);
    const MemoryQuery query = AboutYouEngine::passQuery(Date(kNow));
    for (auto _ : state) {
        auto reviewed = facts.reviewedMemoryIDs();
        auto read = memories.memories(query);
        benchmark::DoNotOptimize(reviewed.size() + read.size());
    }
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_LearningPassStoreReads)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
