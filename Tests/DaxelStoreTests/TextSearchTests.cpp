#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <tuple>

#include "DaxelStore/Records/SourceRows.hpp"
#include "DaxelStore/Search/FTSQuery.hpp"
#include "DaxelStore/Search/FullTextIndex.hpp"
#include "DaxelStore/Search/FullTextReader.hpp"
#include "DaxelStore/Search/RowSnippet.hpp"
#include "DaxelStore/Search/TextSearch.hpp"
#include "StoreTestSupport.hpp"

namespace daxel {
namespace {

using testing::openFileStore;
using testing::TempFolder;

/// Words drawn with weight 1 / (rank + 1): "the" is in almost every row, "retro" in few.
struct ZipfWords {
    explicit ZipfWords(std::mt19937& random) : random(random) {
        for (size_t i = 0; i < words.size(); ++i) weights.push_back(1.0 / static_cast<double>(i + 1));
        pick = std::discrete_distribution<size_t>(weights.begin(), weights.end());
    }
    std::string word() { return words[pick(random)]; }
    std::string sentence(int length) {
        std::string out;
        for (int i = 0; i < length; ++i) out += (out.empty() ? "" : " ") + word();
        return out;
    }
    std::mt19937& random;
    const std::vector<std::string> words = {"the", "plan", "mika", "orchard", "budget", "review", "lunch", "café",
                                            "noon", "quince", "report", "draft", "ticket", "zebra", "apricot",
                                            "meeting", "orbit", "orbital", "sprint", "retro"};
    std::vector<double> weights;
    std::discrete_distribution<size_t> pick;
};

/// Filters a search is asked under: none, one application's sources, inactive memories too.
std::vector<SearchFilters> someFilters() {
    SearchFilters oneApp = SearchFilters::unfiltered();
    oneApp.appBundleIDs = std::set<std::string>{"com.example.mail"};
    SearchFilters inactive = SearchFilters::unfiltered();
    inactive.includeInactiveMemories = true;
    return {SearchFilters::unfiltered(), oneApp, inactive};
}

/// A store with rows written directly, so that the search is tested on its own.
class TextSearchTest : public ::testing::Test {
protected:
    void SetUp() override { store = openFileStore(tmp / "daxel.sqlite"); }

    static SourceRecord sourceRecord(const std::string& id, const std::string& text, double capturedAt = 100,
                                     std::optional<std::string> title = std::nullopt,
                                     std::optional<std::string> url = std::nullopt,
                                     const std::string& app = "com.example.notes") {
        SourceRecord r;
        r.id = TypedID<SourceRecord>(id);
        r.capturedAt = Date(capturedAt);
        r.lastSeenAt = Date(capturedAt);
        r.app = AppIdentity{app, "Notes", std::nullopt};
        r.windowTitle = std::move(title);
        r.url = std::move(url);
        r.text = text;
        r.contentHash = "h-" + id;
        return r;
    }
    void source(const std::string& id, const std::string& text, double capturedAt = 100,
                std::optional<std::string> title = std::nullopt, std::optional<std::string> url = std::nullopt,
                const std::string& app = "com.example.notes") {
        store->insertSource(sourceRecord(id, text, capturedAt, std::move(title), std::move(url), app));
    }
    /// A source whose change `index` (kept beside the store's own) takes in on the turn that
    /// lists it. The store's own index lets a change leave the list once it has committed it,
    /// which its worker does a quiet moment after a write: a change left for a later turn of
    /// `index` may be gone by then, and `index`, short of the row, leaves searches to FTS5.
    void sourceTakenIn(FullTextIndex& index, const std::string& id, const std::string& text, double capturedAt) {
        store->databaseWriter().write([&](Database& db) {
            SourceRows::insert(sourceRecord(id, text, capturedAt), db);
            index.applyPending(db);
            index.askCommit();
        });
        index.turnCommitted();
    }
    void memory(const std::string& id, const std::string& statement, double createdAt = 100,
                std::optional<double> occurredAt = std::nullopt, const char* status = "active",
                const char* layer = "extracted") {
        store->write([&](Database& db) {
            db.execute("INSERT INTO memories (id, layer, kind, statement, confidence, status, occurred_at, "
                       "provenance_json, created_at, updated_at) VALUES (?, ?, 'fact', ?, 0.5, ?, ?, '{}', ?, ?)",
                       {id, layer, statement, status,
                        occurredAt ? DatabaseValue(Date(*occurredAt)) : DatabaseValue(), Date(createdAt),
                        Date(createdAt)});
        });
    }
    void node(const std::string& id, const std::string& name, const std::string& summary = "",
              double updatedAt = 100, const char* kind = "person") {
        store->write([&](Database& db) {
            db.execute("INSERT INTO nodes (id, kind, name, normalized_name, summary, layer, confidence, "
                       "provenance_json, created_at, updated_at) VALUES (?, ?, ?, ?, ?, 'extracted', 0.5, '{}', ?, ?)",
                       {id, kind, name, name, summary, Date(updatedAt), Date(updatedAt)});
            db.execute("INSERT INTO nodes_fts (node_id, name, aliases, summary) VALUES (?, ?, '', ?)",
                       {id, name, summary});
        });
    }
    std::vector<std::string> search(const std::string& text, int64_t limit = 10,
                                    SearchFilters filters = SearchFilters::unfiltered()) {
        std::vector<std::string> out;
        for (const auto& h : store->searchText(TextSearchQuery{text, filters, limit}))
            out.push_back(std::string(enumText(h.target.kind())) + ":" + h.target.rawID());
        return out;
    }

    /// Brings `index` (kept beside the store's own) up to every row the store holds, as the
    /// store's writer keeps its own: made afresh beside the writer, then applied on the
    /// writer's turn and committed beside it.
    void catchUp(FullTextIndex& index, bool fromScratch = false) {
        if (fromScratch) {
            store->databaseWriter().write([&](Database&) { index.rebuild(); });
            ASSERT_TRUE(index.rebuildBesideWriter(store->databaseWriter()));
        }
        for (bool owed = true; owed;) {
            store->databaseWriter().write([&](Database& db) {
                index.applyPending(db);
                index.askCommit();
            });
            index.turnCommitted();
            owed = index.commitBesideWriter();
        }
    }

    /// 300 sources (some with titles and addresses, of three applications) and 120 memories (a
    /// quarter superseded) of Zipf-drawn words, their times close together so that they tie.
    void fillZipfWorded(std::mt19937& random, ZipfWords& z) {
        const auto sentence = [&](int length) { return z.sentence(length); };
        const char* apps[] = {"com.example.notes", "com.example.mail", "com.example.docs"};
        for (int i = 0; i < 300; ++i)
            source("s" + std::to_string(i), sentence(1 + static_cast<int>(random() % 12)), 100 + (random() % 40),
                   random() % 3 == 0 ? std::optional<std::string>(sentence(2)) : std::nullopt,
                   random() % 5 == 0 ? std::optional<std::string>("https://example.com/" + z.word()) : std::nullopt,
                   apps[random() % 3]);
        for (int i = 0; i < 120; ++i)
            memory("m" + std::to_string(i), sentence(1 + static_cast<int>(random() % 8)), 100 + (random() % 40),
                   std::nullopt, i % 4 == 0 ? "superseded" : "active");
        ASSERT_TRUE(store->commitFullText());
    }

