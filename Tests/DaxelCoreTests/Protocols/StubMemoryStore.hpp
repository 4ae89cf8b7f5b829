#pragma once
// A whole memory store for interface tests: the graph part keeps nodes in a map and counts its
// writes; the other parts answer a few calls with fixed values and refuse the rest.

#include <map>
#include <stdexcept>

#include "DaxelCore/Protocols/MemoryStore.hpp"

namespace daxel::testing {

[[noreturn]] inline void notInThisFake() { throw std::logic_error("not used by this test"); }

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
    void resetExtractionAttempts(const std::vector<TypedID<SourceRecord>>&) override { notInThisFake(); }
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
    int64_t pendingExtractionCount() override { notInThisFake(); }
};

}  // namespace daxel::testing
