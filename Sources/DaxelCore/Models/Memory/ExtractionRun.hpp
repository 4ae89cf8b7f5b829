#pragma once
// Records of the background work on the graph: a generated summary of one node, and the log
// entry of one extraction batch.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "DaxelCore/Models/Memory/Node.hpp"
#include "DaxelCore/Models/Memory/Provenance.hpp"
#include "DaxelCore/Models/Memory/SourceRecord.hpp"
#include "DaxelCore/Support/Coding.hpp"
#include "DaxelCore/Support/Date.hpp"
#include "DaxelCore/Support/TypedID.hpp"

namespace daxel {

struct NodeSummary {
    TypedID<Node> nodeID;
    std::string text;
    std::vector<EvidenceRef> evidence;
    std::string modelID;
    Date generatedAt;
    bool operator==(const NodeSummary&) const = default;
};
DAXEL_RECORD(NodeSummary, nodeID, text, evidence, modelID, generatedAt)

enum class ExtractionRunStatus { running, succeeded, failed };
DAXEL_ENUM(ExtractionRunStatus, (running, "running"), (succeeded, "succeeded"), (failed, "failed"))

/// One version of a run's log entry; the versions of one run share its `id`.
struct ExtractionRun {
    TypedID<ExtractionRun> id;
    Date startedAt;
    std::optional<Date> finishedAt{};
    std::optional<std::string> modelID{};
    std::string extractorVersion;
    std::vector<TypedID<SourceRecord>> sourceIDs;
    int64_t acceptedEntities = 0;
    int64_t acceptedEdges = 0;
    int64_t acceptedMemories = 0;
    int64_t rejectedCount = 0;
    ExtractionRunStatus status = ExtractionRunStatus::running;
    std::optional<std::string> error{};
    bool operator==(const ExtractionRun&) const = default;
};
DAXEL_RECORD(ExtractionRun, id, startedAt, finishedAt, modelID, extractorVersion, sourceIDs, acceptedEntities,
             acceptedEdges, acceptedMemories, rejectedCount, status, error)

}  // namespace daxel
