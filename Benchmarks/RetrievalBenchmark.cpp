// Hybrid retrieval end to end over the memory database: p50 and p95 of one retrieval on stores
// of 10,000 and 100,000 captured records, without vectors (the memory server: no embedder) and
// with one 512-float vector per record (the on-device embedder for the question), and on a store
// of 1,000,000 records (a year of memory) without vectors, for a keyword question, a time
// question and a question that names someone. Then the questions of a year of memory on
// Zipf-worded stores of 10,000 and 100,000 records (1,000,000 with DAXEL_BENCH_FULL=1), whose
// commonest words occur in nearly every record (of 60 words, and of 60 to 260): a three-word
// keyword question, two common words, a rare word, a name question and a time question, each
// as `retrieve()` (no vectors), beside the store search of the question's first full-text text (`searchText`, the engine's
// limit), FTS5's ranked statement alone for its all-terms expression, and the full-text signal
// (every text of the question's plan, searched at once and merged) that `retrieve()` waits for.
// And on the same stores, questions whose last word begins many words, as the store searches
// them, as it searches them through FTS5 alone, and as FTS5's ranked statement.
//
// The stores are built once per size in a temporary folder from the synthetic evidence of
// RetrievalCorpus.hpp (each size's build time is reported; DAXEL_BENCH_STORES keeps them
// between runs, see BenchmarkSupport.hpp).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "BenchmarkSupport.hpp"
#include "RetrievalCorpus.hpp"
#include "DaxelAI/Embeddings/NLEmbeddingProvider.hpp"
#include "DaxelRetrieval/Engine/FullTextSearcher.hpp"
#include "DaxelRetrieval/Engine/HybridRetrievalEngine.hpp"
#include "DaxelRetrieval/Engine/SQLiteRetrievalStore.hpp"
#include "DaxelRetrieval/Query/FullTextQueryPlan.hpp"
#include "DaxelStore/Search/FTSQuery.hpp"
#include "DaxelStore/Search/TextSearch.hpp"
#include "DaxelStore/SQLiteMemoryStore.hpp"

