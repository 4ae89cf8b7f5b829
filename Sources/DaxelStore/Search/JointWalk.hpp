#pragma once
// The first passes of a question's texts ranked together from one kind's Xapian index: one walk
// of their words' postings visits each row once for all of them, so that texts sharing many
// words cost about what the costliest of them costs alone. Only units that include Xapian's
// headers include this one.

#include <optional>
#include <string>
#include <vector>

#include "DaxelStore/Search/IndexRoute.hpp"

namespace daxel::TextSearch {

/// The first passes of several queries over one kind's index in one joint walk of their words'
/// postings (walkTogether), where a question's texts share their words (its keywords searched
/// together and each on its own); the shards of a folder are walked side by side. Each query
/// gets what bestOfKindFromIndex would give it, in `batch.ranked`; a query the walk cannot
/// answer so (a prefix of many words, a row of its top without a record) is left to its own
/// search. The any-terms passes of the queries are ranked in the same walk where their words'
/// rows are visited anyway, in `batch.rankedAny`, for the queries whose first pass falls short.
void rankTogether(const KindQuery& k, const std::vector<TextSearchQuery>& queries,
                  const std::vector<std::optional<std::string>>& all, const FullTextView& view, Database& db,
                  Batch& batch);

}  // namespace daxel::TextSearch
