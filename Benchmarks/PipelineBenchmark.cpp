// Grounding validation of one realistic extraction result beside the evidence and claim checks
// it makes, the graph merge of that result into a populated memory database beside the same
// store calls replayed alone, and the save of a full pipeline journal beside one atomic write of
// the same bytes; and the intake road on a store of 100,000 sources: a replayed mix of
// observations from ingest() to stored, and the ingest() calls of a burst.

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "BenchmarkSupport.hpp"
#include "DaxelCore/Privacy/ClaimSupport.hpp"
#include "DaxelCore/Privacy/CredentialRedactor.hpp"
#include "DaxelCore/Privacy/DefaultSensitiveContentFilter.hpp"
#include "DaxelCore/Privacy/EvidenceGrounding.hpp"
#include "DaxelPipeline/Extraction/GroundingValidator.hpp"
#include "DaxelPipeline/IngestPipeline.hpp"
#include "DaxelPipeline/Graph/GraphMerger.hpp"
#include "DaxelPipelineTests/StoreDecorators.hpp"
#include "DaxelStore/Database/FileProtection.hpp"
#include "DaxelStore/Records/MemoryRows.hpp"
#include "DaxelStore/Records/NodeRows.hpp"
#include "DaxelStore/Records/SourceRows.hpp"
#include "DaxelStore/Settings/JSONSettingsStore.hpp"
#include "DaxelStore/SharedStoreInterfaces.hpp"
#include "GroundingFixtures.hpp"
#include "RecordingStore.hpp"
#include "SeededStore.hpp"

