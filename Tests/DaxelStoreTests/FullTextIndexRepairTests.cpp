// The Xapian index beside the store is an accelerator of FTS5: whatever state its folder is in,
// the store opens, searches answer as FTS5 does, a damaged shard is set aside and made again,
// and a deletion's purge is complete only when no deleted word is left in the index's files.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pwd.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sqlite3.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "DaxelCore/Support/Log.hpp"
#include "DaxelCore/Support/VirtualScheduler.hpp"
#include "DaxelStore/Database/StoreError.hpp"
#include "DaxelStore/Search/FullTextIndex.hpp"
#include "DaxelStore/Search/TextSearch.hpp"
#include "ChildProcess.hpp"
#include "DerivedRecordFixture.hpp"
#include "LogLines.hpp"
#include "Support/SanitizedBuild.hpp"

namespace daxel {
namespace {

namespace fs = std::filesystem;

using testing::LogLines;

std::string bytesOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

/// Whether any file under `folder` holds `word`.
bool anyFileHolds(const fs::path& folder, const std::string& word) {
    std::error_code none;
    if (!fs::is_directory(folder, none)) return false;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file() && bytesOf(entry.path()).find(word) != std::string::npos) return true;
    return false;
}

void overwriteWithNoise(const fs::path& file) {
    const auto size = fs::file_size(file);
    std::mt19937 noise(7);
    std::string bytes(size, '\0');
    for (char& b : bytes) b = static_cast<char>(noise());
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

class FullTextRepairTest : public testing::DerivedRecordTest {
protected:
    std::unique_ptr<SQLiteMemoryStore> open(const fs::path& file) {
        return std::make_unique<SQLiteMemoryStore>(StoreLocation::file(file), false, clock, scheduler);
    }
    /// The store's answer and FTS5's own, which must be the same.
    void expectAnswersAsFTS5(SQLiteMemoryStore& s, const std::string& text, size_t hits) {
        const TextSearchQuery query{text, SearchFilters::unfiltered(), 100};
        const auto answered = s.searchText(query);
        const auto fts5 = s.read([&](Database& db) { return TextSearch::search(query, db); });
        EXPECT_EQ(answered, fts5) << text;
        EXPECT_EQ(answered.size(), hits) << text;
    }
    static bool answersAsFTS5(SQLiteMemoryStore& s, const TextSearchQuery& query) {
        return s.searchText(query) == s.read([&](Database& db) { return TextSearch::search(query, db); });
    }
    void fill(int rows) {
        for (int i = 0; i < rows; ++i) addSource("r" + std::to_string(i), "sturdy words of row " + std::to_string(i));
        addSource("doomed", "sturdy words zqdoomedword");
        ASSERT_TRUE(store->commitFullText());
    }

    std::shared_ptr<VirtualScheduler> scheduler = std::make_shared<VirtualScheduler>();
};

TEST_F(FullTextRepairTest, NoDamageToTheIndexStopsTheStoreAndEveryShardItCannotTrustIsMadeAgain) {
    enum class Moment { open, search, apply, purge };
    enum class Outcome { madeAgain, off, leftToAnother };
    struct Case {
        const char* name;
        Moment moment;
        std::function<void(const fs::path& index)> damage;
        Outcome outcome;
        const char* logged;
    };
    const auto table = [](const char* name) {
        return [name](const fs::path& index) { return index / "sources" / "000000" / name; };
    };
    const auto postlist = table("postlist.glass");
    const auto termlist = table("termlist.glass");
    const auto resize = [](const fs::path& file, auto size) { fs::resize_file(file, size(fs::file_size(file))); };
    int stranger = -1;
    const Case cases[] = {
        {"random bytes", Moment::open, [&](const fs::path& i) { overwriteWithNoise(postlist(i)); }, Outcome::madeAgain,
         "was set aside"},
        {"truncated", Moment::open, [&](const fs::path& i) { resize(postlist(i), [](auto s) { return s - 1000; }); },
         Outcome::madeAgain, "was set aside"},
        {"emptied", Moment::open, [&](const fs::path& i) { resize(termlist(i), [](auto) { return 0; }); },
         Outcome::madeAgain, "was set aside"},
        {"deleted table", Moment::open, [&](const fs::path& i) { fs::remove(postlist(i)); }, Outcome::madeAgain,
         "was set aside"},
        {"shard is a file", Moment::open,
         [&](const fs::path& i) {
             fs::remove_all(i / "sources" / "000000");
             std::ofstream(i / "sources" / "000000") << "a file";
         },
         Outcome::madeAgain, "made again from 41 records"},
        {"folder is a file", Moment::open,
         [&](const fs::path& i) {
             fs::remove_all(i);
             std::ofstream(i) << "a file";
         },
         Outcome::off, "cannot be used this session"},
        {"kind folder is a file", Moment::open,
         [&](const fs::path& i) {
             fs::remove_all(i / "sources");
             std::ofstream(i / "sources") << "a file";
         },
         Outcome::off, "cannot be used this session"},
        {"lock held by another program", Moment::open,
         [&](const fs::path& i) {
             stranger = ::open((i / "writer.lock").c_str(), O_RDWR | O_CLOEXEC);
             ASSERT_EQ(::flock(stranger, LOCK_EX | LOCK_NB), 0);
         },
         Outcome::leftToAnother, "Another store keeps the search index"},
        {"random bytes", Moment::search, [&](const fs::path& i) { overwriteWithNoise(postlist(i)); },
         Outcome::madeAgain, "was set aside"},
        {"emptied", Moment::search, [&](const fs::path& i) { resize(termlist(i), [](auto) { return 0; }); },
         Outcome::madeAgain, "was set aside"},
        {"deleted shard", Moment::apply, [&](const fs::path& i) { fs::remove_all(i / "sources" / "000000"); },
         Outcome::madeAgain, "was set aside"},
        {"shard is a file", Moment::apply,
         [&](const fs::path& i) {
             fs::remove_all(i / "sources" / "000000");
             std::ofstream(i / "sources" / "000000") << "a file";
         },
         Outcome::madeAgain, "was set aside"},
        {"deleted table", Moment::purge, [&](const fs::path& i) { fs::remove(postlist(i)); }, Outcome::madeAgain,
         "was set aside"},
    };
    const char* moments[] = {"at open", "on search", "on apply", "on purge"};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + moments[static_cast<int>(c.moment)]);
        LogLines log;
        const fs::path file = tmp / ("case" + std::to_string(n++)) / "daxel.sqlite";
        fs::create_directories(file.parent_path());
        const fs::path index = FullTextIndex::folderBeside(file);
        store = open(file);
        fill(40);
        switch (c.moment) {
            case Moment::open:
                store.reset();
                c.damage(index);
                ASSERT_NO_THROW(store = open(file));
                break;
            case Moment::search:
                c.damage(index);
                expectAnswersAsFTS5(*store, "sturdy", 41);
                ASSERT_TRUE(store->checkFullTextIndex());
                break;
            case Moment::apply:
                c.damage(index);
                for (int i = 0; i < 3; ++i) addSource("more" + std::to_string(i), "sturdy more words");
                store->commitFullText();
                break;
            case Moment::purge: {
                store->deleteSources({TypedID<SourceRecord>("doomed")});
                c.damage(index);
                // The purge meets the damage: not complete until the shard is made again.
                bool purged = false;
                for (int attempt = 0; attempt < 4 && !purged; ++attempt) purged = store->checkpointAfterDeletion();
                EXPECT_TRUE(purged);
                break;
            }
        }
        const size_t rows = c.moment == Moment::apply ? 44 : c.moment == Moment::purge ? 40 : 41;
        expectAnswersAsFTS5(*store, "sturdy", rows);

        // Made again in the background (the worker's turns, driven here).
        for (int turn = 0; turn < 5 && !store->commitFullText(); ++turn) {
        }
        const int64_t before = TextSearch::kindsRankedFromIndex();
        expectAnswersAsFTS5(*store, "sturdy", rows);
        if (c.outcome == Outcome::madeAgain) {
            EXPECT_GT(TextSearch::kindsRankedFromIndex(), before);
            EXPECT_EQ(store->fullTextIndex()->shards(FullTextIndex::Kind::source).committedRowCount(),
                      static_cast<int64_t>(rows));
        } else if (c.outcome == Outcome::off) {
            EXPECT_EQ(TextSearch::kindsRankedFromIndex(), before);
        }
        EXPECT_EQ(store->fullTextIndexProblem().has_value(), c.outcome == Outcome::off);
        EXPECT_TRUE(log.contains(c.logged)) << log.all();

        // The deletion's purge is complete only once no file of the index holds its words.
        if (c.moment != Moment::purge) store->deleteSources({TypedID<SourceRecord>("doomed")});
        bool purged = false;
        for (int attempt = 0; attempt < 4 && !purged; ++attempt) purged = store->checkpointAfterDeletion();
        // Only the store that keeps the index can say its files hold no deleted word.
        EXPECT_EQ(purged, c.outcome != Outcome::leftToAnother);
        if (c.outcome == Outcome::leftToAnother) {
            EXPECT_TRUE(store->deletionCheckpointPending());
            EXPECT_EQ(log.count("the store that keeps the search index removes them"), 1u) << log.all();
        }
        if (c.outcome != Outcome::leftToAnother) {
            EXPECT_FALSE(anyFileHolds(index, "zqdoomedword"));
        }
        expectAnswersAsFTS5(*store, "zqdoomedword", 0);
        store.reset();
        if (stranger >= 0) ::close(stranger);
        stranger = -1;
    }
}

