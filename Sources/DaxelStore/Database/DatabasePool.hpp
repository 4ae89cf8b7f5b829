#pragma once
// Access to one database file from many threads: a pool with one fixed writer connection and
// concurrent reader connections in write-ahead-log mode, a read-only pool, and a single
// in-memory connection. All three answer the same `DatabaseWriter` interface.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "DaxelCore/Support/FifoMutex.hpp"
#include "DaxelStore/Database/SQLiteDatabase.hpp"

namespace daxel {

class DatabaseWriter {
public:
    virtual ~DatabaseWriter() = default;

    /// Runs `body(Database&)` in one write transaction on the writer connection; writes are
    /// serialised. Returns what the body returns.
    template <class F>
    auto write(F&& body) -> std::invoke_result_t<F&, Database&> {
        return run(&DatabaseWriter::writeErased, std::forward<F>(body));
    }
    /// Runs `body(Database&)` in one snapshot read on a reader connection.
    template <class F>
    auto read(F&& body) -> std::invoke_result_t<F&, Database&> {
        return run(&DatabaseWriter::readErased, std::forward<F>(body));
    }
    /// `read`, for reads that can wait a moment before they begin (a rebuild's): none begins
    /// while a turn that empties the log is being made ready (`ReadsHeld`). Each should be short,
    /// as the turn waits for those under way.
    template <class F>
    auto readThatCanWait(F&& body) -> std::invoke_result_t<F&, Database&> {
        {
            std::unique_lock lock(waitingReadsMutex_);
            waitingReadsChanged_.wait(lock, [&] { return waitingReadsHolds_ == 0; });
            ++waitingReadsUnderWay_;
        }
        struct Leave {
            DatabaseWriter& writer;
            ~Leave() {
                std::lock_guard lock(writer.waitingReadsMutex_);
                --writer.waitingReadsUnderWay_;
                writer.waitingReadsChanged_.notify_all();
            }
        } leave{*this};
        return read(std::forward<F>(body));
    }
    /// While it lives, no read that can wait (`readThatCanWait`) begins; made, it has waited
    /// for those under way to end, up to `until`. A turn that empties the log waits on the
    /// writer's turn only for the reads begun before it, briefly: a rebuild reading from several
    /// threads on a busy machine would otherwise have one under way at every such turn.
    class ReadsHeld {
    public:
        ReadsHeld(DatabaseWriter& writer, std::chrono::steady_clock::time_point until);
        ~ReadsHeld();
        ReadsHeld(const ReadsHeld&) = delete;
        ReadsHeld& operator=(const ReadsHeld&) = delete;

    private:
        DatabaseWriter& writer_;
    };

    /// Runs `body(Database&)` on the writer connection outside any transaction, with no other
    /// write running (for VACUUM and other statements that refuse a transaction).
    template <class F>
    auto writeWithoutTransaction(F&& body) -> std::invoke_result_t<F&, Database&> {
        return run(&DatabaseWriter::writeWithoutTransactionErased, std::forward<F>(body));
    }

    /// Runs `body` while no checkpoint copies the log into the file (writes go on, into the log):
    /// what reads the file itself, beside the writer, reads one state of it.
    template <class F>
    auto withoutCheckpoints(F&& body) -> std::invoke_result_t<F&> {
        using R = std::invoke_result_t<F&>;
        if constexpr (std::is_void_v<R>) {
            withoutCheckpointsErased([&] { body(); });
        } else {
            std::optional<R> out;
            withoutCheckpointsErased([&] { out.emplace(body()); });
            return std::move(*out);
        }
    }
    /// Checkpoints the write-ahead log on the writer connection (nothing for an in-memory store).
    virtual void checkpoint(CheckpointMode mode) = 0;
    /// A passive checkpoint on a connection of its own, outside the writer's turn: copies what
    /// the write-ahead log holds into the file as far as readers allow while writes go on, so a
    /// later checkpoint on the writer has little left to copy. False when it could not run (a
    /// checkpoint already running, an error); nothing for an in-memory or read-only store.
    virtual bool checkpointBesideWriter() = 0;
    /// The same checkpoint beside the writer; true only when every page of the log was in the
    /// file after it (none the writer committed meanwhile, none a reader kept it from copying).
    virtual bool copyLogBesideWriter() { return checkpointBesideWriter(); }
    /// The frames of the log that the last copy beside the writer left out of the file, with the
    /// frames this process's commits have added since: what a checkpoint on the writer's turn
    /// has still to copy (another process's commits since are not seen). 0 without a log.
    virtual uint32_t framesLeftAfterCopy() const noexcept { return 0; }
    /// How many turns of the writer have ended: a turn that began and ended between two reads
    /// shows as a change.
    virtual uint64_t writerTurns() const noexcept { return 0; }
    /// The pages the log held after the writer's last commit while its commits ask for
    /// checkpoints; none when they do not (a deletion leaves its log to the purge) or there is
    /// no log.
    virtual std::optional<int> logPagesToCopy() const noexcept { return std::nullopt; }
    /// A copy of the log beside the writer such as its commits ask for: none runs while they do
    /// not ask (false). True only when every page of the log was in the file after it.
    virtual bool copyLogAsAsked() { return false; }

