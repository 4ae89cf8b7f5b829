#pragma once
// One question in plain English as every retrieval signal reads it: its tokens, time range,
// applications, names, entity phrases, weighted keywords, intent and the text to embed. Pure:
// no store, no model, no network.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "DaxelCore/Support/Calendar.hpp"
#include "DaxelCore/Support/Hashing.hpp"
#include "DaxelRetrieval/Query/AppMentionParser.hpp"
#include "DaxelRetrieval/Query/IntentClassifier.hpp"
#include "DaxelRetrieval/Query/TextTokenizer.hpp"
#include "DaxelRetrieval/Query/TimeExpressionParser.hpp"

namespace daxel {

struct SearchKeyword {
    std::string term;                   ///< a folded word of the question
    double weight = 1.0;                ///< 0.5 for a meeting word
    std::vector<std::string> variants;  ///< its plural or singular form, when it has one

    bool operator==(const SearchKeyword&) const = default;
};
DAXEL_HASHABLE(SearchKeyword, term, weight, variants)

struct AnalyzedQuery {
    std::string original;
    std::vector<QueryToken> tokens;
    QueryIntent intent = QueryIntent::recall;
    std::optional<TimeExpression> time;
    std::vector<AppMention> apps;
    std::vector<SearchKeyword> keywords;        ///< best first
    std::vector<std::string> entityPhrases;     ///< folded, most specific first
    std::vector<std::string> properNouns;       ///< as written, the first word of the question allowed
    std::vector<std::string> requiredNames;     ///< as written, never starting at the first word
    std::string semanticText;                   ///< the question without its time expression

    /// Some keyword of full weight, or a name.
    bool hasContentTerms() const;

    bool operator==(const AnalyzedQuery&) const = default;
};
DAXEL_HASHABLE(AnalyzedQuery, original, tokens, intent, time, apps, keywords, entityPhrases, properNouns,
               requiredNames, semanticText)

class QueryAnalyzer {
public:
    /// `maxKeywords` is the most keywords one analysis keeps (not negative).
    QueryAnalyzer(std::shared_ptr<const Calendar> calendar, int64_t maxKeywords);

    AnalyzedQuery analyze(std::string_view question, Date now) const;

    const TimeExpressionParser& timeParser() const { return timeParser_; }
    int64_t maxKeywords() const { return maxKeywords_; }

    /// The plural or singular form of a word of letters longer than three characters; empty
    /// for any other term.
    static std::vector<std::string> variants(std::string_view term);
    /// Words that may open a question and so are no names even when capitalised.
    static const std::unordered_set<std::string>& questionOpeners();

    /// `consumed` holds the positions of the time expression and of the applications' names.
    static std::vector<std::string> properNouns(const std::vector<QueryToken>& tokens,
                                                const std::unordered_set<int64_t>& consumed,
                                                bool includingSentenceInitial);
    static std::vector<SearchKeyword> keywords(const std::vector<QueryToken>& tokens,
                                               const std::unordered_set<int64_t>& consumed, int64_t limit);
    static std::vector<std::string> entityPhrases(const std::vector<QueryToken>& tokens,
                                                  const std::unordered_set<int64_t>& consumed,
                                                  const std::vector<std::string>& properNouns);

private:
    TimeExpressionParser timeParser_;
    int64_t maxKeywords_;
};

}  // namespace daxel
