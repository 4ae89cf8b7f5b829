#include "DaxelStore/Search/FullTextIndex.hpp"

#include <fcntl.h>
#include <sched.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <cstdio>
#include <fstream>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <tuple>
#include <set>
#include <sstream>
#include <span>
#include <xapian.h>
#include <utility>

#include "DaxelCore/Support/DaxelError.hpp"
#include "DaxelCore/Support/Log.hpp"
#include "DaxelStore/Database/DatabasePool.hpp"
#include "DaxelStore/Database/FileProtection.hpp"
#include "DaxelStore/Database/SQLiteDatabase.hpp"
#include "DaxelStore/Search/FullTextReader.hpp"
#include "DaxelStore/Search/FullTextTokenizer.hpp"

namespace daxel {

namespace {

namespace fs = std::filesystem;

/// The snapshot reads of a rebuild, taken in turns that now and then all end at once, for the
/// log to be copied into the file meanwhile. The log starts again from its beginning only
/// after a copy of all of it with no reader left on it: readers that follow one another
/// without a pause always hold a snapshot the copy cannot pass, and the log then grows with
/// every write for as long as the rebuild reads. Each is a read that can wait
/// (`DatabaseWriter::readThatCanWait`): none begins while a purge makes ready to empty the log.
class ReadTurns {
public:
    explicit ReadTurns(DatabaseWriter& writer) : writer_(writer), turnsAtCopy_(writer.writerTurns()) {}

    template <class F>
    auto read(F&& body) {
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [&] { return !copying_; });
            ++reading_;
        }
        struct Leave {
            ReadTurns& turns;
            ~Leave() {
                std::lock_guard lock(turns.mutex_);
                --turns.reading_;
                turns.changed_.notify_all();
            }
        };
        auto out = [&] {
            Leave leave{*this};
            return writer_.readThatCanWait(std::forward<F>(body));
        }();
        copyWhenDue();
        return out;
    }

private:
    // A copy once the log holds as many pages as make the writer's commits ask for one, so the
    // log starts again as often as it does without a rebuild: the commit that starts it again
    // waits for the log's header to reach the disk, and the reads that wait for a copy lose a
    // few milliseconds.
    static constexpr int pagesBetweenCopies = Database::automaticCheckpointPages;

    void copyWhenDue() {
        // None while the writer's commits ask for none: a deletion leaves its log to the purge.
        const std::optional<int> pages = writer_.logPagesToCopy();
        std::unique_lock lock(mutex_);
        if (!pages || *pages < dueAt_ || copying_) return;
        // Written since the last copy: a log copied whole starts again at the next commit.
        const uint64_t turns = writer_.writerTurns();
        if (turns == turnsAtCopy_) return;
        copying_ = true;
        changed_.wait(lock, [&] { return reading_ == 0; });
        lock.unlock();
        bool whole = false;
        try {
            // A commit made during a copy leaves its pages for the next one, which is short.
            for (int copies = 0; copies < 4 && !(whole = writer_.copyLogAsAsked()); ++copies) {}
        } catch (...) {
            // Left to the pool's own checkpoints.
        }
        lock.lock();
        turnsAtCopy_ = turns;
        // A log another reader holds is tried again once it has grown by as much again.
        dueAt_ = whole ? pagesBetweenCopies : *pages + pagesBetweenCopies;
        copying_ = false;
        changed_.notify_all();
    }

    DatabaseWriter& writer_;
    std::mutex mutex_;
    std::condition_variable changed_;
    int reading_ = 0;
    bool copying_ = false;
    uint64_t turnsAtCopy_;
    int dueAt_ = pagesBetweenCopies;
};

/// A rebuild's snapshot read copies rows out for as long as `readBudget` lasts, at most
/// `readRows` of them, and indexes them after it has ended: a read holds the log's restart back
/// for as long as it is open, so its length is what the log grows by meanwhile, on a slow
/// machine as on a fast one. Its statements step `readStep` rows each between looks at the time.
constexpr auto readBudget = std::chrono::milliseconds(5);
constexpr size_t readRows = 1000;
constexpr int64_t readStep = 50;

bool readTimeIsUp(std::chrono::steady_clock::time_point began, size_t rows) {
    return rows >= readRows || std::chrono::steady_clock::now() - began >= readBudget;
}

/// A row's columns as read, absent ones empty.
struct RowTexts {
    int64_t seq;
    std::vector<std::string> columns;
    std::vector<std::string_view> views() const { return {columns.begin(), columns.end()}; }
};

struct IndexedTable {
    const char* select;  // the row's columns by seq
    const char* range;   // seq and the columns of the rows after a seq up to another, a number of them
    const char* last;    // the last seq
    std::vector<uint32_t> weights;
};

const IndexedTable& tableOf(int kind) {
    static const IndexedTable source{
        "SELECT text, window_title, url, app_name FROM source_records WHERE seq = ?",
        "SELECT seq, text, window_title, url, app_name FROM source_records WHERE seq > ? AND seq <= ? ORDER BY seq "
        "LIMIT ?",
        "SELECT MAX(seq) FROM source_records", {2, 4, 1, 1}};
    static const IndexedTable memory{"SELECT statement FROM memories WHERE seq = ?",
                                     "SELECT seq, statement FROM memories WHERE seq > ? AND seq <= ? ORDER BY seq LIMIT ?",
                                     "SELECT MAX(seq) FROM memories", {2}};
    return kind == static_cast<int>(FullTextIndex::Kind::memory) ? memory : source;
}

/// A row's columns from `first` on, absent ones empty.
std::vector<std::string_view> columnsOf(const Row& row, int first) {
    std::vector<std::string_view> columns;
    for (int c = first; c < row.columnCount(); ++c) columns.push_back(row.isNull(c) ? std::string_view() : row.textView(c));
    return columns;
}

RowTexts textsOf(const Row& row, int64_t seq, int first) {
    const auto views = columnsOf(row, first);
    return {seq, {views.begin(), views.end()}};
}

/// A tokenizer of a rebuild's own, made on a reader's connection in a read and used after it
/// has ended, while the connection serves other reads: unicode61 keeps only its own tables and
/// never calls on the connection again.
std::unique_ptr<FullTextTokenizer> tokenizerAfterReads(Database& db) {
    return std::make_unique<FullTextTokenizer>(db.handle());
}

/// The processors this process may run on (fewer than the machine's when it is confined to some).
size_t processorsToRunOn() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0) return static_cast<size_t>(CPU_COUNT(&allowed));
    return std::thread::hardware_concurrency();
}

/// Whether the processors this process may run on are otherwise idle: what the kernel counts of
/// their busy time (/proc/stat), less this process's own, between two looks.
class OtherWork {
public:
    OtherWork() : last_(sample()) {}

    /// Idle when other processes used less than a quarter of one processor since the last look.
    /// A look sooner than `shortestLook` after the last one keeps its answer; without the
    /// kernel's count the processors count as busy.
    bool idle() {
        // Within the shortest look the kernel's count is not read at all.
        if (last_ && secondsNow() - last_->at < shortestLook) return idle_;
        const std::optional<Sample> now = sample();
        if (!now || !last_) {
            last_ = now;
            return idle_ = false;
        }
        const double elapsed = now->at - last_->at;
        idle_ = (now->busy - last_->busy) - (now->own - last_->own) < 0.25 * elapsed;
        last_ = now;
        return idle_;
    }

private:
    static constexpr double shortestLook = 0.5;  // seconds: the kernel counts in hundredths
    struct Sample {
        double at, busy, own;  // seconds
    };

    static double secondsNow() {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    }

    static std::optional<Sample> sample() {
        cpu_set_t allowed;
        CPU_ZERO(&allowed);
        if (::sched_getaffinity(0, sizeof allowed, &allowed) != 0) return std::nullopt;
        std::ifstream stat("/proc/stat");
        if (!stat) return std::nullopt;
        const double tick = static_cast<double>(::sysconf(_SC_CLK_TCK));
        if (tick <= 0) return std::nullopt;
        double busy = 0;
        bool counted = false;
        for (std::string line; std::getline(stat, line);) {
            // "cpuN user nice system idle iowait irq softirq steal ...": the time a virtual
            // machine's host took (steal) is no work that a lower priority would leave room for.
            if (line.size() < 4 || line.compare(0, 3, "cpu") != 0 || line[3] < '0' || line[3] > '9') continue;
            std::istringstream fields(line.substr(3));
            int cpu = -1;
            double user = 0, nice = 0, system = 0, idle = 0, iowait = 0, irq = 0, softirq = 0;
            if (!(fields >> cpu >> user >> nice >> system >> idle >> iowait >> irq >> softirq)) continue;
            if (cpu < 0 || cpu >= CPU_SETSIZE || !CPU_ISSET(cpu, &allowed)) continue;
            busy += (user + nice + system + irq + softirq) / tick;
            counted = true;
        }
        timespec own{};
        if (!counted || ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &own) != 0) return std::nullopt;
        return Sample{secondsNow(), busy,
                      static_cast<double>(own.tv_sec) + static_cast<double>(own.tv_nsec) / 1e9};
    }

    std::optional<Sample> last_;
    bool idle_ = false;
};

