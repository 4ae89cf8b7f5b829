#include "DaxelPipeline/Graph/GraphMerger.hpp"

#include <algorithm>
#include <unordered_set>

#include "DaxelCore/Support/Text.hpp"
#include "DaxelPipeline/Graph/EntityResolver.hpp"
#include "DaxelPipeline/Graph/MergeMath.hpp"
#include "DaxelPipeline/Support/NameNormalizer.hpp"

namespace daxel {

namespace {

using pipeline::NameNormalizer::normalize;

std::string entityKey(const ExtractedEntity& entity) {
    return std::string(enumText(entity.kind)) + '\x1F' + normalize(entity.name);
}

/// The working state of one merge.
class Merge {
public:
    Merge(const GraphMerger& merger, const std::vector<Node>& contextNodes)
        : m_(merger), resolver_{merger.store} {
        for (const auto& node : contextNodes) context_.try_emplace(node.id, node);
    }

    MergeOutcome run(const ValidatedExtraction& extraction, const std::vector<SourceRecord>& batch) {
        for (const auto& entity : extraction.entities) mergeEntity(entity);
        for (const auto& relationship : extraction.relationships) mergeRelationship(relationship);
        SourceDates dates;
        for (const auto& record : batch) dates.try_emplace(record.id, record.capturedAt);
        for (const auto& memory : extraction.memories) {
            std::vector<TypedID<Node>> subjects;
            for (const auto& ref : memory.subjectRefs)
                if (auto id = nodeID(ref); id && std::find(subjects.begin(), subjects.end(), *id) == subjects.end())
                    subjects.push_back(*id);
            m_.mergeMemory(memory, subjects, dates, outcome_);
            outcome_.touchedNodes.insert(subjects.begin(), subjects.end());
        }
        return std::move(outcome_);
    }

private:
    std::optional<TypedID<Node>> nodeID(const std::string& ref) const {
        if (auto it = refs_.find(ref); it != refs_.end()) return it->second;
        if (auto it = context_.find(TypedID<Node>(ref)); it != context_.end()) return it->first;
        return std::nullopt;
    }

    void mergeEntity(const ExtractedEntity& entity) {
        const std::string key = entityKey(entity);
        if (auto it = keys_.find(key); it != keys_.end()) {
            if (auto node = m_.store->node(it->second)) {
                apply(entity, *node);
                refs_[entity.ref] = m_.store->upsertNode(*node).id;
                return;
            }
        }
        pipeline::EntityResolver::Resolution resolution = resolver_.resolve(entity, context_);
        Node node;
        if (!resolution.survivor) {
            node = makeNode(entity);
            ++outcome_.nodesCreated;
            outcome_.createdNodes.insert(node.id);
        } else {
            node = std::move(*resolution.survivor);
            for (const auto& duplicate : resolution.duplicates) {
                node = m_.store->mergeNode(duplicate.id, node.id);
                ++outcome_.nodesMerged;
            }
            apply(entity, node);
            ++outcome_.nodesUpdated;
        }
        const TypedID<Node> stored = m_.store->upsertNode(node).id;
        refs_[entity.ref] = stored;
        keys_[key] = stored;
        outcome_.touchedNodes.insert(stored);
    }

    Node makeNode(const ExtractedEntity& entity) const {
        Node node;
        node.id = TypedID<Node>::make();
        node.kind = entity.kind;
        node.name = entity.name;
        node.aliases = GraphMerger::unionAliases({}, entity.aliases, entity.name);
        node.attributes = entity.attributes;
        node.layer = MemoryLayer::extracted;
        node.confidence = MergeMath::newConfidence(entity.confidence);
        node.provenance = Provenance{ProvenanceOrigin::llmExtraction, m_.producer, m_.now, entity.evidence};
        node.isUserVerified = false;
        node.createdAt = m_.now;
        node.updatedAt = m_.now;
        return node;
    }

    void apply(const ExtractedEntity& entity, Node& node) const {
        const bool newSource = MergeMath::citesNewSource(node.provenance.evidence, entity.evidence);
        node.provenance.evidence = MergeMath::mergeEvidence(node.provenance.evidence, entity.evidence,
                                                            m_.configuration.maxEvidenceRefsPerRecord);
        node.updatedAt = m_.now;
        if (node.isUserVerified) return;
        std::vector<std::string> adding{entity.name};
        adding.insert(adding.end(), entity.aliases.begin(), entity.aliases.end());
        node.aliases = GraphMerger::unionAliases(node.aliases, adding, node.name);
        for (const auto& [key, value] : entity.attributes)
            if (!value.empty()) node.attributes.try_emplace(key, value);
        if (newSource) node.confidence = MergeMath::corroborated(node.confidence, entity.confidence);
    }

