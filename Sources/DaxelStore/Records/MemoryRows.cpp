#include "DaxelStore/Records/MemoryRows.hpp"

#include <algorithm>
#include <map>
#include <unordered_map>
#include <unordered_set>

#include "DaxelStore/Database/RowCoding.hpp"
#include "DaxelStore/Records/EvidenceTable.hpp"

namespace daxel::MemoryRows {

namespace {

std::map<std::string, std::vector<TypedID<Node>>> loadSubjects(const std::vector<std::string>& ids, Database& db) {
    std::map<std::string, std::vector<TypedID<Node>>> out;
    for (auto slice : chunked(ids, 500))
        db.forEachRow("SELECT memory_id, node_id FROM memory_subjects\nWHERE memory_id IN (" +
                          placeholders(slice.size()) + ") ORDER BY memory_id, position",
                      argumentsOf(slice),
                      [&](const Row& row) { out[row.text(0)].push_back(TypedID<Node>(row.text(1))); });
    return out;
}

Memory decode(const Row& row) {
    Memory m;
    m.id = TypedID<Memory>(row.text("id"));
    m.layer = decodeRaw<MemoryLayer>(row.textView("layer"));
    m.kind = decodeRaw<MemoryKind>(row.textView("kind"));
    m.statement = row.text("statement");
    m.confidence = Confidence(row.real("confidence"));
    m.status = decodeRaw<MemoryStatus>(row.textView("status"));
    if (auto next = row.optionalText("superseded_by")) m.supersededBy = TypedID<Memory>(std::move(*next));
    m.occurredAt = row.optionalDate("occurred_at");
    m.isUserEdited = row.boolean("is_user_edited");
    m.provenance = JSONColumn::decode<ProvenanceHeader>(row.textView("provenance_json")).withEvidence({});
    m.createdAt = row.date("created_at");
    m.updatedAt = row.date("updated_at");
    return m;
}

StatementArguments rowArguments(const Memory& m) {
    return {m.id,          m.layer,      m.kind,         m.statement,
            m.confidence.rawValue(),     m.status,       m.supersededBy,
            m.occurredAt,  m.isUserEdited, JSONColumn::encode(ProvenanceHeader::of(m.provenance)),
            m.createdAt,   m.updatedAt};
}

void writeChildren(const Memory& m, Database& db) {
    db.execute("DELETE FROM memory_subjects WHERE memory_id = ?", {m.id});
    std::unordered_set<std::string_view> seen;
    for (size_t i = 0; i < m.subjects.size(); ++i) {
        const auto& node = m.subjects[i];
        if (!seen.insert(node.rawValue).second) continue;
        db.execute(
            "INSERT INTO memory_subjects (memory_id, node_id, position)\n"
            "SELECT ?, ?, ? WHERE EXISTS (SELECT 1 FROM nodes WHERE id = ?)",
            {m.id, node, static_cast<int64_t>(i), node});
    }
    EvidenceTable::remove(EvidenceOwner::memory, {m.id.rawValue}, db);
    EvidenceTable::insert(EvidenceOwner::memory, m.id.rawValue, m.provenance.evidence, m.updatedAt, db);
}

}  // namespace

std::string columns(std::string_view alias) { return prefixedColumns(columnList, alias); }

std::vector<Memory> fetchAll(std::string_view sql, const StatementArguments& arguments, Database& db) {
    std::vector<Memory> memories = db.fetchAll(sql, arguments, decode);
    std::vector<std::string> ids;
    ids.reserve(memories.size());
    for (const auto& m : memories) ids.push_back(m.id.rawValue);
    auto subjects = loadSubjects(ids, db);
    auto evidence = EvidenceTable::load(EvidenceOwner::memory, ids, db);
    for (auto& m : memories) {
        if (auto it = subjects.find(m.id.rawValue); it != subjects.end()) m.subjects = it->second;
        if (auto it = evidence.find(m.id.rawValue); it != evidence.end()) m.provenance.evidence = it->second;
    }
    return memories;
}

std::vector<Memory> fetch(const std::vector<std::string>& ids, Database& db) {
    std::unordered_map<std::string, Memory> found;
    for (auto slice : chunked(ids, 500))
        for (auto& m : fetchAll("SELECT " + std::string(columnList) + " FROM memories WHERE id IN (" +
                                    placeholders(slice.size()) + ")",
                                argumentsOf(slice), db)) {
            std::string key = m.id.rawValue;
            found.insert_or_assign(std::move(key), std::move(m));
        }
    std::vector<Memory> out;
    std::unordered_set<std::string_view> seen;
    for (const auto& id : ids) {
        if (!seen.insert(id).second) continue;
        if (auto it = found.find(id); it != found.end()) out.push_back(it->second);
    }
    return out;
}

std::optional<Memory> fetchOne(const std::string& id, Database& db) {
    auto found = fetch({id}, db);
    if (found.empty()) return std::nullopt;
    return std::move(found.front());
}

void insert(const Memory& m, Database& db) {
    db.execute(
        "INSERT INTO memories (id, layer, kind, statement, confidence, status, superseded_by, occurred_at,\n"
        "                      is_user_edited, provenance_json, created_at, updated_at)\n"
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        rowArguments(m));
    writeChildren(m, db);
}

void update(const Memory& m, Database& db) {
    StatementArguments args = rowArguments(m);
    std::rotate(args.begin(), args.begin() + 1, args.end());  // the id goes last
    db.execute(
        "UPDATE memories SET layer = ?, kind = ?, statement = ?, confidence = ?, status = ?, superseded_by = ?,\n"
        "       occurred_at = ?, is_user_edited = ?, provenance_json = ?, created_at = ?, updated_at = ?\n"
        "WHERE id = ?",
        args);
    writeChildren(m, db);
}

void recordRevision(const Memory& m, Date at, Database& db) {
    db.execute(
        "INSERT INTO memory_revisions (memory_id, statement, kind, confidence, status, superseded_by, subjects_json,\n"
        "                              is_user_edited, provenance_json, revised_at)\n"
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        {m.id, m.statement, m.kind, m.confidence.rawValue(), m.status, m.supersededBy, JSONColumn::encode(m.subjects),
         m.isUserEdited, JSONColumn::encode(ProvenanceHeader::of(m.provenance)), at});
}

void recordRevisionOfStoredRow(const std::string& id, Date at, Database& db) {
    db.execute(
        "INSERT INTO memory_revisions (memory_id, statement, kind, confidence, status, superseded_by, subjects_json,\n"
        "                              is_user_edited, provenance_json, revised_at)\n"
        "SELECT m.id, m.statement, m.kind, m.confidence, m.status, m.superseded_by,\n"
        "       (SELECT json_group_array(node_id) FROM\n"
        "          (SELECT node_id FROM memory_subjects WHERE memory_id = m.id ORDER BY position)),\n"
        "       m.is_user_edited, m.provenance_json, ?\n"
        "FROM memories m WHERE m.id = ?",
        {at, id});
}

std::vector<MemoryRevision> revisions(const std::string& id, Database& db) {
    return db.fetchAll(
        "SELECT id, statement, kind, confidence, status, superseded_by, subjects_json, is_user_edited,\n"
        "       provenance_json, revised_at\n"
        "FROM memory_revisions WHERE memory_id = ? ORDER BY id",
        {id}, [&](const Row& row) {
            MemoryRevision r;
            r.revision = row.int64("id");
            r.memoryID = TypedID<Memory>(id);
            r.statement = row.text("statement");
            r.kind = decodeRaw<MemoryKind>(row.textView("kind"));
            r.confidence = Confidence(row.real("confidence"));
            r.status = decodeRaw<MemoryStatus>(row.textView("status"));
            if (auto next = row.optionalText("superseded_by")) r.supersededBy = TypedID<Memory>(std::move(*next));
            r.subjects = JSONColumn::decode<std::vector<TypedID<Node>>>(row.textView("subjects_json"));
            r.isUserEdited = row.boolean("is_user_edited");
            r.provenance = JSONColumn::decode<ProvenanceHeader>(row.textView("provenance_json")).withEvidence({});
            r.revisedAt = row.date("revised_at");
            return r;
        });
}

}  // namespace daxel::MemoryRows
