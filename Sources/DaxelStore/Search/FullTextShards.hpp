#pragma once
// One kind of record's Xapian index, cut into shards of consecutive row numbers: row `seq`
// lives in shard (seq - 1) / shardRows as document seq - shard × shardRows. Each shard is a
// database of its own in a numbered folder, so a purge can compact only the shards that held
// deleted rows, while a search opens them all as one database (Xapian sums their statistics,
// so the ranking is the same as one database's). Changes wait in one transaction a shard until
// `commit`, which records the last store change they carry in each changed shard's metadata;
// `discard` drops them. Not safe for concurrent use: the store's writer owns it.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace Xapian {
class Database;
class Document;
class WritableDatabase;
}

namespace daxel {

/// The index terms of one row: each term with its within-row frequency in weight units, and
/// the row's length in length units (see FullTextIndex).
struct FullTextDocument {
    std::vector<std::pair<std::string, uint32_t>> terms;
    uint32_t length = 0;
};

class FullTextShards {
public:
    /// Shards in numbered folders inside `folder` (made 0700 when missing), or in memory when
    /// `folder` is empty. A shard that does not open or fails `looksSound` is set aside
    /// (`setAside`); throws when the folder itself cannot be listed, made or changed.
    FullTextShards(std::filesystem::path folder, int64_t shardRows);
    ~FullTextShards();
    FullTextShards(const FullTextShards&) = delete;
    FullTextShards& operator=(const FullTextShards&) = delete;

    int64_t shardRows() const noexcept { return shardRows_; }
    const std::filesystem::path& folder() const noexcept { return folder_; }

    void replace(int64_t seq, const FullTextDocument& document);
    void remove(int64_t seq);
    bool hasUncommitted() const noexcept { return !dirty_.empty(); }
    /// Commits every shard changed since the last commit, recording `change` in its metadata as
    /// the last store change it holds.
    void commit(int64_t change);
    /// Drops every change since the last commit.
    void discard() noexcept;
    /// Removes every shard, committed or not.
    void wipe();
    /// Drops every change since the last commit and opens every shard again from its files:
    /// after a failure (a full disk, a shard Xapian closed when a commit failed).
    void reopen();

    /// The shards whose files may still hold words of rows removed from them (Xapian frees a
    /// removed row's blocks without clearing them), recorded in each shard's metadata with the
    /// commit that removed the row, so that a store opened later still knows.
    std::vector<int64_t> shardsOwingPurge() const;
    /// Rewrites a committed shard (no change waiting in it) into fresh files, which hold only
    /// its rows' words, and deletes the old files. A shard left half replaced by a kill is put
    /// back whole when the shards are opened again.
    void compact(int64_t shard);
    /// The same in steps, so that the writer need not wait for the copy: the folder of a
    /// committed shard on disk (none in memory), a fresh copy of it written from any thread while
    /// the shard commits nothing, then the copy put in its place (without a copy, for a shard in
    /// memory, the record is only dropped), and last the old files deleted from any thread:
    /// unlinking a large shard takes tens of milliseconds on a busy disk.
    std::optional<std::filesystem::path> compactionSource(int64_t shard) const;
    static void writeCompacted(const std::filesystem::path& shardFolder);
    void replaceByCompacted(int64_t shard);
    static void removeReplaced(const std::filesystem::path& shardFolder);

    /// A shard that could not be trusted, and why.
    struct SetAside {
        std::filesystem::path folder;
        std::string why;
    };
    /// The shards set aside since the last call (moved out of the way and removed), oldest first.
    std::vector<SetAside> takeSetAside() { return std::exchange(setAside_, {}); }
    /// Sets a shard aside: closes it, moves its folder out of the shards' names and removes it,
    /// dropping its changes. Throws when the folder cannot be moved or removed.
    void setAside(int64_t shard, const std::string& why);
    /// The shard the last failed call was working on, absent when it was none in particular.
    std::optional<int64_t> failedShard() const noexcept { return failedShard_; }
    /// Whether the last failed call failed for want of space on the disk.
    bool failedForSpace() const noexcept { return failedForSpace_; }
    /// Once a failure is dealt with: the next one names its own shard.
    void forgetFailure() noexcept {
        failedShard_.reset();
        failedForSpace_ = false;
    }
    /// How the reason a shard is set aside begins when an earlier version made it.
    static constexpr const char* earlierVersion = "it was made by an earlier version";
    /// The cheap check of a shard's files at open: its tables there (and holding something when
    /// it has rows), its first and last document and its first term readable. Empty when sound,
    /// else what is wrong. Bounded: it reads a few blocks of each table, whatever the shard's
    /// size. (A table may end in a part block a full disk cut short, past what its commit uses.)
    static std::string looksSound(const std::filesystem::path& shardFolder, const Xapian::Database& shard);
    /// A read of every posting and term block of a committed shard, from any thread beside the
    /// writer: empty when sound (or changed or replaced while it was read, to be looked at
    /// again), else what is wrong. (Xapian's own check frees what it allocates with the wrong
    /// size, which the sanitizers refuse.)
    static std::string checkFully(const std::filesystem::path& shardFolder);

    /// The shard folders on disk, in shard order (none in memory).
    std::vector<std::filesystem::path> shardFolders() const;
    /// The last store change the shard holding `seq` committed, absent when it has none.
    std::optional<int64_t> committedChange(int64_t seq) const;
    /// The committed terms of row `seq` with their frequencies (length units under the
    /// empty term), as a search opened now would read them; empty when the row is not indexed.
    std::map<std::string, uint32_t> committedTerms(int64_t seq) const;
    /// The number of committed rows in every shard.
    int64_t committedRowCount() const;
    /// The oldest of the last store changes the shards' commits recorded (each commit records
    /// it in the shards it changed), absent without shards.
    std::optional<int64_t> oldestCommittedChange() const;
    /// The last store change each shard's commits recorded, by shard.
    std::map<int64_t, int64_t> committedChanges() const;