    /// Runs `turn(Database&, readersWait)` on the writer's turn, outside a transaction, once the
    /// log has been copied into the file beside the writer, so that a checkpoint in the turn has
    /// little or nothing left to copy and sync while captures wait: a copy that captures (or
    /// readers) kept far from whole is made again, the turn giving the writer back at once.
    /// Captures that write without a pause leave after every copy the frames that came while it
    /// ran: after `copiesBeforeShortTail` copies the turn runs with what is left when that is a
    /// short tail: at most `fewFrames`; at most `manyFrames` that came during a copy of at most
    /// `shortCopy` (copying them takes less than that copy, as copying a capture's pages takes
    /// less than writing them); or, on a disk whose syncs alone take longer, at most `manyFrames`
    /// after twice as many copies. Never the copy of a long log. The turn's checkpoint waits for
    /// readers that still use the log up to `readersWait` (`Database::checkpointWaitingAtMost`):
    /// the first turn not at all; one that came out falsy so (readers kept its checkpoint from
    /// finishing) is run once more, on a log copied again, waiting up to `readersOnTurn` for the
    /// reads under way (or `onTurn`, for a caller that has seen such waits fail), which no new
    /// frame can prolong while the writer is held. Its outcome is the answer; after `patience`
    /// (or `stop`) without one, `R{}` (false, none).
    static constexpr int copiesBeforeShortTail = 3;
    static constexpr uint32_t fewFrames = 64;
    static constexpr uint32_t manyFrames = 1024;
    static constexpr std::chrono::milliseconds shortCopy{10};
    /// The longest a turn holds the writer for the reads under way: captures wait one such turn.
    static constexpr std::chrono::milliseconds readersOnTurn{5};
    template <class F>
    auto onCopiedLog(F&& turn, std::stop_token stop = {}, std::chrono::milliseconds patience = std::chrono::seconds(2),
                     std::chrono::milliseconds onTurn = readersOnTurn)
        -> std::invoke_result_t<F&, Database&, std::chrono::microseconds> {
        using R = std::invoke_result_t<F&, Database&, std::chrono::microseconds>;
        const auto giveUp = std::chrono::steady_clock::now() + patience;
        std::chrono::microseconds readersWait{0};
        for (int attempt = 0; !stop.stop_requested(); ++attempt) {
            const auto copyBegan = std::chrono::steady_clock::now();
            copyLogBesideWriter();
            const bool copyWasShort = std::chrono::steady_clock::now() - copyBegan <= shortCopy;
            auto out = writeWithoutTransaction([&](Database& db) -> std::optional<R> {
                const uint32_t left = framesLeftAfterCopy();
                const bool shortTail =
                    left <= fewFrames ||
                    (left <= manyFrames && (copyWasShort || attempt >= 2 * copiesBeforeShortTail));
                if (left > 0 && (attempt < copiesBeforeShortTail || !shortTail)) return std::nullopt;
                return turn(db, readersWait);
            });
            if (out && (static_cast<bool>(*out) || readersWait > std::chrono::microseconds::zero()))
                return std::move(*out);
            if (out) readersWait = onTurn;
            if (std::chrono::steady_clock::now() >= giveUp) break;
            pauseBetweenCopies(attempt);
        }
        return R{};
    }
    /// Starts the log again from its beginning on a copied log (`onCopiedLog`): a restarting
    /// checkpoint, then a commit that writes the log's first frame again, at which SQLite cuts
    /// the log's file back to `longestLogFile` (its journal size limit) under its own write lock.
    /// False when the log could not be started again (a reader still uses it, or no copy came
    /// near whole in time).
    bool restartLog(std::stop_token stop = {}, std::chrono::milliseconds onTurn = readersOnTurn);
    /// Between the turns of a long write (an import's transactions, a deletion's turns, a
    /// purge's slices): once the log holds a quarter of `logBound()` or more, starts it again
    /// (`restartLog`: copied beside the writer while captures go on, then restarted on a turn of
    /// the writer), so that the next turn writes at its beginning rather than make it longer. A
    /// reader (or another process's writer) that keeps it from starting again is waited for up
    /// to `boundPatience`; reads that each outlast the wait on the writer's turn (the index's,
    /// as it takes in what the long write wrote) are waited for twice as long after each attempt
    /// they spoil, up to `longestReadersOnTurn`. A write whose own transaction wrote many pages
    /// does so by itself as it ends.
    virtual void keepLogBounded() {}
    static constexpr std::chrono::seconds boundPatience{10};
    /// `keepLogBounded` for a long write that would rather wait than make the log longer (an
    /// import between its parts): readers are waited for up to `patience`. The reads that keep
    /// the log from starting again are mostly the index's, taking in what the write committed,
    /// which end once the write pauses.
    virtual void keepLogBoundedWaiting(std::chrono::seconds patience) {
        (void)patience;
        keepLogBounded();
    }
    /// The longest a turn that starts the log again, or empties it, waits for the reads under
    /// way: captures wait once that long, on a machine whose reads outlast the shorter waits.
    static constexpr std::chrono::milliseconds longestReadersOnTurn{160};
    /// Whether the log held a quarter of its bound or more after the writer's last commit, and
    /// so waits to start again (`keepLogBounded`): writes that can wait (a merge of FTS5's
    /// segments) leave their turn until it has, rather than make it longer meanwhile.
    virtual bool logWaitsToStartAgain() const noexcept { return false; }
    virtual bool isReadOnly() const noexcept = 0;
    /// Drops what reader connections keep for their next reads (Database::attachment): at once
    /// for the idle ones, for a busy one when it comes back. For files replaced under them (a
    /// purge's rewritten shards), which would otherwise stay open until a reader's next read.
    virtual void dropReaderAttachments() {}
    /// The path of the file, empty for an in-memory database.
    virtual const std::string& path() const noexcept = 0;

