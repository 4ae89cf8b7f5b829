#pragma once
// One earlier state of a memory, kept in `memory_revisions` before a substantive change.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "DaxelCore/Models/Memory/Memory.hpp"
#include "DaxelCore/Support/Coding.hpp"
#include "DaxelCore/Support/Date.hpp"
#include "DaxelCore/Support/TypedID.hpp"

namespace daxel {

/// A revision keeps neither the layer, the occurrence time, the creation and update times nor
/// the evidence list; its provenance is the stored header with no evidence.
struct MemoryRevision {
    int64_t revision = 0;
    TypedID<Memory> memoryID;
    std::string statement;
    MemoryKind kind = MemoryKind::fact;
    Confidence confidence;
    MemoryStatus status = MemoryStatus::active;
    std::optional<TypedID<Memory>> supersededBy;
    std::vector<TypedID<Node>> subjects;
    bool isUserEdited = false;
    Provenance provenance;
    Date revisedAt;

    bool operator==(const MemoryRevision&) const = default;
};
DAXEL_RECORD(MemoryRevision, revision, memoryID, statement, kind, confidence, status, supersededBy, subjects,
             isUserEdited, provenance, revisedAt)

}  // namespace daxel