namespace {

using namespace daxel;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

using bench::RetrievalCorpus;
const Date kNow = RetrievalCorpus::kNow;

fs::path benchFolder() { return bench::temporaryFolder("daxel-retrieval-bench-"); }

std::shared_ptr<NLEmbeddingProvider> embedder() {
    static const auto shared = std::make_shared<NLEmbeddingProvider>("en", 1000, 8);
    return shared;
}

/// Seconds each store took to build, by name.
std::map<std::string, double> buildSeconds;

/// The store `name` (a file of the benchmark folder), built once by `fill` and kept open.
std::shared_ptr<SQLiteMemoryStore> cachedStore(const std::string& name,
                                               const std::function<void(SQLiteMemoryStore&)>& fill) {
    static std::map<std::string, std::shared_ptr<SQLiteMemoryStore>> stores;
    auto& slot = stores[name];
    if (slot) return slot;
    const auto open = [&](const fs::path& file) {
        slot = std::make_shared<SQLiteMemoryStore>(StoreLocation::file(file), false,
                                                   std::make_shared<FixedWallClock>(kNow));
    };
    const fs::path file = benchFolder() / (name + ".sqlite");
    buildSeconds[name] = bench::builtDatabase(file, name, [&](const fs::path& path) {
        open(path);
        fill(*slot);
    });
    if (!slot) open(file);
    slot->commitFullText();  // a kept file from before its index was kept beside it
    // After it opens, the store reads every block of its index in the background. Reading them
    // twice here first ends after that check has (it began earlier), so that no case is measured
    // beside it.
    for (int i = 0; i < 2; ++i) slot->checkFullTextIndex();
    return slot;
}

std::string storeName(int64_t count) { return "retrieval-" + std::to_string(count); }

/// A store with `count` records and one vector of the embedder's model each; a store of a
/// million records (a year of memory) holds no vectors, which would take 2 GB.
std::shared_ptr<SQLiteMemoryStore> store(int64_t count) {
    return cachedStore(storeName(count), [count](SQLiteMemoryStore& s) {
        RetrievalCorpus::fill(s, count, embedder()->modelID(), count < 1000000);
    });
}

/// The Zipf-worded store of `count` records of 60 words, or of 60 to `longest`.
std::string zipfName(int64_t count, int longest = 60) {
    return (longest == 60 ? "retrieval-zipf-" : "retrieval-zipf" + std::to_string(longest) + "-") + std::to_string(count);
}
std::shared_ptr<SQLiteMemoryStore> zipfStore(int64_t count, int longest = 60) {
    return cachedStore(zipfName(count, longest),
                       [=](SQLiteMemoryStore& s) { bench::ZipfRetrievalCorpus::fill(s, count, 60, longest); });
}

using bench::percentile;

/// Arguments: records, vectors (0 or 1), question (0 keyword, 1 time, 2 name).
void BM_Retrieve(benchmark::State& state) {
    const int64_t count = state.range(0);
    const bool withVectors = state.range(1) != 0;
    const char* question = RetrievalCorpus::kQuestions[state.range(2)];
    HybridRetrievalEngine engine(std::make_shared<SQLiteRetrievalStore>(store(count)),
                                 withVectors ? embedder() : nullptr, std::make_shared<FixedWallClock>(kNow),
                                 std::make_shared<const GregorianCalendar>(TimeZone::utc()),
                                 RetrievalTuning::defaultTuning());
    const RetrievalQuery query{question, SearchFilters::unfiltered(), 10, 2, 50};
    engine.retrieve(query, {});  // warm: the vector matrix is loaded, statements prepared
    std::vector<double> millis;
    size_t items = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        items = engine.retrieve(query, {}).items.size();
        millis.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    state.counters["p50_ms"] = percentile(millis, 0.50);
    state.counters["p95_ms"] = percentile(millis, 0.95);
    state.counters["items"] = static_cast<double>(items);
    state.counters["store_build_s"] = buildSeconds[storeName(count)];
}
BENCHMARK(BM_Retrieve)
    ->ArgsProduct({{10000, 100000}, {0, 1}, {0, 1, 2}})
    ->ArgNames({"records", "vectors", "question"})
    ->Iterations(40)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Retrieve)
    ->ArgsProduct({{1000000}, {0}, {0, 1, 2}})
    ->ArgNames({"records", "vectors", "question"})
    ->Iterations(40)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

/// The rows FTS5's ranked statement gives for `match`, best `limit` first.
size_t rawFTS5Rows(SQLiteMemoryStore& memory, const std::string& match, int64_t limit) {
    return memory.read([&](Database& db) {
        return db
            .fetchAll("SELECT rowid, -bm25(source_records_fts, 1.0, 2.0, 0.5, 0.5) AS score FROM "
                      "source_records_fts WHERE source_records_fts MATCH ? ORDER BY score DESC LIMIT ?",
                      {match, limit}, [](const Row& row) { return row.int64(0); })
            .size();
    });
}

/// The processor time of every thread of this process so far (the searches' own threads, and
/// whatever the store runs beside them).
double processCPUMillis() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

/// Times `once` each iteration after one warming call (statements prepared, pages cached):
/// p50 and p95 of its time, p50 of the processor time it took, and what the last call found.
/// With `between`, it runs after each timed call, untimed.
void measureQuestion(benchmark::State& state, const std::function<size_t()>& once, const std::string& label,
                     const std::function<void()>& between = nullptr) {
    once();
    std::vector<double> millis, cpu;
    size_t found = 0;
    for (auto _ : state) {
        const double cpuStart = processCPUMillis();
        const auto start = Clock::now();
        found = once();
        millis.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        cpu.push_back(processCPUMillis() - cpuStart);
        if (between) {
            state.PauseTiming();
            between();
            state.ResumeTiming();
        }
    }
    state.SetLabel(label);
    state.counters["p50_ms"] = percentile(millis, 0.50);
    state.counters["p95_ms"] = percentile(millis, 0.95);
    state.counters["cpu_p50_ms"] = percentile(cpu, 0.50);
    state.counters["found"] = static_cast<double>(found);
}

