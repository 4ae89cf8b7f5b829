#pragma once
// What the dashboard shows for one request.

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "DaxelCore/Models/Dashboard/DashboardRequest.hpp"
#include "DaxelCore/Models/Dashboard/PipelineHealth.hpp"
#include "DaxelCore/Models/Dashboard/StoreStatistics.hpp"
#include "DaxelCore/Models/Memory/Memory.hpp"
#include "DaxelCore/Models/Memory/Node.hpp"
#include "DaxelCore/Models/Transmission/OutboundTransmission.hpp"
#include "DaxelCore/Support/Coding.hpp"

namespace daxel {

/// A person or project and how often it came up this week.
struct EntityActivity {
    Node node;
    int64_t mentionCount = 0;  ///< active memories updated within the week naming it
    std::optional<Date> lastSeenAt{};
    bool operator==(const EntityActivity&) const = default;
};
DAXEL_RECORD(EntityActivity, node, mentionCount, lastSeenAt)

/// One open commitment; `dueAt` is the memory's `occurredAt`.
struct CommitmentItem {
    Memory memory;
    std::optional<Date> dueAt{};
    bool operator==(const CommitmentItem&) const = default;
};
DAXEL_RECORD(CommitmentItem, memory, dueAt)

struct DashboardSnapshot {
    Date generatedAt;
    StoreStatistics statistics;
    std::map<MemoryKind, int64_t> memoryCountsByKind;  ///< active memories; no entries of 0
    std::map<NodeKind, int64_t> nodeCountsByKind;
    int64_t capturesToday = 0;
    std::vector<ActivityBucket> todayTimeline;
    std::vector<Memory> recentMemories;
    std::vector<Memory> recentDecisions;
    std::vector<CommitmentItem> openCommitments;
    std::vector<EntityActivity> topPeopleThisWeek;
    std::vector<EntityActivity> topProjectsThisWeek;
    PipelineHealth pipeline;
    ModelUsageSummary usage;
    std::vector<OutboundTransmission> recentTransmissions;
    bool operator==(const DashboardSnapshot&) const = default;
};
DAXEL_RECORD(DashboardSnapshot, generatedAt, statistics, memoryCountsByKind, nodeCountsByKind, capturesToday,
             todayTimeline, recentMemories, recentDecisions, openCommitments, topPeopleThisWeek, topProjectsThisWeek,
             pipeline, usage, recentTransmissions)

}  // namespace daxel