    TempFolder tmp;
    std::unique_ptr<SQLiteMemoryStore> store;
};

using Hits = std::vector<std::string>;

TEST_F(TextSearchTest, NothingToSearchGivesNoHits) {
    source("s1", "project launch");
    EXPECT_EQ(search("project", 0), Hits{});
    EXPECT_EQ(search("?! ... ,"), Hits{});
    SearchFilters none = SearchFilters::unfiltered();
    none.targetKinds.clear();
    EXPECT_EQ(search("project", 10, none), Hits{});
    // FTS5 syntax in the question is only text.
    EXPECT_EQ(search("project\" OR NEAR( launch) *"), Hits{"source:s1"});
}

TEST_F(TextSearchTest, AllTermsFirstThenAnyTerm) {
    source("s1", "the project launch date is set");
    source("s2", "launch party planning");
    source("s3", "a date with destiny");
    source("s4", "unrelated words entirely");
    memory("m1", "Project launch date moved to May");
    node("n1", "Launch", "the launch of the project");
    Hits h = search("project launch date", 10);
    ASSERT_EQ(h.size(), 5u);
    // The two records with every word, then the others, each once.
    std::set<std::string> firstTwo(h.begin(), h.begin() + 2);
    EXPECT_EQ(firstTwo, (std::set<std::string>{"source:s1", "memory:m1"}));
    std::set<std::string> rest(h.begin() + 2, h.end());
    EXPECT_EQ(rest, (std::set<std::string>{"source:s2", "source:s3", "node:n1"}));
    // Enough conjunction hits: no second pass.
    EXPECT_EQ(search("project launch date", 2).size(), 2u);
    // The disjunction fills only up to the limit.
    EXPECT_EQ(search("project launch date", 3).size(), 3u);
    // A single word never runs the any-term pass.
    EXPECT_EQ(search("destiny"), Hits{"source:s3"});
    // The last word is a prefix.
    EXPECT_EQ(search("launch dat", 10, [] {
                  SearchFilters f = SearchFilters::unfiltered();
                  f.targetKinds = {SearchTargetKind::source};
                  return f;
              }()).front(),
              "source:s1");
}

TEST_F(TextSearchTest, SnippetsMarkTermsAndCutText) {
    source("s1", "We discussed the Café opening with Ana");
    std::string longText;
    for (int i = 0; i < 40; ++i) longText += "word" + std::to_string(i) + " ";
    longText += "needle";
    for (int i = 0; i < 40; ++i) longText += " tail" + std::to_string(i);
    source("s2", longText);
    memory("m1", "Zoë prefers tea", 100);
    auto hits = store->searchText(TextSearchQuery{"cafe", SearchFilters::unfiltered(), 5});
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].snippet, "We discussed the «Café» opening with Ana");
    EXPECT_EQ(hits[0].timestamp, Date(100));
    EXPECT_GT(hits[0].score, 0);
    hits = store->searchText(TextSearchQuery{"needle", SearchFilters::unfiltered(), 5});
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_NE(hits[0].snippet.find("«needle»"), std::string::npos);
    EXPECT_EQ(hits[0].snippet.rfind("…", 0), 0u) << hits[0].snippet;
    hits = store->searchText(TextSearchQuery{"zoe", SearchFilters::unfiltered(), 5});
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].snippet, "«Zoë» prefers tea");
}

// A snippet made from a row's text alone is the one FTS5's snippet() makes of the row: for
// rows of every length, with sentences, blanks, marks and accents, empty columns, and questions
// of all terms (the last a prefix) and of any term, the same window, marks and ellipses.
TEST_F(TextSearchTest, ASnippetMadeFromTheRowIsFTS5sOwn) {
    std::mt19937 random(11);
    const std::vector<std::string> words = {"the",  "plan",  "Mika", "orchard", "budget", "café", "Café", "noon",
                                            "orbit", "orbital", "orb", "zoë",   "ZOE",    "sa",   "sake", "samba"};
    const std::vector<std::string> joints = {" ", " ", " ", " ", ", ", ". ", ": ", ".", " .  ", "\n", ":\t", " - "};
    const auto text = [&](int length) {
        std::string out = random() % 4 == 0 ? "  " : "";
        for (int i = 0; i < length; ++i) out += words[random() % words.size()] + joints[random() % joints.size()];
        return out;
    };
    for (int i = 0; i < 150; ++i)
        source("s" + std::to_string(i), text(1 + static_cast<int>(random() % 60)), 100,
               random() % 2 ? std::optional<std::string>(text(1 + static_cast<int>(random() % 20))) : std::nullopt,
               random() % 4 == 0 ? std::optional<std::string>("https://example.com/" + words[random() % words.size()])
                                 : std::nullopt);
    for (int i = 0; i < 60; ++i) memory("m" + std::to_string(i), text(1 + static_cast<int>(random() % 50)));

    const struct {
        const char* table;
        const char* content;
        RowSnippet::Form form;
    } kinds[] = {
        {"source_records_fts", "SELECT text, window_title, url, app_name FROM source_records WHERE seq = ?",
         {-1, "«", "»", "…", 16}},
        {"memories_fts", "SELECT statement FROM memories WHERE seq = ?", {0, "«", "»", "…", 24}},
    };
    int compared = 0;
    store->read([&](Database& db) {
        auto& tokenizer = FullTextReader::of(db).tokenizer(db);
        for (int q = 0; q < 300; ++q) {
            std::string question;
            for (int w = 0, n = 1 + static_cast<int>(random() % 3); w < n; ++w)
                question += (w ? " " : "") + words[random() % words.size()];
            if (q % 2 == 0) question.resize(question.size() - random() % 3);  // cut anywhere: bytes of a word too
            const auto match = q % 3 == 2 ? FTSQuery::anyTerms(question) : FTSQuery::allTerms(question, true);
            if (!match) continue;
            const auto phrases = RowSnippet::phrases(*match, tokenizer);
            ASSERT_TRUE(phrases) << *match;
            for (const auto& kind : kinds) {
                const std::string statement = std::string("SELECT rowid, snippet(") + kind.table + ", " +
                                              std::to_string(kind.form.column) + ", '«', '»', '…', " +
                                              std::to_string(kind.form.tokens) + ") FROM " + kind.table +
                                              " WHERE " + kind.table + " MATCH ?";
                db.forEachRow(statement, {*match}, [&](const Row& row) {
                    std::vector<std::optional<std::string>> columns;
                    db.forEachRow(kind.content, {row.int64(0)}, [&](const Row& content) {
                        for (int c = 0; c < content.columnCount(); ++c) columns.push_back(content.optionalText(c));
                    });
                    EXPECT_EQ(RowSnippet::make(columns, *phrases, kind.form, tokenizer), row.optionalText(1))
                        << *match << " row " << row.int64(0) << " of " << kind.table;
                    ++compared;
                });
            }
        }
    });
    EXPECT_GT(compared, 5000);
}

TEST_F(TextSearchTest, TitlesWeighMoreThanText) {
    source("s1", "budget numbers", 100, "Quarterly planning");
    source("s2", "quarterly budget numbers", 100);
    EXPECT_EQ(search("quarterly"), (Hits{"source:s1", "source:s2"}));
}

