#pragma once
// What one extraction call returns: the accepted candidates, the dropped ones with their
// reasons, and which extractor and model produced it.

#include <string>
#include <vector>

#include "DaxelCore/Models/Memory/ExtractionContext.hpp"
#include "DaxelCore/Support/Coding.hpp"

namespace daxel {

enum class RejectionReason { ungrounded, unknownSource, belowConfidenceFloor, retractedByUser, malformed, danglingReference };
DAXEL_ENUM(RejectionReason, (ungrounded, "ungrounded"), (unknownSource, "unknown_source"),
           (belowConfidenceFloor, "below_confidence_floor"), (retractedByUser, "retracted_by_user"),
           (malformed, "malformed"), (danglingReference, "dangling_reference"))

struct RejectedCandidate {
    std::string description;
    RejectionReason reason = RejectionReason::malformed;
    bool operator==(const RejectedCandidate&) const = default;
};
DAXEL_RECORD(RejectedCandidate, description, reason)

struct ExtractionResult {
    std::vector<ExtractedEntity> entities;
    std::vector<ExtractedRelationship> relationships;
    std::vector<ExtractedMemory> memories;
    std::vector<RejectedCandidate> rejected;
    std::string extractorVersion;
    std::string modelID;
    bool operator==(const ExtractionResult&) const = default;
};
DAXEL_RECORD(ExtractionResult, entities, relationships, memories, rejected, extractorVersion, modelID)

}  // namespace daxel
