#pragma once
// What the memory store reports about itself: its size, one data export, one deletion.

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "DaxelCore/Support/Coding.hpp"

namespace daxel {

struct StoreStatistics {
    int64_t sourceCount = 0;
    int64_t pendingExtractionCount = 0;
    int64_t nodeCount = 0;
    int64_t edgeCount = 0;
    int64_t memoryCount = 0;
    int64_t embeddingCount = 0;  ///< embeddings that hold a vector
    int64_t databaseBytes = 0;   ///< page count times page size
    std::optional<Date> oldestSourceAt{};
    bool operator==(const StoreStatistics&) const = default;
};
DAXEL_RECORD(StoreStatistics, sourceCount, pendingExtractionCount, nodeCount, edgeCount, memoryCount, embeddingCount,
             databaseBytes, oldestSourceAt)

/// The "manifest.json" of a data export.
struct ExportManifest {
    Date exportedAt;
    std::string directory;               ///< the export folder's absolute file address
    std::map<std::string, int64_t> files;  ///< JSON-lines file name to records written
    std::string schemaVersion;           ///< the newest migration the records follow, e.g. "v3_voice"
    bool operator==(const ExportManifest&) const = default;
};
DAXEL_RECORD(ExportManifest, exportedAt, directory, files, schemaVersion)

/// What one deletion of captured source records removed.
struct DeletionReport {
    int64_t sourcesDeleted = 0;
    int64_t memoriesDeleted = 0;  ///< memories whose evidence lay only in the removed sources
    int64_t edgesDeleted = 0;
    int64_t nodesDeleted = 0;
    int64_t recordsWithReducedEvidence = 0;  ///< derived records that remain with less evidence
    bool operator==(const DeletionReport&) const = default;
};
DAXEL_RECORD(DeletionReport, sourcesDeleted, memoriesDeleted, edgesDeleted, nodesDeleted, recordsWithReducedEvidence)

}  // namespace daxel
