#include "DaxelCore/Protocols/MemoryStore.hpp"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <stdexcept>

#include "DaxelCore/Support/DaxelError.hpp"

namespace daxel {
namespace {

[[noreturn]] void notInThisFake() { throw std::logic_error("not used by this test"); }

/// The graph part on its own: nodes in a map, counting the writes.
class MapGraph : public virtual GraphStore {
public:
    std::map<TypedID<Node>, Node> stored;
    int upserts = 0;

    Node upsertNode(const Node& node) override {
        ++upserts;
        return stored[node.id] = node;
    }
    std::optional<Node> node(const TypedID<Node>& id) override {
        auto it = stored.find(id);
        if (it == stored.end()) return std::nullopt;
        return it->second;
    }
    std::vector<Node> nodes(const std::vector<TypedID<Node>>&) override { notInThisFake(); }
    std::vector<Node> findNodes(const std::string&, const std::optional<NodeKind>&) override { notInThisFake(); }
    std::vector<Node> nodes(const NodeQuery&) override { notInThisFake(); }
    void deleteNode(const TypedID<Node>&) override { notInThisFake(); }
    Node mergeNode(const TypedID<Node>&, const TypedID<Node>&) override { notInThisFake(); }
    Edge upsertEdge(const Edge&) override { notInThisFake(); }
    std::vector<Edge> edges(const TypedID<Node>&, EdgeDirection, const std::optional<std::set<EdgeKind>>&) override {
        notInThisFake();
    }
    void deleteEdge(const TypedID<Edge>&) override { notInThisFake(); }
    GraphNeighborhood neighborhood(const std::vector<TypedID<Node>>&, int64_t, int64_t,
                                   const std::optional<std::set<EdgeKind>>&) override {
        notInThisFake();
    }
};

/// A whole memory store assembled from the graph part above and stubs for the other seven.
class AssembledStore final : public MemoryStore, public MapGraph {
public:
    SourceInsertResult insertSource(const SourceRecord&) override { notInThisFake(); }
    std::optional<SourceRecord> source(const TypedID<SourceRecord>&) override { return std::nullopt; }
    std::vector<SourceRecord> sources(const std::vector<TypedID<SourceRecord>>&) override { notInThisFake(); }
    std::optional<SourceRecord> latestSource(const std::optional<std::string>&, const std::optional<std::string>&,
                                             const std::optional<std::string>&) override {
        notInThisFake();
    }
    std::vector<SourceRecord> sourcesPendingExtraction(int64_t, int64_t) override { notInThisFake(); }
    void setExtractionState(ExtractionState, const std::vector<TypedID<SourceRecord>>&,
                            const std::optional<std::string>&, Date) override {
        notInThisFake();
    }
    std::vector<SourceRecord> activity(const ActivityQuery&) override { notInThisFake(); }
    DeletionReport deleteSources(const std::vector<TypedID<SourceRecord>>&) override { notInThisFake(); }
    DeletionReport deleteSourcesFrom(const std::optional<std::string>&, const std::optional<std::string>&) override {
        notInThisFake();
    }
    DeletionReport deleteSourcesCapturedBefore(Date) override { notInThisFake(); }

    Memory insertMemory(const Memory&) override { notInThisFake(); }
    Memory updateMemory(const Memory&) override { notInThisFake(); }
    std::optional<Memory> memory(const TypedID<Memory>&) override { notInThisFake(); }
    std::vector<Memory> memories(const std::vector<TypedID<Memory>>&) override { notInThisFake(); }
    std::vector<Memory> memories(const MemoryQuery&) override { notInThisFake(); }
    Memory supersede(const TypedID<Memory>&, const Memory&) override { notInThisFake(); }
    void deleteMemory(const TypedID<Memory>&) override { notInThisFake(); }
    void resetDerivedKnowledge() override { notInThisFake(); }

    std::vector<TextSearchHit> searchText(const TextSearchQuery&) override { notInThisFake(); }
    void upsertEmbeddings(const std::vector<EmbeddingRecord>&) override { notInThisFake(); }
    std::vector<VectorHit> nearestNeighbors(const VectorQuery&) override { notInThisFake(); }
    std::vector<EmbeddingWorkItem> itemsNeedingEmbedding(const std::string&, const std::set<SearchTargetKind>&,
                                                         int64_t) override {
        notInThisFake();
    }
    void deleteEmbeddings(const std::string&) override { notInThisFake(); }