constexpr int kinds[] = {static_cast<int>(FullTextIndex::Kind::source), static_cast<int>(FullTextIndex::Kind::memory)};

}  // namespace

int64_t FullTextIndex::lastListedChange(Database& db) {
    return db.fetchInt64("SELECT COALESCE((SELECT seq FROM sqlite_sequence WHERE name = 'full_text_pending'), 0)")
        .value_or(0);
}

const char* const kLogCategory = "search-index";

bool FullTextIndex::saysNoSpace(std::string_view what) {
    return what.find(std::strerror(ENOSPC)) != std::string_view::npos ||
           what.find(std::strerror(EDQUOT)) != std::string_view::npos;
}

/// A folder as the log names it.
std::string named(const std::filesystem::path& folder) { return "\u201c" + folder.string() + "\u201d"; }

FullTextIndex::KeeperLock::KeeperLock(const std::filesystem::path& folder) {
    if (folder.empty()) {
        held = true;  // an index in memory belongs to its one store
        return;
    }
    std::error_code failed;
    std::filesystem::create_directories(folder, failed);
    if (failed) {
        error = "its folder could not be made (" + failed.message() + ")";
        return;
    }
    ::chmod(folder.c_str(), 0700);
    fd = ::open((folder / "writer.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = std::string("its lock could not be opened (") + std::strerror(errno) + ")";
        return;
    }
    // A lock of the open file: a second store of this process conflicts with it too, and a
    // killed writer's lock goes with it.
    held = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    if (!held && errno != EWOULDBLOCK) error = std::string("it could not be locked (") + std::strerror(errno) + ")";
}

FullTextIndex::KeeperLock::~KeeperLock() {
    if (fd >= 0) ::close(fd);
}

// A writer that does not keep the index opens no shard (its shards are empty ones in memory that
// nothing uses), so it never touches the keeper's files, not even a compaction it is making.
FullTextIndex::FullTextIndex(std::filesystem::path folder, int64_t shardRows)
    : folder_(folder), keeper_(folder) {
    const auto inMemory = [&] {
        sources_ = std::make_unique<FullTextShards>(std::filesystem::path(), shardRows);
        memories_ = std::make_unique<FullTextShards>(std::filesystem::path(), shardRows);
    };
    if (!keeper_.error.empty()) {
        inMemory();
        turnOff(keeper_.error);
        return;
    }
    if (folder.empty() || !keeper_.held) {
        inMemory();
        if (!folder.empty())
            Log::info(kLogCategory, "Another store keeps the search index at " + named(folder) +
                                        "; this one leaves its changes to it.");
        return;
    }
    try {
        sources_ = std::make_unique<FullTextShards>(folder / "sources", shardRows);
        memories_ = std::make_unique<FullTextShards>(folder / "memories", shardRows);
    } catch (const std::exception& e) {
        inMemory();
        turnOff(e.what());
        return;
    }
    // A rebuild that a kill or a close interrupted goes on from the shards it finished; anything
    // else it left goes.
    if (rebuildToResume()) {
        rebuildOwed_ = true;
        resumeToSay_ = true;
        rebuildBegan_ = std::chrono::steady_clock::now();
        Log::info(kLogCategory, "The search index at " + named(folder) +
                                    " is being made again from the memory, as it was when the memory last closed; "
                                    "searches use the database's own index until it is done.");
    } else {
        removeRebuildLeftovers();
    }
    noteSetAside();
    Log::info(kLogCategory, "The search index at " + named(folder) + " is open.");
    committer_ = std::jthread([this](std::stop_token stop) {
        std::unique_lock lock(committerMutex_);
        while (committerWake_.wait(lock, stop, [&] { return commitWanted_; })) {
            commitWanted_ = false;
            lock.unlock();
            if (!burstCommitsHeld_.load(std::memory_order_relaxed)) commitBesideWriter();
            lock.lock();
        }
    });
}

void FullTextIndex::stopCommitter() noexcept {
    if (!committer_.joinable()) return;
    committer_.request_stop();
    committer_.join();
}

void FullTextIndex::wakeCommitter() noexcept {
    if (!committer_.joinable()) return;
    try {
        std::lock_guard lock(committerMutex_);
        commitWanted_ = true;
    } catch (...) {
        return;
    }
    committerWake_.notify_one();
}

void FullTextIndex::setAfterCommit(std::function<void(bool, bool)> afterCommit) {
    std::lock_guard lock(afterCommitMutex_);
    afterCommit_ = std::move(afterCommit);
}

FullTextIndex::ShardsClaim FullTextIndex::claimShards() {
    if (!kept()) return ShardsClaim();
    std::unique_lock lock(claimMutex_);
    ++claims_;
    if (committing_ > 0) {
        lock.unlock();
        pauseForTests("claim");
        lock.lock();
    }
    claimChanged_.wait(lock, [&] { return committing_ == 0; });
    return ShardsClaim(this);
}

void FullTextIndex::releaseClaim() noexcept {
    {
        std::lock_guard lock(claimMutex_);
        --claims_;
    }
    claimChanged_.notify_all();
}

bool FullTextIndex::beginCommit() noexcept {
    try {
        std::unique_lock lock(claimMutex_);
        claimChanged_.wait(lock, [&] { return claims_ == 0; });
        ++committing_;
        return true;
    } catch (...) {
        return false;
    }
}

void FullTextIndex::endCommit() noexcept {
    {
        std::lock_guard lock(claimMutex_);
        --committing_;
    }
    claimChanged_.notify_all();
}

void FullTextIndex::setPauseForTests(std::function<void(std::string_view)> pause) {
    std::lock_guard lock(pauseMutex_);
    pause_ = std::move(pause);
    pauseSet_ = static_cast<bool>(pause_);
}

void FullTextIndex::pauseForTests(std::string_view where) {
    if (!pauseSet_.load(std::memory_order_relaxed)) return;
    std::function<void(std::string_view)> pause;
    {
        std::lock_guard lock(pauseMutex_);
        pause = pause_;
    }
    if (pause) pause(where);
}

void FullTextIndex::holdShards() const {
    if (!turnLock_.owns_lock()) turnLock_.lock();
}

void FullTextIndex::releaseShards() const noexcept {
    if (turnLock_.owns_lock()) turnLock_.unlock();
}

void FullTextIndex::skipCommitted(Database& db) {
    if (!kept() || rebuildOwed_ || sources_->folder().empty()) return;
    holdShards();
    // Every change up to the oldest that a shard recorded is in the shards (a commit records its
    // change in each shard it changed, and a kill between two shards' commits leaves the older).
    // A kind without shards counts only when its table is empty: its changes then change nothing.
    std::optional<int64_t> floor;
    for (const int kind : kinds) {
        std::optional<int64_t> oldest;
        try {
            oldest = shardsOf(kind).oldestCommittedChange();
        } catch (const std::exception&) {
            return;
        }
        if (!oldest) {
            const char* any = kind == static_cast<int>(Kind::memory) ? "SELECT EXISTS (SELECT 1 FROM memories)"
                                                                     : "SELECT EXISTS (SELECT 1 FROM source_records)";
            if (db.fetchInt64(any).value_or(1) != 0) return;
            continue;
        }
        floor = floor ? std::min(*floor, *oldest) : *oldest;
    }
    if (!floor || uncommitted_ > 0) return;
    // A shard records a change only when a commit changed it: the changes listed after the oldest
    // record are in the shards too as long as the shard of each one's row recorded it or a later
    // one (a rebuild leaves the shards that took nothing since with the change it began from,
    // and every open would otherwise take those changes in again and call it catching up).
    std::map<int64_t, int64_t> recorded[2];
    try {
        for (const int kind : kinds) recorded[kind] = shardsOf(kind).committedChanges();
    } catch (const std::exception&) {
        return;
    }
    int64_t through = *floor;
    bool held = true;
    for (int64_t stepped = catchUpChanges; held && stepped == catchUpChanges;) {
        stepped = 0;
        db.forEachRow("SELECT change, kind, seq FROM full_text_pending WHERE change > ? ORDER BY change LIMIT ?",
                      {through, catchUpChanges}, [&](const Row& row) {
                          ++stepped;
                          if (!held) return;
                          const int kind = row.int64(1) == static_cast<int>(Kind::memory) ? 1 : 0;
                          const int64_t seq = row.int64(2);
                          const auto shard = seq > 0 ? recorded[kind].find((seq - 1) / shardsOf(kind).shardRows())
                                                     : recorded[kind].end();
                          held = shard != recorded[kind].end() && shard->second >= row.int64(0);
                          if (held) through = row.int64(0);
                      });
    }
    if (through > applied_) applied_ = committed_ = through;
}

void FullTextIndex::turnOff(const std::string& why) noexcept {
    if (off_) return;
    off_ = why;
    failing_ = false;
    if (keeper_.fd >= 0) {
        ::close(keeper_.fd);  // another store may keep it once it can
        keeper_.fd = -1;
    }
    try {
        if (saysNoSpace(why))
            Log::warning(kLogCategory, "The disk that holds the search index at " + named(folder_) +
                                           " is full, so the index cannot be used this session (" + why +
                                           "). Searches use the database's own index, which is slower. Free some "
                                           "space on that disk, then open the memory again.");
        else
            Log::warning(kLogCategory, "The search index at " + named(folder_) + " cannot be used this session: " +
                                           why + ". Searches use the database's own index, which is slower. Check "
                                           "that the folder is a folder you can write to, then open the memory again.");
        if (sources_ && memories_) {
            // What the shards had taken in but not committed is listed still; nothing more goes in.
            sources_->discard();
            memories_->discard();
            sources_ = std::make_unique<FullTextShards>(std::filesystem::path(), sources_->shardRows());
            memories_ = std::make_unique<FullTextShards>(std::filesystem::path(), memories_->shardRows());
        }
    } catch (...) {
    }
}

bool FullTextIndex::offWithFilesLeft() const {
    if (!off_ || folder_.empty()) return false;
    std::error_code unreadable;
    if (!std::filesystem::is_directory(folder_, unreadable)) return false;
    for (const char* kind : {"sources", "memories"}) {
        std::error_code failed;
        std::filesystem::directory_iterator listing(folder_ / kind, failed);
        if (failed) {
            if (failed == std::errc::no_such_file_or_directory || failed == std::errc::not_a_directory) continue;
            return true;  // it cannot be listed: it may hold shards
        }
        if (!FullTextShards::shardFoldersIn(folder_ / kind).empty()) return true;
        std::error_code absent;
        if (std::filesystem::exists(rebuildFolder(folder_ / kind), absent) || absent) return true;
    }
    return false;
}

bool FullTextIndex::noteSetAside() {
    bool any = false, upgradeSaid = false;
    for (FullTextShards* shards : {sources_.get(), memories_.get()})
        for (const auto& aside : shards->takeSetAside()) {
            any = true;
            // Shards an earlier version made are made again once, as every upgrade of the index
            // does: nothing is wrong with them.
            if (aside.why.starts_with(FullTextShards::earlierVersion)) {
                if (!std::exchange(upgradeSaid, true)) noteMadeByEarlierVersion();
                continue;
            }
            Log::warning(kLogCategory, "A part of the search index, " + named(aside.folder) +
                                           ", could not be trusted and was set aside (" + aside.why +
                                           "); it is made again from the memory in the background, and searches "
                                           "use the database's own index until then.");
        }
    if (any) untrusted_ = true;
    return any;
}

void FullTextIndex::noteMadeByEarlierVersion() const {
    Log::info(kLogCategory, "The search index at " + named(folder_) +
                                " was made by an earlier version; it is made again once from the memory in the "
                                "background, and searches use the database's own index until then.");
}

void FullTextIndex::rebuildAsItDiffers() {
    if (!kept()) return;
    holdShards();
    // Short of what FTS5 counts by the shards set aside: their cause is said already.
    if (untrusted_) {
        rebuildHeld();
        return;
    }
    bool earlier = false;
    for (const Kind kind : {Kind::source, Kind::memory}) {
        try {
            Xapian::Database index;
            shards(kind).openCommitted(index);
            earlier = earlier || (index.get_doccount() > 0 && FullTextShards::formatOf(index) != FullTextShards::format);
        } catch (const std::exception&) {
        } catch (const Xapian::Error&) {
        }
    }
    if (earlier)
        noteMadeByEarlierVersion();
    else
        Log::warning(kLogCategory, "The search index at " + named(folder_) +
                                       " does not hold every record of the memory (some of its files are missing or "
                                       "were changed); it is made again from the memory in the background, and "
                                       "searches use the database's own index until then.");
    rebuildHeld();
}

fs::path FullTextIndex::rebuildFolder(const fs::path& live) { return live.string() + ".rebuilding"; }

namespace {

/// The live shards' folder of a kind inside an index's folder.
fs::path kindFolder(const fs::path& folder, int kind) {
    return folder / (kind == static_cast<int>(FullTextIndex::Kind::memory) ? "memories" : "sources");
}

}  // namespace

bool FullTextIndex::rebuildToResumeIn(const fs::path& folder) {
    // The live shards go when a rebuild begins: with none of either kind and finished shards or
    // parts of them beside them, those are an interrupted rebuild's.
    if (folder.empty()) return false;
    bool finished = false;
    for (const int kind : kinds) {
        if (!FullTextShards::shardFoldersIn(kindFolder(folder, kind)).empty()) return false;
        const fs::path rebuilding = rebuildFolder(kindFolder(folder, kind));
        finished = finished || !FullTextShards::shardFoldersIn(rebuilding).empty() ||
                   !FullTextShards::finishedPartsIn(rebuilding).empty();
    }
    return finished;
}

std::optional<int64_t> FullTextIndex::resumableChangeIn(const fs::path& folder, Database& db) {
    // The oldest change the finished shards and parts hold: every change listed after it is
    // taken again.
    std::optional<int64_t> oldest;
    for (const int kind : kinds) {
        const fs::path rebuilding = rebuildFolder(kindFolder(folder, kind));
        std::vector<fs::path> made;
        for (const auto& [index, shard] : FullTextShards::shardFoldersIn(rebuilding)) made.push_back(shard);
        for (const auto& part : FullTextShards::finishedPartsIn(rebuilding)) made.push_back(part.folder);
        for (const auto& shard : made) {
            int64_t change = 0;
            try {
                change = FullTextShards::lastChangeOf(Xapian::Database(shard.string()));
            } catch (const Xapian::Error&) {
                continue;  // a shard is set aside when the shards open, a part removed, and made again
            }
            if (change <= 0) return std::nullopt;
            oldest = oldest ? std::min(*oldest, change) : change;
        }
    }
    if (!oldest) return std::nullopt;
    // Only while the list still holds every change since: nothing prunes it while a rebuild is
    // owed, but a store that could not keep the index may have cut it short (its numbers have
    // no gaps otherwise: a write that rolls back takes its numbers with it).
    const int64_t last = lastListedChange(db);
    const int64_t listed =
        db.fetchInt64("SELECT COUNT(*) FROM full_text_pending WHERE change > ?", {*oldest}).value_or(-1);
    const bool marked =
        db.fetchInt64("SELECT EXISTS (SELECT 1 FROM full_text_pending WHERE change > ? AND seq = 0)", {*oldest})
            .value_or(1) != 0;
    if (last < *oldest || listed != last - *oldest || marked) return std::nullopt;
    return oldest;
}

std::optional<int64_t> FullTextIndex::rebuildLeft(const fs::path& folder, int64_t shardRows, Database& db) {
    if (!rebuildToResumeIn(folder)) return std::nullopt;
    const std::optional<int64_t> from = resumableChangeIn(folder, db);
    int64_t left = 0;
    for (const int kind : kinds) {
        const char* table = kind == static_cast<int>(Kind::memory) ? "memories" : "source_records";
        left += db.fetchInt64(std::string("SELECT COUNT(*) FROM ") + table).value_or(0);
        if (!from) continue;  // made from the start
        const auto rowsIn = [&](int64_t after, int64_t through) {
            return db.fetchInt64(std::string("SELECT COUNT(*) FROM ") + table + " WHERE seq > ? AND seq <= ?",
                                 {after, through})
                .value_or(0);
        };
        const fs::path rebuilding = rebuildFolder(kindFolder(folder, kind));
        for (const auto& [index, shard] : FullTextShards::shardFoldersIn(rebuilding))
            left -= rowsIn(index * shardRows, (index + 1) * shardRows);
        for (const auto& part : FullTextShards::finishedPartsIn(rebuilding)) left -= rowsIn(part.after, part.through);
    }
    if (from) left += db.fetchInt64("SELECT COUNT(*) FROM full_text_pending WHERE change > ?", {*from}).value_or(0);
    return left;
}

void FullTextIndex::removeRebuildLeftovers() const {
    // They may hold the words of rows deleted since; the index they belonged to is made again.
    for (const FullTextShards* shards : {sources_.get(), memories_.get()}) {
        if (shards->folder().empty()) continue;
        std::error_code ignored;
        fs::remove_all(rebuildFolder(shards->folder()), ignored);
        fs::remove_all(shards->folder().string() + ".old", ignored);
    }
}

FullTextIndex::~FullTextIndex() { stopCommitter(); }

std::filesystem::path FullTextIndex::folderBeside(const std::filesystem::path& storeFile) {
    return storeFile.parent_path() / (storeFile.filename().string() + "-fulltext");
}

FullTextTokenizer& FullTextIndex::tokenizerOf(Database& db) {
    if (!tokenizer_ || tokenizer_->connection() != db.handle())
        tokenizer_ = std::make_unique<FullTextTokenizer>(db.handle());
    return *tokenizer_;
}

FullTextDocument FullTextIndex::documentOf(Database& db, const std::vector<std::string_view>& columns,
                                           const std::vector<uint32_t>& weights) {
    return documentOf(tokenizerOf(db), columns, weights);
}

namespace {

/// The bytes of `word`'s first `characters` characters, each ending where a UTF-8 sequence
/// does; absent when it has fewer.
std::optional<size_t> leadingBytes(std::string_view word, size_t characters) {
    size_t counted = 0;
    for (size_t at = 0; at < word.size(); ++at) {
        if ((static_cast<unsigned char>(word[at]) & 0xC0) == 0x80) continue;
        if (counted == characters) return at;
        ++counted;
    }
    if (counted == characters) return word.size();
    return std::nullopt;
}

}  // namespace

FullTextDocument FullTextIndex::documentOf(FullTextTokenizer& tokenizer, const std::vector<std::string_view>& columns,
                                           const std::vector<uint32_t>& weights) {
    // The row's words with their units, summed once sorted (a row repeats most of its words,
    // and words are short enough to be held without an allocation of their own). Sorted, the
    // words a prefix begins lie next to one another, so each prefix term is one sum over a run.
    std::vector<std::pair<std::string, uint32_t>> words;
    uint32_t tokens = 0;
    for (size_t c = 0; c < columns.size() && c < weights.size(); ++c)
        tokenizer.tokenize(columns[c], false, [&](std::string_view token) {
            ++tokens;  // FTS5 counts every token in the row's length, kept or not
            words.emplace_back(std::string(token), weights[c]);
        });
    std::sort(words.begin(), words.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    size_t distinct = 0;
    for (size_t i = 0; i < words.size(); ++i) {
        if (distinct > 0 && words[distinct - 1].first == words[i].first) {
            words[distinct - 1].second += words[i].second;
            continue;
        }
        if (distinct != i) words[distinct] = std::move(words[i]);
        ++distinct;
    }
    words.resize(distinct);

    FullTextDocument out;
    auto& terms = out.terms;
    terms.reserve(words.size() * (longestPrefix - shortestPrefix + 2));
    // A word too long to be a term has its prefixes too, as FTS5 counts it for them.
    for (size_t characters = shortestPrefix; characters <= longestPrefix; ++characters) {
        std::optional<std::string_view> open;
        uint32_t units = 0;
        for (const auto& [word, wordUnits] : words) {
            const std::optional<size_t> bytes = leadingBytes(word, characters);
            if (!bytes) continue;
            const std::string_view prefix(word.data(), *bytes);
            if (open && *open == prefix) {
                units += wordUnits;
                continue;
            }
            if (open) terms.emplace_back(prefixTerm(*open), units);
            open = prefix;
            units = wordUnits;
        }
        if (open) terms.emplace_back(prefixTerm(*open), units);
    }
    // Words too long to index leave marks without weight; two of them may leave the same one.
    std::vector<std::string> marks;
    for (auto& [word, wordUnits] : words) {
        if (word.size() > longestTerm) marks.push_back(markOfLongWord(word));
        else terms.emplace_back(std::move(word), wordUnits);
    }
    std::sort(marks.begin(), marks.end());
    marks.erase(std::unique(marks.begin(), marks.end()), marks.end());
    for (auto& mark : marks) terms.emplace_back(std::move(mark), 0);
    out.length = tokens * lengthUnits;
    return out;
}

std::string FullTextIndex::markOfLongWord(std::string_view token) {
    size_t cut = std::min(token.size(), longestTerm);
    while (cut > 0 && cut < token.size() && (static_cast<unsigned char>(token[cut]) & 0xC0) == 0x80) --cut;
    return std::string(1, longWordMark) + std::string(token.substr(0, cut));
}

bool FullTextIndex::longWordMayBegin(const Xapian::Database& index, std::string_view prefix) {
    // A mark holds at least the first longestTerm - 3 bytes of its word: a longer prefix may
    // begin a word its mark no longer shows.
    if (prefix.size() + 3 > longestTerm) return true;
    const std::string marked = std::string(1, longWordMark) + std::string(prefix);
    return index.allterms_begin(marked) != index.allterms_end(marked);
}

void FullTextIndex::apply(Database& db, FullTextTokenizer& tokenizer, int kind, int64_t seq, FullTextShards& into) {
    const IndexedTable& table = tableOf(kind);
    std::optional<FullTextDocument> document;
    db.forEachRow(table.select, {seq},
                  [&](const Row& row) { document = documentOf(tokenizer, columnsOf(row, 0), table.weights); });
    if (document) into.replace(seq, *document);
    else into.remove(seq);
}

void FullTextIndex::apply(Database& db, int kind, int64_t seq) { apply(db, tokenizerOf(db), kind, seq, shardsOf(kind)); }

void FullTextIndex::applyPending(Database& db) {
    if (!kept()) {
        boundPending(db);
        return;
    }
    if (rebuildOwed_) return;  // the rebuild takes every change listed meanwhile
    if (!turnLock_.owns_lock() && !turnLock_.try_lock()) {
        // A commit beside the writer holds the shards: the turn does not wait for it, and its
        // changes stay listed for the next.
        skipped_ = true;
        return;
    }
    skipped_ = false;
    if (relistAll_) {
        db.execute("INSERT INTO full_text_pending (kind, seq) SELECT 0, seq FROM source_records ORDER BY seq");
        db.execute("INSERT INTO full_text_pending (kind, seq) SELECT 1, seq FROM memories ORDER BY seq");
    }
    // The committed changes leave the list a bounded number a turn: a rebuild leaves all of a
    // long list committed at once.
    int64_t prunedTo = pruned_;
    if (committed_ > pruned_) {
        const int64_t first = db.fetchInt64("SELECT MIN(change) FROM full_text_pending").value_or(committed_);
        prunedTo = std::min(committed_, first + prunedPerTurn - 1);
        db.execute("DELETE FROM full_text_pending WHERE change <= ?", {prunedTo});
    }
    if (reopenOwed_) {
        // After a full disk the shards are opened again from their files before anything else
        // goes in, now and then rather than at every write (each attempt opens every shard and
        // applies again all that waits); meanwhile the changes wait on the list.
        if (waitsForRoom()) {
            // Meanwhile the list may not grow without bound either.
            boundPending(db);
            unapplied_ = false;
            return;
        }
        try {
            sources_->reopen();
            memories_->reopen();
            reopenOwed_ = false;
        } catch (const std::exception& e) {
            turnOff(e.what());
            return;
        }
        if (noteSetAside()) {
            rebuild();
            unapplied_ = true;
            return;
        }
    }
    std::vector<std::tuple<int64_t, int, int64_t>> listed;
    db.forEachRow("SELECT change, kind, seq FROM full_text_pending WHERE change > ? ORDER BY change LIMIT ?",
                  {applied_, turnChanges}, [&](const Row& row) {
                      listed.emplace_back(row.int64(0), static_cast<int>(row.int64(1)), row.int64(2));
                  });
    if (std::any_of(listed.begin(), listed.end(), [](const auto& change) { return std::get<2>(change) == 0; })) {
        // A store that could not keep the index let the list grow too long and left this mark
        // instead: the index is made again from the rows.
        db.execute("DELETE FROM full_text_pending WHERE seq = 0");
        Log::info(kLogCategory, "The search index is made again from the memory: changes made while it could not be "
                                "kept were too many to take in one by one.");
        rebuildHeld();
        unapplied_ = true;
        return;
    }
    // Changes in their order until the turn's time is spent: each applies its row as it is now,
    // so a row listed again later in the same turn is taken once.
    int64_t last = applied_;
    bool stoppedEarly = false;
    FullTextShards* applying = sources_.get();
    try {
        std::set<std::pair<int, int64_t>> taken;
        const auto began = std::chrono::steady_clock::now();
        for (const auto& [change, kind, seq] : listed) {
            if (std::chrono::steady_clock::now() - began >= turnBudget) {
                stoppedEarly = true;
                break;
            }
            applying = &shardsOf(kind);
            if (taken.emplace(kind, seq).second) apply(db, kind, seq);
            last = change;
        }
    } catch (const SQLiteError&) {
        throw;  // the store's own write failed with it
    } catch (const std::exception& e) {
        // The index failed: the store's write goes on without it, and every change since the
        // last commit stays listed.
        shardsFailed(*applying, e.what());
        return;
    }
    // Only now, when nothing can throw any more before the commit, does the turn count as done.
    relistAll_ = false;
    pruned_ = std::max(pruned_, prunedTo);
    unapplied_ = stoppedEarly || static_cast<int64_t>(listed.size()) == turnChanges;
    uncommitted_ += last - applied_;
    applied_ = last;
}

void FullTextIndex::setAsideShard(Kind kind, const std::filesystem::path& shardFolder, const std::string& why) {
    if (!kept()) return;
    holdShards();
    FullTextShards& shards = shardsOf(static_cast<int>(kind));
    const auto folders = shards.shardFolders();
    if (std::find(folders.begin(), folders.end(), shardFolder) == folders.end()) return;  // replaced meanwhile
    forgetUncommitted();
    try {
        shards.setAside(std::stoll(shardFolder.filename().string()), why);
    } catch (const std::exception& e) {
        turnOff(e.what());
        return;
    }
    noteSetAside();
    rebuildHeld();
}

void FullTextIndex::boundPending(Database& db) {
    const int64_t bound = off_ ? turnChanges : pendingBound;
    if (db.fetchInt64("SELECT COALESCE(MAX(change) - MIN(change), 0) FROM full_text_pending").value_or(0) < bound) return;
    db.execute("DELETE FROM full_text_pending");
    db.execute("INSERT INTO full_text_pending (kind, seq) VALUES (0, 0), (1, 0)");
}

void FullTextIndex::shardsFailed(FullTextShards& shards, const std::string& why) noexcept {
    const auto failedShard = shards.failedShard();
    const bool forSpace = shards.failedForSpace();
    shards.forgetFailure();
    forgetUncommitted();
    unapplied_ = false;  // retried by the next write, not in a loop now
    failing_ = true;
    try {
        if (forSpace) {
            // Xapian may have closed a shard whose commit failed: it is opened again once the
            // disk may have room, and what waits goes in then.
            reopenOwed_ = true;
            diskIsFull();
            return;
        }
        // A damaged shard: it goes, and the index is made again from the rows.
        if (failedShard) shards.setAside(*failedShard, why);
        noteSetAside();
        rebuildHeld();
    } catch (const std::exception& e) {
        turnOff(e.what());
    }
}

void FullTextIndex::diskIsFull() noexcept {
    failing_ = true;
    retryAfter_ = (now_() + diskFullRetry).time_since_epoch().count();
    if (diskFull_.exchange(true)) return;
    try {
        Log::warning(kLogCategory, "The disk that holds the search index at " + named(folder_) +
                                       " is full. Captures go on and searches use the database's own "
                                       "index; the search index, and the removal of deleted words from "
                                       "its files, wait until space is freed.");
    } catch (...) {
    }
}

bool FullTextIndex::waitsForRoom() const {
    return diskFull_ && now_().time_since_epoch().count() < retryAfter_;
}

void FullTextIndex::hasRoomAgain() noexcept {
    failing_ = false;
    if (!diskFull_.exchange(false)) return;
    try {
        Log::info(kLogCategory, "The search index at " + named(folder_) + " takes in changes again: the disk has room.");
    } catch (...) {
    }
}

FullTextIndex::TurnEnd FullTextIndex::turnCommitted() noexcept {
    if (!kept()) return {};
    wipedInTurn_ = false;
    if (!turnLock_.owns_lock()) {
        // The index made again beside the writer commits its own shards; a turn that found the
        // shards being committed left its changes listed. Either way changes wait.
        return {skipped_ || rebuildOwed_, false};
    }
    TurnEnd end;
    // A shard being copied for a purge must not commit: the copy is read from its committed
    // files. What waits is committed after the copy has replaced it.
    if (commitsHeld_ || rebuildOwed_ || (failing_ && reopenOwed_)) {
        // After a failure the index is tried again by a later write.
        end.owed = rebuildOwed_ && !commitsHeld_;
    } else {
        // While changes are still listed (a catch-up, a turn at a time), searches ask FTS5
        // anyway: the shards commit only every `catchUpChanges`, not once a turn.
        const bool due = unapplied_ ? uncommitted_ >= catchUpChanges : uncommitted_ >= burstChanges;
        if (sources_->folder().empty()) {
            if ((due || commitAsked_) && uncommitted_ > 0) commitApplied();
        } else if (due) {
            wakeCommitter();
        }
        end.owed = uncommitted_ > 0 || unapplied_;
        if (!end.owed) noteRebuildDone();
    }
    commitAsked_ = false;
    try {
        end.owesPurge = owesPurgeHeld();
    } catch (...) {
    }
    releaseShards();
    return end;
}

bool FullTextIndex::commitBesideWriter(int64_t* committedThrough) noexcept {
    if (!kept()) return false;
    bool owed = false, owesPurge = false, rebuilding = false;
    // A write that claimed the shards goes first: it takes them on the writer's turn, where a
    // commit under way would hold the writer, and every capture behind it, until its files are
    // synced.
    if (!beginCommit()) return true;
    try {
        std::unique_lock held(shardsMutex_);
        rebuilding = rebuildOwed_;
        if (commitsHeld_ || rebuildOwed_ || (failing_ && reopenOwed_)) {
            owed = rebuildOwed_;
        } else {
            if (uncommitted_ > 0 && (!unapplied_ || uncommitted_ >= catchUpChanges)) {
                pauseForTests("commit");
                commitApplied();
            }
            owed = uncommitted_ > 0 || unapplied_;
            if (!owed && !failing_) noteRebuildDone();
            rebuilding = rebuildOwed_;
        }
        owesPurge = owesPurgeHeld();
        if (committedThrough) *committedThrough = committed_;
    } catch (...) {
        endCommit();
        return true;
    }
    endCommit();
    try {
        std::lock_guard lock(afterCommitMutex_);
        if (afterCommit_) afterCommit_(owesPurge, rebuilding);
    } catch (...) {
    }
    return owed || rebuilding || skipped_;
}

void FullTextIndex::noteRebuildDone() noexcept {
    if (!rebuildBegan_) return;
    try {
        const auto took = std::chrono::duration<double>(std::chrono::steady_clock::now() - *rebuildBegan_).count();
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%.1f", took);
        Log::info(kLogCategory, "The search index was made again from " +
                                    std::to_string(sources_->committedRowCount() + memories_->committedRowCount()) +
                                    " records in " + seconds + " s; searches use it again.");
    } catch (...) {
    }
    rebuildBegan_.reset();
}

void FullTextIndex::commitApplied() noexcept {
    FullTextShards* committing = sources_.get();
    try {
        commitShards(&committing);
        hasRoomAgain();
    } catch (const std::exception& e) {
        // The changes stay listed in the store and are applied again by a later turn.
        shardsFailed(*committing, e.what());
    }
}

void FullTextIndex::commitShards(FullTextShards** failed) {
    if (failed) *failed = sources_.get();
    sources_->commit(applied_);
    if (failed) *failed = memories_.get();
    memories_->commit(applied_);
    committed_ = applied_;
    uncommitted_ = 0;
}

void FullTextIndex::forgetUncommitted() noexcept {
    sources_->discard();
    memories_->discard();
    applied_ = committed_;
    uncommitted_ = 0;
}

void FullTextIndex::abandonCompaction() noexcept { commitsHeld_ = false; }

void FullTextIndex::turnRolledBack() noexcept {
    if (!kept()) return;
    // The turn's prune rolled back with it: the committed changes are listed again until the
    // next turn drops them. A turn that did not take the shards applied nothing to forget.
    if (turnLock_.owns_lock()) forgetUncommitted();
    pruned_ = 0;
    if (wipedInTurn_ && !rebuildOwed_) relistAll_ = true;
    wipedInTurn_ = false;
    releaseShards();
}

namespace {

/// One of SQLite's variable-length integers at `at`, which moves past it.
int64_t readVarint(std::span<const uint8_t> bytes, size_t& at) {
    uint64_t value = 0;
    for (int i = 0; i < 9 && at < bytes.size(); ++i) {
        const uint8_t byte = bytes[at++];
        if (i == 8) return static_cast<int64_t>((value << 8) | byte);
        value = (value << 7) | (byte & 0x7f);
        if (!(byte & 0x80)) break;
    }
    return static_cast<int64_t>(value);
}

}  // namespace

FullTextIndex::Totals FullTextIndex::fts5Totals(Database& db, Kind kind) {
    // FTS5 keeps its averages in row 1 of its data table: the number of rows, then the tokens
    // of each column.
    const char* sql = kind == Kind::memory ? "SELECT block FROM memories_fts_data WHERE id = 1"
                                           : "SELECT block FROM source_records_fts_data WHERE id = 1";
    Totals out;
    db.forEachRow(sql, {}, [&](const Row& row) {
        const auto bytes = row.blobView(0);
        size_t at = 0;
        out.rows = readVarint(bytes, at);
        while (at < bytes.size()) out.tokens += readVarint(bytes, at);
    });
    return out;
}

bool FullTextIndex::agreesWithFTS5(Database& db, Kind kind, const Xapian::Database& index) {
    const Totals fts5 = fts5Totals(db, kind);
    return static_cast<int64_t>(index.get_doccount()) == fts5.rows &&
           static_cast<int64_t>(index.get_total_length()) == fts5.tokens * static_cast<int64_t>(lengthUnits) &&
           (fts5.rows == 0 || FullTextShards::formatOf(index) == FullTextShards::format);
}

bool FullTextIndex::committedAgreesWithFTS5(Database& db) const {
    if (!kept()) return true;  // the keeper checks its own
    if (untrusted_) return false;
    for (const Kind kind : {Kind::source, Kind::memory}) {
        Xapian::Database index;
        try {
            shards(kind).openCommitted(index);
            if (!agreesWithFTS5(db, kind, index)) return false;
        } catch (const DaxelError&) {
            return false;  // shards it cannot read are made again
        } catch (const Xapian::Error&) {
            return false;
        }
    }
    return true;
}

FullTextIndex::Agreement FullTextIndex::agreementWithFTS5(Database& db) const {
    if (!kept()) return Agreement::agrees;  // the keeper checks its own
    holdShards();
    if (rebuildOwed_ || uncommitted_ > 0 ||
        db.fetchInt64("SELECT EXISTS (SELECT 1 FROM full_text_pending WHERE change > ?)", {committed_}).value_or(1) != 0)
        return Agreement::behind;
    return committedAgreesWithFTS5(db) ? Agreement::agrees : Agreement::differs;
}

int64_t FullTextIndex::appliedChange() const {
    std::lock_guard held(shardsMutex_);
    return applied_;
}

bool FullTextIndex::owesPurge() const {
    if (!kept()) return false;
    if (turnLock_.owns_lock()) return owesPurgeHeld();
    std::lock_guard held(shardsMutex_);
    return owesPurgeHeld();
}

bool FullTextIndex::owesPurgeHeld() const {
    return !sources_->shardsOwingPurge().empty() || !memories_->shardsOwingPurge().empty();
}

std::optional<FullTextIndex::Compaction> FullTextIndex::beginCompaction() {
    if (!kept()) return std::nullopt;
    holdShards();
    // What waits uncommitted is dropped when the copy replaces the shard and applied again into
    // it: the copy is read from the committed files, which the purge's own commit left holding
    // every removal it owes.
    for (const int kind : {static_cast<int>(Kind::source), static_cast<int>(Kind::memory)}) {
        for (const int64_t shard : shardsOf(kind).shardsOwingPurge()) {
            if (auto folder = shardsOf(kind).compactionSource(shard)) {
                commitsHeld_ = true;
                return Compaction{kind, shard, std::move(*folder)};
            }
            shardsOf(kind).replaceByCompacted(shard);  // in memory: nothing to rewrite
        }
    }
    return std::nullopt;
}

void FullTextIndex::recordPurged() noexcept {
    if (!kept() || sources_->folder().empty()) return;
    int64_t through = 0;
    try {
        std::lock_guard held(shardsMutex_);
        if (commitsHeld_ || rebuildOwed_ || owesPurgeHeld()) return;
        through = committed_;
    } catch (...) {
        return;
    }
    try {
        FileProtection::writeAtomically(purgedRecord(), std::to_string(through) + "\n");
    } catch (...) {
    }
}

bool FullTextIndex::keeperPurgedThrough(int64_t change) const {
    if (folder_.empty()) return false;
    std::ifstream in(purgedRecord());
    int64_t through = 0;
    return in >> through && through >= change;
}

void FullTextIndex::finishCompaction(const Compaction& compaction) {
    holdShards();
    // What was applied meanwhile went into the old files' transaction: it is applied again,
    // into the copy, by this turn's end.
    forgetUncommitted();
    commitsHeld_ = false;
    shardsOf(compaction.kind).replaceByCompacted(compaction.shard);
}

void FullTextIndex::rebuild() {
    if (!kept()) return;
    holdShards();
    rebuildHeld();
}

void FullTextIndex::rebuildHeld() {
    try {
        wipeHeld();
    } catch (const std::exception& e) {
        turnOff(e.what());
        return;
    }
    if (sources_->folder().empty()) relistAll_ = true;
    else rebuildOwed_ = true;
    untrusted_ = false;
    failing_ = false;
    if (!rebuildBegan_) rebuildBegan_ = std::chrono::steady_clock::now();
}

bool FullTextIndex::rebuildIfFaster(Database& db) {
    if (!kept() || rebuildOwed_ || sources_->folder().empty()) return false;
    holdShards();
    int64_t waiting =
        db.fetchInt64("SELECT COUNT(*) FROM (SELECT 1 FROM full_text_pending WHERE change > ? LIMIT ?)",
                      {applied_, catchUpChanges + 1})
            .value_or(0);
    if (waiting <= catchUpChanges) return false;
    waiting = db.fetchInt64("SELECT COUNT(*) FROM full_text_pending WHERE change > ?", {applied_}).value_or(0);
    const int64_t rows = db.fetchInt64("SELECT COALESCE((SELECT MAX(seq) FROM source_records), 0) + "
                                       "COALESCE((SELECT MAX(seq) FROM memories), 0)")
                             .value_or(0);
    if (waiting <= rows / 4) return false;
    Log::info(kLogCategory, "The search index at " + named(folder_) + " is made again from the memory, which is faster "
                            "than taking in its changes one by one (" + std::to_string(waiting) +
                            " wait); searches use the database's own index until it is done.");
    rebuildHeld();
    return true;
}

bool FullTextIndex::rebuildBesideWriter(DatabaseWriter& writer, std::stop_token stop) {
    std::lock_guard run(rebuildRun_);
    if (!kept() || !rebuildOwed_) return true;
    struct Running {
        std::atomic<bool>& flag;
        explicit Running(std::atomic<bool>& f) : flag(f) { flag = true; }
        ~Running() { flag = false; }
    } running(rebuildRunning_);
    // After a full disk the rebuild is tried again now and then, not at every write.
    if (waitsForRoom()) {
        failing_ = true;
        return false;
    }
    const uint64_t generation = rebuildGeneration_;
    const auto interrupted = [&] { return stop.stop_requested() || rebuildGeneration_ != generation; };
    // The new shards, closed before they are put in place.
    struct Built {
        Built(const FullTextShards& liveSources, const FullTextShards& liveMemories)
            : sources(rebuildFolder(liveSources.folder()), liveSources.shardRows()),
              memories(rebuildFolder(liveMemories.folder()), liveMemories.shardRows()) {}
        FullTextShards sources, memories;
        FullTextShards& of(int kind) { return kind == static_cast<int>(Kind::memory) ? memories : sources; }
    };
    std::optional<Built> built;
    const auto abandon = [&] {
        built.reset();
        // Stopped (the store closes): the shards finished so far stay, and the next open goes
        // on from them.
        if (!(stop.stop_requested() && rebuildGeneration_ == generation)) removeRebuildLeftovers();
        // A swap that failed half way left a live folder missing: the shards are made there.
        for (const FullTextShards* live : {sources_.get(), memories_.get()}) {
            std::error_code ignored;
            fs::create_directories(live->folder(), ignored);
        }
        return false;
    };
    try {
        // The shards an interrupted rebuild finished are kept while the pending list still
        // holds every change since the oldest of them, which is taken again from there.
        std::optional<int64_t> left;
        const std::optional<int64_t> resumeFrom = writer.readThatCanWait([&](Database& db) {
            if (resumeToSay_) left = rebuildLeft(folder_, sources_->shardRows(), db);
            return resumableChange(db);
        });
        if (resumeToSay_.exchange(false) && left) {
            if (resumeFrom)
                Log::info(kLogCategory, "The search index goes on from the part made before the memory last closed "
                                        "(records still to take in: " + std::to_string(*left) + ").");
            else
                Log::info(kLogCategory, "The part of the search index made before the memory last closed cannot be "
                                        "used, as changes made since are no longer listed; the index is made from the "
                                        "start (records: " + std::to_string(*left) + ").");
        }
        if (resumeFrom) {
            for (const FullTextShards* live : {sources_.get(), memories_.get()}) {
                FullTextShards::removeUnfinished(rebuildFolder(live->folder()));
                std::error_code ignored;
                fs::remove_all(live->folder().string() + ".old", ignored);
            }
        } else {
            removeRebuildLeftovers();
        }
        built.emplace(*sources_, *memories_);
        // Every change listed after this snapshot is taken again below: the rows read in the
        // later snapshots hold some of them already, and applying a change twice is harmless.
        int64_t taken =
            resumeFrom ? *resumeFrom : writer.readThatCanWait([](Database& db) { return lastListedChange(db); });
        std::set<std::pair<int, int64_t>> finished;
        for (const int kind : kinds)
            for (const auto& [index, folder] : FullTextShards::shardFoldersIn(built->of(kind).folder()))
                finished.emplace(kind, index);
        ReadTurns turns(writer);
        // The shards of each kind, as far as its rows go now (rows added later are listed), are
        // built by a few threads at once, a shard each, below the captures in priority. A
        // shard's rows go into parts of `rowsPerPart` rows, each indexed from empty, which are
        // then merged into the shard: what Xapian holds of a part in memory is bounded, and
        // merging writes each posting list once, compactly. Xapian keeps a part's postings in a
        // tree a word, walked from its root for every row that holds the word: parts of a few
        // hundred rows keep those trees in the processor's caches (a fifth less work than 2,500
        // rows), while each part leaves a chunk of every word it holds in the shard (some 5 % to its
        // size).
        constexpr int64_t rowsPerPart = 500;  // some 12 MB of postings held a thread
        // A shard's rows are taken in slices of a few parts, any builder taking the next slice
        // of any shard, so that the builders end together (shard by shard, the last one ran
        // alone for up to a shard's time); the builder that ends a shard's last slice merges it.
        // Each part is kept once committed: a run a kill or a close interrupted left the parts it
        // finished, and this one takes only the rows between them, so that what a rebuild has
        // made survives at the grain of a part (a second or so of work), not of a whole shard.
        constexpr int64_t rowsPerSlice = 8 * rowsPerPart;
        struct ShardBuild {
            int kind;
            int64_t shard;
            std::mutex mutex;
            std::vector<FullTextShards::FinishedPart> parts;  // finished, in any order
            size_t slicesLeft;
        };
        struct Task {
            ShardBuild* shard;
            int64_t after;    // the slice's rows: those after it
            int64_t through;  // up to this one
        };
        std::vector<std::unique_ptr<ShardBuild>> shardBuilds;
        std::vector<Task> tasks;
        writer.readThatCanWait([&](Database& db) {
            for (const int kind : kinds) {
                const int64_t last = db.fetchInt64(tableOf(kind).last).value_or(0);
                const int64_t rowsPerShard = built->of(kind).shardRows();
                std::map<int64_t, std::vector<FullTextShards::FinishedPart>> kept;
                for (auto& part : FullTextShards::finishedPartsIn(built->of(kind).folder()))
                    kept[part.shard].push_back(std::move(part));
                for (int64_t shard = 0; shard * rowsPerShard < last; ++shard) {
                    if (finished.count({kind, shard})) continue;
                    auto& build = *shardBuilds.emplace_back(std::make_unique<ShardBuild>());
                    build.kind = kind;
                    build.shard = shard;
                    build.parts = std::move(kept[shard]);
                    // The rows between the parts kept (all of the shard's, without any), in
                    // slices; the shard's last slice also takes the rows added to it since they
                    // were counted. A shard whose parts hold all its rows is only merged.
                    const int64_t shardEnd = (shard + 1) * rowsPerShard;
                    std::vector<std::pair<int64_t, int64_t>> gaps;
                    int64_t from = shard * rowsPerShard;
                    for (const auto& part : build.parts) {
                        if (part.after > from) gaps.emplace_back(from, part.after);
                        from = std::max(from, part.through);
                    }
                    if (from < shardEnd) gaps.emplace_back(from, shardEnd);
                    const size_t before = tasks.size();
                    for (const auto& [after, through] : gaps) {
                        // Rows past the last one counted are read by the gap's last slice.
                        const int64_t counted = std::min(through, last);
                        int64_t at = after;
                        while (counted - at > rowsPerSlice) {
                            tasks.push_back({&build, at, at + rowsPerSlice});
                            at += rowsPerSlice;
                        }
                        tasks.push_back({&build, at, through});
                    }
                    if (tasks.size() == before) tasks.push_back({&build, shardEnd, shardEnd});
                    build.slicesLeft = tasks.size() - before;
                }
            }
        });
        std::atomic<bool> failed{false};
        const auto buildSlice = [&](const Task& task) {
            ShardBuild& shardBuild = *task.shard;
            const IndexedTable& table = tableOf(shardBuild.kind);
            FullTextShards& into = built->of(shardBuild.kind);
            const int64_t end = task.through;
            const fs::path shardFolder = FullTextShards::shardFolderIn(into.folder(), shardBuild.shard);
            std::vector<FullTextShards::FinishedPart> parts;
            std::optional<FullTextShards::Part> part;
            // A part holds the rows after the last part's up to its own last one; the slice's
            // last part, every row up to the slice's end.
            int64_t partAfter = task.after;
            const auto finishPart = [&](int64_t through) {
                part->finish(through);
                parts.push_back({shardBuild.shard, partAfter, through, part->folder()});
                partAfter = through;
                part.reset();
            };
            std::unique_ptr<FullTextTokenizer> tokenizer;
            int64_t after = task.after;
            for (bool more = after < end; more;) {
                if (interrupted() || failed) return;
                std::vector<RowTexts> rows;
                more = turns.read([&](Database& db) {
                    if (!tokenizer) tokenizer = tokenizerAfterReads(db);
                    const auto began = std::chrono::steady_clock::now();
                    for (;;) {
                        int64_t stepped = 0;
                        db.forEachRow(table.range, {after, end, readStep}, [&](const Row& row) {
                            after = row.int64(0);
                            rows.push_back(textsOf(row, after, 1));
                            ++stepped;
                        });
                        if (stepped < readStep) return false;
                        if (readTimeIsUp(began, rows.size())) return true;
                    }
                });
                for (const RowTexts& row : rows) {
                    if (!part) part.emplace(into.folder(), into.shardRows(), partAfter, taken);
                    part->add(row.seq, documentOf(*tokenizer, row.views(), table.weights));
                    if (part->rows() >= rowsPerPart) finishPart(row.seq);
                }
                if (part && !more) finishPart(end);
            }
            std::vector<FullTextShards::FinishedPart> shardParts;
            {
                std::lock_guard lock(shardBuild.mutex);
                shardBuild.parts.insert(shardBuild.parts.end(), parts.begin(), parts.end());
                if (--shardBuild.slicesLeft > 0) return;
                shardParts = shardBuild.parts;
            }
            std::sort(shardParts.begin(), shardParts.end(),
                      [](const auto& a, const auto& b) { return a.after < b.after; });
            std::vector<fs::path> folders;
            for (const auto& shardPart : shardParts) folders.push_back(shardPart.folder);
            if (!folders.empty()) FullTextShards::mergeParts(folders, shardFolder);
        };
        const size_t threads = std::clamp<size_t>(processorsToRunOn(), 1, 4);
        {
            // Each slice on a thread of its own, started from here at normal priority, which
            // stays there while the processors are otherwise idle and goes below the store's
            // other threads when other work wants them: captures, and the user's programs, keep
            // the processor when it is short. (A thread cannot take its priority back once it
            // has given it up.)
            struct Builder {
                std::jthread thread;
                bool done = true;
            };
            std::vector<Builder> builders(threads);
            std::mutex builderMutex;
            std::condition_variable builderDone;
            std::exception_ptr error;
            OtherWork otherWork;
            for (size_t next = 0; next < tasks.size() && !failed && !interrupted(); ++next) {
                Builder* free = nullptr;
                {
                    std::unique_lock lock(builderMutex);
                    builderDone.wait(lock, [&] {
                        for (Builder& builder : builders)
                            if (builder.done) free = &builder;
                        return free != nullptr;
                    });
                    free->done = false;
                }
                if (free->thread.joinable()) free->thread.join();
                const bool below = !otherWork.idle();
                free->thread = std::jthread([&, free, below, task = tasks[next]] {
                    if (below) ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 10);
                    try {
                        if (!failed) buildSlice(task);
                    } catch (...) {
                        std::lock_guard lock(builderMutex);
                        if (!error) error = std::current_exception();
                        failed = true;
                    }
                    std::lock_guard lock(builderMutex);
                    free->done = true;
                    builderDone.notify_all();
                });
            }
            for (Builder& builder : builders)
                if (builder.thread.joinable()) builder.thread.join();
            if (error) std::rethrow_exception(error);
        }
        if (interrupted()) return abandon();
        // The merged shards are opened for the changes made meanwhile.
        built->sources.reopen();
        built->memories.reopen();
        // The changes made meanwhile, in the same way, until few are left for the writer's turn:
        // each read takes the changes listed after `taken` with their rows as they are in its
        // snapshot (a row listed again within it once), none for a row deleted since.
        struct Listed {
            int kind;
            int64_t seq;
            std::optional<RowTexts> row;
        };
        struct ListedRead {
            std::vector<Listed> rows;
            int64_t changes = 0;
            int64_t through;
            bool toTheEnd = false;
        };
        const auto readListed = [&](Database& db, bool budgeted) {
            ListedRead read{.rows = {}, .changes = 0, .through = taken, .toTheEnd = false};
            const auto began = std::chrono::steady_clock::now();
            std::set<std::pair<int, int64_t>> seen;
            for (;;) {
                std::vector<std::tuple<int64_t, int, int64_t>> step;
                db.forEachRow("SELECT change, kind, seq FROM full_text_pending WHERE change > ? ORDER BY change LIMIT ?",
                              {read.through, readStep}, [&](const Row& row) {
                                  step.emplace_back(row.int64(0), static_cast<int>(row.int64(1)), row.int64(2));
                              });
                for (const auto& [change, kind, seq] : step) {
                    if (!seen.emplace(kind, seq).second) continue;
                    Listed& listed = read.rows.emplace_back(Listed{kind, seq, std::nullopt});
                    db.forEachRow(tableOf(kind).select, {seq},
                                  [&](const Row& row) { listed.row = textsOf(row, listed.seq, 0); });
                }
                read.changes += static_cast<int64_t>(step.size());
                if (!step.empty()) read.through = std::get<0>(step.back());
                if (static_cast<int64_t>(step.size()) < readStep) {
                    read.toTheEnd = true;
                    return read;
                }
                if (budgeted && readTimeIsUp(began, read.rows.size())) return read;
            }
        };
        // The changes each new shard took after it was merged, by kind and shard.
        std::map<std::pair<int, int64_t>, int64_t> changedSinceMerge;
        const auto applyListed = [&](FullTextTokenizer& tokenizer, const ListedRead& read) {
            for (const Listed& listed : read.rows) {
                FullTextShards& into = built->of(listed.kind);
                if (listed.row) into.replace(listed.seq, documentOf(tokenizer, listed.row->views(), tableOf(listed.kind).weights));
                else into.remove(listed.seq);
                ++changedSinceMerge[{listed.kind, (listed.seq - 1) / into.shardRows()}];
            }
            taken = read.through;
        };
        constexpr int64_t tailChanges = 32;  // changes left to the writer's turn, a few ms of it
        std::unique_ptr<FullTextTokenizer> tokenizer;
        // Rows written while the shards were made (an import's, a capture stream's) went into them
        // as live changes do, a flush at a time, each rewriting the end of every posting list it
        // touched and leaving blocks half full: a shard that took many is written afresh, as
        // the merge wrote the rest (a large import left its shards a third larger). What was
        // written during the copies is then taken in the same way, so that the writer's turn
        // still finds only a few changes; a few rounds at most, should writes keep filling shards.
        constexpr int compactionRounds = 3;
        for (int round = 0;; ++round) {
            for (;;) {
                if (interrupted()) return abandon();
                const ListedRead read = turns.read([&](Database& db) {
                    if (!tokenizer) tokenizer = tokenizerAfterReads(db);
                    return readListed(db, true);
                });
                applyListed(*tokenizer, read);
                if (read.toTheEnd && read.changes <= tailChanges) break;
            }
            built->sources.commit(taken);
            built->memories.commit(taken);
            if (round == compactionRounds) break;
            bool compacted = false;
            for (auto at = changedSinceMerge.begin(); at != changedSinceMerge.end();) {
                FullTextShards& shards = built->of(at->first.first);
                if (at->second < std::max<int64_t>(1, shards.shardRows() / compactionShare)) {
                    ++at;
                    continue;
                }
                if (interrupted()) return abandon();
                shards.compact(at->first.second);
                compacted = true;
                at = changedSinceMerge.erase(at);
            }
            if (!compacted) break;
        }
        if (interrupted()) return abandon();
        // The writer's turn: the last changes, the commit and the swap. A change listed since the
        // last read is taken whatever their number: the few a capture stream writes meanwhile.
        const auto claim = claimShards();
        const bool swapped = writer.write([&](Database& db) {
            if (!kept() || rebuildGeneration_ != generation) return false;
            holdShards();
            applyListed(tokenizerOf(db), readListed(db, false));
            built->sources.commit(taken);
            built->memories.commit(taken);
            built.reset();
            for (FullTextShards* live : {sources_.get(), memories_.get()}) {
                const fs::path old = live->folder().string() + ".old";
                if (fs::exists(live->folder())) fs::rename(live->folder(), old);
                fs::rename(rebuildFolder(live->folder()), live->folder());
                fs::remove_all(old);
                live->reopen();
            }
            applied_ = committed_ = taken;
            pruned_ = uncommitted_ = 0;
            unapplied_ = relistAll_ = reopenOwed_ = false;
            rebuildOwed_ = false;
            hasRoomAgain();
            // A shard just made that does not open soundly: made again once more.
            if (noteSetAside()) rebuildHeld();
            return true;
        });
        if (!swapped) return abandon();
        return true;
    } catch (const std::exception& e) {
        // For want of room the rebuild waits a while, as the shards' own writes do.
        const bool forSpace = (built && (built->sources.failedForSpace() || built->memories.failedForSpace())) ||
                              saysNoSpace(e.what());
        abandon();
        if (forSpace) diskIsFull();
        return false;
    } catch (...) {
        return abandon();
    }
}

void FullTextIndex::wipe() {
    if (!kept()) return;
    holdShards();
    wipeHeld();
}

void FullTextIndex::wipeHeld() {
    // A wipe may number the changes from the start again: the record of an earlier numbering
    // would tell other stores that removals not yet made were made.
    if (!folder_.empty()) fs::remove(purgedRecord());
    sources_->wipe();
    memories_->wipe();
    // What an interrupted rebuild kept is of the rows as they were; a rebuild that runs now
    // removes its own when it sees the wipe.
    if (!rebuildRunning_) removeRebuildLeftovers();
    applied_ = committed_ = pruned_ = uncommitted_ = 0;
    unapplied_ = relistAll_ = false;
    wipedInTurn_ = true;
    rebuildOwed_ = false;
    ++rebuildGeneration_;
}

}  // namespace daxel
