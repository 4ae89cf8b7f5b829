#pragma once
// The Xapian index of sources and memories, kept in step with the store by its writer. The
// store's triggers list each changed row in `full_text_pending` inside the changing write; at
// the end of every write turn (still inside its transaction) the index reads the changes it has
// not applied and takes each listed row's current words (or its absence) into its shards. The
// shards are committed beside the writer, never on its turn (a commit writes a block of every
// posting list the changes touched, tens of milliseconds on a large index): by a thread of the
// index's own once a burst has gathered `burstChanges` changes, and by `commitBesideWriter`,
// which the store calls once writes have been quiet a moment and when it closes. While a commit
// runs, a turn applies nothing and leaves its changes listed for the next (it does not wait for
// the commit). A commit's changes leave the pending table in a later turn. Applying a row is
// idempotent, so a store opened after a kill applies whatever is still listed and loses nothing;
// a search reads the committed shards and so lags the store by at most one burst.
//
// Row words are the tokens the FTS5 indexes make (unicode61, diacritics removed), through the
// writer connection's own tokenizer, so both indexes agree. Columns keep the ranking's weights
// as within-row frequency units (source text 2, window title 4, url 1, app name 1; a memory's
// statement 2), so bm25's frequency is wdf / 2. Beside each word the row holds its leading
// `shortestPrefix` to `longestPrefix` characters as prefix terms (`prefixTerm`), each counting
// the units of every word it begins, so that a last word searched as a prefix is one posting
// list whose rows are those FTS5 counts for the prefix's idf and whose frequency is FTS5's sum
// over its words. A token thus adds at most 4 × `longestPrefix` units to its row, and every
// token counts that many length units, so bm25's length is Xapian's length / `lengthUnits`
// exactly whatever the prefix terms add.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <stop_token>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "DaxelStore/Search/FullTextShards.hpp"

namespace daxel {

class Database;
class DatabaseWriter;
class FullTextTokenizer;

class FullTextIndex {
public:
    enum class Kind { source = 0, memory = 1 };
    /// A prefix of one character is answered by FTS5. One of five or more characters is the
    /// prefix term of its first four where every word that term stands for begins with it (a
    /// word's first syllables), else the postings of the words it begins merged into one list,
    /// which holds fewer rows than its first four characters' term: holding prefixes of five and
    /// six characters as terms too would add half again to the index's terms and to the work of
    /// indexing a row.
    static constexpr size_t shortestPrefix = 2;
    static constexpr size_t longestPrefix = 4;
    static constexpr uint32_t lengthUnits = 4 * longestPrefix;
    static constexpr uint32_t frequencyUnits = 2;
    static constexpr int64_t defaultShardRows = 50000;
    static constexpr int64_t burstChanges = 32;
    /// The changes a catch-up applies between two commits.
    static constexpr int64_t catchUpChanges = 2048;
    /// The most changes one turn applies, and the time after which it stops applying more, so
    /// that catching up after a migration or a kill never holds the writer long while captures
    /// wait.
    static constexpr int64_t turnChanges = 256;
    static constexpr std::chrono::milliseconds turnBudget{4};
    /// A rebuild's new shard that took changes after its merge (rows written meanwhile) for one
    /// in this many of its rows is written afresh before it is put in place; fewer leave it
    /// about as compact as the merge made it, and the copy costs some 10 µs a row.
    static constexpr int64_t compactionShare = 10;
    /// The most committed changes one turn drops from the pending list.
    static constexpr int64_t prunedPerTurn = 2048;
    /// Xapian keeps terms of up to 245 bytes; a longer token (a run of letters with no break,
    /// such as an encoded blob) is not a word anyone searches for and stays out of the index.
    static constexpr size_t longestTerm = 240;
    /// Such a token is marked in its row by this byte and its first `longestTerm` bytes (cut
    /// between characters), with no weight: a prefix longer than `longestPrefix` that may begin
    /// one is answered by FTS5, which indexes it (a shorter one is a prefix term, which counts
    /// it).
    static constexpr char longWordMark = '\x03';
    /// The mark of a token longer than `longestTerm`.
    static std::string markOfLongWord(std::string_view token);
    /// Whether an indexed word too long to hold may begin with `prefix`, by the marks in `index`.
    static bool longWordMayBegin(const Xapian::Database& index, std::string_view prefix);

