#pragma once
// The pipeline's counters of what it did since it was built; kept in memory only.

#include <cstdint>
#include <map>
#include <string>

#include "DaxelCore/Support/Hashing.hpp"

namespace daxel {

struct PipelineDiagnostics {
    int64_t observationsReceived = 0;
    /// By drop reason.
    std::map<std::string, int64_t> observationsDropped;
    int64_t observationsCoalesced = 0;
    int64_t observationsShedUnderLoad = 0;
    int64_t sourcesStored = 0;
    int64_t duplicateSightings = 0;
    int64_t recentDuplicatesIgnored = 0;
    int64_t cosmeticChangesIgnored = 0;
    int64_t draftsCommitted = 0;
    int64_t extractionBatches = 0;
    int64_t extractionFailures = 0;
    int64_t rejectedCandidates = 0;
    int64_t summariesRefreshed = 0;
    int64_t styleProfilesLearned = 0;
    int64_t embeddingsWritten = 0;
    int64_t retentionDeletions = 0;
    int64_t storeErrors = 0;
    int64_t voiceSamplesAdded = 0;
    /// By rejection reason.
    std::map<std::string, int64_t> voiceRejected;

    bool operator==(const PipelineDiagnostics&) const = default;
};
DAXEL_HASHABLE(PipelineDiagnostics, observationsReceived, observationsDropped, observationsCoalesced,
               observationsShedUnderLoad, sourcesStored, duplicateSightings, recentDuplicatesIgnored,
               cosmeticChangesIgnored, draftsCommitted, extractionBatches, extractionFailures, rejectedCandidates,
               summariesRefreshed, styleProfilesLearned, embeddingsWritten, retentionDeletions, storeErrors,
               voiceSamplesAdded, voiceRejected)

}  // namespace daxel