TEST_F(FullTextRepairTest, AnIndexThatCannotBeKeptListsAtMostATurnOfChangesAndIsMadeAgainOnceItCanBe) {
    fill(10);
    store.reset();
    const fs::path index = tmp / "daxel.sqlite-fulltext";
    fs::remove_all(index);
    std::ofstream(index) << "a file where the folder belongs";
    store = open(tmp / "daxel.sqlite");
    ASSERT_TRUE(store->fullTextIndexProblem());
    for (int i = 0; i < 3 * static_cast<int>(FullTextIndex::turnChanges); ++i)
        addSource("late" + std::to_string(i), "sturdy late words");
    EXPECT_LE(count("SELECT COUNT(*) FROM full_text_pending"), FullTextIndex::turnChanges + 2);

    store.reset();
    fs::remove(index);
    LogLines log;
    store = open(tmp / "daxel.sqlite");
    EXPECT_FALSE(store->fullTextIndexProblem());
    for (int turn = 0; turn < 20 && !store->commitFullText(); ++turn) {
    }
    const int64_t before = TextSearch::kindsRankedFromIndex();
    expectAnswersAsFTS5(*store, "sturdy", 100);
    EXPECT_GT(TextSearch::kindsRankedFromIndex(), before);
    EXPECT_EQ(store->fullTextIndex()->shards(FullTextIndex::Kind::source).committedRowCount(),
              11 + 3 * FullTextIndex::turnChanges);
    EXPECT_TRUE(log.contains("made again from")) << log.all();
}

/// Runs `body` in a child process as a user other than root when the tests run as root (root
/// writes where permissions forbid), with `owned` given to that user; the child's exit status
/// is `body`'s failures.
int asAnotherUser(const fs::path& owned, const std::function<int()>& body) {
    const passwd* nobody = ::getpwnam("nobody");
    if (::geteuid() == 0 && !nobody) return -1;
    if (::geteuid() == 0)
        for (const auto& entry : fs::recursive_directory_iterator(owned))
            if (::lchown(entry.path().c_str(), nobody->pw_uid, nobody->pw_gid) != 0) return -1;
    if (::geteuid() == 0 && ::chown(owned.c_str(), nobody->pw_uid, nobody->pw_gid) != 0) return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        if (::geteuid() == 0 && (::setgid(nobody->pw_gid) != 0 || ::setuid(nobody->pw_uid) != 0)) ::_exit(100);
        ::_exit(body());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 200;
}

/// Says each failed check on standard error and counts it.
using Check = std::function<void(bool ok, const std::string& what)>;

