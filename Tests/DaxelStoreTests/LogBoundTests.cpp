// The log's file stays under its bound while long writes go on beside captures: an import in
// large transactions, an import of an export in parts (whose transactions stay a part's own),
// and the deletion of one application's many sources.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "DaxelCore/Support/VirtualScheduler.hpp"
#include "DaxelStore/Database/DatabasePool.hpp"
#include "DaxelStore/Records/SourceRows.hpp"
#include "DaxelStore/SQLiteMemoryStore.hpp"
#include "TempFolder.hpp"

namespace daxel {
namespace {

namespace fs = std::filesystem;

/// A bound small enough for writes of seconds to pass it several times over without it, with
/// room for the largest commit they make (FTS5 merges a level of its segments in one, some
/// megabytes here); the pools opened while it is in scope take it.
struct ScaledLogBound {
    static constexpr std::uintmax_t bytes = std::uintmax_t{16} << 20;
    ScaledLogBound() : replaced(DatabasePool::setLogBound(bytes)) {}
    ~ScaledLogBound() { DatabasePool::setLogBound(replaced); }
    std::uintmax_t replaced;
};

/// Samples the size of the log's file beside `file` every millisecond while it lives.
class LogSampler {
public:
    explicit LogSampler(const fs::path& file)
        : thread_([this, log = file.string() + "-wal"](std::stop_token stop) {
              while (!stop.stop_requested()) {
                  std::error_code none;
                  const auto size = fs::file_size(log, none);
                  if (!none && size > largest_) largest_ = size;
                  std::this_thread::sleep_for(std::chrono::milliseconds(1));
              }
          }) {}
    std::uintmax_t largest() const { return largest_; }

private:
    std::atomic<std::uintmax_t> largest_{0};
    std::jthread thread_;
};

/// Captures at the usual pace of a busy desktop, one every 20 ms, while it lives.
class Captures {
public:
    explicit Captures(SQLiteMemoryStore& store)
        : thread_([this, &store](std::stop_token stop) {
              for (int n = 0; !stop.stop_requested(); ++n) {
                  store.insertSource(record("capture-" + std::to_string(n), "com.example.mail",
                                            "A capture during the long write, number " + std::to_string(n)));
                  ++made_;
                  std::this_thread::sleep_for(std::chrono::milliseconds(20));
              }
          }) {}
    int made() const { return made_; }

