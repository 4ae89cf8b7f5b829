#pragma once
// Whether a new decision or preference contradicts a stored one about the same subject: the
// stored memory it overlaps most in words, strongly, or less strongly when the new statement
// says that something changed ("instead", "no longer", "switched to" ...).

#include <optional>
#include <set>
#include <string_view>
#include <vector>

#include "DaxelCore/Models/Memory/Memory.hpp"

namespace daxel {

struct SupersessionDetector {
    /// Word overlap at which a stored memory conflicts without any further sign.
    double strongOverlap = 0.6;
    /// Word overlap that suffices when the new statement carries a change cue.
    double cuedOverlap = 0.25;

    /// Decisions and preferences; no other kind supersedes or is superseded here.
    static const std::set<MemoryKind>& supersedableKinds();

    struct Conflict {
        Memory memory;
        double overlap = 0;
        bool operator==(const Conflict&) const = default;
    };

    /// The stored active memory of the same kind and a shared subject that the new memory
    /// contradicts most (the first of equal ones), or none. Restatements are never chosen.
    std::optional<Conflict> conflictingMemory(const Memory& memory, const std::vector<Memory>& candidates) const;

    /// True when the statement holds one of the change cues as whole words.
    static bool hasChangeCue(std::string_view statement);
};

}  // namespace daxel