    /// A list this long of changes no writer takes in (the index off, or kept by a program that
    /// does not take them) is replaced by one mark a kind, which has the keeper make the index
    /// again from the rows: the list never grows without bound.
    static constexpr int64_t pendingBound = 200000;

    /// The shards of both kinds inside `folder` ("sources", "memories"), or in memory when it is
    /// empty. One writer keeps a folder's index: while another store (in this process or
    /// another) keeps it, this one is not `kept` and leaves the index and its pending list to
    /// that writer, whose next turn applies this store's changes too. Never throws for the
    /// index's sake: a shard it cannot trust is set aside (and the index is made again), and a
    /// folder it cannot make, list, lock or write leaves the index off for this session.
    explicit FullTextIndex(std::filesystem::path folder, int64_t shardRows = defaultShardRows);

    /// Whether this writer keeps the index; when not, every call below does nothing.
    bool kept() const noexcept { return keeper_.held && !off_; }
    /// Why there is no index this session (its folder cannot be made, listed, locked or
    /// written), absent when there is one: what the store's diagnostics show.
    const std::optional<std::string>& offReason() const noexcept { return off_; }
    /// With no index this session: whether its folder may still hold shards from an earlier
    /// one, with words of rows deleted since, which this session cannot remove.
    bool offWithFilesLeft() const;
    /// Whether the last turn could not take its changes into the shards or commit them (they
    /// stay listed): a full disk, until space returns, or a damaged shard, until it is made
    /// again.
    bool failing() const noexcept { return failing_; }
    /// On the writer's turn, after a check found the shard in `shardFolder` of `kind` damaged
    /// (`why`): sets it aside and makes the index again.
    void setAsideShard(Kind kind, const std::filesystem::path& shardFolder, const std::string& why);
    /// Whether an error's text says that a disk (or the user's quota on it) is full.
    static bool saysNoSpace(std::string_view what);
    /// How long a full disk is left alone before the shards are opened again.
    static constexpr std::chrono::seconds diskFullRetry{5};
    /// The clock that times those attempts (the system's steady clock unless set).
    void setClock(std::function<std::chrono::steady_clock::time_point()> now) { now_ = std::move(now); }
    ~FullTextIndex();
    FullTextIndex(const FullTextIndex&) = delete;
    FullTextIndex& operator=(const FullTextIndex&) = delete;

    /// The index's term for the rows holding a word that begins with `prefix` (of
    /// `shortestPrefix` to `longestPrefix` characters), which no word's term equals.
    static std::string prefixTerm(std::string_view prefix) { return prefixMark + std::string(prefix); }
    /// Whether `term` is a prefix term.
    static bool isPrefixTerm(std::string_view term) { return !term.empty() && term[0] == prefixMark; }
    static constexpr char prefixMark = '\x02';

    /// The folder beside a store file that holds its index: the file's name with "-fulltext".
    static std::filesystem::path folderBeside(const std::filesystem::path& storeFile);

