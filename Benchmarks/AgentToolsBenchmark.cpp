// The chat agent's tools on realistic stores: the memory search tool on 100,000 captured records
// beside the hybrid retrieval alone on the same questions (the gap is the tool's own cost:
// loading the evidence, excerpts, rendering, redaction); the entity tool at depth 1 and 2 on a
// graph of 5,000 entities beside the bare store calls it makes; and the video transcript's
// caption parser on a three-hour caption document (about 2 MB) beside one pass of the element
// pattern alone, with the redaction of a transcript of 160,000 characters.

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "BenchmarkSupport.hpp"
#include "RetrievalCorpus.hpp"
#include "DaxelAI/Agent/Tools/AgentToolSupport.hpp"
#include "DaxelAI/Agent/Tools/GetEntityTool.hpp"
#include "DaxelAI/Agent/Tools/SearchMemoryTool.hpp"
#include "DaxelAI/Agent/Tools/VideoTranscriptTool.hpp"
#include "DaxelAI/Video/YouTubeTranscriptClient.hpp"
#include "DaxelCore/Models/Settings/AppSettings.hpp"
#include "DaxelCore/Privacy/CredentialRedactor.hpp"
#include "DaxelCore/Support/Regex.hpp"
#include "DaxelCore/Support/Text.hpp"
#include "DaxelRetrieval/Engine/HybridRetrievalEngine.hpp"
#include "DaxelRetrieval/Engine/SQLiteRetrievalStore.hpp"
#include "DaxelStore/SQLiteMemoryStore.hpp"
#include "DaxelStore/SharedStoreInterfaces.hpp"

namespace {

using namespace daxel;
using Clock = std::chrono::steady_clock;
using bench::percentile;
using bench::RetrievalCorpus;

AgentToolContext context() {
    AgentToolContext c;
    c.now = RetrievalCorpus::kNow;
    c.calendar = std::make_shared<const GregorianCalendar>(TimeZone::utc());
    c.captureSettings = AppSettings::defaults().capture;
    return c;
}

double millisSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void report(benchmark::State& state, std::vector<double>& millis) {
    state.counters["p50_ms"] = percentile(millis, 0.50);
    state.counters["p95_ms"] = percentile(millis, 0.95);
}

// MARK: Memory search

std::shared_ptr<SQLiteMemoryStore> captures() {
    static const auto store = [] {
        auto s = std::make_shared<SQLiteMemoryStore>(
            StoreLocation::file(bench::temporaryFolder("daxel-agent-tools-bench-") / "search.sqlite"), false,
            std::make_shared<FixedWallClock>(RetrievalCorpus::kNow));
        RetrievalCorpus::fill(*s, 100000, "none", false);
        return s;
    }();
    return store;
}

std::shared_ptr<HybridRetrievalEngine> engine() {
    return std::make_shared<HybridRetrievalEngine>(std::make_shared<SQLiteRetrievalStore>(captures()), nullptr,
                                                   std::make_shared<FixedWallClock>(RetrievalCorpus::kNow),
                                                   std::make_shared<const GregorianCalendar>(TimeZone::utc()),
                                                   RetrievalTuning::defaultTuning());
}

/// The query the tool builds for its default limit of 8.
RetrievalQuery toolQuery(const char* question) { return RetrievalQuery{question, SearchFilters::unfiltered(), 8, 1, 50}; }

void BM_RetrieveAlone(benchmark::State& state) {
    auto retriever = engine();
    const auto query = toolQuery(RetrievalCorpus::kQuestions[state.range(0)]);
    retriever->retrieve(query, {});
    std::vector<double> millis;
    for (auto _ : state) {
        const auto start = Clock::now();
        benchmark::DoNotOptimize(retriever->retrieve(query, {}));
        millis.push_back(millisSince(start));
    }
    report(state, millis);
}
BENCHMARK(BM_RetrieveAlone)->DenseRange(0, 2)->ArgName("question")->Iterations(40)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_SearchMemoryTool(benchmark::State& state) {
    SearchMemoryTool tool(engine(), std::make_shared<SharedStoreInterfaces>(captures()), 700);
    const JSONValue input = JSONValue::object({{"query", RetrievalCorpus::kQuestions[state.range(0)]}});
    const auto c = context();
    tool.run(input, c);
    std::vector<double> millis;
    std::size_t characters = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        characters = tool.run(input, c).content.size();
        millis.push_back(millisSince(start));
    }
    report(state, millis);
    state.counters["content_bytes"] = static_cast<double>(characters);
}
BENCHMARK(BM_SearchMemoryTool)->DenseRange(0, 2)->ArgName("question")->Iterations(40)->UseRealTime()->Unit(benchmark::kMillisecond);

