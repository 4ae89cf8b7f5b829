// Grounded field fill. The evidence stage at its worst case (12 retrieved items each behind a
// 20,000-character source and 8 entity facts): whether a candidate exists, the candidates read
// directly, and the grounding check in each mode, beside one scan of the e-mail pattern over
// the same texts, the floor any reading of candidates pays. Then a model-free fill on a store
// of 100,000 captured records (p50 and p95) beside the retrieval of the same query alone.

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "BenchmarkSupport.hpp"
#include "RetrievalCorpus.hpp"
#include "DaxelAI/Services/FieldFill/FieldGrounder.hpp"
#include "DaxelAI/Services/FieldFill/GroundedFieldFillService.hpp"
#include "DaxelCore/Privacy/ContentFingerprint.hpp"
#include "DaxelCore/Support/Regex.hpp"
#include "DaxelRetrieval/Engine/HybridRetrievalEngine.hpp"
#include "DaxelRetrieval/Engine/SQLiteRetrievalStore.hpp"
#include "DaxelStore/SQLiteMemoryStore.hpp"
#include "DaxelStore/SharedStoreInterfaces.hpp"

namespace {

using namespace daxel;
using Clock = std::chrono::steady_clock;
using bench::percentile;

std::string sourceText(std::mt19937_64& rng, std::size_t characters) {
    static const auto words = bench::syllableWords();
    std::string text;
    while (text.size() < characters) {
        text += words[rng() % words.size()];
        text += (rng() % 13 == 0) ? ". " : " ";
        if (rng() % 400 == 0) text += "call 020 7946 0" + std::to_string(100 + rng() % 800) + " ";
    }
    text.resize(characters);
    return text;
}

FieldEvidence worstCaseEvidence() {
    std::mt19937_64 rng(11);
    EvidenceCatalog catalog;
    for (int i = 0; i < 12; ++i) {
        const std::string id = "src-" + std::to_string(i);
        RetrievedItem item;
        item.target = SearchTarget::source(TypedID<SourceRecord>(id));
        item.title = "Window " + std::to_string(i);
        item.snippet = "Jane Doe wrote about the launch";
        item.evidence = {EvidenceRef{TypedID<SourceRecord>(id)}};
        catalog.items.push_back(item);
        SourceRecord record;
        record.id = TypedID<SourceRecord>(id);
        record.text = sourceText(rng, 20000);
        record.app = AppIdentity{"com.example.notes", "Notes", std::nullopt};
        catalog.sources.emplace(record.id, record);
    }
    std::vector<EntityFact> facts;
    for (int i = 0; i < 8; ++i) {
        Node n;
        n.id = TypedID<Node>("node-" + std::to_string(i));
        n.kind = NodeKind::person;
        n.name = "Person " + std::to_string(i);
        n.aliases = {"P" + std::to_string(i)};
        n.attributes = {{"email", "person" + std::to_string(i) + "@example.org"},
                        {"phone", "+44 20 7946 09" + std::to_string(10 + i)},
                        {"address", std::to_string(10 + i) + " Baker Street, London"}};
        facts.push_back(EntityFact{n, std::nullopt});
    }
    return FieldEvidence(std::move(catalog), std::move(facts), "Jane Doe");
}

FieldQueryPlan planFor(FieldInputType type, std::string label) {
    FieldDescriptor field;
    field.inputType = type;
    field.label = std::move(label);
    field.labelConfidence = 1;
    field.isEditable = true;
    field.app = AppIdentity{"com.example.forms", "Forms", 1};
    return FieldQueryBuilder(12).plan(field, std::string("Jane Doe"), std::nullopt);
}

template <class Body>
void measure(benchmark::State& state, Body body) {
    std::vector<double> micros;
    for (auto _ : state) {
        const auto start = Clock::now();
        body();
        micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    state.counters["p50_us"] = percentile(micros, 0.50);
    state.counters["p95_us"] = percentile(micros, 0.95);
}

void BM_EmailScanFloor(benchmark::State& state) {
    const FieldEvidence evidence = worstCaseEvidence();
    const auto texts = evidence.allTexts();
    const Regex email(FieldGrounder::emailPattern);
    measure(state, [&] {
        std::size_t found = 0;
        for (const auto& entry : texts) found += email.matches(entry.second).size();
        benchmark::DoNotOptimize(found);
    });
}
BENCHMARK(BM_EmailScanFloor)->Iterations(30)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_HasCandidate(benchmark::State& state) {
    const FieldEvidence evidence = worstCaseEvidence();
    const auto kind = static_cast<FieldFactKind>(state.range(0));
    const FieldQueryPlan plan = planFor(FieldInputType::email, "Email");
    measure(state, [&] { benchmark::DoNotOptimize(evidence.hasCandidate(kind, plan)); });
    state.SetLabel(std::string(enumText(kind)));
}
BENCHMARK(BM_HasCandidate)->DenseRange(0, 6)->Iterations(20)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_LocalCandidates(benchmark::State& state) {
    const FieldEvidence evidence = worstCaseEvidence();
    const auto kind = static_cast<FieldFactKind>(state.range(0));
    measure(state, [&] { benchmark::DoNotOptimize(evidence.localCandidates(kind, {"Person 3", "Jane Doe"})); });
    state.SetLabel(std::string(enumText(kind)));
}
BENCHMARK(BM_LocalCandidates)->DenseRange(0, 3)->Iterations(30)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_Check(benchmark::State& state) {
    const FieldEvidence evidence = worstCaseEvidence();
    struct Mode {
        FieldInputType type;
        const char* label;
        const char* value;
    };
    static const Mode modes[] = {
        {FieldInputType::email, "Email", "person3@example.org"},
        {FieldInputType::phone, "Phone", "+44 20 7946 0913"},
        {FieldInputType::url, "Website", "www.example.org"},
        {FieldInputType::personName, "Full name", "Person 3"},
        {FieldInputType::postalCode, "Postal code", "NW1 6XE"},
        {FieldInputType::address, "Street address", "13 Baker Street, London"},
        {FieldInputType::date, "Date", "03/04/2026"},
        {FieldInputType::message, "Message", "Thanks, Jane will call Person 3 about the launch at 4."},
    };
    const Mode& mode = modes[state.range(0)];
    const FieldQueryPlan plan = planFor(mode.type, mode.label);
    measure(state, [&] { benchmark::DoNotOptimize(FieldGrounder::check(mode.value, plan, evidence, {"context"})); });
    state.SetLabel(std::string(enumText(mode.type)) + "/" + std::string(enumText(plan.grounding)));
}
BENCHMARK(BM_Check)->DenseRange(0, 7)->Iterations(20)->UseRealTime()->Unit(benchmark::kMillisecond);

// MARK: - A model-free fill on a large store

class NoProvider final : public LLMProviderSource {
public:
    ResolvedLLM resolve(LLMPurpose, bool) override { throw DaxelError::providerNotConfigured("No provider."); }
};

std::shared_ptr<SQLiteMemoryStore> largeStore() {
    static std::shared_ptr<SQLiteMemoryStore> store = [] {
        auto s = std::make_shared<SQLiteMemoryStore>(
            StoreLocation::file(bench::temporaryFolder("daxel-field-fill-bench-") / "fill.sqlite"), false,
            std::make_shared<FixedWallClock>(bench::RetrievalCorpus::kNow));
        bench::RetrievalCorpus::fill(*s, 100000, "none", false);
        Memory m;
        m.id = TypedID<Memory>("m-email");
        m.statement = "Jane Doe's email address is jane@doe.example";
        m.confidence = Confidence(0.9);
        m.createdAt = bench::RetrievalCorpus::kNow.adding(-60);
        m.updatedAt = m.createdAt;
        s->insertMemory(m);
        return s;
    }();
    return store;
}

std::shared_ptr<HybridRetrievalEngine> engineOver(const std::shared_ptr<SQLiteMemoryStore>& store) {
    return std::make_shared<HybridRetrievalEngine>(
        std::make_shared<SQLiteRetrievalStore>(store), nullptr, std::make_shared<FixedWallClock>(bench::RetrievalCorpus::kNow),
        std::make_shared<const GregorianCalendar>(TimeZone::utc()), RetrievalTuning::defaultTuning());
}

FieldDescriptor emailField() {
    FieldDescriptor field;
    field.id = TypedID<FieldDescriptor>("field-email");
    field.inputType = FieldInputType::email;
    field.label = "Email";
    field.labelConfidence = 1;
    field.isEditable = true;
    field.app = AppIdentity{"com.example.forms", "Forms", 1};
    return field;
}

void BM_ModelFreeFill(benchmark::State& state) {
    auto database = largeStore();
    auto shared = std::make_shared<SharedStoreInterfaces>(database);
    auto clock = std::make_shared<FixedWallClock>(bench::RetrievalCorpus::kNow);
    AppSettings settings;
    settings.userDisplayName = "Jane Doe";
    GroundedFieldFillService service(engineOver(database), std::make_shared<NoProvider>(), shared, shared, shared,
                                     nullptr, nullptr, nullptr, [settings] { return settings; }, clock,
                                     FieldQueryBuilder(12), 120, 0, 50, nullptr, nullptr, nullptr,
                                     [](DaxelAIModule::Prompt) { return std::string("prompt"); });
    const FieldDescriptor field = emailField();
    const FieldFillRequest request{field, FieldFillVariant::initial(), std::nullopt,
                                   FieldAssistAuthorization{UUID::make(), field.id, FieldAssistGesture::keyboard,
                                                            clock->now()},
                                   false};
    FieldFillService& fills = service;
    std::string value;
    fills.fill(request, {});  // warm
    measure(state, [&] {
        const auto result = fills.fill(request, {});
        if (const auto* filled = result.outcome.as<FieldFillOutcome::Filled>()) value = filled->text;
    });
    state.SetLabel(value);
}
BENCHMARK(BM_ModelFreeFill)->Iterations(40)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_RetrieveSameQueryAlone(benchmark::State& state) {
    auto engine = engineOver(largeStore());
    const FieldQueryPlan plan = FieldQueryBuilder(12).plan(emailField(), std::string("Jane Doe"), std::nullopt);
    engine->retrieve(plan.query, {});
    measure(state, [&] { benchmark::DoNotOptimize(engine->retrieve(plan.query, {}).items.size()); });
    state.SetLabel(plan.query.text);
}
BENCHMARK(BM_RetrieveSameQueryAlone)->Iterations(40)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
