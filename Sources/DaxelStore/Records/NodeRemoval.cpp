#include "DaxelStore/Records/NodeRemoval.hpp"

#include "DaxelCore/Models/Memory/SearchFilters.hpp"

#include "DaxelStore/Database/RowCoding.hpp"
#include "DaxelStore/Records/EvidenceTable.hpp"
#include "DaxelStore/Records/NodeRows.hpp"

namespace daxel::NodeRemoval {

int64_t deleteNodes(const std::vector<std::string>& ids, Database& db) {
    if (ids.empty()) return 0;
    const std::vector<std::string> edges = EdgeRows::ids(ids, db);
    EdgeRows::remove(edges, db);
    for (auto slice : chunked(ids, 500)) {
        const std::string list = placeholders(slice.size());
        db.execute("DELETE FROM nodes WHERE id IN (" + list + ")", argumentsOf(slice));
        db.execute("DELETE FROM nodes_fts WHERE node_id IN (" + list + ")", argumentsOf(slice));
    }
    EvidenceTable::remove(EvidenceOwner::node, ids, db);
    EvidenceTable::remove(EvidenceOwner::summary, ids, db);
    deleteNodeEmbeddings(ids, db);
    return static_cast<int64_t>(edges.size());
}

void deleteNodeEmbeddings(const std::vector<std::string>& ids, Database& db) {
    for (auto slice : chunked(ids, 500))
        db.execute("DELETE FROM embeddings WHERE target_type = ? AND target_id IN (" + placeholders(slice.size()) + ")",
                   argumentsOf(slice, {SearchTargetKind::node}));
}

void optimizeNodeIndex(Database& db) { db.execute("INSERT INTO nodes_fts(nodes_fts) VALUES ('optimize')"); }

}  // namespace daxel::NodeRemoval