    static SourceRecord record(const std::string& id, const std::string& app, std::string text) {
        SourceRecord r;
        r.id = TypedID<SourceRecord>(id);
        r.capturedAt = r.lastSeenAt = Date(100);
        r.app = AppIdentity{app, "App", std::nullopt};
        r.text = std::move(text);
        r.contentHash = "hash-" + id;
        return r;
    }

private:
    std::atomic<int> made_{0};
    std::jthread thread_;
};

std::string wordsOf(const std::string& app, int n, std::mt19937& random) {
    std::string text = "Row " + app + "-q" + std::to_string(n) + "z";
    for (int words = 60 + static_cast<int>(random() % 120); words > 0; --words)
        text += " w" + std::to_string(random() % 30000);
    return text;
}

class LogBound : public ::testing::Test {
protected:
    std::unique_ptr<SQLiteMemoryStore> open() {
        return std::make_unique<SQLiteMemoryStore>(StoreLocation::file(file), false,
                                                   std::make_shared<FixedWallClock>(Date(1000)),
                                                   std::make_shared<VirtualScheduler>());
    }
    /// Rows of `app` written `perTransaction` to a transaction, one transaction after another.
    void importRows(SQLiteMemoryStore& store, const std::string& app, int rows, int perTransaction) {
        std::mt19937 random(77);
        for (int from = 0; from < rows; from += perTransaction)
            store.write([&](Database& db) {
                for (int n = from; n < std::min(rows, from + perTransaction); ++n)
                    SourceRows::insert(Captures::record(app + "-" + std::to_string(n), app, wordsOf(app, n, random)), db);
            });
    }
    std::string logBytes() const {
        std::ifstream in(file.string() + "-wal", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    ScaledLogBound bound;
    testing::TempFolder tmp;
    fs::path file = tmp / "daxel.sqlite";
};

// Transactions of a hundred-odd rows (a megabyte of log) one after another: without a pause between them no copy
// beside the writer ends before the next begins, and the log would grow by every one.
TEST_F(LogBound, AnImportInLargeTransactionsKeepsTheLogUnderItsBound) {
    auto store = open();
    constexpr int kRows = 6000;
    std::uintmax_t largest = 0;
    std::optional<Captures> captures;
    {
        LogSampler sampler(file);
        captures.emplace(*store);
        importRows(*store, "com.example.import", kRows, 120);
        largest = sampler.largest();
    }
    const int captured = captures->made();
    captures.reset();
    EXPECT_LE(largest, ScaledLogBound::bytes) << "the log's file reached " << largest << " bytes";
    EXPECT_GT(captured, 0);
    EXPECT_GE(store->read([](Database& db) { return db.fetchInt64("SELECT COUNT(*) FROM source_records"); }),
              kRows + captured);
    EXPECT_EQ(store->read([](Database& db) { return db.fetchText("PRAGMA integrity_check"); }), "ok");
}

// An export of many thousands of rows imported beside captures, a part at a time. FTS5 merges a
// whole level of an index's segments inside the insert that adds the level's sixteenth, and
// parts that follow one another without a pause leave the merge worker no quiet time (here it
// never has any): at a million rows such a level is some 200 MB, written in one part's
// transaction. The import merges the segments between its parts, so it leaves fewer than
// sixteen in all and no part merges a level of the parts before it. (At this size a part's log
// is half the scaled bound and the log's file stays at its journal size limit, so the file
// would not tell the two apart; the log at a million rows is measured by a benchmark.)
TEST_F(LogBound, AnImportMergesTheFullTextSegmentsOfItsPartsAsItGoes) {
    constexpr int kRows = 20000;
    const fs::path exported = tmp / "export";
    {
        SQLiteMemoryStore from(StoreLocation::file(tmp / "from.sqlite"), false, std::make_shared<FixedWallClock>(Date(1000)),
                               std::make_shared<VirtualScheduler>());
        importRows(from, "com.example.import", kRows, 1000);
        from.exportAll(exported);
    }
    auto store = open();
    const auto rowsOf = [&](const char* app) {
        return store->read([&](Database& db) {
            return db.fetchInt64("SELECT COUNT(*) FROM source_records WHERE app_bundle_id = ?", {std::string(app)});
        });
    };
    {
        // The captures begin once the import has: it needs an empty store.
        std::jthread capturing([&](std::stop_token stop) {
            while (!stop.stop_requested() && rowsOf("com.example.import") == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            Captures captures(*store);
            while (!stop.stop_requested()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        });
        store->importAll(exported);
    }
    EXPECT_LT(store->read([](Database& db) {
                  return db.fetchInt64("SELECT COUNT(DISTINCT segid) FROM source_records_fts_idx");
              }),
              16);
    EXPECT_EQ(rowsOf("com.example.import"), kRows);
    EXPECT_GT(rowsOf("com.example.mail"), 0);
    EXPECT_EQ(store->read([](Database& db) {
                  return db.fetchInt64(
                      "SELECT COUNT(*) FROM source_records_fts WHERE source_records_fts MATCH '\"com.example.import-q12345z\"'");
              }),
              1);
    store->write([](Database& db) {
        db.execute("INSERT INTO source_records_fts (source_records_fts) VALUES ('integrity-check')");
    });
    EXPECT_EQ(store->read([](Database& db) { return db.fetchText("PRAGMA integrity_check"); }), "ok");
}

// A log that waits to start again (here a reader keeps it from starting) is not made longer by
// the merge worker, whose turns can wait: its quiet periods pass without a turn until the log
// has started again, and then it merges. Beside an import at a million rows its turns added
// tens of megabytes while a part's long log was being copied.
TEST_F(LogBound, TheMergeWorkerWaitsWhileALongLogWaitsToStartAgain) {
    auto scheduler = std::make_shared<VirtualScheduler>();
    auto store = std::make_unique<SQLiteMemoryStore>(StoreLocation::file(file), false,
                                                     std::make_shared<FixedWallClock>(Date(1000)), scheduler);
    const auto segments = [&] {
        return store->read([](Database& db) {
            return db.fetchInt64("SELECT COUNT(DISTINCT segid) FROM source_records_fts_idx").value_or(-1);
        });
    };
    auto reader = std::make_unique<Database>(file.string(), Database::OpenMode::readOnly, DatabaseConfiguration{});
    reader->execute("BEGIN");
    reader->fetchInt64("SELECT COUNT(*) FROM source_records");
    // Captures of their own segments each, small enough that none is a long write, until the
    // log holds a quarter of its bound.
    std::mt19937 random(5);
    for (int n = 0; !store->databaseWriter().logWaitsToStartAgain(); ++n) {
        ASSERT_LT(n, 2000) << "the log never grew";
        std::string text = "Capture " + std::to_string(n);
        for (int k = 0; k < 400; ++k) text += " t" + std::to_string(random() % 20000);
        store->insertSource(Captures::record("long-log-" + std::to_string(n), "com.example.notes", std::move(text)));
    }
    const auto segmentsWhileLong = segments();
    ASSERT_GE(segmentsWhileLong, 4) << "nothing for the merge worker to merge";
    for (int period = 0; period < 20; ++period) {
        ASSERT_TRUE(scheduler->waitForSleepers(1));
        scheduler->advance(SQLiteMemoryStore::fullTextQuietPeriod);
    }
    ASSERT_TRUE(scheduler->waitForSleepers(1));
    EXPECT_EQ(segments(), segmentsWhileLong) << "a merge turn made the long log longer";

    // Once the reader is gone the next captures' checkpoints start the log again, and the
    // worker merges.
    reader.reset();
    for (int n = 0; n < 200 && store->databaseWriter().logWaitsToStartAgain(); ++n) {
        store->insertSource(Captures::record("after-" + std::to_string(n), "com.example.notes", "A capture after the read"));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_FALSE(store->databaseWriter().logWaitsToStartAgain());
    for (int period = 0; period < 400 && segments() >= segmentsWhileLong; ++period) {
        ASSERT_TRUE(scheduler->waitForSleepers(1));
        scheduler->advance(SQLiteMemoryStore::fullTextQuietPeriod);
    }
    EXPECT_LT(segments(), segmentsWhileLong);
    EXPECT_EQ(store->read([](Database& db) { return db.fetchText("PRAGMA integrity_check"); }), "ok");
}

// Reads that can wait (a rebuild's), on two threads, each longer than the longest wait on the
// writer's turn, so that one is nearly always under way and outlasts that wait: a turn that
// empties the log, made while they are held, finds it free every time. A read asked for while
// they are held begins once the hold ends, and a read under way that does not end is waited for
// only up to the hold's time.
TEST_F(LogBound, AHoldOfTheReadsThatCanWaitLeavesTheLogToATurnThatEmptiesIt) {
    DatabasePool pool(file.string(), DatabaseConfiguration{});
    pool.write([](Database& db) { db.execute("CREATE TABLE rows (n INTEGER)"); });
    const auto emptied = [&] {
        return pool.onCopiedLog(
            [](Database& db, std::chrono::microseconds readersWait) {
                return db.checkpointWaitingAtMost(CheckpointMode::truncate, readersWait);
            },
            {}, std::chrono::seconds(2), DatabaseWriter::longestReadersOnTurn);
    };
    {
        std::atomic<bool> reading{true};
        std::atomic<int> reads{0};
        std::vector<std::jthread> readers;
        for (int reader = 0; reader < 2; ++reader)
            readers.emplace_back([&] {
                while (reading)
                    pool.readThatCanWait([&](Database& db) {
                        db.fetchInt64("SELECT COUNT(*) FROM rows");
                        ++reads;
                        std::this_thread::sleep_for(4 * DatabaseWriter::longestReadersOnTurn);
                    });
            });
        for (int turn = 0; turn < 4; ++turn) {
            pool.write([&](Database& db) { db.execute("INSERT INTO rows VALUES (" + std::to_string(turn) + ")"); });
            while (reads < 2 * (turn + 1)) std::this_thread::yield();
            DatabaseWriter::ReadsHeld held(pool, std::chrono::steady_clock::now() + std::chrono::seconds(30));
            EXPECT_TRUE(emptied()) << "turn " << turn;
            EXPECT_EQ(fs::file_size(file.string() + "-wal"), 0u) << "turn " << turn;
        }
        reading = false;
    }

    std::atomic<bool> underWay{false}, released{false}, readAfterHold{false};
    std::jthread endless([&] {
        pool.readThatCanWait([&](Database&) {
            underWay = true;
            while (!released) std::this_thread::yield();
        });
    });
    while (!underWay) std::this_thread::yield();
    // The read under way ends only once the test lets it: the hold stops waiting for it.
    std::optional<DatabaseWriter::ReadsHeld> held;
    held.emplace(pool, std::chrono::steady_clock::now() + std::chrono::milliseconds(20));
    std::jthread later([&] { pool.readThatCanWait([&](Database&) { readAfterHold = true; }); });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(readAfterHold) << "a read began while the reads that can wait were held";
    released = true;
    held.reset();
    endless.join();
    later.join();
    EXPECT_TRUE(readAfterHold);
    EXPECT_EQ(pool.read([](Database& db) { return db.fetchText("PRAGMA integrity_check"); }), "ok");
}

// One application's thousands of sources deleted in the deletion's turns beside captures: the
// turns' log is copied and started again as they go, and none of the deleted rows' words stays
// in it once the deletion returns.
TEST_F(LogBound, DeletingOneApplicationsManySourcesKeepsTheLogUnderItsBound) {
    auto store = open();
    constexpr int kRows = 4000;
    importRows(*store, "com.example.chat", kRows, 250);
    importRows(*store, "com.example.notes", 200, 200);
    store->databaseWriter().checkpoint(CheckpointMode::truncate);
    ASSERT_EQ(fs::file_size(file.string() + "-wal"), 0u);
    DeletionReport report;
    std::uintmax_t largest = 0;
    {
        LogSampler sampler(file);
        Captures captures(*store);
        report = store->deleteSourcesFrom("com.example.chat", std::nullopt);
        largest = sampler.largest();
    }
    EXPECT_EQ(report.sourcesDeleted, kRows);
    EXPECT_LE(largest, ScaledLogBound::bytes) << "the log's file reached " << largest << " bytes";
    const std::string log = logBytes();
    for (int n : {0, 1, kRows / 2, kRows - 1})
        EXPECT_EQ(log.find("com.example.chat-q" + std::to_string(n) + "z "), std::string::npos)
            << "row " << n << " is in the log";
    EXPECT_EQ(store->read([](Database& db) {
                  return db.fetchInt64("SELECT COUNT(*) FROM source_records WHERE app_bundle_id = 'com.example.notes'");
              }),
              200);
    EXPECT_EQ(store->read([](Database& db) { return db.fetchText("PRAGMA integrity_check"); }), "ok");
}

}  // namespace
}  // namespace daxel