    /// On the writer's turn, once the store has opened: the turns apply only the changes listed
    /// after those the shards' commits recorded. Without it every listed change is applied again
    /// (harmless), and a list a rebuild left (its changes leave the list a bounded number a turn)
    /// would have the next open make the index again.
    void skipCommitted(Database& db);
    /// At the end of a write turn, inside its transaction: drops the committed changes from the
    /// pending table and applies up to `turnChanges` of the new ones (none while the shards are
    /// being committed beside the writer).
    void applyPending(Database& db);
    /// What a turn's end leaves: whether changes wait (applied but uncommitted, or not applied
    /// yet), and whether a shard owes a purge.
    struct TurnEnd {
        bool owed = false;
        bool owesPurge = false;
    };
    /// After the turn's commit: has the shards committed beside the writer when the burst is
    /// full (an index in memory commits here, at once, and also when a commit was asked).
    TurnEnd turnCommitted() noexcept;
    /// After a turn that did not commit: forgets the changes it applied (and every change since
    /// the last commit with them), to be applied again from the pending table.
    void turnRolledBack() noexcept;
    /// The next turn of an index in memory commits whatever it has applied.
    void askCommit() noexcept { commitAsked_ = true; }
    /// Off the writer's turn, from any thread: commits what the turns have applied (during a
    /// catch-up only once `catchUpChanges` have gathered). True when changes still wait. A failed
    /// commit forgets the uncommitted changes, to be applied again from the pending table.
    /// `committedThrough`, when given, is set to the last change the shards hold committed.
    bool commitBesideWriter(int64_t* committedThrough = nullptr) noexcept;
    /// The last listed change the turns have taken into the shards (committed or not), from
    /// any thread but the writer's turn: a list that numbers more holds changes no turn has
    /// taken in yet.
    int64_t appliedChange() const;
    /// The change the pending list numbered last, as `db`'s snapshot holds it.
    static int64_t lastListedChange(Database& db);
    /// What runs after each commit beside the writer, on the committing thread: told whether a
    /// shard owes a purge and whether the index is to be made again. Set once the store can take
    /// it, cleared before it goes.
    void setAfterCommit(std::function<void(bool owesPurge, bool rebuildOwed)> afterCommit);
    /// Inside a write that empties both tables and the pending list: removes every shard. A
    /// wipe that does not commit lists every row again at the next turn.
    void wipe();
    /// Stops the thread that commits bursts (before the store that owns the index goes).
    void stopCommitter() noexcept;
    /// Off the writer's turn, before a write that takes the shards on its turn (a purge's index
    /// step, a check against FTS5, a rebuild, a wipe, a shard set aside): waits for a commit
    /// beside the writer to end, and keeps the next from starting until the claim goes, so that
    /// the write takes the shards at once and never holds the writer, with captures waiting
    /// behind it, while the index's commit writes and syncs its files. A capture's own turn needs
    /// no claim: while a commit runs it leaves its changes listed for the next.
    class ShardsClaim {
    public:
        ShardsClaim() = default;
        explicit ShardsClaim(FullTextIndex* index) : index_(index) {}
        ShardsClaim(ShardsClaim&& other) noexcept : index_(std::exchange(other.index_, nullptr)) {}
        ShardsClaim& operator=(ShardsClaim&&) = delete;
        ~ShardsClaim() {
            if (index_) index_->releaseClaim();
        }

    private:
        FullTextIndex* index_ = nullptr;
    };
    [[nodiscard]] ShardsClaim claimShards();
    /// For tests that hold a commit beside the writer in flight or see a claim wait for one:
    /// called with "commit" on the committing thread, the shards taken, before their commit, and
    /// with "claim" when a claim begins to wait for a commit that runs. Empty unless a test sets
    /// it.
    static void setPauseForTests(std::function<void(std::string_view where)> pause);
    /// For tests that look at what a turn left uncommitted: while held, no index's own thread
    /// commits its bursts (they wait for the next commit asked for beside the writer). Off unless
    /// a test sets it.
    static void holdBurstCommits(bool held) noexcept { burstCommitsHeld_.store(held, std::memory_order_relaxed); }

    const FullTextShards& shards(Kind kind) const { return kind == Kind::source ? *sources_ : *memories_; }

