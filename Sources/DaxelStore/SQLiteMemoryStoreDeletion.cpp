// Deleting evidence: by identifiers, by application or web host, and by age. A deletion runs in
// turns of the writer, each a cascade over the next few hundred of its sources, chosen inside
// the turn's own write transaction and committed on its own, so that captures write between
// the turns; its report counts them as one cascade over all of them would. The compaction that
// drops the deleted words from the full-text indexes, and the checkpoint that empties the
// write-ahead log, run after the commits: each turn records in its own transaction which
// indexes owe a purge, and the purge runs in short slices once deletions have been quiet for a
// while, so a deletion holds the writer only for its own rows, a turn at a time. The turns'
// commits have their log copied into the file beside the writer as any commit's, and between
// the turns a long log is copied whole before the next turn, which starts it again, so that the
// log stays bounded however many sources go; once its last turn has committed, the deletion
// copies the log beside the writer and empties it, so that no deleted text stays in the log once
// it returns. The purge's slices leave the log to its own checkpoints. The log is only ever
// started again, emptied or cut back by SQLite's own checkpoints and journal size limit, under
// its locks, so that another process may write the memory meanwhile. The search index's part of
// the purge never holds the rest back: what the index cannot do now stays owed on its own.

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <future>
#include <set>
#include <thread>
#include <vector>

#include <sqlite3.h>

#include "DaxelCore/Support/Log.hpp"
#include "DaxelCore/Support/Text.hpp"
#include "DaxelStore/Database/QuietPeriodWorker.hpp"
#include "DaxelStore/Database/RowCoding.hpp"
#include "DaxelStore/Database/StoreError.hpp"
#include "DaxelStore/Records/DerivedRows.hpp"
#include "DaxelStore/Records/SourceDeletion.hpp"
#include "DaxelStore/SQLiteMemoryStore.hpp"
#include "DaxelStore/Search/FullTextIndex.hpp"

namespace daxel {

namespace {

/// Pages the first slice of a full-text purge merges; each later slice doubles or halves it so
/// that a slice holds the writer for about `kPurgeSliceTarget`, whatever the size of the index
/// and the speed of the disk: a capture waiting behind the purge waits for one slice.
constexpr int64_t kPurgeFirstSlicePages = 32;
constexpr int64_t kPurgeSliceMinimumPages = 8;
constexpr int64_t kPurgeSliceMaximumPages = 64;
constexpr auto kPurgeSliceTarget = std::chrono::milliseconds(5);

/// The size of the next turn after one of `size` that took `took`: half of it when it took over
/// twice `target`, twice when under half, within `least` and `most`.
int64_t nextTurnSize(int64_t size, std::chrono::steady_clock::duration took, std::chrono::milliseconds target,
                     int64_t least, int64_t most) {
    if (took > 2 * target) return std::max(least, size / 2);
    if (took < target / 2) return std::min(most, size * 2);
    return size;
}

/// The next slice's pages after a slice of `pages` that took `took`.
int64_t nextPurgeSlicePages(int64_t pages, std::chrono::steady_clock::duration took) {
    return nextTurnSize(pages, took, kPurgeSliceTarget, kPurgeSliceMinimumPages, kPurgeSliceMaximumPages);
}

/// Sources the first turn of a deletion removes; each later turn doubles or halves it so that
/// its cascade takes about `kDeletionTurnTarget`, as the purge's slices do: a capture waits for
/// one turn, whatever the size of the store. The turn's end (the search index's own few
/// milliseconds, the commit) comes on top, the same for every turn, and is not counted: the
/// turns would shrink to a few sources each, spending most of the deletion on it.
constexpr int64_t kFirstDeletionTurnSources = 16;
constexpr int64_t kDeletionTurnMinimumSources = 8;
constexpr int64_t kDeletionTurnMaximumSources = 1024;
constexpr auto kDeletionTurnTarget = std::chrono::milliseconds(4);

/// Pages of FTS5's segment merging each deletion turn does in each index. Every turn's commit
/// leaves a new segment in each index it touched, and turns follow one another too closely for
/// the merge worker's quiet period: unmerged, the segments pile up until FTS5 merges a whole
/// level of them inside one turn, which then holds captures for tens of milliseconds.
constexpr int64_t kDeletionTurnMergePages = 32;

/// How long the purge tries to empty the log while readers still use it: as long as the
/// connections' busy timeout.
constexpr auto kEmptyLogPatience = std::chrono::seconds(5);
/// Pages the purge merges between two checkpoints beside the writer, so that the log of a long
/// purge stays short (about 25 MB of rewritten index).
constexpr int64_t kPurgePagesPerCheckpoint = 1600;
/// How far towards the next of those checkpoints the purge starts a copy of the log beside the
/// writer while its slices go on: the checkpoint then copies only what came since, and the
/// slices wait for the copy of a quarter of the pages, not of all of them.
constexpr int64_t kPurgePagesBeforeCopyAhead = kPurgePagesPerCheckpoint * 3 / 4;
/// The longest log file a purge leaves to grow while captures keep every copy of it beside the
/// writer from being whole: past it the log is started again on a copied log.
constexpr std::uintmax_t kLongestPurgeLog = std::uintmax_t{32} << 20;

/// How long one turn of clearing old bytes from the file's pages may hold the writer.
constexpr auto kClearTurnBudget = std::chrono::milliseconds(4);

uint32_t bigEndian16(const unsigned char* p) { return (uint32_t(p[0]) << 8) | p[1]; }

/// The page size and the bytes of each page that SQLite uses (the rest is reserved), from the
/// file's header; none for a file that is not an SQLite database.
struct PageLayout {
    uint32_t pageSize = 0;
    uint32_t usableSize = 0;
    /// Whether the file keeps pointer-map pages (auto-vacuum), whose first byte may look like a
    /// tree page's kind.
    bool pointerMaps = false;

