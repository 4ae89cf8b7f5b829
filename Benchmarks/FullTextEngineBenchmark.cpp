// Two full-text engines over the same evidence, side by side: the store's FTS5 index with its
// ranked statement, and a Xapian database of the same records, weighted by the store's own bm25
// so that both rank alike. On the Zipf-worded stores of RetrievalCorpus.hpp (10,000 and 100,000
// records, 1,000,000 with DAXEL_BENCH_FULL=1), whose commonest words occur in nearly every record:
// - the questions of a year of memory (a three-word keyword question, two common words, a rare
//   word, a name question, and a word with a two-letter prefix), each the all-terms expression of the question's first full-text text
//   with its last word a prefix, best `perSignal` rows: p50/p95, beside how many of the best rows
//   and scores the engines share; Xapian as one database and as shards of 50,000 consecutive rows
//   (DAXEL_BENCH_SHARD_ROWS) searched as one;
// - the writer's costs: one capture inserted and committed (the store alone, then the store and
//   the Xapian database in the same write, with and without Xapian's disk syncs, or with Xapian
//   committing every 32nd write), one source deleted, each engine's file size and build time;
// - privacy after a deletion: whether a word only the deleted source held can still be read in
//   the engine's files, before and after the purge each engine needs (the store's index merge,
//   Xapian's compaction into a fresh database, of the whole or of the one shard that held the
//   row), and what that purge costs.
//
// Xapian keeps one document per source row, its document id the row's `seq`. FTS5's bm25 sums
// per phrase idf·f·(k1+1)/(f + k1·(1 − b + b·D/avgdl)) with f the instances weighted by their
// column (text 1, window title 2, url and app name 0.5), D every token of the row. Xapian has one
// within-document frequency per term and takes the document length as the sum of them, so each
// instance adds its column weight in half units (2, 4, 1, 1) and a length term pads the sum to
// four units a token: f = wdf / 2 and D = length / 4, both exact in binary.

#include <benchmark/benchmark.h>
#include <xapian.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "BenchmarkSupport.hpp"
#include "RetrievalCorpus.hpp"
#include "DaxelCore/Support/Text.hpp"
#include "DaxelCore/Support/VirtualScheduler.hpp"
#include "DaxelRetrieval/Engine/RetrievalTuning.hpp"
#include "DaxelRetrieval/Query/FullTextQueryPlan.hpp"
#include "DaxelRetrieval/Query/QueryAnalyzer.hpp"
#include "DaxelStore/Records/SourceRows.hpp"
#include "DaxelStore/Search/FTSQuery.hpp"
#include "DaxelStore/Search/StoreBM25.hpp"
#include "DaxelStore/SQLiteMemoryStore.hpp"

namespace {

using namespace daxel;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using bench::percentile;
using bench::ZipfRetrievalCorpus;

constexpr double kLengthUnits = 4;     // document length units a token
constexpr double kFrequencyUnits = 2;  // within-document frequency units a column weight of 1
const char* const kLengthTerm = "\x01length";
/// Rows of one Xapian shard: 50,000, or DAXEL_BENCH_SHARD_ROWS.
const int64_t kShardRows = [] {
    const char* rows = std::getenv("DAXEL_BENCH_SHARD_ROWS");
    return rows && std::atoll(rows) > 0 ? static_cast<int64_t>(std::atoll(rows)) : int64_t{50000};
}();

/// FTS5's unicode61 tokens of `text`: runs of letters and numbers, lower-cased, diacritics folded.
template <class OnToken>
void forEachToken(std::string_view text, OnToken onToken) {
    std::string word;
    bool plain = true;
    const auto end = [&] {
        if (word.empty()) return;
        onToken(plain ? word : Text::foldingDiacritics(Text::lowercased(word)));
        word.clear();
        plain = true;
    };
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            if (std::isalnum(c)) word += static_cast<char>(std::tolower(c));
            else end();
            ++i;
            continue;
        }
        const size_t start = i;
        const char32_t point = Text::decodeCodePoint(text, i);
        if (Text::isAlphabetic(point) || Text::isNumeric(point)) {
            word.append(text.substr(start, i - start));
            plain = false;
        } else {
            end();
        }
    }
    end();
}

