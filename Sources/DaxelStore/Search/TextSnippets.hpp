#pragma once
// The snippets of the hits a search keeps, made at the end for those only: a snippet tokenises
// its row's text again, which ranking never needs.

#include <vector>

#include "DaxelCore/Models/Memory/TextSearch.hpp"
#include "DaxelStore/Database/SQLiteDatabase.hpp"
#include "DaxelStore/Search/KindRanking.hpp"

namespace daxel::TextSearch {

/// The snippets of the kept hits. Of sources and memories, made from the kept rows' text as
/// FTS5 makes them (RowSnippet), in one read of those rows. Otherwise (graph nodes, or a term
/// FTS5 reads as several tokens) by FTS5: a statement walks the expression's index rows once
/// per kind, between the smallest and the largest kept one, making a snippet only for the kept
/// ones (a prefix's rows are gathered once, not once per hit). When the expression is of whole
/// terms and the walk would pass many more rows than are kept (a common term, whose kept rows
/// lie all over the index), each kept row is found on its own instead, which its terms'
/// doclists reach without walking the rows between: a statement costs about as much as walking
/// 200 rows.
std::vector<TextSearchHit> withSnippets(std::vector<Ranked> ranked, Database& db);

}  // namespace daxel::TextSearch
