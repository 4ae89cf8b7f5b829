#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <future>
#include <iterator>
#include <thread>

#include "DaxelCore/Support/Cancellation.hpp"
#include "DaxelCore/Support/DaxelPaths.hpp"
#include "DaxelStore/Database/DatabaseOpener.hpp"
#include "DaxelStore/Database/StoreSchema.hpp"
#include "DaxelStore/Records/SourceRows.hpp"
#include "StoreTestSupport.hpp"

namespace daxel {
namespace {

using testing::captureDaxelError;
using testing::modeOf;
using testing::openFileStore;
using testing::TempFolder;
namespace fs = std::filesystem;

const std::vector<std::string> kAll = {"v1_initial", "v2_conversations", "v3_voice", "v4_embedding_queue",
                                       "v5_sighting_spans", "v6_embedding_queue_fills", "v7_full_text_pending"};

/// Builds a file that recorded only the first `count` migrations.
void makePartlyMigratedFile(const fs::path& file, size_t count) {
    using Statements = const std::vector<std::string>& (*)();
    const Statements lists[] = {&StoreSchema::v1Statements, &StoreSchema::v2Statements, &StoreSchema::v3Statements,
                                &StoreSchema::v4Statements, &StoreSchema::v5Statements, &StoreSchema::v6Statements,
                                &StoreSchema::v7Statements};
    DatabasePool pool(file.string(), DatabaseOpener::configuration(false));
    DatabaseMigrator partial;
    for (size_t i = 0; i < count; ++i) {
        Statements statements = lists[i];
        partial.registerMigration(std::string(StoreSchema::allMigrations[i]), [statements](Database& db) {
            for (const auto& sql : statements()) db.executeScript(sql);
        });
    }
    partial.migrate(pool);
}

TEST(StoreOpening, FreshDataFolderIsCreatedPrivateAndMigrated) {
    TempFolder tmp;
    fs::path folder = tmp / "a/b/data";
    fs::path file = folder / "daxel.sqlite";
    auto store = openFileStore(file);
    EXPECT_EQ(modeOf(tmp / "a"), 0700u);
    EXPECT_EQ(modeOf(folder), 0700u);
    EXPECT_EQ(modeOf(file), 0600u);
    EXPECT_EQ(store->appliedMigrations(), kAll);
    EXPECT_FALSE(store->isReadOnly());
    EXPECT_EQ(store->location(), StoreLocation::file(file));
    // The write-ahead log and its shared memory exist while the store is open, and are private.
    ASSERT_TRUE(fs::exists(file.string() + "-wal"));
    ASSERT_TRUE(fs::exists(file.string() + "-shm"));
    EXPECT_EQ(modeOf(file.string() + "-wal"), 0600u);
    EXPECT_EQ(modeOf(file.string() + "-shm"), 0600u);
}

TEST(StoreOpening, ExistingFolderAndFileAreMadePrivateOnEveryWritableOpen) {
    TempFolder tmp;
    fs::path file = tmp / "daxel.sqlite";
    openFileStore(file).reset();
    ASSERT_EQ(::chmod(tmp.path().c_str(), 0755), 0);
    ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
    auto store = openFileStore(file);
    EXPECT_EQ(modeOf(tmp.path()), 0700u);
    EXPECT_EQ(modeOf(file), 0600u);
    // Reopening a migrated file runs no schema statement again (a second CREATE TABLE would fail).
    EXPECT_EQ(store->appliedMigrations(), kAll);
}

TEST(StoreOpening, ADatabaseOfANewerVersionIsRefusedBeforeAnythingIsWritten) {
    TempFolder tmp;
    fs::path file = tmp / "daxel.sqlite";
    {
        auto store = openFileStore(file);
        store->write([](Database& db) { db.execute("INSERT INTO daxel_migrations (identifier) VALUES ('v10_future')"); });
    }
    // Writing into a schema this version does not know could damage it.
    EXPECT_EQ(captureDaxelError([&] { openFileStore(file); }),
              DaxelError::storage("The database at " + file.string() +
                                  " was made by a newer version of corvan-daxel (it records the migration v10_future);"
                                  " this version cannot write to it. Update corvan-daxel."));
    EXPECT_EQ(captureDaxelError([&] { SQLiteMemoryStore::openReadOnly(file); }),
              DaxelError::storage("The database at " + file.string() +
                                  " was made by a newer version of corvan-daxel than this memory server (it records "
                                  "the migration v10_future); this version cannot read it. Update corvan-daxel."));
    // The file keeps exactly what the newer version recorded.
    DatabasePool pool(file.string(), DatabaseOpener::configuration(true));
    auto recorded = pool.read([](Database& db) { return DatabaseMigrator::appliedIdentifiers(db); });
    EXPECT_EQ(recorded, (std::vector<std::string>{"v10_future", "v1_initial", "v2_conversations", "v3_voice",
                                                 "v4_embedding_queue", "v5_sighting_spans",
                                                 "v6_embedding_queue_fills", "v7_full_text_pending"}));
}

TEST(StoreOpening, APathThatCannotBeTheDatabaseIsNamedForWhatIsWrong) {
    TempFolder tmp;
    fs::create_directories(tmp / "folder.sqlite");
    const std::string folder = (tmp / "folder.sqlite").string();
    const DaxelError isFolder = DaxelError::storage("The database at " + folder + " is a folder, not a database file.");
    EXPECT_EQ(captureDaxelError([&] { openFileStore(tmp / "folder.sqlite"); }), isFolder);
    EXPECT_EQ(captureDaxelError([&] { SQLiteMemoryStore::openReadOnly(tmp / "folder.sqlite"); }), isFolder);
    ASSERT_EQ(::mkfifo((tmp / "fifo.sqlite").c_str(), 0600), 0);
    EXPECT_EQ(captureDaxelError([&] { SQLiteMemoryStore::openReadOnly(tmp / "fifo.sqlite"); }),
              DaxelError::storage("The database at " + (tmp / "fifo.sqlite").string() + " is not a regular file."));
    std::ofstream(tmp / "plain").close();
    EXPECT_EQ(captureDaxelError([&] { SQLiteMemoryStore::openReadOnly(tmp / "plain/daxel.sqlite"); }),
              DaxelError::storage("The database at " + (tmp / "plain/daxel.sqlite").string() +
                                  " cannot be reached: a part of its path is a file, not a folder."));

    if (!testing::permissionsAreEnforced(tmp.path())) GTEST_SKIP() << "permissions do not stop this user";
    fs::path locked = tmp / "locked";
    openFileStore(locked / "daxel.sqlite").reset();
    ::chmod((locked / "daxel.sqlite").c_str(), 0200);
    EXPECT_EQ(captureDaxelError([&] { SQLiteMemoryStore::openReadOnly(locked / "daxel.sqlite"); }),
              DaxelError::storage("The database file at " + (locked / "daxel.sqlite").string() +
                                  " cannot be read by this user."));
    ::chmod(locked.c_str(), 0000);
    EXPECT_EQ(captureDaxelError([&] { SQLiteMemoryStore::openReadOnly(locked / "daxel.sqlite"); }),
              DaxelError::storage("The database at " + (locked / "daxel.sqlite").string() +
                                  " cannot be reached: this user may not enter a folder on its path."));
    ::chmod(locked.c_str(), 0700);
}

TEST(StoreOpening, AnEarlierFileIsMigratedWithItsRecordsIntact) {
    TempFolder tmp;
    fs::path file = tmp / "daxel.sqlite";
    makePartlyMigratedFile(file, 3);
    {
        DatabasePool pool(file.string(), DatabaseOpener::configuration(false));
        pool.write([](Database& db) {
            for (int i = 0; i < 4; ++i) {
                SourceRecord r;
                r.id = TypedID<SourceRecord>("s" + std::to_string(i));
                r.capturedAt = Date(1000 * i);
                r.lastSeenAt = Date(1000 * i + (i == 1 ? 5000 : 0));
                r.app.name = "App";
                r.text = "text " + std::to_string(i);
                r.contentHash = "h" + std::to_string(i);
                SourceRows::insert(r, db);
            }
        });
    }
    auto store = openFileStore(file);
    EXPECT_EQ(store->appliedMigrations(), kAll);
    EXPECT_EQ(store->read([](Database& db) { return db.fetchInt64("SELECT COUNT(*) FROM source_records"); }), 4);
    // The record seen again after its capture covers the later question through its span.
    auto listed = store->activity({DateInterval{Date(3500), 100}, std::nullopt, std::nullopt, std::nullopt, 10});
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].id.rawValue, "s1");
    EXPECT_EQ(store->itemsNeedingEmbedding("m", {SearchTargetKind::source}, 10).size(), 4u);
}

