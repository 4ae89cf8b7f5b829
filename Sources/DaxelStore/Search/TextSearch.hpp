#pragma once
// Ranked full-text search over evidence, memories and graph nodes: bm25 scores, highlighted
// snippets, all terms first and any term to fill up.

#include <array>
#include <string>
#include <vector>

#include "DaxelCore/Models/Memory/TextSearch.hpp"
#include "DaxelStore/Database/SQLiteDatabase.hpp"

namespace daxel::TextSearch {

/// One searched kind: its ranking statement is `head` + the extra conditions + `tail`; it
/// answers the index row of each hit, and `snippetSQL` makes the snippet of one index row, so
/// snippets are made only for the hits a pass keeps.
struct KindQuery {
    SearchTargetKind kind;
    std::string head;
    std::string tail;
    std::string alias;
    std::string snippetSQL;
    /// For an index whose every row has its record (external content): the statement giving
    /// the score a hit must reach to be among the best `?` + 1, and the score's expression.
    /// Without filter conditions, only rows reaching it are joined to their records.
    std::string cutoffSQL;
    std::string scoreSQL;

    std::string statement(const std::string& extra) const { return head + extra + tail; }
};

/// Source, memory and node, in the order they are searched.
const std::array<KindQuery, 3>& kindQueries();

/// Conjunction hits in rank order, then (when they are fewer than the limit) disjunction-only
/// hits in their own rank order.
std::vector<TextSearchHit> search(const TextSearchQuery& query, Database& db);

}  // namespace daxel::TextSearch
