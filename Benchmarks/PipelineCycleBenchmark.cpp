// The background cycle on a realistic store (100,000 sources, 5,000 nodes, 20,000 memories):
// one cycle over a batch of 12 sources of about 2,000 characters whose extraction answers at
// once with about 40 entities, 30 relations and 40 memories, and a cycle of four such batches,
// both without any model time; the batch's parts (context, grounding, merge, settling, the two
// journal saves) alone on the same data; the batch's store calls replayed alone; and an
// embedding tick of 256 items beside the on-device embedder alone on the same texts.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "BenchmarkSupport.hpp"
#include "DaxelAI/Embeddings/NLEmbeddingProvider.hpp"
#include "DaxelCore/Privacy/CredentialRedactor.hpp"
#include "DaxelCore/Privacy/DefaultSensitiveContentFilter.hpp"
#include "DaxelCore/Support/VirtualScheduler.hpp"
#include "DaxelPipeline/Extraction/ExtractionContextBuilder.hpp"
#include "DaxelPipeline/Extraction/GroundingValidator.hpp"
#include "DaxelPipeline/IngestPipeline.hpp"
#include "DaxelPipelineTests/ScriptedServices.hpp"
#include "DaxelStore/Database/FileProtection.hpp"
#include "DaxelStore/Records/NodeRows.hpp"
#include "DaxelStore/Records/SourceRows.hpp"
#include "DaxelStore/Settings/JSONSettingsStore.hpp"
#include "DaxelStore/SharedStoreInterfaces.hpp"
#include "RecordingStore.hpp"
#include "SeededStore.hpp"

