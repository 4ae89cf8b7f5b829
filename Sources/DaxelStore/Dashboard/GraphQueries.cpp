#include "DaxelStore/Dashboard/GraphQueries.hpp"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "DaxelStore/Database/RowCoding.hpp"
#include "DaxelStore/Records/EvidenceTable.hpp"

namespace daxel::GraphQueries {

namespace {

constexpr int64_t kMostNodes = 5000;
constexpr int64_t kMostFocusDepth = 3;
constexpr int64_t kMostWalkDepth = 6;
constexpr std::ptrdiff_t kIDsPerStatement = 300;

std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i) out += (i ? std::string(separator) : "") + parts[i];
    return out;
}

void append(StatementArguments& to, const std::vector<std::string>& texts) { to.insert(to.end(), texts.begin(), texts.end()); }

/// " AND e.kind IN (?,…)", an always-false condition for an empty list, nothing without one.
std::string edgeKindCondition(const std::optional<std::vector<std::string>>& kinds) {
    if (!kinds) return "";
    if (kinds->empty()) return " AND 0";
    return " AND e.kind IN (" + placeholders(kinds->size()) + ")";
}

std::optional<GraphNodeSummary> summary(const Row& row) {
    auto kind = parseEnum<NodeKind>(row.textView("kind"));
    if (!kind) return std::nullopt;
    return GraphNodeSummary{TypedID<Node>(row.text("id")), *kind,
                            row.text("name"),               row.real("confidence"),
                            row.int64("degree"),            row.int64("memory_count"),
                            row.date("updated_at"),         row.boolean("is_user_verified")};
}

void collect(std::vector<GraphNodeSummary>& into, const std::string& sql, const StatementArguments& args,
             Database& db) {
    db.forEachRow(sql, args, [&](const Row& row) {
        if (auto s = summary(row)) into.push_back(std::move(*s));
    });
}

}  // namespace

NodeFilter NodeFilter::of(const GraphQuery& query) {
    NodeFilter f;
    if (query.kinds) {
        f.kinds.emplace();
        for (NodeKind k : *query.kinds) f.kinds->emplace_back(enumText(k));
        std::sort(f.kinds->begin(), f.kinds->end());
    }
    f.window = query.updatedWithin;
    f.minimumConfidence = std::isfinite(query.minimumConfidence) ? query.minimumConfidence : 0;
    return f;
}

bool NodeFilter::isEmpty() const { return !kinds && !window && minimumConfidence <= 0; }

std::pair<std::vector<std::string>, StatementArguments> NodeFilter::clauses(const std::string& alias) const {
    std::vector<std::string> conditions;
    StatementArguments args;
    if (kinds) {
        conditions.push_back(alias + ".kind IN (" + placeholders(kinds->size()) + ")");
        append(args, *kinds);
    }
    if (window) {
        conditions.push_back(alias + ".updated_at BETWEEN ? AND ?");
        args.insert(args.end(), {window->start, window->end()});
    }
    if (minimumConfidence > 0) {
        conditions.push_back(alias + ".confidence >= ?");
        args.emplace_back(minimumConfidence);
    }
    return {conditions, args};
}

std::optional<std::vector<std::string>> edgeKindList(const GraphQuery& query) {
    if (!query.edgeKinds) return std::nullopt;
    std::vector<std::string> out;
    for (const auto& k : *query.edgeKinds) out.push_back(k.rawValue());
    std::sort(out.begin(), out.end());
    return out;
}

std::pair<std::string, StatementArguments> summaryColumns(const std::optional<std::vector<std::string>>& edgeKinds) {
    const std::string kind = edgeKindCondition(edgeKinds);
    std::string columns =
        "n.id, n.kind, n.name, n.confidence, n.updated_at, n.is_user_verified,\n"
        "  (SELECT COUNT(*) FROM edges e WHERE e.from_node_id = n.id" + kind +
        ") + (SELECT COUNT(*) FROM edges e WHERE e.to_node_id = n.id" + kind + ") AS degree,\n"
        // CROSS JOIN keeps the node's subject rows as the outer loop: the planner would
        // otherwise walk every active memory for every node.
        "  (SELECT COUNT(*) FROM memory_subjects s CROSS JOIN memories m ON m.id = s.memory_id\n"
        "   WHERE s.node_id = n.id AND m.status = 'active') AS memory_count";
    StatementArguments args;
    if (edgeKinds && !edgeKinds->empty()) {
        append(args, *edgeKinds);
        append(args, *edgeKinds);
    }
    return {columns, args};
}