/// The Xapian document of one source row: text, window title, url and app name.
Xapian::Document documentOf(const std::array<std::string, 4>& columns) {
    constexpr Xapian::termcount units[] = {2, 4, 1, 1};
    std::unordered_map<std::string, Xapian::termcount> wdf;
    Xapian::termcount tokens = 0, weighted = 0;
    for (size_t c = 0; c < columns.size(); ++c)
        forEachToken(columns[c], [&](const std::string& token) {
            if (token.size() > 200) return;  // past Xapian's longest term
            wdf[token] += units[c];
            weighted += units[c];
            ++tokens;
        });
    Xapian::Document doc;
    for (const auto& [term, count] : wdf) doc.add_term(term, count);
    doc.add_term(kLengthTerm, tokens * static_cast<Xapian::termcount>(kLengthUnits) - weighted);
    return doc;
}

std::array<std::string, 4> columnsOf(const Row& row, int first) {
    return {row.optionalText(first).value_or(""), row.optionalText(first + 1).value_or(""),
            row.optionalText(first + 2).value_or(""), row.optionalText(first + 3).value_or("")};
}

const char* kColumns = "text, window_title, url, app_name";

int64_t bytesIn(const fs::path& path) {
    if (fs::is_regular_file(path)) return static_cast<int64_t>(fs::file_size(path));
    int64_t total = 0;
    if (fs::is_directory(path))
        for (const auto& entry : fs::recursive_directory_iterator(path))
            if (entry.is_regular_file()) total += static_cast<int64_t>(entry.file_size());
    return total;
}

/// Whether `word` can be read anywhere in `paths` (files, or folders of files).
bool readable(const std::vector<fs::path>& paths, const std::string& word) {
    std::vector<fs::path> files;
    for (const auto& p : paths) {
        if (fs::is_regular_file(p)) files.push_back(p);
        else if (fs::is_directory(p))
            for (const auto& entry : fs::recursive_directory_iterator(p))
                if (entry.is_regular_file()) files.push_back(entry.path());
    }
    for (const auto& file : files) {
        std::ifstream in(file, std::ios::binary);
        std::string chunk(1 << 22, '\0'), carry;
        while (in) {
            in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
            const std::string window = carry + chunk.substr(0, static_cast<size_t>(in.gcount()));
            if (window.find(word) != std::string::npos) return true;
            carry = window.size() >= word.size() ? window.substr(window.size() - word.size() + 1) : window;
        }
    }
    return false;
}

/// One size's store and its Xapian twin, built once.
struct Engines {
    int64_t records = 0;
    fs::path folder, storeFile, xapianFolder;
    std::unique_ptr<SQLiteMemoryStore> store;
    std::unique_ptr<Xapian::Database> reader, shardedReader;
    std::vector<fs::path> shardFolders;
    double storeBuildSeconds = 0, xapianBuildSeconds = 0, shardsBuildSeconds = 0;
    int64_t storeBytes = 0, ftsBytes = 0, xapianBytes = 0;
    int64_t nextRecord = 0;

    static Engines& of(int64_t records) {
        static std::map<int64_t, std::unique_ptr<Engines>> built;
        auto& slot = built[records];
        if (!slot) {
            // One size at a time on the disk: a million records take about 2 GB in both engines.
            built.clear();
            built[records] = std::make_unique<Engines>(records);
            return *built[records];
        }
        return *slot;
    }

    explicit Engines(int64_t count) : records(count), nextRecord(count) {
        folder = bench::temporaryFolder("daxel-fulltext-engine-bench-") / std::to_string(count);
        fs::remove_all(folder);
        fs::create_directories(folder);
        storeFile = folder / "daxel.sqlite";
        xapianFolder = folder / "xapian";
        auto start = Clock::now();
        store = std::make_unique<SQLiteMemoryStore>(StoreLocation::file(storeFile), false,
                                                    std::make_shared<FixedWallClock>(bench::RetrievalCorpus::kNow),
                                                    std::make_shared<VirtualScheduler>());
        ZipfRetrievalCorpus::fill(*store, count);
        storeBuildSeconds = std::chrono::duration<double>(Clock::now() - start).count();
        storeBytes = bytesIn(storeFile);
        try {
            ftsBytes = store->read([](Database& db) {
                return db.fetchInt64("SELECT SUM(pgsize) FROM dbstat WHERE name LIKE 'source_records_fts%'").value_or(0);
            });
        } catch (const std::exception&) {
            ftsBytes = -1;  // SQLite built without its page statistics
        }

        start = Clock::now();
        {
            Xapian::WritableDatabase out(xapianFolder.string(), Xapian::DB_CREATE_OR_OVERWRITE);
            forEachRow([&](int64_t seq, const Xapian::Document& doc) { out.replace_document(static_cast<Xapian::docid>(seq), doc); });
            out.commit();
        }
        xapianBuildSeconds = std::chrono::duration<double>(Clock::now() - start).count();
        xapianBytes = bytesIn(xapianFolder);

        start = Clock::now();
        {
            std::vector<std::unique_ptr<Xapian::WritableDatabase>> shards;
            forEachRow([&](int64_t seq, const Xapian::Document& doc) {
                const auto shard = static_cast<size_t>((seq - 1) / kShardRows);
                while (shards.size() <= shard) {
                    shardFolders.push_back(folder / ("xapian-shard-" + std::to_string(shards.size())));
                    shards.push_back(std::make_unique<Xapian::WritableDatabase>(shardFolders.back().string(),
                                                                                Xapian::DB_CREATE_OR_OVERWRITE));
                }
                shards[shard]->replace_document(static_cast<Xapian::docid>(seq - static_cast<int64_t>(shard) * kShardRows), doc);
            });
            for (auto& shard : shards) shard->commit();
        }
        shardsBuildSeconds = std::chrono::duration<double>(Clock::now() - start).count();
        openShards();
        reader = std::make_unique<Xapian::Database>(xapianFolder.string());
    }