TEST_F(TextSearchTest, FiltersChooseTheKinds) {
    source("s1", "orbit data");
    memory("m1", "orbit is stable");
    memory("m2", "orbit was unstable", 100, std::nullopt, "superseded");
    node("n1", "Orbit");
    SearchFilters noEvidence = SearchFilters::unfiltered();
    noEvidence.layers = std::set<MemoryLayer>{MemoryLayer::extracted};
    std::set<std::string> kinds;
    for (const auto& h : search("orbit", 10, noEvidence)) kinds.insert(h.substr(0, h.find(':')));
    EXPECT_EQ(kinds, (std::set<std::string>{"memory", "node"}));
    SearchFilters noNodeKinds = SearchFilters::unfiltered();
    noNodeKinds.nodeKinds = std::set<NodeKind>{};
    EXPECT_EQ(search("orbit", 10, noNodeKinds), Hits{"source:s1"});
    // Inactive memories only when asked for.
    auto withInactive = SearchFilters::unfiltered();
    withInactive.includeInactiveMemories = true;
    EXPECT_EQ(search("orbit", 10).size(), 3u);
    EXPECT_EQ(search("orbit", 10, withInactive).size(), 4u);
}

TEST_F(TextSearchTest, EqualScoresAcrossKindsOrderByTimeThenKind) {
    // One row per table and a match in a column of weight 1: the same bm25 value everywhere.
    source("s1", "zephyr", 100);
    memory("m1", "zephyr", 50, 100.0);
    node("n1", "Other", "zephyr", 100);
    EXPECT_EQ(search("zephyr"), (Hits{"source:s1", "memory:m1", "node:n1"}));
    // A memory's time is its occurrence, else its creation.
    store->write([](Database& db) { db.execute("UPDATE memories SET occurred_at = NULL, created_at = ?", {Date(300)}); });
    EXPECT_EQ(search("zephyr"), (Hits{"memory:m1", "source:s1", "node:n1"}));
    auto hits = store->searchText(TextSearchQuery{"zephyr", SearchFilters::unfiltered(), 10});
    EXPECT_EQ(hits[0].timestamp, Date(300));
}

TEST_F(TextSearchTest, TheLimitCutsByScoreThenTimeThenNewestRow) {
    // Twelve equal records and two better ones: the better first, then the equal ones newest
    // time first and, at equal times, the record stored last first, however the limit cuts.
    for (int i = 0; i < 12; ++i) source("s" + std::to_string(i), "orbit report", i < 6 ? 100 : 200);
    source("best", "orbit orbit report", 50);
    source("second", "orbit orbit report words", 50);
    const Hits all = {"source:best", "source:second", "source:s11", "source:s10", "source:s9", "source:s8",
                      "source:s7",   "source:s6",     "source:s5",  "source:s4",  "source:s3", "source:s2",
                      "source:s1",   "source:s0"};
    for (int64_t limit : {1, 2, 3, 5, 8, 9, 14, 20})
        EXPECT_EQ(search("orbit", limit), Hits(all.begin(), all.begin() + std::min<int64_t>(limit, 14))) << limit;
}

TEST_F(TextSearchTest, ACutAmongManyRowsOfOneScoreKeepsTheNewestThenTheLastStored) {
    // 300 equal records over 23 times and two better ones, ranked from FTS5 and from the index:
    // a top that ends among the equal ones takes the newest, the last stored first at one time.
    source("best", "orbit orbit report", 50);
    source("second", "orbit orbit report words", 50);
    std::vector<std::pair<int, int>> equal;  // time, order stored
    for (int i = 0; i < 300; ++i) {
        const int time = 100 + (i * 7) % 23;
        source("s" + std::to_string(i), "orbit report", time);
        equal.emplace_back(time, i);
    }
    std::sort(equal.begin(), equal.end(), std::greater<>());
    Hits all = {"source:best", "source:second"};
    for (const auto& [time, i] : equal) all.push_back("source:s" + std::to_string(i));
    for (const bool fromIndex : {false, true}) {
        if (fromIndex) { ASSERT_TRUE(store->commitFullText()); }
        for (int64_t limit : {1, 2, 3, 4, 10, 14, 40, 302}) {
            const TextSearchQuery query{"orbit", SearchFilters::unfiltered(), limit};
            const auto hits = fromIndex ? store->searchText(query)
                                        : store->read([&](Database& db) { return TextSearch::search(query, db); });
            Hits found;
            for (const auto& h : hits) found.push_back("source:" + h.target.rawID());
            EXPECT_EQ(found, Hits(all.begin(), all.begin() + limit)) << limit << (fromIndex ? " from the index" : "");
        }
    }
    // Searches in one read, each cut at another depth of the times (a search's walk of them goes
    // on from where an earlier one stopped): "report" ranks the equal records above the two
    // longer ones.
    Hits report(all.begin() + 2, all.end());
    report.insert(report.end(), {"source:best", "source:second"});
    const std::vector<std::pair<std::string, int64_t>> asked = {{"orbit", 3}, {"report", 40}, {"orbit", 14},
                                                                {"report", 160}, {"orbit", 302}};
    std::vector<TextSearchQuery> queries;
    for (const auto& [text, limit] : asked) queries.push_back(TextSearchQuery{text, SearchFilters::unfiltered(), limit});
    const TextSearch::FullTextView view{FullTextIndex::folderBeside(tmp / "daxel.sqlite")};
    const auto inOneRead = store->read([&](Database& db) { return TextSearch::searchAll(queries, db, view); });
    ASSERT_EQ(inOneRead.size(), asked.size());
    for (size_t i = 0; i < asked.size(); ++i) {
        Hits found;
        for (const auto& h : inOneRead[i].hits) found.push_back("source:" + h.target.rawID());
        const Hits& wanted = asked[i].first == "orbit" ? all : report;
        EXPECT_EQ(found, Hits(wanted.begin(), wanted.begin() + asked[i].second)) << asked[i].first << " " << asked[i].second;
    }
}

TEST_F(TextSearchTest, ACutAmongAFewRowsOfOneScoreSpreadOverManyRecordsKeepsTheNewest) {
    // 28 equal records, one in about every 94 of 2,628: the newest of them are far apart in
    // the records' times, so the top is settled from their records rather than by a walk of
    // the times from the newest down; either way the newest come first.
    std::vector<std::string> equal;  // newest last
    for (int i = 0; i < 2628; ++i) {
        if (i % 94 == 50) {
            equal.push_back("s" + std::to_string(i));
            source(equal.back(), "orbit report", 1000 + i);
        } else {
            source("other" + std::to_string(i), "report of the day", 1000 + i);
        }
    }
    ASSERT_EQ(equal.size(), 28u);
    const Hits all(equal.rbegin(), equal.rend());
    for (const bool fromIndex : {false, true}) {
        if (fromIndex) { ASSERT_TRUE(store->commitFullText()); }
        for (int64_t limit : {1, 2, 3, 12, 28}) {
            const TextSearchQuery query{"orbit", SearchFilters::unfiltered(), limit};
            const auto hits = fromIndex ? store->searchText(query)
                                        : store->read([&](Database& db) { return TextSearch::search(query, db); });
            Hits found;
            for (const auto& h : hits) found.push_back(h.target.rawID());
            EXPECT_EQ(found, Hits(all.begin(), all.begin() + limit)) << limit << (fromIndex ? " from the index" : "");
        }
    }
}