std::vector<GraphNodeSummary> summaries(const std::vector<std::string>& ids, const NodeFilter& filter,
                                        const std::string& keep,
                                        const std::optional<std::vector<std::string>>& edgeKinds, Database& db) {
    const auto [columns, columnArgs] = summaryColumns(edgeKinds);
    const auto [conditions, conditionArgs] = filter.clauses("n");
    std::vector<GraphNodeSummary> out;
    for (auto slice : chunked(ids, kIDsPerStatement)) {
        std::string sql = "SELECT " + columns + "\nFROM nodes n WHERE n.id IN (" + placeholders(slice.size()) + ")";
        StatementArguments args = argumentsOf(slice, columnArgs);
        if (!conditions.empty()) {
            sql += " AND (n.id = ? OR (" + joined(conditions, " AND ") + "))";
            args.emplace_back(keep);
            args.insert(args.end(), conditionArgs.begin(), conditionArgs.end());
        }
        collect(out, sql, args, db);
    }
    return out;
}

std::vector<GraphNodeSummary> mostConnected(int64_t limit, const NodeFilter& filter,
                                            const std::optional<std::vector<std::string>>& edgeKinds, Database& db) {
    auto [columns, args] = summaryColumns(edgeKinds);
    const auto [conditions, conditionArgs] = filter.clauses("n");
    std::string sql = "SELECT " + columns + "\nFROM nodes n";
    if (!conditions.empty()) sql += " WHERE " + joined(conditions, " AND ");
    sql += "\nORDER BY degree DESC, n.is_user_verified DESC, n.updated_at DESC, n.id ASC LIMIT ?";
    args.insert(args.end(), conditionArgs.begin(), conditionArgs.end());
    args.emplace_back(limit);
    std::vector<GraphNodeSummary> out;
    collect(out, sql, args, db);
    return out;
}

bool rank(const GraphNodeSummary& a, const GraphNodeSummary& b) {
    if (a.degree != b.degree) return a.degree > b.degree;
    if (a.isUserVerified != b.isUserVerified) return a.isUserVerified;
    if (a.updatedAt != b.updatedAt) return a.updatedAt > b.updatedAt;
    return a.id < b.id;
}

std::vector<GraphEdgeSummary> edgesAmong(const std::set<std::string>& ids,
                                         const std::optional<std::vector<std::string>>& kinds, Database& db) {
    std::vector<GraphEdgeSummary> out;
    if (ids.size() < 2 || (kinds && kinds->empty())) return out;
    const std::vector<std::string> sorted(ids.begin(), ids.end());
    for (auto slice : chunked(sorted, kIDsPerStatement)) {
        std::string sql = "SELECT e.id, e.kind, e.from_node_id, e.to_node_id, e.confidence FROM edges e\nWHERE "
                          "e.from_node_id IN (" + placeholders(slice.size()) + ")" + edgeKindCondition(kinds) +
                          "\nORDER BY e.confidence DESC, e.id ASC";
        StatementArguments args = argumentsOf(slice);
        if (kinds) append(args, *kinds);
        db.forEachRow(sql, args, [&](const Row& row) {
            std::string to = row.text("to_node_id");
            if (!ids.contains(to)) return;
            out.push_back(GraphEdgeSummary{TypedID<Edge>(row.text("id")), EdgeKind(row.textView("kind")),
                                           TypedID<Node>(row.text("from_node_id")), TypedID<Node>(std::move(to)),
                                           row.real("confidence")});
        });
    }
    return out;
}

