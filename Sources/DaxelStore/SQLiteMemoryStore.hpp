#pragma once
// The store object: one shared instance over the memory database that answers every storage
// operation of the application. It holds only values fixed at creation; writes are serialised
// by the single writer connection, reads run concurrently in snapshots.

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "DaxelCore/Models/Dashboard/StoreStatistics.hpp"
#include "DaxelCore/Models/Memory/ExtractionRun.hpp"
#include "DaxelCore/Models/Memory/Memory.hpp"
#include "DaxelCore/Models/Memory/MemoryQueries.hpp"
#include "DaxelCore/Models/Memory/Node.hpp"
#include "DaxelCore/Models/Memory/SourceRecord.hpp"
#include "DaxelCore/Models/Memory/TextSearch.hpp"
#include "DaxelCore/Models/Memory/VectorSearch.hpp"
#include "DaxelCore/Models/Transmission/OutboundTransmission.hpp"
#include "DaxelCore/Protocols/ConversationStore.hpp"
#include "DaxelCore/Protocols/DashboardProvider.hpp"
#include "DaxelCore/Protocols/GraphSnapshotProvider.hpp"
#include "DaxelCore/Protocols/VoiceStore.hpp"
#include "DaxelCore/Protocols/WallClock.hpp"
#include "DaxelCore/Support/DaxelError.hpp"
#include "DaxelCore/Support/Scheduler.hpp"
#include "DaxelCore/Voice/StyleProfile.hpp"
#include "DaxelStore/Database/DatabasePool.hpp"
#include "DaxelStore/Database/StoreError.hpp"
#include "DaxelStore/Database/StoreLocation.hpp"
#include "DaxelStore/Records/MemoryRevision.hpp"
#include "DaxelStore/Search/TextSearch.hpp"
#include "DaxelStore/Vectors/VectorIndexCache.hpp"

namespace daxel {

class FullTextIndex;
class QuietPeriodWorker;

class SQLiteMemoryStore : public ConversationStore, public DashboardProvider, public GraphSnapshotProvider {
public:
    /// Opens (creating and migrating a writable file) the database at `location`; throws
    /// DaxelError. A writable store resumes in the background the full-text purge an earlier
    /// run still owed. `scheduler` times the background purge after deletions (the system's
    /// when absent).
    SQLiteMemoryStore(StoreLocation location, bool readOnly, std::shared_ptr<const WallClock> clock,
                      std::shared_ptr<Scheduler> scheduler = nullptr);
    /// Works on an owed full-text purge for at most `closingPurgeBudget` and empties the log
    /// when it finishes; an unfinished purge stays recorded for the next open.
    ~SQLiteMemoryStore();
    SQLiteMemoryStore(const SQLiteMemoryStore&) = delete;
    SQLiteMemoryStore& operator=(const SQLiteMemoryStore&) = delete;

    /// The memory server's store: the file, read-only, with the system clock.
    static std::shared_ptr<SQLiteMemoryStore> openReadOnly(const std::filesystem::path& file);

    const StoreLocation& location() const noexcept { return location_; }
    bool isReadOnly() const noexcept { return isReadOnly_; }
    const WallClock& clock() const noexcept { return *clock_; }

    /// Every migration identifier recorded in the database, in ascending text order.
    std::vector<std::string> appliedMigrations();

    /// The write shape: refuses on a read-only store, runs `body(Database&)` in one write
    /// transaction of the writer connection and maps every error to DaxelError.
    template <class F>
    auto write(F&& body) -> std::invoke_result_t<F&, Database&> {
        refuseIfReadOnly();
        return mappingStoreErrors([&]() -> std::invoke_result_t<F&, Database&> { return writer_->write(body); });
    }
    /// The write shape for work that may add, change or remove embedding rows: after the
    /// commit the vector cache takes the committed state of every row the write touched.
    template <class F>
    auto writeInvalidatingVectors(F&& body) -> std::invoke_result_t<F&, Database&> {
        return capturingResult(body, [&](const std::function<void(Database&)>& erased) { invalidatingWrite(erased); });
    }
    /// The write shape for work that drops vectors wholesale: the vector cache forgets every
    /// matrix afterwards, whether the write committed, failed or was refused.
    template <class F>
    auto writeResettingVectors(F&& body) -> std::invoke_result_t<F&, Database&> {
        return capturingResult(body, [&](const std::function<void(Database&)>& erased) { resettingWrite(erased); });
    }

