// Deleting evidence: by identifiers, by application or web host, and by age. Each chooses the
// records inside the write transaction of the cascade that removes them. The compaction that
// drops the deleted words from the full-text indexes, and the checkpoint that empties the
// write-ahead log, run after the commit: the cascade records in its own transaction which
// indexes owe a purge, and the purge runs in short slices once deletions have been quiet for a
// while, so a deletion holds the writer only for its own rows. Until the purge is done, commits
// on the writer do not checkpoint by themselves: a large deletion leaves its pages in the log,
// and the purge copies them into the file beside the writer, so that neither the deletion nor
// the captures after it wait for that copy.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <set>
#include <thread>
#include <vector>

#include <sqlite3.h>

#include "DaxelCore/Support/Log.hpp"
#include "DaxelCore/Support/Text.hpp"
#include "DaxelStore/Database/QuietPeriodWorker.hpp"
#include "DaxelStore/Database/RowCoding.hpp"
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

/// The next slice's pages after a slice of `pages` that took `took`.
int64_t nextPurgeSlicePages(int64_t pages, std::chrono::steady_clock::duration took) {
    if (took > 2 * kPurgeSliceTarget) return std::max(kPurgeSliceMinimumPages, pages / 2);
    if (took < kPurgeSliceTarget / 2) return std::min(kPurgeSliceMaximumPages, pages * 2);
    return pages;
}
/// How long the purge tries to empty the log while readers still use it: as long as the
/// connections' busy timeout.
constexpr auto kEmptyLogPatience = std::chrono::seconds(5);
/// Pages the purge merges between two checkpoints beside the writer, so that the log of a long
/// purge stays short (about 25 MB of rewritten index).
constexpr int64_t kPurgePagesPerCheckpoint = 1600;

uint32_t bigEndian16(const unsigned char* p) { return (uint32_t(p[0]) << 8) | p[1]; }

/// Whether the unused area of a tree page (the bytes between its cell pointers and its cells)
/// holds a byte other than zero. secure_delete zeroes a deleted row's cell, but a page that a
/// balance rebuilt keeps there the old bytes of the cells it moved, and a row deleted after the
/// rebuild stays readable in them. Other pages (overflow, free-list, lock pages) and tree pages
/// whose header does not add up are skipped.
bool unusedAreaHoldsBytes(const unsigned char* page, uint32_t usableSize, bool first) {
    const uint32_t header = first ? 100 : 0;
    // Interior index and table pages (2, 5) have a 12-byte header, leaves (10, 13) an 8-byte one.
    const unsigned char kind = page[header];
    uint32_t headerSize = 0;
    if (kind == 2 || kind == 5)
        headerSize = 12;
    else if (kind == 10 || kind == 13)
        headerSize = 8;
    else
        return false;
    const uint32_t cells = bigEndian16(page + header + 3);
    uint32_t contentStart = bigEndian16(page + header + 5);
    if (contentStart == 0) contentStart = 65536;
    const uint32_t unusedStart = header + headerSize + 2 * cells;
    if (unusedStart > contentStart || contentStart > usableSize) return false;
    return std::any_of(page + unusedStart, page + contentStart, [](unsigned char b) { return b != 0; });
}

/// Whether any tree page of the database file holds old bytes in its unused area. It reads the
/// file itself, not through SQLite: only while the log is empty and nothing writes the file.
bool filePagesHoldOldBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    unsigned char header[100];
    if (!in.read(reinterpret_cast<char*>(header), sizeof header)) return false;
    if (std::memcmp(header, "SQLite format 3", 16) != 0) return false;
    uint32_t pageSize = bigEndian16(header + 16);
    if (pageSize == 1) pageSize = 65536;
    const uint32_t reserved = header[20];
    if (pageSize < 512 || (pageSize & (pageSize - 1)) != 0 || reserved + 480 > pageSize) return false;
    in.seekg(0);
    std::vector<unsigned char> page(pageSize);
    for (bool first = true; in.read(reinterpret_cast<char*>(page.data()), pageSize); first = false)
        if (unusedAreaHoldsBytes(page.data(), pageSize - reserved, first)) return true;
    return false;
}

}  // namespace