    void mergeRelationship(const ExtractedRelationship& relationship) {
        const auto from = nodeID(relationship.fromRef), to = nodeID(relationship.toRef);
        if (!from || !to || *from == *to) return;
        std::optional<Edge> existing;
        for (auto& edge : m_.store->edges(*from, EdgeDirection::outgoing, std::set<EdgeKind>{relationship.kind}))
            if (edge.to == *to) {
                existing = std::move(edge);
                break;
            }
        if (!existing) {
            Edge edge;
            edge.id = TypedID<Edge>::make();
            edge.kind = relationship.kind;
            edge.from = *from;
            edge.to = *to;
            edge.layer = MemoryLayer::extracted;
            edge.confidence = MergeMath::newConfidence(relationship.confidence);
            edge.provenance = Provenance{ProvenanceOrigin::llmExtraction, m_.producer, m_.now, relationship.evidence};
            edge.createdAt = m_.now;
            edge.updatedAt = m_.now;
            const Edge stored = m_.store->upsertEdge(edge);
            const auto cited = edge.provenance.sourceRecordIDs();
            outcome_.createdEdges[stored.id].insert(cited.begin(), cited.end());
        } else {
            Edge& edge = *existing;
            if (MergeMath::citesNewSource(edge.provenance.evidence, relationship.evidence))
                edge.confidence = MergeMath::corroborated(edge.confidence, relationship.confidence);
            edge.provenance.evidence = MergeMath::mergeEvidence(edge.provenance.evidence, relationship.evidence,
                                                                m_.configuration.maxEvidenceRefsPerRecord);
            edge.updatedAt = m_.now;
            m_.store->upsertEdge(edge);
        }
        ++outcome_.edgesUpserted;
        outcome_.touchedNodes.insert(*from);
        outcome_.touchedNodes.insert(*to);
    }

    const GraphMerger& m_;
    pipeline::EntityResolver resolver_;
    pipeline::EntityResolver::ContextNodes context_;
    std::unordered_map<std::string, TypedID<Node>> refs_;
    std::unordered_map<std::string, TypedID<Node>> keys_;
    MergeOutcome outcome_;
};

}  // namespace

MergeOutcome GraphMerger::merge(const ValidatedExtraction& extraction, const std::vector<SourceRecord>& batch,
                                const std::vector<Node>& contextNodes) const {
    return Merge(*this, contextNodes).run(extraction, batch);
}

std::vector<std::string> GraphMerger::unionAliases(const std::vector<std::string>& current,
                                                   const std::vector<std::string>& adding,
                                                   const std::string& primaryName) {
    std::unordered_set<std::string> seen{normalize(primaryName)};
    std::vector<std::string> aliases;
    for (const auto* list : {&current, &adding})
        for (const auto& alias : *list) {
            const std::string_view trimmed = Text::trimmingWhiteSpace(alias);
            std::string key = normalize(trimmed);
            if (key.empty() || !seen.insert(std::move(key)).second) continue;
            aliases.emplace_back(trimmed);
        }
    if (aliases.size() > maxAliases) aliases.resize(maxAliases);
    return aliases;
}

Date GraphMerger::effectiveDate(const Memory& memory, const SourceDates& sourceDates) const {
    if (memory.occurredAt) return *memory.occurredAt;
    std::optional<Date> latest;
    for (const auto& id : memory.provenance.sourceRecordIDs())
        if (auto it = sourceDates.find(id); it != sourceDates.end() && (!latest || it->second > *latest))
            latest = it->second;
    return latest.value_or(now);
}

Date GraphMerger::recordedDate(const Memory& memory) const {
    if (memory.occurredAt) return *memory.occurredAt;
    std::optional<Date> latest;
    for (const auto& record : store->sources(memory.provenance.sourceRecordIDs()))
        if (!latest || record.capturedAt > *latest) latest = record.capturedAt;
    return latest.value_or(memory.createdAt);
}

}  // namespace daxel
