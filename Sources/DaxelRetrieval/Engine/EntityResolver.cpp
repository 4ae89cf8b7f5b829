#include "DaxelRetrieval/Engine/EntityResolver.hpp"

#include <algorithm>
#include <optional>
#include <unordered_set>

#include "DaxelCore/Support/Cancellation.hpp"
#include "DaxelCore/Support/Text.hpp"
#include "DaxelRetrieval/Evidence/TextMatcher.hpp"

namespace daxel {

namespace {

/// Phrases are already folded: words are what lies between single spaces.
std::vector<std::string> splitWords(const std::string& phrase) {
    std::vector<std::string> words;
    std::size_t start = 0;
    while (start <= phrase.size()) {
        const std::size_t space = phrase.find(' ', start);
        const std::size_t end = space == std::string::npos ? phrase.size() : space;
        if (end > start) words.push_back(phrase.substr(start, end - start));
        if (space == std::string::npos) break;
        start = space + 1;
    }
    return words;
}

/// The set holds the token itself or one of its plural or singular forms.
bool covers(const std::unordered_set<std::string>& set, const std::string& token) {
    if (set.contains(token)) return true;
    const auto variants = QueryAnalyzer::variants(token);
    return std::any_of(variants.begin(), variants.end(), [&](const std::string& v) { return set.contains(v); });
}

std::vector<std::string> normalizedTokens(const std::string& text) {
    std::vector<std::string> out;
    for (QueryToken& token : TextTokenizer::tokenize(text)) out.push_back(std::move(token.normalized));
    return out;
}

}  // namespace

std::vector<ResolvedEntity> EntityResolver::resolve(const AnalyzedQuery& analysis, std::stop_token token) const {
    std::vector<ResolvedEntity> result;
    std::unordered_set<std::string> accepted;
    std::unordered_set<std::string> covered;
    int64_t lookups = 0;

    const auto accept = [&](const std::vector<Node>& nodes, const std::string& phrase) {
        if (nodes.empty()) return;
        for (const Node& node : nodes) {
            if (node.kind == NodeKind::styleProfile) continue;
            if (accepted.insert(node.id.rawValue).second) result.push_back({node, phrase});
        }
        for (std::string& word : splitWords(phrase)) covered.insert(std::move(word));
    };

    for (const std::string& phrase : analysis.entityPhrases) {
        if (lookups >= maxLookups) continue;
        const auto words = splitWords(phrase);
        if (std::all_of(words.begin(), words.end(), [&](const std::string& w) { return covered.contains(w); }))
            continue;
        checkCancellation(token);
        const auto nodes = store->findNodes(phrase, std::nullopt, token);
        ++lookups;
        accept(nodes, phrase);
    }

    std::vector<std::string> prefixWords;
    for (const std::string& phrase : analysis.entityPhrases)
        if (phrase.find(' ') == std::string::npos && Text::graphemeCount(phrase) >= 3 && !covered.contains(phrase))
            prefixWords.push_back(phrase);
    for (const std::string& word : prefixWords) {
        if (lookups >= maxLookups) continue;
        checkCancellation(token);
        const auto nodes = store->nodes(NodeQuery{std::nullopt, word, 10, 0}, token);
        ++lookups;
        std::vector<Node> kept;
        for (const Node& node : nodes) {
            bool startsWithWord = false;
            const auto firstTokenIs = [&](const std::string& name) {
                const auto tokens = TextTokenizer::tokenize(name);
                return !tokens.empty() && tokens.front().normalized == word;
            };
            startsWithWord = firstTokenIs(node.name) ||
                             std::any_of(node.aliases.begin(), node.aliases.end(), firstTokenIs);
            if (startsWithWord) kept.push_back(node);
        }
        accept(kept, word);
    }
    return result;
}

std::vector<std::string> unmatchedNames(const AnalyzedQuery& analysis, const std::vector<ResolvedEntity>& entities,
                                        const std::vector<Candidate>& candidates) {
    const std::vector<std::string>& names = analysis.requiredNames;
    if (names.empty()) return {};
    std::unordered_set<std::string> covered;
    for (const ResolvedEntity& entity : entities) {
        for (std::string& word : splitWords(entity.phrase)) covered.insert(std::move(word));
        covered.merge(TextMatcher::wordSet(entity.node.name));
        for (const std::string& alias : entity.node.aliases) covered.merge(TextMatcher::wordSet(alias));
    }
    std::vector<std::string> unresolved;
    for (const std::string& name : names) {
        const auto tokens = normalizedTokens(name);
        if (tokens.empty() ||
            std::any_of(tokens.begin(), tokens.end(), [&](const std::string& t) { return !covers(covered, t); }))
            unresolved.push_back(name);
    }
    if (unresolved.empty()) return {};

    // A candidate's words are read when a name first needs them: the search for a name stops
    // at the first candidate that holds it, so most texts are never split into words.
    std::vector<std::optional<std::unordered_set<std::string>>> candidateWords(candidates.size());
    const auto wordsOf = [&](std::size_t i) -> const std::unordered_set<std::string>& {
        if (!candidateWords[i]) candidateWords[i] = TextMatcher::wordSet(candidates[i].fullText());
        return *candidateWords[i];
    };
    std::vector<std::string> unmatched;
    for (const std::string& name : unresolved) {
        const auto tokens = normalizedTokens(name);
        bool found = false;
        for (std::size_t i = 0; i < candidates.size() && !tokens.empty() && !found; ++i) {
            const auto& words = wordsOf(i);
            found = std::all_of(tokens.begin(), tokens.end(), [&](const std::string& t) { return covers(words, t); });
        }
        if (!found) unmatched.push_back(name);
    }
    return unmatched;
}

}  // namespace daxel
