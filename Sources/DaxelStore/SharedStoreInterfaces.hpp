#pragma once
// The store object seen through the application's store interfaces: every operation of the
// memory store and of the writing-sample store, forwarded to one shared SQLiteMemoryStore. The
// pipeline and the composition root hold this; there is never a second database connection
// behind it.

#include <memory>

#include "DaxelCore/Protocols/MemoryStore.hpp"
#include "DaxelCore/Protocols/VoiceStore.hpp"
#include "DaxelStore/SQLiteMemoryStore.hpp"

namespace daxel {

class SharedStoreInterfaces final : public MemoryStore, public VoiceStore {
public:
    explicit SharedStoreInterfaces(std::shared_ptr<SQLiteMemoryStore> store);

    /// The store every call reaches.
    const std::shared_ptr<SQLiteMemoryStore>& store() const noexcept { return store_; }

    // Source records
    SourceInsertResult insertSource(const SourceRecord& record) override;
    std::optional<SourceRecord> source(const TypedID<SourceRecord>& id) override;
    std::vector<SourceRecord> sources(const std::vector<TypedID<SourceRecord>>& ids) override;
    std::optional<SourceRecord> latestSource(const std::optional<std::string>& appBundleID,
                                             const std::optional<std::string>& windowTitle,
                                             const std::optional<std::string>& url) override;
    std::vector<SourceRecord> sourcesPendingExtraction(int64_t limit, int64_t maxAttempts) override;
    void setExtractionState(ExtractionState state, const std::vector<TypedID<SourceRecord>>& ids,
                            const std::optional<std::string>& extractorVersion, Date at) override;
    void resetExtractionAttempts(const std::vector<TypedID<SourceRecord>>& ids) override;
    std::vector<SourceRecord> activity(const ActivityQuery& query) override;
    DeletionReport deleteSources(const std::vector<TypedID<SourceRecord>>& ids) override;
    DeletionReport deleteSourcesFrom(const std::optional<std::string>& appBundleID,
                                     const std::optional<std::string>& host) override;
    DeletionReport deleteSourcesCapturedBefore(Date date) override;

    // Graph
    Node upsertNode(const Node& node) override;
    std::optional<Node> node(const TypedID<Node>& id) override;
    std::vector<Node> nodes(const std::vector<TypedID<Node>>& ids) override;
    std::vector<Node> findNodes(const std::string& name, const std::optional<NodeKind>& kind) override;
    std::vector<Node> nodes(const NodeQuery& query) override;
    int64_t countNodes(const NodeQuery& query) override;
    void deleteNode(const TypedID<Node>& id) override;
    Node mergeNode(const TypedID<Node>& node, const TypedID<Node>& survivor) override;
    Node setNodeSummary(const std::string& summary, const std::vector<EvidenceRef>& evidence,
                        const TypedID<Node>& nodeID) override;
    Edge upsertEdge(const Edge& edge) override;
    std::vector<Edge> edges(const TypedID<Node>& nodeID, EdgeDirection direction,
                            const std::optional<std::set<EdgeKind>>& kinds) override;
    void deleteEdge(const TypedID<Edge>& id) override;
    GraphNeighborhood neighborhood(const std::vector<TypedID<Node>>& focus, int64_t maxDepth, int64_t maxNodes,
                                   const std::optional<std::set<EdgeKind>>& edgeKinds) override;

    // Memories
    Memory insertMemory(const Memory& memory) override;
    Memory updateMemory(const Memory& memory) override;
    std::optional<Memory> memory(const TypedID<Memory>& id) override;
    std::vector<Memory> memories(const std::vector<TypedID<Memory>>& ids) override;
    std::vector<Memory> memories(const MemoryQuery& query) override;
    Memory supersede(const TypedID<Memory>& old, const Memory& replacement) override;
    void deleteMemory(const TypedID<Memory>& id) override;
    void resetDerivedKnowledge() override;

    // Search index
    std::vector<TextSearchHit> searchText(const TextSearchQuery& query) override;
    void upsertEmbeddings(const std::vector<EmbeddingRecord>& records) override;
    std::vector<VectorHit> nearestNeighbors(const VectorQuery& query) override;
    std::vector<EmbeddingWorkItem> itemsNeedingEmbedding(const std::string& modelID,
                                                         const std::set<SearchTargetKind>& kinds,
                                                         int64_t limit) override;
    void deleteEmbeddings(const std::string& modelID) override;

    // Style profiles
    std::optional<StyleProfile> latestStyleProfile(const std::string& audience) override;
    std::vector<StyleProfile> styleProfileHistory(const std::string& audience) override;
    std::vector<std::string> styleProfileAudiences() override;
    StyleProfile saveStyleProfile(const StyleProfile& profile) override;

    // Transmission ledger and extraction log
    void recordTransmission(const OutboundTransmission& transmission) override;
    std::vector<OutboundTransmission> transmissions(int64_t limit, const std::optional<Date>& before) override;
    void recordExtractionRun(const ExtractionRun& run) override;
    std::vector<ExtractionRun> extractionRuns(int64_t limit) override;

    // Whole store
    ExportManifest exportAll(const std::filesystem::path& folder) override;
    void wipeAll() override;
    StoreStatistics statistics() override;
    int64_t pendingExtractionCount() override;

    // Writing samples
    bool addSample(const AuthoredSample& sample) override;
    std::optional<AuthoredSample> sample(const TypedID<AuthoredSample>& id) override;
    std::vector<AuthoredSample> samples(const VoiceSampleQuery& query) override;
    void setSampleExcluded(const TypedID<AuthoredSample>& id, bool excluded) override;
    void deleteSample(const TypedID<AuthoredSample>& id) override;
    int64_t deleteSamples(AppCategory category) override;
    int64_t deleteAllSamples() override;
    VoiceCorpusSummary voiceSummary() override;

private:
    std::shared_ptr<SQLiteMemoryStore> store_;
};

}  // namespace daxel
