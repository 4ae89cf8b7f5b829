#include "DaxelStore/Records/SourceDeletion.hpp"

#include <algorithm>
#include <map>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "DaxelStore/Conversations/ChatScrub.hpp"
#include "DaxelStore/Database/RowCoding.hpp"
#include "DaxelStore/Records/DerivedRows.hpp"
#include "DaxelStore/Records/EvidenceTable.hpp"
#include "DaxelStore/Records/NodeRows.hpp"
#include "DaxelStore/Records/StyleProfileRows.hpp"

namespace daxel::SourceDeletion {

namespace {

using Owners = std::map<EvidenceOwner, std::vector<std::string>>;

/// Every record citing one of the sources, per kind, each kind's ids ascending. Read before
/// the sources go, since their evidence rows go with them.
Owners affectedOwners(const std::vector<std::string>& sourceIDs, Database& db) {
    std::map<EvidenceOwner, std::set<std::string>> found;
    for (auto slice : chunked(sourceIDs, 500))
        db.forEachRow("SELECT DISTINCT owner_type, owner_id FROM evidence_refs WHERE source_id IN (" +
                          placeholders(slice.size()) + ")",
                      argumentsOf(slice), [&](const Row& row) {
                          if (auto owner = parseEnum<EvidenceOwner>(row.textView(0))) found[*owner].insert(row.text(1));
                      });
    Owners out;
    for (auto& [owner, ids] : found) out[owner].assign(ids.begin(), ids.end());
    return out;
}

const std::vector<std::string>& of(const Owners& owners, EvidenceOwner kind) {
    static const std::vector<std::string> none;
    auto it = owners.find(kind);
    return it == owners.end() ? none : it->second;
}

/// Drops the examples taken from deleted sources. A body this build cannot decode cannot be
/// shown to be free of the deleted text, and no read could use it, so that profile version is
/// removed instead of stopping the deletion.
void scrubStyleExamples(const std::vector<std::string>& profileIDs, const std::set<std::string>& deleted,
                        Database& db) {
    for (const auto& id : profileIDs) {
        auto stored = db.fetchText("SELECT body_json FROM style_profiles WHERE id = ?", {id});
        if (!stored) continue;
        StyleProfileBody body;
        try {
            body = JSONColumn::decode<StyleProfileBody>(*stored);
        } catch (const DaxelError&) {
            db.execute("DELETE FROM style_profiles WHERE id = ?", {id});
            EvidenceTable::remove(EvidenceOwner::styleProfile, {id}, db);
            continue;
        }
        std::erase_if(body.examples, [&](const StyleExample& e) {
            return e.sourceRecordID && deleted.contains(e.sourceRecordID->rawValue);
        });
        db.execute("UPDATE style_profiles SET body_json = ? WHERE id = ?", {JSONColumn::encode(body), id});
    }
}

/// A settled record's kind and identifier.
std::string settledName(EvidenceOwner owner, const std::string& id) { return std::string(enumText(owner)) + ":" + id; }

/// The records of `ids` that still exist, split into those to delete (no evidence left and not
/// the user's) and a count of those kept with less evidence, in the order of `ids`. Read 500
/// rows a statement: `ownedSQL` is a truth value over the row under `alias` of `table`.
std::vector<std::string> settle(const std::vector<std::string>& ids, EvidenceOwner owner, std::string_view table,
                                std::string_view alias, const std::string& ownedSQL, DeletionReport& report,
                                Settled* settled, Database& db) {
    struct State {
        bool owned;
        bool hasEvidence;
    };
    const std::string a(alias);
    const std::string head = "SELECT " + a + ".id, " + ownedSQL +
                             ",\n       EXISTS (SELECT 1 FROM evidence_refs WHERE owner_type = ? AND owner_id = " + a +
                             ".id)\nFROM " + std::string(table) + " " + a + " WHERE " + a + ".id IN (";
    std::unordered_map<std::string, State> found;
    for (auto slice : chunked(ids, 500))
        db.forEachRow(head + placeholders(slice.size()) + ")", argumentsOf(slice, {owner}), [&](const Row& row) {
            found.emplace(row.text(0), State{row.boolean(1), row.boolean(2)});
        });
    std::vector<std::string> doomed;
    for (const auto& id : ids) {
        auto it = found.find(id);
        if (it == found.end()) continue;
        if (!it->second.hasEvidence && !it->second.owned) {
            doomed.push_back(id);
            if (settled) settled->deleted.insert(settledName(owner, id));
        } else {
            report.recordsWithReducedEvidence += 1;
            if (settled) settled->reduced.insert(settledName(owner, id));
        }
    }
    return doomed;
}

void settleMemories(const std::vector<std::string>& ids, DeletionReport& report, Settled* settled, Date at, Database& db) {
    static const std::string owned = "(m.is_user_edited = 1 OR " + DerivedRows::isUserOwnedSQL("m") + ")";
    auto doomed = settle(ids, EvidenceOwner::memory, "memories", "m", owned, report, settled, db);
    DerivedRows::deleteMemories(doomed, at, db);
    report.memoriesDeleted += static_cast<int64_t>(doomed.size());
}

void settleEdges(const std::vector<std::string>& ids, DeletionReport& report, Settled* settled, Database& db) {
    static const std::string owned = DerivedRows::isUserOwnedSQL("e");
    auto doomed = settle(ids, EvidenceOwner::edge, "edges", "e", owned, report, settled, db);
    EdgeRows::remove(doomed, db);
    report.edgesDeleted += static_cast<int64_t>(doomed.size());
}

void settleNodes(const std::vector<std::string>& ids, DeletionReport& report, Settled* settled, Database& db) {
    static const std::string owned = "(n.is_user_verified = 1 OR " + DerivedRows::isUserOwnedSQL("n") + ")";
    auto doomed = settle(ids, EvidenceOwner::node, "nodes", "n", owned, report, settled, db);
    report.edgesDeleted += DerivedRows::deleteNodes(doomed, db);
    report.nodesDeleted += static_cast<int64_t>(doomed.size());
}

/// Clears the summaries built on deleted text, except on nodes the user verified.
void settleSummaries(const std::vector<std::string>& ids, Database& db) {
    std::unordered_set<std::string> unverified;
    for (auto slice : chunked(ids, 500))
        db.forEachRow("SELECT id FROM nodes WHERE NOT (is_user_verified = 1) AND id IN (" +
                          placeholders(slice.size()) + ")",
                      argumentsOf(slice), [&](const Row& row) { unverified.insert(row.text(0)); });
    std::vector<std::string> cleared;
    for (const auto& id : ids)
        if (unverified.contains(id)) cleared.push_back(id);
    for (auto slice : chunked(cleared, 500))
        db.execute("UPDATE nodes SET summary = NULL WHERE id IN (" + placeholders(slice.size()) + ")",
                   argumentsOf(slice));
    NodeRows::rewriteFTS(cleared, db);
    DerivedRows::deleteEmbeddings(SearchTargetKind::node, cleared, db);
}

}  // namespace

DeletionReport remove(const std::vector<std::string>& sourceIDs, Date at, Database& db, Settled* settled) {
    std::vector<std::string> ids;
    std::unordered_set<std::string_view> seen;
    for (const auto& id : sourceIDs)
        if (seen.insert(id).second) ids.push_back(id);
    DeletionReport report;
    if (ids.empty()) return report;
    const std::set<std::string> deleted(ids.begin(), ids.end());

    const Owners owners = affectedOwners(ids, db);
    scrubStyleExamples(of(owners, EvidenceOwner::styleProfile), deleted, db);
    for (auto slice : chunked(ids, 500)) {
        db.execute("DELETE FROM source_records WHERE id IN (" + placeholders(slice.size()) + ")", argumentsOf(slice));
        report.sourcesDeleted += db.changes();
    }
    DerivedRows::deleteEmbeddings(SearchTargetKind::source, ids, db);
    settleMemories(of(owners, EvidenceOwner::memory), report, settled, at, db);
    settleEdges(of(owners, EvidenceOwner::edge), report, settled, db);
    settleNodes(of(owners, EvidenceOwner::node), report, settled, db);
    settleSummaries(of(owners, EvidenceOwner::summary), db);
    const auto& profiles = of(owners, EvidenceOwner::styleProfile);
    report.recordsWithReducedEvidence += static_cast<int64_t>(profiles.size());
    if (settled)
        for (const auto& profile : profiles) settled->reduced.insert(settledName(EvidenceOwner::styleProfile, profile));
    TransmissionScrub::scrub(ids, db);
    ChatScrub::scrub(ids, db);
    // The compaction that drops the deleted words from the indexes runs after the commit; the
    // record that it is owed commits with the deletion.
    FTSPurge::owe({FTSPurge::Index::sources, FTSPurge::Index::memories, FTSPurge::Index::nodes,
                   FTSPurge::Index::chatMessages},
                  db);
    return report;
}

void Tally::add(const DeletionReport& part, const Settled& settled) {
    sum_.sourcesDeleted += part.sourcesDeleted;
    sum_.memoriesDeleted += part.memoriesDeleted;
    sum_.edgesDeleted += part.edgesDeleted;
    sum_.nodesDeleted += part.nodesDeleted;
    settled_.reduced.insert(settled.reduced.begin(), settled.reduced.end());
    settled_.deleted.insert(settled.deleted.begin(), settled.deleted.end());
}

DeletionReport Tally::report() const {
    DeletionReport out = sum_;
    out.recordsWithReducedEvidence = static_cast<int64_t>(std::count_if(
        settled_.reduced.begin(), settled_.reduced.end(), [&](const std::string& r) { return !settled_.deleted.count(r); }));
    return out;
}

}  // namespace daxel::SourceDeletion