namespace daxel {
namespace {

constexpr std::size_t kSources = 12, kEntities = 40, kRelationships = 30, kMemories = 40;

std::string capitalised(std::string word) {
    word[0] = static_cast<char>(word[0] - 'a' + 'A');
    return word;
}

/// One batch: 12 sources of about 2,000 characters, each holding the sentences that name the
/// batch's entities; 40 entities, 30 relationships and 40 memories, three in four quoting a
/// sentence of their source, the others quoting words that do not occur.
struct Extraction {
    std::vector<SourceRecord> batch;
    SourceRecordMap sources;
    ExtractionResult result;
    std::vector<std::string> names;
};

std::string sentence(const Extraction& x, std::size_t i) {
    return x.names[i] + " reviewed the Atlas budget with " + x.names[i + 1];
}

Extraction makeExtraction() {
    Extraction x;
    const auto words = bench::syllableWords();
    for (std::size_t i = 0; i <= kEntities; ++i)
        x.names.push_back(capitalised(words[100 + 2 * i]) + " " + capitalised(words[101 + 2 * i]));
    for (std::size_t s = 0; s < kSources; ++s) {
        std::string text = bench::prose(1700, static_cast<uint32_t>(s), s % 3 == 0);
        for (std::size_t i = s; i < kEntities; i += kSources) text += " " + sentence(x, i) + ". " + bench::prose(60, 99, false);
        SourceRecord record = bench::source("s" + std::to_string(s), std::move(text));
        record.capturedAt = Date(1000 + static_cast<double>(s));
        record.lastSeenAt = record.capturedAt;
        record.contentHash = "hash-" + record.id.rawValue;
        x.sources.emplace(record.id, record);
        x.batch.push_back(std::move(record));
    }
    auto refsFor = [&](std::size_t i) {
        const std::string excerpt = i % 4 == 3 ? "nothing of this was ever said here" : sentence(x, i);
        return std::vector<EvidenceRef>{EvidenceRef{TypedID<SourceRecord>("s" + std::to_string(i % kSources)), excerpt}};
    };
    static const NodeKind kinds[] = {NodeKind::person, NodeKind::organization, NodeKind::project, NodeKind::topic};
    for (std::size_t i = 0; i < kEntities; ++i) {
        ExtractedEntity e;
        e.ref = "e" + std::to_string(i);
        e.kind = kinds[i % 4];
        e.name = x.names[i];
        e.aliases = {x.names[i].substr(0, x.names[i].find(' '))};
        e.attributes = {{"role", "member"}};
        e.confidence = Confidence(0.8);
        e.evidence = refsFor(i);
        x.result.entities.push_back(std::move(e));
    }
    for (std::size_t i = 0; i < kRelationships; ++i)
        x.result.relationships.push_back(ExtractedRelationship{"e" + std::to_string(i), "e" + std::to_string(i + 1),
                                                               EdgeKind::worksOn(), Confidence(0.7), refsFor(i)});
    for (std::size_t i = 0; i < kMemories; ++i) {
        ExtractedMemory m;
        m.statement = sentence(x, i);
        m.kind = i % 5 == 0 ? MemoryKind::decision : MemoryKind::fact;
        m.subjectRefs = {"e" + std::to_string(i), "e" + std::to_string(i + 1)};
        m.confidence = Confidence(0.7);
        m.evidence = refsFor(i);
        x.result.memories.push_back(std::move(m));
    }
    return x;
}

const Extraction& extraction() {
    static const Extraction x = makeExtraction();
    return x;
}

GroundingValidator validatorFor(const Extraction& x) {
    GroundingValidator v;
    v.sources = x.sources;
    v.retractedStatements = {"Atlas was cancelled", "The budget review moved to March"};
    return v;
}

void BM_Validate(benchmark::State& state) {
    const Extraction& x = extraction();
    const GroundingValidator validator = validatorFor(x);
    std::size_t accepted = 0;
    for (auto _ : state) {
        const auto out = validator.validate(x.result);
        accepted = out.entities.size() + out.relationships.size() + out.memories.size();
        benchmark::DoNotOptimize(accepted);
    }
    state.counters["accepted"] = static_cast<double>(accepted);
    state.SetLabel("12 sources of ~2000 characters; 40 entities, 30 relationships, 40 memories");
}
BENCHMARK(BM_Validate)->Unit(benchmark::kMicrosecond);

/// The evidence and claim checks validate() makes, alone: grounding of every candidate's
/// evidence, and windows with name or claim support where validate() asks for them.
void BM_ValidateFloor(benchmark::State& state) {
    const Extraction& x = extraction();
    for (auto _ : state) {
        const ClaimSupport::FoldedSources folded(x.sources);
        std::size_t count = 0;
        auto support = [&](const std::vector<EvidenceRef>& grounded, auto&& check) {
            const auto windows = ClaimSupport::windows(grounded, folded);
            std::vector<std::string> quotes;
            for (const auto& r : grounded) quotes.push_back(*r.excerpt);
            count += check(quotes, windows) ? 1 : 0;
        };
        for (const auto& e : x.result.entities) {
            const auto grounded = EvidenceGrounding::groundedRefs(e.evidence, x.sources);
            if (!grounded.empty() && ClaimSupport::descriptiveKinds().contains(e.kind))
                support(grounded, [&](const auto& q, const auto& w) {
                    return ClaimSupport::names({e.name}, e.kind, q, w);
                });
        }
        for (const auto& r : x.result.relationships) {
            const auto grounded = EvidenceGrounding::groundedRefs(r.evidence, x.sources);
            if (!grounded.empty())
                support(grounded, [&](const auto& q, const auto& w) {
                    return ClaimSupport::names({x.names[0]}, NodeKind::person, q, w) &&
                           ClaimSupport::names({x.names[1]}, NodeKind::person, q, w);
                });
        }
        for (const auto& m : x.result.memories) {
            const auto grounded = EvidenceGrounding::groundedRefs(m.evidence, x.sources);
            if (!grounded.empty())
                support(grounded, [&](const auto& q, const auto& w) {
                    return ClaimSupport::supports(m.statement, q, w) &&
                           ClaimSupport::names({x.names[0]}, NodeKind::person, q, w) &&
                           ClaimSupport::names({x.names[1]}, NodeKind::person, q, w);
                });
        }
        benchmark::DoNotOptimize(count);
    }
    state.SetLabel("the grounding and claim-support calls of one validate()");
}
BENCHMARK(BM_ValidateFloor)->Unit(benchmark::kMicrosecond);

// MARK: Merge

const std::filesystem::path& populatedDatabase() {
    static const std::filesystem::path file = [] {
        const auto path = bench::temporaryFolder("daxel-pipeline-bench-") / "template.sqlite";
        SQLiteMemoryStore store(StoreLocation::file(path), false, std::make_shared<FixedWallClock>(Date(5000)));
        const Extraction& x = extraction();
        for (const auto& record : x.batch) store.insertSource(record);
        const auto words = bench::syllableWords();
        std::vector<TypedID<Node>> ids;
        store.write([&](Database& db) {
            for (int i = 0; i < 5000; ++i) {
                Node n;
                n.id = TypedID<Node>("node-" + std::to_string(i));
                n.kind = i % 2 ? NodeKind::person : NodeKind::project;
                // Half the batch's entities are stored already, under their full names.
                n.name = i < 20 ? x.names[2 * static_cast<std::size_t>(i)]
                                : capitalised(words[i % 4000]) + " " + capitalised(words[(i * 7) % 4000]);
                if (i < 20) n.kind = x.result.entities[2 * static_cast<std::size_t>(i)].kind;
                n.confidence = Confidence(0.6);
                n.provenance = Provenance{ProvenanceOrigin::llmExtraction, "seed", Date(100), {}};
                n.createdAt = Date(100);
                n.updatedAt = Date(100);
                NodeRows::write(n, db);
                ids.push_back(n.id);
            }
        });
        bench::seedMemories(store, ids, words);
        return path;
    }();
    return file;
}

/// A fresh copy of the populated database, opened.
std::shared_ptr<SharedStoreInterfaces> freshStore(const std::filesystem::path& folder) {
    return bench::freshCopy(populatedDatabase(), folder);
}

ValidatedExtraction validated() {
    static const ValidatedExtraction v = validatorFor(extraction()).validate(extraction().result);
    return v;
}

void BM_Merge(benchmark::State& state) {
    const auto folder = bench::temporaryFolder("daxel-pipeline-bench-") / "merge";
    const ValidatedExtraction v = validated();
    std::size_t calls = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto counting = std::make_shared<testing::CountingStore>(freshStore(folder));
        GraphMerger merger{counting, PipelineConfiguration::atLaunch(), Date(5000), "extractor/v1 bench", SupersessionDetector{}};
        state.ResumeTiming();
        benchmark::DoNotOptimize(merger.merge(v, extraction().batch, {}));
        calls = static_cast<std::size_t>(counting->total());
    }
    state.counters["store_calls"] = static_cast<double>(calls);
    state.SetLabel("5,000 nodes and 20,000 memories stored");
}
BENCHMARK(BM_Merge)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_MergeStoreCallsReplayed(benchmark::State& state) {
    const auto folder = bench::temporaryFolder("daxel-pipeline-bench-") / "replay";
    std::vector<bench::RecordingStore::Call> calls;
    {
        auto recording = std::make_shared<bench::RecordingStore>(freshStore(folder));
        GraphMerger{recording, PipelineConfiguration::atLaunch(), Date(5000), "extractor/v1 bench", SupersessionDetector{}}.merge(
            validated(), extraction().batch, {});
        calls = std::move(recording->calls);
    }
    bench::replay(state, calls, [&] { return freshStore(folder); });
    state.SetLabel("the merge's store calls alone");
}
BENCHMARK(BM_MergeStoreCallsReplayed)->Unit(benchmark::kMillisecond)->Iterations(10);

// MARK: Journal

/// A journal at its limits: 500 dead letters, 300 background calls of the last day, 200 node
/// touches, with some retries and style samples.
PipelineJournalState fullJournal() {
    PipelineJournalState state;
    for (int i = 0; i < 500; ++i)
        state.deadLetters.push_back({TypedID<SourceRecord>(makeUUIDString()), 3,
                                     "Extraction failed: The model returned output that could not be read.",
                                     Date(700000000 + i)});
    for (int i = 0; i < 300; ++i) state.backgroundCalls.push_back(Date(800000000 - 86000 + i * 250.5));
    for (int i = 0; i < 200; ++i)
        state.nodeTouches[TypedID<Node>(makeUUIDString())] = {i % 4, Date(700000000 + i), std::nullopt};
    for (int i = 0; i < 40; ++i) {
        state.attempts[TypedID<SourceRecord>(makeUUIDString())] = {1, "Extraction failed: timeout", Date(800000000)};
        state.styleSampleIDs.push_back(TypedID<SourceRecord>(makeUUIDString()));
    }
    return state;
}

void BM_PersistFullJournal(benchmark::State& state) {
    const auto folder = bench::temporaryFolder("daxel-pipeline-bench-") / "journal";
    const auto url = folder / "pipeline-journal.json";
    PipelineJournalFile{url}.save(fullJournal());
    IngestPipeline pipeline(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                            std::make_shared<FixedWallClock>(Date(800000000)), PipelineConfiguration::atLaunch(), url);
    for (auto _ : state) pipeline.persistJournal();
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(url));
    state.SetLabel("500 dead letters, 300 calls, 200 node touches");
}
BENCHMARK(BM_PersistFullJournal)->Unit(benchmark::kMicrosecond);