/// Arguments: records, question (0 three keywords, 1 two common words, 2 a rare word, 3 a name,
/// 4 a time, 5 the three keywords with the last one's first two letters, 6 and 7 its first five
/// and six letters), what (0 `retrieve()`, 1 its own `searchText`, 2 the raw FTS5 statement, 3 the
/// full-text signal, with each of its texts searched alone after each signal, untimed, and the
/// signal's p50 over the slowest one's (`over_slowest_alone`), 4 the same store search through
/// FTS5 alone, as a store without the Xapian index answers it, 5 each text of the signal
/// searched alone: the slowest one, which the signal's own figure is set beside).
void zipfQuestion(benchmark::State& state, int longest) {
    const int64_t count = state.range(0);
    auto questions = bench::ZipfRetrievalCorpus::questions();
    // The keyword question while its last word is being typed: two letters, then five and six
    // (longer than the index's prefix terms).
    for (const size_t letters : {2, 5, 6}) questions.push_back(questions[0].substr(0, questions[0].rfind(' ') + 1 + letters));
    const std::string question = questions[static_cast<size_t>(state.range(1))];
    const int64_t what = state.range(2);
    auto memory = zipfStore(count, longest);
    auto clock = std::make_shared<FixedWallClock>(kNow);
    auto calendar = std::make_shared<const GregorianCalendar>(TimeZone::utc());
    const auto retrievalStore = std::make_shared<SQLiteRetrievalStore>(memory);
    HybridRetrievalEngine engine(retrievalStore, nullptr, clock, calendar, RetrievalTuning::defaultTuning());
    const RetrievalQuery query{question, SearchFilters::unfiltered(), 10, 2, 50};
    const int64_t perSignal = std::max<int64_t>(20, RetrievalTuning::defaultTuning().candidatesPerSignal);
    const FullTextQueryPlan plan(QueryAnalyzer(calendar, 8).analyze(question, kNow).keywords, 10);
    const std::string text = plan.combined ? *plan.combined : plan.terms.empty() ? "" : plan.terms.front().text;
    const std::string match = FTSQuery::allTerms(text, true).value_or("\"\"");
    // Each text of the plan alone, as the full-text signal asks it.
    std::vector<std::string> texts;
    if (plan.combined) texts.push_back(*plan.combined);
    for (const auto& term : plan.terms)
        if (std::find(texts.begin(), texts.end(), term.text) == texts.end()) texts.push_back(term.text);
    std::vector<std::vector<double>> millis(texts.size()), cpu(texts.size());
    const auto eachAlone = [&] {
        for (size_t i = 0; i < texts.size(); ++i) {
            const double cpuStart = processCPUMillis();
            const auto start = Clock::now();
            retrievalStore->searchText(TextSearchQuery{texts[i], SearchFilters::unfiltered(), perSignal}, {});
            millis[i].push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
            cpu[i].push_back(processCPUMillis() - cpuStart);
        }
    };
    const auto slowestAlone = [&] {
        size_t slowest = 0;
        for (size_t i = 0; i < texts.size(); ++i)
            if (percentile(millis[i], 0.50) > percentile(millis[slowest], 0.50)) slowest = i;
        return slowest;
    };
    if (what == 5) {
        // The slowest text's figures.
        for (const auto& t : texts) retrievalStore->searchText(TextSearchQuery{t, SearchFilters::unfiltered(), perSignal}, {});
        for (auto _ : state) eachAlone();
        const size_t slowest = slowestAlone();
        state.SetLabel("slowest text alone \"" + (texts.empty() ? std::string() : texts[slowest]) + "\" of \"" +
                       question + "\"");
        state.counters["p50_ms"] = texts.empty() ? 0 : percentile(millis[slowest], 0.50);
        state.counters["p95_ms"] = texts.empty() ? 0 : percentile(millis[slowest], 0.95);
        state.counters["texts"] = static_cast<double>(texts.size());
        return;
    }
    const auto once = [&]() -> size_t {
        switch (what) {
            case 0: return engine.retrieve(query, {}).items.size();
            case 1: return memory->searchText(TextSearchQuery{text, SearchFilters::unfiltered(), perSignal}).size();
            case 4:
                return memory->read([&](Database& db) {
                    return TextSearch::search(TextSearchQuery{text, SearchFilters::unfiltered(), perSignal}, db).size();
                });
            case 3:
                return FullTextSearcher{retrievalStore, perSignal}.search(plan, SearchFilters::unfiltered(), {})
                    .ordered.size();
            default: return rawFTS5Rows(*memory, match, perSignal);
        }
    };
    const char* whats[] = {"retrieve", "searchText", "raw FTS5", "full-text signal", "searchText through FTS5"};
    // Beside each signal, each of its texts alone: the machine's load changes from one case to
    // the next, so the signal is set beside its slowest text within the case.
    measureQuestion(state, once, std::string(whats[what]) + " \"" + question + "\"",
                    what == 3 ? std::function<void()>(eachAlone) : nullptr);
    if (what == 3 && !texts.empty()) {
        const size_t slowest = slowestAlone();
        state.counters["slowest_alone_p50_ms"] = percentile(millis[slowest], 0.50);
        state.counters["over_slowest_alone"] = state.counters["p50_ms"] / percentile(millis[slowest], 0.50);
        // The processor time the signal takes on all its threads over what its slowest text takes
        // alone: the work it does beside that text, whatever the machine's cores are doing.
        state.counters["cpu_over_slowest_alone"] = state.counters["cpu_p50_ms"] / percentile(cpu[slowest], 0.50);
        // Each text's own p50 and processor time, for the reader to see which is slowest and by
        // how much.
        std::string each;
        for (size_t i = 0; i < texts.size(); ++i) {
            char figure[48];
            std::snprintf(figure, sizeof figure, " %.2f (cpu %.2f)", percentile(millis[i], 0.50),
                          percentile(cpu[i], 0.50));
            each += (each.empty() ? "; alone, ms:" : ",") + (" \"" + texts[i] + "\"") + figure;
        }
        state.SetLabel(std::string(whats[what]) + " \"" + question + "\"" + each);
    }
    state.counters["store_build_s"] = buildSeconds[zipfName(count, longest)];
}
void BM_ZipfQuestion(benchmark::State& state) { zipfQuestion(state, 60); }
/// The same on captures of 60 to 260 words.
void BM_ZipfQuestionLongCaptures(benchmark::State& state) { zipfQuestion(state, 260); }
void zipfArguments(benchmark::internal::Benchmark* b) {
    for (int64_t count : bench::storeSizes())
        for (int64_t question = 0; question < 8; ++question)
            for (int64_t what = 0; what < 6; ++what) b->Args({count, question, what});
}
BENCHMARK(BM_ZipfQuestion)
    ->Apply(zipfArguments)
    ->ArgNames({"records", "question", "what"})
    ->Iterations(20)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZipfQuestionLongCaptures)
    ->Apply(zipfArguments)
    ->ArgNames({"records", "question", "what"})
    ->Iterations(20)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

