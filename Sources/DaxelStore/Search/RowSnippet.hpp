#pragma once
// The snippet FTS5's snippet() makes of a row, made from the row's text alone: the same window
// of tokens, the same marks, the same ellipses. FTS5 can make one only inside a query that
// matches the row, and for a prefix that query first merges the postings of every word the
// prefix begins over the whole table, which costs far more than the search that chose the row.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace daxel {
class FullTextTokenizer;
}

namespace daxel::RowSnippet {

/// One phrase of a search expression: a single token, or (`prefix`) the beginning of tokens.
struct Phrase {
    std::string token;
    bool prefix = false;
};

/// The phrases of `match` in order, when it is written as the searches write it (quoted terms,
/// the last one perhaps a prefix, joined by spaces or by " OR ") and each term is one token;
/// none for any other expression.
std::optional<std::vector<Phrase>> phrases(std::string_view match, FullTextTokenizer& tokenizer);

/// The arguments of snippet() after the table: the column (negative: every column), the marks
/// around a match, the ellipsis, and the most tokens shown.
struct Form {
    int column;
    std::string_view open;
    std::string_view close;
    std::string_view ellipsis;
    int tokens;
};

/// What snippet() answers for a row whose columns hold `columns` (none for NULL) when the
/// expression's phrases are `phrases`; none where it answers NULL.
std::optional<std::string> make(const std::vector<std::optional<std::string>>& columns,
                                const std::vector<Phrase>& phrases, const Form& form, FullTextTokenizer& tokenizer);

}  // namespace daxel::RowSnippet
