#pragma once
// The whole store at once: export, wipe and its figures.

#include <filesystem>

#include "DaxelCore/Models/Dashboard/StoreStatistics.hpp"

namespace daxel {

/// Every operation may be called from any thread, several at once; failures are thrown as
/// DaxelError.
class DataLifecycle {
public:
    virtual ~DataLifecycle() = default;

    /// Writes every record into files in `folder`; the manifest lists them.
    virtual ExportManifest exportAll(const std::filesystem::path& folder) = 0;
    /// Deletes every stored record.
    virtual void wipeAll() = 0;
    virtual StoreStatistics statistics() = 0;
    /// `statistics().pendingExtractionCount` alone: cheap at any size, for callers that want
    /// only this figure (counting the rest reads every stored vector).
    virtual int64_t pendingExtractionCount() = 0;
};

}  // namespace daxel
