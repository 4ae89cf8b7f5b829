#include "DaxelStore/SharedStoreInterfaces.hpp"

#include <stdexcept>

namespace daxel {

SharedStoreInterfaces::SharedStoreInterfaces(std::shared_ptr<SQLiteMemoryStore> store) : store_(std::move(store)) {
    if (!store_) throw std::invalid_argument("SharedStoreInterfaces needs a store");
}

SourceInsertResult SharedStoreInterfaces::insertSource(const SourceRecord& record) {
    return store_->insertSource(record);
}
std::optional<SourceRecord> SharedStoreInterfaces::source(const TypedID<SourceRecord>& id) {
    return store_->source(id);
}
std::vector<SourceRecord> SharedStoreInterfaces::sources(const std::vector<TypedID<SourceRecord>>& ids) {
    return store_->sources(ids);
}
std::optional<SourceRecord> SharedStoreInterfaces::latestSource(const std::optional<std::string>& appBundleID,
                                                                const std::optional<std::string>& windowTitle,
                                                                const std::optional<std::string>& url) {
    return store_->latestSource(appBundleID, windowTitle, url);
}
std::vector<SourceRecord> SharedStoreInterfaces::sourcesPendingExtraction(int64_t limit, int64_t maxAttempts) {
    return store_->sourcesPendingExtraction(limit, maxAttempts);
}
void SharedStoreInterfaces::setExtractionState(ExtractionState state, const std::vector<TypedID<SourceRecord>>& ids,
                                               const std::optional<std::string>& extractorVersion, Date at) {
    store_->setExtractionState(state, ids, extractorVersion, at);
}
void SharedStoreInterfaces::resetExtractionAttempts(const std::vector<TypedID<SourceRecord>>& ids) {
    store_->resetExtractionAttempts(ids);
}
std::vector<SourceRecord> SharedStoreInterfaces::activity(const ActivityQuery& query) {
    return store_->activity(query);
}
DeletionReport SharedStoreInterfaces::deleteSources(const std::vector<TypedID<SourceRecord>>& ids) {
    return store_->deleteSources(ids);
}
DeletionReport SharedStoreInterfaces::deleteSourcesFrom(const std::optional<std::string>& appBundleID,
                                                        const std::optional<std::string>& host) {
    return store_->deleteSourcesFrom(appBundleID, host);
}
DeletionReport SharedStoreInterfaces::deleteSourcesCapturedBefore(Date date) {
    return store_->deleteSourcesCapturedBefore(date);
}
Node SharedStoreInterfaces::upsertNode(const Node& node) { return store_->upsertNode(node); }
std::optional<Node> SharedStoreInterfaces::node(const TypedID<Node>& id) { return store_->node(id); }
std::vector<Node> SharedStoreInterfaces::nodes(const std::vector<TypedID<Node>>& ids) { return store_->nodes(ids); }
std::vector<Node> SharedStoreInterfaces::findNodes(const std::string& name, const std::optional<NodeKind>& kind) {
    return store_->findNodes(name, kind);
}
std::vector<Node> SharedStoreInterfaces::nodes(const NodeQuery& query) { return store_->nodes(query); }
int64_t SharedStoreInterfaces::countNodes(const NodeQuery& query) { return store_->countNodes(query); }
void SharedStoreInterfaces::deleteNode(const TypedID<Node>& id) { store_->deleteNode(id); }
Node SharedStoreInterfaces::mergeNode(const TypedID<Node>& node, const TypedID<Node>& survivor) {
    return store_->mergeNode(node, survivor);
}
Node SharedStoreInterfaces::setNodeSummary(const std::string& summary, const std::vector<EvidenceRef>& evidence,
                                           const TypedID<Node>& nodeID) {
    return store_->setNodeSummary(summary, evidence, nodeID);
}
Edge SharedStoreInterfaces::upsertEdge(const Edge& edge) { return store_->upsertEdge(edge); }
std::vector<Edge> SharedStoreInterfaces::edges(const TypedID<Node>& nodeID, EdgeDirection direction,
                                               const std::optional<std::set<EdgeKind>>& kinds) {
    return store_->edges(nodeID, direction, kinds);
}
void SharedStoreInterfaces::deleteEdge(const TypedID<Edge>& id) { store_->deleteEdge(id); }
GraphNeighborhood SharedStoreInterfaces::neighborhood(const std::vector<TypedID<Node>>& focus, int64_t maxDepth,
                                                      int64_t maxNodes,
                                                      const std::optional<std::set<EdgeKind>>& edgeKinds) {
    return store_->neighborhood(focus, maxDepth, maxNodes, edgeKinds);
}
Memory SharedStoreInterfaces::insertMemory(const Memory& memory) { return store_->insertMemory(memory); }
Memory SharedStoreInterfaces::updateMemory(const Memory& memory) { return store_->updateMemory(memory); }
std::optional<Memory> SharedStoreInterfaces::memory(const TypedID<Memory>& id) { return store_->memory(id); }
std::vector<Memory> SharedStoreInterfaces::memories(const std::vector<TypedID<Memory>>& ids) {
    return store_->memories(ids);
}
std::vector<Memory> SharedStoreInterfaces::memories(const MemoryQuery& query) { return store_->memories(query); }
Memory SharedStoreInterfaces::supersede(const TypedID<Memory>& old, const Memory& replacement) {
    return store_->supersede(old, replacement);
}
void SharedStoreInterfaces::deleteMemory(const TypedID<Memory>& id) { store_->deleteMemory(id); }
void SharedStoreInterfaces::resetDerivedKnowledge() { store_->resetDerivedKnowledge(); }
std::vector<TextSearchHit> SharedStoreInterfaces::searchText(const TextSearchQuery& query) {
    return store_->searchText(query);
}
void SharedStoreInterfaces::upsertEmbeddings(const std::vector<EmbeddingRecord>& records) {
    store_->upsertEmbeddings(records);
}
std::vector<VectorHit> SharedStoreInterfaces::nearestNeighbors(const VectorQuery& query) {
    return store_->nearestNeighbors(query);
}
std::vector<EmbeddingWorkItem> SharedStoreInterfaces::itemsNeedingEmbedding(const std::string& modelID,
                                                                            const std::set<SearchTargetKind>& kinds,
                                                                            int64_t limit) {
    return store_->itemsNeedingEmbedding(modelID, kinds, limit);
}
void SharedStoreInterfaces::deleteEmbeddings(const std::string& modelID) { store_->deleteEmbeddings(modelID); }
std::optional<StyleProfile> SharedStoreInterfaces::latestStyleProfile(const std::string& audience) {
    return store_->latestStyleProfile(audience);
}
std::vector<StyleProfile> SharedStoreInterfaces::styleProfileHistory(const std::string& audience) {
    return store_->styleProfileHistory(audience);
}
std::vector<std::string> SharedStoreInterfaces::styleProfileAudiences() { return store_->styleProfileAudiences(); }
StyleProfile SharedStoreInterfaces::saveStyleProfile(const StyleProfile& profile) {
    return store_->saveStyleProfile(profile);
}
void SharedStoreInterfaces::recordTransmission(const OutboundTransmission& transmission) {
    store_->recordTransmission(transmission);
}
std::vector<OutboundTransmission> SharedStoreInterfaces::transmissions(int64_t limit,
                                                                       const std::optional<Date>& before) {
    return store_->transmissions(limit, before);
}
void SharedStoreInterfaces::recordExtractionRun(const ExtractionRun& run) { store_->recordExtractionRun(run); }
std::vector<ExtractionRun> SharedStoreInterfaces::extractionRuns(int64_t limit) {
    return store_->extractionRuns(limit);
}
ExportManifest SharedStoreInterfaces::exportAll(const std::filesystem::path& folder) {
    return store_->exportAll(folder);
}
void SharedStoreInterfaces::wipeAll() { store_->wipeAll(); }
StoreStatistics SharedStoreInterfaces::statistics() { return store_->statistics(); }
int64_t SharedStoreInterfaces::pendingExtractionCount() { return store_->pendingExtractionCount(); }
bool SharedStoreInterfaces::addSample(const AuthoredSample& sample) { return store_->addSample(sample); }
std::optional<AuthoredSample> SharedStoreInterfaces::sample(const TypedID<AuthoredSample>& id) {
    return store_->sample(id);
}
std::vector<AuthoredSample> SharedStoreInterfaces::samples(const VoiceSampleQuery& query) {
    return store_->samples(query);
}
void SharedStoreInterfaces::setSampleExcluded(const TypedID<AuthoredSample>& id, bool excluded) {
    store_->setSampleExcluded(id, excluded);
}
void SharedStoreInterfaces::deleteSample(const TypedID<AuthoredSample>& id) { store_->deleteSample(id); }
int64_t SharedStoreInterfaces::deleteSamples(AppCategory category) { return store_->deleteSamples(category); }
int64_t SharedStoreInterfaces::deleteAllSamples() { return store_->deleteAllSamples(); }
VoiceCorpusSummary SharedStoreInterfaces::voiceSummary() { return store_->voiceSummary(); }

}  // namespace daxel
