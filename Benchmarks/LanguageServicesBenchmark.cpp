// The language services' local work on large inputs: validating a large extraction answer
// (beside grounding its quotes alone) and rendering the evidence catalog of long sources (beside
// one pass counting their characters).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "DaxelAI/Services/Extraction/ExtractionValidator.hpp"
#include "DaxelAI/Services/Recall/EvidenceCatalog.hpp"
#include "DaxelCore/Privacy/EvidenceGrounding.hpp"
#include "DaxelCore/Support/Text.hpp"

namespace daxel {
namespace {

const char* const vocabulary[] = {"budget", "review",  "the",    "project", "Atlas",   "meeting", "approved",
                                  "team",   "hiring",  "plan",   "quarter", "with",    "design",  "launch",
                                  "notes",  "and",     "roadmap", "client", "invoice", "5,000",   "2025"};

/// A deterministic text of about `characters` characters of English-like words.
std::string prose(std::size_t characters, uint32_t seed) {
    std::string out;
    uint32_t state = seed * 2654435761u + 1;
    while (out.size() < characters) {
        state = state * 1664525u + 1013904223u;
        out += vocabulary[(state >> 8) % 21];
        out += (state >> 20) % 9 == 0 ? ".\n" : " ";
    }
    return out;
}

SourceRecord source(std::string id, std::string text) {
    SourceRecord r;
    r.id = TypedID<SourceRecord>(std::move(id));
    r.app = AppIdentity{"com.example.notes", "Notes", std::nullopt};
    r.windowTitle = "Weekly notes";
    r.text = std::move(text);
    return r;
}

/// A passage of the record's text starting at a word, about 60 characters.
std::string passage(const SourceRecord& record, std::size_t n) {
    std::size_t start = (n * 997) % (record.text.size() - 120);
    start = record.text.find(' ', start) + 1;
    const std::size_t end = record.text.rfind(' ', start + 60);
    return record.text.substr(start, end - start);
}

struct LargeAnswer {
    std::vector<SourceRecord> batch;
    JSONValue answer;
    std::vector<EvidenceRef> quotes;  ///< every quote of the answer, for grounding alone
};

const LargeAnswer& largeAnswer() {
    static const LargeAnswer built = [] {
        LargeAnswer a;
        for (uint32_t i = 0; i < 20; ++i) a.batch.push_back(source("s" + std::to_string(i), prose(6000, i)));
        std::size_t n = 0;
        const auto evidence = [&](std::size_t count) {
            JSONValue::Array list;
            for (std::size_t k = 0; k < count; ++k, ++n) {
                const SourceRecord& record = a.batch[n % a.batch.size()];
                const std::string quote = passage(record, n);
                a.quotes.push_back(EvidenceRef{record.id, quote});
                list.push_back(JSONValue::object({{"source_id", record.id.rawValue}, {"quote", quote}}));
            }
            return JSONValue(std::move(list));
        };
        JSONValue::Array entities, relationships, memories;
        for (std::size_t e = 0; e < 60; ++e)
            entities.push_back(JSONValue::object({{"ref", "e" + std::to_string(e)},
                                                  {"existing_node_id", nullptr},
                                                  {"kind", "topic"},
                                                  {"name", vocabulary[e % 21]},
                                                  {"aliases", JSONValue::array({vocabulary[(e + 3) % 21]})},
                                                  {"attributes", JSONValue::emptyArray()},
                                                  {"evidence", evidence(2)},
                                                  {"confidence", 0.8}}));
        for (std::size_t r = 0; r < 100; ++r)
            relationships.push_back(JSONValue::object({{"from_ref", "e" + std::to_string(r % 60)},
                                                       {"to_ref", "e" + std::to_string((r + 7) % 60)},
                                                       {"kind", "RELATED_TO"},
                                                       {"evidence", evidence(2)},
                                                       {"confidence", 0.7}}));
        for (std::size_t m = 0; m < 150; ++m) {
            JSONValue quotes = evidence(2);
            const std::string statement = *(*quotes.arrayValue())[0].find("quote")->stringValue();
            memories.push_back(JSONValue::object({{"statement", statement},
                                                  {"kind", "fact"},
                                                  {"layer", "extracted"},
                                                  {"subject_refs", JSONValue::array({"e" + std::to_string(m % 60)})},
                                                  {"occurred_at", "2025-03-14"},
                                                  {"evidence", std::move(quotes)},
                                                  {"confidence", 0.6}}));
        }
        a.answer = JSONValue::object({{"entities", JSONValue(std::move(entities))},
                                      {"relationships", JSONValue(std::move(relationships))},
                                      {"memories", JSONValue(std::move(memories))}});
        return a;
    }();
    return built;
}

void BM_ExtractionValidatorLargeAnswer(benchmark::State& state) {
    const auto& a = largeAnswer();
    ExtractionContext context;
    context.retractedStatements = {"the budget was approved for the quarter", "hiring plan with the client"};
    std::size_t accepted = 0, rejected = 0;
    for (auto _ : state) {
        const ExtractionValidator validator(a.batch, context, Confidence::extractionFloor, TimeZone::utc());
        const auto out = validator.validate(a.answer);
        accepted = out.entities.size() + out.relationships.size() + out.memories.size();
        rejected = out.rejected.size();
        benchmark::DoNotOptimize(out);
    }
    state.counters["accepted"] = static_cast<double>(accepted);
    state.counters["rejected"] = static_cast<double>(rejected);
    state.counters["quotes"] = static_cast<double>(a.quotes.size());
}
BENCHMARK(BM_ExtractionValidatorLargeAnswer)->Unit(benchmark::kMillisecond);

void BM_GroundedRefsOfTheSameQuotes(benchmark::State& state) {
    const auto& a = largeAnswer();
    SourceRecordMap sources;
    for (const auto& record : a.batch) sources.emplace(record.id, record);
    for (auto _ : state) benchmark::DoNotOptimize(EvidenceGrounding::groundedRefs(a.quotes, sources));
    state.counters["quotes"] = static_cast<double>(a.quotes.size());
}
BENCHMARK(BM_GroundedRefsOfTheSameQuotes)->Unit(benchmark::kMillisecond);

struct LongCatalog {
    EvidenceCatalog catalog;
    std::vector<std::string> texts;
};

const LongCatalog& longCatalog() {
    static const LongCatalog built = [] {
        LongCatalog c;
        for (uint32_t i = 0; i < 20; ++i) {
            SourceRecord record = source("s" + std::to_string(i), prose(50000, 100 + i));
            RetrievedItem item;
            item.target = SearchTarget::source(record.id);
            item.title = "Weekly notes";
            item.appName = "Notes";
            item.evidence = {EvidenceRef{record.id}};
            // Half the items carry a snippet found deep in the text; the others are placed by the
            // question's words.
            item.snippet = i % 2 == 0 ? "\u2026" + passage(record, 40000 + i) + "\u2026" : "not in the text";
            c.texts.push_back(record.text);
            c.catalog.sources.emplace(record.id, std::move(record));
            c.catalog.items.push_back(std::move(item));
        }
        return c;
    }();
    return built;
}

void BM_EvidenceCatalogRender(benchmark::State& state) {
    const auto& c = longCatalog();
    for (auto _ : state) benchmark::DoNotOptimize(c.catalog.render(1200, "when was the hiring plan approved for the client"));
    state.counters["items"] = static_cast<double>(c.catalog.items.size());
}
BENCHMARK(BM_EvidenceCatalogRender)->Unit(benchmark::kMillisecond);

void BM_GraphemeCountOfTheSameTexts(benchmark::State& state) {
    const auto& c = longCatalog();
    for (auto _ : state) {
        std::size_t total = 0;
        for (const auto& text : c.texts) total += Text::graphemeCount(text);
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_GraphemeCountOfTheSameTexts)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace daxel

BENCHMARK_MAIN();
