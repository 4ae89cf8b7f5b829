#include "DaxelRetrieval/Engine/RankFusion.hpp"

#include <algorithm>
#include <cmath>

#include "DaxelCore/Privacy/ContentFingerprint.hpp"
#include "DaxelCore/Support/Text.hpp"
#include "DaxelRetrieval/Evidence/TextMatcher.hpp"

namespace daxel {

double RankFusion::confidenceFactor(const Candidate& candidate) const {
    double factor = 1.0;
    if (const Memory* m = candidate.memory()) {
        factor = m->isUserEdited ? 1.0 : 0.6 + 0.4 * m->confidence.rawValue();
    } else if (const Node* n = candidate.node()) {
        factor = n->isUserVerified ? 1.0 : 0.6 + 0.4 * n->confidence.rawValue();
    } else {
        return 1.0;
    }
    if (candidate.layer() == MemoryLayer::inferred) factor *= tuning.inferredLayerFactor;
    return factor;
}

bool RankFusion::matchesIntent(const Candidate& candidate) const {
    if (candidate.source()) return intent == QueryIntent::whatWasIDoing;
    if (const Memory* m = candidate.memory()) {
        const auto kinds = memoryKinds(intent);
        return kinds && kinds->contains(m->kind);
    }
    const auto kinds = nodeKinds(intent);
    return kinds && kinds->contains(candidate.node()->kind);
}

bool RankFusion::isLinkedToEntity(const Candidate& candidate) const {
    if (seeds.empty()) return false;
    if (const Memory* m = candidate.memory())
        return std::any_of(m->subjects.begin(), m->subjects.end(),
                           [&](const TypedID<Node>& id) { return seeds.contains(id); });
    if (const Node* n = candidate.node()) return seeds.contains(n->id);
    const SourceRecord& s = *candidate.source();
    if (seedEvidence.contains(s.id)) return true;
    const auto words = TextMatcher::wordSet(candidate.fullText());
    const auto covered = [&](const std::string& token) {
        if (words.contains(token)) return true;
        const auto variants = QueryAnalyzer::variants(token);
        return std::any_of(variants.begin(), variants.end(), [&](const std::string& v) { return words.contains(v); });
    };
    for (const std::string& name : entityNames) {
        const auto tokens = TextTokenizer::tokenize(name);
        if (!tokens.empty() &&
            std::all_of(tokens.begin(), tokens.end(), [&](const QueryToken& t) { return covered(t.normalized); }))
            return true;
    }
    return false;
}

double RankFusion::score(const Candidate& candidate) const {
    double reciprocal = 0;
    for (const auto& [signal, rank] : candidate.ranks)
        reciprocal += tuning.weight(signal) / (tuning.rrfK + static_cast<double>(std::max<int64_t>(rank, 1)));
    const double age = std::max(now.secondsSince(candidate.recencyTimestamp()), 0.0);
    const double decay = std::pow(2.0, -age / std::max(tuning.recencyHalfLife, 1.0));
    const double confidence = confidenceFactor(candidate);
    const double intentFactor = matchesIntent(candidate) ? tuning.intentBoost
                                : candidate.node()       ? tuning.contextNodeFactor
                                                         : 1.0;
    const double entityFactor = isLinkedToEntity(candidate) ? tuning.entityBoost : 1.0;
    return ((confidence * (reciprocal * (recencyBoost * decay + 1))) * intentFactor) * entityFactor;
}

bool admits(const std::map<RetrievalSignal, int64_t>& ranks, std::optional<float> similarity,
            const AnalyzedQuery& analysis, const RetrievalTuning& tuning) {
    if (ranks.empty()) return false;
    if (ranks.contains(RetrievalSignal::fullText) || ranks.contains(RetrievalSignal::graph)) return true;
    if (ranks.contains(RetrievalSignal::vector) && similarity && *similarity >= tuning.vectorOnlySimilarity)
        return true;
    if (ranks.contains(RetrievalSignal::recency))
        return analysis.intent == QueryIntent::whatWasIDoing || !analysis.hasContentTerms();
    return false;
}

void sortByScore(std::vector<ScoredCandidate>& scored) {
    std::sort(scored.begin(), scored.end(), [](const ScoredCandidate& a, const ScoredCandidate& b) {
        if (a.score != b.score) return a.score > b.score;
        return a.candidate.target.rawID() < b.candidate.target.rawID();
    });
}

std::vector<ScoredCandidate> collapseDuplicates(std::vector<ScoredCandidate> sorted, int64_t limit,
                                                const RetrievalTuning& tuning) {
    std::vector<ScoredCandidate> kept;
    std::unordered_set<std::string> statements;
    std::vector<std::unordered_set<std::uint64_t>> keptShingles;
    for (ScoredCandidate& pair : sorted) {
        if (static_cast<int64_t>(kept.size()) >= limit) break;
        if (const Memory* m = pair.candidate.memory()) {
            if (!statements.insert(ContentFingerprint::normalize(m->statement)).second) continue;
        } else if (const SourceRecord* s = pair.candidate.source()) {
            auto shingles = ContentFingerprint::shingles(Text::graphemePrefix(s->text, 4000), 3);
            const bool duplicate = std::any_of(keptShingles.begin(), keptShingles.end(), [&](const auto& other) {
                std::size_t shared = 0;
                for (std::uint64_t h : shingles) shared += other.contains(h) ? 1 : 0;
                const std::size_t unionSize = shingles.size() + other.size() - shared;
                return unionSize > 0 &&
                       static_cast<double>(shared) / static_cast<double>(unionSize) >= tuning.duplicateSimilarity;
            });
            if (duplicate) continue;
            keptShingles.push_back(std::move(shingles));
        }
        kept.push_back(std::move(pair));
    }
    return kept;
}

}  // namespace daxel
