#include "DaxelStore/SQLiteMemoryStore.hpp"

#include <algorithm>
#include <mutex>
#include <utility>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "DaxelCore/Support/Log.hpp"
#include "DaxelStore/Database/DatabaseMigrator.hpp"
#include "DaxelStore/Database/DatabaseOpener.hpp"
#include "DaxelStore/Database/QuietPeriodWorker.hpp"
#include "DaxelStore/Records/DerivedRows.hpp"
#include "DaxelStore/Search/FullTextIndex.hpp"
#include "DaxelStore/Search/TextSearch.hpp"

namespace daxel {

namespace {

/// The search index's turns free many small blocks (a removed row's terms and postings), which
/// glibc keeps unmerged in its fast bins until some later allocation of a page or more merges
/// them all at once: that allocation was SQLite's, inside a capture's turn on the writer, and
/// took 20-60 ms after each index turn of a large deletion. Without fast bins each block is
/// merged as it is freed (the per-thread caches still serve the common small sizes).
void mergeFreedBlocksAsTheyAreFreed() {
#if defined(__GLIBC__)
    static std::once_flag once;
    std::call_once(once, [] { mallopt(M_MXFAST, 0); });
#endif
}

}  // namespace

SQLiteMemoryStore::SQLiteMemoryStore(StoreLocation location, bool readOnly, std::shared_ptr<const WallClock> clock,
                                     std::shared_ptr<Scheduler> scheduler)
    : scheduler_(scheduler ? std::move(scheduler) : std::make_shared<SystemScheduler>()),
      clock_(clock ? std::move(clock) : std::make_shared<SystemWallClock>()),
      vectorCache_(std::make_unique<VectorIndexCache>()),
      location_(std::move(location)),
      isReadOnly_(readOnly) {
    writer_ = mappingStoreErrors([&] { return DatabaseOpener::open(location_, readOnly); });
    const auto file = location_.kind() == StoreLocation::Kind::inMemory ? std::nullopt : location_.fileURL();
    if (file) fullTextView_.folder = FullTextIndex::folderBeside(*file);
    if (readOnly) return;
    mergeFreedBlocksAsTheyAreFreed();
    fullText_ = mappingStoreErrors([&] { return std::make_unique<FullTextIndex>(fullTextView_.folder); });
    if (!file) fullTextView_.inMemory = fullText_.get();
    fullText_->setClock([scheduler = scheduler_] { return scheduler->now(); });
    // Only the keeper's readers keep shards open between searches: it drops them whenever it
    // replaces shards. Other stores' readers close them after each search.
    fullTextView_.keepOpen = fullText_->kept();
    fullTextView_.searchFailed = [this](SearchTargetKind) {
        if (fullTextCheckWorker_) fullTextCheckWorker_->request();
    };
    fullTextWorker_ = std::make_unique<QuietPeriodWorker>(scheduler_, fullTextQuietPeriod,
                                                          [this](std::stop_token stop) { return commitFullTextSoon(stop); });
    writer_->setTurnHooks({
        [this](Database& db) { fullText_->applyPending(db); },
        [this] {
            // Any write may have added segments to FTS5's indexes, which inserts leave to the
            // merge worker; its own turns ask for no further run.
            const bool merging = std::exchange(mergeTurnRunning_, false);
            if (!merging) {
                std::lock_guard lock(fullTextMergeWorkerMutex_);
                if (fullTextMergeWorker_) fullTextMergeWorker_->request();
            }
            const auto end = fullText_->turnCommitted();
            // A merge turn changes no row: the changes still owed were asked for by the write
            // that made them, whose quiet period it does not start again.
            const bool newlyOwed = end.owed && !(merging && fullTextOwed_);
            fullTextOwed_ = end.owed;
            if (newlyOwed && fullTextWorker_) fullTextWorker_->request();  // none while closing
            // Rows another store deleted leave their words in the shards until a purge: this
            // writer, which keeps the index, owes it as it owes its own deletions'.
            if (purgeWorker_ && !deletionCheckpointPending_ && end.owesPurge) {
                deletionCheckpointPending_ = true;
                purgeWorker_->request();
            }
        },
        [this] {
            mergeTurnRunning_ = false;
            fullText_->turnRolledBack();
            fullTextOwed_ = true;
            if (fullTextWorker_) fullTextWorker_->request();
        },
    });
    // What the last run listed but did not commit (the last burst of a killed run) goes into
    // the index before the store serves anyone. A long list (a kill in a large import) goes in
    // on the worker, a short turn at a time between other writes; a list that holds a good part
    // of the rows (a file from before the index) and an index made again are made afresh beside
    // the writer. Until the index holds every change, searches ask FTS5.
    const auto inBackground = [&] {
        fullTextOwed_ = true;
        fullTextWorker_->request();
    };
    // The list is judged as the open found it, before any turn (this one's end included) has
    // applied a part of it: on a fast machine the open's first turns take in a few hundred
    // changes, and the index's own thread may commit them, before a later look. Whether making
    // the index again is faster than taking the changes in is judged then too, or how many the
    // turns took meanwhile (as many as their time allows) would tip the choice.
    bool longList = false;
    auto foundAtOpen = FullTextIndex::Agreement::agrees;
    {
        const auto claim = fullText_->claimShards();
        write([&](Database& db) {
            fullText_->skipCommitted(db);
            longList = db.fetchInt64("SELECT COUNT(*) FROM full_text_pending").value_or(0) > FullTextIndex::turnChanges;
            if (longList) foundAtOpen = fullText_->agreementWithFTS5(db);
            // A list of changes the shards all hold already (the last ones leave it a bounded
            // number a turn) leaves nothing to catch up with.
            if (longList && foundAtOpen != FullTextIndex::Agreement::agrees) fullText_->rebuildIfFaster(db);
        });
    }
    write([](Database& db) { FTSPurge::leaveMergingToTurns(db); });
    if (longList) {
        if (foundAtOpen != FullTextIndex::Agreement::agrees) {
            fullTextCheckOwed_ = true;  // checked against FTS5 once it has caught up
            inBackground();
        }
    } else {
        // An index that cannot catch up now (a full disk, a damaged shard set aside, a list that
        // grew too long while no store kept it) does so on the worker; the store opens either way.
        if (!commitFullText({}, false)) fullTextCheckOwed_ = true;
        // An index that does not count what FTS5 counts lost shards (or was never copied beside
        // the file): it is made again from the rows. One that another store's writes keep
        // behind is checked once it has caught up.
        const auto agreement = [&] {
            const auto claim = fullText_->claimShards();
            return write([&](Database& db) { return fullText_->agreementWithFTS5(db); });
        }();
        if (agreement == FullTextIndex::Agreement::behind) {
            fullTextCheckOwed_ = true;
            inBackground();
        } else if (agreement == FullTextIndex::Agreement::differs) {
            {
                const auto claim = fullText_->claimShards();
                write([&](Database&) { fullText_->rebuildAsItDiffers(); });
            }
            const int64_t rows = read([](Database& db) {
                return db.fetchInt64("SELECT (SELECT COUNT(*) FROM source_records) + (SELECT COUNT(*) FROM memories)")
                    .value_or(0);
            });
            if (rows > FullTextIndex::turnChanges || !commitFullText()) inBackground();
        }
    }
    if (fullTextCheckOwed_ && !fullTextOwed_) inBackground();
    purgeWorker_ = std::make_unique<QuietPeriodWorker>(
        scheduler_, deletionPurgeQuietPeriod, [this](std::stop_token stop) { return checkpointAfterDeletion(stop); },
        deletionPurgeLongestWait);
    {
        std::lock_guard lock(fullTextMergeWorkerMutex_);
        fullTextMergeWorker_ = std::make_unique<QuietPeriodWorker>(
            scheduler_, fullTextQuietPeriod, [this](std::stop_token stop) { return mergeFullTextSegments(stop); });
    }
    // The open's look at the shards reads a few blocks of each; every block is read in the
    // background.
    fullTextCheckWorker_ = std::make_unique<QuietPeriodWorker>(scheduler_, fullTextQuietPeriod,
                                                               [this](std::stop_token stop) { return checkFullTextIndex(stop); });
    if (fullText_->kept() && file) fullTextCheckWorker_->request();
    // Another store on the file lists its changes for this one, which keeps the index, to take
    // in: its own writes' turns do, and while it writes nothing, this look does.
    if (fullText_->kept() && file) {
        keeperLook_ = std::make_unique<QuietPeriodWorker>(
            scheduler_, MonotonicClock::Duration::zero(),
            [this](std::stop_token stop) { return lookForOtherStoresChanges(stop); });
        scheduleKeeperLook();
    }
    // A purge the last run recorded but did not finish resumes in the background: until then
    // its deleted rows are already gone from every search, only their words wait in the file.
    const auto indexOwesPurge = [&] {
        const auto claim = fullText_->claimShards();
        return write([&](Database&) { return fullText_->owesPurge(); });
    };
    if (!read([](Database& db) { return FTSPurge::owed(db); }).empty() || indexOwesPurge()) {
        deletionCheckpointPending_ = true;
        purgeWorker_->request();
    }
    // A burst committed beside the writer may leave a purge owed (rows another store deleted),
    // or a shard that failed its commit to be made again.
    fullText_->setAfterCommit([this](bool owesPurge, bool rebuildOwed) {
        if (rebuildOwed) {
            fullTextOwed_ = true;
            fullTextWorker_->request();
        }
        if (owesPurge && !deletionCheckpointPending_.exchange(true)) purgeWorker_->request();
    });
}

SQLiteMemoryStore::~SQLiteMemoryStore() {
    {
        // No look is asked for once the timer is cancelled (a look running now sets none).
        std::lock_guard lock(keeperLookMutex_);
        keeperLookEnded_ = true;
        keeperLookTimer_.cancel();
    }
    keeperLook_.reset();
    if (fullText_) fullText_->setAfterCommit({});
    // The other workers' turns may still ask for the merge worker while it stops.
    std::unique_ptr<QuietPeriodWorker> merging;
    {
        std::lock_guard lock(fullTextMergeWorkerMutex_);
        merging = std::move(fullTextMergeWorker_);
    }
    merging.reset();
    // A run still going on one worker asks the others (a turn's end asks for the commit and the
    // purge): every one stops while all are there to be asked, and only then are they dropped.
    for (QuietPeriodWorker* worker : {fullTextCheckWorker_.get(), purgeWorker_.get(), fullTextWorker_.get()})
        if (worker) worker->stop();
    fullTextCheckWorker_.reset();
    purgeWorker_.reset();
    fullTextWorker_.reset();
    // Closing gives an owed purge a short budget; what is left resumes at the next open.
    if (!isReadOnly_ && deletionCheckpointPending_)
        checkpointAfterDeletion({}, std::chrono::steady_clock::now() + closingPurgeBudget);
    // What the index has taken in is committed (with one more turn's changes); whatever is
    // still listed, however long the list, waits for the next open.
    if (fullText_) {
        try {
            writer_->write([this](Database&) { fullText_->askCommit(); });
            fullText_->commitBesideWriter();
        } catch (...) {
        }
    }
}

void SQLiteMemoryStore::scheduleKeeperLook() {
    std::lock_guard lock(keeperLookMutex_);
    if (keeperLookEnded_) return;
    keeperLookTimer_ = scheduler_->scheduleAfter(keeperLookInterval, [this] { keeperLook_->request(); });
}

bool SQLiteMemoryStore::lookForOtherStoresChanges(std::stop_token stop) {
    if (stop.stop_requested()) return true;
    try {
        const int64_t listed = read([](Database& db) { return FullTextIndex::lastListedChange(db); });
        if (fullText_->kept() && listed > fullText_->appliedChange()) {
            fullTextOwed_ = true;
            fullTextWorker_->request();
        }
    } catch (...) {
        // A busy file: the next look.
    }
    scheduleKeeperLook();
    return true;
}

bool SQLiteMemoryStore::commitFullTextSoon(std::stop_token stop) {
    // Runs on the worker's own thread only. A stream of writes gets one commit a spacing at most,
    // so that the index's commits take a bounded share of the writer's time; the next one waits
    // for further quiet periods until its spacing has passed.
    const auto now = scheduler_->now();
    if (lastFullTextCommit_ && now < *lastFullTextCommit_ + fullTextCommitSpacing) return false;
    lastFullTextCommit_ = now;
    // On a full disk the index is tried again by the next write (or the owed purge), not by this
    // worker in a loop.
    return commitFullText(stop) || fullText_->failing();
}

bool SQLiteMemoryStore::commitFullText(std::stop_token stop) { return commitFullText(stop, true); }

bool SQLiteMemoryStore::commitFullText(std::stop_token stop, bool rebuildHere) {
    try {
        for (;;) {
            // An index made again, or one so far behind that making it again costs less, is
            // made beside the writer first; the readers then drop what they kept of the shards
            // it replaced.
            // The shards are claimed first: a commit of the index's own thread under way ends
            // before the write begins, so that captures never wait behind it.
            if (fullTextOwed_ && !fullText_->rebuildOwed()) {
                const auto claim = fullText_->claimShards();
                write([&](Database& db) { fullText_->rebuildIfFaster(db); });
            }
            if (fullText_->rebuildOwed()) {
                if (!rebuildHere || !fullText_->rebuildBesideWriter(*writer_, stop)) return false;
                writer_->dropReaderAttachments();
                if (fullTextCheckOwed_) fullTextRebuiltForCheck_ = true;
                // Made from the rows, the index holds no removed row's words, unless it took
                // removals in after its shards were made: then a purge follows.
                fullText_->recordPurged();
            }
            // Each turn applies what is listed, and the shards are committed off the writer's turn,
            // until they hold every change listed now: captures that keep coming meanwhile are
            // committed later, not chased.
            const int64_t listed = read([](Database& db) { return FullTextIndex::lastListedChange(db); });
            bool owed = false;
            int64_t committed = 0;
            do {
                if (stop.stop_requested()) return false;
                writer_->write([this](Database&) { fullText_->askCommit(); });
                owed = fullText_->commitBesideWriter(&committed);
                // A full disk or a damaged shard: what is listed is not in the index.
                if (fullText_->failing()) return false;
            } while (owed && committed < listed && !fullText_->rebuildOwed());
            fullTextOwed_ = owed;
            // A shard set aside meanwhile: the index is made again beside the writer first.
            if (fullText_->rebuildOwed()) continue;
            // Caught up after an open that found a long list: an index that still does not
            // count what FTS5 counts is made again. The count is taken on the writer's turn: a
            // write that came since the last commit would make a sound index look short.
            // The worker's catch-up and a caller's often end together: one checks at a time, so
            // that neither returns while the other has concluded but not yet said so, nor says
            // it a second time.
            std::lock_guard checking(fullTextCheckMutex_);
            if (!fullTextCheckOwed_) return true;
            const auto agreement = [&] {
                const auto claim = fullText_->claimShards();
                return write([&](Database& db) { return fullText_->agreementWithFTS5(db); });
            }();
            if (agreement == FullTextIndex::Agreement::behind) {
                // Writes keep coming (or a purge holds the commits): the worker looks again.
                if (fullTextWorker_) fullTextWorker_->request();
                return true;
            }
            fullTextCheckOwed_ = false;
            // A rebuild has said already that searches use the index again.
            const bool rebuilt = fullTextRebuiltForCheck_.exchange(false);
            if (agreement == FullTextIndex::Agreement::agrees) {
                if (!rebuilt)
                    Log::info("search-index", "The search index has caught up with the memory; searches use it again.");
                return true;
            }
            {
                const auto claim = fullText_->claimShards();
                write([&](Database&) { fullText_->rebuildAsItDiffers(); });
            }
            fullTextOwed_ = true;
        }
    } catch (...) {
        return false;
    }
}

bool SQLiteMemoryStore::checkFullTextIndex(std::stop_token stop) {
    if (!fullText_ || !fullText_->kept()) return true;
    using Kind = FullTextIndex::Kind;
    for (const Kind kind : {Kind::source, Kind::memory}) {
        const auto folders = write([&](Database&) { return fullText_->shards(kind).shardFolders(); });
        bool setAside = false;
        for (const auto& folder : folders) {
            if (stop.stop_requested()) return false;
            const std::string why = FullTextShards::checkFully(folder);
            if (why.empty()) continue;
            {
                const auto claim = fullText_->claimShards();
                write([&](Database&) { fullText_->setAsideShard(kind, folder, why); });
            }
            setAside = true;
            break;  // the index is made again whole
        }
        if (setAside) {
            // Searches ask FTS5 until the index made again holds every row.
            TextSearch::trustAgain(fullTextView_, kind == Kind::memory ? SearchTargetKind::memory : SearchTargetKind::source);
            writer_->dropReaderAttachments();
            fullTextOwed_ = true;
            if (fullTextWorker_) fullTextWorker_->request();
            return true;
        }
        // Sound: searches that stopped asking these shards after an error ask them again.
        TextSearch::trustAgain(fullTextView_, kind == Kind::memory ? SearchTargetKind::memory : SearchTargetKind::source);
    }
    return true;
}

std::optional<std::string> SQLiteMemoryStore::fullTextIndexProblem() const {
    if (!fullText_ || !fullText_->offReason()) return std::nullopt;
    return "The search index cannot be used this session: " + *fullText_->offReason() + ".";
}

std::shared_ptr<SQLiteMemoryStore> SQLiteMemoryStore::openReadOnly(const std::filesystem::path& file) {
    return std::make_shared<SQLiteMemoryStore>(StoreLocation::file(file), true, std::make_shared<SystemWallClock>());
}

void SQLiteMemoryStore::refuseIfReadOnly() const {
    if (isReadOnly_) throw DaxelError::storage(std::string(kReadOnlyMessage));
}

std::vector<std::string> SQLiteMemoryStore::appliedMigrations() {
    return read([](Database& db) { return DatabaseMigrator::appliedIdentifiers(db); });
}

Edge SQLiteMemoryStore::merge(const Edge& stored, const Edge& incoming, Date at) {
    Edge out = stored;
    out.confidence = std::max(stored.confidence, incoming.confidence);
    if (incoming.layer == MemoryLayer::extracted) out.layer = MemoryLayer::extracted;
    if (stored.validFrom && incoming.validFrom) out.validFrom = std::min(*stored.validFrom, *incoming.validFrom);
    else out.validFrom = stored.validFrom ? stored.validFrom : incoming.validFrom;
    if (incoming.validTo) out.validTo = incoming.validTo;
    out.updatedAt = std::max(stored.updatedAt, at);
    return out;
}

std::vector<TextSearchHit> SQLiteMemoryStore::searchText(const TextSearchQuery& query) {
    if (query.limit < 1) return {};
    return read([&](Database& db) { return TextSearch::search(query, db, fullTextView_); });
}

std::vector<TextSearchHits> SQLiteMemoryStore::searchTexts(const std::vector<TextSearchQuery>& queries) {
    if (queries.empty()) return {};
    return read([&](Database& db) { return TextSearch::searchAll(queries, db, fullTextView_); });
}

std::vector<std::string> SQLiteMemoryStore::textSnippets(const std::vector<TextSnippetRequest>& requests) {
    if (requests.empty()) return {};
    return read([&](Database& db) { return TextSearch::snippets(requests, db); });
}

}  // namespace daxel
