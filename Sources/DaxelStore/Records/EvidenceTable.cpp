#include "DaxelStore/Records/EvidenceTable.hpp"

#include <set>

#include "DaxelStore/Database/RowCoding.hpp"

namespace daxel {

StatementArguments argumentsOf(std::span<const std::string> ids, StatementArguments leading) {
    leading.reserve(leading.size() + ids.size());
    for (const auto& id : ids) leading.emplace_back(id);
    return leading;
}

namespace EvidenceTable {

namespace {
std::string_view ownerTable(EvidenceOwner owner) {
    switch (owner) {
        case EvidenceOwner::node:
        case EvidenceOwner::summary: return "nodes";
        case EvidenceOwner::edge: return "edges";
        case EvidenceOwner::memory: return "memories";
        case EvidenceOwner::styleProfile: return "style_profiles";
    }
    return "nodes";
}
}  // namespace

StatementArguments insertArguments(EvidenceOwner owner, const std::string& ownerID, const EvidenceRef& ref,
                                   Date createdAt) {
    return {owner, ownerID, ref.sourceRecordID, ref.excerpt, ref.utf16Offset, ref.utf16Length, createdAt,
            ref.sourceRecordID, owner, ownerID, ref.sourceRecordID, ref.excerpt};
}

void insert(EvidenceOwner owner, const std::string& ownerID, const std::vector<EvidenceRef>& refs, Date createdAt,
            Database& db) {
    for (const auto& ref : refs) db.execute(insertStatement, insertArguments(owner, ownerID, ref, createdAt));
}

std::map<std::string, std::vector<EvidenceRef>> load(EvidenceOwner owner, const std::vector<std::string>& ids,
                                                     Database& db) {
    std::vector<std::string> unique;
    std::set<std::string_view> seen;
    for (const auto& id : ids)
        if (seen.insert(id).second) unique.push_back(id);
    std::map<std::string, std::vector<EvidenceRef>> out;
    for (auto slice : chunked(unique, 500)) {
        db.forEachRow(
            "SELECT owner_id, source_id, excerpt, utf16_offset, utf16_length FROM evidence_refs\n"
            "WHERE owner_type = ? AND owner_id IN (" + placeholders(slice.size()) + ")\nORDER BY id",
            argumentsOf(slice, {owner}), [&](const Row& row) {
                out[row.text(0)].push_back(EvidenceRef{TypedID<SourceRecord>(row.text(1)), row.optionalText(2),
                                                       row.optionalInt64(3), row.optionalInt64(4)});
            });
    }
    return out;
}

void remove(EvidenceOwner owner, const std::vector<std::string>& ids, Database& db) {
    for (auto slice : chunked(ids, 500))
        db.execute("DELETE FROM evidence_refs WHERE owner_type = ? AND owner_id IN (" + placeholders(slice.size()) + ")",
                   argumentsOf(slice, {owner}));
}

void deleteOrphans(Database& db) {
    for (EvidenceOwner owner : allCases<EvidenceOwner>())
        db.execute("DELETE FROM evidence_refs\nWHERE owner_type = ? AND NOT EXISTS (SELECT 1 FROM " +
                       std::string(ownerTable(owner)) + " o WHERE o.id = evidence_refs.owner_id)",
                   {owner});
}

int64_t count(EvidenceOwner owner, const std::string& id, Database& db) {
    return db.fetchInt64("SELECT COUNT(*) FROM evidence_refs WHERE owner_type = ? AND owner_id = ?", {owner, id})
        .value_or(0);
}

}  // namespace EvidenceTable
}  // namespace daxel
