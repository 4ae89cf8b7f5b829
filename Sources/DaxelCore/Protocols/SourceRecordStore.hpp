#pragma once
// Stored evidence: inserting captured records, reading them back, their extraction cycle and
// deleting them.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "DaxelCore/Models/Dashboard/StoreStatistics.hpp"
#include "DaxelCore/Models/Memory/MemoryQueries.hpp"
#include "DaxelCore/Models/Memory/SourceRecord.hpp"
#include "DaxelCore/Support/Date.hpp"
#include "DaxelCore/Support/TypedID.hpp"

namespace daxel {

/// Every operation may be called from any thread, several at once; failures are thrown as
/// DaxelError.
class SourceRecordStore {
public:
    virtual ~SourceRecordStore() = default;

    /// Stores the record, or answers with the stored record that duplicates it.
    virtual SourceInsertResult insertSource(const SourceRecord& record) = 0;
    virtual std::optional<SourceRecord> source(const TypedID<SourceRecord>& id) = 0;
    /// The records found among `ids`.
    virtual std::vector<SourceRecord> sources(const std::vector<TypedID<SourceRecord>>& ids) = 0;
    /// The most recent record captured from that application, window title and address.
    virtual std::optional<SourceRecord> latestSource(const std::optional<std::string>& appBundleID,
                                                     const std::optional<std::string>& windowTitle,
                                                     const std::optional<std::string>& url) = 0;
    /// Pending records, and failed ones with fewer than `maxAttempts` attempts, oldest capture
    /// first, at most `limit`.
    virtual std::vector<SourceRecord> sourcesPendingExtraction(int64_t limit, int64_t maxAttempts) = 0;
    /// Sets the extraction state, extractor version and time on every listed record.
    virtual void setExtractionState(ExtractionState state, const std::vector<TypedID<SourceRecord>>& ids,
                                    const std::optional<std::string>& extractorVersion, Date at) = 0;
    /// Sets the stored count of extraction attempts of every listed record back to 0, so a
    /// source given up and re-queued is offered its full number of attempts again.
    virtual void resetExtractionAttempts(const std::vector<TypedID<SourceRecord>>& ids) = 0;
    virtual std::vector<SourceRecord> activity(const ActivityQuery& query) = 0;
    virtual DeletionReport deleteSources(const std::vector<TypedID<SourceRecord>>& ids) = 0;
    /// Deletes the records captured from that application or from that web host.
    virtual DeletionReport deleteSourcesFrom(const std::optional<std::string>& appBundleID,
                                             const std::optional<std::string>& host) = 0;
    /// Deletes the records captured before `date`.
    virtual DeletionReport deleteSourcesCapturedBefore(Date date) = 0;
};

}  // namespace daxel