    /// What FTS5's index of a kind counts: its rows and their tokens (FTS5's own averages).
    struct Totals {
        int64_t rows = 0;
        int64_t tokens = 0;
        friend bool operator==(const Totals&, const Totals&) = default;
    };
    static Totals fts5Totals(Database& db, Kind kind);
    /// Whether `index` counts the rows and tokens FTS5 counts: what makes its bm25 statistics
    /// FTS5's, and what a missing or partly lost index fails.
    static bool agreesWithFTS5(Database& db, Kind kind, const Xapian::Database& index);
    /// Whether the committed shards of both kinds agree with FTS5.
    bool committedAgreesWithFTS5(Database& db) const;
    /// On the writer's turn, before the turn applies anything: whether the index holds every
    /// listed change and then counts what FTS5 counts. Only there can no other write come
    /// between the index's last commit and FTS5's count.
    enum class Agreement { behind, agrees, differs };
    Agreement agreementWithFTS5(Database& db) const;
    /// Whether a shard of either kind may still hold words of removed rows in its files.
    bool owesPurge() const;
    /// A purge's rewrite of one shard into fresh files, in three steps so that writes go on
    /// while the copy is written. `beginCompaction`, on the writer's turn, names a shard that
    /// owes a purge (none when no shard on disk owes one; a shard in memory is settled at once);
    /// from then on the index commits nothing. The copy is then written off the writer's turn
    /// (`FullTextShards::writeCompacted`) from the committed files while the turns apply changes
    /// as usual. `finishCompaction`, on the writer's turn, puts the copy in the shard's place and
    /// applies again, into it, what was left uncommitted before and since; `abandonCompaction`, from
    /// any thread, lets the index commit again after a copy or a replacement that failed.
    struct Compaction {
        int kind = 0;
        int64_t shard = 0;
        std::filesystem::path folder;
    };
    std::optional<Compaction> beginCompaction();
    /// The keeper, off the writer's turn, once no shard owes a purge (a purge's last compaction,
    /// a rebuild put in place): records in the folder's "purged-through" file the last change its
    /// shards hold committed, so that every removal listed up to it has left the index's files.
    /// Other stores on the file read it to learn that the index's part of their purges is done.
    /// Nothing when a shard still owes one; a file that cannot be written leaves those stores
    /// waiting for a later record.
    void recordPurged() noexcept;
    /// For a store that does not keep the index: whether its keeper has recorded that every
    /// removal listed up to `change` has left the index's files.
    bool keeperPurgedThrough(int64_t change) const;
    void finishCompaction(const Compaction& compaction);
    void abandonCompaction() noexcept;
    /// Inside a write: removes every shard and has every row indexed afresh: for an index in a
    /// folder, beside the writer by `rebuildBesideWriter`, and until it has, the index commits
    /// nothing (searches ask FTS5); in memory, listed again for the turns that follow.
    void rebuild();
    /// `rebuild` for an index that does not count what FTS5 counts, saying why in the log: made
    /// by an earlier version, or files of it missing.
    void rebuildAsItDiffers();
    /// On the writer's turn: when more than `catchUpChanges` changes wait and they are more
    /// than a quarter of the rows (a file from before the index, a large import), rebuilds the
    /// index instead of applying them a turn at a time, which reads every row once beside the
    /// writer. True when it did.
    bool rebuildIfFaster(Database& db);
    /// Whether a rebuild waits for `rebuildBesideWriter`.
    bool rebuildOwed() const noexcept { return rebuildOwed_; }
    /// What a rebuild that a kill or a close interrupted in `folder` (shards of `shardRows` rows)
    /// has still to take in, as `db`'s snapshot holds the rows and the pending list: the rows
    /// neither in a shard it finished nor in a finished part of one, and the changes it takes in
    /// again, or every row when it cannot go on from what it made. It falls as the rebuild goes on, from one run to the next.
    /// None when the folder holds no such rebuild.
    static std::optional<int64_t> rebuildLeft(const std::filesystem::path& folder, int64_t shardRows, Database& db);
    /// The rebuild `rebuild` asked for, made without holding the writer: the rows are read in
    /// short snapshots on reader connections of `writer` and written into shards in folders
    /// beside the live ones; the changes made meanwhile are taken in the same way, from the
    /// pending list; then one writer's turn applies the last few, commits the new shards and puts
    /// them in the live ones' place. True when done or none was owed; false when `stop` was
    /// asked, a wipe or another rebuild came in between, or it failed: the rebuild stays owed
    /// (but for a wipe) and starts over on the next call. One call at a time builds.
    bool rebuildBesideWriter(DatabaseWriter& writer, std::stop_token stop = {});

