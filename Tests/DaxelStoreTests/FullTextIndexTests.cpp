#include <gtest/gtest.h>
#include <unicode/unistr.h>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <map>
#include <random>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <string>
#include <vector>
#include <xapian.h>

#include "DaxelCore/Support/VirtualScheduler.hpp"
#include "DaxelStore/Database/DatabasePool.hpp"
#include "DaxelStore/Records/SourceRows.hpp"
#include "DaxelStore/Search/FullTextIndex.hpp"
#include "DaxelStore/Search/TextSearch.hpp"
#include "ChildProcess.hpp"
#include "DerivedRecordFixture.hpp"
#include "LogLines.hpp"

namespace daxel {
namespace {

namespace fs = std::filesystem;
using IndexTerms = std::map<std::string, uint32_t>;
using IndexKind = FullTextIndex::Kind;
using testing::LogLines;

/// Holds every index's burst commits while in scope, so that what a test looks at stays
/// uncommitted (and listed) however fast the index's own thread would have committed it.
struct BurstCommitsHeld {
    BurstCommitsHeld() { FullTextIndex::holdBurstCommits(true); }
    ~BurstCommitsHeld() { FullTextIndex::holdBurstCommits(false); }
    BurstCommitsHeld(const BurstCommitsHeld&) = delete;
    BurstCommitsHeld& operator=(const BurstCommitsHeld&) = delete;
};

/// A file store whose scheduler never moves unless the test says so: what the writer leaves
/// uncommitted stays so until the test commits or closes the store.
class FullTextIndexTest : public testing::DerivedRecordTest {
protected:
    void SetUp() override {
        clock = std::make_shared<FixedWallClock>(Date(1000));
        store = open(tmp / "daxel.sqlite");
    }
    std::unique_ptr<SQLiteMemoryStore> open(const fs::path& file) {
        return std::make_unique<SQLiteMemoryStore>(StoreLocation::file(file), false, clock, scheduler);
    }
    int64_t seqOf(const char* table, const std::string& id) {
        return count(std::string("SELECT seq FROM ") + table + " WHERE id = '" + id + "'");
    }
    /// The committed terms of a row, as a search would read them now.
    IndexTerms committed(SQLiteMemoryStore& s, IndexKind kind, int64_t seq) {
        return s.fullTextIndex()->shards(kind).committedTerms(seq);
    }
    IndexTerms committedSource(const std::string& id) { return committed(*store, IndexKind::source, seqOf("source_records", id)); }
    static SourceRecord record(const std::string& id, const std::string& text, std::optional<std::string> title = {},
                               std::optional<std::string> url = {}, const std::string& appName = "App") {
        SourceRecord r;
        r.id = TypedID<SourceRecord>(id);
        r.capturedAt = r.lastSeenAt = Date(100);
        r.app = AppIdentity{"com.example.app", appName, std::nullopt};
        r.text = text;
        r.windowTitle = std::move(title);
        r.url = std::move(url);
        r.contentHash = "hash-" + id;
        return r;
    }
    /// What FTS5's own index holds for the row: each term's weighted count in frequency units
    /// (text 2, title 4, url 1, app name 1), each prefix term's the count of the terms it begins
    /// (their first 2 to `longestPrefix` characters), and the row's length in length units.
    IndexTerms fts5Terms(int64_t seq) {
        return store->write([&](Database& db) {
            db.execute("CREATE VIRTUAL TABLE IF NOT EXISTS temp.source_terms USING fts5vocab(main, source_records_fts, instance)");
            IndexTerms out;
            const uint32_t units[] = {2, 4, 1, 1};
            const std::map<std::string, int> columns = {{"text", 0}, {"window_title", 1}, {"url", 2}, {"app_name", 3}};
            uint32_t tokens = 0;
            db.forEachRow("SELECT term, col FROM temp.source_terms WHERE doc = ?", {seq}, [&](const Row& row) {
                ++tokens;
                const std::string term = row.text(0);
                const uint32_t unit = units[columns.at(row.text(1))];
                if (term.size() <= 240) out[term] += unit;
                const icu::UnicodeString characters = icu::UnicodeString::fromUTF8(term);
                for (int32_t n = 2; n <= static_cast<int32_t>(FullTextIndex::longestPrefix) && n <= characters.countChar32(); ++n) {
                    std::string prefix;
                    characters.tempSubString(0, characters.moveIndex32(0, n)).toUTF8String(prefix);
                    out[FullTextIndex::prefixTerm(prefix)] += unit;
                }
            });
            out[""] = tokens * FullTextIndex::lengthUnits;
            return out;
        });
    }

    /// Makes the file as the version before the index left it (outside the writer's turn,
    /// which reads the pending list).
    static void asBeforeTheIndex(SQLiteMemoryStore& s) {
        s.databaseWriter().writeWithoutTransaction([](Database& db) {
            db.execute("DROP TABLE full_text_pending");
            for (const char* table : {"source_records", "memories"})
                for (const char* when : {"_ai", "_ad", "_au"})
                    db.execute(std::string("DROP TRIGGER full_text_pending_") + table + when);
            db.execute("DELETE FROM daxel_migrations WHERE identifier = 'v7_full_text_pending'");
        });
    }

