#pragma once
// The pipeline's working state that must survive a restart (retries, dead letters, the batch in
// flight, node touches, style samples, background call times, the pause) and the one file that
// holds it, "pipeline-journal.json": compact JSON with sorted keys, rewritten whole after each
// change, set aside as "pipeline-journal.json.corrupt" when it cannot be read.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "DaxelCore/Models/Memory/ExtractionRun.hpp"
#include "DaxelCore/Models/Memory/Node.hpp"
#include "DaxelCore/Models/Memory/SourceRecord.hpp"
#include "DaxelCore/Support/Coding.hpp"
#include "DaxelCore/Support/Date.hpp"

namespace daxel {

struct SourceAttemptState {
    int64_t attempts = 0;
    std::string lastError;
    Date nextEligibleAt;
    bool operator==(const SourceAttemptState&) const = default;
};
DAXEL_RECORD(SourceAttemptState, attempts, lastError, nextEligibleAt)

struct DeadLetter {
    TypedID<SourceRecord> sourceID;
    int64_t attempts = 0;
    std::string lastError;
    Date deadLetteredAt;
    bool operator==(const DeadLetter&) const = default;
};
DAXEL_RECORD(DeadLetter, sourceID, attempts, lastError, deadLetteredAt)

struct InFlightBatch {
    TypedID<ExtractionRun> runID;
    std::vector<TypedID<SourceRecord>> sourceIDs;
    Date startedAt;
    bool operator==(const InFlightBatch&) const = default;
};
DAXEL_RECORD(InFlightBatch, runID, sourceIDs, startedAt)

struct NodeTouchState {
    int64_t pendingTouches = 0;
    std::optional<Date> lastSummarizedAt;
    std::optional<Date> lastAttemptAt;
    bool operator==(const NodeTouchState&) const = default;
};
DAXEL_RECORD(NodeTouchState, pendingTouches, lastSummarizedAt, lastAttemptAt)

/// The record a field's draft was last stored as, for the draft that may go on growing in the
/// same field later (after a restart too); the context is known only by a digest of its key.
struct CommittedDraft {
    std::string context;
    TypedID<SourceRecord> sourceID;
    bool operator==(const CommittedDraft&) const = default;
};
DAXEL_RECORD(CommittedDraft, context, sourceID)

struct PipelineJournalState {
    int64_t version = 1;
    /// Keyed by identifier, so stored as an array alternating key and value.
    std::map<TypedID<SourceRecord>, SourceAttemptState> attempts;
    std::vector<DeadLetter> deadLetters;
    std::optional<InFlightBatch> inFlight;
    std::map<TypedID<Node>, NodeTouchState> nodeTouches;
    std::vector<TypedID<SourceRecord>> styleSampleIDs;
    std::vector<Date> backgroundCalls;
    std::optional<Date> lastRetentionSweepAt;
    std::optional<Date> extractionPausedUntil;
    std::optional<int64_t> voiceBackfillVersion;
    /// Oldest first, one per context; absent in journals written before drafts were followed.
    std::optional<std::vector<CommittedDraft>> committedDrafts;
    bool operator==(const PipelineJournalState&) const = default;
};
DAXEL_RECORD(PipelineJournalState, version, attempts, deadLetters, inFlight, nodeTouches, styleSampleIDs,
             backgroundCalls, lastRetentionSweepAt, extractionPausedUntil, voiceBackfillVersion, committedDrafts)

struct PipelineJournalFile {
    /// Where the journal lives; without one nothing is read or written.
    std::optional<std::filesystem::path> url;

    /// The warning a journal that could not be read leaves.
    static constexpr const char* resetWarning = "Pipeline journal was unreadable and has been reset.";

    /// How many damaged journals set aside before the newest one are kept, as ".corrupt-1",
    /// ".corrupt-2" ... beside it (the first free name).
    static constexpr int maxEarlierCopies = 20;

    /// The stored state, or the empty state (with the warning when a file was there but could
    /// not be read, which is then moved to the quarantine place and logged; an earlier copy
    /// there moves to the first free numbered name). Never fails.
    std::pair<PipelineJournalState, std::optional<std::string>> load() const;
    /// Writes the whole state atomically, creating the folder; throws the file system's error.
    void save(const PipelineJournalState& state) const;
    /// Deletes the journal and its quarantined copies; never fails.
    void remove() const;

    /// The journal location with ".corrupt" appended.
    std::optional<std::filesystem::path> quarantineURL() const;
    /// The bytes a state is stored as.
    static std::string encoded(const PipelineJournalState& state);
};

}  // namespace daxel
