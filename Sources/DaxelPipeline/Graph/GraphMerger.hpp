#pragma once
// Writes the validated result of one extraction batch into the memory graph: entities become
// new or updated nodes (with duplicates folded in), relationships new or strengthened edges,
// and memories are inserted, corroborated or supersede one another, with links between the
// decisions they are about. One store call at a time and no transaction around the whole: a
// failure ends the merge and leaves what was written before it.

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "DaxelCore/Models/Memory/Memory.hpp"
#include "DaxelCore/Models/Memory/SourceRecord.hpp"
#include "DaxelCore/Protocols/MemoryStore.hpp"
#include "DaxelPipeline/Extraction/GroundingValidator.hpp"
#include "DaxelPipeline/Graph/SupersessionDetector.hpp"
#include "DaxelPipeline/PipelineConfiguration.hpp"

namespace daxel {

/// What one merge did.
struct MergeOutcome {
    int64_t nodesCreated = 0;
    int64_t nodesUpdated = 0;
    int64_t nodesMerged = 0;
    int64_t edgesUpserted = 0;
    int64_t memoriesInserted = 0;
    int64_t memoriesCorroborated = 0;
    int64_t memoriesSuperseded = 0;
    std::set<TypedID<Node>> touchedNodes;
    std::set<TypedID<Node>> createdNodes;
    /// Each created edge, under the identifier the store gave it, with the records it cites.
    std::map<TypedID<Edge>, std::set<TypedID<SourceRecord>>> createdEdges;
    std::set<TypedID<Memory>> createdMemories;

    bool operator==(const MergeOutcome&) const = default;
};

using SourceDates = std::unordered_map<TypedID<SourceRecord>, Date>;

struct GraphMerger {
    std::shared_ptr<MemoryStore> store;
    PipelineConfiguration configuration;
    /// Stamped on everything this merger writes.
    Date now;
    /// Written into the provenance of what the merge creates.
    std::string producer;
    SupersessionDetector supersession;

    /// Most aliases a node keeps.
    static constexpr std::size_t maxAliases = 25;
    /// Memories looked up per subject, and subjects looked up per memory.
    static constexpr int64_t candidatePage = 200;
    static constexpr std::size_t subjectsLookedUp = 3;

    /// Throws the first failure of the store unchanged.
    MergeOutcome merge(const ValidatedExtraction& extraction, const std::vector<SourceRecord>& batch,
                       const std::vector<Node>& contextNodes) const;

    /// Corroborates the stored restatement of the memory, or inserts it, superseding or
    /// superseded by the stored memory it contradicts.
    void mergeMemory(const ExtractedMemory& memory, const std::vector<TypedID<Node>>& subjects,
                     const SourceDates& sourceDates, MergeOutcome& outcome) const;

    /// Draws (or strengthens) a "SUPERSEDED_BY" edge from each decision the older memory is about
    /// to each decision the newer one is about. With `onlyMissing`, edges that exist stay as
    /// they are and only the missing ones are drawn.
    void linkDecisionNodes(const Memory& from, const Memory& to, MergeOutcome& outcome, bool onlyMissing = false) const;
    /// Draws the links still missing between a corroborated memory and the memories it
    /// supersedes or is superseded by: a supersession and its links are two writes, and a batch
    /// that ended between them is met again as a restatement of the memory it stored.
    void drawOwedDecisionLinks(const Memory& corroborated, const std::vector<Memory>& candidates, MergeOutcome& outcome) const;

    /// The memory's date in this batch: when it occurred, else the latest capture of the batch's
    /// records it cites, else now.
    Date effectiveDate(const Memory& memory, const SourceDates& sourceDates) const;
    /// A stored memory's date: when it occurred, else the latest capture of its cited records
    /// still stored, else its creation.
    Date recordedDate(const Memory& memory) const;

    /// The aliases without blanks, the primary name and repeats up to normalisation, at most 25.
    static std::vector<std::string> unionAliases(const std::vector<std::string>& current,
                                                 const std::vector<std::string>& adding,
                                                 const std::string& primaryName);
};

}  // namespace daxel