void BM_WriteAtomicallyJournalBytes(benchmark::State& state) {
    const auto folder = bench::temporaryFolder("daxel-pipeline-bench-") / "journal-bytes";
    std::filesystem::create_directories(folder);
    const std::string bytes = PipelineJournalFile::encoded(fullJournal());
    for (auto _ : state) FileProtection::writeAtomically(folder / "pipeline-journal.json", bytes);
    state.counters["bytes"] = static_cast<double>(bytes.size());
    state.SetLabel("the same bytes, one atomic write");
}
BENCHMARK(BM_WriteAtomicallyJournalBytes)->Unit(benchmark::kMicrosecond);

}  // namespace
// MARK: - Intake

/// A store of 100,000 window-text sources, built once and opened again for each benchmark.
std::shared_ptr<SharedStoreInterfaces> intakeStore(const std::filesystem::path& folder) {
    static const std::filesystem::path populated = [] {
        const auto path = bench::temporaryFolder("daxel-pipeline-bench-") / "intake-template.sqlite";
        SQLiteMemoryStore store(StoreLocation::file(path), false, std::make_shared<FixedWallClock>(Date(5000)));
        for (int start = 0; start < 100000; start += 5000)
            store.write([&](Database& db) {
                for (int i = start; i < start + 5000; ++i) {
                    SourceRecord r = bench::source("stored-" + std::to_string(i), bench::prose(600, static_cast<uint32_t>(i), false));
                    r.windowTitle = "Stored window " + std::to_string(i % 700);
                    r.contentHash = "stored-hash-" + std::to_string(i);
                    SourceRows::insert(r, db);
                }
            });
        store.commitFullText();
        return path;
    }();
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    bench::copyStoreFile(populated, folder / "daxel.sqlite");
    return std::make_shared<SharedStoreInterfaces>(std::make_shared<SQLiteMemoryStore>(
        StoreLocation::file(folder / "daxel.sqlite"), false, std::make_shared<FixedWallClock>(Date(5000))));
}