    /// Whether page `number` holds something other than a tree, an overflow or a free page: the
    /// page of the file's lock bytes, which SQLite never writes, or a pointer-map page.
    bool isSpecial(uint32_t number) const {
        const uint32_t lockPage = (1u << 30) / pageSize + 1;
        if (number == lockPage) return true;
        if (!pointerMaps || number < 2) return false;
        const uint32_t perMap = usableSize / 5 + 1;
        uint32_t map = (number - 2) / perMap * perMap + 2;
        if (map == lockPage) ++map;
        return number == map;
    }
};
std::optional<PageLayout> pageLayout(Database& db) {
    std::array<uint8_t, 100> header{};
    if (!db.readFile(0, header) || std::memcmp(header.data(), "SQLite format 3", 16) != 0) return std::nullopt;
    uint32_t pageSize = bigEndian16(header.data() + 16);
    if (pageSize == 1) pageSize = 65536;
    const uint32_t reserved = header[20];
    if (pageSize < 512 || (pageSize & (pageSize - 1)) != 0 || reserved + 480 > pageSize) return std::nullopt;
    const bool pointerMaps = header[52] != 0 || header[53] != 0 || header[54] != 0 || header[55] != 0;
    return PageLayout{pageSize, pageSize - reserved, pointerMaps};
}

/// The unused area of a tree page: the bytes between its cell pointers and its cells, as a
/// range of offsets in the page. secure_delete zeroes a deleted row's cell, but a page that a
/// balance rebuilt keeps there the old bytes of the cells it moved, and a row deleted after the
/// rebuild stays readable in them. Other pages (overflow, free-list, lock pages) and tree pages
/// whose header does not add up have none: an overflow or free-list trunk page begins with the
/// number of the next page, whose first byte is 0 or 1 below 2^25 pages, never a tree's kind.
std::optional<std::pair<uint32_t, uint32_t>> unusedArea(const uint8_t* page, uint32_t usableSize, bool first) {
    const uint32_t header = first ? 100 : 0;
    // Interior index and table pages (2, 5) have a 12-byte header, leaves (10, 13) an 8-byte one.
    const uint8_t kind = page[header];
    uint32_t headerSize = 0;
    if (kind == 2 || kind == 5)
        headerSize = 12;
    else if (kind == 10 || kind == 13)
        headerSize = 8;
    else
        return std::nullopt;
    const uint32_t cells = bigEndian16(page + header + 3);
    uint32_t contentStart = bigEndian16(page + header + 5);
    if (contentStart == 0) contentStart = 65536;
    const uint32_t unusedStart = header + headerSize + 2 * cells;
    if (unusedStart > contentStart || contentStart > usableSize) return std::nullopt;
    return std::pair{unusedStart, contentStart};
}

/// Whether `bytes` holds a byte other than zero: the first byte zero and every byte equal to
/// the one before it (a comparison the library makes a word at a time, not a byte).
bool anyNonZero(const uint8_t* bytes, size_t count) {
    return count > 0 && (bytes[0] != 0 || std::memcmp(bytes, bytes + 1, count - 1) != 0);
}

bool holdsOldBytes(const uint8_t* page, uint32_t usableSize, bool first) {
    const auto area = unusedArea(page, usableSize, first);
    return area && anyNonZero(page + area->first, area->second - area->first);
}

/// The numbers of the file's tree pages whose unused area holds a byte other than zero, read
/// on `db` inside a read begun on an empty log (`scanOnEmptyLog`): SQLite's own read lock then
/// keeps every checkpoint, of any process, from writing the file while it is read.
std::vector<uint32_t> pagesHoldingOldBytes(Database& db) {
    std::vector<uint32_t> found;
    const auto layout = pageLayout(db);
    if (!layout) return found;
    const int64_t pages = db.fileSize() / layout->pageSize;
    // Beyond, a page that begins with a page number could look like a tree page.
    if (pages >= int64_t{1} << 25) return found;
    constexpr int64_t kPagesARead = 64;
    std::vector<uint8_t> block(static_cast<size_t>(kPagesARead) * layout->pageSize);
    for (int64_t first = 0; first < pages; first += kPagesARead) {
        const int64_t count = std::min(kPagesARead, pages - first);
        const std::span<uint8_t> bytes(block.data(), static_cast<size_t>(count) * layout->pageSize);
        if (!db.readFile(first * layout->pageSize, bytes)) break;
        for (int64_t i = 0; i < count; ++i) {
            const auto number = static_cast<uint32_t>(first + i + 1);
            if (!layout->isSpecial(number) &&
                holdsOldBytes(bytes.data() + i * layout->pageSize, layout->usableSize, number == 1))
                found.push_back(number);
        }
    }
    return found;
}

/// The most bytes of consecutive pages that one read and one write of the file take together
/// while clearing, so that a turn's budget goes to the pages' bytes rather than to a read and a
/// write a page; well within what one write of the file takes at once.
constexpr size_t kRunBytes = size_t{64} << 10;

/// Zeroes the unused areas of `pages` from `next` on, as the file holds them now, until the
/// turn's budget is spent; the index of the first page left. Pages of consecutive numbers are
/// read and written back together, each with only its unused area changed: every row and every
/// page header stays as it is, byte for byte.
size_t clearUnusedAreas(Database& db, const PageLayout& layout, const std::vector<uint32_t>& pages, size_t next) {
    const auto until = std::chrono::steady_clock::now() + kClearTurnBudget;
    const size_t runPages = std::max<size_t>(1, kRunBytes / layout.pageSize);
    std::vector<uint8_t> run(runPages * layout.pageSize);
    for (bool first = true; next < pages.size(); first = false) {
        if (!first && std::chrono::steady_clock::now() >= until) break;
        if (layout.isSpecial(pages[next])) {
            ++next;
            continue;
        }
        size_t count = 1;
        while (count < runPages && next + count < pages.size() && pages[next + count] == pages[next] + count &&
               !layout.isSpecial(pages[next + count]))
            ++count;
        const int64_t offset = int64_t{pages[next] - 1} * layout.pageSize;
        const std::span<uint8_t> bytes(run.data(), count * layout.pageSize);
        // A run that reaches past the file's end (shortened since the scan) is taken a page at a
        // time, each page that is still there on its own.
        if (count > 1 && !db.readFile(offset, bytes)) count = 1;
        if (count == 1 && !db.readFile(offset, bytes.first(layout.pageSize))) {
            ++next;
            continue;
        }
        bool cleared = false;
        for (size_t i = 0; i < count; ++i) {
            uint8_t* page = run.data() + i * layout.pageSize;
            const auto area = unusedArea(page, layout.usableSize, pages[next] + i == 1);
            if (!area || !anyNonZero(page + area->first, area->second - area->first)) continue;
            std::fill(page + area->first, page + area->second, uint8_t{0});
            cleared = true;
        }
        if (cleared) db.writeFile(offset, std::span<const uint8_t>(run.data(), count * layout.pageSize));
        next += count;
    }
    return next;
}

/// Whether the log's file is empty or absent. Looked at right after a read began on a log just
/// emptied: then no frame came before the read's start, which reads the file alone.
bool logIsEmpty(const std::filesystem::path& log) {
    std::error_code error;
    const auto logSize = std::filesystem::file_size(log, error);
    return error ? error == std::errc::no_such_file_or_directory : logSize == 0;
}

/// The pages whose unused area holds old bytes (`pagesHoldingOldBytes`), read on a reader
/// connection whose read begins on the writer's turn right after the log was emptied, and goes
/// on once the writer is given back while captures write into the log. Until it ends no
/// checkpoint of any process can write the file (SQLite's read lock on the empty log), so the
/// file read is one state of the database. None when the log could not be emptied in time or
/// another process wrote into it before the read began. `emptied` is called once the log has
/// been emptied.
std::optional<std::vector<uint32_t>> scanOnEmptyLog(DatabaseWriter& writer, const std::filesystem::path& log,
                                                    std::chrono::milliseconds onTurn,
                                                    const std::function<void()>& emptied) {
    return writer.read([&](Database& reader) -> std::optional<std::vector<uint32_t>> {
        bool began = false;
        writer.onCopiedLog(
            [&](Database& db, std::chrono::microseconds readersWait) {
                if (!db.checkpointWaitingAtMost(CheckpointMode::truncate, readersWait)) return false;
                reader.fetchInt64("PRAGMA schema_version");
                began = logIsEmpty(log);
                emptied();
                return true;
            },
            {}, std::chrono::seconds(2), onTurn);
        if (!began) return std::nullopt;
        return pagesHoldingOldBytes(reader);
    });
}

/// A turn on a copied log (`DatabaseWriter::onCopiedLog`) that empties it.
bool truncateLog(Database& db, std::chrono::microseconds readersWait) {
    return db.checkpointWaitingAtMost(CheckpointMode::truncate, readersWait);
}

/// One turn of the writer clearing the unused areas of `pages` from `next` on: the index of the
/// first page left, or none when the log could not be emptied within `readersWait` (a reader
/// still uses it) or another connection wrote into it meanwhile. With the log empty the file
/// holds every page as it is now; a read begun on an empty log reads the file alone, and keeps
/// every connection's checkpoint from writing the file until it ends. The connection's cache
/// then forgets its pages, so that a page it writes next is the cleared one.
std::optional<size_t> clearingTurn(Database& db, const std::filesystem::path& log, const std::vector<uint32_t>& pages,
                                   size_t next, std::chrono::microseconds readersWait) {
    if (!db.checkpointWaitingAtMost(CheckpointMode::truncate, readersWait)) return std::nullopt;
    std::optional<size_t> reached;
    db.inTransaction(Database::TransactionKind::deferred, [&] {
        db.fetchInt64("PRAGMA schema_version");
        if (!logIsEmpty(log)) return;
        if (const auto layout = pageLayout(db))
            reached = clearUnusedAreas(db, *layout, pages, next);
        else
            reached = pages.size();
    });
    db.forgetCachedPages();
    return reached;
}

}  // namespace

DeletionReport SQLiteMemoryStore::deleteSources(const std::vector<TypedID<SourceRecord>>& ids) {
    std::set<std::string> distinct;
    for (const auto& id : ids) distinct.insert(id.rawValue);
    if (distinct.empty()) return {};
    const std::vector<std::string> list(distinct.begin(), distinct.end());
    size_t next = 0;
    return deleting(
        [&](Database&, size_t count) {
            const size_t end = std::min(list.size(), next + count);
            std::vector<std::string> part(list.begin() + static_cast<std::ptrdiff_t>(next),
                                          list.begin() + static_cast<std::ptrdiff_t>(end));
            next = end;
            return part;
        },
        false);
}

DeletionReport SQLiteMemoryStore::deleteSourcesFrom(const std::optional<std::string>& appBundleID,
                                                    const std::optional<std::string>& host) {
    std::string bundle = appBundleID ? std::string(Text::trimmingWhiteSpace(*appBundleID)) : std::string();
    std::string site = host ? HostNormalizer::normalizeHost(Text::trimmingWhiteSpace(*host)) : std::string();
    if (bundle.empty() && site.empty())
        throw DaxelError::invalidInput("Deleting by app or host needs an app bundle id or a host.");
    std::vector<std::string> conditions;
    StatementArguments values;
    if (!bundle.empty()) {
        conditions.push_back("app_bundle_id = ?");
        values.emplace_back(bundle);
    }
    if (!site.empty()) {
        conditions.push_back("(url_host = ? OR url_host LIKE ? ESCAPE '\\')");
        values.emplace_back(site);
        std::string pattern = "%";
        pattern += LikePattern::escape(std::string(".").append(site));
        values.emplace_back(std::move(pattern));
    }
    std::string sql = "SELECT id FROM source_records WHERE ";
    for (size_t i = 0; i < conditions.size(); ++i) {
        if (i) sql += " OR ";
        sql += conditions[i];
    }
    // Each turn chooses its own sources among those still there.
    sql += " LIMIT ?";
    return deleting(
        [&](Database& db, size_t count) {
            StatementArguments arguments = values;
            arguments.emplace_back(static_cast<int64_t>(count));
            return db.fetchTexts(sql, arguments);
        },
        true);
}

DeletionReport SQLiteMemoryStore::deleteSourcesCapturedBefore(Date cutoff) {
    return deleting(
        [&](Database& db, size_t count) {
            return db.fetchTexts("SELECT id FROM source_records WHERE last_seen_at < ? LIMIT ?",
                                 {cutoff, static_cast<int64_t>(count)});
        },
        true, [&](Database& db) { TransmissionScrub::scrubSentBefore(cutoff, db); });
}

DeletionReport SQLiteMemoryStore::deleting(const std::function<std::vector<std::string>(Database&, size_t)>& next,
                                           bool chosen, const std::function<void(Database&)>& first) {
    const Date now = clock_->now();
    SourceDeletion::Tally tally;
    int64_t sources = kFirstDeletionTurnSources;
    bool committed = false;
    for (bool firstTurn = true;; firstTurn = false) {
        struct Turn {
            DeletionReport report;
            SourceDeletion::Settled settled;
            bool last = false;
        };
        std::chrono::steady_clock::duration took{};
        Turn turn;
        try {
            // Each turn is a cascade of its own over the sources it chooses, committed on its
            // own with the purge it owes, so that captures write between the turns.
            turn = writeInvalidatingVectors([&](Database& db) {
                noteDeletion();
                if (firstTurn && first) first(db);
                const auto began = std::chrono::steady_clock::now();
                const std::vector<std::string> ids = next(db, static_cast<size_t>(sources));
                Turn out;
                out.report = SourceDeletion::remove(ids, now, db, &out.settled);
                for (FTSPurge::Index index : allCases<FTSPurge::Index>())
                    FTSPurge::mergeTurn(index, kDeletionTurnMergePages, db);
                // Sources chosen by a query that none of them left would be chosen again.
                out.last = static_cast<int64_t>(ids.size()) < sources || (chosen && out.report.sourcesDeleted == 0);
                took = std::chrono::steady_clock::now() - began;
                return out;
            });
        } catch (...) {
            // Rolled back: nothing of it is in the log, but the turns before it are.
            if (committed) emptyLogAfterDeletion();
            throw;
        }
        committed = true;
        deletionCommitted();
        tally.add(turn.report, turn.settled);
        if (turn.last) {
            emptyLogAfterDeletion();
            return tally.report();
        }
        sources = nextTurnSize(sources, took, kDeletionTurnTarget, kDeletionTurnMinimumSources,
                               kDeletionTurnMaximumSources);
        // A long log is copied whole before the next turn, which then starts it again.
        writer_->keepLogBounded();
    }
}

void SQLiteMemoryStore::resumeAutomaticCheckpoints() noexcept {
    if (isReadOnly_) return;
    try {
        writer_->writeWithoutTransaction([](Database& db) { db.setAutomaticCheckpoints(true); });
    } catch (...) {
    }
}

void SQLiteMemoryStore::emptyLogAfterDeletion() noexcept {
    if (isReadOnly_) return;
    try {
        // A reader that still uses the log keeps it from being emptied now: the purge empties
        // it later.
        if (location_.kind() != StoreLocation::Kind::inMemory) writer_->onCopiedLog(truncateLog);
    } catch (...) {
    }
    if (!logHeldForPurge()) resumeAutomaticCheckpoints();
}

void SQLiteMemoryStore::checkpointOrLeaveToPurge() {
    // The deleted text is in the log now: the memory's files are purged again, also when only
    // the index's part of an earlier purge is owed.
    noteDeletion();
    noteChangesOwedToKeeper();
    if (deletionCheckpointPending() && purgeWorker_) {
        emptyLogAfterDeletion();
        purgeWorker_->request();
        return;
    }
    // An index's part left owed is asked for again in the background until it is done.
    if (!checkpointAfterDeletion() && deletionCheckpointPending() && purgeWorker_) purgeWorker_->request();
}

bool SQLiteMemoryStore::logHeldForPurge() { return purgeHoldsLog_; }

void SQLiteMemoryStore::noteDeletion() {
    std::lock_guard lock(purgeStateMutex_);
    ++deletionGeneration_;
}

void SQLiteMemoryStore::noteChangesOwedToKeeper() {
    if (!fullText_ || fullText_->kept() || fullText_->offReason()) return;
    try {
        const int64_t listed = read([](Database& db) { return FullTextIndex::lastListedChange(db); });
        int64_t owed = changesOwedToKeeper_.load();
        while (owed < listed && !changesOwedToKeeper_.compare_exchange_weak(owed, listed)) {
        }
    } catch (...) {
        // Unknown: nothing the keeper records can be known to cover it.
        changesOwedToKeeper_ = INT64_MAX;
    }
}

void SQLiteMemoryStore::deletionCommitted() {
    noteChangesOwedToKeeper();
    deletionCheckpointPending_ = true;
    if (purgeWorker_) purgeWorker_->request();
}

bool SQLiteMemoryStore::purgeFullTextIndex(std::stop_token stop,
                                           std::optional<std::chrono::steady_clock::time_point> deadline) {
    std::lock_guard run(purgeRunMutex_);
    return purgeFullTextShards(stop, deadline);
}

bool SQLiteMemoryStore::purgeFullTextShards(std::stop_token stop,
                                            std::optional<std::chrono::steady_clock::time_point> deadline) {
    if (!fullText_) return true;
    // Another store keeps the index: its own purge removes the rows this one deleted, and it
    // records how far it reached. This store's readers keep no shard open between searches.
    if (!fullText_->kept() && !fullText_->offReason()) return fullText_->keeperPurgedThrough(changesOwedToKeeper_);
    // The old files of shards that an earlier run replaced and could not delete.
    deleteReplacedShards();
    // An index being made again holds no deleted row once made; a purge with little time (the
    // store closing) leaves it to the next one rather than wait for it.
    if (deadline && fullText_->rebuildOwed()) return false;
    // The Xapian shards that lost rows are rewritten one a turn: their files keep the removed
    // rows' words in freed blocks until then. First every removal still listed (a large
    // deletion's are applied over several turns) goes in, so that none comes after.
    // Each shard's copy is written beside the writer, so captures wait only for the two turns
    // around it; meanwhile searches use FTS5, as the index commits nothing.
    if (!commitFullText(stop)) return false;
    // An index this session cannot write may hold the deleted rows' words in files of an earlier
    // session: the purge is owed until a session that can write it makes it again.
    if (fullText_->offWithFilesLeft()) return false;
    for (;;) {
        // What the captures since have applied is committed beside the writer first; the rest
        // is applied again into the copy.
        fullText_->commitBesideWriter();
        const auto compaction = [&] {
            const auto claim = fullText_->claimShards();
            return write([&](Database&) { return fullText_->beginCompaction(); });
        }();
        if (!compaction) {
            // Shards set aside or made again since (a damaged one, a rebuild) leave removed files
            // that idle readers may still hold open.
            writer_->dropReaderAttachments();
            fullText_->recordPurged();
            return true;
        }
        try {
            FullTextShards::writeCompacted(compaction->folder);
            const auto claim = fullText_->claimShards();
            write([&](Database&) { fullText_->finishCompaction(*compaction); });
        } catch (...) {
            fullText_->abandonCompaction();
            // A shard that cannot be copied because it is damaged is set aside and the index
            // made again, which leaves none of its words; the purge stays owed until then.
            const auto kind = compaction->kind == static_cast<int>(FullTextIndex::Kind::memory)
                                  ? FullTextIndex::Kind::memory
                                  : FullTextIndex::Kind::source;
            if (const std::string why = FullTextShards::checkFully(compaction->folder); !why.empty()) {
                const auto claim = fullText_->claimShards();
                write([&](Database&) { fullText_->setAsideShard(kind, compaction->folder, why); });
                writer_->dropReaderAttachments();
                fullTextOwed_ = true;
                if (fullTextWorker_) fullTextWorker_->request();
            }
            throw;
        }
        // The old files are deleted beside the writer; one that cannot be deleted now is tried
        // again by the next purge, which stays owed until then.
        replacedShardsLeft_.push_back(compaction->folder);
        deleteReplacedShards();
        if (stop.stop_requested() || (deadline && std::chrono::steady_clock::now() >= *deadline)) return false;
    }
}

void SQLiteMemoryStore::deleteReplacedShards() {
    while (!replacedShardsLeft_.empty()) {
        try {
            FullTextShards::removeReplaced(replacedShardsLeft_.back());
        } catch (const std::filesystem::filesystem_error& e) {
            throw DaxelError::storage(std::string("The search index could not delete a shard it replaced: ") + e.what());
        }
        replacedShardsLeft_.pop_back();
        // Readers keep the shards they searched open: the old files, unlinked now, would hold
        // the deleted words on the disk until each reader's next search.
        writer_->dropReaderAttachments();
    }
}

bool SQLiteMemoryStore::indexPartPurged(std::stop_token stop,
                                        std::optional<std::chrono::steady_clock::time_point> deadline,
                                        std::string& failure) {
    try {
        if (purgeFullTextShards(stop, deadline)) {
            indexPurgeOwedSaid_ = false;
            return true;
        }
    } catch (const std::exception& e) {
        failure = e.what();
    }
    return false;
}

void SQLiteMemoryStore::sayIndexPartOwed(const std::string& failure) {
    // A full disk says so itself, and a rebuild or a stop leaves nothing the user need do.
    if (!fullText_) return;
    const auto say = [&](Log::Level level, const std::string& line) {
        if (indexPurgeOwedSaid_.exchange(true)) return;
        if (level == Log::Level::warning) Log::warning("search-index", line);
        else Log::info("search-index", line);
    };
    if (!fullText_->kept() && !fullText_->offReason())
        say(Log::Level::info, "The words of deleted records were removed from the memory's files; the store that keeps "
                              "the search index removes them from the index's files.");
    else if (fullText_->offWithFilesLeft())
        say(Log::Level::warning, "The words of deleted records were removed from the memory's files, but they stay in "
                                 "the search index's files beside the memory until the index's folder can be written "
                                 "again; they are removed then.");
    else if (FullTextIndex::saysNoSpace(failure))
        say(Log::Level::warning, "The words of deleted records were removed from the memory's files; their removal "
                                 "from the search index's files waits until the disk that holds the index at \u201c" +
                                     fullTextView_.folder.string() + "\u201d has room again (" + failure + ").");
    else if (!failure.empty())
        say(Log::Level::warning, "The words of deleted records were removed from the memory's files; their removal "
                                 "from the search index's files waits and is tried again (" + failure + ").");
}

bool SQLiteMemoryStore::indexOwesPurgeSince() {
    // The commits that see a shard owing a purge leave the flag as they find it set; the shards
    // owe it until a purge rewrites them, and only this one does. The shards are read on the
    // writer's turn, as everywhere else.
    if (!fullText_) return false;
    const auto claim = fullText_->claimShards();
    if (!write([&](Database&) { return fullText_->owesPurge(); })) return false;
    deletionCheckpointPending_ = true;
    if (purgeWorker_) purgeWorker_->request();
    return true;
}

bool SQLiteMemoryStore::mergeFullTextSegments(std::stop_token stop) {
    if (isReadOnly_ || stop.stop_requested()) return true;
    // One slice a quiet period: a capture that comes meanwhile waits for one slice at most, and
    // a stream of captures leaves the merging until it pauses. A slice ends only between terms,
    // so its pages follow the time the last one took, as the purge's do.
    if (fullTextMergePages_ == 0) fullTextMergePages_ = kPurgeFirstSlicePages;
    // A long log that waits to start again (a long write's, between its parts) is not made
    // longer by slices that can wait: the worker is asked again after its quiet period.
    if (writer_->logWaitsToStartAgain()) return false;
    const auto began = std::chrono::steady_clock::now();
    bool merged = false;
    try {
        merged = mergeFullTextTurn(fullTextMergePages_);
    } catch (const DaxelError&) {
        // A full disk or a busy file: the next write asks again, rather than a retry each
        // quiet period.
        return true;
    }
    fullTextMergePages_ = nextPurgeSlicePages(fullTextMergePages_, std::chrono::steady_clock::now() - began);
    return !merged;
}

bool SQLiteMemoryStore::mergeFullTextTurn(int64_t pages) {
    return write([&](Database& db) {
        mergeTurnRunning_ = true;
        for (FTSPurge::Index index : allCases<FTSPurge::Index>())
            if (FTSPurge::mergeTurn(index, pages, db)) return true;
        return false;
    });
}

bool SQLiteMemoryStore::checkpointAfterDeletion(std::stop_token stop,
                                                std::optional<std::chrono::steady_clock::time_point> deadline) {
    if (isReadOnly_) return true;
    std::lock_guard run(purgeRunMutex_);
    uint64_t generation;
    bool filesPurged;
    {
        std::lock_guard lock(purgeStateMutex_);
        generation = deletionGeneration_;
        filesPurged = filesPurgedGeneration_ == generation;
    }
    const auto deletedSinceStart = [&] {
        std::lock_guard lock(purgeStateMutex_);
        return deletionGeneration_ != generation;
    };
    // The memory's own files hold no word of any deletion so far: only the index's part is left.
    if (filesPurged) {
        std::string failure;
        if (!indexPartPurged(stop, deadline, failure)) {
            sayIndexPartOwed(failure);
            return false;
        }
        bool wasOwed;
        {
            std::lock_guard lock(purgeStateMutex_);
            if (deletionGeneration_ != generation) return false;
            wasOwed = deletionCheckpointPending_.exchange(false);
        }
        if (indexOwesPurgeSince()) return false;
        if (wasOwed)
            Log::info("search-index", fullText_ && !fullText_->kept() && !fullText_->offReason()
                                          ? "The store that keeps the search index has removed the words of deleted "
                                            "records from the index's files too."
                                          : "The words of deleted records were removed from the search index's files too.");
        return true;
    }
    try {
        // The slices' commits leave the log to the checkpoints below.
        purgeHoldsLog_ = true;
        writer_->writeWithoutTransaction([](Database& db) { db.setAutomaticCheckpoints(false); });
        // FTS5's incremental merge of every segment into one drops the deleted rows' entries as
        // optimize does, but in slices of a bounded number of pages, each its own short write,
        // so captures keep flowing while a large index is rewritten.
        // Stopped or out of time: each slice committed on its own, FTS5 keeps the state of the
        // merge in the index, and the record of the owed purge stays, so the next run goes on
        // from here. The deleted rows are already out of every search.
        const auto mustStop = [&] {
            return stop.stop_requested() || (deadline && std::chrono::steady_clock::now() >= *deadline);
        };
        const auto owed = read([](Database& db) { return FTSPurge::owed(db); });
        int64_t pages = kPurgeFirstSlicePages;
        int64_t pagesSinceCheckpoint = 0;
        // The checkpoint beside the writer copies the log into the file while captures go on;
        // once a copy has left nothing behind, the writer's next commit starts the log from its
        // beginning again. The log of a long purge then stays about as long as the pages
        // between two checkpoints, and emptying it at the end (a truncation that holds the
        // writer) is short. A copy that captures kept from being whole is left at that until
        // the next: copying the rest on the writer's turn holds the captures for the log's and
        // the file's syncs, hundreds of milliseconds on a busy disk. Only once the log's file
        // has grown long (a large deletion's log, or one that captures kept from starting
        // again) is it started again, on a turn that finds it copied whole, and SQLite cuts its
        // file back to the journal size limit; past half the log's bound the purge waits for a
        // whole copy before its next slice.
        const std::filesystem::path logFile = writer_->path() + "-wal";
        const auto logIsLong = [&](std::uintmax_t longest) {
            std::error_code unknown;
            const auto size = std::filesystem::file_size(logFile, unknown);
            return !unknown && size >= longest;
        };
        const auto restartLog = [&] {
            for (int attempt = 0; attempt < 3; ++attempt)
                if (writer_->copyLogBesideWriter()) return;
            if (logIsLong(kLongestPurgeLog)) writer_->restartLog();
        };
        const auto slice = [&](FTSPurge::Index index, bool start) {
            const auto began = std::chrono::steady_clock::now();
            const bool more = write([&](Database& db) { return FTSPurge::mergeSlice(index, pages, start, db); });
            pagesSinceCheckpoint += pages;
            pages = nextPurgeSlicePages(pages, std::chrono::steady_clock::now() - began);
            return more;
        };
        // The copy ahead of the next checkpoint, on a thread of its own beside the slices; a
        // purge that ends or stops meanwhile waits for it as it leaves.
        std::future<void> copyAhead;
        const auto waitForCopyAhead = [&] {
            if (copyAhead.valid()) copyAhead.get();
        };
        for (FTSPurge::Index index : owed) {
            bool more = slice(index, true);
            while (more) {
                if (mustStop()) return false;
                if (!copyAhead.valid() && pagesSinceCheckpoint >= kPurgePagesBeforeCopyAhead)
                    copyAhead = std::async(std::launch::async, [this] { writer_->checkpointBesideWriter(); });
                if (pagesSinceCheckpoint >= kPurgePagesPerCheckpoint) {
                    waitForCopyAhead();
                    restartLog();
                    writer_->keepLogBounded();
                    pagesSinceCheckpoint = 0;
                }
                more = slice(index, false);
            }
        }
        waitForCopyAhead();
        // The index's part: whatever becomes of it, the memory's own files are purged below and
        // the log bounded again. A part the index cannot do now (its folder unwritable, its disk
        // full, another store keeping it) stays owed, said once the memory's files are purged,
        // and is done once it can be.
        std::string indexFailure;
        const bool indexPurged = indexPartPurged(stop, deadline, indexFailure);
        // Stopped, or out of time in the index's part (a shard's rewrite): the rest waits for the
        // next run, as the merge's slices do.
        if (stop.stop_requested() || (!indexPurged && mustStop())) return false;
        bool settled = true;
        if (!owed.empty())
            settled = write([&](Database& db) {
                // A deletion committed since the purge began may have left entries the merge
                // did not take in: its record stays for the next purge.
                if (deletedSinceStart()) return false;
                FTSPurge::settle(owed, db);
                return true;
            });
        // Most of the log goes into the file beside the writer while captures go on; the
        // checkpoint on the writer then copies only what came after and empties the log.
        writer_->checkpointBesideWriter();
        // A deletion since the start is purged by the next run, which checkpoints its pages
        // beside the writer first.
        if (!settled || deletedSinceStart()) return false;
        // The checkpoint that empties the log waits for readers that still use it, on the
        // writer's turn only for the reads under way as it begins, and briefly (captures written
        // without a pause keep one under way at nearly every moment): a read that outlasts it is
        // a long one, waited for between the turns, while captures write, for up to the busy
        // timeout; a log it cannot empty is reported. Reads that each outlast the wait on the
        // turn (the index's, as it takes in captures written without a pause on a busy machine)
        // would keep it from ever finishing: each attempt that fails waits twice as long on the
        // turn as the one before, up to `DatabaseWriter::longestReadersOnTurn`. A rebuild of the
        // index reads from several threads, one read after another, and on a busy machine one
        // of them outlasts even the longest wait at every turn: during each attempt its reads
        // do not begin, and the attempt first waits for those under way (short ones), within
        // the same patience.
        std::optional<DatabaseWriter::ReadsHeld> readsHeld;
        const auto untilTheLogIsEmpty = [&](const std::function<bool(std::chrono::milliseconds)>& attempt) {
            const auto giveUp = std::chrono::steady_clock::now() + kEmptyLogPatience;
            const auto heldAttempt = [&](std::chrono::milliseconds onTurn) {
                readsHeld.emplace(*writer_, giveUp);
                const bool done = attempt(onTurn);
                readsHeld.reset();
                return done;
            };
            for (auto onTurn = DatabaseWriter::readersOnTurn; !heldAttempt(onTurn);
                 onTurn = std::min(2 * onTurn, DatabaseWriter::longestReadersOnTurn)) {
                if (std::chrono::steady_clock::now() >= giveUp)
                    throw SQLiteError(SQLITE_BUSY, "The write-ahead log could not be emptied: a reader still uses it.");
                std::this_thread::sleep_for(DatabaseWriter::readersOnTurn);
            }
        };
        const auto emptyLog = [&] {
            untilTheLogIsEmpty([&](std::chrono::milliseconds onTurn) {
                return writer_->onCopiedLog(truncateLog, {}, std::chrono::seconds(2), onTurn);
            });
        };
        const bool inFile = location_.kind() != StoreLocation::Kind::inMemory;
        purgeHoldsLog_ = false;
        writer_->writeWithoutTransaction([](Database& db) { db.setAutomaticCheckpoints(true); });
        // Emptied by SQLite's truncating checkpoint: its file holds no frame of before it.
        emptyLog();
        // Once the log has been emptied, the file holds the whole database as it was then: it
        // is read beside the writer, in a read begun on that empty log (the captures meanwhile
        // go into the log, and no checkpoint writes the file until the read ends), for the pages
        // that still hold old cell bytes in their unused area. Those bytes are zeroed in the
        // file in short turns of the writer, each on an empty log, and the file synced beside
        // it. Each of those turns empties the log again first.
        if (inFile) {
            const std::filesystem::path log = writer_->path() + "-wal";
            std::vector<uint32_t> pages;
            untilTheLogIsEmpty([&](std::chrono::milliseconds onTurn) {
                // The scan itself goes on beside the rebuild's reads, once the log is empty.
                auto found = mappingStoreErrors(
                    [&] { return scanOnEmptyLog(*writer_, log, onTurn, [&] { readsHeld.reset(); }); });
                if (found) pages = std::move(*found);
                return found.has_value();
            });
            for (size_t next = 0; next < pages.size();) {
                untilTheLogIsEmpty([&](std::chrono::milliseconds onTurn) {
                    const auto reached = writer_->onCopiedLog(
                        [&](Database& db, std::chrono::microseconds readersWait) {
                            return clearingTurn(db, log, pages, next, readersWait);
                        },
                        {}, std::chrono::seconds(2), onTurn);
                    if (reached) next = *reached;
                    return reached.has_value();
                });
                if (next < pages.size() && mustStop()) return false;
            }
            if (!pages.empty()) read([](Database& db) { db.syncFile(); });
        }
        {
            std::lock_guard lock(purgeStateMutex_);
            if (deletionGeneration_ != generation) return false;
            filesPurgedGeneration_ = generation;
            deletionCheckpointPending_ = !indexPurged;
        }
        {
            std::lock_guard lock(purgeStateMutex_);
            filesPurgeFailuresSaid_.clear();
        }
        if (!indexPurged) {
            sayIndexPartOwed(indexFailure);
            return false;
        }
        if (indexOwesPurgeSince()) return false;
        Log::info("search-index", "The words of deleted records were removed from the memory's files and from its "
                                  "search index.");
        return true;
    } catch (const std::exception& e) {
        deletionCheckpointPending_ = true;
        purgeHoldsLog_ = false;
        resumeAutomaticCheckpoints();
        // Each cause said once, until a purge of the memory's files succeeds again; a disk named
        // only where it had no room for SQLite's write.
        const std::filesystem::path folder = std::filesystem::path(writer_->path()).parent_path();
        const auto full = fullDiskFolder(e, folder);
        const std::string line =
            std::string("The words of deleted records could not yet be removed from the memory's files (") + e.what() +
            ")" + (full ? "; the disk holding " + full->string() + " is full, free some space on it" : "") +
            ". This is tried again.";
        bool said;
        {
            std::lock_guard lock(purgeStateMutex_);
            said = !filesPurgeFailuresSaid_.insert(line).second;
        }
        if (!said) Log::warning("search-index", line);
        return false;
    } catch (...) {
        deletionCheckpointPending_ = true;
        purgeHoldsLog_ = false;
        resumeAutomaticCheckpoints();
        return false;
    }
}

}  // namespace daxel