    /// Work that closes every write transaction, on the writer's turn: `beforeCommit` runs
    /// inside it after the body, `committed` after its commit, `rolledBack` after a transaction
    /// that did not commit (the body's, the hook's or the commit's own failure). Set before the
    /// first write; writes without a transaction have none.
    struct TurnHooks {
        std::function<void(Database&)> beforeCommit;
        std::function<void()> committed;
        std::function<void()> rolledBack;
    };
    void setTurnHooks(TurnHooks hooks) { hooks_ = std::move(hooks); }

protected:
    using Body = std::function<void(Database&)>;
    static void pauseBetweenCopies(int attempt);
    /// One write transaction of `body` on `db` with the turn's hooks.
    void runWriteTurn(Database& db, const Body& body);
    virtual void writeErased(const Body& body) = 0;
    virtual void readErased(const Body& body) = 0;
    virtual void writeWithoutTransactionErased(const Body& body) = 0;
    virtual void withoutCheckpointsErased(const std::function<void()>& body) { body(); }

private:
    template <class F>
    auto run(void (DatabaseWriter::*access)(const Body&), F&& body) -> std::invoke_result_t<F&, Database&> {
        using R = std::invoke_result_t<F&, Database&>;
        if constexpr (std::is_void_v<R>) {
            (this->*access)([&](Database& db) { body(db); });
        } else {
            std::optional<R> out;
            (this->*access)([&](Database& db) { out.emplace(body(db)); });
            return std::move(*out);
        }
    }

    TurnHooks hooks_;

    std::mutex waitingReadsMutex_;
    std::condition_variable waitingReadsChanged_;
    int waitingReadsUnderWay_ = 0;  // guarded by waitingReadsMutex_
    int waitingReadsHolds_ = 0;     // guarded by waitingReadsMutex_
};

/// A pool over one file: one writer connection that every write uses (so connection-local
/// objects such as TEMP tables and triggers live on it), and up to `maximumReaderCount` reader
/// connections opened on demand. The writable pool switches the file to WAL mode, and the
/// automatic checkpoints of the writer's commits run on a thread and connection of the pool's own.
class DatabasePool final : public DatabaseWriter {
public:
    struct Options {
        size_t maximumReaderCount = 5;
        /// Opens the connections with this path instead of the file path (a "file:" URI with
        /// parameters such as "immutable=1"); empty uses the path itself.
        std::string openPath;
    };

    /// Opens the writer connection at once (read-write, creating the file, in WAL mode), or for
    /// a read-only pool one read-only connection; throws SQLiteError.
    DatabasePool(std::string path, DatabaseConfiguration configuration, Options options);
    DatabasePool(std::string path, DatabaseConfiguration configuration)
        : DatabasePool(std::move(path), std::move(configuration), Options{}) {}
    ~DatabasePool() override;

