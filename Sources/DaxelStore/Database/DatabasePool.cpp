#include "DaxelStore/Database/DatabasePool.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <string>

namespace daxel {

namespace {

/// How soon a long log that could not be cut back is tried again.
constexpr auto kLongLogRetry = std::chrono::milliseconds(250);

/// The bound of the pools opened next (`DatabasePool::setLogBound`).
std::atomic<std::uintmax_t> logBoundOfNewPools{DatabasePool::defaultLogBound};

/// Set on a thread while it holds the pool's checkpoints (`withoutCheckpoints`): a write it makes
/// meanwhile does not wait for a copy, which could not run.
thread_local bool holdingCheckpoints = false;

/// A log frame's header beside its page.
constexpr int64_t kFrameHeaderBytes = 24;

/// Counts a turn of the writer as ended when it goes out of scope, however the turn ended.
struct CountsTurn {
    std::atomic<uint64_t>& turns;
    ~CountsTurn() { ++turns; }
};

}  // namespace

void DatabaseWriter::runWriteTurn(Database& db, const Body& body) {
    try {
        db.inTransaction(Database::TransactionKind::immediate, [&] {
            body(db);
            if (hooks_.beforeCommit) hooks_.beforeCommit(db);
        });
    } catch (...) {
        if (hooks_.rolledBack) hooks_.rolledBack();
        throw;
    }
    if (hooks_.committed) hooks_.committed();
}

DatabaseWriter::ReadsHeld::ReadsHeld(DatabaseWriter& writer, std::chrono::steady_clock::time_point until)
    : writer_(writer) {
    std::unique_lock lock(writer_.waitingReadsMutex_);
    ++writer_.waitingReadsHolds_;
    writer_.waitingReadsChanged_.wait_until(lock, until, [&] { return writer_.waitingReadsUnderWay_ == 0; });
}

DatabaseWriter::ReadsHeld::~ReadsHeld() {
    std::lock_guard lock(writer_.waitingReadsMutex_);
    --writer_.waitingReadsHolds_;
    writer_.waitingReadsChanged_.notify_all();
}

void DatabaseWriter::pauseBetweenCopies(int attempt) {
    std::this_thread::sleep_for(attempt < 10 ? std::chrono::milliseconds(1) : std::chrono::milliseconds(5));
}

bool DatabaseWriter::restartLog(std::stop_token stop, std::chrono::milliseconds onTurn) {
    const auto restart = [](Database& db, std::chrono::microseconds readersWait) {
        if (!db.checkpointWaitingAtMost(CheckpointMode::restart, readersWait)) return false;
        // The log starts again from its beginning with the next commit that writes a page:
        // one that writes the header's user version as it is, so that the old frames lie past
        // the log's end at once, whether or not another write comes, and SQLite cuts the file
        // back to its journal size limit there and then.
        db.inTransaction(Database::TransactionKind::immediate, [&] {
            const int64_t version = db.fetchInt64("PRAGMA user_version").value_or(0);
            db.execute("PRAGMA user_version = " + std::to_string(version));
        });
        return true;
    };
    return onCopiedLog(restart, stop, std::chrono::seconds(2), onTurn);
}

// MARK: - Pool

DatabasePool::DatabasePool(std::string path, DatabaseConfiguration configuration, Options options)
    : path_(std::move(path)),
      openPath_(options.openPath.empty() ? path_ : options.openPath),
      configuration_(std::move(configuration)),
      maximumReaderCount_(options.maximumReaderCount == 0 ? 1 : options.maximumReaderCount),
      logBound_(logBoundOfNewPools.load()) {
    if (configuration_.readOnly) {
        // Nothing is created or changed: one reader proves the file opens.
        idleReaders_.push_back(openConnection(Database::OpenMode::readOnly));
        openReaderCount_ = 1;
        return;
    }
    writer_ = openConnection(Database::OpenMode::readWriteCreate);
    auto mode = writer_->fetchText("PRAGMA journal_mode = WAL");
    if (!mode || *mode != "wal")
        throw SQLiteError(SQLITE_ERROR, "Could not switch the database to write-ahead logging (journal mode is " +
                                            mode.value_or("unknown") + ").");
    pageSize_ = writer_->fetchInt64("PRAGMA page_size").value_or(pageSize_);
    // SQLite itself cuts a long log's file back as it starts the log again, under its own write
    // lock: no file of the store is cut beside it, so any number of processes may write.
    writer_->execute("PRAGMA journal_size_limit = " + std::to_string(longestLogFile));
    // The log is copied into the file beside the writer, by a thread of the pool's own: a
    // commit that copied it itself would hold the writer for the copy and the file's syncs.
    // Once a copy has taken the whole log, a log file left long (a large transaction's, or one
    // that readers kept from starting again) is started again and so cut back, so that it
    // never stays large while the store is open; one that cannot be yet is tried again a
    // little later, also when no commit asks.
    checkpointThread_ = std::jthread([this](std::stop_token stop) {
        std::unique_lock lock(checkpointWantedMutex_);
        bool longLogLeft = false;
        for (;;) {
            const auto wanted = [&] { return checkpointWanted_; };
            if (longLogLeft) checkpointWake_.wait_for(lock, stop, kLongLogRetry, wanted);
            else checkpointWake_.wait(lock, stop, wanted);
            if (stop.stop_requested()) return;
            checkpointWanted_ = false;
            lock.unlock();
            const std::optional<bool> whole = passiveBesideWriter(true);
            longLogLeft = whole && logFileLength() > longestLogFile;
            if (longLogLeft && *whole) {
                try {
                    longLogLeft = !restartLog(stop) || logFileLength() > longestLogFile;
                } catch (const SQLiteError&) {
                }
            }
            lock.lock();
        }
    });
    writer_->setCheckpointsElsewhere([this] {
        {
            std::lock_guard lock(checkpointWantedMutex_);
            checkpointWanted_ = true;
        }
        checkpointWake_.notify_one();
    });
    writer_->setAutomaticCheckpoints(true);
}

std::uintmax_t DatabasePool::setLogBound(std::uintmax_t bytes) { return logBoundOfNewPools.exchange(bytes); }

DatabasePool::~DatabasePool() {
    if (checkpointThread_.joinable()) {
        checkpointThread_.request_stop();
        checkpointThread_.join();
    }
}

std::uintmax_t DatabasePool::logFileLength() const {
    std::error_code absent;
    const auto length = std::filesystem::file_size(path_ + "-wal", absent);
    return absent ? 0 : length;
}

std::unique_ptr<Database> DatabasePool::openConnection(Database::OpenMode mode) const {
    return std::make_unique<Database>(openPath_, mode, configuration_);
}

void DatabasePool::writeErased(const Body& body) {
    bool wroteMany = false;
    {
        std::lock_guard lock(writerMutex_);
        // A read-only pool still has a writer, opened read-only, so that SQLite itself refuses writes.
        if (!writer_) writer_ = openConnection(Database::OpenMode::readOnly);
        const CountsTurn ended{writerTurns_};
        const uint64_t commits = writer_->logCommits();
        const int pages = writer_->logPagesAfterCommit();
        runWriteTurn(*writer_, body);
        if (writer_->logCommits() != commits) {
            // A log started again by this commit holds only its pages.
            const int after = writer_->logPagesAfterCommit();
            const auto added = static_cast<std::uintmax_t>(after > pages ? after - pages : after);
            wroteMany = added * static_cast<std::uintmax_t>(pageSize_ + kFrameHeaderBytes) >= logBound_ / manyPagesShare;
        }
    }
    // A large transaction (an import's, a backfill's, never a capture's) has a long log started
    // again itself, outside its own turn: the writes of others go on meanwhile, and its next
    // transaction writes at the log's beginning.
    if (wroteMany) keepLogBounded();
}

void DatabasePool::writeWithoutTransactionErased(const Body& body) {
    // No checkpoint runs beside it: such a write may checkpoint itself, which another would make
    // fail at once.
    std::lock_guard checkpoints(checkpointerMutex_);
    std::lock_guard lock(writerMutex_);
    if (!writer_) writer_ = openConnection(Database::OpenMode::readOnly);
    const CountsTurn ended{writerTurns_};
    body(*writer_);
}

void DatabasePool::withoutCheckpointsErased(const std::function<void()>& body) {
    std::lock_guard checkpoints(checkpointerMutex_);
    const bool held = std::exchange(holdingCheckpoints, true);
    try {
        body();
    } catch (...) {
        holdingCheckpoints = held;
        throw;
    }
    holdingCheckpoints = held;
}

void DatabasePool::dropReaderAttachments() {
    std::lock_guard lock(readersMutex_);
    ++readerGeneration_;
    for (auto& reader : idleReaders_) reader->dropAttachments();
}

void DatabasePool::readErased(const Body& body) {
    std::unique_ptr<Database> reader;
    uint64_t generation = 0;
    {
        std::unique_lock lock(readersMutex_);
        readerAvailable_.wait(lock, [&] { return !idleReaders_.empty() || openReaderCount_ < maximumReaderCount_; });
        generation = readerGeneration_;
        if (!idleReaders_.empty()) {
            reader = std::move(idleReaders_.back());
            idleReaders_.pop_back();
        } else {
            ++openReaderCount_;
        }
    }
    if (!reader) {
        try {
            reader = openConnection(Database::OpenMode::readOnly);
        } catch (...) {
            std::lock_guard lock(readersMutex_);
            --openReaderCount_;
            readerAvailable_.notify_one();
            throw;
        }
    }
    struct GiveBack {
        DatabasePool& pool;
        std::unique_ptr<Database>& reader;
        uint64_t generation;
        ~GiveBack() {
            std::lock_guard lock(pool.readersMutex_);
            if (generation != pool.readerGeneration_) reader->dropAttachments();
            pool.idleReaders_.push_back(std::move(reader));
            pool.readerAvailable_.notify_one();
        }
    } giveBack{*this, reader, generation};
    Database& db = *reader;
    db.inTransaction(Database::TransactionKind::deferred, [&] { body(db); });
}

void DatabasePool::checkpoint(CheckpointMode mode) {
    if (configuration_.readOnly) return;
    std::lock_guard checkpoints(checkpointerMutex_);
    std::lock_guard lock(writerMutex_);
    writer_->checkpoint(mode);
}

bool DatabasePool::checkpointBesideWriter() { return passiveBesideWriter().has_value(); }

bool DatabasePool::copyLogBesideWriter() {
    if (!passiveBesideWriter().value_or(false)) return false;
    if (configuration_.readOnly || writer_->logCommits() == commitsAtCopy_) return true;
    // The checkpoint copies the frames the log held as it began: a commit while it ran leaves
    // frames it never saw, and until they are copied too the log cannot start again from its
    // beginning. A second copy takes them (a short one), whole only when no commit came during it.
    return passiveBesideWriter().value_or(false) && writer_->logCommits() == commitsAtCopy_;
}

uint32_t DatabasePool::framesLeftAfterCopy() const noexcept {
    if (configuration_.readOnly) return 0;
    const int copied = framesCopied_;
    if (writer_->logCommits() == commitsAtCopy_) {
        const int inLog = framesAtCopy_;
        return inLog > copied ? static_cast<uint32_t>(inLog - copied) : 0;
    }
    // Commits since: the frames past what was copied, or all of them in a log started again.
    const int now = writer_->logPagesAfterCommit();
    return static_cast<uint32_t>(now >= copied ? now - copied : now);
}

bool DatabasePool::logPastAQuarterOfItsBound() const noexcept {
    const auto pages = static_cast<std::uintmax_t>(std::max(writer_->logPagesAfterCommit(), 0));
    return 4 * pages * static_cast<std::uintmax_t>(pageSize_ + kFrameHeaderBytes) >= logBound_;
}

void DatabasePool::keepLogBoundedWaiting(std::chrono::seconds patience) {
    if (configuration_.readOnly || holdingCheckpoints || !logPastAQuarterOfItsBound()) return;
    // A copy alone leaves the start of the log to the next commit, which a capture begun during
    // the copy makes longer instead: the log is started again on the writer's turn. The long
    // write waits for it (captures go on meanwhile), up to `boundPatience` for readers.
    const auto giveUp = std::chrono::steady_clock::now() + patience;
    auto onTurn = readersOnTurn;
    for (int attempt = 0; logPastAQuarterOfItsBound(); ++attempt, onTurn = std::min(2 * onTurn, longestReadersOnTurn)) {
        try {
            if (restartLog({}, onTurn)) return;
        } catch (const SQLiteError&) {
            // Left to the next turn's look, or to the pool's own checkpoints.
            return;
        }
        if (std::chrono::steady_clock::now() >= giveUp) return;
        pauseBetweenCopies(attempt);
    }
}

std::optional<int> DatabasePool::logPagesToCopy() const noexcept {
    if (configuration_.readOnly || !writer_->checkpointsElsewhereOn()) return std::nullopt;
    return writer_->logPagesAfterCommit();
}

bool DatabasePool::copyLogAsAsked() { return passiveBesideWriter(true).value_or(false); }

std::optional<bool> DatabasePool::passiveBesideWriter(bool asked) {
    if (configuration_.readOnly) return true;
    std::lock_guard lock(checkpointerMutex_);
    // A deletion that turned the writer's checkpoints off after a commit asked for one leaves
    // its log to the purge: the late checkpoint would copy that log into the file as well.
    if (asked && !writer_->checkpointsElsewhereOn()) return std::nullopt;
    try {
        if (!checkpointer_) {
            checkpointer_ = openConnection(Database::OpenMode::readWriteCreate);
            checkpointer_->execute("PRAGMA journal_size_limit = " + std::to_string(longestLogFile));
            // A connection that has read nothing yet does not know the file's log, and its
            // checkpoints copy nothing (reporting the log copied).
            checkpointer_->fetchInt64("PRAGMA schema_version");
        }
        const uint64_t commits = writer_->logCommits();
        const Database::CheckpointFrames frames = checkpointer_->checkpointCounting(CheckpointMode::passive);
        framesAtCopy_ = frames.inLog;
        framesCopied_ = frames.inFile;
        commitsAtCopy_ = commits;
        return frames.whole();
    } catch (const SQLiteError&) {
        return std::nullopt;
    }
}

// MARK: - Queue

DatabaseQueue::DatabaseQueue(std::string path, DatabaseConfiguration configuration)
    : path_(path == ":memory:" ? std::string() : path), configuration_(std::move(configuration)) {
    db_ = std::make_unique<Database>(path, configuration_.readOnly ? Database::OpenMode::readOnly
                                                                   : Database::OpenMode::readWriteCreate,
                                     configuration_);
}

DatabaseQueue::~DatabaseQueue() = default;

void DatabaseQueue::writeErased(const Body& body) {
    std::lock_guard lock(mutex_);
    runWriteTurn(*db_, body);
}

void DatabaseQueue::readErased(const Body& body) {
    std::lock_guard lock(mutex_);
    Database& db = *db_;
    db.inTransaction(Database::TransactionKind::deferred, [&] { body(db); });
}

void DatabaseQueue::writeWithoutTransactionErased(const Body& body) {
    std::lock_guard lock(mutex_);
    body(*db_);
}

}  // namespace daxel