/// The store of real words, `count` records of 60.
std::shared_ptr<SQLiteMemoryStore> realWordsStore(int64_t count) {
    return cachedStore("retrieval-words-" + std::to_string(count),
                       [=](SQLiteMemoryStore& s) { bench::RealWordsRetrievalCorpus::fill(s, count); });
}

/// A prefix question's figures (`searchText`, through FTS5 alone, or the raw FTS5 statement).
void prefixQuestion(benchmark::State& state, const std::shared_ptr<SQLiteMemoryStore>& memory, const std::string& text,
                    int64_t what) {
    const int64_t limit = std::max<int64_t>(20, RetrievalTuning::defaultTuning().candidatesPerSignal);
    const std::string match = FTSQuery::allTerms(text, true).value_or("\"\"");
    const TextSearchQuery query{text, SearchFilters::unfiltered(), limit};
    const auto once = [&]() -> size_t {
        switch (what) {
            case 0: return memory->searchText(query).size();
            case 1: return memory->read([&](Database& db) { return TextSearch::search(query, db).size(); });
            default: return rawFTS5Rows(*memory, match, limit);
        }
    };
    const int64_t before = TextSearch::kindsRankedFromIndex();
    const char* whats[] = {"searchText", "FTS5 search", "raw FTS5"};
    measureQuestion(state, once, std::string(whats[what]) + " \"" + text + "\"");
    // Sources (and memories, of which the store has none) ranked from the index, per search.
    state.counters["kinds_from_index"] = static_cast<double>(TextSearch::kindsRankedFromIndex() - before) /
                                         static_cast<double>(state.iterations() + 1);
}

