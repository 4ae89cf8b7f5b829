#include "DaxelStore/Records/NodeMerge.hpp"

#include <algorithm>
#include <map>

#include "DaxelCore/Support/DaxelError.hpp"
#include "DaxelStore/Records/EvidenceTable.hpp"
#include "DaxelStore/Records/DerivedRows.hpp"
#include "DaxelStore/Records/NodeRows.hpp"
#include "DaxelStore/SQLiteMemoryStore.hpp"

namespace daxel::NodeMerge {

namespace {

void copyEvidence(EvidenceOwner owner, const std::string& from, const std::string& to, Database& db) {
    db.execute(copyEvidenceStatement, {to, owner, from, to});
}

Node requireNode(const std::string& id, Database& db) {
    auto node = NodeRows::fetchOne(id, db);
    if (!node) throw DaxelError::notFound("node", id);
    return std::move(*node);
}

const std::string& edgesOfTriple() {
    static const std::string sql = "SELECT " + std::string(EdgeRows::columnList) +
                                   " FROM edges WHERE from_node_id = ? AND to_node_id = ? AND kind = ?";
    return sql;
}

}  // namespace

void repointEdges(const Node& source, const std::string& survivorID, Date at, Database& db) {
    const std::string& s = source.id.rawValue;
    const auto touching = EdgeRows::fetchAll(
        "SELECT " + std::string(EdgeRows::columnList) + " FROM edges WHERE from_node_id = ? OR to_node_id = ?", {s, s},
        db);
    for (const Edge& edge : touching) {
        Edge moved = edge;
        if (moved.from.rawValue == s) moved.from = TypedID<Node>(survivorID);
        if (moved.to.rawValue == s) moved.to = TypedID<Node>(survivorID);
        if (moved.from == moved.to) {
            EdgeRows::remove({edge.id.rawValue}, db);
            continue;
        }
        auto existing = EdgeRows::fetchAll(edgesOfTriple(), {moved.from, moved.to, moved.kind.rawValue()}, db);
        if (existing.empty()) {
            EdgeRows::update(moved, db);
            continue;
        }
        const Edge& target = existing.front();
        EdgeRows::update(SQLiteMemoryStore::merge(target, moved, at), db);
        copyEvidence(EvidenceOwner::edge, edge.id.rawValue, target.id.rawValue, db);
        EdgeRows::remove({edge.id.rawValue}, db);
    }
}

Node merge(const std::string& sourceID, const std::string& survivorID, Date at, Database& db) {
    const Node source = requireNode(sourceID, db);
    Node survivor = requireNode(survivorID, db);

    repointEdges(source, survivorID, at, db);
    db.execute(
        "INSERT OR IGNORE INTO memory_subjects (memory_id, node_id, position)\n"
        "SELECT memory_id, ?, position FROM memory_subjects WHERE node_id = ?",
        {survivorID, sourceID});
    copyEvidence(EvidenceOwner::node, sourceID, survivorID, db);
    EvidenceTable::remove(EvidenceOwner::node, {sourceID}, db);
    if (!survivor.summary) {
        copyEvidence(EvidenceOwner::summary, sourceID, survivorID, db);
        EvidenceTable::remove(EvidenceOwner::summary, {sourceID}, db);
    }

    // The write drops blank and repeated aliases and those equal to the survivor's name.
    survivor.aliases.push_back(source.name);
    survivor.aliases.insert(survivor.aliases.end(), source.aliases.begin(), source.aliases.end());
    std::map<std::string, std::string> attributes = source.attributes;
    for (const auto& [key, value] : survivor.attributes) attributes.insert_or_assign(key, value);
    survivor.attributes = std::move(attributes);
    if (!survivor.summary) survivor.summary = source.summary;
    survivor.confidence = std::max(survivor.confidence, source.confidence);
    survivor.isUserVerified = survivor.isUserVerified || source.isUserVerified;
    if (source.layer == MemoryLayer::extracted) survivor.layer = MemoryLayer::extracted;
    survivor.createdAt = std::min(survivor.createdAt, source.createdAt);
    survivor.updatedAt = std::max(survivor.updatedAt, at);

    DerivedRows::deleteNodes({sourceID}, db);
    auto evidence = EvidenceTable::load(EvidenceOwner::node, {survivorID}, db);
    auto found = evidence.find(survivorID);
    survivor.provenance.evidence = found == evidence.end() ? std::vector<EvidenceRef>{} : std::move(found->second);
    NodeRows::write(survivor, db);
    // The row keeps the creation time of its first write; the survivor takes the earlier one.
    db.execute("UPDATE nodes SET created_at = ? WHERE id = ?", {survivor.createdAt, survivorID});
    DerivedRows::deleteEmbeddings(SearchTargetKind::node, {survivorID}, db);

    auto stored = NodeRows::fetchOne(survivorID, db);
    if (!stored) throw DaxelError::storage("Node " + survivorID + " vanished during merge.");
    return std::move(*stored);
}

}  // namespace daxel::NodeMerge