    std::optional<StyleProfile> latestStyleProfile(const std::string&) override { notInThisFake(); }
    std::vector<StyleProfile> styleProfileHistory(const std::string&) override { notInThisFake(); }
    std::vector<std::string> styleProfileAudiences() override { return {"default"}; }
    StyleProfile saveStyleProfile(const StyleProfile&) override { notInThisFake(); }

    void recordTransmission(const OutboundTransmission&) override { notInThisFake(); }
    std::vector<OutboundTransmission> transmissions(int64_t, const std::optional<Date>&) override { notInThisFake(); }

    void recordExtractionRun(const ExtractionRun&) override { notInThisFake(); }
    std::vector<ExtractionRun> extractionRuns(int64_t) override { return {}; }

    ExportManifest exportAll(const std::filesystem::path&) override { notInThisFake(); }
    void wipeAll() override { notInThisFake(); }
    StoreStatistics statistics() override { return StoreStatistics{.sourceCount = 7}; }
};

Node sampleNode() {
    return Node{.id = TypedID<Node>("node-1"),
                .kind = NodeKind::project,
                .name = "Harbour",
                .aliases = {"HBR"},
                .summary = std::string("old summary"),
                .attributes = {{"owner", "Ada"}},
                .layer = MemoryLayer::extracted,
                .confidence = Confidence(0.8),
                .provenance = {ProvenanceOrigin::llmExtraction, "extractor", Date(10), {}},
                .isUserVerified = true,
                .createdAt = Date(10),
                .updatedAt = Date(20)};
}

TEST(MemoryStoreProtocols, DefaultNodeSummaryChangesOnlyTheSummary) {
    AssembledStore store;
    const Node node = sampleNode();
    store.stored[node.id] = node;
    GraphStore& graph = store;

    const std::vector<EvidenceRef> evidence = {{TypedID<SourceRecord>("src-1"), std::string("quote"), 0, 5}};
    const Node updated = graph.setNodeSummary("new summary", evidence, node.id);

    Node expected = node;
    expected.summary = "new summary";
    EXPECT_EQ(updated, expected);
    EXPECT_EQ(store.stored.at(node.id), expected);
    EXPECT_EQ(store.upserts, 1);
    // The evidence is kept nowhere: the provenance is the node's own.
    EXPECT_TRUE(updated.provenance.evidence.empty());
}

TEST(MemoryStoreProtocols, DefaultNodeSummaryOfAnUnknownNodeIsNotFoundAndChangesNothing) {
    AssembledStore store;
    const Node node = sampleNode();
    store.stored[node.id] = node;

    try {
        store.setNodeSummary("text", {}, TypedID<Node>("missing-7"));
        FAIL() << "no error";
    } catch (const DaxelError& error) {
        EXPECT_EQ(error, DaxelError::notFound("node", "missing-7"));
    }
    EXPECT_EQ(store.upserts, 0);
    EXPECT_EQ(store.stored.size(), 1u);
    EXPECT_EQ(store.stored.at(node.id), node);
}

TEST(MemoryStoreProtocols, AMemoryStoreServesWhereverOneOfItsPartsIsExpected) {
    auto store = std::make_shared<AssembledStore>();
    std::shared_ptr<MemoryStore> memoryStore = store;

    std::shared_ptr<SourceRecordStore> sources = memoryStore;
    std::shared_ptr<GraphStore> graph = memoryStore;
    std::shared_ptr<StyleProfileStore> styles = memoryStore;
    std::shared_ptr<ExtractionRunLog> runs = memoryStore;
    std::shared_ptr<DataLifecycle> lifecycle = memoryStore;
    std::shared_ptr<MemoryRecordStore> memories = memoryStore;
    std::shared_ptr<SearchIndexStore> index = memoryStore;
    std::shared_ptr<TransmissionLog> ledger = memoryStore;

    EXPECT_FALSE(sources->source(TypedID<SourceRecord>("x")));
    EXPECT_EQ(styles->styleProfileAudiences(), std::vector<std::string>{"default"});
    EXPECT_TRUE(runs->extractionRuns(5).empty());
    EXPECT_EQ(lifecycle->statistics().sourceCount, 7);
    // Every part is the one object, reached through its one base.
    graph->upsertNode(sampleNode());
    EXPECT_EQ(store->upserts, 1);
    EXPECT_EQ(dynamic_cast<MemoryStore*>(graph.get()), memoryStore.get());
    EXPECT_EQ(dynamic_cast<MemoryStore*>(index.get()), memoryStore.get());
    EXPECT_EQ(dynamic_cast<MemoryStore*>(ledger.get()), memoryStore.get());
    EXPECT_EQ(dynamic_cast<MemoryStore*>(memories.get()), memoryStore.get());
}

}  // namespace
}  // namespace daxel