/// The Zipf store's prefix questions: a last word that begins 28 common, 334, or 28 rarer words
/// of the vocabulary, or one of five or six letters that begins the same 28, longer than the
/// index's prefix terms, alone and after a common word; then four-letter heads each beside
/// keywords of five and six letters they begin: "dello", "qualo", "renlo" stand for every word
/// their heads begin, "lokak", "lokaka", "lolok", "loloka" for a few of the 28 words of theirs.
const std::vector<std::string>& zipfPrefixQuestions() {
    static const std::vector<std::string> questions = [] {
        const std::string common = bench::syllableWords()[3];
        return std::vector<std::string>{
            "mik",   "mi",     "deln",  common + " mik", common + " mi", common + " deln", "delno", common + " delno",
            "delnor", common + " delnor", "dell", "dello", "qual", "qualo", "renl", "renlo", "loka", "lokak", "lokaka",
            "lolo",  "lolok",  "loloka", common + " lolo", common + " lolok"};
    }();
    return questions;
}

/// Arguments: records, question (of `zipfPrefixQuestions`), what (0 the store's `searchText`,
/// 1 the same search through FTS5 alone, 2 the raw FTS5 statement).
void BM_ZipfPrefixQuestion(benchmark::State& state) {
    prefixQuestion(state, zipfStore(state.range(0)), zipfPrefixQuestions()[static_cast<size_t>(state.range(1))],
                   state.range(2));
}
void zipfPrefixArguments(benchmark::internal::Benchmark* b) {
    for (int64_t count : bench::storeSizes())
        for (int64_t question = 0; question < static_cast<int64_t>(zipfPrefixQuestions().size()); ++question)
            for (int64_t what = 0; what < 3; ++what) b->Args({count, question, what});
}

/// Real words' heads, each beside keywords of five and six letters it begins, whose heads other
/// words share (English "inte": intend, intern...; German "vers": versuchen, verstehen...;
/// "budg": budgies beside budget, budged). "verh" begins a word in most records and "verha" one
/// in few of them; the words "schli" begins are in most of the records "schl" is in, so its walk
/// reads nearly as many rows as its head's.
const std::vector<std::string>& realWordsPrefixQuestions() {
    static const std::vector<std::string> questions = {
        "inte", "inter", "intern", "vers",  "versc", "versch", "unte",  "unter",  "unterh", "stra", "stran",
        "strand", "budg", "budge", "budget", "verh", "verha", "verhal", "schl", "schli", "schlie", "schla", "schlag"};
    return questions;
}

/// Arguments: records, question (of `realWordsPrefixQuestions`), what (as the Zipf store's).
void BM_RealWordsPrefixQuestion(benchmark::State& state) {
    static const bool installed = !bench::RealWordsRetrievalCorpus::vocabulary().empty();
    if (!installed) {
        state.SkipWithError("Debian's word lists (wamerican, wngerman) are not installed");
        return;
    }
    prefixQuestion(state, realWordsStore(state.range(0)),
                   realWordsPrefixQuestions()[static_cast<size_t>(state.range(1))], state.range(2));
}
void realWordsPrefixArguments(benchmark::internal::Benchmark* b) {
    for (int64_t count : bench::storeSizes())
        for (int64_t question = 0; question < static_cast<int64_t>(realWordsPrefixQuestions().size()); ++question)
            for (int64_t what = 0; what < 3; ++what) b->Args({count, question, what});
}
BENCHMARK(BM_RealWordsPrefixQuestion)
    ->Apply(realWordsPrefixArguments)
    ->ArgNames({"records", "question", "what"})
    ->Iterations(20)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZipfPrefixQuestion)
    ->Apply(zipfPrefixArguments)
    ->ArgNames({"records", "question", "what"})
    ->Iterations(20)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