    /// The read shape: one snapshot read on a reader connection, errors mapped.
    template <class F>
    auto read(F&& body) -> std::invoke_result_t<F&, Database&> {
        return mappingStoreErrors([&]() -> std::invoke_result_t<F&, Database&> { return writer_->read(body); });
    }

    // MARK: Source records

    /// Stores captured evidence, or counts one more sighting of the record that already holds
    /// the same content hash.
    SourceInsertResult insertSource(const SourceRecord& record);
    std::optional<SourceRecord> source(const TypedID<SourceRecord>& id);
    /// The records in the order asked, each once, missing ones left out.
    std::vector<SourceRecord> sources(const std::vector<TypedID<SourceRecord>>& ids);
    /// The most recently seen record of one window context (absent values match only NULL).
    std::optional<SourceRecord> latestSource(const std::optional<std::string>& appBundleID,
                                             const std::optional<std::string>& windowTitle,
                                             const std::optional<std::string>& url);
    /// Pending records, and failed ones below `maxAttempts`, oldest capture first.
    std::vector<SourceRecord> sourcesPendingExtraction(int64_t limit, int64_t maxAttempts);
    void setExtractionState(ExtractionState state, const std::vector<TypedID<SourceRecord>>& ids,
                            const std::optional<std::string>& extractorVersion, Date at);
    void resetExtractionAttempts(const std::vector<TypedID<SourceRecord>>& ids);
    /// Records by last sighting, newest first, filtered by time, application and text.
    std::vector<SourceRecord> activity(const ActivityQuery& query);

    // MARK: Transmission and extraction-run logs

    /// Logs (or wholly replaces, for a known id) one ledger entry; its preview is redacted and
    /// capped at 4096 bytes, its error description redacted.
    void recordTransmission(const OutboundTransmission& entry);
    /// Newest first (ties by id), only entries strictly before `before` when given.
    std::vector<OutboundTransmission> transmissions(int64_t limit, const std::optional<Date>& before);
    void recordExtractionRun(const ExtractionRun& run);
    /// Newest start first, ties by id.
    std::vector<ExtractionRun> extractionRuns(int64_t limit);

    // MARK: Conversations

    /// Stores the conversation as given; an identifier already stored is a constraint failure.
    Conversation createConversation(const Conversation& conversation) override;
    std::optional<Conversation> conversation(const TypedID<Conversation>& id) override;
    /// Pinned first, then the latest update, then identifier; a search text narrows the list to
    /// conversations whose title or messages match it.
    std::vector<ConversationSummary> conversations(const ConversationQuery& query) override;
    /// Rewrites every field but the creation time; the update time becomes at least now.
    Conversation updateConversation(const Conversation& conversation) override;
    void deleteConversation(const TypedID<Conversation>& id) override;
    void deleteAllConversations() override;
    /// Writes the message in place (a re-saved message keeps its position) with the source
    /// records it refers to, and moves its conversation's update time forward.
    ChatMessage saveMessage(const ChatMessage& message) override;
    std::vector<ChatMessage> messages(const TypedID<Conversation>& conversationID, int64_t limit,
                                      const std::optional<Date>& before) override;
    std::vector<ChatMessage> messages(const TypedID<Conversation>& conversationID, int64_t limit,
                                      const TypedID<ChatMessage>& before) override;
    void deleteMessages(const TypedID<Conversation>& conversationID, const TypedID<ChatMessage>& first) override;

    // MARK: Dashboard

    /// Every figure and list of the dashboard for the request, from one read.
    DashboardSnapshot snapshot(const DashboardRequest& request) override;
    /// The graph explorer's nodes and edges for the query, from one read.
    GraphSnapshot graph(const GraphQuery& query) override;

    // MARK: Graph

    /// A repeated observation of a stored edge folded into it: the stored identity and
    /// provenance, the higher confidence, the extracted layer when either says so, the earlier
    /// start, the incoming end when given, and the later update time.
    static Edge merge(const Edge& stored, const Edge& incoming, Date at);

