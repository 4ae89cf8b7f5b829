#pragma once
// Folding one graph node into another that names the same entity: everything that pointed at
// the node that goes points at the survivor afterwards, the survivor absorbs its names,
// attributes, summary, evidence and flags, and the node that goes disappears. Runs inside the
// caller's write transaction.

#include <string>
#include <string_view>

#include "DaxelCore/Models/Memory/Node.hpp"
#include "DaxelCore/Support/Date.hpp"
#include "DaxelStore/Database/SQLiteDatabase.hpp"

namespace daxel::NodeMerge {

/// Copies every evidence reference of one owner to another that does not have the same source
/// and excerpt yet, oldest first; four values: new owner, owner type, old owner, new owner.
inline constexpr std::string_view copyEvidenceStatement =
    "INSERT OR IGNORE INTO evidence_refs (owner_type, owner_id, source_id, excerpt, utf16_offset, utf16_length, "
    "created_at)\n"
    "SELECT e.owner_type, ?, e.source_id, e.excerpt, e.utf16_offset, e.utf16_length, e.created_at\n"
    "FROM evidence_refs e\n"
    "WHERE e.owner_type = ? AND e.owner_id = ?\n"
    "  AND NOT EXISTS (\n"
    "    SELECT 1 FROM evidence_refs t\n"
    "    WHERE t.owner_type = e.owner_type AND t.owner_id = ? AND t.source_id = e.source_id AND t.excerpt IS "
    "e.excerpt)\n"
    "ORDER BY e.id";

/// Merges `sourceID` into `survivorID` at `at` and returns the survivor as stored. A missing
/// node fails with DaxelError.notFound of kind "node" before anything is written.
Node merge(const std::string& sourceID, const std::string& survivorID, Date at, Database& db);

/// Moves every edge of `source` onto the survivor: an edge that would join the survivor to
/// itself is deleted, one whose new ends and kind are already taken is folded into that edge.
void repointEdges(const Node& source, const std::string& survivorID, Date at, Database& db);

}  // namespace daxel::NodeMerge
