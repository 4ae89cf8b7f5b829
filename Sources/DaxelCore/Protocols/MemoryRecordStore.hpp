#pragma once
// Memory statements: facts, events, decisions and commitments with their status and successor.

#include <optional>
#include <vector>

#include "DaxelCore/Models/Memory/Memory.hpp"
#include "DaxelCore/Models/Memory/MemoryQueries.hpp"
#include "DaxelCore/Support/TypedID.hpp"

namespace daxel {

/// Every operation may be called from any thread, several at once; failures are thrown as
/// DaxelError.
class MemoryRecordStore {
public:
    virtual ~MemoryRecordStore() = default;

    /// The memory as stored.
    virtual Memory insertMemory(const Memory& memory) = 0;
    /// The memory as stored.
    virtual Memory updateMemory(const Memory& memory) = 0;
    virtual std::optional<Memory> memory(const TypedID<Memory>& id) = 0;
    /// The memories found among `ids`.
    virtual std::vector<Memory> memories(const std::vector<TypedID<Memory>>& ids) = 0;
    virtual std::vector<Memory> memories(const MemoryQuery& query) = 0;
    /// Stores `replacement` and marks the memory `old` superseded by it; returns the replacement
    /// as stored.
    virtual Memory supersede(const TypedID<Memory>& old, const Memory& replacement) = 0;
    virtual void deleteMemory(const TypedID<Memory>& id) = 0;
    /// Removes what extraction derived and puts every evidence record back into the pending
    /// state with no attempts, so that everything is derived again.
    virtual void resetDerivedKnowledge() = 0;
};

}  // namespace daxel