/// Runs `body` in a child process with a mount table of its own, so that the mounts it makes
/// (a small disk, a read-only folder) are seen by no other process. `body` answers false when it
/// could not make them. The child's status: its failed checks (an exception counts as one), 77
/// when it could not make its mounts.
int withMountsOfItsOwn(const std::function<bool(const Check& check)>& body) {
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    const pid_t child = ::fork();
    if (child == 0) {
        // A user other than root mounts in a user namespace of its own, as root there.
        const auto mapped = [](const char* file, const std::string& line) {
            std::ofstream out(file);
            return static_cast<bool>(out << line << std::flush);
        };
        if (uid != 0 && (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0 || !mapped("/proc/self/setgroups", "deny") ||
                         !mapped("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
                         !mapped("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1")))
            ::_exit(77);
        if ((uid == 0 && ::unshare(CLONE_NEWNS) != 0) || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            ::_exit(77);
        int failures = 0;
        const Check check = [&](bool ok, const std::string& what) {
            if (ok) return;
            std::fprintf(stderr, "failed: %s\n", what.c_str());
            ++failures;
        };
        try {
            if (!body(check)) ::_exit(77);
        } catch (const std::exception& e) {
            check(false, e.what());
        }
        ::_exit(failures);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 200;
}

TEST_F(FullTextRepairTest, AnIndexFolderTheUserCannotWriteMeansNoIndexThisSessionAndTheStoreOpens) {
    fill(10);
    store.reset();
    const fs::path index = tmp / "daxel.sqlite-fulltext";
    const int failures = asAnotherUser(tmp.path(), [&]() -> int {
        // Only the index's folder and what is in it are out of the user's reach.
        for (const auto& entry : fs::recursive_directory_iterator(index))
            fs::permissions(entry.path(), fs::perms::owner_read | (entry.is_directory() ? fs::perms::owner_exec : fs::perms::none));
        fs::permissions(index, fs::perms::owner_read | fs::perms::owner_exec);
        int failed = 0;
        try {
            LogLines log;
            store = open(tmp / "daxel.sqlite");
            if (!store->fullTextIndexProblem()) failed |= 1;
            addSource("new", "sturdy new words");
            if (store->searchText(TextSearchQuery{"sturdy", SearchFilters::unfiltered(), 100}).size() != 12) failed |= 2;
            if (!log.contains("cannot be used this session")) failed |= 4;
            // The folder keeps the shards of the last session, words of the deleted row with them.
            store->deleteSources({TypedID<SourceRecord>("doomed")});
            if (store->checkpointAfterDeletion() || !store->deletionCheckpointPending()) failed |= 16;
            if (!log.contains("stay in the search index's files")) failed |= 32;
        } catch (...) {
            failed |= 8;
        }
        return failed;
    });
    if (failures < 0) GTEST_SKIP() << "no other user to run as";
    EXPECT_EQ(failures, 0);
}

TEST_F(FullTextRepairTest, AShardTheUserCannotReadIsSetAsideAndMadeAgain) {
    fill(10);
    store.reset();
    const fs::path index = tmp / "daxel.sqlite-fulltext";
    const int failures = asAnotherUser(tmp.path(), [&]() -> int {
        fs::permissions(index / "sources" / "000000" / "postlist.glass", fs::perms::none);
        int failed = 0;
        try {
            LogLines log;
            store = open(tmp / "daxel.sqlite");
            if (store->fullTextIndexProblem()) failed |= 1;
            if (!log.contains("was set aside")) failed |= 4;
            for (int turn = 0; turn < 5 && !store->commitFullText(); ++turn) {
            }
            const int64_t before = TextSearch::kindsRankedFromIndex();
            if (store->searchText(TextSearchQuery{"sturdy", SearchFilters::unfiltered(), 100}).size() != 11) failed |= 2;
            if (TextSearch::kindsRankedFromIndex() == before) failed |= 16;
            store->deleteSources({TypedID<SourceRecord>("doomed")});
            if (!store->checkpointAfterDeletion()) failed |= 32;
            if (anyFileHolds(index, "zqdoomedword")) failed |= 64;
        } catch (...) {
            failed |= 8;
        }
        return failed;
    });
    if (failures < 0) GTEST_SKIP() << "no other user to run as";
    EXPECT_EQ(failures, 0);
}

TEST_F(FullTextRepairTest, AReadOnlyStoreIdleInAnotherProcessKeepsNoPurgedShardOpen) {
    fill(30);
    // The reader is a process of its own, as the memory server is: it shares no open file with
    // the writer.
    store.reset();
    int ready[2], done[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(done), 0);
    const pid_t reader = ::fork();
    if (reader == 0) {
        ::close(ready[0]);
        ::close(done[1]);
        int status = 0;
        try {
            auto readOnly = SQLiteMemoryStore::openReadOnly(tmp / "daxel.sqlite");
            if (readOnly->searchText(TextSearchQuery{"zqdoomedword", SearchFilters::unfiltered(), 10}).size() != 1)
                status = 1;
            char byte = 'r';
            if (::write(ready[1], &byte, 1) != 1) status = 2;
            // Idle until the writer has purged and looked at this process's open files.
            if (::read(done[0], &byte, 1) < 0) status = 3;
        } catch (...) {
            status = 4;
        }
        ::_exit(status);
    }
    ::close(ready[1]);
    ::close(done[0]);
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    store = open(tmp / "daxel.sqlite");

    store->deleteSources({TypedID<SourceRecord>("doomed")});
    ASSERT_TRUE(store->checkpointAfterDeletion());
    // Within 2 s no file the reader holds open is a removed one of the index.
    std::vector<std::string> removedButOpen;
    for (const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);;) {
        removedButOpen.clear();
        for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(reader) + "/fd")) {
            std::error_code gone;
            const std::string target = fs::read_symlink(fd.path(), gone).string();
            if (target.find("-fulltext") != std::string::npos && target.ends_with(" (deleted)")) removedButOpen.push_back(target);
        }
        if (removedButOpen.empty() || std::chrono::steady_clock::now() > deadline) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_EQ(removedButOpen, std::vector<std::string>{});
    ::close(done[1]);
    ::close(ready[0]);
    int status = 0;
    ::waitpid(reader, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

/// The times a file in `watched` (or the file itself) was opened, read from an inotify handle.
struct OpenCount {
    explicit OpenCount(const fs::path& watched) : fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        if (fd >= 0) ::inotify_add_watch(fd, watched.c_str(), IN_OPEN);
    }
    ~OpenCount() {
        if (fd >= 0) ::close(fd);
    }
    int64_t now() {
        alignas(inotify_event) char buffer[4096];
        for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
            for (ssize_t at = 0; at < n; at += static_cast<ssize_t>(sizeof(inotify_event) + reinterpret_cast<inotify_event*>(buffer + at)->len))
                if (reinterpret_cast<inotify_event*>(buffer + at)->mask & IN_OPEN) ++opens;
        return opens;
    }
    int fd;
    int64_t opens = 0;
};

const char* const kWriterVariable = "DAXEL_TEST_REPAIRING_WRITER";

// The writer the test below starts as a process of its own: it opens the memory named by the
// variable, which finds and sets aside what is damaged in the index and makes it again.
TEST_F(FullTextRepairTest, DISABLED_AWriterOfItsOwnMakesTheIndexAgain) {
    const char* file = std::getenv(kWriterVariable);
    ASSERT_NE(file, nullptr);
    store.reset();
    store = open(file);
    bool done = false;
    for (int turn = 0; turn < 20 && !done; ++turn) done = store->commitFullText();
    ASSERT_TRUE(done);
    ASSERT_TRUE(store->checkFullTextIndex());
    done = false;
    for (int turn = 0; turn < 20 && !done; ++turn) done = store->commitFullText();
    ASSERT_TRUE(done);
}

// A reader that meets a shard damaged after the writer closed (the memory server) tries it in
// one search only: the next ones answer from FTS5 without opening it, until a writer has made
// the index again, whose shards it then asks.
TEST_F(FullTextRepairTest, AReaderTriesADamagedShardOnceAndAsksTheIndexAgainOnceAWriterMadeItAgain) {
    const auto shard = [](const fs::path& index) { return index / "sources" / "000000"; };
    struct Case {
        const char* name;
        std::function<void(const fs::path& shard)> damage;
        bool listed = true;  // a file where a shard was is no shard of the index
    } cases[] = {
        {"random bytes over the postings", [](const fs::path& s) { overwriteWithNoise(s / "postlist.glass"); }},
        {"postings cut short", [](const fs::path& s) { fs::resize_file(s / "postlist.glass", fs::file_size(s / "postlist.glass") / 2); }},
        {"postings removed", [](const fs::path& s) { fs::remove(s / "postlist.glass"); }},
        {"version file of noise", [](const fs::path& s) { overwriteWithNoise(s / "iamglass"); }},
        {"shard is a file", [](const fs::path& s) {
             fs::remove_all(s);
             std::ofstream(s) << "a file";
         }, false},
    };
    const char* questions[] = {"sturdy", "sturdy wor", "zqdoomedword", "words row"};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = tmp / ("case" + std::to_string(n++)) / "daxel.sqlite";
        fs::create_directories(file.parent_path());
        store = open(file);
        fill(40);
        store.reset();
        c.damage(shard(FullTextIndex::folderBeside(file)));

        const auto reader = SQLiteMemoryStore::openReadOnly(file);
        OpenCount opened(shard(FullTextIndex::folderBeside(file)));
        ASSERT_GE(opened.fd, 0);
        const int64_t ranked = TextSearch::kindsRankedFromIndex();
        expectAnswersAsFTS5(*reader, questions[0], 41);
        const int64_t tried = opened.now();
        EXPECT_EQ(tried > 0, c.listed);
        for (int search = 1; search < 8; ++search) {
            const TextSearchQuery query{questions[search % 4], SearchFilters::unfiltered(), 100};
            EXPECT_EQ(reader->searchText(query), reader->read([&](Database& db) { return TextSearch::search(query, db); }));
        }
        EXPECT_EQ(opened.now(), tried) << "the damaged shard was opened again";
        EXPECT_EQ(TextSearch::kindsRankedFromIndex(), ranked);

        // A writer in a process of its own makes the index again; the reader's next search asks it.
        int channel[2];
        ASSERT_EQ(::pipe(channel), 0);
        const pid_t writer = testing::startTestChild("FullTextRepairTest.DISABLED_AWriterOfItsOwnMakesTheIndexAgain",
                                                     kWriterVariable, file.string(), channel, tmp / "children");
        ASSERT_GE(writer, 0);
        ::close(channel[0]);
        int status = 0;
        ::waitpid(writer, &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        for (const char* question : questions) {
            const int64_t before = TextSearch::kindsRankedFromIndex();
            const TextSearchQuery query{question, SearchFilters::unfiltered(), 100};
            EXPECT_EQ(reader->searchText(query), reader->read([&](Database& db) { return TextSearch::search(query, db); }))
                << question;
            EXPECT_GT(TextSearch::kindsRankedFromIndex(), before) << question;
        }
    }
}

TEST_F(FullTextRepairTest, AQuestionWhoseLastWordBeginsAWordTooLongForTheIndexIsAnsweredAsFTS5Answers) {
    const auto repeat = [](const std::string& piece, int times) {
        std::string out;
        for (int i = 0; i < times; ++i) out += piece;
        return out;
    };
    // Runs with no break: CJK of 80-100 characters, hex of 300, Cyrillic of 125 letters.
    std::string hex;
    for (int i = 0; i < 300; ++i) hex += "0123456789abcdef"[(i * 7) % 16];
    const std::vector<std::string> longWords = {
        repeat("東京都", 27),          // 81 characters
        repeat("漢字", 50),            // 100
        repeat("日本語の", 20),        // 80
        hex,
        repeat("москва", 20) + "пески",  // 125 letters
    };
    int i = 0;
    for (const auto& word : longWords) {
        addSource("long" + std::to_string(i), "sturdy " + word + " tail");
        addSource("short" + std::to_string(i), "sturdy " + word.substr(0, 12) + " tail");  // a short word they begin with
        ++i;
    }
    for (int k = 0; k < 20; ++k) addSource("other" + std::to_string(k), "sturdy other words " + std::to_string(k));
    ASSERT_TRUE(store->commitFullText());
    for (const auto& word : longWords) {
        // The word's first characters, and the whole word (which the question cuts to 64).
        for (const std::string& question : {word.substr(0, 9), word, "sturdy " + word.substr(0, 9), "sturdy " + word}) {
            const TextSearchQuery query{question, SearchFilters::unfiltered(), 10};
            const auto answered = store->searchText(query);
            const auto fts5 = store->read([&](Database& db) { return TextSearch::search(query, db); });
            EXPECT_EQ(answered, fts5) << question;
            EXPECT_FALSE(answered.empty()) << question;
        }
    }
    // A last word of a few characters is one of the index's prefix terms, which count the long
    // words they begin too: answered from the index, as FTS5 answers it.
    for (const auto& word : longWords) {
        size_t cut = 0;
        for (int characters = 0; characters < 3; ++characters)
            do ++cut;
            while (cut < word.size() && (static_cast<unsigned char>(word[cut]) & 0xC0) == 0x80);
        const int64_t ranked = TextSearch::kindsRankedFromIndex();
        expectAnswersAsFTS5(*store, word.substr(0, cut), 2);
        EXPECT_GT(TextSearch::kindsRankedFromIndex(), ranked) << word.substr(0, cut);
    }
    // A question no long word begins with is still answered from the index.
    const int64_t before = TextSearch::kindsRankedFromIndex();
    expectAnswersAsFTS5(*store, "sturdy oth", 30);  // the other rows, then the rest with "sturdy"
    EXPECT_GT(TextSearch::kindsRankedFromIndex(), before);
}

TEST_F(FullTextRepairTest, WhenOnlyTheIndexsDiskIsFullCapturesGoOnThePurgeStaysOwedAndAllCatchesUpOnceThereIsRoom) {
    store.reset();
    const fs::path index = tmp / "daxel.sqlite-fulltext";
    fs::create_directories(index);
    const int status = withMountsOfItsOwn([&](const Check& check) {
        // A small file system of its own for the index.
        if (::mount("tmpfs", index.c_str(), "tmpfs", 0, "size=1m,mode=0700") != 0) return false;
        std::ofstream(index / "filler") << std::string(900 * 1024, 'f');
        LogLines log;
        store = open(tmp / "daxel.sqlite");
        addSource("doomed", "sturdy words zqdoomedword");
        std::mt19937 noise(3);
        const auto words = [&] {
            std::string text = "sturdy";
            for (int w = 0; w < 60; ++w) {
                text += ' ';
                for (int c = 0; c < 6; ++c) text += static_cast<char>('a' + noise() % 26);
            }
            return text;
        };
        int rows = 1;
        for (; rows < 3000 && !store->fullTextIndex()->failing(); ++rows) {
            addSource("r" + std::to_string(rows), words());
            if (rows % 10 == 0) store->commitFullText();
        }
        check(store->fullTextIndex()->failing(), "the index's disk never filled");
        check(log.contains("is full"), "no log line of the full disk:\n" + log.all());

        // Captures go on, and now and then the index is tried again, each time failing again
        // with what waits: memory does not grow with the attempts.
        for (int i = 0; i < 20; ++i, ++rows) addSource("r" + std::to_string(rows), words());
        const auto attempts = [&](int n) {
            for (int i = 0; i < n; ++i) {
                scheduler->advance(FullTextIndex::diskFullRetry);
                store->commitFullText();
            }
        };
        attempts(10);
        const size_t before = test::allocatedBytes();
        attempts(100);
        const size_t after = test::allocatedBytes();
        std::fprintf(stderr, "allocated over 100 attempts on a full disk: %zu -> %zu bytes\n", before, after);
        check(after < before + 1024 * 1024, "memory grew with the attempts on a full disk");
        const TextSearchQuery query{"sturdy", SearchFilters::unfiltered(), 5};
        check(answersAsFTS5(*store, query), "searches differ from FTS5's");

        store->deleteSources({TypedID<SourceRecord>("doomed")});
        check(!store->checkpointAfterDeletion(), "the purge was complete on a full disk");
        check(store->deletionCheckpointPending(), "the purge is not owed");

        // Room again: the index takes in what waited, and the purge completes.
        fs::remove(index / "filler");
        scheduler->advance(FullTextIndex::diskFullRetry);
        bool caughtUp = false;
        for (int turn = 0; turn < 50 && !caughtUp; ++turn) caughtUp = store->commitFullText();
        check(caughtUp, "the index did not catch up:\n" + log.all());
        check(log.contains("takes in changes again") || log.contains("made again from"),
              "no log line of the index taking changes again:\n" + log.all());
        bool purged = false;
        for (int attempt = 0; attempt < 4 && !purged; ++attempt) purged = store->checkpointAfterDeletion();
        check(purged, "the purge did not complete");
        check(!anyFileHolds(index, "zqdoomedword"), "a deleted word is in the index's files");
        const int64_t ranked = TextSearch::kindsRankedFromIndex();
        check(answersAsFTS5(*store, query), "searches differ from FTS5's after");
        check(TextSearch::kindsRankedFromIndex() > ranked, "the index does not answer again");
        store.reset();
        return true;
    });
    if (status == 77) GTEST_SKIP() << "no file system of its own can be mounted here";
    EXPECT_EQ(status, 0);
}

// A memory whose disk has no room left cannot be opened, and says where the disk is full; the
// same folder with room opens.
TEST_F(FullTextRepairTest, AMemoryOnAFullDiskSaysWhichDiskIsFull) {
    store.reset();
    const fs::path folder = tmp / "small disk";
    fs::create_directories(folder);
    const int status = withMountsOfItsOwn([&](const Check& check) {
        if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=1m,mode=0700") != 0) return false;
        struct Case {
            const char* name;
            bool full;
        };
        for (const Case c : {Case{"with room", false}, Case{"full", true}}) {
            const fs::path data = folder / c.name;
            fs::create_directories(data);
            if (c.full) {
                // Every block of the file system taken.
                std::ofstream filler(folder / "filler", std::ios::binary);
                const std::string block(4096, 'f');
                while (filler.write(block.data(), static_cast<std::streamsize>(block.size()))) {
                }
            }
            std::string message;
            try {
                SQLiteMemoryStore opened(StoreLocation::file(data / "daxel.sqlite"), false, clock, scheduler);
            } catch (const DaxelError& e) {
                message = e.what();
            }
            const std::string said = "The disk holding " + data.string() + " is full, so the memory cannot be opened.";
            check(c.full ? message.find(said) != std::string::npos : message.empty(),
                  std::string(c.name) + ": " + (message.empty() ? "opened" : message));
        }
        return true;
    });
    if (status == 77) GTEST_SKIP() << "no file system of its own can be mounted here";
    EXPECT_EQ(status, 0);
}

// What a failed write says of the room on the disk: a disk is named only where SQLite (or the
// system beneath it) says it had no room, or where an input or output error met a full one;
// never for a short read or another error. The disk named is the fuller of the database's and
// SQLite's temporary folder, the database's own when neither is full now.
TEST_F(FullTextRepairTest, AFailedWriteNamesTheFullDiskAndNoOtherError) {
    const fs::path roomy = tmp / "roomy";
    fs::create_directories(roomy);
    struct Case {
        const char* name;
        std::function<void()> fail;
        bool named;
    } cases[] = {
        {"SQLite's full disk", [] { throw SQLiteError(SQLITE_FULL, "database or disk is full"); }, true},
        {"no space beneath an I/O error", [] { throw SQLiteError(SQLITE_IOERR_WRITE, "disk I/O error", "", ENOSPC); }, true},
        {"quota beneath an I/O error", [] { throw SQLiteError(SQLITE_IOERR_FSYNC, "disk I/O error", "", EDQUOT); }, true},
        {"a full disk mapped to a store error", [] { throw mapStoreError(std::make_exception_ptr(SQLiteError(SQLITE_FULL, ""))); }, true},
        {"a file system's full disk", [] { throw fs::filesystem_error("write", std::make_error_code(std::errc::no_space_on_device)); }, true},
        {"a short read", [] { throw SQLiteError(SQLITE_IOERR_SHORT_READ, "disk I/O error"); }, false},
        {"a short read mapped to a store error", [] { throw mapStoreError(std::make_exception_ptr(SQLiteError(SQLITE_IOERR_SHORT_READ, ""))); }, false},
        {"an I/O error on a roomy disk", [] { throw SQLiteError(SQLITE_IOERR_WRITE, "disk I/O error", "", EIO); }, false},
        {"a busy database", [] { throw DaxelError::storage("database is locked"); }, false},
        {"a damaged database", [] { throw SQLiteError(SQLITE_CORRUPT, "database disk image is malformed"); }, false},
    };
    for (const Case& c : cases) {
        std::optional<fs::path> named;
        try {
            c.fail();
        } catch (const std::exception& e) {
            named = fullDiskFolder(e, roomy);
        }
        EXPECT_EQ(named, c.named ? std::optional<fs::path>(roomy) : std::nullopt) << c.name;
    }

    // On disks of their own: an I/O error on the full one names it, and so does a full disk
    // SQLite met in its temporary folder while the database's own has room.
    const fs::path small = tmp / "small disk";
    const fs::path roomyToo = tmp / "roomy too";
    fs::create_directories(small);
    fs::create_directories(roomyToo);
    const int status = withMountsOfItsOwn([&](const Check& check) {
        for (const fs::path& folder : {small, roomyToo})
            if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, folder == small ? "size=1m,mode=0700" : "size=64m,mode=0700") != 0)
                return false;
        std::ofstream filler(small / "filler", std::ios::binary);
        const std::string block(4096, 'f');
        while (filler.write(block.data(), static_cast<std::streamsize>(block.size()))) {
        }
        const auto said = [&](const std::exception& e, const fs::path& folder) { return fullDiskFolder(e, folder); };
        check(said(SQLiteError(SQLITE_IOERR_WRITE, "disk I/O error"), small) == small, "the full disk's I/O error");
        check(!said(SQLiteError(SQLITE_IOERR_SHORT_READ, "disk I/O error"), small), "a short read on the full disk");
        ::setenv("SQLITE_TMPDIR", small.c_str(), 1);
        check(said(SQLiteError(SQLITE_FULL, "database or disk is full"), roomyToo) == small,
              "the temporary folder's full disk");
        return true;
    });
    if (status == 77) GTEST_SKIP() << "no file system of its own can be mounted here";
    EXPECT_EQ(status, 0);
}