TEST(StoreOpening, ReadOnlyOpenRefusesAFileWithoutTheLastMigration) {
    TempFolder tmp;
    fs::path file = tmp / "daxel.sqlite";
    makePartlyMigratedFile(file, 2);
    DaxelError e = captureDaxelError([&] { SQLiteMemoryStore::openReadOnly(file); });
    EXPECT_EQ(e, DaxelError::migrationFailed("The database at " + file.string() +
                                             " has not been migrated to v7_full_text_pending; open it once with the app first."));
    EXPECT_EQ(std::string(e.what()), "Could not upgrade the local database: The database at " + file.string() +
                                         " has not been migrated to v7_full_text_pending; open it once with the app first.");
    // A writable open applies the missing one; then the read-only open succeeds.
    EXPECT_EQ(openFileStore(file)->appliedMigrations(), kAll);
    EXPECT_EQ(SQLiteMemoryStore::openReadOnly(file)->appliedMigrations(), kAll);
}

TEST(StoreOpening, ReadOnlyOpenRefusesAnEmptyOrForeignFile) {
    TempFolder tmp;
    fs::path file = tmp / "empty.sqlite";
    std::ofstream(file).close();
    DaxelError e = captureDaxelError([&] { SQLiteMemoryStore::openReadOnly(file); });
    EXPECT_TRUE(e.is<DaxelError::MigrationFailed>()) << e.what();
    EXPECT_EQ(fs::file_size(file), 0u) << "a read-only open must not write";
}