    /// Every stored row's seq and Xapian document, in seq order.
    template <class OnRow>
    void forEachRow(OnRow onRow) {
        for (int64_t low = 0;; low += 20000) {
            std::vector<std::pair<int64_t, std::array<std::string, 4>>> rows;
            store->read([&](Database& db) {
                db.forEachRow(std::string("SELECT seq, ") + kColumns +
                                  " FROM source_records WHERE seq > ? AND seq <= ? ORDER BY seq",
                              {low, low + 20000},
                              [&](const Row& row) { rows.emplace_back(row.int64(0), columnsOf(row, 1)); });
            });
            if (rows.empty() && low > records + 20000) break;
            for (const auto& [seq, columns] : rows) onRow(seq, documentOf(columns));
        }
    }

    void openShards() {
        shardedReader = std::make_unique<Xapian::Database>();
        for (const auto& shard : shardFolders) shardedReader->add_database(Xapian::Database(shard.string()));
    }

    ~Engines() {
        shardedReader.reset();
        reader.reset();
        store.reset();
        std::error_code ec;
        fs::remove_all(folder, ec);
    }

    std::vector<fs::path> storeFiles() const { return {storeFile, fs::path(storeFile.string() + "-wal")}; }
};

/// A source row's seq.
int64_t seqOf(Database& db, const std::string& id) {
    return db.fetchInt64("SELECT seq FROM source_records WHERE id = ?", {id}).value_or(0);
}

/// The question's all-terms text (as the engine's full-text signal searches it first).
std::string questionText(const std::string& question) {
    auto calendar = std::make_shared<const GregorianCalendar>(TimeZone::utc());
    const FullTextQueryPlan plan(QueryAnalyzer(calendar, 8).analyze(question, bench::RetrievalCorpus::kNow).keywords, 10);
    return plan.combined ? *plan.combined : plan.terms.empty() ? "" : plan.terms.front().text;
}

/// The all-terms Xapian query of `text` over `db`, its last term a prefix as in the store's
/// expression: the terms of `db` it begins, the one term alone when there is only one (Xapian
/// weighs a synonym of several with an estimate of the rows that hold any of them).
Xapian::Query xapianQuery(const Xapian::Database& db, const std::string& text) {
    const auto terms = FTSQuery::tokens(text);
    std::vector<Xapian::Query> parts;
    for (size_t i = 0; i < terms.size(); ++i) {
        std::string term;
        forEachToken(terms[i], [&](const std::string& t) { term += t; });
        if (i + 1 < terms.size() || Text::graphemeCount(terms[i]) < 2) {
            parts.emplace_back(term);
            continue;
        }
        std::vector<std::string> expansions(db.allterms_begin(term), db.allterms_end(term));
        if (expansions.size() == 1) parts.emplace_back(expansions.front());
        else parts.emplace_back(Xapian::Query::OP_SYNONYM, expansions.begin(), expansions.end());
    }
    return Xapian::Query(Xapian::Query::OP_AND, parts.begin(), parts.end());
}

using Ranked = std::vector<std::pair<int64_t, double>>;