// MARK: Entity

/// 5,000 entities, each linked to four others, with 40 memories about the first, cited from 40
/// captures.
std::shared_ptr<SQLiteMemoryStore> graph() {
    static const auto store = [] {
        auto s = std::make_shared<SQLiteMemoryStore>(
            StoreLocation::file(bench::temporaryFolder("daxel-agent-tools-bench-") / "graph.sqlite"), false,
            std::make_shared<FixedWallClock>(RetrievalCorpus::kNow));
        std::mt19937_64 rng(11);
        const Date at = RetrievalCorpus::kNow.adding(-86400);
        const auto provenance = [&](std::vector<EvidenceRef> evidence = {}) {
            return Provenance{ProvenanceOrigin::llmExtraction, "bench", at, std::move(evidence)};
        };
        for (int i = 0; i < 5000; ++i) {
            Node n;
            n.id = TypedID<Node>("node-" + std::to_string(i));
            n.kind = i % 3 == 0 ? NodeKind::project : NodeKind::person;
            n.name = "Entity " + std::to_string(i);
            n.aliases = {"E" + std::to_string(i)};
            n.summary = "Summary of entity " + std::to_string(i) + " with a few words about what it does.";
            n.attributes = {{"role", "member"}, {"team", "t" + std::to_string(i % 40)}};
            n.confidence = Confidence(0.8);
            n.provenance = provenance();
            n.createdAt = at;
            n.updatedAt = at;
            s->upsertNode(n);
        }
        for (int i = 0; i < 5000; ++i)
            for (int k = 0; k < 2; ++k) {
                Edge e;
                e.id = TypedID<Edge>("edge-" + std::to_string(i) + "-" + std::to_string(k));
                e.kind = k ? "WORKS_ON" : "COMMUNICATES_WITH";
                e.from = TypedID<Node>("node-" + std::to_string(i));
                e.to = TypedID<Node>("node-" + std::to_string((i + 1 + rng() % 4999) % 5000));  // never itself
                e.confidence = Confidence(0.5 + static_cast<double>(rng() % 50) / 100);
                e.provenance = provenance();
                e.createdAt = at;
                e.updatedAt = at;
                s->upsertEdge(e);
            }
        RetrievalCorpus corpus;
        for (int i = 0; i < 40; ++i) {
            auto record = corpus.record(i, 40);
            s->insertSource(record);
            Memory m;
            m.id = TypedID<Memory>("mem-" + std::to_string(i));
            m.kind = i % 2 ? MemoryKind::decision : MemoryKind::fact;
            m.statement = "Statement " + std::to_string(i) + " about entity 0";
            m.subjects = {TypedID<Node>("node-0")};
            m.confidence = Confidence(0.8);
            m.provenance = provenance({EvidenceRef{record.id, "quoted words " + std::to_string(i)}});
            m.createdAt = at.adding(i);
            m.updatedAt = at.adding(i);
            s->insertMemory(m);
        }
        return s;
    }();
    return store;
}