Walk neighborhood(const std::vector<std::string>& seeds, int64_t maxDepth, int64_t maxNodes,
                  const std::optional<std::vector<std::string>>& edgeKinds, Database& db) {
    const int64_t depth = std::clamp<int64_t>(maxDepth, 0, kMostWalkDepth);
    const auto budget = static_cast<size_t>(std::clamp<int64_t>(maxNodes, 0, kMostNodes));
    Walk walk;
    std::vector<std::string> level;
    for (const auto& seed : seeds) {
        if (walk.depthByNode.contains(seed) || !db.fetchInt64("SELECT 1 FROM nodes WHERE id = ?", {seed})) continue;
        if (walk.nodes.size() >= budget) {
            walk.truncated = true;
            break;
        }
        walk.depthByNode.emplace(seed, 0);
        walk.nodes.push_back(seed);
        level.push_back(seed);
    }
    if (edgeKinds && edgeKinds->empty()) return walk;

    for (int64_t d = 1; d <= depth && !level.empty() && !walk.truncated; ++d) {
        // Each unseen neighbour once, by its strongest edge to this level.
        struct Candidate {
            double confidence;
            std::string updatedAt;
            std::string id;
        };
        std::unordered_map<std::string, Candidate> best;
        for (auto slice : chunked(level, kIDsPerStatement / 2)) {
            std::string sql = "SELECT e.from_node_id, e.to_node_id, e.confidence, e.updated_at FROM edges e\n"
                              "WHERE (e.from_node_id IN (" + placeholders(slice.size()) + ") OR e.to_node_id IN (" +
                              placeholders(slice.size()) + "))" + edgeKindCondition(edgeKinds);
            StatementArguments args = argumentsOf(slice, argumentsOf(slice));
            if (edgeKinds) append(args, *edgeKinds);
            const std::set<std::string> inSlice(slice.begin(), slice.end());
            db.forEachRow(sql, args, [&](const Row& row) {
                std::string from = row.text(0), to = row.text(1);
                for (const std::string* other : {&to, &from}) {
                    const std::string& here = other == &to ? from : to;
                    if (!inSlice.contains(here) || walk.depthByNode.contains(*other)) continue;
                    Candidate c{row.real(2), row.text(3), *other};
                    auto [it, added] = best.try_emplace(*other, c);
                    if (!added && (c.confidence > it->second.confidence ||
                                   (c.confidence == it->second.confidence && c.updatedAt > it->second.updatedAt)))
                        it->second = c;
                }
            });
        }
        std::vector<Candidate> next;
        for (auto& [id, c] : best) next.push_back(std::move(c));
        std::sort(next.begin(), next.end(), [](const Candidate& a, const Candidate& b) {
            if (a.confidence != b.confidence) return a.confidence > b.confidence;
            if (a.updatedAt != b.updatedAt) return a.updatedAt > b.updatedAt;
            return a.id < b.id;
        });
        level.clear();
        for (auto& c : next) {
            if (walk.nodes.size() >= budget) {
                walk.truncated = true;
                break;
            }
            walk.depthByNode.emplace(c.id, d);
            walk.nodes.push_back(c.id);
            level.push_back(std::move(c.id));
        }
    }
    return walk;
}

GraphSnapshot snapshot(const GraphQuery& query, Database& db) {
    GraphSnapshot out;
    if (query.kinds && query.kinds->empty()) return out;
    if (query.maxNodes < 1) {
        out.truncated = true;
        return out;
    }
    const int64_t limit = std::min(query.maxNodes, kMostNodes);
    const auto edgeKinds = edgeKindList(query);
    const NodeFilter filter = NodeFilter::of(query);

    std::vector<GraphNodeSummary> kept;
    if (query.focus) {
        const int64_t depth = std::clamp<int64_t>(query.depth, 0, kMostFocusDepth);
        const int64_t budget = filter.isEmpty() ? limit : std::min(3 * limit, kMostNodes);
        const std::string& focus = query.focus->rawValue;
        const Walk walk = neighborhood({focus}, depth, budget, edgeKinds, db);
        if (!walk.depthByNode.contains(focus)) return out;
        kept = summaries(walk.nodes, filter, focus, edgeKinds, db);
        const auto depthOf = [&](const GraphNodeSummary& s) {
            auto it = walk.depthByNode.find(s.id.rawValue);
            return it == walk.depthByNode.end() ? INT64_MAX : it->second;
        };
        std::sort(kept.begin(), kept.end(), [&](const GraphNodeSummary& a, const GraphNodeSummary& b) {
            const int64_t da = depthOf(a), dbDepth = depthOf(b);
            if (da != dbDepth) return da < dbDepth;
            return rank(a, b);
        });
        out.truncated = walk.truncated || static_cast<int64_t>(kept.size()) > limit;
        if (static_cast<int64_t>(kept.size()) > limit) kept.resize(static_cast<size_t>(limit));
        for (const auto& s : kept) out.depthByNode.emplace(s.id, depthOf(s));
    } else {
        kept = mostConnected(limit + 1, filter, edgeKinds, db);
        out.truncated = static_cast<int64_t>(kept.size()) > limit;
        if (out.truncated) kept.resize(static_cast<size_t>(limit));
    }
    std::set<std::string> ids;
    for (const auto& s : kept) ids.insert(s.id.rawValue);
    out.edges = edgesAmong(ids, edgeKinds, db);
    out.nodes = std::move(kept);
    return out;
}

}  // namespace daxel::GraphQueries
