#pragma once
// The log of extraction batches.

#include <cstdint>
#include <vector>

#include "DaxelCore/Models/Memory/ExtractionRun.hpp"

namespace daxel {

/// Every operation may be called from any thread, several at once; failures are thrown as
/// DaxelError.
class ExtractionRunLog {
public:
    virtual ~ExtractionRunLog() = default;

    virtual void recordExtractionRun(const ExtractionRun& run) = 0;
    /// At most `limit` runs.
    virtual std::vector<ExtractionRun> extractionRuns(int64_t limit) = 0;
};

}  // namespace daxel