DeletionReport SQLiteMemoryStore::deleteSources(const std::vector<TypedID<SourceRecord>>& ids) {
    std::set<std::string> distinct;
    for (const auto& id : ids) distinct.insert(id.rawValue);
    if (distinct.empty()) return {};
    const std::vector<std::string> list(distinct.begin(), distinct.end());
    const Date now = clock_->now();
    return deleting([&](Database& db) { return SourceDeletion::remove(list, now, db); });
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
    const Date now = clock_->now();
    return deleting([&](Database& db) { return SourceDeletion::remove(db.fetchTexts(sql, values), now, db); });
}

DeletionReport SQLiteMemoryStore::deleteSourcesCapturedBefore(Date cutoff) {
    const Date now = clock_->now();
    return deleting([&](Database& db) {
        auto ids = db.fetchTexts("SELECT id FROM source_records WHERE last_seen_at < ?", {cutoff});
        TransmissionScrub::scrubSentBefore(cutoff, db);
        return SourceDeletion::remove(ids, now, db);
    });
}

DeletionReport SQLiteMemoryStore::deleting(const std::function<DeletionReport(Database&)>& cascade) {
    try {
        DeletionReport report = writeInvalidatingVectors([&](Database& db) {
            noteDeletion();
            db.setAutomaticCheckpoints(false);
            return cascade(db);
        });
        deletionCommitted();
        return report;
    } catch (...) {
        // Rolled back: nothing of it is in the log. A purge owed by an earlier deletion still
        // wants the log left to it.
        if (!deletionCheckpointPending_) resumeAutomaticCheckpoints();
        throw;
    }
}

void SQLiteMemoryStore::resumeAutomaticCheckpoints() noexcept {
    if (isReadOnly_) return;
    try {
        writer_->writeWithoutTransaction([](Database& db) { db.setAutomaticCheckpoints(true); });
    } catch (...) {
    }
}

void SQLiteMemoryStore::checkpointOrLeaveToPurge() {
    if (deletionCheckpointPending() && purgeWorker_) {
        purgeWorker_->request();
        return;
    }
    checkpointAfterDeletion();
}

void SQLiteMemoryStore::noteDeletion() {
    std::lock_guard lock(purgeStateMutex_);
    ++deletionGeneration_;
}

void SQLiteMemoryStore::deletionCommitted() {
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
    if (fullText_->offWithFilesLeft()) {
        if (!offPurgeLogged_.exchange(true))
            Log::warning("search-index", "The words of deleted records stay in the search index's files beside the "
                                         "memory until the index's folder can be written again; they are removed "
                                         "then.");
        return false;
    }
    for (;;) {
        // What the captures since have applied is committed beside the writer first; the rest
        // is applied again into the copy.
        fullText_->commitBesideWriter();
        const auto compaction = write([&](Database&) { return fullText_->beginCompaction(); });
        if (!compaction) {
            // Shards set aside or made again since (a damaged one, a rebuild) leave removed files
            // that idle readers may still hold open.
            writer_->dropReaderAttachments();
            return true;
        }
        try {
            FullTextShards::writeCompacted(compaction->folder);
            write([&](Database&) { fullText_->finishCompaction(*compaction); });
            // Readers keep the shards they searched open: the old files, unlinked now, would hold
            // the deleted words on the disk until each reader's next search.
            writer_->dropReaderAttachments();
        } catch (...) {
            fullText_->abandonCompaction();
            // A shard that cannot be copied because it is damaged is set aside and the index
            // made again, which leaves none of its words; the purge stays owed until then.
            const auto kind = compaction->kind == static_cast<int>(FullTextIndex::Kind::memory)
                                  ? FullTextIndex::Kind::memory
                                  : FullTextIndex::Kind::source;
            if (const std::string why = FullTextShards::checkFully(compaction->folder); !why.empty()) {
                write([&](Database&) { fullText_->setAsideShard(kind, compaction->folder, why); });
                writer_->dropReaderAttachments();
                fullTextOwed_ = true;
                if (fullTextWorker_) fullTextWorker_->request();
            }
            throw;
        }
        if (stop.stop_requested() || (deadline && std::chrono::steady_clock::now() >= *deadline)) return false;
    }
}

