#pragma once
// The gate between what the extraction model proposes for a batch and the memory graph: only
// candidates whose quotes really occur in the batch's records, and whose names and statements
// the text around those quotes supports, pass, repaired (trimmed, offsets filled in, unsupported
// subjects dropped); every other candidate is rejected with one reason.

#include <string>
#include <unordered_set>
#include <vector>

#include "DaxelCore/Models/Memory/ExtractionResult.hpp"
#include "DaxelCore/Models/Memory/SourceRecord.hpp"

namespace daxel {

/// An extraction result reduced to its grounded candidates, with this validation's rejections:
/// entities first, then relationships, then memories, each in input order.
struct ValidatedExtraction {
    std::vector<ExtractedEntity> entities;
    std::vector<ExtractedRelationship> relationships;
    std::vector<ExtractedMemory> memories;
    std::vector<RejectedCandidate> rejected;
    bool operator==(const ValidatedExtraction&) const = default;
};

struct GroundingValidator {
    /// The batch's records, the only texts anything is grounded in.
    SourceRecordMap sources;
    /// The known nodes the context offered; relationships and memories may point at them.
    std::unordered_set<TypedID<Node>> knownNodeIDs;
    std::vector<std::string> retractedStatements;
    double confidenceFloor = Confidence::extractionFloor.rawValue();

    /// Longest entity name and memory statement after trimming, and longest relationship kind,
    /// in characters.
    static constexpr std::size_t maxNameLength = 200;
    static constexpr std::size_t maxEdgeKindLength = 40;
    static constexpr std::size_t maxStatementLength = 1000;

    /// Never fails.
    ValidatedExtraction validate(const ExtractionResult& result) const;

    /// True when `name` (folded) occurs in `text` (folded) as a whole: each end of the occurrence
    /// touches a character that is not a letter, mark or number, or the end of the text, or lies
    /// on a word boundary. "Jane" occurs in "jane's report", "Ed" not in "approved".
    static bool occursAsName(std::string_view foldedName, std::string_view foldedText);
};

}  // namespace daxel