void BM_GetEntityTool(benchmark::State& state) {
    auto store = std::make_shared<SharedStoreInterfaces>(graph());
    GetEntityTool tool(store, store, store);
    const JSONValue input = JSONValue::object({{"name_or_id", "Entity 0"}, {"depth", state.range(0)}});
    const auto c = context();
    tool.run(input, c);
    std::vector<double> millis;
    for (auto _ : state) {
        const auto start = Clock::now();
        benchmark::DoNotOptimize(tool.run(input, c));
        millis.push_back(millisSince(start));
    }
    report(state, millis);
}
BENCHMARK(BM_GetEntityTool)->DenseRange(1, 2)->ArgName("depth")->Iterations(60)->UseRealTime()->Unit(benchmark::kMillisecond);

/// The store calls of one description: identifier and name lookups, the neighbourhood, the
/// memories and their sources.
void BM_EntityStoreCalls(benchmark::State& state) {
    auto store = graph();
    const auto c = context();
    std::vector<double> millis;
    for (auto _ : state) {
        const auto start = Clock::now();
        store->node(TypedID<Node>("Entity 0"));
        const auto nodes = store->findNodes("Entity 0", std::nullopt);
        benchmark::DoNotOptimize(store->neighborhood({nodes.at(0).id}, state.range(0), 30, std::nullopt));
        MemoryQuery q;
        q.subject = nodes[0].id;
        q.statuses = {MemoryStatus::active};
        q.limit = 40;
        std::vector<TypedID<SourceRecord>> ids;
        for (const auto& m : store->memories(q))
            for (const auto& id : m.provenance.sourceRecordIDs()) ids.push_back(id);
        benchmark::DoNotOptimize(store->sources(ids));
        millis.push_back(millisSince(start));
    }
    report(state, millis);
}
BENCHMARK(BM_EntityStoreCalls)->DenseRange(1, 2)->ArgName("depth")->Iterations(60)->UseRealTime()->Unit(benchmark::kMillisecond);

// MARK: Captions

/// Three hours of automatic captions in the site's default format: a cue every 2.5 seconds, about
/// 2 MB.
const std::string& captionDocument() {
    static const std::string document = [] {
        std::mt19937_64 rng(5);
        const auto words = bench::syllableWords();
        std::string out = "<?xml version=\"1.0\" encoding=\"utf-8\" ?><transcript>";
        for (double t = 0; t < 3 * 3600; t += 2.5) {
            std::string text;
            for (int w = 0; w < 44; ++w) text += (w ? " " : "") + words[rng() % words.size()];
            out += "<text start=\"" + std::to_string(t) + "\" dur=\"2.5\">" + text + " it&amp;#39;s</text>\n";
        }
        return out + "</transcript>";
    }();
    return document;
}

void BM_ParseCuesAndParagraphs(benchmark::State& state) {
    const std::string& document = captionDocument();
    std::size_t characters = 0;
    for (auto _ : state) {
        const auto segments = YouTubeTranscriptClient::parseCues(document);
        characters = VideoTranscriptTool::paragraphs(segments).size();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * document.size()));
    state.counters["document_MB"] = static_cast<double>(document.size()) / 1e6;
    state.counters["paragraph_bytes"] = static_cast<double>(characters);
}
BENCHMARK(BM_ParseCuesAndParagraphs)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_ElementPatternAlone(benchmark::State& state) {
    const std::string& document = captionDocument();
    const Regex element("<(?:p|text)\\b([^>]*)>(.*?)</(?:p|text)>", RegexFlags::dotMatchesLineSeparators,
                        RegexLimits{0, 8 * 1024 * 1024});
    for (auto _ : state) benchmark::DoNotOptimize(element.matches(document).size());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * document.size()));
}
BENCHMARK(BM_ElementPatternAlone)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_RedactTranscript(benchmark::State& state) {
    const auto segments = YouTubeTranscriptClient::parseCues(captionDocument());
    const std::string transcript(Text::graphemePrefix(VideoTranscriptTool::paragraphs(segments), 160000));
    for (auto _ : state) benchmark::DoNotOptimize(CredentialRedactor::shared().redact(transcript));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * transcript.size()));
}
BENCHMARK(BM_RedactTranscript)->Iterations(10)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
