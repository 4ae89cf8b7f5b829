#pragma once
// The store object: one shared instance over the memory database that answers every storage
// operation of the application. It holds only values fixed at creation; writes are serialised
// by the single writer connection, reads run concurrently in snapshots.

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "DaxelCore/Models/Memory/ExtractionRun.hpp"
#include "DaxelCore/Models/Memory/MemoryQueries.hpp"
#include "DaxelCore/Models/Memory/Node.hpp"
#include "DaxelCore/Models/Memory/SourceRecord.hpp"
#include "DaxelCore/Models/Memory/TextSearch.hpp"
#include "DaxelCore/Models/Memory/VectorSearch.hpp"
#include "DaxelCore/Models/Transmission/OutboundTransmission.hpp"
#include "DaxelCore/Protocols/ConversationStore.hpp"
#include "DaxelCore/Protocols/DashboardProvider.hpp"
#include "DaxelCore/Protocols/GraphSnapshotProvider.hpp"
#include "DaxelCore/Protocols/WallClock.hpp"
#include "DaxelCore/Support/DaxelError.hpp"
#include "DaxelStore/Database/DatabasePool.hpp"
#include "DaxelStore/Database/StoreError.hpp"
#include "DaxelStore/Database/StoreLocation.hpp"
#include "DaxelStore/Vectors/VectorIndexCache.hpp"

namespace daxel {

class SQLiteMemoryStore : public ConversationStore, public DashboardProvider, public GraphSnapshotProvider {
public:
    /// Opens (creating and migrating a writable file) the database at `location`; throws
    /// DaxelError.
    SQLiteMemoryStore(StoreLocation location, bool readOnly, std::shared_ptr<const WallClock> clock);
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

    // MARK: Search

    /// Ranked full-text hits over evidence, memories and nodes (allowed on a read-only store).
    std::vector<TextSearchHit> searchText(const TextSearchQuery& query);

    /// Stores normalised vectors (dimension 0 and an empty blob when one cannot be normalised)
    /// for targets whose current text still has the record's content hash; other records are
    /// skipped. One invalidating write.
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

    /// The access layer beneath the store (for the row functions' tests and maintenance).
    DatabaseWriter& databaseWriter() noexcept { return *writer_; }

private:
    void refuseIfReadOnly() const;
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
    std::shared_ptr<const WallClock> clock_;
    std::unique_ptr<VectorIndexCache> vectorCache_;
    StoreLocation location_;
    bool isReadOnly_;
};

}  // namespace daxel
