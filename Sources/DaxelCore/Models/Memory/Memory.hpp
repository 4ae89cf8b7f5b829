#pragma once
// Memory statements: one short statement learned or told about the user's world, with the
// entities it is about, its standing and its provenance.

#include <optional>
#include <string>
#include <vector>

#include "DaxelCore/Models/Memory/Node.hpp"
#include "DaxelCore/Models/Memory/Provenance.hpp"
#include "DaxelCore/Support/Coding.hpp"
#include "DaxelCore/Support/Date.hpp"
#include "DaxelCore/Support/TypedID.hpp"

namespace daxel {

enum class MemoryKind { fact, event, decision, commitment, preference, observation, summary };
DAXEL_ENUM(MemoryKind, (fact, "fact"), (event, "event"), (decision, "decision"), (commitment, "commitment"),
           (preference, "preference"), (observation, "observation"), (summary, "summary"))

enum class MemoryStatus { active, superseded, retracted };
DAXEL_ENUM(MemoryStatus, (active, "active"), (superseded, "superseded"), (retracted, "retracted"))

/// `updatedAt` left out takes `createdAt`. Status and successor are not checked against each
/// other; subjects may repeat.
struct Memory {
    TypedID<Memory> id;
    MemoryLayer layer = MemoryLayer::extracted;
    MemoryKind kind = MemoryKind::fact;
    std::string statement;
    std::vector<TypedID<Node>> subjects;
    Confidence confidence;
    MemoryStatus status = MemoryStatus::active;
    std::optional<TypedID<Memory>> supersededBy;
    std::optional<Date> occurredAt;
    Provenance provenance;
    bool isUserEdited = false;
    Date createdAt;
    Date updatedAt = createdAt;

    bool operator==(const Memory&) const = default;
};
DAXEL_RECORD(Memory, id, layer, kind, statement, subjects, confidence, status, supersededBy, occurredAt, provenance,
             isUserEdited, createdAt, updatedAt)

}  // namespace daxel