    /// What a search of every committed shard as one database needs: the last store change
    /// they hold (0 without shards) and the shard of each of the database's positions. Xapian
    /// interleaves the shards' documents: document d of the whole is document (d - 1) / n + 1
    /// of the shard at position (d - 1) % n.
    struct Committed {
        int64_t lastChange = 0;
        std::vector<int64_t> shards;  // shard numbers, by position
        int64_t shardRows = 1;

        int64_t seqOf(uint32_t docid) const;
    };
    /// Adds every committed shard to `into`.
    Committed openCommitted(Xapian::Database& into) const;
    /// The same for the shards of `shardRows` rows in `folder`, opened read-only (none when it
    /// does not exist).
    static Committed openCommitted(const std::filesystem::path& folder, int64_t shardRows, Xapian::Database& into);
    /// The shard folders inside `folder` with their shard numbers, in shard order (none when it
    /// does not exist).
    static std::vector<std::pair<int64_t, std::filesystem::path>> shardFoldersIn(const std::filesystem::path& folder);
    /// What the terms of rows mean, recorded by every commit: shards of another format (an
    /// index made by an earlier version, without prefix terms or with longer ones) are not searched, and the writer
    /// makes them again.
    static constexpr const char* format = "3: words, and prefixes of 2 to 4 characters";
    /// The format the first of `shards` records, empty for none.
    static std::string formatOf(const Xapian::Database& shards);
    /// The last store change a shard's commits recorded, 0 for none.
    static int64_t lastChangeOf(const Xapian::Database& shard);

    struct Shard;

    /// What a rebuild writes in bulk, a run of rows of one shard at a time into a database of
    /// its own (from empty, in one commit, unsynced: a shard a power cut damaged is found unsound and made again), the
    /// runs then merged into the shard by `mergeParts`. Indexing rows into a database that
    /// holds none yet writes each word's postings once, where adding them to a large shard
    /// rewrites the end of every posting list the rows touch at each flush. A part is written
    /// under a name of its own and takes the name of the rows it holds once it is committed, so
    /// that a part a kill left under that name is a whole one, which the next run keeps.
    class Part {
    public:
        /// A part inside `kindFolder` for the rows after `after` of the shard of `shardRows`
        /// rows that row `after` + 1 lives in, recording `change` as the last store change it
        /// holds.
        Part(const std::filesystem::path& kindFolder, int64_t shardRows, int64_t after, int64_t change);
        ~Part();
        Part(const Part&) = delete;
        Part& operator=(const Part&) = delete;
        void add(int64_t seq, const FullTextDocument& document);
        int64_t rows() const noexcept { return rows_; }
        /// Commits and closes it as the part of every row after `after` up to `through` (the
        /// rows it does not hold were none when they were read).
        void finish(int64_t through);
        /// Where it is: once finished, its finished folder.
        const std::filesystem::path& folder() const noexcept { return folder_; }

    private:
        std::filesystem::path kindFolder_;
        std::filesystem::path folder_;
        int64_t shardRows_;
        int64_t shard_;
        int64_t after_;
        int64_t rows_ = 0;
        std::unique_ptr<Xapian::WritableDatabase> db_;
    };
    /// A finished part inside a rebuild's folder: the rows of `shard` after `after` up to
    /// `through`.
    struct FinishedPart {
        int64_t shard = 0;
        int64_t after = 0;
        int64_t through = 0;
        std::filesystem::path folder;
    };
    /// The finished parts inside `folder`, by shard and row, of shards not merged yet: a part
    /// whose rows an earlier one holds already (none is made so) is left out.
    static std::vector<FinishedPart> finishedPartsIn(const std::filesystem::path& folder);
    /// The folder of a finished part.
    static std::filesystem::path partFolderIn(const std::filesystem::path& folder, int64_t shard, int64_t after,
                                              int64_t through);
    /// Merges the finished `parts` of one shard, in row order, into `shardFolder` (which must not
    /// exist) and removes them.
    static void mergeParts(const std::vector<std::filesystem::path>& parts, const std::filesystem::path& shardFolder);
    /// Removes from `folder` everything but finished shard folders and the finished parts of
    /// shards not merged yet that open: the parts and merges a kill interrupted.
    static void removeUnfinished(const std::filesystem::path& folder);
    /// The folder of shard `index` inside `folder`.
    static std::filesystem::path shardFolderIn(const std::filesystem::path& folder, int64_t index);

private:
    void openShards();
    /// The shard that holds row `seq`, and the row's document within it.
    int64_t shardIndexOf(int64_t seq) const noexcept;
    uint32_t docidOf(int64_t seq) const noexcept;
    Shard& shardOf(int64_t seq);
    const Shard* findShard(int64_t seq) const;
    std::filesystem::path shardFolder(int64_t index) const;
    /// Runs `body` for shard `index` (none: no shard in particular), noting it as the failed
    /// shard when it throws a Xapian error, which is thrown again as a DaxelError.
    template <class F>
    auto onShard(std::optional<int64_t> index, const char* what, F&& body) -> decltype(body());

    std::filesystem::path folder_;
    int64_t shardRows_;
    std::map<int64_t, std::unique_ptr<Shard>> shards_;  // by shard index
    std::map<int64_t, Shard*> dirty_;
    std::set<int64_t> owingPurge_;
    std::vector<SetAside> setAside_;
    std::optional<int64_t> failedShard_;
    bool failedForSpace_ = false;
};

}  // namespace daxel