bool SQLiteMemoryStore::checkpointAfterDeletion(std::stop_token stop,
                                                std::optional<std::chrono::steady_clock::time_point> deadline) {
    if (isReadOnly_) return true;
    std::lock_guard run(purgeRunMutex_);
    uint64_t generation;
    {
        std::lock_guard lock(purgeStateMutex_);
        generation = deletionGeneration_;
    }
    const auto deletedSinceStart = [&] {
        std::lock_guard lock(purgeStateMutex_);
        return deletionGeneration_ != generation;
    };
    try {
        // The slices' commits leave the log to the checkpoints below.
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
        // The checkpoint beside the writer copies the bulk of the log while captures go on; the
        // few frames committed meanwhile are then copied on the writer's turn, so that the whole
        // log is in the file and the next commit starts it from its beginning again. The log of
        // a long purge then stays as long as the pages between two checkpoints, and emptying it
        // at the end (a truncation that holds the writer) is short.
        const auto restartLog = [&] {
            writer_->checkpointBesideWriter();
            writer_->writeWithoutTransaction([](Database& db) { db.checkpointWithoutWaiting(CheckpointMode::passive); });
        };
        const auto slice = [&](FTSPurge::Index index, bool start) {
            const auto began = std::chrono::steady_clock::now();
            const bool more = write([&](Database& db) { return FTSPurge::mergeSlice(index, pages, start, db); });
            pagesSinceCheckpoint += pages;
            pages = nextPurgeSlicePages(pages, std::chrono::steady_clock::now() - began);
            return more;
        };
        for (FTSPurge::Index index : owed) {
            bool more = slice(index, true);
            while (more) {
                if (mustStop()) return false;
                if (pagesSinceCheckpoint >= kPurgePagesPerCheckpoint) {
                    restartLog();
                    pagesSinceCheckpoint = 0;
                }
                more = slice(index, false);
            }
        }
        if (!purgeFullTextShards(stop, deadline)) return false;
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
        // The checkpoint that empties the log waits for readers that still use it, but not on
        // the writer's turn: each attempt gives up at once, and captures write between the
        // attempts, for up to the busy timeout; a log it cannot empty is reported.
        // Once the log has been emptied, the file holds the whole database as it was then, and
        // only checkpoints write it: it is read beside the writer, with checkpoints held (the
        // captures meanwhile go into the log). When a page still holds old cell bytes in its
        // unused area, the file is written anew by VACUUM and its log emptied again.
        writer_->writeWithoutTransaction([](Database& db) { db.setAutomaticCheckpoints(true); });
        const auto file = location_.kind() == StoreLocation::Kind::inMemory ? std::nullopt : location_.fileURL();
        bool rewritten = false;
        auto giveUp = std::chrono::steady_clock::now() + kEmptyLogPatience;
        for (int attempt = 0;; ++attempt) {
            if (writer_->writeWithoutTransaction(
                    [&](Database& db) { return db.checkpointWithoutWaiting(CheckpointMode::truncate); })) {
                if (rewritten || !file || !writer_->withoutCheckpoints([&] { return filePagesHoldOldBytes(*file); }))
                    break;
                writer_->writeWithoutTransaction([](Database& db) { db.execute("VACUUM"); });
                rewritten = true;
                giveUp = std::chrono::steady_clock::now() + kEmptyLogPatience;
                continue;
            }
            if (std::chrono::steady_clock::now() >= giveUp)
                throw SQLiteError(SQLITE_BUSY, "The write-ahead log could not be emptied: a reader still uses it.");
            std::this_thread::sleep_for(attempt < 10 ? std::chrono::milliseconds(1) : std::chrono::milliseconds(10));
        }
        {
            std::lock_guard lock(purgeStateMutex_);
            if (deletionGeneration_ != generation) return false;
            deletionCheckpointPending_ = false;
        }
        Log::info("search-index", "The words of deleted records were removed from the memory's files and from its "
                                  "search index.");
        return true;
    } catch (...) {
        deletionCheckpointPending_ = true;
        resumeAutomaticCheckpoints();
        return false;
    }
}

}  // namespace daxel