// A purge owed on a memory whose disk has no room left says once that it could not be done,
// naming that disk, however often it is tried; once there is room it is done.
TEST_F(FullTextRepairTest, APurgeOnAFullDiskNamesTheDiskOnce) {
    store.reset();
    const fs::path folder = tmp / "small disk";
    fs::create_directories(folder);
    const int status = withMountsOfItsOwn([&](const Check& check) {
        if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=16m,mode=0700") != 0) return false;
        const fs::path data = folder / "data";
        fs::create_directories(data);
        {
            LogLines log;
            auto full = open(data / "daxel.sqlite");
            for (int n = 0; n < 60; ++n) {
                SourceRecord r;
                r.id = TypedID<SourceRecord>("s" + std::to_string(n));
                r.capturedAt = r.lastSeenAt = Date(100);
                r.text = "A capture about zqfullword number " + std::to_string(n) + " " + std::string(2000, 'x');
                r.contentHash = "hash-" + r.id.rawValue;
                full->insertSource(r);
            }
            std::vector<TypedID<SourceRecord>> doomed;
            for (int n = 0; n < 60; n += 2) doomed.emplace_back("s" + std::to_string(n));
            full->deleteSources(doomed);
            std::ofstream filler(folder / "filler", std::ios::binary);
            const std::string block(4096, 'f');
            while (filler.write(block.data(), static_cast<std::streamsize>(block.size()))) {
            }
            filler.close();
            for (int attempt = 0; attempt < 3; ++attempt) check(!full->checkpointAfterDeletion(), "a purge on the full disk");
            const std::string said = "; the disk holding " + data.string() + " is full, free some space on it.";
            check(log.count("could not yet be removed from the memory's files") == 1, "said once: " + log.all());
            check(log.count(said) == 1, "the disk named: " + log.all());
            fs::remove(folder / "filler");
            bool purged = false;
            for (int attempt = 0; attempt < 3 && !(purged = full->checkpointAfterDeletion()); ++attempt) {}
            check(purged, "the purge once there is room: " + log.all());
            check(!anyFileHolds(data, "zqfullword number 0 "), "a deleted capture is in the memory's files");
        }
        return true;
    });
    if (status == 77) GTEST_SKIP() << "no file system of its own can be mounted here";
    EXPECT_EQ(status, 0);
}