struct IntakeRig {
    std::shared_ptr<SharedStoreInterfaces> store;
    std::shared_ptr<JSONSettingsStore> settings;
    std::unique_ptr<IngestPipeline> pipeline;

    explicit IntakeRig(const std::filesystem::path& folder)
        : store(intakeStore(folder)),
          settings(std::make_shared<JSONSettingsStore>(folder / "settings.json", std::make_shared<FixedWallClock>(Date(5000)))) {
        settings->update([](AppSettings& s) {
            s.capture.isEnabled = true;
            s.voice.learnsFromTyping = false;
        });
        pipeline = std::make_unique<IngestPipeline>(
            store, settings, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
            std::make_shared<DefaultSensitiveContentFilter>(CredentialRedactor::shared()),
            std::make_shared<FixedWallClock>(Date(760000000)), PipelineConfiguration::atLaunch(), std::nullopt);
    }
};

/// The replayed mix, in turn: a 20 kB browser page with secrets, a window's text, typing into a
/// field, a re-capture of the window within the minute, and a cosmetic edit of the window.
CaptureObservation mixed(int i) {
    CaptureObservation o;
    o.observedAt = Date(760000000);
    o.app = AppIdentity{std::string("org.mozilla.firefox"), "Firefox", std::nullopt};
    const int round = i / 5;
    const std::string windowText = bench::prose(1500, static_cast<uint32_t>(round), true);
    switch (i % 5) {
        case 0: {
            std::string page;
            while (page.size() < 20000)
                page += bench::prose(900, static_cast<uint32_t>(round + page.size()), false) +
                        "\nDeploy key: ghp_abcdefghijklmnopqrstuvwxyz0123456789\npassword: hunter22\n";
            o.windowTitle = "Wiki page " + std::to_string(round);
            o.url = "https://wiki.example.com/page/" + std::to_string(round) + "?session=abc123";
            o.visibleText = page;
            break;
        }
        case 1:
        case 3:  // the same window again, unchanged
            o.app = AppIdentity{std::string("com.example.notes"), "Notes", std::nullopt};
            o.windowTitle = "Notes " + std::to_string(round);
            o.visibleText = windowText;
            break;
        case 2:
            o.app = AppIdentity{std::string("com.example.mail"), "Mail", std::nullopt};
            o.windowTitle = "Compose";
            o.focusedFieldText = bench::prose(static_cast<std::size_t>(40 + 3 * round), 7, false);
            break;
        default:  // one word more than the window's text
            o.app = AppIdentity{std::string("com.example.notes"), "Notes", std::nullopt};
            o.windowTitle = "Notes " + std::to_string(round);
            o.visibleText = windowText + " ok";
    }
    return o;
}

