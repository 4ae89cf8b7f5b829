#pragma once
// Memory stores for the pipeline's tests that pass every call on to a real store: one counts
// the calls of each operation, one makes the k-th call of one operation fail before it reaches
// the database.

#include <cstdint>
#include <functional>
#include <map>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "DaxelCore/Protocols/MemoryStore.hpp"
#include "DaxelCore/Support/DaxelError.hpp"

namespace daxel::testing {

/// Calls `intercept(operation)` ahead of forwarding each call to the inner store.
class ForwardingStore : public MemoryStore {
public:
    explicit ForwardingStore(std::shared_ptr<MemoryStore> inner) : inner_(std::move(inner)) {}

    SourceInsertResult insertSource(const SourceRecord& record) override {
        intercept("insertSource");
        return inner_->insertSource(record);
    }
    std::optional<SourceRecord> source(const TypedID<SourceRecord>& id) override {
        intercept("source");
        return inner_->source(id);
    }
    std::vector<SourceRecord> sources(const std::vector<TypedID<SourceRecord>>& ids) override {
        intercept("sources");
        return inner_->sources(ids);
    }
    std::optional<SourceRecord> latestSource(const std::optional<std::string>& appBundleID,
                                             const std::optional<std::string>& windowTitle,
                                             const std::optional<std::string>& url) override {
        intercept("latestSource");
        return inner_->latestSource(appBundleID, windowTitle, url);
    }
    std::vector<SourceRecord> sourcesPendingExtraction(int64_t limit, int64_t maxAttempts) override {
        intercept("sourcesPendingExtraction");
        return inner_->sourcesPendingExtraction(limit, maxAttempts);
    }
    void setExtractionState(ExtractionState state, const std::vector<TypedID<SourceRecord>>& ids,
                            const std::optional<std::string>& extractorVersion, Date at) override {
        intercept("setExtractionState");
        inner_->setExtractionState(state, ids, extractorVersion, at);
    }
    void resetExtractionAttempts(const std::vector<TypedID<SourceRecord>>& ids) override {
        intercept("resetExtractionAttempts");
        inner_->resetExtractionAttempts(ids);
    }
    std::vector<SourceRecord> activity(const ActivityQuery& query) override {
        intercept("activity");
        return inner_->activity(query);
    }
    DeletionReport deleteSources(const std::vector<TypedID<SourceRecord>>& ids) override {
        intercept("deleteSources");
        return inner_->deleteSources(ids);
    }
    DeletionReport deleteSourcesFrom(const std::optional<std::string>& appBundleID,
                                     const std::optional<std::string>& host) override {
        intercept("deleteSourcesFrom");
        return inner_->deleteSourcesFrom(appBundleID, host);
    }
    DeletionReport deleteSourcesCapturedBefore(Date date) override {
        intercept("deleteSourcesCapturedBefore");
        return inner_->deleteSourcesCapturedBefore(date);
    }
    Node upsertNode(const Node& node) override {
        intercept("upsertNode");
        return inner_->upsertNode(node);
    }
    std::optional<Node> node(const TypedID<Node>& id) override {
        intercept("node");
        return inner_->node(id);
    }
    std::vector<Node> nodes(const std::vector<TypedID<Node>>& ids) override {
        intercept("nodes");
        return inner_->nodes(ids);
    }
    std::vector<Node> findNodes(const std::string& name, const std::optional<NodeKind>& kind) override {
        intercept("findNodes");
        return inner_->findNodes(name, kind);
    }
    std::vector<Node> nodes(const NodeQuery& query) override {
        intercept("nodes");
        return inner_->nodes(query);
    }
    int64_t countNodes(const NodeQuery& query) override {
        intercept("countNodes");
        return inner_->countNodes(query);
    }
    void deleteNode(const TypedID<Node>& id) override {
        intercept("deleteNode");
        inner_->deleteNode(id);
    }
    Node mergeNode(const TypedID<Node>& node, const TypedID<Node>& survivor) override {
        intercept("mergeNode");
        return inner_->mergeNode(node, survivor);
    }
    Node setNodeSummary(const std::string& summary, const std::vector<EvidenceRef>& evidence,
                        const TypedID<Node>& nodeID) override {
        intercept("setNodeSummary");
        return inner_->setNodeSummary(summary, evidence, nodeID);
    }
    Edge upsertEdge(const Edge& edge) override {
        intercept("upsertEdge");
        return inner_->upsertEdge(edge);
    }
    std::vector<Edge> edges(const TypedID<Node>& nodeID, EdgeDirection direction,
                            const std::optional<std::set<EdgeKind>>& kinds) override {
        intercept("edges");
        return inner_->edges(nodeID, direction, kinds);
    }
    void deleteEdge(const TypedID<Edge>& id) override {
        intercept("deleteEdge");
        inner_->deleteEdge(id);
    }
    GraphNeighborhood neighborhood(const std::vector<TypedID<Node>>& focus, int64_t maxDepth, int64_t maxNodes,
                                   const std::optional<std::set<EdgeKind>>& edgeKinds) override {
        intercept("neighborhood");
        return inner_->neighborhood(focus, maxDepth, maxNodes, edgeKinds);
    }
    Memory insertMemory(const Memory& memory) override {
        intercept("insertMemory");
        return inner_->insertMemory(memory);
    }
    Memory updateMemory(const Memory& memory) override {
        intercept("updateMemory");
        return inner_->updateMemory(memory);
    }
    std::optional<Memory> memory(const TypedID<Memory>& id) override {
        intercept("memory");
        return inner_->memory(id);
    }
    std::vector<Memory> memories(const std::vector<TypedID<Memory>>& ids) override {
        intercept("memories");
        return inner_->memories(ids);
    }
    std::vector<Memory> memories(const MemoryQuery& query) override {
        intercept("memories");
        return inner_->memories(query);
    }
    Memory supersede(const TypedID<Memory>& old, const Memory& replacement) override {
        intercept("supersede");
        return inner_->supersede(old, replacement);
    }
    void deleteMemory(const TypedID<Memory>& id) override {
        intercept("deleteMemory");
        inner_->deleteMemory(id);
    }
    void resetDerivedKnowledge() override {
        intercept("resetDerivedKnowledge");
        inner_->resetDerivedKnowledge();
    }
    std::vector<TextSearchHit> searchText(const TextSearchQuery& query) override {
        intercept("searchText");
        return inner_->searchText(query);
    }
    void upsertEmbeddings(const std::vector<EmbeddingRecord>& records) override {
        intercept("upsertEmbeddings");
        inner_->upsertEmbeddings(records);
    }
    std::vector<VectorHit> nearestNeighbors(const VectorQuery& query) override {
        intercept("nearestNeighbors");
        return inner_->nearestNeighbors(query);
    }
    std::vector<EmbeddingWorkItem> itemsNeedingEmbedding(const std::string& modelID,
                                                         const std::set<SearchTargetKind>& kinds,
                                                         int64_t limit) override {
        intercept("itemsNeedingEmbedding");
        return inner_->itemsNeedingEmbedding(modelID, kinds, limit);
    }
    void deleteEmbeddings(const std::string& modelID) override {
        intercept("deleteEmbeddings");
        inner_->deleteEmbeddings(modelID);
    }
    std::optional<StyleProfile> latestStyleProfile(const std::string& audience) override {
        intercept("latestStyleProfile");
        return inner_->latestStyleProfile(audience);
    }
    std::vector<StyleProfile> styleProfileHistory(const std::string& audience) override {
        intercept("styleProfileHistory");
        return inner_->styleProfileHistory(audience);
    }
    std::vector<std::string> styleProfileAudiences() override {
        intercept("styleProfileAudiences");
        return inner_->styleProfileAudiences();
    }
    StyleProfile saveStyleProfile(const StyleProfile& profile) override {
        intercept("saveStyleProfile");
        return inner_->saveStyleProfile(profile);
    }
    void recordTransmission(const OutboundTransmission& transmission) override {
        intercept("recordTransmission");
        inner_->recordTransmission(transmission);
    }
    std::vector<OutboundTransmission> transmissions(int64_t limit, const std::optional<Date>& before) override {
        intercept("transmissions");
        return inner_->transmissions(limit, before);
    }
    void recordExtractionRun(const ExtractionRun& run) override {
        intercept("recordExtractionRun");
        inner_->recordExtractionRun(run);
    }
    std::vector<ExtractionRun> extractionRuns(int64_t limit) override {
        intercept("extractionRuns");
        return inner_->extractionRuns(limit);
    }
    ExportManifest exportAll(const std::filesystem::path& folder) override {
        intercept("exportAll");
        return inner_->exportAll(folder);
    }
    void wipeAll() override {
        intercept("wipeAll");
        inner_->wipeAll();
    }
    StoreStatistics statistics() override {
        intercept("statistics");
        return inner_->statistics();
    }
    int64_t pendingExtractionCount() override {
        intercept("pendingExtractionCount");
        return inner_->pendingExtractionCount();
    }

protected:
    virtual void intercept(const std::string& operation) = 0;

private:
    std::shared_ptr<MemoryStore> inner_;
};

/// Counts the calls of every operation by its name ("findNodes", "upsertNode" ...).
class CountingStore final : public ForwardingStore {
public:
    using ForwardingStore::ForwardingStore;