/// Takes every block left on the file system that holds `folder`.
void fillTheDisk(const fs::path& folder) {
    std::ofstream filler(folder / "filler", std::ios::binary);
    const std::string block(4096, 'f');
    while (filler.write(block.data(), static_cast<std::streamsize>(block.size())) && filler.flush()) {
    }
}

// Each line of the index that names its disk says so once, with what failed, wherever Xapian
// or the system says the disk is full: the index's folder that cannot be made, a rebuild, a
// purge's rewrite of a shard. Other failures in the same places name no disk.
TEST_F(FullTextRepairTest, EachLineOfTheIndexThatNamesItsDiskSaysItOnceWithItsCauseAndOnlyForAFullDisk) {
    enum class Moment { open, rebuild, purge };
    struct Case {
        const char* name;
        Moment moment;
        const char* options;  // of the index's own small disk; none: the index on the roomy one
        std::function<bool(const fs::path& index)> fail;  // after the index was made; false: could not
        const char* said;     // the line, once
        const char* cause;    // in the same line
        bool namesDisk;
    };
    const auto readOnly = [](const fs::path& folder) {
        return ::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
               ::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
    };
    const auto none = [](const fs::path&) { return true; };
    const Case cases[] = {
        {"no room for the index's files", Moment::open, "nr_inodes=1,mode=0700", none,
         "is full, so the index cannot be used this session", "No space left on device", true},
        {"a file where the index's folder is", Moment::open, nullptr,
         [](const fs::path& i) {
             fs::remove_all(i);
             std::ofstream(i) << "a file";
             return true;
         },
         "cannot be used this session", "its folder could not be made", false},
        {"no room for a rebuild", Moment::rebuild, "size=8m,mode=0700", none, "The disk that holds the search index",
         "is full", true},
        {"no room for a purge's copy", Moment::purge, "size=4m,mode=0700",
         [](const fs::path& i) {
             fillTheDisk(i);
             return true;
         },
         "waits until the disk that holds the index", "No space left on device", true},
        {"a purge's copy refused by a read-only folder", Moment::purge, nullptr,
         [&](const fs::path& i) { return readOnly(i / "sources"); }, "waits and is tried again", "Read-only file system",
         false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store.reset();
        const fs::path file = tmp / ("case" + std::to_string(n++)) / "daxel.sqlite";
        const fs::path index = FullTextIndex::folderBeside(file);
        fs::create_directories(index);
        const int status = withMountsOfItsOwn([&](const Check& check) {
            if (c.options && ::mount("tmpfs", index.c_str(), "tmpfs", 0, c.options) != 0) return false;
            if (c.moment == Moment::rebuild) {
                // Rows of many words each, whose shard goes while the memory is closed and
                // leaves the disk full.
                store = open(file);
                for (int row = 0; row < 60; ++row) {
                    std::string text = "sturdy";
                    for (int w = 0; w < 400; ++w) text += " w" + std::to_string(row) + "x" + std::to_string(w);
                    addSource("r" + std::to_string(row), text);
                }
                check(store->commitFullText(), "the rows did not reach the index");
                store.reset();
                fs::remove_all(index / "sources" / "000000");
                fillTheDisk(index);
            }
            LogLines log;
            if (c.moment == Moment::open && !c.fail(index)) return false;
            store = open(file);
            if (c.moment == Moment::rebuild)
                for (int turn = 0; turn < 10; ++turn) {
                    scheduler->advance(std::chrono::seconds(1));
                    store->commitFullText();
                }
            if (c.moment == Moment::purge) {
                fill(20);
                store->deleteSources({TypedID<SourceRecord>("doomed")});
                check(store->commitFullText(), "the deletion did not reach the index");
                if (!c.fail(index)) return false;
                for (int attempt = 0; attempt < 3; ++attempt)
                    check(!store->checkpointAfterDeletion(), "the purge was complete");
            }
            size_t lines = 0;
            std::string line;
            for (std::istringstream all(log.all()); std::getline(all, line);) {
                if (line.find(c.said) != std::string::npos) {
                    ++lines;
                    check(line.find(c.cause) != std::string::npos, "no cause: " + line);
                }
                if (!c.namesDisk && line.rfind("search-index", 0) == 0)
                    check(line.find("disk") == std::string::npos, "a disk named: " + line);
            }
            check(lines == 1, std::to_string(lines) + " times: " + c.said + "\n" + log.all());
            // With room again (or the folder writable again), what waited is done.
            if (c.moment == Moment::rebuild) {
                fs::remove(index / "filler");
                scheduler->advance(FullTextIndex::diskFullRetry);
                bool caughtUp = false;
                for (int turn = 0; turn < 20 && !caughtUp; ++turn) caughtUp = store->commitFullText();
                check(caughtUp && store->fullTextIndex()->shards(FullTextIndex::Kind::source).committedRowCount() == 60,
                      "the index was not made once there was room:\n" + log.all());
            }
            if (c.moment == Moment::purge) {
                if (c.namesDisk) fs::remove(index / "filler");
                else check(::umount((index / "sources").c_str()) == 0, "the folder could not be made writable again");
                bool purged = false;
                for (int attempt = 0; attempt < 3 && !purged; ++attempt) purged = store->checkpointAfterDeletion();
                check(purged, "the purge was not done once it could be:\n" + log.all());
                check(!anyFileHolds(index, "zqdoomedword"), "a deleted word is in the index's files");
            }
            const TextSearchQuery query{"sturdy", SearchFilters::unfiltered(), 100};
            check(answersAsFTS5(*store, query), "searches differ from FTS5's");
            store.reset();
            return true;
        });
        if (status == 77) GTEST_SKIP() << "no mount of its own can be made here";
        EXPECT_EQ(status, 0);
    }
}

// Whatever keeps the index from being written, captures and deletions go on: each deletion's
// purge empties the log and leaves no deleted word in the database's files, while the index's
// part of it waits, said once, and is done once the index can be written again.
TEST_F(FullTextRepairTest, AnIndexThatCannotBeWrittenHoldsNeitherTheLogNorTheDeletedWordsInIt) {
    enum class Damage { readOnlyFolder, fullDisk };
    struct Case {
        const char* name;
        Damage damage;
        const char* owedLine;  // what says the index's part waits
    } cases[] = {
        {"index folder read-only", Damage::readOnlyFolder, "stay in the search index's files"},
        {"index disk full", Damage::fullDisk, "is full"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = tmp / ("case" + std::to_string(n++)) / "daxel.sqlite";
        const fs::path index = FullTextIndex::folderBeside(file);
        fs::create_directories(index);
        store.reset();
        if (c.damage == Damage::readOnlyFolder) {
            // An index of an earlier session, which holds the words of the captures deleted below.
            store = open(file);
            fill(10);
            store.reset();
        }
        const int status = withMountsOfItsOwn([&](const Check& check) {
            const auto readOnly = [&](bool on) {
                return ::mount(nullptr, index.c_str(), nullptr, MS_REMOUNT | MS_BIND | (on ? MS_RDONLY : 0), nullptr) == 0;
            };
            if (c.damage == Damage::readOnlyFolder &&
                (::mount(index.c_str(), index.c_str(), nullptr, MS_BIND, nullptr) != 0 || !readOnly(true)))
                return false;
            if (c.damage == Damage::fullDisk && ::mount("tmpfs", index.c_str(), "tmpfs", 0, "size=1m,mode=0700") != 0)
                return false;
            LogLines log;
            store = open(file);
            if (c.damage == Damage::fullDisk) {
                fill(10);
                // Everything the index's disk has left goes to a file of its own.
                std::ofstream filler(index / "filler", std::ios::binary);
                const std::string block(4096, 'f');
                while (filler.write(block.data(), block.size()) && filler.flush()) {
                }
            }
            const fs::path logFile = file.string() + "-wal";
            std::vector<std::string> deletedWords;
            const auto bytesOfStore = [&] { return bytesOf(file) + bytesOf(logFile); };
            for (int round = 0; round < 12; ++round) {
                std::vector<TypedID<SourceRecord>> doomed;
                for (int k = 0; k < 4; ++k) {
                    const std::string word = "zqgone" + std::to_string(round) + "x" + std::to_string(k);
                    const std::string id = "gone" + std::to_string(round) + "-" + std::to_string(k);
                    std::string text = "sturdy " + word;
                    for (int w = 0; w < 300; ++w) text += " filler" + std::to_string((round * 7 + w) % 50);
                    addSource(id, text);
                    addSource("kept" + std::to_string(round) + "-" + std::to_string(k), "sturdy kept words");
                    doomed.emplace_back(id);
                    deletedWords.push_back(word);
                }
                if (round == 0) {
                    doomed.emplace_back("doomed");
                    deletedWords.push_back("zqdoomedword");
                }
                store->commitFullText();
                store->deleteSources(doomed);
                check(!store->checkpointAfterDeletion(), "the purge was complete while the index could not be written");
                check(store->deletionCheckpointPending(), "the index's part is not owed");
                // The log was emptied by the purge and the captures since start it anew.
                std::error_code absent;
                const auto logSize = fs::file_size(logFile, absent);
                check(absent || logSize < (std::uintmax_t{1} << 20),
                      "the log holds " + std::to_string(logSize) + " bytes after round " + std::to_string(round));
                const std::string bytes = bytesOfStore();
                for (const auto& word : deletedWords)
                    check(bytes.find(word) == std::string::npos, word + " is in the database's files");
            }
            check(log.count(c.owedLine) == 1, std::string("not said once: ") + c.owedLine + "\n" + log.all());
            check(!log.contains("removed from the memory's files and from its search index"),
                  "a purge said complete:\n" + log.all());
            const TextSearchQuery query{"sturdy", SearchFilters::unfiltered(), 10};
            check(answersAsFTS5(*store, query), "searches differ from FTS5's");

            // Writable again: the index takes in what waited, and its part of the purge is done.
            if (c.damage == Damage::readOnlyFolder) {
                store.reset();
                check(readOnly(false), "the folder could not be made writable again");
                store = open(file);
            } else {
                fs::remove(index / "filler");
                scheduler->advance(FullTextIndex::diskFullRetry);
            }
            bool caughtUp = false;
            for (int turn = 0; turn < 50 && !caughtUp; ++turn) caughtUp = store->commitFullText();
            check(caughtUp, "the index did not catch up:\n" + log.all());
            bool purged = false;
            for (int attempt = 0; attempt < 4 && !purged; ++attempt) purged = store->checkpointAfterDeletion();
            check(purged, "the purge did not complete once the index could be written:\n" + log.all());
            check(!store->deletionCheckpointPending(), "a purge is still owed");
            for (const auto& word : deletedWords) {
                check(!anyFileHolds(index, word), word + " is in the index's files");
                check(bytesOfStore().find(word) == std::string::npos, word + " is in the database's files");
            }
            check(answersAsFTS5(*store, query), "searches differ from FTS5's after");
            store.reset();
            return true;
        });
        if (status == 77) GTEST_SKIP() << "no mount of its own can be made here";
        EXPECT_EQ(status, 0);
    }
}

}  // namespace
}  // namespace daxel
