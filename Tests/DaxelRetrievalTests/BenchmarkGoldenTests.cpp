#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "../../Benchmarks/RetrievalCorpus.hpp"
#include "DaxelRetrieval/Engine/FullTextSearcher.hpp"
#include "DaxelRetrieval/Engine/HybridRetrievalEngine.hpp"
#include "DaxelRetrieval/Engine/SQLiteRetrievalStore.hpp"
#include "DaxelRetrieval/Query/FullTextQueryPlan.hpp"
#include "FakeRetrievalStore.hpp"

namespace daxel {
namespace {

namespace fs = std::filesystem;
using bench::RetrievalCorpus;

/// An empty folder of its own for one test's database.
fs::path freshFolder() {
    static std::atomic<int> counter{0};
    const fs::path folder =
        fs::temp_directory_path() / ("daxel-retrieval-golden-" + std::to_string(::getpid()) + "-" +
                                     std::to_string(counter++));
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

/// Compares the lines of `actual` with the golden file `name`: everything before a line's last
/// tab exactly, the number after it to 1e-9. With DAXEL_WRITE_RETRIEVAL_GOLDEN set, writes the
/// file from `actual` instead.
void expectGolden(const std::string& actual, const std::string& name, size_t fewestLines) {
    const fs::path golden = fs::path(DAXEL_FIXTURES_DIR) / "retrieval" / name;
    if (std::getenv("DAXEL_WRITE_RETRIEVAL_GOLDEN")) {
        std::ofstream(golden) << actual;
        GTEST_SKIP() << "wrote " << golden;
    }
    std::ifstream in(golden);
    ASSERT_TRUE(in) << golden;
    std::istringstream got(actual);
    std::string expectedLine, actualLine;
    size_t lines = 0;
    while (std::getline(in, expectedLine)) {
        ++lines;
        ASSERT_TRUE(std::getline(got, actualLine)) << "missing line: " << expectedLine;
        const auto cut = [](const std::string& line) {
            const auto tab = line.rfind('\t');
            return std::pair{line.substr(0, tab), std::stod(line.substr(tab + 1))};
        };
        const auto [expectedKey, expectedScore] = cut(expectedLine);
        const auto [actualKey, actualScore] = cut(actualLine);
        ASSERT_EQ(actualKey, expectedKey) << "line " << lines;
        EXPECT_NEAR(actualScore, expectedScore, 1e-9) << expectedKey;
    }
    EXPECT_FALSE(std::getline(got, actualLine)) << "unexpected line: " << actualLine;
    EXPECT_GT(lines, fewestLines) << "every question finds something";
}

/// The store's full-text hits for `text`, one line each.
void printHits(std::ostream& actual, SQLiteMemoryStore& store, const std::string& text, const std::string& filterName,
               int64_t limit, const SearchFilters& filters) {
    const auto hits = store.searchText(TextSearchQuery{text, filters, limit});
    for (size_t i = 0; i < hits.size(); ++i)
        actual << text << '\t' << filterName << '\t' << limit << '\t' << i << '\t' << enumText(hits[i].target.kind())
               << ':' << hits[i].target.rawID() << '\t' << hits[i].timestamp.secondsSince2001 << '\t'
               << hits[i].snippet << '\t' << hits[i].score << '\n';
}

/// The full-text signal's merged order for `plan`, one line per target with the keywords whose
/// term searches found it (the rank stands in the score column).
void printSignal(std::ostream& actual, const std::shared_ptr<SQLiteMemoryStore>& store, const std::string& question,
                 const FullTextQueryPlan& plan) {
    const FullTextSearcher searcher{std::make_shared<SQLiteRetrievalStore>(store), 40};
    const FullTextCandidates found = searcher.search(plan, SearchFilters::unfiltered(), {});
    for (size_t i = 0; i < found.ordered.size(); ++i) {
        const SearchTarget& target = found.ordered[i];
        actual << question << "\tsignal\t" << i << '\t' << enumText(target.kind()) << ':' << target.rawID() << '\t';
        if (auto it = found.matchedKeywords.find(target); it != found.matchedKeywords.end())
            for (int64_t k : it->second) actual << k << ' ';
        actual << "\t" << i << '\n';
    }
}

/// The ranked items of one retrieval of `question`, one line each.
void printRetrieved(std::ostream& actual, const std::shared_ptr<SQLiteMemoryStore>& store,
                    const std::shared_ptr<EmbeddingProvider>& embedder, const std::string& question) {
    auto clock = std::make_shared<FixedWallClock>(RetrievalCorpus::kNow);
    HybridRetrievalEngine engine(std::make_shared<SQLiteRetrievalStore>(store), embedder, clock,
                                 std::make_shared<const GregorianCalendar>(TimeZone::utc()),
                                 RetrievalTuning::defaultTuning());
    const auto result = engine.retrieve(RetrievalQuery{question, SearchFilters::unfiltered(), 10, 2, 50}, {});
    for (size_t i = 0; i < result.items.size(); ++i)
        actual << question << '\t' << (embedder != nullptr) << '\t' << i << '\t' << enumText(result.items[i].target.kind())
               << ':' << result.items[i].target.rawID() << '\t' << result.items[i].snippet << '\t'
               << result.items[i].score << '\n';
}

/// The benchmark's three questions, with and without vectors, on a 5,000-record store built
/// from the benchmark's corpus: the ranked items and their snippets are pinned by a golden
/// file, so that work taken out of the search path for speed cannot change what is found, how
/// it is ranked or what it shows. Set
/// DAXEL_WRITE_RETRIEVAL_GOLDEN=1 to write the file from the current code.
TEST(BenchmarkGoldenTest, RankedItemsOfTheBenchmarkQuestionsAreUnchanged) {
    const fs::path folder = freshFolder();
    auto clock = std::make_shared<FixedWallClock>(RetrievalCorpus::kNow);
    auto store = std::make_shared<SQLiteMemoryStore>(StoreLocation::file(folder / "daxel.sqlite"), false, clock);
    RetrievalCorpus::fill(*store, 5000, "fake-model");

    auto embedder = std::make_shared<testing::FakeEmbedder>();
    embedder->reportedDimensions = 512;
    std::mt19937_64 rng(11);
    for (const char* question : RetrievalCorpus::kQuestions)
        embedder->vectorFor[question] = RetrievalCorpus::randomUnitVector(rng);

    std::ostringstream actual;
    actual.precision(17);
    for (bool withVectors : {false, true})
        for (const char* question : RetrievalCorpus::kQuestions)
            printRetrieved(actual, store, withVectors ? std::shared_ptr<EmbeddingProvider>(embedder) : nullptr, question);
    store.reset();
    fs::remove_all(folder);
    expectGolden(actual.str(), "benchmark-questions.golden", 30);
}

/// The store's own full-text hits under the retrieval above, on the benchmark's records plus
/// memories and entities (some with equal texts and times, so that ties must settle the same
/// way): every hit's target, time, snippet and score for the texts the three questions send and
/// for common, rare, prefix and empty words, with the limits the engine asks and a small one,
/// and under filters of every kind; then the full-text signal's merged order per question.
/// Pinned so that a faster search path cannot change any hit.
TEST(BenchmarkGoldenTest, FullTextHitsOfTheBenchmarkTextsAreUnchanged) {
    const fs::path folder = freshFolder();
    auto clock = std::make_shared<FixedWallClock>(RetrievalCorpus::kNow);
    auto store = std::make_shared<SQLiteMemoryStore>(StoreLocation::file(folder / "daxel.sqlite"), false, clock);
    RetrievalCorpus::fill(*store, 5000, "fake-model", false);
    const auto words = bench::syllableWords();
    store->write([&](Database& db) {
        std::string statement;
        for (int i = 0; i < 240; ++i) {
            // Every tenth memory repeats the one before it, time included: an exact tie.
            const bool repeat = i % 10 == 9;
            if (!repeat) {
                statement = words[(i * 37) % 4000] + " " + words[(i * 91) % 4000];
                if (i % 3 == 0) statement += " atlas";
                if (i % 4 == 0) statement += " pricing";
                if (i % 5 == 0) statement += " review";
                if (i % 11 == 0) statement += " Priya Raman launch";
                statement += " " + words[(i * 13) % 4000];
            }
            const int at = repeat ? i - 1 : i;
            db.execute("INSERT INTO memories (id, layer, kind, statement, confidence, status, occurred_at, "
                       "provenance_json, created_at, updated_at) VALUES (?, ?, 'fact', ?, 0.5, ?, ?, '{}', ?, ?)",
                       {"mem-" + std::to_string(i), i % 8 == 0 ? "inferred" : "extracted", statement,
                        i % 7 == 0 ? "superseded" : "active",
                        at % 6 == 0 ? DatabaseValue() : DatabaseValue(RetrievalCorpus::kNow.adding(-3600.0 * at)),
                        RetrievalCorpus::kNow.adding(-7200.0 * at), RetrievalCorpus::kNow.adding(-7200.0 * at)});
        }
        for (int i = 0; i < 90; ++i) {
            const bool repeat = i % 9 == 8;
            const int base = repeat ? i - 1 : i;
            const std::string name = (base % 4 == 0 ? "Atlas " : "") + words[(base * 53) % 4000];
            const std::string summary =
                std::string(base % 3 == 0 ? "pricing review of " : "notes on ") + words[(base * 17) % 4000];
            const char* kinds[] = {"project", "person", "topic"};
            db.execute("INSERT INTO nodes (id, kind, name, normalized_name, summary, layer, confidence, "
                       "provenance_json, created_at, updated_at) VALUES (?, ?, ?, ?, ?, 'extracted', 0.5, '{}', ?, ?)",
                       {"node-" + std::to_string(i), kinds[base % 3], name, name, summary,
                        RetrievalCorpus::kNow.adding(-86400.0 * base), RetrievalCorpus::kNow.adding(-86400.0 * base)});
            db.execute("INSERT INTO nodes_fts (node_id, name, aliases, summary) VALUES (?, ?, ?, ?)",
                       {"node-" + std::to_string(i), name, base % 5 == 0 ? "Priya" : "", summary});
        }
    });

    const QueryAnalyzer analyzer(std::make_shared<const GregorianCalendar>(TimeZone::utc()), 8);
    std::vector<std::string> texts;
    std::vector<FullTextQueryPlan> plans;
    for (const char* question : RetrievalCorpus::kQuestions) {
        plans.emplace_back(analyzer.analyze(question, RetrievalCorpus::kNow).keywords, 10);
        if (plans.back().combined) texts.push_back(*plans.back().combined);
        for (const auto& term : plans.back().terms) texts.push_back(term.text);
    }
    for (const char* text : {"review", "atlas pricing", "pricing atlas launch", "priya raman", "launch moves",
                             "zzqx", "a", "re", "prici", "atlas review zzqx"})
        texts.emplace_back(text);

    const auto only = [](std::set<SearchTargetKind> kinds) {
        SearchFilters f = SearchFilters::unfiltered();
        f.targetKinds = std::move(kinds);
        return f;
    };
    std::vector<std::pair<std::string, SearchFilters>> filters = {{"all", SearchFilters::unfiltered()}};
    filters.emplace_back("sources", only({SearchTargetKind::source}));
    filters.emplace_back("memories+nodes", only({SearchTargetKind::memory, SearchTargetKind::node}));
    filters.emplace_back("extracted", [] {
        SearchFilters f = SearchFilters::unfiltered();
        f.layers = std::set<MemoryLayer>{MemoryLayer::extracted};
        return f;
    }());
    filters.emplace_back("mail", [] {
        SearchFilters f = SearchFilters::unfiltered();
        f.appBundleIDs = std::set<std::string>{"com.apple.mail"};
        return f;
    }());
    filters.emplace_back("last-week+inactive", [] {
        SearchFilters f = SearchFilters::unfiltered();
        f.capturedWithin = DateInterval::between(RetrievalCorpus::kNow.adding(-7 * 86400.0), RetrievalCorpus::kNow);
        f.includeInactiveMemories = true;
        return f;
    }());
    filters.emplace_back("project-nodes", [] {
        SearchFilters f = SearchFilters::unfiltered();
        f.nodeKinds = std::set<NodeKind>{NodeKind::project};
        return f;
    }());

    std::ostringstream actual;
    actual.precision(17);
    const auto print = [&](const std::string& text, const std::string& filterName, int64_t limit,
                           const SearchFilters& f) { printHits(actual, *store, text, filterName, limit, f); };
    for (size_t t = 0; t < texts.size(); ++t) {
        print(texts[t], "all", 10, SearchFilters::unfiltered());
        print(texts[t], "all", 40, SearchFilters::unfiltered());
        // Every filter for the first text of each question and the common, prefix and mixed words.
        if (t == 0 || texts[t] == "review" || texts[t] == "re" || texts[t] == "priya raman" ||
            texts[t] == "atlas review zzqx")
            for (size_t f = 1; f < filters.size(); ++f) print(texts[t], filters[f].first, 40, filters[f].second);
    }

    for (size_t q = 0; q < plans.size(); ++q) printSignal(actual, store, RetrievalCorpus::kQuestions[q], plans[q]);
    store.reset();
    fs::remove_all(folder);
    expectGolden(actual.str(), "benchmark-texts.golden", 1000);
}

/// The questions of a year of memory on 5,000 Zipf-worded records, in which the commonest words
/// occur in nearly every record: the ranked items of each (with and without vectors), the
/// store's hits for every text its full-text plan sends, at the engine's limit and a small one,
/// and the full-text signal's merged order. Pinned so that a faster question path (fewer
/// searches, top-k ranking that skips rows) cannot change what is found or how it is ranked.
TEST(BenchmarkGoldenTest, QuestionsOverZipfWordedRecordsAreUnchanged) {
    const fs::path folder = freshFolder();
    auto clock = std::make_shared<FixedWallClock>(RetrievalCorpus::kNow);
    auto store = std::make_shared<SQLiteMemoryStore>(StoreLocation::file(folder / "daxel.sqlite"), false, clock);
    bench::ZipfRetrievalCorpus::fill(*store, 5000);
    const auto questions = bench::ZipfRetrievalCorpus::questions();

    auto embedder = std::make_shared<testing::FakeEmbedder>();
    embedder->reportedDimensions = 512;
    std::mt19937_64 rng(17);
    for (const auto& question : questions) embedder->vectorFor[question] = RetrievalCorpus::randomUnitVector(rng);
    std::mt19937_64 vectors(5);
    store->writeResettingVectors([&](Database& db) {
        for (int i = 0; i < 5000; ++i)
            db.execute("INSERT INTO embeddings (target_type, target_id, model_id, dimensions, vector, content_hash, "
                       "updated_at) VALUES ('source', ?, ?, 512, ?, 'h', ?)",
                       {"src-" + std::to_string(i), embedder->modelID(),
                        DatabaseBlob(VectorMath::encode(RetrievalCorpus::randomUnitVector(vectors))),
                        RetrievalCorpus::kNow});
    });

    std::ostringstream actual;
    actual.precision(17);
    const QueryAnalyzer analyzer(std::make_shared<const GregorianCalendar>(TimeZone::utc()), 8);
    for (const auto& question : questions) {
        for (bool withVectors : {false, true})
            printRetrieved(actual, store, withVectors ? std::shared_ptr<EmbeddingProvider>(embedder) : nullptr,
                           question);
        const FullTextQueryPlan plan(analyzer.analyze(question, RetrievalCorpus::kNow).keywords, 10);
        std::vector<std::string> texts;
        if (plan.combined) texts.push_back(*plan.combined);
        for (const auto& term : plan.terms) texts.push_back(term.text);
        for (const auto& text : texts)
            for (int64_t limit : {int64_t{5}, int64_t{40}})
                printHits(actual, *store, text, "all", limit, SearchFilters::unfiltered());
        printSignal(actual, store, question, plan);
    }
    store.reset();
    fs::remove_all(folder);
    expectGolden(actual.str(), "zipf-questions.golden", 200);
}

}  // namespace
}  // namespace daxel