TEST(StoreOpening, OpeningErrors) {
    TempFolder tmp;
    fs::path missing = tmp / "nowhere/daxel.sqlite";
    EXPECT_EQ(captureDaxelError([&] { SQLiteMemoryStore::openReadOnly(missing); }),
              DaxelError::notFound("database", missing.string()));
    EXPECT_FALSE(fs::exists(tmp / "nowhere"));
    EXPECT_EQ(captureDaxelError([&] { SQLiteMemoryStore(StoreLocation::inMemory(), true, nullptr); }),
              DaxelError::invalidInput("An in-memory store cannot be opened read-only."));
    // A regular file where the folder should be.
    std::ofstream(tmp / "blocker").close();
    DaxelError blocked = captureDaxelError([&] { openFileStore(tmp / "blocker/daxel.sqlite"); });
    EXPECT_TRUE(blocked.is<DaxelError::Storage>()) << blocked.what();
}

TEST(StoreOpening, WritesOnAReadOnlyStoreAreRefused) {
    TempFolder tmp;
    fs::path file = tmp / "daxel.sqlite";
    openFileStore(file).reset();
    auto store = SQLiteMemoryStore::openReadOnly(file);
    const DaxelError readOnly = DaxelError::storage("The database is open read-only.");
    bool ran = false;
    EXPECT_EQ(captureDaxelError([&] { store->write([&](Database&) { ran = true; }); }), readOnly);
    EXPECT_FALSE(ran);
    // SQLite itself refuses a write through the read-only connections, with the same error.
    EXPECT_EQ(captureDaxelError([&] {
                  mappingStoreErrors([&] {
                      store->databaseWriter().write([](Database& db) {
                          db.execute("DELETE FROM source_records WHERE id = 'x'");
                      });
                  });
              }),
              readOnly);
    EXPECT_EQ(captureDaxelError([&] {
                  store->read([](Database& db) { db.execute("DELETE FROM source_records WHERE id = 'x'"); });
              }),
              readOnly);
    // Reads work.
    EXPECT_EQ(store->read([](Database& db) { return db.fetchInt64("SELECT COUNT(*) FROM source_records"); }), 0);
}

TEST(StoreOpening, ConstraintFailuresBecomeInvalidInput) {
    auto store = std::make_unique<SQLiteMemoryStore>(StoreLocation::inMemory(), false, nullptr);
    EXPECT_EQ(store->appliedMigrations(), kAll);
    auto insert = [&] {
        store->write([](Database& db) {
            db.execute("INSERT INTO extraction_runs (id, started_at, extractor_version, source_count, status) "
                       "VALUES ('r1', '2024-01-01 00:00:00.000', 'x', 0, 'running')");
        });
    };
    insert();
    DaxelError e = captureDaxelError(insert);
    ASSERT_TRUE(e.is<DaxelError::InvalidInput>()) << e.what();
    EXPECT_EQ(e.as<DaxelError::InvalidInput>()->message,
              "Constraint violated: UNIQUE constraint failed: extraction_runs.id");
    // Foreign keys are enforced on every connection.
    DaxelError fk = captureDaxelError([&] {
        store->write([](Database& db) {
            db.execute("INSERT INTO node_aliases (node_id, alias, normalized_alias) VALUES ('nope', 'a', 'a')");
        });
    });
    EXPECT_EQ(fk, DaxelError::invalidInput("Constraint violated: FOREIGN KEY constraint failed"));
}

