#include "DaxelRetrieval/Query/QueryAnalyzer.hpp"

#include <algorithm>

#include "DaxelCore/Support/Text.hpp"
#include "DaxelRetrieval/Query/StopWords.hpp"

namespace daxel {

namespace {

std::size_t characterCount(std::string_view text) { return Text::graphemeCount(text); }

bool isCue(const std::string& word) {
    return IntentClassifier::decisionCues().contains(word) || IntentClassifier::commitmentCues().contains(word);
}

bool isDateWord(const std::string& word) {
    return TimeExpressionParser::weekdays().contains(word) || TimeExpressionParser::months().contains(word);
}

bool isLetterCharacter(std::string_view character) {
    std::size_t offset = 0;
    return !character.empty() && Text::isAlphabetic(Text::decodeCodePoint(character, offset));
}

bool endsWith(const std::vector<std::string_view>& chars, std::string_view suffix) {
    if (suffix.size() > chars.size()) return false;
    const std::size_t from = chars.size() - suffix.size();
    for (std::size_t k = 0; k < suffix.size(); ++k)
        if (chars[from + k] != suffix.substr(k, 1)) return false;
    return true;
}

std::string dropping(const std::vector<std::string_view>& chars, std::size_t count) {
    std::string out;
    for (std::size_t k = 0; k + count < chars.size(); ++k) out.append(chars[k]);
    return out;
}

}  // namespace

bool AnalyzedQuery::hasContentTerms() const {
    return !properNouns.empty() ||
           std::any_of(keywords.begin(), keywords.end(), [](const SearchKeyword& k) { return k.weight >= 1.0; });
}

QueryAnalyzer::QueryAnalyzer(std::shared_ptr<const Calendar> calendar, int64_t maxKeywords)
    : timeParser_(std::move(calendar)), maxKeywords_(maxKeywords) {}

const std::unordered_set<std::string>& QueryAnalyzer::questionOpeners() {
    static const std::unordered_set<std::string> words{"summarize", "summarise", "list", "give", "find",
                                                       "show",      "remind",    "recap", "explain", "describe",
                                                       "search",    "any",       "did",  "does",    "was",
                                                       "were",      "has",       "have", "is",      "are"};
    return words;
}

AnalyzedQuery QueryAnalyzer::analyze(std::string_view question, Date now) const {
    AnalyzedQuery out;
    out.original = std::string(question);
    out.tokens = TextTokenizer::tokenize(question);
    std::vector<std::string> words;
    words.reserve(out.tokens.size());
    for (const QueryToken& token : out.tokens) words.push_back(token.normalized);

    out.time = timeParser_.parse(out.tokens, now);
    out.apps = AppMentionParser::parse(words);

    std::unordered_set<int64_t> consumed;
    if (out.time)
        for (int64_t k = out.time->tokenRange.lowerBound; k < out.time->tokenRange.upperBound; ++k) consumed.insert(k);
    for (const AppMention& app : out.apps)
        for (int64_t k = app.tokenRange.lowerBound; k < app.tokenRange.upperBound; ++k) consumed.insert(k);

    out.properNouns = properNouns(out.tokens, consumed, true);
    out.requiredNames = properNouns(out.tokens, consumed, false);
    out.intent = IntentClassifier::classify(words, !out.properNouns.empty());
    out.keywords = keywords(out.tokens, consumed, maxKeywords_);
    if (out.intent == QueryIntent::commitmentLookup) {
        // "Which commitments are still open?" asks for the list itself: a word that only says a
        // commitment is not done yet ranks matches like a meeting word but is no content term,
        // so the open commitments are listed even when no text of theirs holds it.
        for (SearchKeyword& keyword : out.keywords)
            if (IntentClassifier::commitmentStateWords().contains(keyword.term)) keyword.weight = 0.5;
        std::stable_sort(out.keywords.begin(), out.keywords.end(),
                         [](const SearchKeyword& a, const SearchKeyword& b) { return a.weight > b.weight; });
    }
    out.entityPhrases = entityPhrases(out.tokens, consumed, out.properNouns);

    for (const QueryToken& token : out.tokens) {
        if (out.time && out.time->tokenRange.contains(token.index)) continue;
        if (!out.semanticText.empty()) out.semanticText += ' ';
        out.semanticText += token.original;
    }
    return out;
}

std::vector<std::string> QueryAnalyzer::properNouns(const std::vector<QueryToken>& tokens,
                                                    const std::unordered_set<int64_t>& consumed,
                                                    bool includingSentenceInitial) {
    std::vector<std::string> names;
    std::string run;
    auto close = [&] {
        if (!run.empty()) names.push_back(std::move(run));
        run.clear();
    };
    for (const QueryToken& token : tokens) {
        const std::string& w = token.normalized;
        bool joins = !consumed.contains(token.index) && token.isCapitalized() && !token.isNumeric() &&
                     characterCount(w) > 1 && !StopWords::english().contains(w) && !isCue(w) &&
                     !IntentClassifier::meetingCues().contains(w) && !isDateWord(w);
        if (joins && token.index == 0) joins = includingSentenceInitial && !questionOpeners().contains(w);
        if (!joins) {
            close();
            continue;
        }
        if (!run.empty()) run += ' ';
        run += token.original;
    }
    close();

    std::vector<std::string> kept;
    std::unordered_set<std::string> seen;
    for (std::string& name : names)
        if (seen.insert(TextTokenizer::fold(name)).second) kept.push_back(std::move(name));
    return kept;
}

std::vector<SearchKeyword> QueryAnalyzer::keywords(const std::vector<QueryToken>& tokens,
                                                   const std::unordered_set<int64_t>& consumed, int64_t limit) {
    struct Entry {
        SearchKeyword keyword;
        std::size_t length;
        std::size_t position;
    };
    std::vector<Entry> entries;
    std::unordered_set<std::string> taken;
    for (const QueryToken& token : tokens) {
        const std::string& w = token.normalized;
        if (consumed.contains(token.index) || StopWords::english().contains(w) || isCue(w)) continue;
        const std::size_t length = characterCount(w);
        if (length < 2) {
            const std::u32string scalars = Text::codePoints(w);
            if (!(scalars.size() == 1 && Text::isDecimalDigit(scalars[0]))) continue;  // a lone digit stays
        }
        if (!taken.insert(w).second) continue;
        const double weight = IntentClassifier::meetingCues().contains(w) ? 0.5 : 1.0;
        entries.push_back({SearchKeyword{w, weight, variants(w)}, length, entries.size()});
    }
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        if (a.keyword.weight != b.keyword.weight) return a.keyword.weight > b.keyword.weight;
        if (a.length != b.length) return a.length > b.length;
        return a.position < b.position;
    });
    std::vector<SearchKeyword> out;
    for (Entry& entry : entries) {
        if (static_cast<int64_t>(out.size()) >= limit) break;
        out.push_back(std::move(entry.keyword));
    }
    return out;
}

