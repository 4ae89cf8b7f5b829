#include "DaxelStore/Dashboard/DashboardQueries.hpp"

#include <algorithm>

#include "DaxelStore/Database/RowCoding.hpp"
#include "DaxelStore/Records/MemoryRows.hpp"
#include "DaxelStore/Records/NodeRows.hpp"
#include "DaxelStore/Records/OperationLogs.hpp"

namespace daxel {

namespace DashboardQueries {

namespace {

/// Outcomes that are model calls; declined and blocked sends never left the machine.
constexpr std::string_view kCountedOutcomes = "'sent', 'failed', 'pending'";

const std::string& memorySelect() {
    static const std::string sql = "SELECT " + std::string(MemoryRows::columnList) + " FROM memories";
    return sql;
}

int64_t single(Database& db, const std::string& sql, const StatementArguments& args = {}) {
    return db.fetchInt64(sql, args).value_or(0);
}

}  // namespace

template <class E>
std::map<E, int64_t> counts(const std::string& sql, Database& db) {
    std::map<E, int64_t> out;
    db.forEachRow(sql, {}, [&](const Row& row) { out[decodeRaw<E>(row.textView("kind"))] = row.int64("n"); });
    return out;
}
template std::map<MemoryKind, int64_t> counts<MemoryKind>(const std::string&, Database&);
template std::map<NodeKind, int64_t> counts<NodeKind>(const std::string&, Database&);

StoreStatistics statistics(Database& db) {
    StoreStatistics s;
    s.databaseBytes = single(db, "PRAGMA page_count") * single(db, "PRAGMA page_size");
    s.sourceCount = single(db, "SELECT COUNT(*) FROM source_records");
    s.pendingExtractionCount = single(db, "SELECT COUNT(*) FROM source_records WHERE extraction_state = 'pending'");
    s.nodeCount = single(db, "SELECT COUNT(*) FROM nodes");
    s.edgeCount = single(db, "SELECT COUNT(*) FROM edges");
    s.memoryCount = single(db, "SELECT COUNT(*) FROM memories");
    s.embeddingCount = single(db, "SELECT COUNT(*) FROM embeddings WHERE dimensions > 0");
    s.oldestSourceAt = db.fetchOne("SELECT MIN(captured_at) AS oldest FROM source_records", {},
                                   [](const Row& row) { return row.optionalDate("oldest"); })
                           .value_or(std::nullopt);
    return s;
}

std::vector<TimelineCapture> captureRows(const DateInterval& interval, Database& db) {
    return db.fetchAll(
        "SELECT captured_at, app_bundle_id, app_name FROM source_records\n"
        "WHERE captured_at >= ? AND captured_at < ? ORDER BY captured_at",
        {interval.start, interval.end()}, [](const Row& row) {
            return TimelineCapture{row.date("captured_at"),
                                   AppIdentity{row.optionalText("app_bundle_id"), row.text("app_name"), std::nullopt}};
        });
}

std::vector<CommitmentItem> openCommitments(int64_t limit, Database& db) {
    std::vector<CommitmentItem> out;
    for (auto& memory : MemoryRows::fetchAll(memorySelect() +
                                                 " WHERE status = 'active' AND kind = 'commitment'\n"
                                                 "ORDER BY occurred_at IS NULL, occurred_at, updated_at DESC, seq DESC "
                                                 "LIMIT ?",
                                             {limit}, db)) {
        auto due = memory.occurredAt;
        out.push_back(CommitmentItem{std::move(memory), due});
    }
    return out;
}

std::vector<EntityActivity> topEntities(NodeKind kind, const DateInterval& interval, int64_t limit, Database& db) {
    struct Mentioned {
        std::string nodeID;
        int64_t mentions;
        std::optional<Date> lastSeen;
    };
    const auto rows = db.fetchAll(
        "SELECT s.node_id AS node_id, COUNT(*) AS mentions, MAX(m.updated_at) AS last_seen\n"
        "FROM memory_subjects s JOIN memories m ON m.id = s.memory_id JOIN nodes n ON n.id = s.node_id\n"
        "WHERE n.kind = ? AND m.status = 'active' AND m.updated_at BETWEEN ? AND ?\n"
        "GROUP BY s.node_id\n"
        "ORDER BY mentions DESC, last_seen DESC, MIN(n.normalized_name) ASC LIMIT ?",
        {kind, interval.start, interval.end(), limit}, [](const Row& row) {
            return Mentioned{row.text("node_id"), row.int64("mentions"), row.optionalDate("last_seen")};
        });
    std::vector<std::string> ids;
    for (const auto& r : rows) ids.push_back(r.nodeID);
    std::map<std::string, Node> nodes;
    for (auto& node : NodeRows::fetch(ids, db)) {
        std::string id = node.id.rawValue;
        nodes.emplace(std::move(id), std::move(node));
    }
    std::vector<EntityActivity> out;
    for (const auto& r : rows)
        if (auto it = nodes.find(r.nodeID); it != nodes.end())
            out.push_back(EntityActivity{it->second, r.mentions, r.lastSeen});
    return out;
}

PipelineHealth pipeline(const DateInterval& week, Database& db) {
    PipelineHealth p;
    p.pendingExtraction = single(db, "SELECT COUNT(*) FROM source_records WHERE extraction_state = 'pending'");
    p.lastRun = db.fetchOne("SELECT " + std::string(ExtractionRunRows::columnList) +
                                "\nFROM extraction_runs ORDER BY started_at DESC, id LIMIT 1",
                            {}, ExtractionRunRows::decode);
    const StatementArguments inWeek{week.start, week.end()};
    p.failedRunsThisWeek = single(
        db, "SELECT COUNT(*) FROM extraction_runs WHERE status = 'failed' AND started_at BETWEEN ? AND ?", inWeek);
    p.lastError = db.fetchText(
        "SELECT error FROM extraction_runs WHERE status = 'failed' AND started_at BETWEEN ? AND ? AND error IS NOT NULL\n"
        "ORDER BY started_at DESC LIMIT 1",
        inWeek);
    return p;
}

ModelUsageSummary usage(const DashboardRequest& request, Database& db) {
    ModelUsageSummary u;
    const std::string counted = "outcome IN (" + std::string(kCountedOutcomes) + ")";
    const StatementArguments inWeek{request.week.start, request.week.end()};
    u.callsToday = single(db,
                          "SELECT COUNT(*) FROM outbound_transmissions WHERE " + counted +
                              " AND occurred_at >= ? AND occurred_at < ?",
                          {request.today.start, request.today.end()});
    db.forEachRow("SELECT purpose, COUNT(*) AS n FROM outbound_transmissions WHERE " + counted +
                      " AND occurred_at BETWEEN ? AND ? GROUP BY purpose",
                  inWeek, [&](const Row& row) {
                      const int64_t n = row.int64("n");
                      u.callsByPurposeThisWeek[decodeRaw<LLMPurpose>(row.textView("purpose"))] += n;
                      u.callsThisWeek += n;
                  });
    db.forEachRow(
        "SELECT outcome, COUNT(*) AS n FROM outbound_transmissions WHERE occurred_at BETWEEN ? AND ? GROUP BY outcome",
        inWeek, [&](const Row& row) {
            u.outcomesThisWeek[decodeRaw<TransmissionOutcome>(row.textView("outcome"))] += row.int64("n");
        });
    u.bytesSentThisWeek = single(db,
                                 "SELECT SUM(byte_count) FROM outbound_transmissions WHERE is_local = 0 AND " +
                                     counted + " AND occurred_at BETWEEN ? AND ?",
                                 inWeek);
    if (DashboardLedgerRows::hasUsageColumns(db)) {
        u.inputTokensThisWeek =
            single(db, "SELECT SUM(input_tokens) FROM outbound_transmissions WHERE occurred_at BETWEEN ? AND ?", inWeek);
        u.outputTokensThisWeek =
            single(db, "SELECT SUM(output_tokens) FROM outbound_transmissions WHERE occurred_at BETWEEN ? AND ?", inWeek);
    }
    return u;
}

DashboardSnapshot snapshot(const DashboardRequest& request, Database& db) {
    DashboardSnapshot s;
    const auto captures = captureRows(request.today, db);
    s.statistics = statistics(db);
    s.memoryCountsByKind =
        counts<MemoryKind>("SELECT kind, COUNT(*) AS n FROM memories WHERE status = 'active' GROUP BY kind", db);
    s.nodeCountsByKind = counts<NodeKind>("SELECT kind, COUNT(*) AS n FROM nodes GROUP BY kind", db);
    s.capturesToday = static_cast<int64_t>(captures.size());
    s.todayTimeline = todayTimeline(request, captures);
    const int64_t limit = std::max<int64_t>(request.listLimit, 0);
    s.recentMemories = MemoryRows::fetchAll(
        memorySelect() + " WHERE status = 'active' ORDER BY updated_at DESC, seq DESC LIMIT ?", {limit}, db);
    s.recentDecisions = MemoryRows::fetchAll(
        memorySelect() + " WHERE status = 'active' AND kind = 'decision' ORDER BY updated_at DESC, seq DESC LIMIT ?",
        {limit}, db);
    s.openCommitments = openCommitments(limit, db);
    s.topPeopleThisWeek = topEntities(NodeKind::person, request.week, limit, db);
    s.topProjectsThisWeek = topEntities(NodeKind::project, request.week, limit, db);
    s.pipeline = pipeline(request.week, db);
    s.usage = usage(request, db);
    s.recentTransmissions = DashboardLedgerRows::recent(limit, db);
    s.generatedAt = request.now;
    return s;
}

}  // namespace DashboardQueries

namespace DashboardLedgerRows {

bool hasUsageColumns(Database& db) {
    const auto columns = db.fetchTexts("SELECT name FROM pragma_table_info('outbound_transmissions')");
    const auto has = [&](std::string_view name) { return std::find(columns.begin(), columns.end(), name) != columns.end(); };
    return has("input_tokens") && has("output_tokens");
}

std::vector<OutboundTransmission> recent(int64_t limit, Database& db) {
    if (limit <= 0) return {};
    std::string columns(TransmissionRows::columnList);
    // A ledger without the token columns reads them as absent.
    if (!hasUsageColumns(db))
        columns.replace(columns.find("input_tokens"), std::string_view("input_tokens, output_tokens").size(),
                        "NULL AS input_tokens, NULL AS output_tokens");
    // The dashboard shows usage only as a pair: a row with one of the two counts has none.
    return db.fetchAll("SELECT " + columns + "\nFROM outbound_transmissions ORDER BY occurred_at DESC, id LIMIT ?",
                       {limit}, [](const Row& row) {
                           OutboundTransmission t = TransmissionRows::decode(row);
                           if (row.isNull("input_tokens") || row.isNull("output_tokens")) t.usage.reset();
                           return t;
                       });
}

}  // namespace DashboardLedgerRows
}  // namespace daxel
