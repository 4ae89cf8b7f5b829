#pragma once
// Evidence references: the links from nodes, edges, memories, style profiles and node
// summaries back to the source records that support them, all in `evidence_refs`. These
// functions run inside the caller's transaction.

#include <algorithm>
#include <cstddef>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "DaxelCore/Models/Memory/Provenance.hpp"
#include "DaxelCore/Support/Coding.hpp"
#include "DaxelStore/Database/SQLiteDatabase.hpp"

namespace daxel {

/// Consecutive slices of at most `size` elements, in order; none for an empty list, and the
/// whole list as one slice for a size of 0 or less.
template <class T>
std::vector<std::span<const T>> chunked(const std::vector<T>& items, std::ptrdiff_t size) {
    std::vector<std::span<const T>> out;
    if (items.empty()) return out;
    const size_t step = size <= 0 ? items.size() : static_cast<size_t>(size);
    for (size_t i = 0; i < items.size(); i += step)
        out.emplace_back(items.data() + i, std::min(step, items.size() - i));
    return out;
}

/// The texts of a slice as statement arguments, after `leading` values.
StatementArguments argumentsOf(std::span<const std::string> ids, StatementArguments leading = {});

/// The kind of record that owns an evidence reference.
enum class EvidenceOwner { node, edge, memory, styleProfile, summary };
DAXEL_ENUM(EvidenceOwner, (node, "node"), (edge, "edge"), (memory, "memory"), (styleProfile, "style_profile"),
           (summary, "summary"))

namespace EvidenceTable {

/// Adds one reference when its source record exists and the owner has no reference with the
/// same source and excerpt; never fails for a duplicate or a missing source. Twelve values, see
/// `insertArguments`.
inline constexpr std::string_view insertStatement =
    "INSERT OR IGNORE INTO evidence_refs (owner_type, owner_id, source_id, excerpt, utf16_offset, utf16_length, "
    "created_at)\n"
    "SELECT ?, ?, ?, ?, ?, ?, ?\n"
    "WHERE EXISTS (SELECT 1 FROM source_records WHERE id = ?)\n"
    "  AND NOT EXISTS (\n"
    "    SELECT 1 FROM evidence_refs\n"
    "    WHERE owner_type = ? AND owner_id = ? AND source_id = ? AND excerpt IS ?)";

/// The values of `insertStatement` for one reference of one owner.
StatementArguments insertArguments(EvidenceOwner owner, const std::string& ownerID, const EvidenceRef& ref,
                                   Date createdAt);
/// Runs `insertStatement` for each reference, in order.
void insert(EvidenceOwner owner, const std::string& ownerID, const std::vector<EvidenceRef>& refs, Date createdAt,
            Database& db);

/// The references of the given owners, in insertion order per owner; owners without evidence
/// have no entry.
std::map<std::string, std::vector<EvidenceRef>> load(EvidenceOwner owner, const std::vector<std::string>& ids,
                                                     Database& db);
/// Removes every reference of the given owners.
void remove(EvidenceOwner owner, const std::vector<std::string>& ids, Database& db);
/// Removes every reference whose owner no longer exists.
void deleteOrphans(Database& db);
int64_t count(EvidenceOwner owner, const std::string& id, Database& db);

}  // namespace EvidenceTable
}  // namespace daxel