TEST(StoreOpening, ErrorMapping) {
    struct Case {
        std::function<void()> raise;
        DaxelError expected;
    } cases[] = {
        {[] { throw DaxelError::notFound("node", "n1"); }, DaxelError::notFound("node", "n1")},
        {[] { throw CancellationError(); }, DaxelError::cancelled()},
        {[] { throw SQLiteError(2067, "UNIQUE constraint failed: t.c"); },
         DaxelError::invalidInput("Constraint violated: UNIQUE constraint failed: t.c")},
        {[] { throw SQLiteError(787, "FOREIGN KEY constraint failed"); },
         DaxelError::invalidInput("Constraint violated: FOREIGN KEY constraint failed")},
        {[] { throw SQLiteError(1032, "attempt to write a readonly database"); },
         DaxelError::storage("The database is open read-only.")},
        {[] { throw SQLiteError(5, "database is locked"); }, DaxelError::storage("database is locked")},
        {[] { throw SQLiteError(1, ""); }, DaxelError::storage("SQL logic error")},
        {[] { throw std::runtime_error("disk on fire"); }, DaxelError::storage("disk on fire")},
    };
    for (const auto& c : cases) {
        DaxelError got = captureDaxelError([&] { mappingStoreErrors(c.raise); });
        EXPECT_EQ(got, c.expected) << got.what();
    }
}

TEST(StoreOpening, DefaultLocationFollowsTheDataFolderOverride) {
    TempFolder tmp;
    const char* key = "CORVANELLE_DAXEL_DATA_DIR";
    const char* old = std::getenv(key);
    std::string saved = old ? old : "";
    ::setenv(key, (tmp / "override").c_str(), 1);
    EXPECT_EQ(StoreLocation::defaultLocation().fileURL(), tmp / "override" / "daxel.sqlite");
    {
        SQLiteMemoryStore store(StoreLocation::defaultLocation(), false, nullptr);
        EXPECT_EQ(store.location(), StoreLocation::defaultLocation());
    }
    EXPECT_TRUE(fs::exists(tmp / "override" / "daxel.sqlite"));
    if (old) ::setenv(key, saved.c_str(), 1);
    else ::unsetenv(key);
    EXPECT_EQ(StoreLocation::inMemory().fileURL(), std::nullopt);
}

TEST(StoreOpening, ReadOnlyAccessToAWriteAheadLog) {
    using DatabaseOpener::ReadOnlyAccess;
    struct Case {
        bool wal, folderWritable, shm, walFile, walEmpty;
        ReadOnlyAccess expected;
    } cases[] = {
        {false, false, false, false, true, ReadOnlyAccess::normal},
        {true, true, false, false, true, ReadOnlyAccess::normal},
        {true, false, true, true, false, ReadOnlyAccess::normal},
        {true, false, false, false, true, ReadOnlyAccess::immutable},
        {true, false, false, true, true, ReadOnlyAccess::immutable},
        {true, false, true, false, true, ReadOnlyAccess::immutable},
        {true, false, false, true, false, ReadOnlyAccess::refused},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DatabaseOpener::readOnlyAccess(c.wal, c.folderWritable, c.shm, c.walFile, c.walEmpty), c.expected);
}

TEST(StoreOpening, ImmutableReadOfAClosedDatabase) {
    TempFolder tmp;
    fs::path file = tmp / "daxel.sqlite";
    openFileStore(file)->write([](Database& db) {
        db.execute("INSERT INTO extraction_runs (id, started_at, extractor_version, source_count, status) "
                   "VALUES ('r1', '2024-01-01 00:00:00.000', 'x', 0, 'running')");
    });
    // The last connection checkpointed and removed the log: the file alone holds everything.
    EXPECT_FALSE(fs::exists(file.string() + "-wal"));
    DatabasePool::Options options;
    options.openPath = "file:" + file.string() + "?immutable=1";
    DatabasePool pool(file.string(), DatabaseOpener::configuration(true), options);
    EXPECT_EQ(pool.read([](Database& db) { return db.fetchInt64("SELECT COUNT(*) FROM extraction_runs"); }), 1);
    EXPECT_FALSE(fs::exists(file.string() + "-shm"));
}