Ranked fts5Best(SQLiteMemoryStore& store, const std::string& match, int64_t limit) {
    return store.read([&](Database& db) {
        return db.fetchAll("SELECT rowid, -bm25(source_records_fts, 1.0, 2.0, 0.5, 0.5) AS score FROM "
                           "source_records_fts WHERE source_records_fts MATCH ? ORDER BY score DESC LIMIT ?",
                           {match, limit}, [](const Row& row) { return std::pair{row.int64(0), row.real(1)}; });
    });
}

/// The best rows of `query` in `db`; for a database of shards, each document's row `seq` from
/// its place among them.
Ranked xapianBest(Xapian::Database& db, const Xapian::Query& query, int64_t limit, size_t shards = 0) {
    Xapian::Enquire enquire(db);
    enquire.set_weighting_scheme(StoreBM25(kLengthUnits, kFrequencyUnits));
    enquire.set_docid_order(Xapian::Enquire::DESCENDING);
    enquire.set_query(query);
    const Xapian::MSet best = enquire.get_mset(0, static_cast<Xapian::doccount>(limit));
    Ranked out;
    for (auto it = best.begin(); it != best.end(); ++it)
        out.emplace_back(shards == 0 ? static_cast<int64_t>(*it)
                                     : static_cast<int64_t>((*it - 1) / shards + 1) +
                                           static_cast<int64_t>((*it - 1) % shards) * kShardRows,
                         it.get_weight());
    return out;
}

int64_t perSignal() { return std::max<int64_t>(20, RetrievalTuning::defaultTuning().candidatesPerSignal); }

void engineCounters(benchmark::State& state, const Engines& e) {
    state.counters["store_build_s"] = e.storeBuildSeconds;
    state.counters["xapian_build_s"] = e.xapianBuildSeconds;
    state.counters["store_MB"] = static_cast<double>(e.storeBytes) / 1e6;
    state.counters["fts5_MB"] = static_cast<double>(e.ftsBytes) / 1e6;
    state.counters["xapian_MB"] = static_cast<double>(e.xapianBytes) / 1e6;
    state.counters["shards_build_s"] = e.shardsBuildSeconds;
}

/// The probe's questions: the Zipf questions but the time question, then a common word and a
/// two-letter prefix that stands for about a twelfth of the words.
std::string probeQuestion(int64_t index) {
    if (index < 4) return questionText(ZipfRetrievalCorpus::questions()[static_cast<size_t>(index)]);
    return bench::syllableWords()[3] + " ka";
}