    /// The longest the log's file stays while the writer's commits ask for checkpoints: past it,
    /// once a copy has taken the whole log, it is started again, and SQLite cuts its file back
    /// to this length (the connections' journal size limit) as it does.
    static constexpr std::uintmax_t longestLogFile = std::uintmax_t{16} << 20;
    /// The most the log's file reaches while long writes go on (`keepLogBounded`), leaving room
    /// for the transaction that passes a quarter of it (an import's of thousands of rows, an
    /// index merge FTS5 makes in one commit) and the captures beside it: the pools opened from
    /// now on in this process take `bytes` (tests make it small, with writes to match). Returns
    /// the bound it replaces.
    static constexpr std::uintmax_t defaultLogBound = std::uintmax_t{256} << 20;
    static std::uintmax_t setLogBound(std::uintmax_t bytes);
    std::uintmax_t logBound() const noexcept { return logBound_; }
    /// A transaction that writes this share of the bound or more (2 MB of the default bound)
    /// looks at the log as it ends (`keepLogBounded`).
    static constexpr std::uintmax_t manyPagesShare = 128;

    void checkpoint(CheckpointMode mode) override;
    bool checkpointBesideWriter() override;
    bool copyLogBesideWriter() override;
    uint64_t writerTurns() const noexcept override { return writerTurns_.load(); }
    std::optional<int> logPagesToCopy() const noexcept override;
    bool copyLogAsAsked() override;
    uint32_t framesLeftAfterCopy() const noexcept override;
    void keepLogBounded() override { keepLogBoundedWaiting(boundPatience); }
    void keepLogBoundedWaiting(std::chrono::seconds patience) override;
    bool logWaitsToStartAgain() const noexcept override {
        return !configuration_.readOnly && logPastAQuarterOfItsBound();
    }
    bool isReadOnly() const noexcept override { return configuration_.readOnly; }
    void dropReaderAttachments() override;
    const std::string& path() const noexcept override { return path_; }

private:
    void writeErased(const Body& body) override;
    void readErased(const Body& body) override;
    void writeWithoutTransactionErased(const Body& body) override;
    void withoutCheckpointsErased(const std::function<void()>& body) override;

    std::unique_ptr<Database> openConnection(Database::OpenMode mode) const;
    /// The length of the log's file in bytes, 0 without one.
    std::uintmax_t logFileLength() const;
    /// A passive checkpoint on the checkpoint connection: whether the whole log was copied, or
    /// none when it could not run. One a commit `asked` for runs only while the writer's
    /// commits still ask for them.
    std::optional<bool> passiveBesideWriter(bool asked = false);
    /// Whether the log holds a quarter of the bound or more after the writer's last commit.
    bool logPastAQuarterOfItsBound() const noexcept;

    std::string path_;
    std::string openPath_;
    DatabaseConfiguration configuration_;
    size_t maximumReaderCount_;

    // Handed over in arrival order, so a write that waits is not passed over by a run of short
    // writes from one thread (the slices of a full-text purge).
    FifoMutex writerMutex_;
    std::unique_ptr<Database> writer_;
    std::atomic<uint64_t> writerTurns_{0};

    std::mutex checkpointerMutex_;
    std::unique_ptr<Database> checkpointer_;  // opened on first use
    // What the last passive copy found, and the writer's commits as it began.
    std::atomic<int> framesAtCopy_{0};
    std::atomic<int> framesCopied_{0};
    std::atomic<uint64_t> commitsAtCopy_{0};

    std::uintmax_t logBound_;
    int64_t pageSize_ = 4096;

    // The writer's automatic checkpoints, run beside it.
    std::mutex checkpointWantedMutex_;
    std::condition_variable_any checkpointWake_;
    bool checkpointWanted_ = false;  // guarded by checkpointWantedMutex_
    std::jthread checkpointThread_;

    std::mutex readersMutex_;
    std::condition_variable readerAvailable_;
    uint64_t readerGeneration_ = 0;  // guarded by readersMutex_; moves on with each drop
    std::vector<std::unique_ptr<Database>> idleReaders_;
    size_t openReaderCount_ = 0;
};

/// One connection used for reads and writes alike, one access at a time: the in-memory store.
class DatabaseQueue final : public DatabaseWriter {
public:
    /// Opens `path` (":memory:" for a private in-memory database); throws SQLiteError.
    DatabaseQueue(std::string path, DatabaseConfiguration configuration);
    ~DatabaseQueue() override;

    void checkpoint(CheckpointMode) override {}
    bool checkpointBesideWriter() override { return true; }
    bool isReadOnly() const noexcept override { return configuration_.readOnly; }
    const std::string& path() const noexcept override { return path_; }

private:
    void writeErased(const Body& body) override;
    void readErased(const Body& body) override;
    void writeWithoutTransactionErased(const Body& body) override;

    std::string path_;
    DatabaseConfiguration configuration_;
    std::mutex mutex_;
    std::unique_ptr<Database> db_;
};

}  // namespace daxel