    /// Stores the node under its trimmed name, keeping the creation time of its first write;
    /// its vectors are dropped when its name, aliases or summary change what is embedded.
    Node upsertNode(const Node& node);
    std::optional<Node> node(const TypedID<Node>& id);
    /// The nodes in the order asked, each once, missing ones left out.
    std::vector<Node> nodes(const std::vector<TypedID<Node>>& ids);
    /// Nodes whose normalised name or one of whose normalised aliases equals the normalised
    /// `name`: user-verified first, then by confidence, then the most recently updated.
    std::vector<Node> findNodes(const std::string& name, const std::optional<NodeKind>& kind);
    /// A page of nodes: with a name prefix in name order, otherwise the most recently updated
    /// first.
    std::vector<Node> nodes(const NodeQuery& query);
    /// How many nodes nodes(query) would return, without reading them.
    int64_t countNodes(const NodeQuery& query);
    /// Deletes the node with its edges, evidence and vectors.
    void deleteNode(const TypedID<Node>& id);
    /// Folds `node` into `survivor` and returns the survivor as stored.
    Node mergeNode(const TypedID<Node>& node, const TypedID<Node>& survivor);
    /// Sets the node's summary (untrimmed) and replaces the summary's evidence.
    Node setNodeSummary(const std::string& summary, const std::vector<EvidenceRef>& evidence,
                        const TypedID<Node>& nodeID);
    /// Stores a relation, or folds a repeated observation of a stored one (same ends and kind)
    /// into it and returns the stored edge under its first id. An id that already names
    /// another relation is refused when the relation is new, and left alone when it is folded.
    Edge upsertEdge(const Edge& edge);
    /// The node's edges in that direction, strongest first.
    std::vector<Edge> edges(const TypedID<Node>& nodeID, EdgeDirection direction,
                            const std::optional<std::set<EdgeKind>>& kinds);
    void deleteEdge(const TypedID<Edge>& id);
    GraphNeighborhood neighborhood(const std::vector<TypedID<Node>>& focus, int64_t maxDepth, int64_t maxNodes,
                                   const std::optional<std::set<EdgeKind>>& edgeKinds);

    /// The stored edge; DaxelError.storage "Edge <id> vanished during upsert." without one.
    static Edge requireEdge(const std::string& id, Database& db);
    static bool nodeExists(const std::string& id, Database& db);

    // MARK: Source deletion

    /// Deletes the records and settles everything derived from them; repeats count once. An
    /// empty list touches nothing, also on a read-only store.
    DeletionReport deleteSources(const std::vector<TypedID<SourceRecord>>& ids);
    /// Deletes everything captured from the application (exact bundle id) or from the web host
    /// and its sub-domains (case and a leading "www." ignored), the union when both are given.
    DeletionReport deleteSourcesFrom(const std::optional<std::string>& appBundleID,
                                     const std::optional<std::string>& host);
    /// Deletes the records last seen before `cutoff`, and replaces the previews of the ledger
    /// entries sent before it.
    DeletionReport deleteSourcesCapturedBefore(Date cutoff);
    /// Completes what a deletion leaves to do after its commit: compacts the full-text indexes
    /// the deletions recorded as owing a purge (in short slices, each its own write), copies
    /// the write-ahead log into the file on a connection beside the writer, then empties the
    /// log on the writer, waiting up to the busy timeout for readers, so that no copy of
    /// deleted text stays in the file or the log. False when it could not finish (a failed
    /// slice or checkpoint, a deletion meanwhile, `stop`, or `deadline` passed, which is looked
    /// at after each slice): `deletionCheckpointPending()` then stays true until a later call
    /// succeeds, and the merge goes on from where it stopped. The search index's part that
    /// cannot be done now (its folder unwritable, its disk full, another store keeping it) does
    /// not stop the rest: the database's files and the log are purged, and a later call does only
    /// the index's part. A store that does not keep the index completes it once the keeper has
    /// recorded that its purge reached the changes this store's deletions listed. The store calls
    /// it itself once deletions have been quiet for a short while (or at the latest
    /// `deletionPurgeLongestWait` after the first), after it opens with a purge owed, before an
    /// export and when it closes. Nothing on a read-only store.
    bool checkpointAfterDeletion(std::stop_token stop = {},
                                 std::optional<std::chrono::steady_clock::time_point> deadline = std::nullopt);
    /// The Xapian part of that purge: applies every change still listed, then rewrites each
    /// shard that lost rows into fresh files, one a write turn. False when `stop` was asked or
    /// `deadline` passed first, or the changes could not be committed; throws when a rewrite
    /// fails. The purge above runs it after FTS5's merge; one purge runs at a time.
    bool purgeFullTextIndex(std::stop_token stop = {},
                            std::optional<std::chrono::steady_clock::time_point> deadline = std::nullopt);
    /// True from a deletion's commit until its full-text purge and the checkpoint are done.
    bool deletionCheckpointPending() const noexcept { return deletionCheckpointPending_.load(); }
    /// How long deletions must be quiet before the background purge runs.
    static constexpr MonotonicClock::Duration deletionPurgeQuietPeriod = std::chrono::seconds(2);
    /// How long deletions that never fall quiet hold the log for the purge before it runs anyway.
    static constexpr MonotonicClock::Duration deletionPurgeLongestWait = std::chrono::seconds(10);
    /// How long closing the store works on an owed purge (its last slice and the log's
    /// checkpoint may run a little past it).
    static constexpr std::chrono::milliseconds closingPurgeBudget{500};

