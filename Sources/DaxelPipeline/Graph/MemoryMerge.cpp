// The memory step of the graph merge and the decision links drawn when one memory supersedes
// another.

#include <algorithm>
#include <unordered_map>

#include "DaxelPipeline/DaxelPipelineModule.hpp"
#include "DaxelPipeline/Graph/GraphMerger.hpp"
#include "DaxelPipeline/Graph/MergeMath.hpp"
#include "DaxelPipeline/Support/TextFolding.hpp"

namespace daxel {

namespace {

/// The stored memories that may restate or conflict with a new one, each once, a memory found
/// again replacing its earlier copy in place.
std::vector<Memory> candidatesFor(MemoryStore& store, const ExtractedMemory& memory,
                                  const std::vector<TypedID<Node>>& subjects) {
    MemoryQuery query;
    query.kinds = std::set<MemoryKind>{memory.kind};
    query.statuses = {MemoryStatus::active, MemoryStatus::superseded};
    query.limit = GraphMerger::candidatePage;
    query.offset = 0;
    std::vector<std::optional<TypedID<Node>>> lookups;
    if (subjects.empty()) lookups.push_back(std::nullopt);
    for (std::size_t i = 0; i < subjects.size() && i < GraphMerger::subjectsLookedUp; ++i)
        lookups.push_back(subjects[i]);
    std::vector<Memory> candidates;
    std::unordered_map<TypedID<Memory>, std::size_t> index;
    for (const auto& subject : lookups) {
        query.subject = subject;
        for (auto& found : store.memories(query)) {
            if (auto it = index.find(found.id); it != index.end()) {
                candidates[it->second] = std::move(found);
            } else {
                index.emplace(found.id, candidates.size());
                candidates.push_back(std::move(found));
            }
        }
    }
    return candidates;
}

/// The restatement to corroborate: an active one before others, then the latest update, then
/// the first met.
const Memory* pickRestatement(const std::vector<Memory>& candidates, const ExtractedMemory& memory) {
    const std::string folded = TextFolding::fold(memory.statement);
    const TextFolding::TokenSet tokens = TextFolding::contentTokens(memory.statement);
    const Memory* picked = nullptr;
    for (const auto& candidate : candidates) {
        if (!TextFolding::sameStatement(folded, tokens, TextFolding::fold(candidate.statement),
                                        TextFolding::contentTokens(candidate.statement)))
            continue;
        if (!picked) {
            picked = &candidate;
            continue;
        }
        const bool active = candidate.status == MemoryStatus::active, pickedActive = picked->status == MemoryStatus::active;
        if (active != pickedActive ? active : candidate.updatedAt > picked->updatedAt) picked = &candidate;
    }
    return picked;
}

}  // namespace

void GraphMerger::mergeMemory(const ExtractedMemory& memory, const std::vector<TypedID<Node>>& subjects,
                              const SourceDates& sourceDates, MergeOutcome& outcome) const {
    const std::vector<Memory> candidates = candidatesFor(*store, memory, subjects);

    if (const Memory* restatement = pickRestatement(candidates, memory)) {
        Memory corroborated = *restatement;
        const bool newSource = MergeMath::citesNewSource(corroborated.provenance.evidence, memory.evidence);
        corroborated.provenance.evidence = MergeMath::mergeEvidence(corroborated.provenance.evidence, memory.evidence,
                                                                    configuration.maxEvidenceRefsPerRecord);
        if (!corroborated.isUserEdited) {
            if (newSource) corroborated.confidence = MergeMath::corroborated(corroborated.confidence, memory.confidence);
            for (const auto& subject : subjects)
                if (std::find(corroborated.subjects.begin(), corroborated.subjects.end(), subject) ==
                    corroborated.subjects.end())
                    corroborated.subjects.push_back(subject);
            if (!corroborated.occurredAt) corroborated.occurredAt = memory.occurredAt;
        }
        corroborated.updatedAt = now;
        store->updateMemory(corroborated);
        ++outcome.memoriesCorroborated;
        drawOwedDecisionLinks(corroborated, candidates, outcome);
        return;
    }

    Memory incoming;
    incoming.id = TypedID<Memory>::make();
    incoming.layer = memory.layer;
    incoming.kind = memory.kind;
    incoming.statement = memory.statement;
    incoming.subjects = subjects;
    incoming.confidence = MergeMath::newConfidence(memory.confidence);
    incoming.status = MemoryStatus::active;
    incoming.occurredAt = memory.occurredAt;
    incoming.provenance =
        Provenance{memory.layer == MemoryLayer::inferred ? ProvenanceOrigin::llmInference : ProvenanceOrigin::llmExtraction,
                   producer, now, memory.evidence};
    incoming.isUserEdited = false;
    incoming.createdAt = now;
    incoming.updatedAt = now;

    const auto conflict = supersession.conflictingMemory(incoming, candidates);
    if (!conflict) {
        outcome.createdMemories.insert(store->insertMemory(incoming).id);
        ++outcome.memoriesInserted;
        return;
    }
    const Memory& stored = conflict->memory;
    if (effectiveDate(incoming, sourceDates) >= recordedDate(stored)) {
        const Memory replacement = store->supersede(stored.id, incoming);
        ++outcome.memoriesInserted;
        ++outcome.memoriesSuperseded;
        outcome.createdMemories.insert(replacement.id);
        linkDecisionNodes(stored, replacement, outcome);
    } else {
        incoming.status = MemoryStatus::superseded;
        incoming.supersededBy = stored.id;
        const Memory late = store->insertMemory(incoming);
        ++outcome.memoriesInserted;
        outcome.createdMemories.insert(late.id);
        linkDecisionNodes(incoming, stored, outcome);
    }
}

void GraphMerger::drawOwedDecisionLinks(const Memory& corroborated, const std::vector<Memory>& candidates,
                                        MergeOutcome& outcome) const {
    if (!SupersessionDetector::supersedableKinds().contains(corroborated.kind)) return;
    if (corroborated.supersededBy) {
        const auto newer = std::find_if(candidates.begin(), candidates.end(),
                                        [&](const Memory& m) { return m.id == *corroborated.supersededBy; });
        if (newer != candidates.end()) {
            linkDecisionNodes(corroborated, *newer, outcome, true);
        } else if (const auto stored = store->memory(*corroborated.supersededBy)) {
            linkDecisionNodes(corroborated, *stored, outcome, true);
        }
    }
    for (const auto& older : candidates)
        if (older.supersededBy == corroborated.id) linkDecisionNodes(older, corroborated, outcome, true);
}

void GraphMerger::linkDecisionNodes(const Memory& from, const Memory& to, MergeOutcome& outcome, bool onlyMissing) const {
    std::vector<TypedID<Node>> ids;
    for (const auto* list : {&from.subjects, &to.subjects})
        for (const auto& id : *list)
            if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
    std::set<TypedID<Node>> decisions;
    for (const auto& node : store->nodes(ids))
        if (node.kind == NodeKind::decision) decisions.insert(node.id);
    auto side = [&](const std::vector<TypedID<Node>>& subjects) {
        std::vector<TypedID<Node>> out;
        for (const auto& id : subjects)
            if (decisions.contains(id) && std::find(out.begin(), out.end(), id) == out.end()) out.push_back(id);
        return out;
    };
    const std::vector<TypedID<Node>> older = side(from.subjects), newer = side(to.subjects);
    for (const auto& a : older)
        for (const auto& b : newer) {
            if (std::find(older.begin(), older.end(), b) != older.end()) continue;
            std::optional<Edge> existing;
            for (auto& edge : store->edges(a, EdgeDirection::outgoing, std::set<EdgeKind>{EdgeKind::supersededBy()}))
                if (edge.to == b) {
                    existing = std::move(edge);
                    break;
                }
            if (!existing) {
                Edge link;
                link.id = TypedID<Edge>::make();
                link.kind = EdgeKind::supersededBy();
                link.from = a;
                link.to = b;
                link.layer = MemoryLayer::inferred;
                link.confidence = MergeMath::newConfidence(to.confidence);
                link.provenance = Provenance{ProvenanceOrigin::system, std::string(DaxelPipelineModule::systemProducer),
                                             now, to.provenance.evidence};
                link.createdAt = now;
                link.updatedAt = now;
                const Edge stored = store->upsertEdge(link);
                const auto cited = link.provenance.sourceRecordIDs();
                outcome.createdEdges[stored.id].insert(cited.begin(), cited.end());
            } else if (!onlyMissing) {
                Edge& link = *existing;
                if (MergeMath::citesNewSource(link.provenance.evidence, to.provenance.evidence))
                    link.confidence = MergeMath::corroborated(link.confidence, to.confidence);
                link.provenance.evidence = MergeMath::mergeEvidence(link.provenance.evidence, to.provenance.evidence,
                                                                    configuration.maxEvidenceRefsPerRecord);
                link.updatedAt = now;
                store->upsertEdge(link);
            }
        }
}

}  // namespace daxel