TEST(StoreOpening, ReadersSeeCommittedSnapshotsWhileTheWriterWorks) {
    TempFolder tmp;
    fs::path file = tmp / "daxel.sqlite";
    auto store = openFileStore(file);
    auto count = [&] { return store->read([](Database& db) { return *db.fetchInt64("SELECT COUNT(*) FROM extraction_runs"); }); };
    std::atomic<bool> inside{false}, release{false};
    std::thread writer([&] {
        store->write([&](Database& db) {
            db.execute("INSERT INTO extraction_runs (id, started_at, extractor_version, source_count, status) "
                       "VALUES ('r1', '2024-01-01 00:00:00.000', 'x', 0, 'running')");
            inside = true;
            while (!release) std::this_thread::yield();
        });
    });
    while (!inside) std::this_thread::yield();
    EXPECT_EQ(count(), 0);  // not blocked by the open write transaction, and not seeing it
    release = true;
    writer.join();
    EXPECT_EQ(count(), 1);
    // A second process reading the same file sees the commit too.
    EXPECT_EQ(SQLiteMemoryStore::openReadOnly(file)->read(
                  [](Database& db) { return *db.fetchInt64("SELECT COUNT(*) FROM extraction_runs"); }),
              1);
}

TEST(StoreOpening, ACheckpointBesideTheWriterGoesOnWhileAWriteRuns) {
    TempFolder tmp;
    fs::path file = tmp / "daxel.sqlite";
    auto store = openFileStore(file);
    const auto fileHolds = [&](const std::string& text) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {}).find(text) != std::string::npos;
    };
    store->write([](Database& db) {
        db.execute("INSERT INTO extraction_runs (id, started_at, extractor_version, source_count, status) "
                   "VALUES ('r1', '2024-01-01 00:00:00.000', 'vexillomarker', 0, 'running')");
    });
    ASSERT_FALSE(fileHolds("vexillomarker")) << "the commit is only in the log";
    std::atomic<bool> inside{false}, release{false};
    std::thread writer([&] {
        store->write([&](Database&) {
            inside = true;
            while (!release) std::this_thread::yield();
        });
    });
    while (!inside) std::this_thread::yield();
    auto checkpoint = std::async(std::launch::async, [&] { return store->databaseWriter().checkpointBesideWriter(); });
    const bool finished = checkpoint.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    release = true;
    writer.join();
    EXPECT_TRUE(finished) << "the checkpoint waited for the write";
    EXPECT_TRUE(checkpoint.get());
    EXPECT_TRUE(fileHolds("vexillomarker"));
}

// A copy of the log beside the writer says whether it took the whole log, which a purge waits
// for before it checkpoints on the writer's turn (and so copies nothing there): a reader on an
// older snapshot keeps the pages committed since in the log. Each turn of the writer counts.
TEST(StoreOpening, ACopyOfTheLogBesideTheWriterSaysWhetherItTookItAll) {
    TempFolder tmp;
    auto store = openFileStore(tmp / "daxel.sqlite");
    DatabaseWriter& writer = store->databaseWriter();
    const auto addRun = [&](const std::string& id) {
        store->write([&](Database& db) {
            db.execute("INSERT INTO extraction_runs (id, started_at, extractor_version, source_count, status) "
                       "VALUES (?, '2024-01-01 00:00:00.000', 'x', 0, 'running')",
                       {id});
        });
    };
    addRun("r1");
    EXPECT_TRUE(writer.copyLogBesideWriter());

    std::atomic<bool> inside{false}, release{false};
    std::thread reader([&] {
        store->read([&](Database& db) {
            db.fetchInt64("SELECT COUNT(*) FROM extraction_runs");
            inside = true;
            while (!release) std::this_thread::yield();
        });
    });
    while (!inside) std::this_thread::yield();
    // The store's own background work may take a turn between these too: each of ours adds one.
    const uint64_t turns = writer.writerTurns();
    addRun("r2");
    const uint64_t afterWrite = writer.writerTurns();
    writer.writeWithoutTransaction([](Database&) {});
    EXPECT_GT(afterWrite, turns);
    EXPECT_GT(writer.writerTurns(), afterWrite);
    const bool copiedUnderTheReader = writer.copyLogBesideWriter();
    release = true;
    reader.join();
    EXPECT_FALSE(copiedUnderTheReader) << "the reader still reads the file's older pages";
    EXPECT_TRUE(writer.copyLogBesideWriter());
}

}  // namespace
}  // namespace daxel
