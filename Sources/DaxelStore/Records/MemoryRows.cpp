#include "DaxelStore/Records/MemoryRows.hpp"

#include <map>

#include "DaxelStore/Database/RowCoding.hpp"
#include "DaxelStore/Records/EvidenceTable.hpp"

namespace daxel::MemoryRows {

Memory decode(const Row& row) {
    Memory m;
    m.id = TypedID<Memory>(row.text("id"));
    m.layer = decodeRaw<MemoryLayer>(row.textView("layer"));
    m.kind = decodeRaw<MemoryKind>(row.textView("kind"));
    m.statement = row.text("statement");
    m.confidence = Confidence(row.real("confidence"));
    m.status = decodeRaw<MemoryStatus>(row.textView("status"));
    if (auto successor = row.optionalText("superseded_by")) m.supersededBy = TypedID<Memory>(*successor);
    m.occurredAt = row.optionalDate("occurred_at");
    m.isUserEdited = row.boolean("is_user_edited");
    m.provenance = JSONColumn::decode<ProvenanceHeader>(row.textView("provenance_json")).withEvidence({});
    m.createdAt = row.date("created_at");
    m.updatedAt = row.date("updated_at");
    return m;
}

std::vector<Memory> fetchAll(std::string_view sql, const StatementArguments& arguments, Database& db) {
    auto memories = db.fetchAll(sql, arguments, decode);
    std::vector<std::string> ids;
    ids.reserve(memories.size());
    for (const auto& m : memories) ids.push_back(m.id.rawValue);
    std::map<std::string, std::vector<TypedID<Node>>> subjects;
    for (auto slice : chunked(ids, 500))
        db.forEachRow("SELECT memory_id, node_id FROM memory_subjects WHERE memory_id IN (" +
                          placeholders(slice.size()) + ") ORDER BY memory_id, position, rowid",
                      argumentsOf(slice), [&](const Row& row) { subjects[row.text(0)].emplace_back(row.text(1)); });
    auto evidence = EvidenceTable::load(EvidenceOwner::memory, ids, db);
    for (auto& m : memories) {
        if (auto it = subjects.find(m.id.rawValue); it != subjects.end()) m.subjects = it->second;
        if (auto it = evidence.find(m.id.rawValue); it != evidence.end()) m.provenance.evidence = it->second;
    }
    return memories;
}

}  // namespace daxel::MemoryRows