void BM_IntakeReplayedMix(benchmark::State& state) {
    const auto folder = bench::temporaryFolder("daxel-pipeline-bench-") / "intake-mix";
    IntakeRig rig(folder);
    std::vector<double> latencies;
    std::array<int64_t, 5> storedByKind{}, heldByKind{};
    int i = 0;
    std::stop_source never;
    for (auto _ : state) {
        const PipelineDiagnostics before = rig.pipeline->diagnosticsSnapshot();
        const CaptureObservation observation = mixed(i++);
        auto stream = rig.pipeline->statusUpdates();
        stream.next(never.get_token());
        const auto start = std::chrono::steady_clock::now();
        rig.pipeline->ingest(observation);
        while (stream.next(never.get_token())->phase != PipelineStatus::Phase::idle) {
        }
        latencies.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
        const PipelineDiagnostics after = rig.pipeline->diagnosticsSnapshot();
        const auto kind = static_cast<std::size_t>((i - 1) % 5);
        storedByKind[kind] += after.sourcesStored - before.sourcesStored;
        heldByKind[kind] += after.recentDuplicatesIgnored - before.recentDuplicatesIgnored +
                            after.cosmeticChangesIgnored - before.cosmeticChangesIgnored;
    }
    for (std::size_t k = 0; k < storedByKind.size(); ++k)
    {
        state.counters["stored_" + std::to_string(k)] = static_cast<double>(storedByKind[k]);
        state.counters["held_" + std::to_string(k)] = static_cast<double>(heldByKind[k]);
    }
    const PipelineDiagnostics d = rig.pipeline->diagnosticsSnapshot();
    state.SetItemsProcessed(state.iterations());
    state.counters["p50_us"] = bench::percentile(latencies, 0.50);
    state.counters["p99_us"] = bench::percentile(latencies, 0.99);
    state.counters["stored"] = static_cast<double>(d.sourcesStored);
    state.counters["recent_dups"] = static_cast<double>(d.recentDuplicatesIgnored);
    state.counters["cosmetic"] = static_cast<double>(d.cosmeticChangesIgnored);
    state.SetLabel("100,000 sources stored; ingest() to stored, one at a time");
}
BENCHMARK(BM_IntakeReplayedMix)->Iterations(1000)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_IngestBurst(benchmark::State& state) {
    const auto folder = bench::temporaryFolder("daxel-pipeline-bench-") / "intake-burst";
    IntakeRig rig(folder);
    std::vector<double> latencies;
    std::vector<CaptureObservation> burst;
    for (int i = 0; i < 10000; ++i) burst.push_back(mixed(5 * i + 1));
    for (auto _ : state) {
        for (const CaptureObservation& observation : burst) {
            const auto start = std::chrono::steady_clock::now();
            rig.pipeline->ingest(observation);
            latencies.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
        }
        state.PauseTiming();
        rig.pipeline->flush();
        state.ResumeTiming();
    }
    state.counters["ingest_p50_us"] = bench::percentile(latencies, 0.50);
    state.counters["ingest_p99_us"] = bench::percentile(latencies, 0.99);
    state.counters["shed"] = static_cast<double>(rig.pipeline->diagnosticsSnapshot().observationsShedUnderLoad);
    state.SetLabel("10,000 observations of different windows in one burst");
}
BENCHMARK(BM_IngestBurst)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace daxel

BENCHMARK_MAIN();