    /// The document of a row whose columns (absent ones empty) have these weights in
    /// frequency units, tokenized on `db`'s connection.
    FullTextDocument documentOf(Database& db, const std::vector<std::string_view>& columns,
                                const std::vector<uint32_t>& weights);
    static FullTextDocument documentOf(FullTextTokenizer& tokenizer, const std::vector<std::string_view>& columns,
                                       const std::vector<uint32_t>& weights);

private:
    /// The keeping writer's lock on the folder, taken before its shards open; `error` says why
    /// the folder could not be made or locked.
    struct KeeperLock {
        explicit KeeperLock(const std::filesystem::path& folder);
        ~KeeperLock();
        KeeperLock(const KeeperLock&) = delete;
        KeeperLock& operator=(const KeeperLock&) = delete;
        int fd = -1;
        bool held = false;
        std::string error;
    };

    FullTextShards& shardsOf(int kind) { return kind == static_cast<int>(Kind::memory) ? *memories_ : *sources_; }
    /// Not keeping the index: keeps the pending list within `pendingBound` (a turn's worth
    /// when the index is off).
    void boundPending(Database& db);
    /// A turn's changes could not go into `shards` (`why`): on a full disk they wait, tried
    /// again now and then; a damaged shard is set aside and the index made again.
    void shardsFailed(FullTextShards& shards, const std::string& why) noexcept;
    /// Says that the index is made again once because an earlier version made it.
    void noteMadeByEarlierVersion() const;
    /// Logs the shards set aside since the last call; true when there were some.
    bool noteSetAside();
    /// No index for the rest of the session, for `why`: said once in the log.
    void turnOff(const std::string& why) noexcept;
    /// The index's disk is full: said once in the log, and the shards (or a rebuild) are tried
    /// again after `diskFullRetry`. From any thread.
    void diskIsFull() noexcept;
    /// Whether the disk was full a moment ago, too short to try again.
    bool waitsForRoom() const;
    /// Changes went in: a full disk is said to have room again.
    void hasRoomAgain() noexcept;
    /// Takes row `seq` of a kind as `db` holds it (its words, or its absence) into `into`.
    static void apply(Database& db, FullTextTokenizer& tokenizer, int kind, int64_t seq, FullTextShards& into);
    void apply(Database& db, int kind, int64_t seq);
    FullTextTokenizer& tokenizerOf(Database& db);
    /// The folder a rebuild writes a kind's new shards into, beside its live ones.
    static std::filesystem::path rebuildFolder(const std::filesystem::path& live);
    /// Removes what a rebuild or a swap a kill interrupted left beside the live shards.
    void removeRebuildLeftovers() const;
    /// Whether the folder holds a rebuild a kill or a close interrupted: no live shard of either
    /// kind, and finished shards or parts in a rebuilding folder.
    bool rebuildToResume() const { return rebuildToResumeIn(folder_); }
    static bool rebuildToResumeIn(const std::filesystem::path& folder);
    /// The change from which such a rebuild goes on (the oldest its finished shards and parts hold), none
    /// when it cannot: a shard that records none, or a pending list that lost changes since.
    std::optional<int64_t> resumableChange(Database& db) const { return resumableChangeIn(folder_, db); }
    static std::optional<int64_t> resumableChangeIn(const std::filesystem::path& folder, Database& db);
    /// Commits every changed shard with the last change applied; `failed` names the shards being
    /// committed when it throws.
    void commitShards(FullTextShards** failed = nullptr);
    void forgetUncommitted() noexcept;
    /// `commitShards`, a failure handled as a turn's is.
    void commitApplied() noexcept;
    /// On the writer's turn: takes the shards from the committer until the turn ends (at once
    /// where the write claimed them; else after a commit that runs). Every change of the shards and of what they hold happens with them
    /// taken, on the writer's turn or by a commit beside it.
    void holdShards() const;
    void releaseShards() const noexcept;
    void rebuildHeld();
    void wipeHeld();
    bool owesPurgeHeld() const;
    /// Logs that a rebuild is done once nothing waits.
    void noteRebuildDone() noexcept;
    void wakeCommitter() noexcept;
    void releaseClaim() noexcept;
    /// A commit beside the writer begins once no claim is held, and ends.
    bool beginCommit() noexcept;
    void endCommit() noexcept;
    static void pauseForTests(std::string_view where);

