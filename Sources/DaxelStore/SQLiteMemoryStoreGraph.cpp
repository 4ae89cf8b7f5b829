// The graph operations of the store: nodes with their names and aliases, merges, summaries,
// relations between nodes and the neighbourhood walk.

#include <algorithm>

#include "DaxelCore/Support/Text.hpp"
#include "DaxelStore/Database/RowCoding.hpp"
#include "DaxelStore/Records/EvidenceTable.hpp"
#include "DaxelStore/Records/GraphTraversal.hpp"
#include "DaxelStore/Records/NodeMerge.hpp"
#include "DaxelStore/Records/DerivedRows.hpp"
#include "DaxelStore/Records/NodeRows.hpp"
#include "DaxelStore/SQLiteMemoryStore.hpp"

namespace daxel {

namespace {

std::string embeddingTextOf(const Node& n) { return NodeRows::embeddingText(n.name, n.aliases, n.summary); }

const std::string& selectEdges() {
    static const std::string sql = "SELECT " + std::string(EdgeRows::columnList) + " FROM edges";
    return sql;
}

std::vector<std::string> sortedKindTexts(const std::set<EdgeKind>& kinds) {
    std::vector<std::string> out;
    for (const auto& k : kinds) out.push_back(k.rawValue());
    std::sort(out.begin(), out.end());
    return out;
}

void requireNodeExists(const TypedID<Node>& id, Database& db) {
    if (!SQLiteMemoryStore::nodeExists(id.rawValue, db)) throw DaxelError::notFound("node", id.rawValue);
}

}  // namespace

bool SQLiteMemoryStore::nodeExists(const std::string& id, Database& db) {
    return db.fetchInt64("SELECT EXISTS (SELECT 1 FROM nodes WHERE id = ?)", {id}).value_or(0) != 0;
}

Edge SQLiteMemoryStore::requireEdge(const std::string& id, Database& db) {
    auto edge = EdgeRows::fetchOne(id, db);
    if (!edge) throw DaxelError::storage("Edge " + id + " vanished during upsert.");
    return std::move(*edge);
}

// MARK: - Nodes

Node SQLiteMemoryStore::upsertNode(const Node& node) {
    Node incoming = node;
    incoming.name = std::string(Text::trimmingWhiteSpace(node.name));
    if (incoming.name.empty()) throw DaxelError::invalidInput("A node needs a name.");
    return writeInvalidatingVectors([&](Database& db) {
        auto stored = NodeRows::fetchOne(incoming.id.rawValue, db);
        if (stored) incoming.createdAt = stored->createdAt;
        NodeRows::write(incoming, db);
        auto written = NodeRows::fetchOne(incoming.id.rawValue, db);
        if (!written) throw DaxelError::storage("Node " + incoming.id.rawValue + " vanished during upsert.");
        if (stored && embeddingTextOf(*stored) != embeddingTextOf(*written))
            DerivedRows::deleteEmbeddings(SearchTargetKind::node, {incoming.id.rawValue}, db);
        return std::move(*written);
    });
}

std::optional<Node> SQLiteMemoryStore::node(const TypedID<Node>& id) {
    return read([&](Database& db) { return NodeRows::fetchOne(id.rawValue, db); });
}

std::vector<Node> SQLiteMemoryStore::nodes(const std::vector<TypedID<Node>>& ids) {
    std::vector<std::string> texts;
    texts.reserve(ids.size());
    for (const auto& id : ids) texts.push_back(id.rawValue);
    if (texts.empty()) return {};
    return read([&](Database& db) { return NodeRows::fetch(texts, db); });
}

std::vector<Node> SQLiteMemoryStore::findNodes(const std::string& name, const std::optional<NodeKind>& kind) {
    const std::string normalized = NameNormalizer::normalize(name);
    if (normalized.empty()) return {};
    std::string sql = "SELECT " + NodeRows::columns("n") +
                      " FROM nodes n\n"
                      "WHERE (n.normalized_name = ?\n"
                      "       OR EXISTS (SELECT 1 FROM node_aliases a WHERE a.node_id = n.id AND a.normalized_alias = ?))";
    StatementArguments args{normalized, normalized};
    if (kind) {
        sql += " AND n.kind = ?";
        args.emplace_back(*kind);
    }
    sql += " ORDER BY n.is_user_verified DESC, n.confidence DESC, n.updated_at DESC";
    return read([&](Database& db) { return NodeRows::fetchAll(sql, args, db); });
}

namespace {

/// The WHERE clause of a page of nodes and its arguments; nullopt when the query matches no node.
struct NodeFilter {
    std::string clause;
    StatementArguments arguments;
    bool byName = false;
};

std::optional<NodeFilter> nodeFilter(const NodeQuery& query) {
    NodeFilter filter;
    std::vector<std::string> conditions;
    if (query.kinds) {
        if (query.kinds->empty()) return std::nullopt;
        std::vector<std::string> kinds;
        for (NodeKind k : *query.kinds) kinds.emplace_back(enumText(k));
        std::sort(kinds.begin(), kinds.end());
        conditions.push_back("n.kind IN (" + placeholders(kinds.size()) + ")");
        for (auto& k : kinds) filter.arguments.emplace_back(std::move(k));
    }
    if (query.namePrefix) {
        const std::string prefix = NameNormalizer::normalize(*query.namePrefix);
        if (!prefix.empty()) {
            const std::string pattern = LikePattern::escape(prefix) + "%";
            conditions.push_back(
                "(n.normalized_name LIKE ? ESCAPE '\\'\n"
                " OR EXISTS (SELECT 1 FROM node_aliases a WHERE a.node_id = n.id AND a.normalized_alias LIKE ? "
                "ESCAPE '\\'))");
            filter.arguments.emplace_back(pattern);
            filter.arguments.emplace_back(pattern);
            filter.byName = true;
        }
    }
    for (size_t i = 0; i < conditions.size(); ++i) filter.clause += (i ? " AND " : "WHERE ") + conditions[i];
    filter.arguments.emplace_back(query.limit);
    filter.arguments.emplace_back(std::max<int64_t>(query.offset, 0));
    return filter;
}

}  // namespace

std::vector<Node> SQLiteMemoryStore::nodes(const NodeQuery& query) {
    if (query.limit < 1) return {};
    const auto filter = nodeFilter(query);
    if (!filter) return {};
    const std::string sql = "SELECT " + NodeRows::columns("n") + " FROM nodes n " + filter->clause + " ORDER BY " +
                            (filter->byName ? "n.normalized_name, n.id" : "n.updated_at DESC, n.id") +
                            " LIMIT ? OFFSET ?";
    return read([&](Database& db) { return NodeRows::fetchAll(sql, filter->arguments, db); });
}

int64_t SQLiteMemoryStore::countNodes(const NodeQuery& query) {
    if (query.limit < 1) return 0;
    const auto filter = nodeFilter(query);
    if (!filter) return 0;
    // The page's order does not change how many rows it holds, so none is sorted or read.
    const std::string sql = "SELECT COUNT(*) FROM (SELECT 1 FROM nodes n " + filter->clause + " LIMIT ? OFFSET ?)";
    return read([&](Database& db) { return db.fetchInt64(sql, filter->arguments).value_or(0); });
}

void SQLiteMemoryStore::deleteNode(const TypedID<Node>& id) {
    writeInvalidatingVectors([&](Database& db) {
        requireNodeExists(id, db);
        DerivedRows::deleteNodes({id.rawValue}, db);
        FTSPurge::purge({FTSPurge::Index::nodes}, db);
    });
    // The deleted names should not linger in the write-ahead log; a checkpoint that cannot run
    // now is remembered and reported, and the deletion stands.
    checkpointOrLeaveToPurge();
}

Node SQLiteMemoryStore::mergeNode(const TypedID<Node>& node, const TypedID<Node>& survivor) {
    if (node == survivor) throw DaxelError::invalidInput("Cannot merge a node into itself.");
    const Date now = clock_->now();
    return writeInvalidatingVectors(
        [&](Database& db) { return NodeMerge::merge(node.rawValue, survivor.rawValue, now, db); });
}

Node SQLiteMemoryStore::setNodeSummary(const std::string& summary, const std::vector<EvidenceRef>& evidence,
                                       const TypedID<Node>& nodeID) {
    const Date now = clock_->now();
    const std::string& id = nodeID.rawValue;
    return writeInvalidatingVectors([&](Database& db) {
        auto stored = NodeRows::fetchOne(id, db);
        if (!stored) throw DaxelError::notFound("node", id);
        const std::string before = embeddingTextOf(*stored);
        Node updated = *stored;
        updated.summary = summary;
        updated.updatedAt = std::max(stored->updatedAt, now);
        NodeRows::write(updated, db);
        EvidenceTable::remove(EvidenceOwner::summary, {id}, db);
        EvidenceTable::insert(EvidenceOwner::summary, id, evidence, now, db);
        if (embeddingTextOf(updated) != before) DerivedRows::deleteEmbeddings(SearchTargetKind::node, {id}, db);
        auto written = NodeRows::fetchOne(id, db);
        if (!written) throw DaxelError::storage("Node " + id + " vanished while saving its summary.");
        return std::move(*written);
    });
}

// MARK: - Edges

Edge SQLiteMemoryStore::upsertEdge(const Edge& edge) {
    if (edge.from == edge.to) throw DaxelError::invalidInput("An edge cannot connect a node to itself.");
    const Date now = clock_->now();
    return write([&](Database& db) {
        requireNodeExists(edge.from, db);
        requireNodeExists(edge.to, db);
        auto sameRelation = EdgeRows::fetchAll(selectEdges() + " WHERE from_node_id = ? AND to_node_id = ? AND kind = ?",
                                               {edge.from, edge.to, edge.kind.rawValue()}, db);
        if (!sameRelation.empty()) {
            // A repeated observation: folded into the stored edge, which keeps its id. An edge
            // the incoming id may name elsewhere is another relation and stays as it is.
            const Edge& stored = sameRelation.front();
            EdgeRows::update(merge(stored, edge, now), db);
            EvidenceTable::insert(EvidenceOwner::edge, stored.id.rawValue, edge.provenance.evidence, now, db);
            return requireEdge(stored.id.rawValue, db);
        }
        // A new relation: an id that already names another relation would have to be rewritten
        // or dropped, so it is refused.
        if (EdgeRows::fetchOne(edge.id.rawValue, db))
            throw DaxelError::invalidInput("Edge " + edge.id.rawValue + " already names another relation.");
        EdgeRows::insert(edge, db);
        return requireEdge(edge.id.rawValue, db);
    });
}

std::vector<Edge> SQLiteMemoryStore::edges(const TypedID<Node>& nodeID, EdgeDirection direction,
                                           const std::optional<std::set<EdgeKind>>& kinds) {
    if (kinds && kinds->empty()) return {};
    std::string sql = selectEdges() + " WHERE ";
    StatementArguments args;
    switch (direction) {
        case EdgeDirection::outgoing:
            sql += "from_node_id = ?";
            args = {nodeID};
            break;
        case EdgeDirection::incoming:
            sql += "to_node_id = ?";
            args = {nodeID};
            break;
        case EdgeDirection::both:
            sql += "(from_node_id = ? OR to_node_id = ?)";
            args = {nodeID, nodeID};
            break;
    }
    if (kinds) {
        auto texts = sortedKindTexts(*kinds);
        sql += " AND kind IN (" + placeholders(texts.size()) + ")";
        for (auto& t : texts) args.emplace_back(std::move(t));
    }
    sql += " ORDER BY confidence DESC, updated_at DESC, id";
    return read([&](Database& db) { return EdgeRows::fetchAll(sql, args, db); });
}

void SQLiteMemoryStore::deleteEdge(const TypedID<Edge>& id) {
    write([&](Database& db) {
        if (!EdgeRows::fetchOne(id.rawValue, db)) throw DaxelError::notFound("edge", id.rawValue);
        EdgeRows::remove({id.rawValue}, db);
    });
}

GraphNeighborhood SQLiteMemoryStore::neighborhood(const std::vector<TypedID<Node>>& focus, int64_t maxDepth,
                                                  int64_t maxNodes, const std::optional<std::set<EdgeKind>>& edgeKinds) {
    return read([&](Database& db) { return GraphTraversal::neighborhood(focus, maxDepth, maxNodes, edgeKinds, db); });
}

}  // namespace daxel