/// Arguments: records, question (0 three keywords, 1 two common words, 2 a rare word, 3 a name,
/// 4 a word and a short prefix), engine (0 FTS5's ranked statement, 1 Xapian, 2 Xapian in shards
/// of `kShardRows` rows searched as one, whose statistics Xapian sums over the shards).
void BM_EngineQuestion(benchmark::State& state) {
    const int64_t count = state.range(0);
    Engines& e = Engines::of(count);
    const std::string text = probeQuestion(state.range(1));
    const int64_t engine = state.range(2);
    const std::string match = FTSQuery::allTerms(text, true).value_or("\"\"");
    const int64_t limit = perSignal();
    const auto once = [&] {
        switch (engine) {
            case 0: return fts5Best(*e.store, match, limit);
            case 1: return xapianBest(*e.reader, xapianQuery(*e.reader, text), limit);
            default:
                return xapianBest(*e.shardedReader, xapianQuery(*e.shardedReader, text), limit, e.shardFolders.size());
        }
    };
    Ranked found = once();  // warm
    std::vector<double> millis;
    for (auto _ : state) {
        const auto start = Clock::now();
        found = once();
        millis.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    // How far the two engines agree: the best rows both return, and the largest difference of
    // their scores, rank by rank.
    const Ranked reference = fts5Best(*e.store, match, limit), other = once();
    std::vector<int64_t> a, b;
    for (const auto& r : reference) a.push_back(r.first);
    for (const auto& r : other) b.push_back(r.first);
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    std::vector<int64_t> shared;
    std::set_intersection(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(shared));
    double difference = reference.size() == other.size() ? 0 : 1;
    for (size_t i = 0; i < std::min(reference.size(), other.size()); ++i)
        difference = std::max(difference, std::abs(reference[i].second - other[i].second) / std::abs(reference[i].second));
    const char* engines[] = {"FTS5", "Xapian", "Xapian shards"};
    state.SetLabel(std::string(engines[engine]) + " " + match);
    state.counters["p50_ms"] = percentile(millis, 0.50);
    state.counters["p95_ms"] = percentile(millis, 0.95);
    state.counters["found"] = static_cast<double>(found.size());
    state.counters["rows_shared"] = static_cast<double>(shared.size());
    state.counters["score_rel_diff"] = difference;
    engineCounters(state, e);
}

/// Arguments: records, writer (0 the store alone, 1 the store and Xapian in the same write,
/// 2 the same without Xapian's disk syncs, 3 the same with Xapian committing every 32nd write). One capture inserted and committed, then one source
/// deleted, each timed.
void BM_EngineWriter(benchmark::State& state) {
    const int64_t count = state.range(0);
    const int64_t writer = state.range(1);
    Engines& e = Engines::of(count);
    std::unique_ptr<Xapian::WritableDatabase> index;
    if (writer != 0)
        index = std::make_unique<Xapian::WritableDatabase>(e.xapianFolder.string(),
                                                           Xapian::DB_OPEN | (writer >= 2 ? Xapian::DB_NO_SYNC : 0));
    int64_t writes = 0;
    ZipfRetrievalCorpus corpus;
    std::vector<double> inserts, deletions;
    std::vector<std::string> added;
    for (auto _ : state) {
        SourceRecord r = corpus.record(e.nextRecord, count);
        r.id = TypedID<SourceRecord>("src-" + std::to_string(e.nextRecord));
        r.contentHash = "hash-added-" + std::to_string(e.nextRecord++);
        auto start = Clock::now();
        e.store->write([&](Database& db) {
            SourceRows::insert(r, db);
            if (!index) return;
            index->replace_document(static_cast<Xapian::docid>(db.lastInsertedRowID()),
                                    documentOf({r.text, r.windowTitle.value_or(""), r.url.value_or(""), r.app.name}));
            if (writer != 3 || ++writes % 32 == 0) index->commit();
        });
        inserts.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        added.push_back(r.id.rawValue);
    }
    // Deletes the oldest sources, one a call.
    for (size_t i = 0; i < std::min<size_t>(added.size(), 100); ++i) {
        const std::string id = "src-" + std::to_string(i * 7 + static_cast<size_t>(writer) * 1000);
        const int64_t seq = e.store->read([&](Database& db) { return seqOf(db, id); });
        const auto start = Clock::now();
        e.store->deleteSources({TypedID<SourceRecord>(id)});
        if (index) {
            index->delete_document(static_cast<Xapian::docid>(seq));
            if (writer != 3 || ++writes % 32 == 0) index->commit();
        }
        deletions.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    if (index) index->commit();
    index.reset();
    e.reader->reopen();
    const char* writers[] = {"store alone", "store + Xapian", "store + Xapian, no sync",
                             "store + Xapian, no sync, committed every 32nd write"};
    state.SetLabel(std::string(writers[writer]) + ", " + std::to_string(count) + " records");
    state.counters["insert_p50_ms"] = percentile(inserts, 0.50);
    state.counters["insert_p99_ms"] = percentile(inserts, 0.99);
    state.counters["delete_p50_ms"] = percentile(deletions, 0.50);
    state.counters["delete_p99_ms"] = percentile(deletions, 0.99);
    engineCounters(state, e);
}

/// The word only the `n`th deleted source holds: a number, then a mark no other word has. Both
/// engines store a term after the part it shares with the term before it, which is at most the
/// start of the number, so the mark is in the bytes of every copy of the word: the scans look for
/// the mark, that is for any deleted source's word.
const std::string kDeletedMark = "zqxjvorpal";
std::string deletedWord(int64_t n) { return "q" + std::to_string(n) + kDeletedMark; }

/// Compacts the Xapian database in `folder` into a fresh one that takes its place.
void compactInPlace(const fs::path& folder) {
    const fs::path fresh = folder.string() + "-compacted";
    fs::remove_all(fresh);
    Xapian::Database(folder.string()).compact(fresh.string());
    fs::remove_all(folder);
    fs::rename(fresh, folder);
}

/// Arguments: records, engine (0 the store's FTS5 index, 1 Xapian, 2 Xapian in shards). A source
/// holding a word of its own is inserted and deleted; then each engine's purge: the store's merge
/// of its index, Xapian's compaction into a fresh database that replaces the old one (for the
/// shards, of the first shard only, which held the row).
void BM_EnginePurge(benchmark::State& state) {
    const int64_t count = state.range(0);
    const int64_t engine = state.range(1);
    const bool xapian = engine == 1;
    Engines& e = Engines::of(count);
    double purgeSeconds = 0;
    bool afterDeletion = false, afterPurge = false;
    for (auto _ : state) {
        if (engine == 2) {
            const std::string word = deletedWord(e.nextRecord++);
            const fs::path shard = e.shardFolders.front();
            e.shardedReader.reset();
            {
                Xapian::WritableDatabase index(shard.string(), Xapian::DB_OPEN);
                index.replace_document(1, documentOf({"the purged row " + word, "", "", ""}));
                index.commit();
                index.delete_document(1);
                index.commit();
            }
            afterDeletion = readable({shard}, kDeletedMark);
            const auto start = Clock::now();
            compactInPlace(shard);
            purgeSeconds = std::chrono::duration<double>(Clock::now() - start).count();
            afterPurge = readable({shard}, kDeletedMark);
            e.openShards();
            continue;
        }
        const std::string word = deletedWord(e.nextRecord);
        SourceRecord r = ZipfRetrievalCorpus().record(0, count);
        r.id = TypedID<SourceRecord>("src-purged-" + std::to_string(e.nextRecord));
        r.contentHash = "hash-purged-" + std::to_string(e.nextRecord++);
        r.text += " " + word;
        int64_t seq = 0;
        {
            std::unique_ptr<Xapian::WritableDatabase> index;
            if (xapian) index = std::make_unique<Xapian::WritableDatabase>(e.xapianFolder.string(), Xapian::DB_OPEN);
            e.store->write([&](Database& db) {
                SourceRows::insert(r, db);
                seq = db.lastInsertedRowID();
                if (!index) return;
                index->replace_document(static_cast<Xapian::docid>(seq),
                                        documentOf({r.text, r.windowTitle.value_or(""), r.url.value_or(""), r.app.name}));
                index->commit();
            });
            e.store->deleteSources({r.id});
            if (index) {
                index->delete_document(static_cast<Xapian::docid>(seq));
                index->commit();
            }
        }
        e.store->databaseWriter().checkpoint(CheckpointMode::truncate);
        const auto paths = xapian ? std::vector<fs::path>{e.xapianFolder} : e.storeFiles();
        afterDeletion = readable(paths, kDeletedMark);
        const auto start = Clock::now();
        if (xapian) {
            e.reader.reset();
            compactInPlace(e.xapianFolder);
            e.reader = std::make_unique<Xapian::Database>(e.xapianFolder.string());
        } else if (!e.store->checkpointAfterDeletion()) {
            state.SkipWithError("the purge did not finish");
        }
        purgeSeconds = std::chrono::duration<double>(Clock::now() - start).count();
        e.store->databaseWriter().checkpoint(CheckpointMode::truncate);
        afterPurge = readable(paths, kDeletedMark);
    }
    const std::string purges[] = {"FTS5 merge", "Xapian compaction",
                                  "Xapian compaction of one " + std::to_string(kShardRows) + "-row shard"};
    state.SetLabel(purges[engine] + ", " + std::to_string(count) + " records");
    state.counters["purge_ms"] = 1000 * purgeSeconds;
    state.counters["readable_after_delete"] = afterDeletion ? 1 : 0;
    state.counters["readable_after_purge"] = afterPurge ? 1 : 0;
    engineCounters(state, e);
}
/// Size by size (one size's engines on the disk at a time): the questions, the writer, the purge.
const bool registered = [] {
    for (int64_t count : bench::storeSizes()) {
        for (int64_t question = 0; question < 5; ++question)
            for (int64_t engine = 0; engine < 3; ++engine)
                benchmark::RegisterBenchmark("BM_EngineQuestion", BM_EngineQuestion)
                    ->Args({count, question, engine})
                    ->ArgNames({"records", "question", "xapian"})
                    ->Iterations(20)
                    ->UseRealTime()
                    ->Unit(benchmark::kMillisecond);
        for (int64_t writer = 0; writer < 4; ++writer)
            benchmark::RegisterBenchmark("BM_EngineWriter", BM_EngineWriter)
                ->Args({count, writer})
                ->ArgNames({"records", "writer"})
                ->Iterations(300)
                ->UseRealTime()
                ->Unit(benchmark::kMillisecond);
        for (int64_t engine = 0; engine < 3; ++engine)
            benchmark::RegisterBenchmark("BM_EnginePurge", BM_EnginePurge)
                ->Args({count, engine})
                ->ArgNames({"records", "xapian"})
                ->Iterations(1)
                ->UseRealTime()
                ->Unit(benchmark::kMillisecond);
    }
    return true;
}();

}  // namespace

BENCHMARK_MAIN();
