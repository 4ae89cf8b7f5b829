#include "DaxelRetrieval/Engine/HybridRetrievalEngine.hpp"

#include <algorithm>
#include <limits>
#include <map>
#include <optional>

#include "DaxelCore/Support/Cancellation.hpp"
#include "DaxelCore/Support/DaxelError.hpp"
#include "DaxelRetrieval/Engine/ConcurrentCalls.hpp"
#include "DaxelRetrieval/Engine/FullTextSearcher.hpp"
#include "DaxelRetrieval/Engine/SearchFilterNarrowing.hpp"
#include "DaxelRetrieval/Engine/StructuredSearcher.hpp"
#include "DaxelRetrieval/Engine/VectorSearcher.hpp"
#include "DaxelRetrieval/Evidence/RetrievedItemBuilder.hpp"

namespace daxel {

namespace {

using RankTable = std::unordered_map<SearchTarget, std::map<RetrievalSignal, int64_t>>;

/// Ranks from 1 in the list's order, for at most `count` targets; an earlier rank stays.
void record(RankTable& table, const std::vector<SearchTarget>& targets, RetrievalSignal signal, int64_t count) {
    for (std::size_t n = 0; n < targets.size() && static_cast<int64_t>(n) < count; ++n)
        table[targets[n]].try_emplace(signal, static_cast<int64_t>(n) + 1);
}

std::vector<TypedID<Node>> graphSeeds(const std::vector<ResolvedEntity>& entities, const FullTextCandidates& fullText,
                                      const AnalyzedQuery& analysis) {
    std::vector<TypedID<Node>> seeds;
    if (!entities.empty()) {
        for (std::size_t i = 0; i < entities.size() && i < 8; ++i) seeds.push_back(entities[i].node.id);
        return seeds;
    }
    if (!analysis.hasContentTerms()) return seeds;
    for (const SearchTarget& target : fullText.ordered) {
        if (seeds.size() == 3) break;
        if (target.kind() == SearchTargetKind::node) seeds.emplace_back(target.rawID());
    }
    return seeds;
}

std::string tokenPhrase(const std::string& text) {
    std::string phrase;
    for (const QueryToken& token : TextTokenizer::tokenize(text)) {
        if (!phrase.empty()) phrase += ' ';
        phrase += token.normalized;
    }
    return phrase;
}

RankFusion makeFusion(const RetrievalTuning& tuning, const AnalyzedQuery& analysis,
                      const std::vector<ResolvedEntity>& entities, const GraphCandidates& graph, Date now) {
    RankFusion fusion;
    fusion.tuning = tuning;
    fusion.now = now;
    fusion.intent = analysis.intent;
    fusion.recencyBoost = analysis.intent == QueryIntent::whatWasIDoing || (analysis.time && analysis.time->isSoft)
                              ? tuning.activityRecencyBoost
                              : tuning.recencyBoost;
    fusion.seeds = graph.seeds;
    std::set<std::string> names;
    for (const ResolvedEntity& entity : entities) {
        fusion.seeds.insert(entity.node.id);
        for (const auto& id : entity.node.provenance.sourceRecordIDs()) fusion.seedEvidence.insert(id);
        names.insert(entity.phrase);
        names.insert(TextTokenizer::normalizedPhrase(entity.node.name));
        for (const std::string& alias : entity.node.aliases) names.insert(tokenPhrase(alias));
    }
    names.erase("");
    fusion.entityNames.assign(names.begin(), names.end());
    return fusion;
}

/// The application's name holds the fragment's words as whole words, in any letter case:
/// "code" finds "Visual Studio Code" but not "Xcode".
bool nameHoldsWords(const std::string& appName, const std::vector<std::string>& fragment) {
    if (fragment.empty()) return false;
    std::vector<std::string> words;
    for (QueryToken& token : TextTokenizer::tokenize(appName)) words.push_back(std::move(token.normalized));
    if (words.size() < fragment.size()) return false;
    for (std::size_t start = 0; start + fragment.size() <= words.size(); ++start)
        if (std::equal(fragment.begin(), fragment.end(), words.begin() + static_cast<std::ptrdiff_t>(start)))
            return true;
    return false;
}

std::vector<Candidate> narrowedToApps(std::vector<Candidate> candidates, const std::vector<AppMention>& apps) {
    if (apps.empty()) return candidates;
    std::vector<std::vector<std::string>> fragments;
    for (const AppMention& app : apps) {
        std::vector<std::string> words;
        for (QueryToken& token : TextTokenizer::tokenize(app.nameFragment)) words.push_back(std::move(token.normalized));
        fragments.push_back(std::move(words));
    }
    std::vector<Candidate> kept;
    for (const Candidate& candidate : candidates) {
        const bool fromApp = std::any_of(
            candidate.evidenceSources.begin(), candidate.evidenceSources.end(), [&](const SourceRecord& s) {
                return std::any_of(fragments.begin(), fragments.end(),
                                   [&](const auto& fragment) { return nameHoldsWords(s.app.name, fragment); });
            });
        if (fromApp) kept.push_back(candidate);
    }
    if (kept.empty()) return candidates;  // an application mention never empties the list
    return kept;
}

RetrievedItem makeItem(const ScoredCandidate& pair, const std::vector<std::string>& terms, int64_t snippetCharacters) {
    const Candidate& c = pair.candidate;
    RetrievedItem item;
    item.target = c.target;
    item.score = pair.score;
    item.ranks = c.ranks;
    item.title = RetrievedItemBuilder::title(c);
    item.snippet = RetrievedItemBuilder::snippet(c, terms, snippetCharacters);
    item.timestamp = c.timestamp();
    item.layer = c.layer();
    if (const Memory* m = c.memory()) {
        item.evidence = m->provenance.evidence;
    } else if (const Node* n = c.node()) {
        item.evidence = n->provenance.evidence;
    } else {
        item.evidence = {EvidenceRef{c.source()->id}};
    }
    if (!c.evidenceSources.empty()) {
        item.appName = c.evidenceSources.front().app.name;
        item.url = c.evidenceSources.front().url;
    }
    return item;
}

/// Doubling stays within a signed 64-bit count: larger limits are clamped.
int64_t clampedLimit(int64_t limit) {
    constexpr int64_t largest = std::numeric_limits<int64_t>::max() / 8;
    return std::clamp<int64_t>(limit, 1, largest);
}

}  // namespace

HybridRetrievalEngine::HybridRetrievalEngine(std::shared_ptr<RetrievalStore> store,
                                             std::shared_ptr<EmbeddingProvider> embedder,
                                             std::shared_ptr<const WallClock> clock,
                                             std::shared_ptr<const Calendar> calendar, RetrievalTuning tuning)
    : store_(std::move(store)),
      embedder_(std::move(embedder)),
      clock_(std::move(clock)),
      analyzer_(std::move(calendar), 8),
      tuning_(std::move(tuning)) {}

void HybridRetrievalEngine::rethrowIfCancelled(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const CancellationError&) {
        throw;
    } catch (const DaxelError& e) {
        if (e.is<DaxelError::Cancelled>()) throw;
    } catch (...) {
    }
}