    // MARK: Memories

    /// Stores a new memory (trimmed statement; only subjects and evidence that exist) and
    /// returns it as stored.
    Memory insertMemory(const Memory& memory);
    /// Replaces a stored memory, recording its earlier state when the change is substantive.
    Memory updateMemory(const Memory& memory);
    std::optional<Memory> memory(const TypedID<Memory>& id);
    /// The memories in the order asked, each once, missing ones left out.
    std::vector<Memory> memories(const std::vector<TypedID<Memory>>& ids);
    /// One page, newest update first.
    std::vector<Memory> memories(const MemoryQuery& query);
    /// Stores or updates `replacement` and marks `old` superseded by it; refuses cycles.
    Memory supersede(const TypedID<Memory>& old, const Memory& replacement);
    /// Deletes one memory, re-linking the chain around it.
    void deleteMemory(const TypedID<Memory>& id);
    /// Deletes every memory, edge and node the user does not own and queues every source
    /// record for extraction again.
    void resetDerivedKnowledge();
    /// The earlier states of one memory, oldest first.
    std::vector<MemoryRevision> revisions(const TypedID<Memory>& id);
    /// The memory followed by its successor, that one's successor and so on, each once.
    std::vector<Memory> supersessionChain(const TypedID<Memory>& id);

    // MARK: Style profiles

    std::optional<StyleProfile> latestStyleProfile(const std::string& audience);
    /// Every version of the audience, oldest first.
    std::vector<StyleProfile> styleProfileHistory(const std::string& audience);
    /// Each audience once, in byte order.
    std::vector<std::string> styleProfileAudiences();
    /// Stores the profile as the audience's next version under a new id.
    StyleProfile saveStyleProfile(const StyleProfile& profile);

    // MARK: Authored samples

    /// False when a sample with the same words, application, audience and day is held already.
    bool addSample(const AuthoredSample& sample);
    std::optional<AuthoredSample> sample(const TypedID<AuthoredSample>& id);
    /// Newest writing time first.
    std::vector<AuthoredSample> samples(const VoiceSampleQuery& query);
    void setSampleExcluded(const TypedID<AuthoredSample>& id, bool excluded);
    void deleteSample(const TypedID<AuthoredSample>& id);
    int64_t deleteSamples(AppCategory category);
    int64_t deleteAllSamples();
    VoiceCorpusSummary voiceSummary();
    /// The de-duplication key of a sample: SHA-256 of its lower-cased words, application,
    /// audience and UTC day.
    static std::string sampleHash(const AuthoredSample& sample);

    // MARK: Search

    /// Ranked full-text hits over evidence, memories and nodes (allowed on a read-only store).
    std::vector<TextSearchHit> searchText(const TextSearchQuery& query);
    /// Several searches in one read access, as `TextSearch::searchAll` makes them (no snippets).
    std::vector<TextSearchHits> searchTexts(const std::vector<TextSearchQuery>& queries);
    /// The snippets of hits `searchTexts` gave, in one read access (`TextSearch::snippets`).
    std::vector<std::string> textSnippets(const std::vector<TextSnippetRequest>& requests);