    /// The keeper's record of how far its purges reached, beside the shards.
    std::filesystem::path purgedRecord() const { return folder_ / "purged-through"; }

    std::filesystem::path folder_;
    KeeperLock keeper_;
    std::unique_ptr<FullTextShards> sources_;
    std::unique_ptr<FullTextShards> memories_;
    std::optional<std::string> off_;
    std::atomic<bool> failing_{false};
    bool untrusted_ = false;               // a shard was set aside: the index is made again
    std::atomic<bool> diskFull_{false};    // said in the log, until space returns
    // A full disk is tried again from then, in the ticks of the clock's time since its epoch.
    std::atomic<std::chrono::steady_clock::rep> retryAfter_{0};
    std::function<std::chrono::steady_clock::time_point()> now_ = [] { return std::chrono::steady_clock::now(); };
    std::optional<std::chrono::steady_clock::time_point> rebuildBegan_;
    int64_t applied_ = 0;    // the last change taken into the shards
    int64_t committed_ = 0;  // the last change the shards committed
    int64_t pruned_ = 0;     // the pending table holds no change at or below it
    int64_t uncommitted_ = 0;
    bool unapplied_ = false;  // the last turn left listed changes for the next
    bool commitAsked_ = false;
    bool reopenOwed_ = false;  // a failure left the shards to be opened again
    bool wipedInTurn_ = false;
    bool relistAll_ = false;  // a wipe rolled back: every row goes back on the list
    std::atomic<bool> commitsHeld_{false};  // a shard is being copied for a purge
    std::atomic<bool> rebuildOwed_{false};   // the shards wait for rebuildBesideWriter
    std::atomic<uint64_t> rebuildGeneration_{0};  // one more with each wipe and rebuild
    std::mutex rebuildRun_;                  // one rebuildBesideWriter at a time
    std::atomic<bool> rebuildRunning_{false};  // while one runs
    std::atomic<bool> resumeToSay_{false};     // the open found an interrupted rebuild, not yet said how it goes on
    std::unique_ptr<FullTextTokenizer> tokenizer_;
    std::atomic<bool> skipped_{false};  // a turn applied nothing (a commit beside the writer ran) since the last that did
    mutable std::mutex shardsMutex_;  // the shards and the counts above, between the writer and a commit
    mutable std::unique_lock<std::mutex> turnLock_{shardsMutex_, std::defer_lock};  // the writer's, for a turn
    std::mutex claimMutex_;
    std::condition_variable claimChanged_;
    int claims_ = 0;      // guarded by claimMutex_: claims held or waiting
    int committing_ = 0;  // guarded by claimMutex_: commits beside the writer in flight
    static inline std::mutex pauseMutex_;
    static inline std::function<void(std::string_view)> pause_;
    static inline std::atomic<bool> pauseSet_{false};
    std::mutex afterCommitMutex_;
    std::function<void(bool, bool)> afterCommit_;
    std::mutex committerMutex_;
    std::condition_variable_any committerWake_;
    bool commitWanted_ = false;  // guarded by committerMutex_
    static inline std::atomic<bool> burstCommitsHeld_{false};
    std::jthread committer_;     // last: stopped before the rest goes
};

}  // namespace daxel