RetrievalResult HybridRetrievalEngine::retrieve(const RetrievalQuery& query, std::stop_token token) {
    return retrieveDetailed(query, std::move(token)).result;
}

HybridRetrievalOutput HybridRetrievalEngine::retrieveDetailed(const RetrievalQuery& query, std::stop_token token) {
    const Date now = clock_->now();
    HybridRetrievalOutput out;
    out.analysis = analyzer_.analyze(query.text, now);
    out.effectiveFilters = narrowed(query.filters, out.analysis.time);
    const AnalyzedQuery& analysis = out.analysis;
    const SearchFilters& filters = out.effectiveFilters;
    const int64_t limit = clampedLimit(query.limit);
    const int64_t perSignal = std::max(limit * 2, tuning_.candidatesPerSignal);
    if (analysis.tokens.empty()) return out;

    std::set<RetrievalSignal>& degraded = out.result.degradedSignals;
    const FullTextQueryPlan plan(analysis.keywords, 10);
    FullTextCandidates fullText;
    std::optional<VectorCandidates> vector;
    std::optional<StructuredCandidates> structured;
    std::vector<ResolvedEntity> entities;
    {
        CallSlot<FullTextCandidates> fullTextCall;
        CallSlot<std::optional<VectorCandidates>> vectorCall;
        CallSlot<std::optional<StructuredCandidates>> structuredCall;
        CallSlot<std::vector<ResolvedEntity>> entityCall;
        TaskGroup group(token);  // dropped early, it stops the calls not yet awaited and waits for them
        const auto vectorSearch = [&](std::stop_token t) -> std::optional<VectorCandidates> {
            if (!embedder_) return std::nullopt;
            if (!analysis.hasContentTerms()) return VectorCandidates{};
            try {
                return VectorSearcher{store_, embedder_, perSignal, tuning_.minimumVectorSimilarity}.search(
                    analysis.semanticText, filters, t);
            } catch (...) {
                return std::nullopt;  // even a cancellation only degrades this signal
            }
        };
        // Without an embedder or content terms the answer is known at once: no thread for it.
        if (embedder_ && analysis.hasContentTerms()) vectorCall.start(group, vectorSearch);
        else vectorCall.runHere(vectorSearch, group.token());
        const auto structuredSearch = [&](std::stop_token t) {
            return StructuredSearcher{store_, store_, perSignal, tuning_.defaultActivityWindow}.search(analysis, filters,
                                                                                                     now, t);
        };
        // So, too, for the structured and entity signals when they have nothing to ask the store.
        if (StructuredSearcher::applies(analysis, filters)) structuredCall.start(group, structuredSearch);
        else structuredCall.runHere(structuredSearch, group.token());
        const auto entitySearch = [&](std::stop_token t) {
            return EntityResolver{store_, tuning_.maxEntityLookups}.resolve(analysis, t);
        };
        if (!analysis.entityPhrases.empty()) entityCall.start(group, entitySearch);
        else entityCall.runHere(entitySearch, group.token());
        // The full-text signal, awaited first, runs on this thread while the others run on theirs.
        fullTextCall.runHere(
            [&](std::stop_token t) { return FullTextSearcher{store_, perSignal}.search(plan, filters, t); },
            group.token());

        fullText = fullTextCall.await();
        vector = vectorCall.await();
        if (!vector) degraded.insert(RetrievalSignal::vector);
        try {
            structured = structuredCall.await();
        } catch (...) {
            rethrowIfCancelled(std::current_exception());
            degraded.insert(RetrievalSignal::recency);
        }
        try {
            entities = entityCall.await();
        } catch (...) {
            rethrowIfCancelled(std::current_exception());
            degraded.insert(RetrievalSignal::graph);
        }
    }

    GraphCandidates graph;
    const auto seeds = graphSeeds(entities, fullText, analysis);
    if (!seeds.empty()) {
        const GraphExpander expander{store_,
                                     store_,
                                     std::min(tuning_.maxGraphDepth, std::max<int64_t>(query.graphDepth, 0)),
                                     std::max<int64_t>(query.graphNodeBudget, 1),
                                     tuning_.maxNodesForMemoryLookup,
                                     tuning_.memoriesPerNode,
                                     tuning_.evidencePerSeed,
                                     filters.includeInactiveMemories,
                                     analysis.intent};
        try {
            graph = expander.expand(seeds, token);
        } catch (...) {
            rethrowIfCancelled(std::current_exception());
            degraded.insert(RetrievalSignal::graph);
            graph = GraphCandidates{};
        }
    }

    KnownRows known;
    known.nodes = graph.nodes;
    for (const ResolvedEntity& entity : entities) known.nodes.insert_or_assign(entity.node.id, entity.node);
    if (structured) {
        known.memories = structured->memories;
        known.sources = structured->sources;
    }
    for (const auto& [id, memory] : graph.memories) known.memories.try_emplace(id, memory);

    RankTable ranks;
    record(ranks, fullText.ordered, RetrievalSignal::fullText, perSignal);
    if (vector) record(ranks, vector->ordered, RetrievalSignal::vector, perSignal);
    record(ranks, graph.ordered, RetrievalSignal::graph, perSignal * 2);
    if (structured) record(ranks, structured->ordered, RetrievalSignal::recency, perSignal);

    const auto similarityOf = [&](const SearchTarget& target) -> std::optional<float> {
        if (!vector) return std::nullopt;
        const auto it = vector->similarity.find(target);
        if (it == vector->similarity.end()) return std::nullopt;
        return it->second;
    };
    std::vector<SearchTarget> admitted;
    for (const auto& [target, signals] : ranks)
        if (admits(signals, similarityOf(target), analysis, tuning_)) admitted.push_back(target);
    std::sort(admitted.begin(), admitted.end(), [](const SearchTarget& a, const SearchTarget& b) {
        if (a.rawID() != b.rawID()) return a.rawID() < b.rawID();
        return a.kind() < b.kind();
    });

    const HydratedRows hydrated = CandidateHydrator(store_).hydrate(admitted, known, token);
    const MetadataFilter metadata(filters);
    std::vector<Candidate> candidates;
    for (const SearchTarget& target : admitted) {
        const auto row = hydrated.rows.find(target);
        if (row == hydrated.rows.end()) continue;
        Candidate candidate = CandidateHydrator::candidate(target, row->second, hydrated.rowsKnown);
        if (const auto it = ranks.find(target); it != ranks.end()) candidate.ranks = it->second;
        candidate.vectorSimilarity = similarityOf(target);
        if (const auto it = fullText.snippets.find(target); it != fullText.snippets.end())
            candidate.ftsSnippet = it->second;
        if (metadata.accepts(candidate)) candidates.push_back(std::move(candidate));
    }
    candidates = narrowedToApps(std::move(candidates), analysis.apps);

    const RankFusion fusion = makeFusion(tuning_, analysis, entities, graph, now);
    std::vector<ScoredCandidate> scored;
    scored.reserve(candidates.size());
    for (const Candidate& candidate : candidates) scored.push_back({candidate, fusion.score(candidate)});
    sortByScore(scored);
    std::vector<ScoredCandidate> final = collapseDuplicates(std::move(scored), limit, tuning_);
    // The full-text snippets the store left unread are read now, for the kept items only.
    if (!fullText.unreadSnippets.empty()) {
        std::vector<SearchTarget> kept;
        for (const ScoredCandidate& pair : final) kept.push_back(pair.candidate.target);
        auto snippets = FullTextSearcher::readSnippets(*store_, fullText, kept, token);
        for (ScoredCandidate& pair : final)
            if (auto it = snippets.find(pair.candidate.target); it != snippets.end())
                pair.candidate.ftsSnippet = std::move(it->second);
    }

    std::vector<std::string> terms;
    for (const SearchKeyword& keyword : analysis.keywords) terms.push_back(keyword.term);
    terms.insert(terms.end(), analysis.properNouns.begin(), analysis.properNouns.end());
    for (const ScoredCandidate& pair : final) {
        out.result.items.push_back(makeItem(pair, terms, tuning_.snippetCharacters));
        for (const SourceRecord& source : pair.candidate.evidenceSources) out.sources.insert_or_assign(source.id, source);
    }
    for (const ResolvedEntity& entity : entities) out.resolvedEntities.push_back(entity.node);
    out.unmatchedProperNouns = unmatchedNames(analysis, entities, candidates);
    out.graphTruncated = graph.truncated;
    return out;
}

}  // namespace daxel