    /// Stores normalised vectors (dimension 0 and an empty blob when one cannot be normalised)
    /// for targets whose current text still has the record's content hash; other records are
    /// skipped. One invalidating write; a model's first vectors start its embedding queue,
    /// whose fill then runs in short writes of its own before the call returns.
    void upsertEmbeddings(const std::vector<EmbeddingRecord>& records);
    /// Targets without a vector for the model, with their texts: memories first, then nodes,
    /// then sources, sharing the limit.
    std::vector<EmbeddingWorkItem> itemsNeedingEmbedding(const std::string& modelID,
                                                         const std::set<SearchTargetKind>& kinds, int64_t limit);
    /// Deletes every vector of the model; the vector cache forgets every matrix.
    void deleteEmbeddings(const std::string& modelID);
    /// The stored vectors most similar to the query's, best first, confirmed against the
    /// filters (allowed on a read-only store).
    std::vector<VectorHit> nearestNeighbors(const VectorQuery& query);

    // MARK: Vector index

    /// Every usable vector of one model: the dimension most rows have (the larger on a tie),
    /// memories, then nodes, then sources, each by identifier.
    static VectorMatrix loadMatrix(const std::string& modelID, Database& db);
    /// The targets among `targets` that still exist and pass the filters.
    static std::set<SearchTarget> targetsPassing(const SearchFilters& filters, const std::vector<SearchTarget>& targets,
                                                 Database& db);
    VectorIndexCache& vectorCache() noexcept { return *vectorCache_; }

    // MARK: Lifecycle

    /// Writes every table into a new folder made inside `folder` for this export (nothing that
    /// was in `folder` is changed) and returns its manifest; allowed on a read-only store.
    ExportManifest exportAll(const std::filesystem::path& folder);
    /// Deletes every row of every table, empties the full-text indexes, restarts the row
    /// numbering, then compacts the file and truncates the write-ahead log.
    void wipeAll();
    StoreStatistics statistics();
    /// The pending sources of `statistics()`, counted alone from the extraction index.
    int64_t pendingExtractionCount();
    /// Restores an export into this store, which must be empty; all or nothing: it commits 5,000
    /// rows at a time (so its log stays short), and a failure takes out again what it committed.
    /// A process ended during an import leaves the parts it committed (wipe before importing again).
    void importAll(const std::filesystem::path& folder);

    /// The access layer beneath the store (for the row functions' tests and maintenance).
    DatabaseWriter& databaseWriter() noexcept { return *writer_; }