    static std::string bytesOf(const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    /// A second store on the file, which leaves the index to this one: it captures a row about
    /// quinces and deletes this one's row about vortexquill, as a restart beside a store not yet
    /// closed would.
    std::unique_ptr<SQLiteMemoryStore> secondStoreThatCapturesAndDeletes() {
        addSource("old", "An old capture about vortexquill.");
        EXPECT_TRUE(store->commitFullText());
        // The keeper's work after its open is done (its first look at the shards is a write
        // turn, which would take in whatever is listed then): from here on it is idle.
        scheduler->advance(std::chrono::seconds(5));
        auto second = open(tmp / "daxel.sqlite");
        EXPECT_TRUE(store->fullTextIndex()->kept());
        EXPECT_FALSE(second->fullTextIndex()->kept());
        EXPECT_FALSE(second->insertSource(record("new", "A new capture about quinces.")).isDuplicate());
        second->deleteSources({TypedID<SourceRecord>("old")});
        return second;
    }
    /// Whether any file of the index holds `word`.
    bool indexFilesHold(const std::string& word) const {
        std::string bytes;
        for (const auto& entry : fs::recursive_directory_iterator(tmp / "daxel.sqlite-fulltext"))
            if (entry.is_regular_file()) bytes += bytesOf(entry.path());
        return bytes.find(word) != std::string::npos;
    }
    /// What an interrupted rebuild into `folder` (shards of `shardRows` rows) beside `file` has
    /// still to take in.
    static std::optional<int64_t> rebuildLeftIn(const std::string& file, const fs::path& folder, int64_t shardRows) {
        DatabasePool pool(file, DatabaseConfiguration{});
        return pool.read([&](Database& db) { return FullTextIndex::rebuildLeft(folder, shardRows, db); });
    }
    /// A child process that makes the index in `folder` again from `file`'s rows (or goes on with
    /// the rebuild a kill interrupted), exiting 0 once it is done.
    static pid_t rebuildInAChild(const std::string& file, const fs::path& folder, int64_t shardRows) {
        const pid_t child = ::fork();
        if (child == 0) {
            int status = 3;
            try {
                DatabasePool pool(file, DatabaseConfiguration{});
                FullTextIndex index(folder, shardRows);
                if (!index.rebuildOwed() && index.shards(IndexKind::source).committedRowCount() == 0)
                    pool.write([&](Database&) { index.rebuild(); });
                status = index.rebuildBesideWriter(pool) ? 0 : 2;
            } catch (...) {
            }
            ::_exit(status);
        }
        return child;
    }
    /// Waits for a rebuilding child started by `rebuildInAChild`, which must end with status 0.
    static void finishInAChild(pid_t child) {
        ASSERT_GT(child, 0);
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }

    std::shared_ptr<VirtualScheduler> scheduler = std::make_shared<VirtualScheduler>();
};

TEST_F(FullTextIndexTest, EveryRowHoldsTheWordsAndWeightsOfTheStoresOwnIndex) {
    const std::string longWord(300, 'q');
    struct Case {
        const char* id;
        std::string text;
        std::optional<std::string> title;
        std::optional<std::string> url;
        std::string app;
    } cases[] = {
        {"plain", "Lunch with Mika at noon, then lunch again.", std::nullopt, std::nullopt, "Notes"},
        {"folded", "Café CRÈME über Ærø — naïve façade", "Crème brûlée", std::nullopt, "Mail"},
        {"weighted", "budget review", "Budget review — Q3", "https://docs.example.com/budget?q=3", "Docs"},
        {"numbers", "ticket 4711 due 2026-01-05 at 10:30", std::nullopt, std::nullopt, "Tracker"},
        {"scripts", "東京 Москва Αθήνα", std::nullopt, std::nullopt, "Atlas"},
        {"long", "before " + longWord + " after", std::nullopt, std::nullopt, "Blob"},
        // Prefixes shared by words of every length, a word that is its own prefix, in two columns.
        {"runs", "ka kab kal kalo kalo kalon kam k ébé ébène Ébènes", "kalo kab ébène", std::nullopt, "Kal"},
        {"empty", "", std::nullopt, std::nullopt, ""},
    };
    for (const auto& c : cases) ASSERT_FALSE(store->insertSource(record(c.id, c.text, c.title, c.url, c.app)).isDuplicate());
    ASSERT_TRUE(store->commitFullText());
    for (const auto& c : cases) {
        const int64_t seq = seqOf("source_records", c.id);
        EXPECT_EQ(committedSource(c.id), fts5Terms(seq)) << c.id;
    }
    // The over-long word counts in the row's length but is no term of Xapian's.
    EXPECT_EQ(committedSource("long").count(longWord), 0u);
    EXPECT_EQ(committedSource("folded").at("creme"), 2u + 4u);
    // A prefix counts every word it begins; the over-long word's prefixes are terms too.
    EXPECT_EQ(committedSource("plain").at(FullTextIndex::prefixTerm("lu")), 2u * 2u);
    EXPECT_EQ(committedSource("long").at(FullTextIndex::prefixTerm(std::string(FullTextIndex::longestPrefix, 'q'))), 2u);
    EXPECT_EQ(committedSource("long").count(FullTextIndex::prefixTerm(std::string(FullTextIndex::longestPrefix + 1, 'q'))),
              0u);
}

TEST_F(FullTextIndexTest, UpdatesReplaceTheOldWordsAndDeletionsRemoveTheRow) {
    addSource("a", "The orchard meeting moved.");
    addSource("b", "Another capture.");
    store->insertMemory(memory("m", {}, "Mika likes the orchard."));
    ASSERT_TRUE(store->commitFullText());
    const int64_t memorySeq = seqOf("memories", "m");
    EXPECT_EQ(committed(*store, IndexKind::memory, memorySeq).count("orchard"), 1u);

    Memory m = *store->memory(TypedID<Memory>("m"));
    m.statement = "Mika prefers the vineyard.";
    store->updateMemory(m);
    store->deleteSources({TypedID<SourceRecord>("a")});
    ASSERT_TRUE(store->commitFullText());

    const IndexTerms now = committed(*store, IndexKind::memory, memorySeq);
    EXPECT_EQ(now.count("orchard"), 0u);
    EXPECT_EQ(now.at("vineyard"), FullTextIndex::frequencyUnits);
    EXPECT_EQ(now.at(""), 4 * FullTextIndex::lengthUnits);
    EXPECT_EQ(store->fullTextIndex()->shards(IndexKind::source).committedRowCount(), 1);
    EXPECT_FALSE(committedSource("b").empty());

    // A sighting changes no indexed column and lists nothing; what was committed leaves the
    // list at the next turn, so the list does not grow with the store.
    SourceRecord again = *store->source(TypedID<SourceRecord>("b"));
    again.lastSeenAt = Date(500);
    store->insertSource(again);
    EXPECT_EQ(count("SELECT COUNT(*) FROM full_text_pending"), 0);
}

TEST_F(FullTextIndexTest, ChangesWaitForTheEndOfTheBurstAndTheShardsRecordTheLastOne) {
    addSource("first", "The first capture.");
    // Fewer changes than a burst: applied on the writer's turn, not committed yet.
    EXPECT_TRUE(committedSource("first").empty());
    EXPECT_EQ(count("SELECT COUNT(*) FROM full_text_pending"), 1);
    for (int i = 0; i < FullTextIndex::burstChanges; ++i) addSource("s" + std::to_string(i), "burst " + std::to_string(i));
    // A full burst is committed without being asked, beside the writer (by the index's own
    // thread, which the scheduler does not drive).
    for (int i = 0; i < 3000 && committedSource("first").empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(committedSource("first").empty());
    const auto recorded = store->fullTextIndex()->shards(IndexKind::source).committedChange(1);
    ASSERT_TRUE(recorded);
    EXPECT_GE(*recorded, FullTextIndex::burstChanges);

    // The quiet period after the last write commits the rest.
    addSource("late", "The late capture.");
    EXPECT_TRUE(committedSource("late").empty());
    scheduler->advance(SQLiteMemoryStore::fullTextQuietPeriod * 2);
    for (int i = 0; i < 3000 && committedSource("late").empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(committedSource("late").empty());

    // A steady stream gets one such commit a spacing: the next quiet period right after it
    // leaves the change waiting until the spacing has passed.
    addSource("later", "The later capture.");
    scheduler->advance(SQLiteMemoryStore::fullTextQuietPeriod * 2);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_TRUE(committedSource("later").empty());
    scheduler->advance(SQLiteMemoryStore::fullTextCommitSpacing);
    for (int i = 0; i < 3000 && committedSource("later").empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(committedSource("later").empty());
}

TEST_F(FullTextIndexTest, AStoreStoppedWithChangesUncommittedAppliesThemWhenItOpens) {
    addSource("kept", "The kept capture about apricots.");
    addSource("gone", "The gone capture about plums.");
    store->insertMemory(memory("m", {}, "Apricots ripen in June."));
    ASSERT_TRUE(store->commitFullText());
    // After the last commit: a new row, a re-worded memory and a deletion.
    addSource("new", "A new capture about quinces.");
    Memory m = *store->memory(TypedID<Memory>("m"));
    m.statement = "Quinces ripen in October.";
    store->updateMemory(m);
    const int64_t goneSeq = seqOf("source_records", "gone");
    store->deleteSources({TypedID<SourceRecord>("gone")});
    EXPECT_TRUE(committedSource("new").empty());

    // The files as a kill leaves them now: the store's committed rows, the index's last commit.
    const fs::path image = tmp / "image";
    fs::create_directories(image);
    store->databaseWriter().checkpoint(CheckpointMode::passive);
    for (const char* name : {"daxel.sqlite", "daxel.sqlite-wal", "daxel.sqlite-fulltext"})
        if (fs::exists(tmp / name)) fs::copy(tmp / name, image / name, fs::copy_options::recursive);
    auto reopened = open(image / "daxel.sqlite");

    auto& sources = reopened->fullTextIndex()->shards(IndexKind::source);
    EXPECT_EQ(sources.committedTerms(seqOf("source_records", "new")).count("quinces"), 1u);
    EXPECT_TRUE(sources.committedTerms(goneSeq).empty());
    EXPECT_EQ(sources.committedRowCount(), 2);
    const IndexTerms memoryTerms = committed(*reopened, IndexKind::memory, seqOf("memories", "m"));
    EXPECT_EQ(memoryTerms.count("quinces"), 1u);
    EXPECT_EQ(memoryTerms.count("apricots"), 0u);
}

TEST_F(FullTextIndexTest, AWriteThatRollsBackLeavesNothingInTheIndexAndLosesNoEarlierChange) {
    addSource("before", "Committed before the failure.");
    const SourceRecord r = record("rolled", "Never committed mangosteen.");
    EXPECT_THROW(store->write([&](Database& db) {
        SourceRows::insert(r, db);
        throw std::runtime_error("the write fails after its insert");
    }),
                 DaxelError);
    ASSERT_TRUE(store->commitFullText());
    EXPECT_FALSE(committedSource("before").empty());
    EXPECT_EQ(store->fullTextIndex()->shards(IndexKind::source).committedRowCount(), 1);
}

TEST_F(FullTextIndexTest, AWipeRemovesEveryShardAndTheNumberingStartsAgain) {
    for (int i = 0; i < 5; ++i) addSource("w" + std::to_string(i), "wiped words " + std::to_string(i));
    ASSERT_TRUE(store->commitFullText());
    ASSERT_FALSE(store->fullTextIndex()->shards(IndexKind::source).shardFolders().empty());
    store->wipeAll();
    EXPECT_EQ(store->fullTextIndex()->shards(IndexKind::source).committedRowCount(), 0);
    EXPECT_TRUE(fs::is_empty(tmp / "daxel.sqlite-fulltext" / "sources"));
    // Row and change numbers restart at 1: the rows after a wipe are indexed all the same.
    addSource("after", "After the wipe.");
    ASSERT_TRUE(store->commitFullText());
    EXPECT_EQ(seqOf("source_records", "after"), 1);
    EXPECT_EQ(committedSource("after").count("wipe"), 1u);
}

TEST_F(FullTextIndexTest, AFileFromBeforeTheIndexGetsEveryRowIndexedWhenItOpens) {
    addSource("old", "A capture from before the index.");
    store->insertMemory(memory("m", {}, "An older memory."));
    asBeforeTheIndex(*store);
    store.reset();
    fs::remove_all(tmp / "daxel.sqlite-fulltext");

    store = open(tmp / "daxel.sqlite");
    EXPECT_EQ(committedSource("old").count("before"), 1u);
    EXPECT_EQ(committed(*store, IndexKind::memory, seqOf("memories", "m")).count("older"), 1u);
}

TEST_F(FullTextIndexTest, AnIndexLostBesideTheFileIsMadeAgainAndNotTrustedMeanwhile) {
    for (int i = 0; i < 40; ++i) addSource("r" + std::to_string(i), "lost words " + std::to_string(i));
    store.reset();
    // Half the index goes missing, as when only the file is copied or restored.
    fs::remove_all(tmp / "daxel.sqlite-fulltext" / "sources");

    // A read-only store cannot mend it: it answers through FTS5.
    const int64_t before = TextSearch::kindsRankedFromIndex();
    auto readOnly = readOnlyStore();
    EXPECT_EQ(readOnly->searchText(TextSearchQuery{"lost", SearchFilters::unfiltered(), 50}).size(), 40u);
    EXPECT_EQ(TextSearch::kindsRankedFromIndex(), before);
    readOnly.reset();

    // The writer makes it again from the rows when it opens.
    store = open(tmp / "daxel.sqlite");
    EXPECT_EQ(store->fullTextIndex()->shards(IndexKind::source).committedRowCount(), 40);
    EXPECT_EQ(store->searchText(TextSearchQuery{"lost", SearchFilters::unfiltered(), 50}).size(), 40u);
    EXPECT_GT(TextSearch::kindsRankedFromIndex(), before);
}

TEST_F(FullTextIndexTest, AnOpenThatFindsALongListLeavesItToTheWorkerAndSearchesAskFTS5Meanwhile) {
    // More rows than a turn applies, in a file from before the index and beside a lost index.
    const int rows = 2 * static_cast<int>(FullTextIndex::turnChanges) + 5;
    store->write([&](Database& db) {
        for (int i = 0; i < rows; ++i)
            SourceRows::insert(record("r" + std::to_string(i), "listed words " + std::to_string(i)), db);
    });
    ASSERT_TRUE(store->commitFullText());
    for (const bool fromBefore : {true, false}) {
        SCOPED_TRACE(fromBefore ? "a file from before the index" : "an index lost beside the file");
        store.reset();
        if (fromBefore) {
            asBeforeTheIndex(*open(tmp / "daxel.sqlite"));
        }
        fs::remove_all(tmp / "daxel.sqlite-fulltext");

        // The open does not wait for the index: the rows go in on the worker, turn by turn.
        // The open's own turns may apply them all, however fast: what they apply is searched
        // only once it is committed, which the index's thread is kept from doing here.
        const BurstCommitsHeld held;
        store = open(tmp / "daxel.sqlite");
        EXPECT_LT(store->fullTextIndex()->shards(IndexKind::source).committedRowCount(), rows);
        const int64_t before = TextSearch::kindsRankedFromIndex();
        EXPECT_EQ(store->searchText(TextSearchQuery{"listed", SearchFilters::unfiltered(), 1000}).size(),
                  static_cast<size_t>(rows));
        EXPECT_EQ(TextSearch::kindsRankedFromIndex(), before);

        ASSERT_TRUE(store->commitFullText());
        EXPECT_EQ(store->fullTextIndex()->shards(IndexKind::source).committedRowCount(), rows);
        EXPECT_EQ(store->searchText(TextSearchQuery{"listed", SearchFilters::unfiltered(), 1000}).size(),
                  static_cast<size_t>(rows));
        EXPECT_GT(TextSearch::kindsRankedFromIndex(), before);
    }
}

TEST_F(FullTextIndexTest, APurgeAfterADeletionLargerThanATurnLeavesNoDeletedWordInTheIndex) {
    // More rows than one turn applies, written and deleted each in one write.
    const int rows = static_cast<int>(FullTextIndex::turnChanges) + 300;
    store->write([&](Database& db) {
        for (int i = 0; i < rows; ++i)
            SourceRows::insert(record("bulk" + std::to_string(i), "capture " + std::to_string(i) + " of vortexquill"), db);
    });
    addSource("kept", "A later capture.", 900);
    ASSERT_TRUE(store->commitFullText());
    store->deleteSourcesCapturedBefore(Date(500));
    ASSERT_TRUE(store->checkpointAfterDeletion());

    EXPECT_FALSE(indexFilesHold("vortexquill"));
    EXPECT_EQ(store->fullTextIndex()->shards(IndexKind::source).committedRowCount(), 1);
}

TEST_F(FullTextIndexTest, ASecondStoreOnTheFileLeavesTheIndexToTheFirstWhichTakesInAndPurgesItsChanges) {
    auto second = secondStoreThatCapturesAndDeletes();
    const TextSearchQuery quinces{"quinces", SearchFilters::unfiltered(), 10};
    EXPECT_EQ(second->searchText(quinces).size(), 1u);  // from FTS5 until the keeper takes it in
    // The second store purges the database's files, but only the keeper can say that the
    // index's files hold no deleted word: its purge is never complete.
    EXPECT_FALSE(second->checkpointAfterDeletion());
    EXPECT_TRUE(second->deletionCheckpointPending());
    for (const char* file : {"daxel.sqlite", "daxel.sqlite-wal"})
        EXPECT_EQ(bytesOf(tmp / file).find("vortexquill"), std::string::npos) << file;

    ASSERT_TRUE(store->commitFullText());
    EXPECT_EQ(committedSource("new").count("quinces"), 1u);
    EXPECT_EQ(store->fullTextIndex()->shards(IndexKind::source).committedRowCount(), 1);
    EXPECT_TRUE(store->deletionCheckpointPending());  // the other store's deletion owes a purge here
    ASSERT_TRUE(store->checkpointAfterDeletion());
    EXPECT_FALSE(indexFilesHold("vortexquill"));
    // The keeper's record tells the second store that the index's part is done: its purge is
    // complete now, and says so once.
    {
        LogLines log;
        EXPECT_TRUE(second->checkpointAfterDeletion());
        EXPECT_FALSE(second->deletionCheckpointPending());
        EXPECT_TRUE(second->checkpointAfterDeletion());
        EXPECT_EQ(log.count("keeps the search index has removed the words of deleted records"), 1u) << log.all();
    }

    // A wipe through the second store: its removals and the rows after it reach the keeper.
    second->wipeAll();
    ASSERT_FALSE(second->insertSource(record("after", "A capture about medlars.")).isDuplicate());
    ASSERT_TRUE(store->commitFullText());
    EXPECT_EQ(committedSource("after").count("medlars"), 1u);
    EXPECT_EQ(store->fullTextIndex()->shards(IndexKind::source).committedRowCount(), 1);
    EXPECT_EQ(store->searchText(quinces).size(), 0u);

    // Once the keeper closes, the next store to open keeps the index.
    store.reset();
    auto third = open(tmp / "daxel.sqlite");
    EXPECT_TRUE(third->fullTextIndex()->kept());
}

// The keeper need not write for another store's writes to reach the index: while it is idle, its
// own look takes in the other's captures and removals within seconds, and does the index's part
// of the other's purge, which then completes.
TEST_F(FullTextIndexTest, AnIdleKeeperTakesInAnotherStoresWritesAndDoesItsPurgeWithinSeconds) {
    auto second = secondStoreThatCapturesAndDeletes();
    ASSERT_TRUE(second->deletionCheckpointPending());
    const auto takenIn = [&] {
        return committedSource("new").count("quinces") == 1 &&
               store->fullTextIndex()->shards(IndexKind::source).committedRowCount() == 1;
    };
    // Nothing is asked of either store: only time passes, half a second at a time. The index's
    // own thread commits on the real clock, which the scheduler does not drive: each step gives it
    // a little real time, as the real clock would, so that a loaded machine does not see the
    // stores' time run ahead of the work.
    const auto done = [&] { return takenIn() && !second->deletionCheckpointPending(); };
    auto waited = std::chrono::milliseconds(0);
    for (; waited < std::chrono::seconds(30) && !done(); waited += std::chrono::milliseconds(500)) {
        scheduler->advance(std::chrono::milliseconds(500));
        for (int i = 0; i < 50 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::fprintf(stderr, "taken in and purged after %lld ms of the stores' time\n",
                 static_cast<long long>(waited.count()));
    EXPECT_TRUE(takenIn());
    EXPECT_FALSE(second->deletionCheckpointPending());
    EXPECT_FALSE(indexFilesHold("vortexquill"));
    EXPECT_LE(waited, SQLiteMemoryStore::keeperLookInterval + SQLiteMemoryStore::deletionPurgeLongestWait +
                          SQLiteMemoryStore::deletionPurgeQuietPeriod);
    // The keeper answers from the index again.
    const int64_t before = TextSearch::kindsRankedFromIndex();
    EXPECT_EQ(store->searchText(TextSearchQuery{"quinces", SearchFilters::unfiltered(), 10}).size(), 1u);
    EXPECT_GT(TextSearch::kindsRankedFromIndex(), before);
}

const char* const kSecondStoreVariable = "DAXEL_TEST_SECOND_STORE";

// The second store the test below starts as a process of its own ("<fd> <file>"): it captures,
// deletes, says 'w' on the descriptor, then asks for its purge until it is complete (the
// keeper's part done) and says 'p'.
TEST_F(FullTextIndexTest, DISABLED_ASecondStoreOfItsOwnCapturesAndDeletes) {
    const char* setting = std::getenv(kSecondStoreVariable);
    ASSERT_NE(setting, nullptr);
    std::istringstream in(setting);
    int fd = -1;
    std::string file;
    in >> fd >> file;
    store.reset();
    const auto second = std::make_unique<SQLiteMemoryStore>(StoreLocation::file(file), false, clock);
    ASSERT_FALSE(second->fullTextIndex()->kept());
    ASSERT_FALSE(second->insertSource(record("new", "A new capture about quinces.")).isDuplicate());
    second->deleteSources({TypedID<SourceRecord>("old")});
    ASSERT_FALSE(second->checkpointAfterDeletion());
    ASSERT_EQ(::write(fd, "w", 1), 1);
    bool purged = false;
    for (const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
         !purged && std::chrono::steady_clock::now() < deadline;
         std::this_thread::sleep_for(std::chrono::milliseconds(20)))
        purged = second->checkpointAfterDeletion();
    ASSERT_TRUE(purged);
    ASSERT_EQ(::write(fd, "p", 1), 1);
}

// The same with the second store in a process of its own, as a second program on the memory
// would be: the idle keeper's own look finds its writes.
TEST_F(FullTextIndexTest, AnIdleKeeperTakesInTheWritesOfAStoreInAnotherProcessAndDoesItsPurgeWithinSeconds) {
    addSource("old", "An old capture about vortexquill.");
    ASSERT_TRUE(store->commitFullText());
    scheduler->advance(std::chrono::seconds(5));  // the keeper's work after its open is done
    int channel[2];
    ASSERT_EQ(::pipe(channel), 0);
    const pid_t second = testing::startTestChild("FullTextIndexTest.DISABLED_ASecondStoreOfItsOwnCapturesAndDeletes",
                                                 kSecondStoreVariable,
                                                 std::to_string(channel[1]) + " " + (tmp / "daxel.sqlite").string(),
                                                 channel, tmp / "children");
    ASSERT_GE(second, 0);
    const auto said = [&](int waitMillis) {
        pollfd ready{channel[0], POLLIN, 0};
        char byte = 0;
        return ::poll(&ready, 1, waitMillis) == 1 && ::read(channel[0], &byte, 1) == 1 ? byte : '\0';
    };
    char heard = said(120000);
    ASSERT_EQ(heard, 'w');
    const auto takenIn = [&] {
        return committedSource("new").count("quinces") == 1 &&
               store->fullTextIndex()->shards(IndexKind::source).committedRowCount() == 1;
    };
    // Nothing is asked of the keeper: only its time passes, half a second at a time, while the
    // other process asks for its purge.
    auto waited = std::chrono::milliseconds(0);
    for (; waited < std::chrono::seconds(30) && !(takenIn() && heard == 'p'); waited += std::chrono::milliseconds(500)) {
        scheduler->advance(std::chrono::milliseconds(500));
        if (heard != 'p') heard = said(takenIn() ? 1000 : 50);
    }
    for (int wait = 0; wait < 10 && heard != 'p'; ++wait) heard = said(1000);
    if (heard != 'p') ::kill(second, SIGKILL);  // its purge was never done
    ::close(channel[0]);
    int status = 0;
    ::waitpid(second, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    std::fprintf(stderr, "taken in and purged after %lld ms of the keeper's time\n", static_cast<long long>(waited.count()));
    EXPECT_TRUE(takenIn());
    EXPECT_EQ(heard, 'p');
    EXPECT_FALSE(indexFilesHold("vortexquill"));
    EXPECT_LE(waited, SQLiteMemoryStore::keeperLookInterval + SQLiteMemoryStore::deletionPurgeLongestWait +
                          SQLiteMemoryStore::deletionPurgeQuietPeriod);
}

TEST_F(FullTextIndexTest, AnIndexThatFailsUnderTheWriterNeverFailsTheStoresWrites) {
    for (int i = 0; i < 3; ++i) addSource("r" + std::to_string(i), "steady words " + std::to_string(i));
    ASSERT_TRUE(store->commitFullText());
    // The shard's files vanish under the open store: its next commit fails, and Xapian closes a
    // database whose failed commit it cannot undo.
    fs::remove_all(tmp / "daxel.sqlite-fulltext" / "sources" / "000000");
    addSource("r3", "steady words 3");
    store->commitFullText();
    for (int i = 4; i < 8; ++i) addSource("r" + std::to_string(i), "steady words " + std::to_string(i));
    store->commitFullText();
    EXPECT_EQ(store->searchText(TextSearchQuery{"steady", SearchFilters::unfiltered(), 50}).size(), 8u);

    // The next open finds the index short of FTS5's count and makes it again.
    store.reset();
    store = open(tmp / "daxel.sqlite");
    EXPECT_EQ(store->fullTextIndex()->shards(IndexKind::source).committedRowCount(), 8);
    const int64_t before = TextSearch::kindsRankedFromIndex();
    EXPECT_EQ(store->searchText(TextSearchQuery{"steady", SearchFilters::unfiltered(), 50}).size(), 8u);
    EXPECT_GT(TextSearch::kindsRankedFromIndex(), before);
}

TEST_F(FullTextIndexTest, AShardFolderThatHoldsNoDatabaseIsMadeAgainWhenTheStoreOpens) {
    for (int i = 0; i < 3; ++i) addSource("r" + std::to_string(i), "plain words " + std::to_string(i));
    ASSERT_TRUE(store->commitFullText());
    store.reset();
    const fs::path sources = tmp / "daxel.sqlite-fulltext" / "sources";
    // A shard begun and never committed (a kill before its first commit), and one whose files
    // are no database.
    fs::create_directories(sources / "000004");
    fs::remove_all(sources / "000000");
    fs::create_directories(sources / "000000");
    std::ofstream(sources / "000000" / "iamglass") << "not a database";

    store = open(tmp / "daxel.sqlite");
    EXPECT_FALSE(fs::exists(sources / "000004"));
    EXPECT_EQ(store->fullTextIndex()->shards(IndexKind::source).committedRowCount(), 3);
    EXPECT_EQ(committedSource("r1").count("plain"), 1u);
}

// What the index finds when the store opens is logged once, with its cause; a cause already
// said is not said again in other words.
TEST_F(FullTextIndexTest, WhatTheIndexFindsAtOpenIsSaidOnceWithItsCause) {
    const auto shard = [](const fs::path& file) { return FullTextIndex::folderBeside(file) / "sources" / "000000"; };
    const auto setMetadata = [&](const fs::path& file, const char* key, const char* value) {
        Xapian::WritableDatabase db(shard(file).string(), Xapian::DB_OPEN);
        db.set_metadata(key, value);
        db.commit();
    };
    // Writes while no store is open: the pending list takes them, as the triggers list them.
    const auto writeBeside = [](const fs::path& file, const std::function<void(Database&)>& body) {
        DatabasePool pool(file.string(), DatabaseConfiguration{});
        pool.write(body);
    };
    const auto asInterruptedRebuild = [&](const fs::path& file) {
        const fs::path sources = FullTextIndex::folderBeside(file) / "sources";
        fs::create_directories(sources.string() + ".rebuilding");
        fs::rename(shard(file), fs::path(sources.string() + ".rebuilding") / "000000");
    };
    const auto addRow = [&](const std::string& id) {
        return [&, id](Database& db) { SourceRows::insert(record(id, "plain words written beside"), db); };
    };
    struct Case {
        const char* name;
        std::function<void(const fs::path& file)> whileClosed;
        const char* said;       // once
        const char* notSaid;    // never
    };
    const Case cases[] = {
        {"an earlier version's format", [&](const fs::path& f) { setMetadata(f, "daxel.format", "2: words"); },
         "was made by an earlier version", "does not hold every record"},
        {"an earlier version's shard, without long-word marks",
         [&](const fs::path& f) { setMetadata(f, "daxel.long_words_marked", ""); }, "was made by an earlier version",
         "does not hold every record"},
        {"a shard's files missing", [&](const fs::path& f) { fs::remove_all(shard(f)); },
         "does not hold every record of the memory", "earlier version"},
        {"a rebuild interrupted, its changes since still listed",
         [&](const fs::path& f) {
             asInterruptedRebuild(f);
             writeBeside(f, addRow("beside"));
         },
         "goes on from the part made before the memory last closed (records still to take in: 1)",
         "made from the start"},
        {"a rebuild interrupted, its changes since no longer listed",
         [&](const fs::path& f) {
             asInterruptedRebuild(f);
             writeBeside(f, [&](Database& db) {
                 addRow("beside")(db);
                 db.execute("DELETE FROM full_text_pending");
             });
         },
         "is made from the start (records: 4)", "goes on from the part"},
        {"a long list the shards already hold", [](const fs::path&) {}, "is open", "has caught up"},
        {"a long list written while no store was open",
         [&](const fs::path& f) {
             writeBeside(f, [&](Database& db) {
                 for (int i = 0; i <= FullTextIndex::turnChanges; ++i) addRow("beside" + std::to_string(i))(db);
             });
         },
         "has caught up with the memory", "made again"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = tmp / c.name / "daxel.sqlite";
        fs::create_directories(file.parent_path());
        store = open(file);
        for (int i = 0; i < 3; ++i) addSource("r" + std::to_string(i), "plain words " + std::to_string(i));
        // A list longer than a turn's changes that the shards hold, committed before the close.
        if (std::string(c.name).starts_with("a long list"))
            for (int i = 0; i <= FullTextIndex::turnChanges; ++i) addSource("l" + std::to_string(i), "listed words");
        ASSERT_TRUE(store->commitFullText());
        store.reset();
        c.whileClosed(file);

        LogLines log;
        store = open(file);
        for (int turn = 0; turn < 5 && !store->commitFullText(); ++turn) {
        }
        EXPECT_EQ(log.count(c.said), 1u) << log.all();
        EXPECT_EQ(log.count(c.notSaid), 0u) << log.all();
        EXPECT_EQ(log.count("could not be trusted"), 0u) << log.all();
        EXPECT_TRUE(store->read([&](Database& db) { return store->fullTextIndex()->committedAgreesWithFTS5(db); }));
        store.reset();
    }
}

// Each of the index's events is said once, with its own cause, and nothing is said of an event
// that did not happen: an open that finds the shards holding every change catches nothing up.
TEST_F(FullTextIndexTest, EachEventOfTheIndexIsSaidOnceWithItsOwnCause) {
    // Writes while no store is open: the pending list takes them, as the triggers list them.
    const auto writeBeside = [&](const fs::path& file, int rows, const std::string& prefix) {
        DatabasePool pool(file.string(), DatabaseConfiguration{});
        pool.write([&](Database& db) {
            for (int i = 0; i < rows; ++i)
                SourceRows::insert(record(prefix + std::to_string(i), "words written beside " + std::to_string(i)), db);
        });
    };
    const auto settle = [&] {
        for (int turn = 0; turn < 5 && !store->commitFullText(); ++turn) {
        }
    };
    struct Case {
        const char* name;
        std::function<void(const fs::path& file)> whileClosed;
        int opens;                       // each with a capture
        std::vector<const char*> once;   // said once over the opens
        std::vector<const char*> never;
    };
    const int imported = static_cast<int>(FullTextIndex::catchUpChanges) + 100;
    const Case cases[] = {
        {"an import too large to take in a change at a time",
         [&](const fs::path& f) { writeBeside(f, imported, "i"); }, 1,
         {"which is faster than taking in its changes one by one", "was made again from"},
         {"has caught up", "does not hold every record"}},
        // Judged on the list as the open found it: the open's own first turns take in a few of
        // its changes (as many as their time allows), which must not tip the choice.
        {"an import one change too large to take in a change at a time",
         [&](const fs::path& f) { writeBeside(f, static_cast<int>(FullTextIndex::catchUpChanges) + 1, "j"); }, 1,
         {"which is faster than taking in its changes one by one", "was made again from"},
         {"has caught up", "does not hold every record"}},
        {"the opens after a whole rebuild",
         [&](const fs::path& f) {
             // More changes than the turns of one session drop from the list once committed.
             writeBeside(f, 8 * static_cast<int>(FullTextIndex::prunedPerTurn), "i");
             LogLines quiet;
             store = open(f);
             settle();
             // A capture after the rebuild: the sources' shard records a later change than the
             // memories' shard, which took none since it was made.
             addSource("after", "a capture after the rebuild");
             ASSERT_TRUE(store->commitFullText());
             store.reset();
         },
         3, {}, {"has caught up", "made again", "is made again"}},
        {"a list of real changes longer than a turn's",
         [&](const fs::path& f) { writeBeside(f, FullTextIndex::turnChanges + 1, "l"); }, 1,
         {"has caught up with the memory; searches use it again"}, {"made again"}},
        {"a shard's files missing", [&](const fs::path& f) {
             fs::remove_all(FullTextIndex::folderBeside(f) / "sources" / "000000");
         },
         1, {"does not hold every record of the memory", "was made again from"}, {"has caught up", "faster"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = tmp / c.name / "daxel.sqlite";
        fs::create_directories(file.parent_path());
        store = open(file);
        for (int i = 0; i < 3; ++i) addSource("r" + std::to_string(i), "plain words " + std::to_string(i));
        store->insertMemory(memory("m", {}, "A memory of plain words."));
        ASSERT_TRUE(store->commitFullText());
        store.reset();
        c.whileClosed(file);

        LogLines log;
        for (int opened = 0; opened < c.opens; ++opened) {
            store = open(file);
            settle();
            addSource("o" + std::to_string(opened), "a capture of this open");
            settle();
            store.reset();
        }
        for (const char* said : c.once) EXPECT_EQ(log.count(said), 1u) << said << "\n" << log.all();
        for (const char* unsaid : c.never) EXPECT_EQ(log.count(unsaid), 0u) << unsaid << "\n" << log.all();
        store = open(file);
        EXPECT_TRUE(store->read([&](Database& db) { return store->fullTextIndex()->committedAgreesWithFTS5(db); }));
        store.reset();
    }
}

TEST_F(FullTextIndexTest, TheIndexIsJudgedAgainstFTS5OnlyOnceItHoldsEveryListedChange) {
    const auto agreement = [&] {
        return store->write([&](Database& db) { return store->fullTextIndex()->agreementWithFTS5(db); });
    };
    using Agreement = FullTextIndex::Agreement;
    addSource("a", "first words");
    ASSERT_TRUE(store->commitFullText());
    EXPECT_EQ(agreement(), Agreement::agrees);
    // A row FTS5 counts already and the index not yet: behind, not short of it.
    addSource("b", "second words");
    EXPECT_EQ(agreement(), Agreement::behind);
    ASSERT_TRUE(store->commitFullText());
    EXPECT_EQ(agreement(), Agreement::agrees);
}

TEST_F(FullTextIndexTest, NoReaderKeepsTheFilesOfShardsAPurgeOrAWipeReplaced) {
    // The index files this process holds open that are gone from the folder.
    const auto removedButOpen = [] {
        std::vector<std::string> out;
        for (const auto& fd : fs::directory_iterator("/proc/self/fd")) {
            std::error_code unreadable;
            const std::string target = fs::read_symlink(fd.path(), unreadable).string();
            if (target.find("-fulltext") != std::string::npos && target.ends_with(" (deleted)")) out.push_back(target);
        }
        return out;
    };
    for (int i = 0; i < 5; ++i) addSource("r" + std::to_string(i), "open words " + std::to_string(i));
    ASSERT_TRUE(store->commitFullText());
    const TextSearchQuery open{"open", SearchFilters::unfiltered(), 10};
    ASSERT_EQ(store->searchText(open).size(), 5u);  // a reader now keeps the shards open

    store->deleteSources({TypedID<SourceRecord>("r0")});
    ASSERT_TRUE(store->checkpointAfterDeletion());
    EXPECT_EQ(removedButOpen(), std::vector<std::string>{});
    ASSERT_EQ(store->searchText(open).size(), 4u);

    store->wipeAll();
    EXPECT_EQ(removedButOpen(), std::vector<std::string>{});
    EXPECT_EQ(store->searchText(open).size(), 0u);
}

// An index made again is written beside the writer from snapshots, while captures, updates
// and deletions go on: what they changed meanwhile is in it when it takes over, it holds every
// row as FTS5 does, and once purged no file beside the store holds a word only deleted rows had.
TEST_F(FullTextIndexTest, AnIndexMadeAgainBesideTheWriterTakesInWhatChangedMeanwhile) {
    const int rows = 1500;  // three snapshots' worth
    store->write([&](Database& db) {
        for (int i = 0; i < rows; ++i)
            SourceRows::insert(record("r" + std::to_string(i), "early words " + std::to_string(i) +
                                                                   (i % 10 == 0 ? " vortexquill" : "")),
                               db);
    });
    store->insertMemory(memory("m", {}, "A memory from before."));
    ASSERT_TRUE(store->commitFullText());
    store.reset();
    fs::remove_all(tmp / "daxel.sqlite-fulltext");  // lost: made again, on the worker
    store = open(tmp / "daxel.sqlite");
    ASSERT_TRUE(store->fullTextIndex()->rebuildOwed());

    std::atomic<bool> building{true};
    std::thread writes([&] {
        for (int i = 0; building || i < rows / 10; ++i) {
            const std::string n = std::to_string(i);
            addSource("new" + n, "later words " + n, 200);
            if (i < rows / 10) store->deleteSources({TypedID<SourceRecord>("r" + std::to_string(10 * i))});
            if (i % 7 == 0)
                store->write([&](Database& db) {
                    db.execute("UPDATE source_records SET text = ? WHERE id = ?", {"changed words " + n, "r" + std::to_string(i + 1)});
                });
        }
    });
    const bool made = store->commitFullText();
    building = false;
    writes.join();
    ASSERT_TRUE(made);
    EXPECT_FALSE(store->fullTextIndex()->rebuildOwed());
    ASSERT_TRUE(store->commitFullText());
    ASSERT_TRUE(store->checkpointAfterDeletion());

    const int64_t kept = count("SELECT COUNT(*) FROM source_records");
    EXPECT_EQ(store->fullTextIndex()->shards(IndexKind::source).committedRowCount(), kept);
    EXPECT_EQ(store->write([&](Database& db) { return store->fullTextIndex()->agreementWithFTS5(db); }),
              FullTextIndex::Agreement::agrees);
    for (const std::string id : {"r1", "r2", "r8", "r15", "r999", "new0", "new29"})
        EXPECT_EQ(committedSource(id), fts5Terms(seqOf("source_records", id))) << id;
    EXPECT_EQ(committed(*store, IndexKind::memory, seqOf("memories", "m")).count("before"), 1u);
    EXPECT_FALSE(indexFilesHold("vortexquill"));
    EXPECT_FALSE(fs::exists(tmp / "daxel.sqlite-fulltext" / "sources.rebuilding"));
}

/// The store's writer, but for `duringRead`, which every snapshot read runs before it ends.
class WriterDuringReads final : public DatabaseWriter {
public:
    WriterDuringReads(DatabaseWriter& inner, std::function<void()> duringRead)
        : inner_(inner), duringRead_(std::move(duringRead)) {}
    void checkpoint(CheckpointMode mode) override { inner_.checkpoint(mode); }
    bool checkpointBesideWriter() override { return inner_.checkpointBesideWriter(); }
    bool copyLogBesideWriter() override { return inner_.copyLogBesideWriter(); }
    uint64_t writerTurns() const noexcept override { return inner_.writerTurns(); }
    std::optional<int> logPagesToCopy() const noexcept override { return inner_.logPagesToCopy(); }
    bool copyLogAsAsked() override { return inner_.copyLogAsAsked(); }
    uint32_t framesLeftAfterCopy() const noexcept override { return inner_.framesLeftAfterCopy(); }
    void keepLogBounded() override { inner_.keepLogBounded(); }
    bool logWaitsToStartAgain() const noexcept override { return inner_.logWaitsToStartAgain(); }
    bool isReadOnly() const noexcept override { return inner_.isReadOnly(); }
    void dropReaderAttachments() override { inner_.dropReaderAttachments(); }
    const std::string& path() const noexcept override { return inner_.path(); }

private:
    void writeErased(const Body& body) override { inner_.write([&](Database& db) { body(db); }); }
    void readErased(const Body& body) override {
        inner_.read([&](Database& db) {
            body(db);
            duringRead_();
        });
    }
    void writeWithoutTransactionErased(const Body& body) override {
        inner_.writeWithoutTransaction([&](Database& db) { body(db); });
    }
    void withoutCheckpointsErased(const std::function<void()>& body) override { inner_.withoutCheckpoints(body); }

    DatabaseWriter& inner_;
    std::function<void()> duringRead_;
};

// An index made again beside captures that commit while each of its snapshot reads is open,
// and a checkpoint that runs then too, as the pool's do after a commit: the reads end all at
// once now and then for the log to be copied whole, so it starts again from its beginning
// instead of holding every capture made during the rebuild.
TEST_F(FullTextIndexTest, TheLogStartsAgainWhileAnIndexIsMadeBesideCapturesDuringItsReads) {
    // The index made here reads the pending list, which the store's own index prunes after its
    // commits: another store keeps that one, idle, so that the captures stay listed meanwhile.
    store.reset();
    auto keeper = open(tmp / "daxel.sqlite");
    store = open(tmp / "daxel.sqlite");
    ASSERT_FALSE(store->fullTextIndex()->kept());
    const int rows = 2400;
    store->write([&](Database& db) {
        for (int i = 0; i < rows; ++i)
            SourceRows::insert(record("r" + std::to_string(i), "early words " + std::to_string(i)), db);
    });
    const fs::path log = tmp / "daxel.sqlite-wal";
    const int64_t frameBytes = count("PRAGMA page_size") + 24;
    const auto logPages = [&] {
        std::error_code absent;
        const std::uintmax_t size = fs::file_size(log, absent);
        // The file keeps its length when the log starts again: its largest so far.
        return absent || size < 32 ? int64_t{0} : static_cast<int64_t>(size - 32) / frameBytes;
    };
    std::atomic<int> captures{0};
    // A capture writes some thirty pages, most of them in a column the index does not hold.
    const std::string bulk(120000, 'x');
    const auto capture = [&] {
        const std::string n = std::to_string(captures++);
        SourceRecord r = record("new" + n, "later words " + n);
        r.metadata["bulk"] = bulk + n;
        ASSERT_FALSE(store->insertSource(r).isDuplicate());
    };
    store->databaseWriter().checkpoint(CheckpointMode::truncate);
    const int measured = 8;
    for (int i = 0; i < measured; ++i) capture();
    const int64_t perCapture = logPages() / measured;
    store->databaseWriter().checkpoint(CheckpointMode::truncate);
    // Enough to write four times the pages at which the writer's commits ask for a checkpoint,
    // one capture a read.
    const int64_t threshold = Database::automaticCheckpointPages;
    const int planned = measured + static_cast<int>(4 * threshold / perCapture) + 1;

    WriterDuringReads writer(store->databaseWriter(), [&] {
        if (captures >= planned) return;
        capture();
        store->databaseWriter().checkpointBesideWriter();
    });
    FullTextIndex small(tmp / "small-fulltext", 16);  // a read or more a shard
    store->write([&](Database&) { small.rebuild(); });
    ASSERT_TRUE(small.rebuildBesideWriter(writer));
    ASSERT_EQ(captures, planned) << "fewer reads than captures planned";
    // Copied whole once it reaches them, the log holds them and the captures of the reads that
    // end before the copy, not every capture.
    EXPECT_LT(logPages(), 2 * threshold) << (planned - measured) << " captures of " << perCapture << " pages";

    EXPECT_EQ(small.shards(IndexKind::source).committedRowCount(), rows + planned);
    EXPECT_EQ(store->write([&](Database& db) { return small.agreementWithFTS5(db); }), FullTextIndex::Agreement::agrees);
}

// Rows imported while an index is made again go into its new shards as live changes do, a
// flush every few rows (as Xapian flushes a long run of changes), each rewriting the ends of
// the posting lists it touched. The shards that took many are written afresh before they are
// put in place: none is larger than a compaction of it, and they hold what FTS5 holds.
TEST_F(FullTextIndexTest, ShardsThatTookManyRowsWhileAnIndexWasMadeAreCompactWhenPutInPlace) {
    // The store's own index prunes the pending list after its commits: its bursts stay
    // uncommitted, so that the changes made meanwhile stay listed for the index made here.
    const BurstCommitsHeld held;
    const int early = 300, imported = 1200, perRead = 40;
    const auto text = [](int i) {
        return "words " + std::to_string(i % 7) + " w" + std::to_string(i % 13) + " v" + std::to_string(i % 29) +
               " u" + std::to_string(i % 101) + " common import text";
    };
    store->write([&](Database& db) {
        for (int i = 0; i < early; ++i) SourceRows::insert(record("r" + std::to_string(i), text(i)), db);
    });
    int written = 0;
    WriterDuringReads writer(store->databaseWriter(), [&] {
        if (written >= imported) return;
        store->write([&](Database& db) {
            for (int i = 0; i < perRead; ++i, ++written)
                SourceRows::insert(record("n" + std::to_string(written), text(early + written)), db);
            // And some rows of the first shard, merged before they change.
            if (written == perRead)
                db.execute("UPDATE source_records SET text = text || ' edited' WHERE seq <= 40");
        });
    });
    const char* const flush = "XAPIAN_FLUSH_THRESHOLD";
    ::setenv(flush, "20", 1);
    FullTextIndex small(tmp / "small-fulltext", 100);
    store->write([&](Database&) { small.rebuild(); });
    const bool made = small.rebuildBesideWriter(writer);
    ::unsetenv(flush);
    ASSERT_TRUE(made);
    ASSERT_EQ(written, imported);

    EXPECT_EQ(small.shards(IndexKind::source).committedRowCount(), early + imported);
    EXPECT_EQ(store->write([&](Database& db) { return small.agreementWithFTS5(db); }), FullTextIndex::Agreement::agrees);
    const auto bytesIn = [](const fs::path& folder) {
        std::uintmax_t bytes = 0;
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.is_regular_file()) bytes += entry.file_size();
        return bytes;
    };
    const auto shards = FullTextShards::shardFoldersIn(tmp / "small-fulltext" / "sources");
    ASSERT_EQ(shards.size(), static_cast<size_t>((early + imported) / 100));
    for (const auto& [index, folder] : shards) {
        const fs::path again = tmp / "compacted-again";
        fs::remove_all(again);
        Xapian::Database(folder.string()).compact(again.string(), Xapian::DBCOMPACT_NO_RENUMBER);
        EXPECT_LE(bytesIn(folder), bytesIn(again) + bytesIn(again) / 50) << "shard " << index;
    }
}

// A rebuild takes a shard's rows in slices of a few thousand, part by part, on several builders
// at once, and merges the shard once its last slice is in: a shard of several slices (some rows
// gone, some changed) and a short one after it hold every row as FTS5 does, the rows on either
// side of a slice's and a part's end among them.
TEST_F(FullTextIndexTest, AShardMadeInSlicesOnSeveralBuildersHoldsEveryRowAsFTS5Does) {
    const int rows = 4700;
    const int64_t shardRows = 4500;
    store->write([&](Database& db) {
        for (int i = 1; i <= rows; ++i)
            SourceRows::insert(record("r" + std::to_string(i), "slice w" + std::to_string(i % 13) + " v" +
                                                                   std::to_string(i % 29) + " row" + std::to_string(i)),
                               db);
        db.execute("DELETE FROM source_records WHERE seq IN (499, 4000, 4001)");
        db.execute("UPDATE source_records SET text = text || ' changed' WHERE seq IN (500, 3999, 4501)");
    });
    FullTextIndex small(tmp / "small-fulltext", shardRows);
    store->write([&](Database&) { small.rebuild(); });
    ASSERT_TRUE(small.rebuildBesideWriter(store->databaseWriter()));

    const FullTextShards& shards = small.shards(IndexKind::source);
    EXPECT_EQ(shards.committedRowCount(), rows - 3);
    EXPECT_EQ(store->write([&](Database& db) { return small.agreementWithFTS5(db); }), FullTextIndex::Agreement::agrees);
    EXPECT_EQ(FullTextShards::shardFoldersIn(tmp / "small-fulltext" / "sources").size(), 2u);
    for (const int64_t seq : {1, 498, 500, 501, 3999, 4002, 4500, 4501, 4700}) EXPECT_EQ(shards.committedTerms(seq), fts5Terms(seq)) << seq;
    for (const int64_t seq : {499, 4000, 4001}) EXPECT_TRUE(shards.committedTerms(seq).empty()) << seq;
}

// An index an earlier version made (its shards record another format: without prefix terms,
// or with prefixes of up to five characters) is not searched, and the writer makes it again
// when it opens.
TEST_F(FullTextIndexTest, AnIndexOfAnEarlierFormatIsNotSearchedAndIsMadeAgain) {
    addSource("a", "formatted words");
    ASSERT_TRUE(store->commitFullText());
    for (const char* earlier : {"", "2: words, and prefixes of 2 to 5 characters"}) {
        SCOPED_TRACE(earlier);
        store.reset();
        for (const auto& [index, shard] : FullTextShards::shardFoldersIn(tmp / "daxel.sqlite-fulltext" / "sources")) {
            Xapian::WritableDatabase db(shard.string(), Xapian::DB_OPEN);
            db.set_metadata("daxel.format", earlier);
            db.commit();
        }
        const int64_t before = TextSearch::kindsRankedFromIndex();
        auto readOnly = readOnlyStore();
        EXPECT_EQ(readOnly->searchText(TextSearchQuery{"fo", SearchFilters::unfiltered(), 5}).size(), 1u);
        EXPECT_EQ(TextSearch::kindsRankedFromIndex(), before);
        readOnly.reset();

        store = open(tmp / "daxel.sqlite");
        EXPECT_EQ(committedSource("a").at(FullTextIndex::prefixTerm("fo")), 2u);
        EXPECT_EQ(store->searchText(TextSearchQuery{"fo", SearchFilters::unfiltered(), 5}).size(), 1u);
        EXPECT_GT(TextSearch::kindsRankedFromIndex(), before);
    }
}

// A write that lists more changes than a catch-up commits at once and a good part of the rows
// (a large import) has the index made again beside the writer; searches answer from it then,
// and once more after the store is copied without its index and opened again.
TEST_F(FullTextIndexTest, ALargeImportIsIndexedByARebuildAndSearchedFromIt) {
    // More than a catch-up, and more than a few turns' worth of the list's pruning.
    const int rows = static_cast<int>(4 * FullTextIndex::prunedPerTurn) + 200;
    store->write([&](Database& db) {
        for (int i = 0; i < rows; ++i)
            SourceRows::insert(record("r" + std::to_string(i), "imported words " + std::to_string(i)), db);
    });
    ASSERT_TRUE(store->commitFullText());
    const TextSearchQuery query{"imported", SearchFilters::unfiltered(), 5};
    // The changes the rebuild took in leave the list a bounded number a turn: a store closed
    // before they have left opens with the index as it was, searched at once, not made again.
    ASSERT_GT(count("SELECT COUNT(*) FROM full_text_pending"), FullTextIndex::catchUpChanges);
    store.reset();
    store = open(tmp / "daxel.sqlite");
    EXPECT_FALSE(store->fullTextIndex()->rebuildOwed());
    const int64_t fromIndex = TextSearch::kindsRankedFromIndex();
    EXPECT_EQ(store->searchText(query).size(), 5u);
    EXPECT_GT(TextSearch::kindsRankedFromIndex(), fromIndex);
    for (const bool copied : {false, true}) {
        SCOPED_TRACE(copied ? "copied without its index" : "imported");
        if (copied) {
            store.reset();
            fs::remove_all(tmp / "daxel.sqlite-fulltext");
            store = open(tmp / "daxel.sqlite");
            ASSERT_TRUE(store->commitFullText());
        }
        EXPECT_EQ(store->fullTextIndex()->shards(IndexKind::source).committedRowCount(), rows);
        addSource("later", "imported later");
        ASSERT_TRUE(store->commitFullText());
        const int64_t before = TextSearch::kindsRankedFromIndex();
        EXPECT_EQ(store->searchText(query).size(), 5u);
        EXPECT_GT(TextSearch::kindsRankedFromIndex(), before);
        store->deleteSources({TypedID<SourceRecord>("later")});
    }
}

// What a rebuild interrupted by a kill left beside the live shards goes when the store opens; a
// wipe while a rebuild is owed ends it.
TEST_F(FullTextIndexTest, WhatAnInterruptedRebuildLeftGoesAndAWipeEndsOne) {
    addSource("a", "kept words");
    ASSERT_TRUE(store->commitFullText());
    store.reset();
    const fs::path folder = tmp / "daxel.sqlite-fulltext";
    for (const char* left : {"sources.rebuilding/000000", "memories.old/000000"}) {
        fs::create_directories(folder / left);
        std::ofstream(folder / left / "postlist.glass") << "deleted words";
    }
    store = open(tmp / "daxel.sqlite");
    EXPECT_FALSE(fs::exists(folder / "sources.rebuilding"));
    EXPECT_FALSE(fs::exists(folder / "memories.old"));
    EXPECT_EQ(committedSource("a").count("kept"), 1u);

    for (int i = 0; i <= FullTextIndex::turnChanges; ++i) addSource("r" + std::to_string(i), "more words");
    // All of it committed before the close: a store that leaves more than a turn's changes
    // listed (turns cut short on a loaded machine) opens catching up first, and owes no rebuild
    // until it has.
    ASSERT_TRUE(store->commitFullText());
    store.reset();
    fs::remove_all(folder / "sources");
    store = open(tmp / "daxel.sqlite");
    ASSERT_TRUE(store->fullTextIndex()->rebuildOwed());
    store->wipeAll();
    EXPECT_FALSE(store->fullTextIndex()->rebuildOwed());
    addSource("b", "after the wipe");
    ASSERT_TRUE(store->commitFullText());
    EXPECT_EQ(committedSource("b").count("wipe"), 1u);
}

// A rebuild killed at any moment keeps the shards it finished: the next run goes on from them,
// taking in from the pending list what was written and deleted since, and the index it ends
// with holds what FTS5 holds.
TEST_F(FullTextIndexTest, ARebuildKilledAtAnyMomentGoesOnFromTheShardsItFinished) {
    const int rows = 4000;  // 40 shards of 100
    store->write([&](Database& db) {
        for (int i = 0; i < rows; ++i)
            SourceRows::insert(record("r" + std::to_string(i), "killed words " + std::to_string(i) + " w" +
                                                                   std::to_string(i % 37) + " v" + std::to_string(i % 101)),
                               db);
    });
    ASSERT_TRUE(store->commitFullText());
    store.reset();
    const std::string file = (tmp / "daxel.sqlite").string();
    const fs::path folder = tmp / "small-fulltext";
    const fs::path rebuilding = folder / "sources.rebuilding";
    const auto finishedShards = [&] { return FullTextShards::shardFoldersIn(rebuilding).size(); };
    // What the interrupted rebuild has still to take in: the rows of the shards it has not
    // finished, and the changes since it began.
    const auto left = [&] { return rebuildLeftIn(file, folder, 100); };
    // Made again unless a rebuild is owed already (one a kill interrupted) or made.
    const auto rebuildChild = [&] { return rebuildInAChild(file, folder, 100); };
    std::mt19937 random(20261230);
    std::vector<std::string> deleted, changed;
    std::vector<int64_t> deletedSeqs;
    size_t finishedBefore = 0;
    int kills = 0;
    bool done = false;
    for (int run = 0; run < 12 && !done; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        // Writes between the runs, in rows of finished shards and after the last.
        {
            DatabasePool pool(file, DatabaseConfiguration{});
            const std::string n = std::to_string(run);
            deleted.push_back("r" + std::to_string(run * 97 % rows));
            changed.push_back("r" + std::to_string(run * 89 % rows + 1));
            pool.write([&](Database& db) {
                deletedSeqs.push_back(
                    db.fetchInt64("SELECT seq FROM source_records WHERE id = ?", {deleted.back()}).value_or(0));
                db.execute("DELETE FROM source_records WHERE id = ?", {deleted.back()});
                db.execute("UPDATE source_records SET text = ? WHERE id = ?", {"changed killed words " + n, changed.back()});
                SourceRows::insert(record("new" + n, "later killed words " + n), db);
            });
        }
        const std::optional<int64_t> leftAtStart = left();
        const pid_t child = rebuildChild();
        ASSERT_GT(child, 0);
        // Killed once it has finished a few more shards than it found, a moment later.
        const size_t target = finishedBefore + 1 + random() % 4;
        int status = 0;
        for (;;) {
            if (::waitpid(child, &status, WNOHANG) == child) {
                done = true;
                break;
            }
            if (finishedShards() >= target) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (done) {
            ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(random() % 20));
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
        ++kills;
        if (!fs::exists(rebuilding)) {
            // Killed after it put the new shards in place: done (a later run would find nothing
            // owed, and leave the writes between the runs out of the index).
            done = true;
            break;
        }
        const size_t finished = finishedShards();
        const std::optional<int64_t> leftAfter = left();
        ASSERT_TRUE(leftAfter.has_value());
        std::fprintf(stderr, "killed with %zu shards finished, %lld records left to take in\n", finished,
                     static_cast<long long>(*leftAfter));
        EXPECT_GE(finished, finishedBefore) << "a kill lost shards a rebuild had finished";
        // Every run takes in a shard at least before it is killed (or merges one from the parts
        // an earlier run made); the writes between the runs add a few records at most.
        if (leftAtStart) {
            EXPECT_TRUE(*leftAfter < *leftAtStart || finished > finishedBefore) << *leftAfter;
        }
        EXPECT_LT(*leftAfter, rows);
        finishedBefore = finished;
    }
    EXPECT_GT(kills, 0);
    if (!done) {
        ASSERT_NO_FATAL_FAILURE(finishInAChild(rebuildChild()));
    }

    EXPECT_EQ(left(), std::nullopt);  // nothing left of the rebuild
    store = open(tmp / "daxel.sqlite");
    FullTextIndex small(folder, 100);
    EXPECT_FALSE(small.rebuildOwed());
    EXPECT_FALSE(fs::exists(rebuilding));
    EXPECT_EQ(small.shards(IndexKind::source).committedRowCount(), count("SELECT COUNT(*) FROM source_records"));
    EXPECT_TRUE(store->read([&](Database& db) { return small.committedAgreesWithFTS5(db); }));
    for (const int64_t seq : deletedSeqs)
        if (seq > 0) {
            EXPECT_EQ(small.shards(IndexKind::source).committedTerms(seq), IndexTerms{}) << seq;
        }
    for (const auto& id : changed) {
        if (count("SELECT COUNT(*) FROM source_records WHERE id = '" + id + "'") == 1) {
            EXPECT_EQ(small.shards(IndexKind::source).committedTerms(seqOf("source_records", id)).count("changed"), 1u)
                << id;
        }
    }
    EXPECT_EQ(small.shards(IndexKind::source).committedTerms(seqOf("source_records", "new0")).count("later"), 1u);
}

// At the shipped shard size a store of a few seconds' rebuild is one unfinished shard for most
// of it: what a run has made is kept in parts of a second or so of work, so a run killed at any
// moment after it finished a part leaves less to do, and killed again and again it still ends
// with the index FTS5 holds.
TEST_F(FullTextIndexTest, ARebuildKilledEveryFewSecondsAtTheShippedShardSizeKeepsWhatItMade) {
    const int rows = 24000;
    store.reset();
    const std::string file = (tmp / "daxel.sqlite").string();
    {
        // Written beside any store, as an import leaves the rows listed.
        DatabasePool pool(file, DatabaseConfiguration{});
        pool.write([&](Database& db) {
            for (int i = 0; i < rows; ++i)
                SourceRows::insert(record("r" + std::to_string(i),
                                          "shipped words " + std::to_string(i) + " w" + std::to_string(i % 37) + " v" +
                                              std::to_string(i % 101) + " a capture of a window with a few more words " +
                                              std::to_string(i * 7919 % 10007)),
                                   db);
        });
    }
    const fs::path folder = tmp / "shipped-fulltext";
    const auto finishedParts = [&] { return FullTextShards::finishedPartsIn(folder / "sources.rebuilding").size(); };
    const auto left = [&] { return rebuildLeftIn(file, folder, FullTextIndex::defaultShardRows); };
    const auto rebuildChild = [&] { return rebuildInAChild(file, folder, FullTextIndex::defaultShardRows); };
    std::mt19937 random(20261231);
    std::vector<int64_t> deletedSeqs;
    std::optional<int64_t> leftBefore;
    int kills = 0;
    bool done = false;
    for (int run = 0; run < 16 && !done; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        if (run > 0) {
            // A deletion, a change and a capture between the runs.
            DatabasePool pool(file, DatabaseConfiguration{});
            const std::string n = std::to_string(run);
            pool.write([&](Database& db) {
                const std::string id = "r" + std::to_string(run * 997 % rows);
                deletedSeqs.push_back(db.fetchInt64("SELECT seq FROM source_records WHERE id = ?", {id}).value_or(0));
                db.execute("DELETE FROM source_records WHERE id = ?", {id});
                db.execute("UPDATE source_records SET text = ? WHERE id = ?",
                           {"changed shipped words " + n, "r" + std::to_string(run * 991 % rows + 1)});
                SourceRows::insert(record("new" + n, "later shipped words " + n), db);
            });
        }
        const std::optional<int64_t> leftAtStart = left();
        const pid_t child = rebuildChild();
        ASSERT_GT(child, 0);
        // Killed once it has finished one to three more parts than it found, a moment later:
        // counted in the work it did, not in time, so that a build that indexes faster (or a
        // loaded machine, slower) still kills it in the middle, again and again (a minute at most
        // on the clock).
        const size_t target = finishedParts() + 1 + random() % 3;
        const auto giveUpAt = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        int status = 0;
        while (finishedParts() < target && std::chrono::steady_clock::now() < giveUpAt) {
            if (::waitpid(child, &status, WNOHANG) == child) {
                done = true;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (done) {
            ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(random() % 20));
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
        ++kills;
        const std::optional<int64_t> leftAfter = left();
        if (!leftAfter) {
            done = true;  // killed after it put the new shards in place
            break;
        }
        std::fprintf(stderr, "killed after run %d with %lld records left to take in\n", run,
                     static_cast<long long>(*leftAfter));
        // Every run keeps what it made; the writes between the runs add three records at most.
        EXPECT_LT(*leftAfter, leftAtStart.value_or(rows + 3 * run + 3)) << "a run killed after its first seconds kept nothing";
        if (leftBefore) {
            EXPECT_LT(*leftAfter, *leftBefore) << "the records left did not fall from kill to kill";
        }
        leftBefore = leftAfter;
    }
    EXPECT_GE(kills, 2);
    if (!done) {
        ASSERT_NO_FATAL_FAILURE(finishInAChild(rebuildChild()));
    }

    EXPECT_EQ(left(), std::nullopt);
    store = open(tmp / "daxel.sqlite");
    FullTextIndex shipped(folder);
    EXPECT_FALSE(shipped.rebuildOwed());
    EXPECT_EQ(shipped.shards(IndexKind::source).committedRowCount(), count("SELECT COUNT(*) FROM source_records"));
    EXPECT_TRUE(store->read([&](Database& db) { return shipped.committedAgreesWithFTS5(db); }));
    for (const int64_t seq : deletedSeqs)
        if (seq > 0) {
            EXPECT_EQ(shipped.shards(IndexKind::source).committedTerms(seq), IndexTerms{}) << seq;
        }
    const int64_t later = seqOf("source_records", "new1");
    if (later > 0) {
        EXPECT_EQ(shipped.shards(IndexKind::source).committedTerms(later).count("later"), 1u);
    }
    // Row by row as FTS5 holds it, at a sample of rows across the shard.
    for (int64_t seq = 1; seq <= rows; seq += 2999) {
        if (std::find(deletedSeqs.begin(), deletedSeqs.end(), seq) != deletedSeqs.end()) continue;
        EXPECT_EQ(shipped.shards(IndexKind::source).committedTerms(seq), fts5Terms(seq)) << seq;
    }
}

TEST(FullTextShards, RowsLiveInTheShardOfTheirNumberAndCommitsTouchOnlyChangedShards) {
    testing::TempFolder tmp;
    const fs::path folder = tmp.path() / "index";
    FullTextDocument doc{{{"word", 2}}, 8};
    {
        FullTextShards shards(folder, 3);
        for (int64_t seq = 1; seq <= 7; ++seq) shards.replace(seq, doc);
        EXPECT_EQ(shards.committedRowCount(), 0);  // nothing before the commit
        shards.commit(10);
        EXPECT_EQ(shards.shardFolders(), (std::vector<fs::path>{folder / "000000", folder / "000001", folder / "000002"}));
        for (const auto& entry : fs::recursive_directory_iterator(folder))
            EXPECT_EQ(static_cast<int>(entry.status().permissions() & fs::perms::all), entry.is_directory() ? 0700 : 0600)
                << entry.path();
        shards.replace(4, FullTextDocument{{{"other", 1}}, 4});
        shards.remove(7);
        shards.commit(12);
        EXPECT_EQ(shards.committedChange(1), 10);
        EXPECT_EQ(shards.committedChange(5), 12);
        EXPECT_EQ(shards.committedChange(7), 12);
        shards.remove(2);
        shards.discard();
    }
    FullTextShards reopened(folder, 3);
    EXPECT_EQ(reopened.committedRowCount(), 6);
    EXPECT_EQ(reopened.committedTerms(4), (IndexTerms{{"", 4}, {"other", 1}}));
    EXPECT_EQ(reopened.committedTerms(2), (IndexTerms{{"", 8}, {"word", 2}}));
    EXPECT_TRUE(reopened.committedTerms(7).empty());
}

// A shard whose rows were removed opens as it is, whichever rows they were: the last number it
// gave out need not be a row's any more.
TEST(FullTextShards, AShardThatLostRowsOpensWithoutBeingSetAside) {
    const FullTextDocument doc{{{"word", 2}}, 8};
    struct Case {
        const char* name;
        std::vector<int64_t> removed;
    };
    std::vector<int64_t> allButTheFirst;
    for (int64_t seq = 2; seq <= 40; ++seq) allButTheFirst.push_back(seq);
    const Case cases[] = {
        {"none", {}},
        {"the first", {1}},
        {"one between", {4}},
        {"the last", {40}},
        {"the last few", {37, 38, 39, 40}},
        {"all but the first", allButTheFirst},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TempFolder tmp;
        const fs::path folder = tmp.path() / "index";
        const std::vector<int64_t>& removed = c.removed;
        {
            FullTextShards shards(folder, 100);
            for (int64_t seq = 1; seq <= 40; ++seq) shards.replace(seq, doc);
            shards.commit(1);
            for (const int64_t seq : removed) shards.remove(seq);
            shards.commit(2);
        }
        FullTextShards reopened(folder, 100);
        EXPECT_TRUE(reopened.takeSetAside().empty());
        EXPECT_EQ(reopened.committedRowCount(), 40 - static_cast<int64_t>(removed.size()));
    }
}

TEST(FullTextShards, ACompactionKeepsTheRowsAndAKilledOneIsUndoneWhenTheShardsOpen) {
    testing::TempFolder tmp;
    const fs::path folder = tmp.path() / "index";
    {
        FullTextShards shards(folder, 3);
        for (int64_t seq = 1; seq <= 5; ++seq) shards.replace(seq, FullTextDocument{{{"row" + std::to_string(seq), 2}}, 4});
        shards.commit(5);
        EXPECT_TRUE(shards.shardsOwingPurge().empty());
        shards.remove(2);
        shards.commit(6);
        EXPECT_EQ(shards.shardsOwingPurge(), std::vector<int64_t>{0});
    }
    {
        FullTextShards shards(folder, 3);  // the record of the owed purge outlives the process
        EXPECT_EQ(shards.shardsOwingPurge(), std::vector<int64_t>{0});
        shards.compact(0);
        EXPECT_TRUE(shards.shardsOwingPurge().empty());
        for (const auto& entry : fs::recursive_directory_iterator(folder / "000000"))
            EXPECT_EQ(static_cast<int>(entry.status().permissions() & fs::perms::all), 0600) << entry.path();
        EXPECT_EQ(shards.committedTerms(3), (IndexTerms{{"", 4}, {"row3", 2}}));  // same row numbers
        EXPECT_TRUE(shards.committedTerms(2).empty());
        shards.remove(4);
        shards.commit(7);
    }
    // Killed between moving the old shard aside and putting the copy in its place.
    fs::rename(folder / "000001", folder / "000001.old");
    fs::create_directories(folder / "000001.compacting");
    FullTextShards reopened(folder, 3);
    EXPECT_EQ(reopened.shardsOwingPurge(), std::vector<int64_t>{1});
    EXPECT_EQ(reopened.committedRowCount(), 3);
    EXPECT_FALSE(fs::exists(folder / "000001.compacting"));
}

TEST(FullTextShards, InMemoryChangesWaitForTheCommitToo) {
    FullTextShards shards({}, 3);
    shards.replace(1, FullTextDocument{{{"word", 2}}, 4});
    shards.replace(5, FullTextDocument{{{"word", 2}}, 4});
    EXPECT_EQ(shards.committedRowCount(), 0);
    shards.commit(2);
    EXPECT_EQ(shards.committedRowCount(), 2);
    EXPECT_EQ(shards.committedChange(5), 2);
    shards.remove(1);
    shards.replace(2, FullTextDocument{{{"more", 1}}, 4});
    shards.discard();
    EXPECT_EQ(shards.committedRowCount(), 2);
    EXPECT_TRUE(shards.committedTerms(2).empty());
    EXPECT_TRUE(shards.shardFolders().empty());
}

// The index's own thread commits a burst (its files written and synced, which takes long on a
// large index) while a large deletion is purged: the purge's index step waits for that commit
// off the writer's turn, and a capture meanwhile takes the writer at once. The commit is held
// in flight until the capture has come back.
TEST_F(FullTextIndexTest, ACaptureDuringAPurgesIndexStepNeverWaitsForTheIndexsOwnCommit) {
    constexpr int rows = 600;
    store->write([&](Database& db) {
        for (int i = 0; i < rows; ++i)
            SourceRows::insert(record("row-" + std::to_string(i), "harbour lantern w" + std::to_string(i)), db);
    });
    ASSERT_TRUE(store->commitFullText());

    std::promise<void> committing, claimWaits, letGo;
    auto committingSeen = committing.get_future();
    auto claimSeen = claimWaits.get_future();
    std::shared_future<void> released = letGo.get_future().share();
    std::atomic<bool> committingSaid{false}, claimSaid{false}, letGoSaid{false};
    const auto release = [&] {
        if (!letGoSaid.exchange(true)) letGo.set_value();
    };
    FullTextIndex::setPauseForTests([&](std::string_view where) {
        if (where == "commit" && !committingSaid.exchange(true)) {
            committing.set_value();
            released.wait();
        } else if (where == "claim" && !claimSaid.exchange(true)) {
            claimWaits.set_value();
        }
    });
    struct PauseCleared {
        ~PauseCleared() { FullTextIndex::setPauseForTests({}); }
    } cleared;
    const auto ready = [](auto& future, std::chrono::seconds within) {
        return future.wait_for(within) == std::future_status::ready;
    };
    std::vector<std::thread> threads;
    const auto finish = [&] {
        release();
        for (auto& t : threads)
            if (t.joinable()) t.join();
    };

    // A burst the index's own thread commits: the turns that take it in wake that thread.
    store->write([&](Database& db) {
        for (int i = 0; i < 2 * static_cast<int>(FullTextIndex::burstChanges); ++i)
            SourceRows::insert(record("burst-" + std::to_string(i), "quay w" + std::to_string(i)), db);
    });
    for (int turn = 0; turn < 100 && !ready(committingSeen, std::chrono::seconds(0)); ++turn)
        store->write([](Database&) {});
    ASSERT_TRUE(ready(committingSeen, std::chrono::seconds(60))) << "the index's own thread never committed the burst";

    // With that commit in flight: a large deletion, then its purge.
    std::vector<TypedID<SourceRecord>> gone;
    for (int i = 0; i < rows - 100; ++i) gone.emplace_back("row-" + std::to_string(i));
    store->deleteSources(gone);
    std::atomic<bool> purged{false};
    threads.emplace_back([&] { purged = store->purgeFullTextIndex(); });
    // The purge reaches its index step and waits there for the commit.
    const bool claimed = ready(claimSeen, std::chrono::seconds(10));

    // A capture now.
    std::promise<void> captured;
    auto capturedSeen = captured.get_future();
    threads.emplace_back([&] {
        store->insertSource(record("captured", "a capture made while the index commits"));
        captured.set_value();
    });
    const bool capturedInTime = ready(capturedSeen, std::chrono::seconds(60));
    const bool commitStillInFlight = !letGoSaid;
    finish();
    EXPECT_TRUE(claimed) << "the purge never reached its index step while the commit ran";
    EXPECT_TRUE(capturedInTime && commitStillInFlight) << "the capture waited for the index's own commit";
    EXPECT_TRUE(purged);

    // Everything went in: the capture and the burst are found, the deleted rows are not.
    ASSERT_TRUE(store->commitFullText());
    const auto found = [&](const std::string& text) {
        return store->searchText(TextSearchQuery{text, SearchFilters::unfiltered(), 2 * rows}).size();
    };
    EXPECT_EQ(found("capture"), 1u);
    EXPECT_EQ(found("quay"), 2 * FullTextIndex::burstChanges);
    EXPECT_EQ(found("lantern"), 100u);
}

}  // namespace
}  // namespace daxel