namespace daxel {
namespace {

std::string capitalised(std::string word) {
    word[0] = static_cast<char>(word[0] - 'a' + 'A');
    return word;
}

/// The people of the batches: two capitalised made-up words each.
std::string person(std::size_t i) {
    static const auto words = bench::syllableWords();
    return capitalised(words[(i * 31 + 7) % words.size()]) + " " + capitalised(words[(i * 17 + 3) % words.size()]);
}

/// Source `i` of batch `b`: about 2,000 characters naming three or four people, two of them
/// together in one sentence, with three or four decisions and preferences.
SourceRecord batchSource(int b, int i) {
    const std::size_t base = static_cast<std::size_t>(b * 48 + i * 4);
    const bool four = i % 3 != 0;  // 40 people per batch of 12
    std::string text;
    text += person(base) + " met " + person(base + 1) + " to go through the figures of the quarter. ";
    text += person(base) + " decided that the kiln order goes out before the holidays. ";
    text += person(base + 1) + " said they prefer the longer route through the valley. ";
    text += person(base + 2) + " decided to keep the old supplier for another season. ";
    if (four) text += person(base + 3) + " and " + person(base + 2) + " agreed on the shared calendar. ";
    while (text.size() < 2000)
        text += "the notes go on about the weather, the late train and the long list of small things to do. ";
    SourceRecord r;
    r.id = TypedID<SourceRecord>("batch-" + std::to_string(b) + "-" + std::to_string(i));
    r.capturedAt = r.lastSeenAt = Date(150000 + b * 100 + i);
    r.seenCount = 1;
    r.app = AppIdentity{"com.notes", "Notes", std::nullopt};
    r.windowTitle = "Planning notes " + std::to_string(b * 12 + i);
    r.text = text;
    r.contentHash = "batch-hash-" + std::to_string(b) + "-" + std::to_string(i);
    return r;
}

std::vector<SourceRecord> batch(int b) {
    std::vector<SourceRecord> out;
    for (int i = 0; i < 12; ++i) out.push_back(batchSource(b, i));
    return out;
}

/// 100,000 extracted sources, 5,000 nodes, 20,000 memories and four batches pending, built once.
const std::filesystem::path& populated() {
    static const std::filesystem::path file = [] {
        const auto path = bench::temporaryFolder("daxel-cycle-bench-") / "template.sqlite";
        SQLiteMemoryStore store(StoreLocation::file(path), false, std::make_shared<FixedWallClock>(Date(5000)));
        const auto words = bench::syllableWords();
        for (int start = 0; start < 100000; start += 5000)
            store.write([&](Database& db) {
                for (int i = start; i < start + 5000; ++i) {
                    SourceRecord r;
                    r.id = TypedID<SourceRecord>("seen-" + std::to_string(i));
                    r.capturedAt = r.lastSeenAt = Date(1000 + i);
                    r.seenCount = 1;
                    r.app = AppIdentity{"com.notes", "Notes", std::nullopt};
                    r.windowTitle = "Window " + std::to_string(i % 700);
                    r.text = "Seen text " + std::to_string(i) + " " + words[i % 4000] + " " + words[(i * 3) % 4000];
                    r.contentHash = "seen-" + std::to_string(i);
                    r.extractionState = ExtractionState::done;
                    SourceRows::insert(r, db);
                }
            });
        std::vector<TypedID<Node>> ids;
        store.write([&](Database& db) {
            for (int i = 0; i < 5000; ++i) {
                Node n;
                n.id = TypedID<Node>("node-" + std::to_string(i));
                n.kind = NodeKind::person;
                n.name = i < 20 ? person(static_cast<std::size_t>(i * 2))  // some people are known already
                                : capitalised(words[i % 4000]) + " " + capitalised(words[(i * 7) % 4000]) + "son";
                n.confidence = Confidence(0.6);
                n.provenance = Provenance{ProvenanceOrigin::llmExtraction, "seed", Date(100), {}};
                n.createdAt = n.updatedAt = Date(100);
                NodeRows::write(n, db);
                ids.push_back(n.id);
            }
        });
        bench::seedMemories(store, ids, words);
        for (int b = 0; b < 4; ++b)
            for (const auto& r : batch(b)) store.insertSource(r);
        return path;
    }();
    return file;
}

std::shared_ptr<SharedStoreInterfaces> freshStore(const std::filesystem::path& folder) {
    return bench::freshCopy(populated(), folder);
}

/// A pipeline over `store` whose extractor reads its answer at once; the cycle does nothing
/// but extraction.
struct Rig {
    std::shared_ptr<VirtualScheduler> scheduler = std::make_shared<VirtualScheduler>();
    std::shared_ptr<VirtualWallClock> clock = std::make_shared<VirtualWallClock>(*scheduler, Date(200000));
    std::unique_ptr<IngestPipeline> pipeline;