TEST_F(TextSearchTest, FiltersThatRefuseTheBestRowsStillFillTheLimit) {
    // The best-scoring records are all in another application: the search reads on down the
    // scores until the limit is filled by records the filter keeps, or the rows run out.
    for (int i = 0; i < 30; ++i)
        source("other" + std::to_string(i), "orbit orbit orbit", 100 + i, std::nullopt, std::nullopt, "com.example.other");
    // mail0 is the shortest; the others tie one word longer, the newest first.
    for (int i = 0; i < 4; ++i)
        source("mail" + std::to_string(i), "orbit and many other words " + std::string(static_cast<size_t>(i), 'x'),
               300 + i, std::nullopt, std::nullopt, "com.example.mail");
    SearchFilters mail = SearchFilters::unfiltered();
    mail.appBundleIDs = std::set<std::string>{"com.example.mail"};
    const struct {
        int64_t limit;
        Hits expected;
    } cases[] = {
        {1, {"source:mail0"}},
        {3, {"source:mail0", "source:mail3", "source:mail2"}},
        {10, {"source:mail0", "source:mail3", "source:mail2", "source:mail1"}},
    };
    for (const auto& c : cases) EXPECT_EQ(search("orbit", c.limit, mail), c.expected) << c.limit;
    EXPECT_EQ(search("orbit", 2).front(), "source:other29");
}

TEST_F(TextSearchTest, IndexRowsWithoutARecordDoNotShortenTheList) {
    // A damaged evidence index can hold a row whose record is gone; it scores best here. It is
    // no hit, and it must not push real records out of the limit either.
    source("s1", "orbit report", 100);
    source("s2", "orbit report once more", 200);
    source("s3", "orbit report once more and again", 300);
    store->write([](Database& db) {
        db.execute("INSERT INTO source_records_fts (rowid, text, window_title, url, app_name) "
                   "VALUES (999, 'orbit orbit orbit', '', '', '')");
    });
    EXPECT_EQ(search("orbit", 3), (Hits{"source:s1", "source:s2", "source:s3"}));
    EXPECT_EQ(search("orbit", 1), Hits{"source:s1"});

    // Read first and best, a row without a record raises the score the others must beat above
    // all of theirs: the search must not leave them unscored.
    for (int i = 4; i < 40; ++i) source("s" + std::to_string(i), "orbit and many other words " + std::to_string(i));
    store->write([](Database& db) {
        db.execute("INSERT INTO source_records_fts (rowid, text, window_title, url, app_name) "
                   "VALUES (-5, 'orbit orbit orbit orbit', 'orbit', '', '')");
    });
    EXPECT_EQ(search("orbit", 1), Hits{"source:s1"});
    EXPECT_EQ(search("orbit", 3), (Hits{"source:s1", "source:s2", "source:s3"}));
}

/// The score ceiling the ranked search uses to skip rows never falls below a row's bm25 score,
/// for single, prefix, several and repeated terms, in every kind's columns and weights.
TEST_F(TextSearchTest, TheScoreCeilingIsNeverBelowTheScore) {
    const char* words[] = {"alpha", "beta", "gamma", "delta", "alphabet", "omega", "beta", "alpha"};
    std::mt19937 rng(5);
    for (int i = 0; i < 300; ++i) {
        std::string text, title;
        const int length = 1 + static_cast<int>(rng() % 60);
        for (int w = 0; w < length; ++w) text += std::string(words[rng() % 8]) + " ";
        for (int w = 0; w < static_cast<int>(rng() % 4); ++w) title += std::string(words[rng() % 8]) + " ";
        source("s" + std::to_string(i), text, 100 + i, title);
        if (i % 3 == 0) memory("m" + std::to_string(i), text);
        if (i % 3 == 1) node("n" + std::to_string(i), title.empty() ? "gamma" : title, text);
    }
    const char* tables[][2] = {{"source_records_fts", "1.0, 2.0, 0.5, 0.5"}, {"memories_fts", ""},
                               {"nodes_fts", "0.0, 3.0, 2.0, 1.0"}};
    for (const char* match : {"\"alpha\"", "\"alpha\"*", "\"beta\" \"gamma\"", "\"omega\" OR \"delta\"",
                              "\"beta\" \"beta\" \"alph\"*"})
        for (const auto& [table, weights] : tables) {
            const std::string args = std::string(table) + (*weights ? std::string(", ") + weights : "");
            size_t rows = 0;
            store->read([&, &table = table](Database& db) {
                db.forEachRow("SELECT daxel_rank_bound(" + args + "), -bm25(" + args + ") FROM " + table + " WHERE " +
                                  table + " MATCH ?",
                              {std::string(match)}, [&](const Row& row) {
                                  ++rows;
                                  EXPECT_GE(row.real(0), row.real(1)) << table << " " << match;
                              });
            });
            EXPECT_GT(rows, 0u) << table << " " << match;
        }
}

/// The last word of a question is a prefix: it finds the words it begins in every kind, whether
/// or not each index also holds the word itself, on a writable and on a read-only store.
TEST_F(TextSearchTest, TheLastWordFindsEveryLongerWordItBegins) {
    source("s1", "orbit report");
    source("s2", "orbital reports");
    source("s3", "Café menu");
    memory("m1", "orbit plan");
    memory("m2", "orbiter plan");
    node("n1", "Orbitz");
    const struct {
        const char* text;
        Hits expected;  // in identifier order
        int64_t limit = 10;
    } cases[] = {
        {"orbit", {"memory:m1", "memory:m2", "node:n1", "source:s1", "source:s2"}},
        {"orbita", {"source:s2"}},
        {"orbital", {"source:s2"}},
        {"Orbiter", {"memory:m2"}},
        {"report", {"source:s1", "source:s2"}},
        {"reports", {"source:s2"}},
        {"caf", {"source:s3"}},
        {"menu", {"source:s3"}},
        {"plan orbite", {"memory:m2"}, 1},  // both words first; at a larger limit "plan" fills up
        {"orbitz", {"node:n1"}},
        {"zz", {}},
    };
    const auto sorted = [](Hits hits) {
        std::sort(hits.begin(), hits.end());
        return hits;
    };
    for (const auto& c : cases) EXPECT_EQ(sorted(search(c.text, c.limit)), c.expected) << c.text;
    store.reset();
    auto ro = SQLiteMemoryStore::openReadOnly(tmp / "daxel.sqlite");
    for (const auto& c : cases) {
        Hits found;
        for (const auto& h : ro->searchText(TextSearchQuery{c.text, SearchFilters::unfiltered(), c.limit}))
            found.push_back(std::string(enumText(h.target.kind())) + ":" + h.target.rawID());
        EXPECT_EQ(sorted(found), c.expected) << "read-only " << c.text;
    }
}