std::vector<std::string> QueryAnalyzer::entityPhrases(const std::vector<QueryToken>& tokens,
                                                      const std::unordered_set<int64_t>& consumed,
                                                      const std::vector<std::string>& properNouns) {
    std::vector<std::vector<std::string>> runs;
    std::vector<std::string> run;
    for (const QueryToken& token : tokens) {
        const std::string& w = token.normalized;
        const bool joins = !consumed.contains(token.index) && !StopWords::english().contains(w) && !isCue(w) &&
                           characterCount(w) > 1 && !token.isNumeric();
        if (joins) {
            run.push_back(w);
        } else if (!run.empty()) {
            runs.push_back(std::move(run));
            run.clear();
        }
    }
    if (!run.empty()) runs.push_back(std::move(run));

    std::vector<std::string> phrases;
    std::unordered_set<std::string> seen;
    auto add = [&](std::string phrase) {
        if (!phrase.empty() && seen.insert(phrase).second) phrases.push_back(std::move(phrase));
    };
    for (const std::string& name : properNouns) add(TextTokenizer::normalizedPhrase(name));
    for (std::size_t width : {std::size_t{3}, std::size_t{2}, std::size_t{1}}) {
        for (const auto& words : runs) {
            for (std::size_t start = 0; start + width <= words.size(); ++start) {
                std::string phrase = words[start];
                for (std::size_t k = 1; k < width; ++k) phrase += " " + words[start + k];
                add(std::move(phrase));
            }
        }
    }
    return phrases;
}

std::vector<std::string> QueryAnalyzer::variants(std::string_view term) {
    const std::vector<std::string_view> chars = Text::graphemes(term);
    if (chars.size() <= 3 || !std::all_of(chars.begin(), chars.end(), isLetterCharacter)) return {};
    const std::string whole(term);
    if (endsWith(chars, "ies")) return {dropping(chars, 3) + "y"};
    if (endsWith(chars, "sses") || endsWith(chars, "xes") || endsWith(chars, "ches") || endsWith(chars, "shes"))
        return {dropping(chars, 2)};
    if (endsWith(chars, "ss") || endsWith(chars, "us") || endsWith(chars, "is")) return {whole + "es"};
    if (endsWith(chars, "s")) return {dropping(chars, 1)};
    if (endsWith(chars, "y")) {
        const std::string_view before = chars[chars.size() - 2];
        if (before != "a" && before != "e" && before != "i" && before != "o" && before != "u")
            return {dropping(chars, 1) + "ies"};
    }
    if (endsWith(chars, "ch") || endsWith(chars, "sh") || endsWith(chars, "x")) return {whole + "es"};
    return {whole + "s"};
}

}  // namespace daxel
