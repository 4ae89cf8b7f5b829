#include "DaxelStore/Records/DerivedRows.hpp"

#include <algorithm>
#include <set>
#include <unordered_set>

#include "DaxelCore/Support/DaxelError.hpp"
#include "DaxelCore/Support/Text.hpp"
#include "DaxelStore/Database/RowCoding.hpp"
#include "DaxelStore/Records/EvidenceTable.hpp"
#include "DaxelStore/Records/MemoryRows.hpp"
#include "DaxelStore/Records/NodeRows.hpp"

namespace daxel {

namespace DerivedRows {

std::string isUserOwnedSQL(std::string_view alias) {
    const std::string column = std::string(alias) + ".provenance_json";
    std::string origins;
    for (std::string_view origin : userOrigins) origins += (origins.empty() ? "'" : ",'") + std::string(origin) + "'";
    return "COALESCE(CASE WHEN json_valid(" + column + ") THEN json_extract(" + column + ", '$.origin') END, '') IN (" +
           origins + ")";
}

void deleteEmbeddings(SearchTargetKind kind, const std::vector<std::string>& ids, Database& db) {
    for (auto slice : chunked(ids, 500))
        db.execute("DELETE FROM embeddings WHERE target_type = ? AND target_id IN (" + placeholders(slice.size()) + ")",
                   argumentsOf(slice, {kind}));
}

int64_t deleteNodes(const std::vector<std::string>& ids, Database& db) {
    if (ids.empty()) return 0;
    const std::vector<std::string> edges = EdgeRows::ids(ids, db);
    EdgeRows::remove(edges, db);
    for (auto slice : chunked(ids, 500)) {
        db.execute("DELETE FROM nodes WHERE id IN (" + placeholders(slice.size()) + ")", argumentsOf(slice));
        db.execute("DELETE FROM nodes_fts WHERE node_id IN (" + placeholders(slice.size()) + ")", argumentsOf(slice));
    }
    EvidenceTable::remove(EvidenceOwner::node, ids, db);
    EvidenceTable::remove(EvidenceOwner::summary, ids, db);
    deleteEmbeddings(SearchTargetKind::node, ids, db);
    return static_cast<int64_t>(edges.size());
}

void deleteMemories(const std::vector<std::string>& ids, Date at, Database& db) {
    if (ids.empty()) return;
    // Only a memory that some memory names as its successor has predecessors to re-link. A
    // re-link only ever points a memory at a successor already named by another, so the
    // memories named now are the only ones that can have predecessors at any step below: the
    // loop visits those alone, in the given order.
    std::unordered_set<std::string> named;
    for (auto slice : chunked(ids, 500))
        db.forEachRow("SELECT DISTINCT superseded_by FROM memories WHERE superseded_by IN (" +
                          placeholders(slice.size()) + ")",
                      argumentsOf(slice), [&](const Row& row) { named.insert(row.text(0)); });
    std::vector<std::string> predecessors;
    for (const auto& id : ids) {
        if (!named.contains(id)) continue;
        for (auto& p : db.fetchTexts("SELECT id FROM memories WHERE superseded_by = ?", {id}))
            predecessors.push_back(std::move(p));
        // A successor that would be the memory itself (a loop written outside the store) is
        // dropped instead, so no memory ends up superseding itself.
        db.execute(
            "UPDATE memories SET superseded_by = NULLIF((SELECT superseded_by FROM memories WHERE id = ?), id)\n"
            "WHERE superseded_by = ?",
            {id, id});
    }
    for (auto slice : chunked(ids, 500))
        db.execute("DELETE FROM memories WHERE id IN (" + placeholders(slice.size()) + ")", argumentsOf(slice));
    EvidenceTable::remove(EvidenceOwner::memory, ids, db);
    deleteEmbeddings(SearchTargetKind::memory, ids, db);

    const std::set<std::string> deleted(ids.begin(), ids.end());
    std::erase_if(predecessors, [&](const std::string& id) { return deleted.contains(id); });
    reactivateOrphanedPredecessors(predecessors, at, db);
}

namespace {
/// Reactivation of a row this build cannot decode: the same change made on the stored values.
void reactivateStoredRow(const std::string& id, Date at, Database& db) {
    auto orphaned = db.fetchInt64(
        "SELECT status = 'superseded' AND superseded_by IS NULL FROM memories WHERE id = ?", {id});
    if (!orphaned || *orphaned == 0) return;
    MemoryRows::recordRevisionOfStoredRow(id, at, db);
    db.execute(
        "UPDATE memories SET status = 'active', updated_at = CASE WHEN updated_at >= ? THEN updated_at ELSE ? END\n"
        "WHERE id = ?",
        {at, at, id});
}
}  // namespace

void reactivateOrphanedPredecessors(const std::vector<std::string>& ids, Date at, Database& db) {
    const std::set<std::string> sorted(ids.begin(), ids.end());
    for (const auto& id : sorted) {
        std::optional<Memory> found;
        try {
            found = MemoryRows::fetchOne(id, db);
        } catch (const DaxelError&) {
            reactivateStoredRow(id, at, db);
            continue;
        } catch (const RowDecodingError&) {
            reactivateStoredRow(id, at, db);
            continue;
        }
        if (!found || found->status != MemoryStatus::superseded || found->supersededBy) continue;
        MemoryRows::recordRevision(*found, at, db);
        Memory active = std::move(*found);
        active.status = MemoryStatus::active;
        active.updatedAt = std::max(active.updatedAt, at);
        MemoryRows::update(active, db);
    }
}

void sweepOrphans(Database& db) {
    EvidenceTable::deleteOrphans(db);
    const std::pair<SearchTargetKind, std::string_view> owners[] = {
        {SearchTargetKind::source, "source_records"}, {SearchTargetKind::memory, "memories"}, {SearchTargetKind::node, "nodes"}};
    for (const auto& [kind, table] : owners)
        db.execute("DELETE FROM embeddings\nWHERE target_type = ? AND NOT EXISTS (SELECT 1 FROM " + std::string(table) +
                       " t WHERE t.id = embeddings.target_id)",
                   {kind});
    db.execute("DELETE FROM nodes_fts WHERE node_id NOT IN (SELECT id FROM nodes)");
}

}  // namespace DerivedRows

namespace TransmissionScrub {

void scrub(const std::vector<std::string>& sourceIDs, Database& db) {
    if (sourceIDs.empty()) return;
    // The identifiers travel as one JSON array, read once into a set, so the ledger is read
    // once however many sources go. Each is made valid UTF-8 as a bound text would be.
    std::vector<std::string> repaired;
    repaired.reserve(sourceIDs.size());
    for (const auto& id : sourceIDs) repaired.push_back(Text::repairingUTF8(id));
    db.execute(
        "UPDATE outbound_transmissions SET payload_preview = ?\n"
        "WHERE payload_preview <> ? AND (CASE WHEN json_valid(included_source_ids) THEN EXISTS (\n"
        "  SELECT 1 FROM json_each(outbound_transmissions.included_source_ids)\n"
        "  WHERE json_each.value IN (SELECT value FROM json_each(?))\n"
        ") ELSE 1 END)",
        {previewNotice, previewNotice, JSONColumn::encode(repaired)});
}

void scrubSentBefore(Date cutoff, Database& db) {
    db.execute("UPDATE outbound_transmissions SET payload_preview = ? WHERE occurred_at < ? AND payload_preview <> ?",
               {previewNotice, cutoff, previewNotice});
}

}  // namespace TransmissionScrub

namespace FTSPurge {

void purge(const std::vector<Index>& indexes, Database& db) {
    for (Index index : indexes) {
        const std::string table(enumText(index));
        db.execute("INSERT INTO " + table + "(" + table + ") VALUES ('optimize')");
    }
}

namespace {

int64_t bit(Index index) { return int64_t{1} << static_cast<int>(index); }

int64_t userVersion(Database& db) { return db.fetchInt64("PRAGMA user_version").value_or(0); }

void setUserVersion(int64_t value, Database& db) {
    // A pragma takes no bound values; the value is an integer this code computed.
    db.execute("PRAGMA user_version = " + std::to_string(value));
}

}  // namespace

void owe(const std::vector<Index>& indexes, Database& db) {
    int64_t value = userVersion(db);
    for (Index index : indexes) value |= bit(index);
    setUserVersion(value, db);
}

std::vector<Index> owed(Database& db) {
    const int64_t value = userVersion(db);
    std::vector<Index> out;
    for (Index index : allCases<Index>())
        if (value & bit(index)) out.push_back(index);
    return out;
}

void settle(const std::vector<Index>& indexes, Database& db) {
    int64_t value = userVersion(db);
    for (Index index : indexes) value &= ~bit(index);
    setUserVersion(value, db);
}

namespace {

/// FTS5's merge command with `pages` (negative: a merge of every segment into one); whether it
/// did any work.
bool merge(Index index, int64_t pages, Database& db) {
    const std::string table(enumText(index));
    const int64_t before = db.fetchInt64("SELECT total_changes()").value_or(0);
    db.execute("INSERT INTO " + table + "(" + table + ", rank) VALUES ('merge', ?)", {pages});
    // FTS5 counts at least two changes for a merge that did work.
    return db.fetchInt64("SELECT total_changes()").value_or(0) - before >= 2;
}

}  // namespace

bool mergeSlice(Index index, int64_t pages, bool start, Database& db) {
    return merge(index, start ? -pages : pages, db);
}

void leaveMergingToTurns(Database& db) {
    for (Index index : allCases<Index>()) {
        const std::string table(enumText(index));
        // No row is FTS5's own default, which merges after inserts.
        if (db.fetchInt64("SELECT v FROM " + table + "_config WHERE k = 'automerge'") == std::optional<int64_t>(0))
            continue;
        db.execute("INSERT INTO " + table + "(" + table + ", rank) VALUES ('automerge', 0)");
    }
}

bool mergeTurn(Index index, int64_t pages, Database& db) { return merge(index, pages, db); }

}  // namespace FTSPurge
}  // namespace daxel
