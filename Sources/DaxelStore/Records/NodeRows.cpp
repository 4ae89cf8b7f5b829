#include "DaxelStore/Records/NodeRows.hpp"

#include <algorithm>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "DaxelCore/Support/Text.hpp"
#include "DaxelStore/Database/RowCoding.hpp"
#include "DaxelStore/Records/EvidenceTable.hpp"

namespace daxel {

namespace NameNormalizer {
std::string normalize(std::string_view text) {
    std::string folded = Text::lowercased(Text::foldingDiacritics(Text::caseFolded(text)));
    std::string out;
    for (std::string_view piece : Text::splitOnWhiteSpace(folded)) {
        if (!out.empty()) out += ' ';
        out.append(piece);
    }
    return out;
}
}  // namespace NameNormalizer

namespace NodeRows {

std::string columns(std::string_view alias) { return prefixedColumns(columnList, alias); }

Node decode(const Row& row) {
    Node n;
    n.id = TypedID<Node>(row.text("id"));
    n.kind = decodeRaw<NodeKind>(row.textView("kind"));
    n.name = row.text("name");
    n.summary = row.optionalText("summary");
    n.attributes = JSONColumn::decode<std::map<std::string, std::string>>(row.textView("attributes_json"));
    n.layer = decodeRaw<MemoryLayer>(row.textView("layer"));
    n.confidence = Confidence(row.real("confidence"));
    n.isUserVerified = row.boolean("is_user_verified");
    n.provenance = JSONColumn::decode<ProvenanceHeader>(row.textView("provenance_json")).withEvidence({});
    n.createdAt = row.date("created_at");
    n.updatedAt = row.date("updated_at");
    return n;
}

std::map<std::string, std::vector<std::string>> loadAliases(const std::vector<std::string>& ids, Database& db) {
    std::map<std::string, std::vector<std::string>> out;
    for (auto slice : chunked(ids, 500))
        db.forEachRow("SELECT node_id, alias FROM node_aliases WHERE node_id IN (" + placeholders(slice.size()) +
                          ") ORDER BY rowid",
                      argumentsOf(slice), [&](const Row& row) { out[row.text(0)].push_back(row.text(1)); });
    return out;
}

std::vector<Node> hydrate(std::vector<Node> nodes, Database& db) {
    std::vector<std::string> ids;
    ids.reserve(nodes.size());
    for (const auto& n : nodes) ids.push_back(n.id.rawValue);
    auto aliases = loadAliases(ids, db);
    auto evidence = EvidenceTable::load(EvidenceOwner::node, ids, db);
    for (auto& n : nodes) {
        if (auto it = aliases.find(n.id.rawValue); it != aliases.end()) n.aliases = it->second;
        if (auto it = evidence.find(n.id.rawValue); it != evidence.end()) n.provenance.evidence = it->second;
    }
    return nodes;
}

std::vector<Node> fetchAll(std::string_view sql, const StatementArguments& arguments, Database& db) {
    return hydrate(db.fetchAll(sql, arguments, decode), db);
}

std::vector<Node> fetch(const std::vector<std::string>& ids, Database& db) {
    std::unordered_map<std::string, Node> found;
    for (auto slice : chunked(ids, 500)) {
        for (auto& n : fetchAll("SELECT " + std::string(columnList) + " FROM nodes WHERE id IN (" +
                                    placeholders(slice.size()) + ")",
                                argumentsOf(slice), db)) {
            std::string key = n.id.rawValue;
            found.insert_or_assign(std::move(key), std::move(n));
        }
    }
    std::vector<Node> out;
    std::unordered_set<std::string_view> seen;
    for (const auto& id : ids) {
        if (!seen.insert(id).second) continue;
        if (auto it = found.find(id); it != found.end()) out.push_back(it->second);
    }
    return out;
}

std::optional<Node> fetchOne(const std::string& id, Database& db) {
    auto nodes = fetch({id}, db);
    if (nodes.empty()) return std::nullopt;
    return std::move(nodes.front());
}

void write(const Node& n, Database& db) {
    db.execute(
        "INSERT INTO nodes (id, kind, name, normalized_name, summary, attributes_json, layer, confidence,\n"
        "                   is_user_verified, provenance_json, created_at, updated_at)\n"
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)\n"
        "ON CONFLICT(id) DO UPDATE SET\n"
        "  kind = excluded.kind, name = excluded.name, normalized_name = excluded.normalized_name,\n"
        "  summary = excluded.summary, attributes_json = excluded.attributes_json, layer = excluded.layer,\n"
        "  confidence = excluded.confidence, is_user_verified = excluded.is_user_verified,\n"
        "  provenance_json = excluded.provenance_json, updated_at = excluded.updated_at",
        {n.id, n.kind, n.name, NameNormalizer::normalize(n.name), n.summary, JSONColumn::encode(n.attributes), n.layer,
         n.confidence.rawValue(), n.isUserVerified, JSONColumn::encode(ProvenanceHeader::of(n.provenance)),
         n.createdAt, n.updatedAt});
    replaceAliases(n.aliases, n.id.rawValue, n.name, db);
    EvidenceTable::remove(EvidenceOwner::node, {n.id.rawValue}, db);
    EvidenceTable::insert(EvidenceOwner::node, n.id.rawValue, n.provenance.evidence, n.updatedAt, db);
    rewriteFTS(n.id.rawValue, db);
}

void replaceAliases(const std::vector<std::string>& aliases, const std::string& nodeID, const std::string& name,
                    Database& db) {
    db.execute("DELETE FROM node_aliases WHERE node_id = ?", {nodeID});
    std::set<std::string> seen{NameNormalizer::normalize(name)};
    for (const auto& alias : aliases) {
        std::string trimmed(Text::trimmingWhiteSpace(alias));
        std::string normalized = NameNormalizer::normalize(trimmed);
        if (normalized.empty() || !seen.insert(normalized).second) continue;
        db.execute("INSERT INTO node_aliases (node_id, alias, normalized_alias) VALUES (?, ?, ?)",
                   {nodeID, trimmed, normalized});
    }
}

void rewriteFTS(const std::string& nodeID, Database& db) { rewriteFTS(std::vector<std::string>{nodeID}, db); }

void rewriteFTS(const std::vector<std::string>& nodeIDs, Database& db) {
    // The node column is not indexed, so each DELETE reads the whole index table: one for
    // every 500 nodes rather than one for each.
    for (auto slice : chunked(nodeIDs, 500)) {
        const std::string list = placeholders(slice.size());
        db.execute("DELETE FROM nodes_fts WHERE node_id IN (" + list + ")", argumentsOf(slice));
        db.execute(
            "INSERT INTO nodes_fts (node_id, name, aliases, summary)\n"
            "SELECT n.id, n.name,\n"
            "       COALESCE((SELECT group_concat(alias, ' ') FROM node_aliases WHERE node_id = n.id), ''),\n"
            "       COALESCE(n.summary, '')\n"
            "FROM nodes n WHERE n.id IN (" + list + ")\nORDER BY n.id",
            argumentsOf(slice));
    }
}

std::string embeddingText(const std::string& name, const std::vector<std::string>& aliases,
                          const std::optional<std::string>& summary) {
    std::string out = name;
    if (!aliases.empty()) {
        out += " (";
        for (size_t i = 0; i < aliases.size(); ++i) out += (i ? ", " : "") + aliases[i];
        out += ")";
    }
    if (summary && !summary->empty()) out += ": " + *summary;
    return out;
}

}  // namespace NodeRows

