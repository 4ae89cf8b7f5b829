#include "DaxelStore/Search/TextSnippets.hpp"

#include <algorithm>
#include <deque>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>

#include "DaxelStore/Search/FTSQuery.hpp"
#include "DaxelStore/Search/FTS5Route.hpp"
#include "DaxelStore/Search/FullTextReader.hpp"
#include "DaxelStore/Search/RowSnippet.hpp"

namespace daxel::TextSearch {

std::vector<TextSearchHit> withSnippets(std::vector<Ranked> ranked, Database& db) {
    constexpr int64_t rowsPerStatement = 200;
    std::map<std::pair<const KindQuery*, const std::string*>, std::vector<int64_t>> groups;
    std::map<std::pair<const KindQuery*, const std::string*>, Matched> matched;
    for (const Ranked& r : ranked) {
        groups[{r.kind, r.match}].push_back(r.ftsRow);
        matched[{r.kind, r.match}] = r.matched;
    }
    std::map<std::pair<const KindQuery*, const std::string*>, std::unordered_map<int64_t, std::string>> snippets;
    for (const auto& [key, rows] : groups) {
        auto& made = snippets[key];
        // Made from the kept rows' text where the expression's phrases are single tokens.
        if (!key.first->contentSQL.empty()) {
            auto& tokenizer = FullTextReader::of(db).tokenizer(db);
            if (const auto phrases = RowSnippet::phrases(*key.second, tokenizer)) {
                const KindQuery& k = *key.first;
                std::vector<std::optional<std::string>> columns;
                db.forEachRow(key.first->contentSQL, {jsonArray(rows, [](int64_t r) { return r; })}, [&](const Row& row) {
                    columns.clear();
                    for (int c = 1; c < row.columnCount(); ++c) columns.push_back(row.optionalText(c));
                    if (auto text = RowSnippet::make(columns, *phrases, k.snippetForm, tokenizer))
                        made.emplace(row.int64(0), std::move(*text));
                });
                continue;
            }
        }
        const auto make = [&, &key = key](const std::vector<int64_t>& kept, int64_t low, int64_t high) {
            db.forEachRow(key.first->snippetSQL, {jsonArray(kept, [](int64_t r) { return r; }), *key.second, low, high},
                          [&](const Row& row) {
                              if (auto text = row.optionalText(1)) made.emplace(row.int64(0), std::move(*text));
                          });
        };
        const auto [low, high] = std::minmax_element(rows.begin(), rows.end());
        if (key.second->find('*') == std::string::npos &&
            static_cast<double>(rows.size() * rowsPerStatement) < matched[key].between(*low, *high)) {
            for (int64_t row : rows) make({row}, row, row);
        } else {
            make(rows, *low, *high);
        }
    }
    std::vector<TextSearchHit> hits;
    hits.reserve(ranked.size());
    for (Ranked& r : ranked) {
        const auto& made = snippets[{r.kind, r.match}];
        if (auto it = made.find(r.ftsRow); it != made.end()) r.hit.snippet = it->second;
        hits.push_back(std::move(r.hit));
    }
    return hits;
}

std::vector<std::string> snippets(const std::vector<TextSnippetRequest>& requests, Database& db) {
    // The expressions the searches ranked with, per kind and pass: an all-terms pass's as the
    // index searched it, an any-terms pass's as FTS5 did.
    std::deque<std::string> expressions;
    std::map<std::tuple<const KindQuery*, std::string, bool>, const std::string*> expressionOf;
    std::map<const KindQuery*, std::vector<size_t>> byKind;
    std::vector<const std::string*> expressionFor(requests.size(), nullptr);
    for (size_t i = 0; i < requests.size(); ++i) {
        const TextSnippetRequest& r = requests[i];
        const KindQuery* k = nullptr;
        for (const KindQuery& kind : kindQueries())
            if (kind.kind == r.target.kind()) k = &kind;
        auto [it, isNew] = expressionOf.try_emplace({k, r.text, r.allTerms}, nullptr);
        if (isNew) {
            if (r.allTerms) {
                // A snippet made from the row's text marks the words a prefix begins in that row,
                // which is what the prefix marks whatever other words the store holds: only one
                // FTS5 makes needs the cheaper form of the term list.
                if (auto all = FTSQuery::allTerms(r.text, true)) {
                    const bool fromRowText =
                        !k->contentSQL.empty() && RowSnippet::phrases(*all, FullTextReader::of(db).tokenizer(db));
                    it->second = &expressions.emplace_back(fromRowText ? *all : forIndex(*all, *k, db));
                }
            } else if (auto any = FTSQuery::anyTerms(r.text)) {
                it->second = &expressions.emplace_back(std::move(*any));
            }
        }
        if (!(expressionFor[i] = it->second)) continue;
        byKind[k].push_back(i);
    }
    // A row whose record is no longer the target's (gone since the search) gets no snippet.
    std::vector<Ranked> ranked;
    std::vector<size_t> requestOf;
    for (const auto& [k, asked] : byKind) {
        std::unordered_map<int64_t, std::string> idOf;
        db.forEachRow(k->recordsStatement(""), {jsonArray(asked, [&](size_t i) { return requests[i].row; })},
                      [&](const Row& row) { idOf.emplace(row.int64(0), row.text(1)); });
        for (size_t i : asked) {
            const auto it = idOf.find(requests[i].row);
            if (it == idOf.end() || it->second != requests[i].target.rawID()) continue;
            // Taken as if every row between the kept ones matched: kept rows far apart are each
            // found on their own rather than by a walk of the rows between them.
            const Matched everyRow{std::numeric_limits<int32_t>::max(), 1, std::numeric_limits<int32_t>::max()};
            ranked.push_back(Ranked{TextSearchHit{requests[i].target, 0, std::string(), Date()}, k, requests[i].row,
                                    expressionFor[i], everyRow});
            requestOf.push_back(i);
        }
    }
    std::vector<std::string> out(requests.size());
    auto made = withSnippets(std::move(ranked), db);
    for (size_t j = 0; j < made.size(); ++j) out[requestOf[j]] = std::move(made[j].snippet);
    return out;
}

}  // namespace daxel::TextSearch