    /// The Xapian index of sources and memories the writer keeps (none on a read-only store).
    const FullTextIndex* fullTextIndex() const noexcept { return fullText_.get(); }
    /// Applies and commits every full-text change still waiting, on the writer's turn; false
    /// when a write failed or `stop` was asked first. The store calls it when it opens, once
    /// writes have been quiet for `fullTextQuietPeriod` (and `fullTextCommitSpacing` has passed
    /// since the last such commit; a long list after an open, a turn at a time), and for one
    /// last turn when it closes. The quiet period is short: a search answers from the index
    /// only while it holds every change, so the index commits as soon as the writer has nothing
    /// more to do, off the writes' own turns; writes that follow each other closer than it
    /// gather into bursts, committed every `burstChanges`.
    bool commitFullText(std::stop_token stop = {});
    static constexpr MonotonicClock::Duration fullTextQuietPeriod = std::chrono::milliseconds(10);
    /// A read of every block of every shard of the index, beside the writer (the store runs it in
    /// the background after it opens and after a search met an error in the index): a shard it
    /// finds damaged is set aside and the index made again. False when `stop` was asked first.
    bool checkFullTextIndex(std::stop_token stop = {});
    /// Why the store has no full-text index this session (shown in its diagnostics), absent
    /// when it has one or another store keeps it.
    std::optional<std::string> fullTextIndexProblem() const;
    static constexpr MonotonicClock::Duration fullTextCommitSpacing = std::chrono::milliseconds(50);
    /// How often the store that keeps the index looks for changes another store on the file
    /// listed (its own writes take theirs in at once): an idle keeper takes in the other's
    /// captures, and does the index's part of its purges, within this time and a commit.
    static constexpr MonotonicClock::Duration keeperLookInterval = std::chrono::seconds(2);

private:
    /// The keeper's look, on its worker's thread: has the index's worker take in what is listed
    /// beyond what the index has applied, and sets the timer of the next look.
    bool lookForOtherStoresChanges(std::stop_token stop);
    /// Sets the timer that asks for the next look, `keeperLookInterval` from now (none once the
    /// store closes).
    void scheduleKeeperLook();
    /// The merge worker's turn once writes have been quiet: one slice of merging FTS5's segments
    /// (inserts leave that to it), sized to a few milliseconds of the writer; true when nothing
    /// was left to merge.
    bool mergeFullTextSegments(std::stop_token stop);
    /// One write turn merging FTS5's segments, about `pages` pages of the first index that has
    /// segments to merge; false when none had.
    bool mergeFullTextTurn(int64_t pages);
    /// The index's part of a purge (`purgeFullTextShards`): true when done; false when it stays
    /// owed, with the error of a rewrite that failed in `failure`.
    bool indexPartPurged(std::stop_token stop, std::optional<std::chrono::steady_clock::time_point> deadline,
                         std::string& failure);
    /// Once the memory's own files are purged and the index's part stays owed: says so once,
    /// with what it waits for (an index another store keeps, a folder this session cannot
    /// write, the rewrite's `failure`).
    void sayIndexPartOwed(const std::string& failure);
    /// Once a purge has found no shard owing one and cleared `deletionCheckpointPending()`: a
    /// removal that another store's deletion brought into the shards meanwhile, seen by a
    /// commit while the flag was still set, owes a purge again (true, the worker asked).
    bool indexOwesPurgeSince();
    /// `purgeFullTextIndex` inside a purge that already runs alone; false also while another
    /// store keeps the index.
    bool purgeFullTextShards(std::stop_token stop, std::optional<std::chrono::steady_clock::time_point> deadline);
    void deleteReplacedShards();
    /// The full-text worker's commit after a quiet period, spaced by `fullTextCommitSpacing`.
    bool commitFullTextSoon(std::stop_token stop);
    /// `commitFullText`; an index to be made again is left to the worker (false) unless
    /// `rebuildHere`.
    bool commitFullText(std::stop_token stop, bool rebuildHere);
    /// Takes the targets already stored into the model's queue, a short write a slice, until
    /// the fill is done (nothing when the queue is complete).
    void fillEmbeddingQueue(const std::string& modelID);
    void refuseIfReadOnly() const;
    /// Runs a source deletion's cascade in turns of the writer, each a write of its own over the
    /// sources `next(db, count)` gives (at most `count`; fewer ends the deletion, and so does a
    /// turn that removes none of the sources a query `chosen` among those still there), after
    /// `first` in the first turn; the report counts them as one cascade over all of them would.
    /// The turns leave the write-ahead log to the checkpoint after the last, which empties it.
    DeletionReport deleting(const std::function<std::vector<std::string>(Database&, size_t)>& next, bool chosen,
                            const std::function<void(Database&)>& first = {});
    /// Inside a deletion's write: the purge that runs from now on must not settle its record.
    void noteDeletion();
    /// After a deletion's commit: the purge and checkpoint are owed, the worker is asked.
    void deletionCommitted();
    /// After a deletion's commit in a store that another keeps the index for: notes the changes
    /// the keeper is to take in and purge.
    void noteChangesOwedToKeeper();
    /// Whether a purge of the memory's files runs, whose slices leave the log to its own
    /// checkpoints (the commits' stay off until it has emptied it).
    bool logHeldForPurge();
    /// Once a deletion has committed: copies the log into the file beside the writer and empties
    /// it, or starts a long one again and cuts it back, so that it holds no deleted text; then the
    /// commits checkpoint by themselves again. A reader that still uses the log keeps it as it is
    /// (the purge empties it later); never fails.
    void emptyLogAfterDeletion() noexcept;
    /// Commits on the writer checkpoint a long log by themselves again (best effort).
    void resumeAutomaticCheckpoints() noexcept;
    /// After deleting a memory or a node: empties the log now, or, while a source deletion's
    /// purge is owed, leaves that to the background purge, which empties it when done, rather
    /// than running the whole purge on the caller's thread.
    void checkpointOrLeaveToPurge();
    void invalidatingWrite(const std::function<void(Database&)>& body);
    void resettingWrite(const std::function<void(Database&)>& body);
    /// The model's matrix from the cache, loaded on a reader connection when missing.
    std::shared_ptr<SharedVectorMatrix> vectorMatrix(const std::string& modelID);