// The Xapian index ranks sources and memories as FTS5 does: for random questions over rows
// whose commonest words are in most of them (so scores tie and the idf clamps), the same
// hits, scores, snippets and order as the FTS5 walk, with and without filters.
TEST_F(TextSearchTest, TheXapianIndexRanksAsFTS5Does) {
    std::mt19937 random(7);
    ZipfWords z(random);
    const auto sentence = [&](int length) { return z.sentence(length); };
    fillZipfWorded(random, z);

    const TextSearch::FullTextView view{FullTextIndex::folderBeside(tmp / "daxel.sqlite")};
    const std::vector<SearchFilters> filters = someFilters();
    const int64_t before = TextSearch::kindsRankedFromIndex();
    for (int q = 0; q < 1000; ++q) {
        std::string text = sentence(1 + static_cast<int>(random() % 3));
        // Half the questions end in a word cut short, to any length: a prefix of every length.
        if (q % 2 == 0) {
            const size_t word = text.rfind(' ') == std::string::npos ? 0 : text.rfind(' ') + 1;
            text.resize(word + 1 + random() % (text.size() - word));
            while ((static_cast<unsigned char>(text.back()) & 0xC0) == 0x80) text.pop_back();  // whole characters
        }
        TextSearchQuery query{text, filters[q % 3], 1 + static_cast<int64_t>(random() % 15)};
        // Every other one ranked by Xapian's matcher, as questions of common words are in a
        // large store, the others by scoring every row.
        const TextSearch::FullTextView ranking{.folder = view.folder, .walkedRows = q % 4 < 2 ? 32768u : 0u};
        const auto [fromIndex, fromFTS5] = store->read([&](Database& db) {
            return std::pair(TextSearch::search(query, db, ranking), TextSearch::search(query, db));
        });
        ASSERT_EQ(fromIndex, fromFTS5) << text << " limit " << query.limit << " filters " << q % 3
                                       << " walked " << ranking.walkedRows;
    }
    EXPECT_GT(TextSearch::kindsRankedFromIndex() - before, 1500);  // most questions, both kinds

    // A last word that begins several words: its rows are those holding any of them, its count
    // in a row theirs together, beside a word it begins or equals, which counts on its own.
    const char* prefixes[] = {"or",         "orbit",       "orbital or", "orbit orbit", "the or",  "the plan re",
                              "report re",  "r",           "m",          "mika m",      "retro re", "the t",
                              "ticket the t", "budget o",  "q",          "lunch noon n"};
    const int64_t beforePrefixes = TextSearch::kindsRankedFromIndex();
    int asked = 0;
    for (const char* text : prefixes)
        for (int64_t limit : {1, 4, 15})
            for (int f = 0; f < 3; ++f) {
                TextSearchQuery query{text, filters[f], limit};
                const auto [fromIndex, fromFTS5] = store->read([&](Database& db) {
                    return std::pair(TextSearch::search(query, db, view), TextSearch::search(query, db));
                });
                ASSERT_EQ(fromIndex, fromFTS5) << text << " limit " << limit << " filters " << f;
                ++asked;
            }
    EXPECT_GE(TextSearch::kindsRankedFromIndex() - beforePrefixes, 2 * asked);  // every one, both kinds
}

// A last word that begins several words, over an index of many small shards, whose words'
// postings are merged shard by shard (on a thread each where they are many) and then by row:
// the same hits, scores and order as FTS5, alone and after a word, for every length of it.
// "quinc" begins more words than a read ranks together and shares its first four letters with
// "quintet", so that after a word it is walked merged too.
TEST_F(TextSearchTest, APrefixOverManyShardsRanksAsFTS5Does) {
    std::mt19937 random(11);
    ZipfWords z(random);
    for (int i = 0; i < 90; ++i)
        source("q" + std::to_string(i),
               "plan quinc" + std::string(1, static_cast<char>('a' + i % 20)) + "s " + z.sentence(1 + i % 5));
    source("quintet", "a quintet");
    fillZipfWorded(random, z);
    FullTextIndex small(tmp / "small-fulltext", 64);
    catchUp(small, true);
    const std::vector<SearchFilters> filters = someFilters();
    const int64_t before = TextSearch::kindsRankedFromIndex();
    int asked = 0;
    std::vector<std::string> words = z.words;
    words.push_back("quincas");
    for (const uint32_t walkedRows : {0u, 32768u})
        for (const std::string& word : words) {
            for (size_t n = 1; n <= word.size(); ++n) {
                if (n < word.size() && (static_cast<unsigned char>(word[n]) & 0xC0) == 0x80) continue;  // whole characters
                const std::string head = word.substr(0, n);
                for (const std::string& text : {head, "plan " + head})
                    for (const int64_t limit : {1, 4, 15}) {
                        const TextSearch::FullTextView view{
                            .folder = tmp / "small-fulltext", .shardRows = 64, .walkedRows = walkedRows};
                        const TextSearchQuery query{text, filters[static_cast<size_t>(asked) % 3], limit};
                        const auto [fromIndex, fromFTS5] = store->read([&](Database& db) {
                            return std::pair(TextSearch::search(query, db, view), TextSearch::search(query, db));
                        });
                        ASSERT_EQ(fromIndex, fromFTS5) << text << " limit " << limit << " filters " << asked % 3
                                                       << " walked " << walkedRows;
                        ++asked;
                    }
            }
        }
    EXPECT_GE(TextSearch::kindsRankedFromIndex() - before, asked);  // most of them, of two kinds
}

TEST_F(TextSearchTest, TheXapianIndexWeighsAPrefixByTheRowsHoldingAnyOfItsWords) {
    // The prefix's two words always come together, so it is in 80 rows, not the 144 that two
    // unrelated words in 80 rows each would fill: weighed by the smaller count, the 40 rows where
    // the prefix is frequent pass the 40 where "alpha" is, which a guess would rank first.
    for (int i = 0; i < 40; ++i) {
        source("a" + std::to_string(i), "alpha orbit orbit orbit orbital orbital orbital");
        source("b" + std::to_string(i), "alpha alpha orbit orbital filler filler filler");
    }
    for (int i = 0; i < 320; ++i) source("f" + std::to_string(i), "filler");
    ASSERT_TRUE(store->commitFullText());
    const TextSearch::FullTextView view{FullTextIndex::folderBeside(tmp / "daxel.sqlite")};
    const int64_t before = TextSearch::kindsRankedFromIndex();
    // Alone, the prefix ranks the same rows; the 40 equal "a" rows go to the newest, which
    // Xapian lists after a first page of equal weights.
    for (const char* text : {"alpha orb", "orb"})
        for (int64_t limit : {1, 10, 40, 41}) {
            TextSearchQuery query{text, SearchFilters::unfiltered(), limit};
            const auto [fromIndex, fromFTS5] = store->read([&](Database& db) {
                return std::pair(TextSearch::search(query, db, view), TextSearch::search(query, db));
            });
            ASSERT_EQ(fromIndex, fromFTS5) << text << " limit " << limit;
            EXPECT_EQ(fromIndex.front().target.rawID().substr(0, 1), "a");
        }
    EXPECT_GE(TextSearch::kindsRankedFromIndex() - before, 8);
}