    int64_t count(const std::string& operation) const {
        std::lock_guard lock(mutex_);
        auto it = counts_.find(operation);
        return it == counts_.end() ? 0 : it->second;
    }
    int64_t total() const {
        std::lock_guard lock(mutex_);
        int64_t sum = 0;
        for (const auto& [_, n] : counts_) sum += n;
        return sum;
    }
    std::map<std::string, int64_t> counts() const {
        std::lock_guard lock(mutex_);
        return counts_;
    }
    void reset() {
        std::lock_guard lock(mutex_);
        counts_.clear();
    }

protected:
    // The drain and the cycle call the store from their own threads.
    void intercept(const std::string& operation) override {
        std::lock_guard lock(mutex_);
        ++counts_[operation];
    }

private:
    mutable std::mutex mutex_;
    std::map<std::string, int64_t> counts_;
};

/// Fails the `k`-th call (from 1) of `operation` with a storage error, and no other call.
class FailingStore final : public ForwardingStore {
public:
    FailingStore(std::shared_ptr<MemoryStore> inner, std::string operation, int64_t k)
        : ForwardingStore(std::move(inner)), operation_(std::move(operation)), k_(k) {}

protected:
    void intercept(const std::string& operation) override {
        if (operation == operation_ && ++seen_ == k_) throw DaxelError::storage("injected failure of " + operation);
    }

private:
    std::string operation_;
    int64_t k_;
    std::atomic<int64_t> seen_{0};  // counted from the drain's and the cycle's threads
};

}  // namespace daxel::testing