    template <class F, class Run>
    static auto capturingResult(F& body, Run&& run) -> std::invoke_result_t<F&, Database&> {
        using R = std::invoke_result_t<F&, Database&>;
        if constexpr (std::is_void_v<R>) {
            run([&](Database& db) { body(db); });
        } else {
            std::optional<R> out;
            run([&](Database& db) { out.emplace(body(db)); });
            return std::move(*out);
        }
    }

    std::unique_ptr<DatabaseWriter> writer_;
    std::unique_ptr<FullTextIndex> fullText_;  // used only on the writer's turn
    std::atomic<bool> fullTextOwed_{false};     // the last turn left full-text changes uncommitted
    std::atomic<bool> fullTextCheckOwed_{false};  // once caught up, the index is checked against FTS5
    std::atomic<bool> fullTextRebuiltForCheck_{false};  // a rebuild that said its end made that check's catch-up
    std::mutex fullTextCheckMutex_;  // one catch-up at a time checks, concludes and says so
    std::unique_ptr<QuietPeriodWorker> fullTextWorker_;
    std::unique_ptr<QuietPeriodWorker> fullTextCheckWorker_;
    // Only while this store keeps an index on disk: a timer on the scheduler (not a sleeper of
    // its own) asks the worker for each look.
    std::unique_ptr<QuietPeriodWorker> keeperLook_;
    std::mutex keeperLookMutex_;
    TimerHandle keeperLookTimer_;   // guarded by keeperLookMutex_
    bool keeperLookEnded_ = false;  // guarded by keeperLookMutex_
    std::atomic<bool> indexPurgeOwedSaid_{false};  // the index's part of a purge is owed, said once
    std::set<std::string> filesPurgeFailuresSaid_;  // guarded by purgeStateMutex_: failed purges of the memory's files said since the last that succeeded
    std::optional<MonotonicClock::Instant> lastFullTextCommit_;  // the worker's last, on its thread
    TextSearch::FullTextView fullTextView_;  // where searches find that index
    /// Set by a deletion's commit and when the purge or log could not be finished, cleared by
    /// the purge that finishes with no deletion since it started.
    std::atomic<bool> deletionCheckpointPending_{false};
    std::atomic<bool> purgeHoldsLog_{false};  // a purge's slices leave the log to its checkpoints
    std::mutex purgeStateMutex_;      // orders deletions against a purge's settling
    uint64_t deletionGeneration_ = 0;  // guarded by purgeStateMutex_; one more per deletion
    /// The generation whose deletions the memory's own files (the database and its log) no
    /// longer hold, whatever the index's part; guarded by purgeStateMutex_.
    uint64_t filesPurgedGeneration_ = UINT64_MAX;
    /// In a store that does not keep the index: the last change its deletions listed, which the
    /// keeper's record must reach before the index's part of its purge is done.
    std::atomic<int64_t> changesOwedToKeeper_{0};
    std::mutex purgeRunMutex_;        // one purge at a time
    /// Shards a purge replaced whose old files, which hold the deleted words, are still to be
    /// deleted (beside the writer); guarded by purgeRunMutex_.
    std::vector<std::filesystem::path> replacedShardsLeft_;
    std::shared_ptr<Scheduler> scheduler_;
    std::unique_ptr<QuietPeriodWorker> purgeWorker_;
    std::mutex fullTextMergeWorkerMutex_;  // any writer's turn asks the worker, closing takes it away
    std::unique_ptr<QuietPeriodWorker> fullTextMergeWorker_;  // guarded by fullTextMergeWorkerMutex_
    bool mergeTurnRunning_ = false;   // on the writer's turn: the merge worker's own turn
    int64_t fullTextMergePages_ = 0;  // on the merge worker's thread: its next slice's pages
    std::shared_ptr<const WallClock> clock_;
    std::unique_ptr<VectorIndexCache> vectorCache_;
    StoreLocation location_;
    bool isReadOnly_;
};

}  // namespace daxel