    Rig(std::shared_ptr<MemoryStore> store, const std::filesystem::path& folder, int batchesPerTick,
        std::shared_ptr<EmbeddingProvider> embedder = nullptr) {
        auto settings = std::make_shared<JSONSettingsStore>(folder / "settings.json", clock);
        settings->update([](AppSettings& s) { testing::useLocalProvider(s, 300); });
        PipelineConfiguration configuration = PipelineConfiguration::atLaunch();
        configuration.maxBatchesPerTick = batchesPerTick;
        pipeline = std::make_unique<IngestPipeline>(
            std::move(store), settings, embedder ? nullptr : std::make_shared<testing::ScriptedExtractionService>(),
            nullptr, std::move(embedder), nullptr, nullptr, nullptr,
            std::make_shared<DefaultSensitiveContentFilter>(CredentialRedactor::shared()), clock, configuration,
            folder / "pipeline-journal.json", scheduler);
    }
};

void cycle(benchmark::State& state, int batches) {
    const auto folder = bench::temporaryFolder("daxel-cycle-bench-") / ("cycle" + std::to_string(batches));
    int64_t calls = 0;
    PipelineDiagnostics diagnostics;
    for (auto _ : state) {
        state.PauseTiming();
        auto counting = std::make_shared<testing::CountingStore>(freshStore(folder));
        Rig rig(counting, folder, batches);
        state.ResumeTiming();
        rig.pipeline->flush();
        state.PauseTiming();
        calls = counting->total();
        diagnostics = rig.pipeline->diagnosticsSnapshot();
        rig.pipeline.reset();
        state.ResumeTiming();
    }
    const auto result = testing::ScriptedExtractionService::read(batch(0));
    state.counters["batches"] = static_cast<double>(diagnostics.extractionBatches);
    state.counters["store_calls_per_batch"] = static_cast<double>(calls) / static_cast<double>(batches);
    state.counters["entities"] = static_cast<double>(result.entities.size());
    state.counters["relations"] = static_cast<double>(result.relationships.size());
    state.counters["memories"] = static_cast<double>(result.memories.size());
}

void BM_CycleOneBatch(benchmark::State& state) {
    cycle(state, 1);
    state.SetLabel("100,000 sources, 5,000 nodes, 20,000 memories; no model time");
}
BENCHMARK(BM_CycleOneBatch)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_CycleFourBatches(benchmark::State& state) {
    cycle(state, 4);
    state.SetLabel("four batches of 12 in one cycle");
}
BENCHMARK(BM_CycleFourBatches)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// MARK: The parts of one batch

AppSettings benchSettings() {
    AppSettings s;
    testing::useLocalProvider(s, 300);
    return s;
}

void BM_BatchContext(benchmark::State& state) {
    auto store = freshStore(bench::temporaryFolder("daxel-cycle-bench-") / "context");
    const auto sources = batch(0);
    const AppSettings settings = benchSettings();
    for (auto _ : state) benchmark::DoNotOptimize(ExtractionContextBuilder{store, 60, 40}.build(sources, settings));
}
BENCHMARK(BM_BatchContext)->Unit(benchmark::kMillisecond);

void BM_BatchGrounding(benchmark::State& state) {
    const auto sources = batch(0);
    const auto result = testing::ScriptedExtractionService::read(sources);
    GroundingValidator validator;
    for (const auto& r : sources) validator.sources.emplace(r.id, r);
    for (auto _ : state) benchmark::DoNotOptimize(validator.validate(result));
}
BENCHMARK(BM_BatchGrounding)->Unit(benchmark::kMillisecond);

void BM_BatchMerge(benchmark::State& state) {
    const auto folder = bench::temporaryFolder("daxel-cycle-bench-") / "merge";
    const auto sources = batch(0);
    GroundingValidator validator;
    for (const auto& r : sources) validator.sources.emplace(r.id, r);
    const auto validated = validator.validate(testing::ScriptedExtractionService::read(sources));
    for (auto _ : state) {
        state.PauseTiming();
        auto store = freshStore(folder);
        const GraphMerger merger{store, PipelineConfiguration::atLaunch(), Date(200000), "reader/v1 scripted-reader",
                                 SupersessionDetector{0.6, 0.25}};
        state.ResumeTiming();
        benchmark::DoNotOptimize(merger.merge(validated, sources, {}));
    }
}
BENCHMARK(BM_BatchMerge)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_BatchSettling(benchmark::State& state) {
    // With no source deleted during the merge, settling reads the batch's records once and
    // marks them done.
    auto store = freshStore(bench::temporaryFolder("daxel-cycle-bench-") / "settle");
    std::vector<TypedID<SourceRecord>> ids;
    for (const auto& r : batch(0)) ids.push_back(r.id);
    for (auto _ : state) {
        benchmark::DoNotOptimize(store->sources(ids));
        store->setExtractionState(ExtractionState::done, ids, std::string("reader/v1"), Date(200000));
    }
}
BENCHMARK(BM_BatchSettling)->Unit(benchmark::kMillisecond);

void BM_BatchStoreCallsReplayed(benchmark::State& state) {
    const auto folder = bench::temporaryFolder("daxel-cycle-bench-") / "replay";
    std::vector<bench::RecordingStore::Call> calls;
    {
        auto recording = std::make_shared<bench::RecordingStore>(freshStore(folder));
        Rig rig(recording, folder, 1);
        rig.pipeline->flush();
        rig.pipeline.reset();
        calls = std::move(recording->calls);
    }
    bench::replay(state, calls, [&] { return freshStore(folder); });
    state.SetLabel("the recorded store calls of one batch's cycle alone");
}
BENCHMARK(BM_BatchStoreCallsReplayed)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_TwoJournalSaves(benchmark::State& state) {
    const auto folder = bench::temporaryFolder("daxel-cycle-bench-") / "journal";
    std::filesystem::create_directories(folder);
    PipelineJournalState journal;
    journal.inFlight = InFlightBatch{TypedID<ExtractionRun>("run"), {}, Date(200000)};
    for (const auto& r : batch(0)) journal.inFlight->sourceIDs.push_back(r.id);
    for (int i = 0; i < 40; ++i) journal.backgroundCalls.push_back(Date(199000 + i));
    const std::string before = PipelineJournalFile::encoded(journal);
    journal.inFlight.reset();
    const std::string after = PipelineJournalFile::encoded(journal);
    for (auto _ : state) {
        FileProtection::writeAtomically(folder / "pipeline-journal.json", before);
        FileProtection::writeAtomically(folder / "pipeline-journal.json", after);
    }
    state.SetLabel("the before-call and after-merge saves of one batch, writeAtomically alone");
}
BENCHMARK(BM_TwoJournalSaves)->Unit(benchmark::kMicrosecond);

// MARK: Embeddings

std::vector<std::string> embeddingTexts() {
    std::vector<std::string> texts;
    for (int b = 0; b < 4; ++b)
        for (const auto& r : batch(b)) texts.push_back(r.text);
    for (int i = 0; static_cast<int>(texts.size()) < 256; ++i)
        texts.push_back("Seen text " + std::to_string(i) + " " + person(static_cast<std::size_t>(i)) +
                        " wrote about the plans for the coming week.");
    return texts;
}

std::shared_ptr<NLEmbeddingProvider> onDevice() { return std::make_shared<NLEmbeddingProvider>("en", 1000, 8); }

void BM_EmbeddingTick256(benchmark::State& state) {
    const auto folder = bench::temporaryFolder("daxel-cycle-bench-") / "embedding";
    const auto texts = embeddingTexts();
    int64_t written = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        auto sqlite = std::make_shared<SQLiteMemoryStore>(StoreLocation::file(folder / "daxel.sqlite"), false,
                                                          std::make_shared<FixedWallClock>(Date(5000)));
        for (std::size_t i = 0; i < texts.size(); ++i) {
            SourceRecord r;
            r.id = TypedID<SourceRecord>("embed-" + std::to_string(i));
            r.capturedAt = r.lastSeenAt = Date(1000);
            r.app = AppIdentity{"com.notes", "Notes", std::nullopt};
            r.text = texts[i];
            r.contentHash = "embed-" + std::to_string(i);
            r.extractionState = ExtractionState::done;
            sqlite->insertSource(r);
        }
        Rig rig(std::make_shared<SharedStoreInterfaces>(sqlite), folder, 1, onDevice());
        state.ResumeTiming();
        rig.pipeline->flush();
        state.PauseTiming();
        written = rig.pipeline->diagnosticsSnapshot().embeddingsWritten;
        rig.pipeline.reset();
        state.ResumeTiming();
    }
    state.counters["written"] = static_cast<double>(written);
    state.SetLabel("256 sources, batches of 4, the on-device embedder");
}
BENCHMARK(BM_EmbeddingTick256)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_OnDeviceEmbedderAlone(benchmark::State& state) {
    const auto texts = embeddingTexts();
    const auto embedder = onDevice();
    for (auto _ : state)
        for (std::size_t i = 0; i < texts.size(); i += 4)
            benchmark::DoNotOptimize(embedder->embed(
                std::vector<std::string>(texts.begin() + static_cast<std::ptrdiff_t>(i),
                                         texts.begin() + static_cast<std::ptrdiff_t>(std::min(i + 4, texts.size()))),
                {}));
    state.SetLabel("the same 256 texts in batches of 4");
}
BENCHMARK(BM_OnDeviceEmbedderAlone)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace daxel

BENCHMARK_MAIN();
