// Two processes writing one memory, and a third reading it: captures, deletions and purges on
// both sides never damage the file nor lose a commit, and the search index ends equal to FTS5.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ChildProcess.hpp"
#include "DaxelCore/Support/VirtualScheduler.hpp"
#include "DaxelStore/Database/DatabasePool.hpp"
#include "DaxelStore/Records/SourceRows.hpp"
#include "DaxelStore/SQLiteMemoryStore.hpp"
#include "DaxelStore/Search/FullTextIndex.hpp"
#include "TempFolder.hpp"

namespace daxel {
namespace {

namespace fs = std::filesystem;

constexpr const char* kChildVariable = "DAXEL_TWO_WRITERS_CHILD";

SourceRecord capture(const std::string& id, const std::string& text) {
    SourceRecord r;
    r.id = TypedID<SourceRecord>(id);
    r.capturedAt = r.lastSeenAt = Date(100);
    r.app = AppIdentity{"com.example.notes", "Notes", std::nullopt};
    r.text = text;
    r.contentHash = "hash-" + id;
    return r;
}

/// A capture's text: its id as a word of its own, then a few hundred words, so that a round
/// writes some megabytes of log.
std::string textOf(const std::string& id, std::mt19937& random) {
    std::string text = "capture " + id;
    for (int words = 100 + static_cast<int>(random() % 500); words > 0; --words)
        text += " w" + std::to_string(random() % 20000);
    return text;
}

/// A writing process of the test below: for `millis` milliseconds it captures one at a time and
/// in batches of a large transaction, deletes captures of either process picked at random, and
/// purges now and then itself (its scheduler never moves, so no purge runs in the background).
/// Each capture and each deletion is reported on the pipe once it returned.
TEST(TwoWriters, DISABLED_WritingChild) {
    const char* setting = std::getenv(kChildVariable);
    if (!setting) GTEST_SKIP() << "run by TwoWriters.NeitherDamagesTheMemoryNorLosesACommit";
    std::istringstream in(setting);  // "fd seed millis prefix file"
    int fd = -1, millis = 0;
    unsigned seed = 0;
    std::string prefix, file;
    in >> fd >> seed >> millis >> prefix;
    std::getline(in >> std::ws, file);
    const auto say = [&](const std::string& line) {
        // One write of less than a pipe's buffer: the reader never sees half of it.
        const std::string whole = line + "\n";
        if (::write(fd, whole.data(), whole.size()) != static_cast<ssize_t>(whole.size())) ::_exit(2);
    };
    std::mt19937 random(seed);
    try {
        SQLiteMemoryStore store(StoreLocation::file(file), false, std::make_shared<FixedWallClock>(Date(1000)),
                                std::make_shared<VirtualScheduler>());
        say("ready");
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(millis);
        for (int n = 0; std::chrono::steady_clock::now() < until;) {
            for (int i = 0; i < 4; ++i, ++n) {
                const std::string id = prefix + std::to_string(n);
                store.insertSource(capture(id, textOf(id, random)));
                say("captured " + id);
            }
            if (random() % 4 == 0) {
                // A batch of many rows in one transaction, as an import writes them.
                std::vector<std::string> ids;
                store.write([&](Database& db) {
                    for (int i = 0; i < 150; ++i, ++n) {
                        ids.push_back(prefix + std::to_string(n));
                        SourceRows::insert(capture(ids.back(), textOf(ids.back(), random)), db);
                    }
                });
                for (size_t from = 0; from < ids.size(); from += 30) {
                    std::string line = "captured";
                    for (size_t i = from; i < std::min(ids.size(), from + 30); ++i) line += " " + ids[i];
                    say(line);
                }
            }
            const auto picked = store.databaseWriter().read([&](Database& db) {
                return db.fetchTexts("SELECT id FROM source_records ORDER BY random() LIMIT ?",
                                     {static_cast<int64_t>(3 + random() % 40)});
            });
            std::vector<TypedID<SourceRecord>> typed;
            std::string line = "deleted";
            for (const auto& id : picked) {
                typed.emplace_back(id);
                line += " " + id;
            }
            store.deleteSources(typed);
            say(line);
            if (random() % 3 == 0) store.checkpointAfterDeletion();
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s failed: %s\n", prefix.c_str(), e.what());
        ::_exit(3);
    }
    ::_exit(0);
}

/// Two writing processes and a reading thread of a read-only store (as the memory server
/// reads beside the application), several rounds on one file: after each, the file is whole,
/// every capture whose commit was reported is there unless a deletion reported removing it, no
/// deleted one is, and the search index holds what FTS5 holds.
/// DAXEL_TWO_WRITERS_ROUNDS and DAXEL_TWO_WRITERS_MILLIS set a longer run by hand.
TEST(TwoWriters, NeitherDamagesTheMemoryNorLosesACommit) {
    testing::TempFolder tmp;
    const fs::path file = tmp / "daxel.sqlite";
    const char* roundsSetting = std::getenv("DAXEL_TWO_WRITERS_ROUNDS");
    const char* millisSetting = std::getenv("DAXEL_TWO_WRITERS_MILLIS");
    const int rounds = roundsSetting ? std::atoi(roundsSetting) : 3;
    const int millis = millisSetting ? std::atoi(millisSetting) : 2500;
    auto clock = std::make_shared<FixedWallClock>(Date(1000));
    // Made once, so that the reader opens a migrated file.
    SQLiteMemoryStore(StoreLocation::file(file), false, clock, std::make_shared<VirtualScheduler>());
    std::set<std::string> captured, deleted;
    std::mt19937 random(515);
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        struct Child {
            pid_t pid = -1;
            FILE* lines = nullptr;
        };
        std::vector<Child> children;
        for (const char* name : {"a", "b"}) {
            int channel[2];
            ASSERT_EQ(::pipe(channel), 0);
            const std::string prefix = std::string(name) + std::to_string(round) + "-";
            const std::string setting = std::to_string(channel[1]) + " " + std::to_string(random()) + " " +
                                        std::to_string(millis) + " " + prefix + " " + file.string();
            const pid_t pid = testing::startTestChild("TwoWriters.DISABLED_WritingChild", kChildVariable, setting,
                                                      channel, tmp / "children");
            ASSERT_GE(pid, 0);
            children.push_back({pid, ::fdopen(channel[0], "r")});
        }
        // The reader, until both writers are done.
        std::atomic<bool> writing{true};
        std::atomic<int> reads{0};
        std::atomic<std::uintmax_t> longestLog{0};
        std::string readFailure;
        std::thread reader([&] {
            try {
                const auto reading = SQLiteMemoryStore::openReadOnly(file);
                for (int n = 0; writing; ++n) {
                    reading->searchText(TextSearchQuery{"capture w" + std::to_string(n % 20000),
                                                        SearchFilters::unfiltered(), 20});
                    reading->databaseWriter().read(
                        [](Database& db) { return db.fetchInt64("SELECT COUNT(*) FROM source_records"); });
                    ++reads;
                    std::error_code none;
                    if (const auto size = fs::file_size(file.string() + "-wal", none); !none && size > longestLog)
                        longestLog = size;
                }
            } catch (const std::exception& e) {
                readFailure = e.what();
            }
        });
        for (auto& child : children) {
            char buffer[4096];
            while (child.lines && std::fgets(buffer, sizeof buffer, child.lines)) {
                std::istringstream line(buffer);
                std::string word;
                line >> word;
                auto& into = word == "captured" ? captured : deleted;
                if (word == "captured" || word == "deleted")
                    for (std::string id; line >> id;) into.insert(id);
            }
            if (child.lines) std::fclose(child.lines);
        }
        for (auto& child : children) {
            int status = 0;
            ::waitpid(child.pid, &status, 0);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
                << "a writer failed (status " << status << "); its error is in the output above";
        }
        writing = false;
        reader.join();
        EXPECT_EQ(readFailure, "");
        EXPECT_GT(reads.load(), 0);

        Database check(file.string(), Database::OpenMode::readOnly, DatabaseConfiguration{});
        ASSERT_EQ(check.fetchText("PRAGMA integrity_check"), "ok");
        const auto stored = check.fetchTexts("SELECT id FROM source_records");
        const std::set<std::string> present(stored.begin(), stored.end());
        std::vector<std::string> lost, kept;
        for (const auto& id : captured)
            if (!deleted.count(id) && !present.count(id)) lost.push_back(id);
        for (const auto& id : deleted)
            if (present.count(id)) kept.push_back(id);
        EXPECT_TRUE(lost.empty()) << lost.size() << " committed captures are gone, the first " << lost.front();
        EXPECT_TRUE(kept.empty()) << kept.size() << " deleted captures are still there, the first " << kept.front();
        EXPECT_GT(captured.size(), deleted.size() / 2);
        // A run by hand says what each round did.
        if (roundsSetting)
            std::fprintf(stderr, "round %d: %zu captured, %zu deleted so far, %d reads, log's file at most %ju bytes, %s\n",
                         round, captured.size(), deleted.size(), reads.load(), longestLog.load(),
                         lost.empty() && kept.empty() ? "nothing lost" : "LOST OR KEPT");

        // The next store to open keeps the index; once it has taken in what both wrote, the index
        // holds what FTS5 holds.
        SQLiteMemoryStore keeper(StoreLocation::file(file), false, clock, std::make_shared<VirtualScheduler>());
        ASSERT_TRUE(keeper.fullTextIndex() && keeper.fullTextIndex()->kept());
        bool committed = false;
        for (int attempt = 0; attempt < 5 && !(committed = keeper.commitFullText()); ++attempt) {}
        ASSERT_TRUE(committed);
        EXPECT_EQ(keeper.write([&](Database& db) { return keeper.fullTextIndex()->agreementWithFTS5(db); }),
                  FullTextIndex::Agreement::agrees);
    }
}

}  // namespace
}  // namespace daxel