// Several searches in one read, shaped as a question's texts are (its words together, each
// alone, a variant, the last one cut short, under one or two filter sets), give each what it
// gives alone through FTS5, but that a target's snippet comes with its first hit only: from the
// store's own index, from one of many small shards, walked side by side, and from the store's
// index kept open by the reader, whose shard is walked in halves on two handles.
TEST_F(TextSearchTest, SearchesOfOneReadGiveWhatEachGivesAlone) {
    std::mt19937 random(5);
    ZipfWords z(random);
    fillZipfWorded(random, z);
    FullTextIndex small(tmp / "small-fulltext", 64);
    catchUp(small, true);
    const TextSearch::FullTextView views[] = {{FullTextIndex::folderBeside(tmp / "daxel.sqlite")},
                                              {.folder = tmp / "small-fulltext", .shardRows = 64},
                                              {.folder = FullTextIndex::folderBeside(tmp / "daxel.sqlite"),
                                               .keepOpen = true}};
    const std::vector<SearchFilters> filters = someFilters();
    SearchFilters sourcesOnly = SearchFilters::unfiltered();
    sourcesOnly.targetKinds = {SearchTargetKind::source};
    SearchFilters othersOnly = SearchFilters::unfiltered();
    othersOnly.targetKinds = {SearchTargetKind::memory, SearchTargetKind::node};
    const int64_t before = TextSearch::kindsRankedFromIndex();
    for (int q = 0; q < 300; ++q) {
        std::vector<std::string> words;
        for (int w = 0, n = 1 + static_cast<int>(random() % 3); w < n; ++w) words.push_back(z.word());
        std::vector<std::string> texts;
        std::string together;
        for (const auto& w : words) together += (together.empty() ? "" : " ") + w;
        if (q % 3 == 0) together.resize(together.size() - random() % 3);  // the last word being typed
        while ((static_cast<unsigned char>(together.back()) & 0xC0) == 0x80) together.pop_back();
        texts.push_back(together);
        texts.insert(texts.end(), words.begin(), words.end());
        texts.push_back(words.front() + "s");
        std::vector<TextSearchQuery> queries;
        for (const auto& text : texts) {
            const int64_t limit = 1 + static_cast<int64_t>(random() % 15);
            if (q % 4 == 3) {  // two filter sets, as evidence-scoped filters split a search
                queries.push_back(TextSearchQuery{text, sourcesOnly, limit});
                queries.push_back(TextSearchQuery{text, othersOnly, 2 * limit});
            } else {
                queries.push_back(TextSearchQuery{text, filters[static_cast<size_t>(q) % 3], limit});
            }
        }
        const auto& view = views[(q / 3) % 3];
        // The snippets are asked for afterwards, each target's from its first hit, as a caller
        // that keeps a few of them does.
        const auto [inOneRead, alone, snippets, asked] = store->read([&](Database& db) {
            std::vector<std::vector<TextSearchHit>> each;
            for (const auto& query : queries) each.push_back(TextSearch::search(query, db));
            auto together = TextSearch::searchAll(queries, db, view);
            std::vector<TextSnippetRequest> requests;
            std::set<SearchTarget> asked;
            for (size_t i = 0; i < together.size(); ++i)
                for (size_t p = 0; p < together[i].hits.size() && p < together[i].rows.size(); ++p)
                    if (asked.insert(together[i].hits[p].target).second)
                        requests.push_back(TextSnippetRequest{together[i].hits[p].target, together[i].rows[p],
                                                              queries[i].text,
                                                              static_cast<int64_t>(p) < together[i].allTermsHits});
            auto made = TextSearch::snippets(requests, db);
            return std::tuple(together, each, made, requests);
        });
        ASSERT_EQ(inOneRead.size(), queries.size());
        std::map<SearchTarget, std::string> expectedSnippet;
        for (size_t i = 0; i < queries.size(); ++i) {
            const auto where = [&] {
                return "question " + std::to_string(q) + ": \"" + queries[i].text + "\" limit " +
                       std::to_string(queries[i].limit) + " shards of " + std::to_string(view.shardRows);
            };
            ASSERT_EQ(inOneRead[i].rows.size(), inOneRead[i].hits.size()) << where();
            auto bare = alone[i];
            for (auto& hit : bare) {
                expectedSnippet.try_emplace(hit.target, hit.snippet);
                hit.snippet.clear();
            }
            ASSERT_EQ(inOneRead[i].hits, bare) << where();
        }
        ASSERT_EQ(snippets.size(), asked.size());
        for (size_t r = 0; r < asked.size(); ++r)
            ASSERT_EQ(snippets[r], expectedSnippet.at(asked[r].target))
                << "question " << q << ": \"" << asked[r].text << "\" " << asked[r].target.rawID()
                << (asked[r].allTerms ? " all terms" : " any term");
    }
    EXPECT_GT(TextSearch::kindsRankedFromIndex() - before, 1800);  // most of them from the index
}

// In one read and in a search alone a last word is looked up in the index's own words, which
// leave out those too long to hold: one that begins only such a word is still searched as a
// prefix and finds its row.
TEST_F(TextSearchTest, ALastWordBeginningOnlyAWordTooLongForTheIndexStaysAPrefixInOneRead) {
    source("s1", "alpha zetaword" + std::string(300, 'x'));
    source("s2", "zeta beta");
    source("s3", "beta gamma");
    ASSERT_TRUE(store->commitFullText());
    const TextSearch::FullTextView view{FullTextIndex::folderBeside(tmp / "daxel.sqlite")};
    const struct {
        const char* text;
        Hits expected;  // in identifier order
    } cases[] = {
        {"zeta", {"s1", "s2"}},   // a prefix term of the index
        {"zetaw", {"s1"}},        // longer than those: FTS5's prefix
        {"alpha zetawo", {"s1"}}, // after a word
        {"beta zeta", {"s2", "s3"}},
    };
    for (const auto& c : cases) {
        const std::vector<TextSearchQuery> queries{{c.text, SearchFilters::unfiltered(), 10},
                                                   {"beta", SearchFilters::unfiltered(), 10}};
        const auto [inOneRead, fromIndex, alone] = store->read([&](Database& db) {
            return std::tuple(TextSearch::searchAll(queries, db, view), TextSearch::search(queries[0], db, view),
                              TextSearch::search(queries[0], db));
        });
        EXPECT_EQ(fromIndex, alone) << c.text;
        auto bare = alone;
        for (auto& hit : bare) hit.snippet.clear();
        EXPECT_EQ(inOneRead.at(0).hits, bare) << c.text;
        Hits found;
        for (const auto& hit : inOneRead.at(0).hits) found.push_back(hit.target.rawID());
        std::sort(found.begin(), found.end());
        EXPECT_EQ(found, c.expected) << c.text;
    }
}