namespace EdgeRows {

namespace {
Edge decode(const Row& row) {
    Edge e;
    e.id = TypedID<Edge>(row.text("id"));
    e.kind = EdgeKind(row.textView("kind"));
    e.from = TypedID<Node>(row.text("from_node_id"));
    e.to = TypedID<Node>(row.text("to_node_id"));
    e.layer = decodeRaw<MemoryLayer>(row.textView("layer"));
    e.confidence = Confidence(row.real("confidence"));
    e.validFrom = row.optionalDate("valid_from");
    e.validTo = row.optionalDate("valid_to");
    e.provenance = JSONColumn::decode<ProvenanceHeader>(row.textView("provenance_json")).withEvidence({});
    e.createdAt = row.date("created_at");
    e.updatedAt = row.date("updated_at");
    return e;
}
}  // namespace

std::vector<Edge> fetchAll(std::string_view sql, const StatementArguments& arguments, Database& db) {
    std::vector<Edge> edges = db.fetchAll(sql, arguments, decode);
    std::vector<std::string> ids;
    ids.reserve(edges.size());
    for (const auto& e : edges) ids.push_back(e.id.rawValue);
    auto evidence = EvidenceTable::load(EvidenceOwner::edge, ids, db);
    for (auto& e : edges)
        if (auto it = evidence.find(e.id.rawValue); it != evidence.end()) e.provenance.evidence = it->second;
    return edges;
}

std::optional<Edge> fetchOne(const std::string& id, Database& db) {
    auto edges = fetchAll("SELECT " + std::string(columnList) + " FROM edges WHERE id = ?", {id}, db);
    if (edges.empty()) return std::nullopt;
    return std::move(edges.front());
}

std::vector<std::string> ids(const std::vector<std::string>& touching, Database& db) {
    std::vector<std::string> out;
    std::unordered_set<std::string> seen;
    for (auto slice : chunked(touching, 400)) {
        StatementArguments args = argumentsOf(slice, argumentsOf(slice));
        const std::string list = placeholders(slice.size());
        db.forEachRow("SELECT id FROM edges WHERE from_node_id IN (" + list + ") OR to_node_id IN (" + list + ")",
                      args, [&](const Row& row) {
                          std::string id = row.text(0);
                          if (seen.insert(id).second) out.push_back(std::move(id));
                      });
    }
    return out;
}

void remove(const std::vector<std::string>& ids, Database& db) {
    for (auto slice : chunked(ids, 500))
        db.execute("DELETE FROM edges WHERE id IN (" + placeholders(slice.size()) + ")", argumentsOf(slice));
    EvidenceTable::remove(EvidenceOwner::edge, ids, db);
}

StatementArguments rowArguments(const Edge& e) {
    return {e.id,      e.kind.rawValue(), e.from,  e.to,
            e.layer,   e.confidence.rawValue(), e.validFrom, e.validTo,
            JSONColumn::encode(ProvenanceHeader::of(e.provenance)), e.createdAt, e.updatedAt};
}

void insert(const Edge& e, Database& db) {
    db.execute(
        "INSERT INTO edges (id, kind, from_node_id, to_node_id, layer, confidence, valid_from, valid_to,\n"
        "                   provenance_json, created_at, updated_at)\n"
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        rowArguments(e));
    EvidenceTable::remove(EvidenceOwner::edge, {e.id.rawValue}, db);
    EvidenceTable::insert(EvidenceOwner::edge, e.id.rawValue, e.provenance.evidence, e.updatedAt, db);
}

void update(const Edge& e, Database& db) {
    StatementArguments args = rowArguments(e);
    std::rotate(args.begin(), args.begin() + 1, args.end());  // the id goes last
    db.execute(
        "UPDATE edges SET kind = ?, from_node_id = ?, to_node_id = ?, layer = ?, confidence = ?, valid_from = ?,\n"
        "                 valid_to = ?, provenance_json = ?, created_at = ?, updated_at = ?\n"
        "WHERE id = ?",
        args);
}

}  // namespace EdgeRows
}  // namespace daxel