// A last word longer than the index's prefix terms is answered from the index as the one of
// its first characters where every word that one begins (and every word too long to hold)
// begins with the last word too, else from the words it begins, and by FTS5 where a word too
// long to hold may begin it: always as FTS5 ranks it, alone and in one read.
TEST_F(TextSearchTest, ALongLastWordIsAnsweredFromTheIndexAsFTS5AnswersIt) {
    source("s1", "delnorka delnorlo plan", 101);
    source("s2", "delnorvi delnorka delnorka", 102);
    source("s3", "delnor" + std::string(300, 'a') + " plan", 103);  // too long to hold, begins "delnor"
    source("s4", "orbit orbital plan", 104);
    source("s5", "orbiter", 105);
    source("s6", "quan" + std::string(300, 'x') + " quantum", 106);  // too long to hold, begins "quan"
    source("s7", "plan", 107);
    memory("m1", "delnorka orbital quantum plan", 108);
    ASSERT_TRUE(store->commitFullText());
    const TextSearch::FullTextView view{FullTextIndex::folderBeside(tmp / "daxel.sqlite")};
    const struct {
        const char* text;
        bool fromIndex;  // sources ranked from the index, searched alone
    } cases[] = {
        {"delno", true},          // every word of "deln" begins "delno", the long one too
        {"delnor", true},
        {"plan delnor", true},
        {"delnorka", true},       // a word, and the prefix of none longer
        {"delnork", true},        // not every word of "deln": the words it begins
        {"orbita", true},         // "orbit" begins "orbi" but not "orbita"
        {"quant", true},          // the long word begins "quan" but not "quant"
        {"quanx", false},         // only the long word: FTS5 holds it
    };
    SearchFilters sources = SearchFilters::unfiltered();
    sources.targetKinds = {SearchTargetKind::source};
    for (const auto& c : cases)
        for (const auto& filters : {sources, SearchFilters::unfiltered()})
            for (int64_t limit : {1, 10}) {
                const std::vector<TextSearchQuery> queries{{c.text, filters, limit}, {"plan", filters, limit}};
                const int64_t before = TextSearch::kindsRankedFromIndex();
                const auto fromIndex =
                    store->read([&](Database& db) { return TextSearch::search(queries[0], db, view); });
                const int64_t ranked = TextSearch::kindsRankedFromIndex() - before;
                const auto [inOneRead, alone] = store->read([&](Database& db) {
                    return std::pair(TextSearch::searchAll(queries, db, view), TextSearch::search(queries[0], db));
                });
                EXPECT_EQ(fromIndex, alone) << c.text << " limit " << limit;
                if (filters.targetKinds.size() == 1) {
                    EXPECT_EQ(ranked > 0, c.fromIndex) << c.text;
                }
                auto bare = alone;
                for (auto& hit : bare) hit.snippet.clear();
                EXPECT_EQ(inOneRead.at(0).hits, bare) << c.text << " limit " << limit;
            }
}

// Where few rows hold every word, the rows holding any of them fill the list: from the index
// where it can answer the words as FTS5 does, else from FTS5, with the same hits either way; in
// one read beside each of its words alone, as a question's texts are searched, from the walk of
// those words' rows (or, where the rows it would add are too many, on its own).
TEST_F(TextSearchTest, TheAnyTermsPassIsAnsweredFromTheIndexAsFTS5AnswersIt) {
    source("s1", "renka saquami kato", 101);
    source("s2", "renka renka plan", 102);
    source("s3", "saquami saquamis", 103);
    source("s4", "kato kato kato plan plan", 104);
    source("s5", "resume of the week", 105);
    source("s6", "r\u00e9sum\u00e9 sent", 106);
    source("s7", std::string(300, 'q') + " renka", 107);  // too long for the index to hold
    source("s8", "plan", 108);
    memory("m1", "renka and kato planned", 109);
    memory("m2", "saquami resume", 110);
    ASSERT_TRUE(store->commitFullText());
    const TextSearch::FullTextView view{FullTextIndex::folderBeside(tmp / "daxel.sqlite")};
    const struct {
        std::string text;
        int64_t fromIndex;  // passes of the sources ranked from the index, at the longest limit
    } cases[] = {
        {"renka saquami kato", 2},        // one row holds all three; the others fill
        {"renka saqua kato", 2},          // the cut word is whole in the any-terms pass
        {"kato saquami", 2},              // alone, "saquami" is a prefix: its whole word leads no walk
        {"plan kato", 2},
        {"the renka of kato", 2},         // stop words leave the any-terms pass
        {"nothing here", 2},              // no row holds either
        {"renka", 1},                     // one word: no second pass
        // Two words the tokenizer folds into one: the all-terms pass searches the second as a
        // prefix beside the first, while FTS5 answers the any-terms pass, which holds them twice.
        {"resume r\u00e9sum\u00e9", 1},
        {std::string(64, 'q') + " kato", 2},  // a question's word, never too long to hold
    };
    SearchFilters sources = SearchFilters::unfiltered();
    sources.targetKinds = {SearchTargetKind::source};
    SearchFilters oneApp = SearchFilters::unfiltered();  // a filter of conditions, which refuses memories
    oneApp.appBundleIDs = std::set<std::string>{"com.example.notes"};
    const TextSearch::FullTextView fewRowsWalked{.folder = view.folder, .walkedRows = 0};
    const auto bare = [](std::vector<TextSearchHit> hits) {
        for (auto& hit : hits) hit.snippet.clear();
        return hits;
    };
    for (const auto& c : cases)
        for (const auto& filters : {sources, SearchFilters::unfiltered(), oneApp})
            for (int64_t limit : {1, 3, 10}) {
                const TextSearchQuery query{c.text, filters, limit};
                const int64_t before = TextSearch::kindsRankedFromIndex();
                const auto fromIndex = store->read([&](Database& db) { return TextSearch::search(query, db, view); });
                const int64_t ranked = TextSearch::kindsRankedFromIndex() - before;
                std::vector<TextSearchQuery> withWords{query};
                for (const auto& word : FTSQuery::tokens(c.text)) withWords.push_back({word, filters, limit});
                const auto [inOneRead, alone, withEachWord, fewWalked, wordsAlone] = store->read([&](Database& db) {
                    std::vector<std::vector<TextSearchHit>> each;
                    for (const auto& q : withWords) each.push_back(TextSearch::search(q, db));
                    return std::tuple(TextSearch::searchAll({query}, db, view), TextSearch::search(query, db),
                                      TextSearch::searchAll(withWords, db, view),
                                      TextSearch::searchAll(withWords, db, fewRowsWalked), each);
                });
                EXPECT_EQ(fromIndex, alone) << c.text << " limit " << limit;
                EXPECT_EQ(inOneRead.at(0).hits, bare(alone)) << c.text << " limit " << limit;
                for (size_t i = 0; i < withWords.size(); ++i) {
                    EXPECT_EQ(withEachWord.at(i).hits, bare(wordsAlone[i]))
                        << c.text << " with its words, \"" << withWords[i].text << "\" limit " << limit;
                    EXPECT_EQ(fewWalked.at(i).hits, bare(wordsAlone[i]))
                        << c.text << " with its words, few rows walked, \"" << withWords[i].text << "\" limit "
                        << limit;
                }
                if (filters.targetKinds.size() == 1 && limit == 10) {
                    EXPECT_EQ(ranked, c.fromIndex) << c.text;
                }
            }
}

TEST_F(TextSearchTest, SnippetsAskedAfterSearchesInOneReadAreTheOnesASearchMakes) {
    source("s1", "the orbit plan for the launch", 101, std::string("Orbit notes"));
    source("s2", "launch checklist without the other word", 102);
    source("s3", "an orbit with a long tail of words after it and more words still", 103);
    memory("m1", "Ada reviewed the orbit plan", 104);
    node("n1", "Orbit Project", "a plan to reach orbit", 105);
    ASSERT_TRUE(store->commitFullText());
    const std::vector<TextSearchQuery> queries = {{"orbit plan", SearchFilters::unfiltered(), 10},
                                                  {"orbit launch", SearchFilters::unfiltered(), 10},
                                                  {"orb", SearchFilters::unfiltered(), 10}};
    const TextSearch::FullTextView view{FullTextIndex::folderBeside(tmp / "daxel.sqlite")};
    const auto together = store->searchTexts(queries);
    ASSERT_EQ(together.size(), queries.size());
    std::vector<TextSnippetRequest> requests;
    std::vector<std::string> expected;
    for (size_t i = 0; i < queries.size(); ++i) {
        const auto alone = store->searchText(queries[i]);
        ASSERT_EQ(together[i].hits.size(), alone.size()) << queries[i].text;
        ASSERT_EQ(together[i].rows.size(), alone.size());
        for (size_t p = 0; p < alone.size(); ++p) {
            EXPECT_EQ(together[i].hits[p].snippet, "");
            requests.push_back({alone[p].target, together[i].rows[p], queries[i].text,
                                static_cast<int64_t>(p) < together[i].allTermsHits});
            expected.push_back(alone[p].snippet);
        }
    }
    // "orbit launch" finds s1 with both words, then the others with either.
    EXPECT_EQ(together[1].allTermsHits, 1);
    EXPECT_GT(together[1].hits.size(), 3u);
    for (const std::string& snippet : expected) EXPECT_NE(snippet.find("\u00AB"), std::string::npos) << snippet;
    EXPECT_EQ(store->textSnippets(requests), expected);

    // A row that no longer holds its target (the record deleted since, or a row of another
    // record) gets none; the others are unaffected.
    store->deleteSources({TypedID<SourceRecord>("s2")});
    const auto s1 = std::find_if(requests.begin(), requests.end(), [](const auto& r) { return r.target.rawID() == "s1"; });
    ASSERT_NE(s1, requests.end());
    std::vector<TextSnippetRequest> stale = requests;
    for (auto& r : stale)
        if (r.target.rawID() == "s3") r.row = s1->row;
    const auto made = store->textSnippets(stale);
    for (size_t r = 0; r < stale.size(); ++r) {
        const std::string& id = stale[r].target.rawID();
        EXPECT_EQ(made[r], id == "s2" || id == "s3" ? "" : expected[r]) << id;
    }
}

TEST_F(TextSearchTest, AShardTheWriterHasBegunButNotCommittedLeavesTheSearchToFTS5) {
    source("s1", "orbit plan");
    ASSERT_TRUE(store->commitFullText());
    const auto folder = FullTextIndex::folderBeside(tmp / "daxel.sqlite");
    std::filesystem::create_directories(folder / "sources" / "000001");  // made, nothing written yet
    const TextSearchQuery query{"orbit", SearchFilters::unfiltered(), 5};
    const auto hits = store->read([&](Database& db) { return TextSearch::search(query, db, {folder}); });
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].target, SearchTarget::source(TypedID<SourceRecord>("s1")));
}

// A reader connection keeps the shards it opened from one search to the next: it still sees
// each new commit, a shard added since, and a shard whose files a purge replaced.
TEST_F(TextSearchTest, AReaderKeepsItsShardsOpenAndSeesWhatChangedSince) {
    for (int i = 0; i < 10; ++i) source("s" + std::to_string(i), "orchard plan " + std::to_string(i), 100 + i);
    FullTextIndex small(tmp / "small-fulltext", 4);
    catchUp(small, true);
    const TextSearch::FullTextView view{.folder = tmp / "small-fulltext", .shardRows = 4};
    const auto expectSame = [&](const std::string& text, size_t hits, const char* after) {
        const TextSearchQuery query{text, SearchFilters::unfiltered(), 20};
        const int64_t before = TextSearch::kindsRankedFromIndex();
        // One read, so the same reader connection answers every time.
        const auto [fromIndex, fromFTS5] = store->read([&](Database& db) {
            return std::pair(TextSearch::search(query, db, view), TextSearch::search(query, db));
        });
        EXPECT_EQ(fromIndex, fromFTS5) << after;
        EXPECT_EQ(fromIndex.size(), hits) << after;
        EXPECT_GT(TextSearch::kindsRankedFromIndex(), before) << after;  // not FTS5 standing in
    };
    expectSame("orchard", 10, "the first search");
    sourceTakenIn(small, "s10", "orchard quince", 120);  // shard 2 (rows 9-12) gains a row
    catchUp(small);
    expectSame("orchard", 11, "a commit to an open shard");
    expectSame("quince", 1, "a commit to an open shard");
    for (int i = 11; i < 15; ++i) sourceTakenIn(small, "s" + std::to_string(i), "orchard apricot", 130 + i);  // shard 3 is new
    catchUp(small);
    expectSame("apricot", 4, "a new shard");
    // The row goes in a turn that the second index reads at once: the store's own index, once
    // it has committed the change, would let it leave the list before this one came to it.
    store->databaseWriter().write([&](Database& db) {
        db.execute("DELETE FROM source_records WHERE id = 's1'");
        small.applyPending(db);
        small.askCommit();
    });
    small.turnCommitted();
    catchUp(small);
    ASSERT_TRUE(small.owesPurge());
    // Each shard that owes a purge is rewritten into fresh files, as the store's purge does.
    while (auto compaction = store->databaseWriter().write([&](Database&) { return small.beginCompaction(); })) {
        FullTextShards::writeCompacted(compaction->folder);
        store->databaseWriter().write([&](Database&) { small.finishCompaction(*compaction); });
    }
    ASSERT_FALSE(small.owesPurge());
    expectSame("orchard", 14, "a compacted shard");
    expectSame("apricot", 4, "a compacted shard");
}

// A reader that found every listed change of a kind in the index reads only the changes listed
// since: a memory listed after many sources (whose shards hold a later change than the
// memories') is seen as not yet taken in, and once it is, the index answers again.
TEST_F(TextSearchTest, AReaderSeesAChangeListedAfterThoseItFoundTakenIn) {
    memory("m1", "orchard plan");
    source("s0", "orchard report");
    ASSERT_TRUE(store->commitFullText());
    const TextSearch::FullTextView view{.folder = FullTextIndex::folderBeside(tmp / "daxel.sqlite"), .keepOpen = true};
    const auto expectSame = [&](size_t hits, bool fromIndex, const char* after) {
        const TextSearchQuery query{"orchard", SearchFilters::unfiltered(), 50};
        const int64_t before = TextSearch::kindsRankedFromIndex();
        const auto [indexed, fts5] = store->read([&](Database& db) {
            return std::pair(TextSearch::search(query, db, view), TextSearch::search(query, db));
        });
        EXPECT_EQ(indexed, fts5) << after;
        EXPECT_EQ(indexed.size(), hits) << after;
        if (fromIndex) { EXPECT_EQ(TextSearch::kindsRankedFromIndex() - before, 2) << after; }
    };
    expectSame(2, true, "the first search");
    for (int i = 1; i <= 40; ++i) source("s" + std::to_string(i), "filler " + std::to_string(i));
    ASSERT_TRUE(store->commitFullText());
    expectSame(2, true, "sources listed after the memory");
    expectSame(2, true, "again, from what was found");
    memory("m2", "orchard budget");
    expectSame(3, false, "a memory listed since");
    ASSERT_TRUE(store->commitFullText());
    expectSame(3, true, "the memory taken in");
}

TEST_F(TextSearchTest, AReadOnlyStoreAnswers) {
    source("s1", "read only search works");
    store.reset();
    auto ro = SQLiteMemoryStore::openReadOnly(tmp / "daxel.sqlite");
    auto hits = ro->searchText(TextSearchQuery{"search", SearchFilters::unfiltered(), 3});
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].target, SearchTarget::source(TypedID<SourceRecord>("s1")));
}

}  // namespace
}  // namespace daxel
