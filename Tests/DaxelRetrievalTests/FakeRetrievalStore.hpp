#pragma once
// An in-memory store that answers every read of retrieval the way the memory database does
// (matching, ordering, limits), records each call, and lets a test make any operation fail.

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "DaxelCore/Protocols/EmbeddingProvider.hpp"
#include "DaxelCore/Support/Cancellation.hpp"
#include "DaxelCore/Support/DaxelError.hpp"
#include "DaxelCore/Support/Text.hpp"
#include "DaxelCore/Support/URLComponents.hpp"
#include "DaxelRetrieval/Engine/RetrievalStore.hpp"
#include "DaxelRetrieval/Query/TextTokenizer.hpp"

namespace daxel::testing {

inline Date at(double seconds) { return Date(seconds); }

inline SourceRecord sourceRecord(std::string id, std::string text, Date captured, std::string app = "Notes",
                                 std::optional<std::string> bundle = "com.example.notes",
                                 std::optional<std::string> title = std::nullopt,
                                 std::optional<std::string> url = std::nullopt) {
    SourceRecord r;
    r.id = TypedID<SourceRecord>(std::move(id));
    r.text = std::move(text);
    r.capturedAt = captured;
    r.lastSeenAt = captured;
    r.app = AppIdentity{std::move(bundle), std::move(app), std::nullopt};
    r.windowTitle = std::move(title);
    r.url = std::move(url);
    return r;
}

inline Memory memoryRecord(std::string id, MemoryKind kind, std::string statement, Date created,
                           std::vector<std::string> subjects = {}, std::vector<std::string> evidence = {},
                           double confidence = 0.8) {
    Memory m;
    m.id = TypedID<Memory>(std::move(id));
    m.kind = kind;
    m.statement = std::move(statement);
    for (auto& s : subjects) m.subjects.emplace_back(std::move(s));
    for (auto& e : evidence) m.provenance.evidence.push_back(EvidenceRef{TypedID<SourceRecord>(std::move(e))});
    m.confidence = Confidence(confidence);
    m.createdAt = created;
    m.updatedAt = created;
    return m;
}

inline Node nodeRecord(std::string id, NodeKind kind, std::string name, std::vector<std::string> aliases = {},
                       double confidence = 0.8, std::vector<std::string> evidence = {}) {
    Node n;
    n.id = TypedID<Node>(std::move(id));
    n.kind = kind;
    n.name = std::move(name);
    n.aliases = std::move(aliases);
    n.confidence = Confidence(confidence);
    for (auto& e : evidence) n.provenance.evidence.push_back(EvidenceRef{TypedID<SourceRecord>(std::move(e))});
    return n;
}

class FakeRetrievalStore final : public RetrievalStore {
public:
    std::vector<SourceRecord> sourceRows;
    std::vector<Memory> memoryRows;
    std::vector<Node> nodeRows;
    std::vector<Edge> edgeRows;
    std::map<SearchTarget, std::vector<float>> vectors;
    std::string vectorModel = "fake-model";

    /// Called first by every operation with its name ("searchText", "activity", ...); may throw
    /// or wait. Runs on the calling task.
    std::function<void(const std::string& operation)> before;
    /// The same with the call's stop token, for tests that wait for a stop.
    std::function<void(const std::string& operation, std::stop_token token)> beforeWithToken;

    std::vector<std::string> calls() const {
        std::lock_guard lock(mutex_);
        return calls_;
    }
    int count(const std::string& operation) const {
        std::lock_guard lock(mutex_);
        return static_cast<int>(std::count(calls_.begin(), calls_.end(), operation));
    }
    std::vector<ActivityQuery> activityQueries() const {
        std::lock_guard lock(mutex_);
        return activityQueries_;
    }
    std::vector<MemoryQuery> memoryQueries() const {
        std::lock_guard lock(mutex_);
        return memoryQueries_;
    }
    struct NeighborhoodCall {
        std::vector<TypedID<Node>> seeds;
        int64_t maxDepth, maxNodes;
    };
    std::vector<NeighborhoodCall> neighborhoodCalls() const {
        std::lock_guard lock(mutex_);
        return neighborhoodCalls_;
    }
    std::vector<TextSearchQuery> textQueries() const {
        std::lock_guard lock(mutex_);
        return textQueries_;
    }

    std::vector<SourceRecord> sources(const std::vector<TypedID<SourceRecord>>& ids, std::stop_token t) override {
        enter("sources", t);
        return byIDs(sourceRows, ids);
    }

    std::vector<SourceRecord> activity(const ActivityQuery& q, std::stop_token t) override {
        enter("activity", t);
        {
            std::lock_guard lock(mutex_);
            activityQueries_.push_back(q);
        }
        if (q.appBundleIDs && q.appBundleIDs->empty()) return {};
        std::vector<SourceRecord> out;
        for (const SourceRecord& r : sourceRows) {
            if (q.within && !(r.lastSeenAt >= q.within->start && r.capturedAt <= q.within->end())) continue;
            if (q.appBundleIDs && !(r.app.bundleID && q.appBundleIDs->contains(*r.app.bundleID))) continue;
            out.push_back(r);
        }
        std::stable_sort(out.begin(), out.end(),
                         [](const SourceRecord& a, const SourceRecord& b) { return a.lastSeenAt > b.lastSeenAt; });
        if (static_cast<int64_t>(out.size()) > q.limit) out.resize(static_cast<std::size_t>(std::max<int64_t>(q.limit, 0)));
        return out;
    }

    std::vector<Memory> memories(const std::vector<TypedID<Memory>>& ids, std::stop_token t) override {
        enter("memoriesByID", t);
        return byIDs(memoryRows, ids);
    }

    std::vector<Memory> memories(const MemoryQuery& q, std::stop_token t) override {
        enter("memories", t);
        {
            std::lock_guard lock(mutex_);
            memoryQueries_.push_back(q);
        }
        if ((q.kinds && q.kinds->empty()) || (q.layers && q.layers->empty())) return {};
        std::vector<Memory> out;
        for (const Memory& m : memoryRows) {
            if (q.subject && std::find(m.subjects.begin(), m.subjects.end(), *q.subject) == m.subjects.end()) continue;
            if (q.kinds && !q.kinds->contains(m.kind)) continue;
            if (q.layers && !q.layers->contains(m.layer)) continue;
            if (!q.statuses.empty() && !q.statuses.contains(m.status)) continue;
            out.push_back(m);
        }
        std::stable_sort(out.begin(), out.end(), [](const Memory& a, const Memory& b) { return a.updatedAt > b.updatedAt; });
        return window(std::move(out), q.limit, q.offset);
    }

    std::vector<Node> findNodes(const std::string& name, const std::optional<NodeKind>& kind,
                                std::stop_token t) override {
        enter("findNodes", t);
        const std::string wanted = normalize(name);
        if (wanted.empty()) return {};
        std::vector<Node> out;
        for (const Node& n : nodeRows) {
            if (kind && n.kind != *kind) continue;
            bool match = normalize(n.name) == wanted;
            for (const auto& alias : n.aliases) match = match || normalize(alias) == wanted;
            if (match) out.push_back(n);
        }
        std::stable_sort(out.begin(), out.end(), [](const Node& a, const Node& b) {
            if (a.isUserVerified != b.isUserVerified) return a.isUserVerified;
            if (a.confidence != b.confidence) return a.confidence > b.confidence;
            return a.updatedAt > b.updatedAt;
        });
        return out;
    }

    std::vector<Node> nodes(const NodeQuery& q, std::stop_token t) override {
        enter("nodesByPrefix", t);
        const std::string prefix = q.namePrefix ? normalize(*q.namePrefix) : "";
        std::vector<Node> out;
        for (const Node& n : nodeRows) {
            if (q.kinds && !q.kinds->contains(n.kind)) continue;
            bool match = prefix.empty() || normalize(n.name).starts_with(prefix);
            for (const auto& alias : n.aliases) match = match || normalize(alias).starts_with(prefix);
            if (match) out.push_back(n);
        }
        std::stable_sort(out.begin(), out.end(), [&](const Node& a, const Node& b) {
            if (normalize(a.name) != normalize(b.name)) return normalize(a.name) < normalize(b.name);
            return a.id.rawValue < b.id.rawValue;
        });
        return window(std::move(out), q.limit, q.offset);
    }

    std::vector<Node> nodes(const std::vector<TypedID<Node>>& ids, std::stop_token t) override {
        enter("nodesByID", t);
        return byIDs(nodeRows, ids);
    }

    GraphNeighborhood neighborhood(const std::vector<TypedID<Node>>& seeds, int64_t maxDepth, int64_t maxNodes,
                                   const std::optional<std::set<EdgeKind>>& edgeKinds, std::stop_token t) override {
        enter("neighborhood", t);
        {
            std::lock_guard lock(mutex_);
            neighborhoodCalls_.push_back({seeds, maxDepth, maxNodes});
        }
        maxDepth = std::clamp<int64_t>(maxDepth, 0, 6);
        maxNodes = std::clamp<int64_t>(maxNodes, 0, 5000);
        GraphNeighborhood out;
        std::vector<TypedID<Node>> visited, frontier;
        auto visit = [&](const TypedID<Node>& id, int64_t depth) {
            if (static_cast<int64_t>(visited.size()) >= maxNodes) {
                out.truncated = true;
                return false;
            }
            visited.push_back(id);
            out.depthByNode[id] = depth;
            return true;
        };
        for (const auto& seed : seeds) {
            if (out.depthByNode.contains(seed) || !nodeNamed(seed)) continue;
            if (!visit(seed, 0)) break;
            frontier.push_back(seed);
        }
        for (int64_t hop = 1; hop <= maxDepth && !frontier.empty() && !out.truncated; ++hop) {
            std::vector<TypedID<Node>> next;
            for (const auto& from : frontier) {
                std::vector<const Edge*> around;
                for (const Edge& e : edgeRows)
                    if ((e.from == from || e.to == from) && (!edgeKinds || edgeKinds->contains(e.kind)))
                        around.push_back(&e);
                std::sort(around.begin(), around.end(), [](const Edge* a, const Edge* b) {
                    if (a->confidence != b->confidence) return a->confidence > b->confidence;
                    return a->updatedAt > b->updatedAt;
                });
                for (const Edge* e : around) {
                    const TypedID<Node>& other = e->from == from ? e->to : e->from;
                    if (out.depthByNode.contains(other) || !nodeNamed(other)) continue;
                    if (!visit(other, hop)) break;
                    next.push_back(other);
                }
                if (out.truncated) break;
            }
            frontier = std::move(next);
        }
        for (const auto& id : visited) out.nodes.push_back(*nodeNamed(id));
        return out;
    }

    std::vector<TextSearchHit> searchText(const TextSearchQuery& q, std::stop_token t) override {
        enter("searchText", t);
        {
            std::lock_guard lock(mutex_);
            textQueries_.push_back(q);
        }
        if (q.limit <= 0) return {};
        std::vector<std::string> tokens;
        for (const auto& token : TextTokenizer::tokenize(q.text)) tokens.push_back(token.normalized);
        if (tokens.empty()) return {};
        std::vector<TextSearchHit> hits;
        auto consider = [&](const SearchTarget& target, const std::string& text, Date timestamp) {
            const auto words = TextTokenizer::tokenize(text);
            double score = 0;
            for (std::size_t k = 0; k < tokens.size(); ++k) {
                int found = 0;
                for (const auto& w : words)
                    found += (k + 1 == tokens.size() ? w.normalized.starts_with(tokens[k]) : w.normalized == tokens[k]);
                if (found == 0) return;
                score += found;
            }
            hits.push_back({target, score, "", timestamp});
        };
        if (q.filters.targetKinds.contains(SearchTargetKind::source))
            for (const SourceRecord& r : sourceRows)
                if (sourcePasses(r, q.filters)) consider(SearchTarget::source(r.id), r.text, r.capturedAt);
        if (q.filters.targetKinds.contains(SearchTargetKind::memory))
            for (const Memory& m : memoryRows)
                if (q.filters.includeInactiveMemories || m.status == MemoryStatus::active)
                    consider(SearchTarget::memory(m.id), m.statement, m.occurredAt.value_or(m.createdAt));
        if (q.filters.targetKinds.contains(SearchTargetKind::node))
            for (const Node& n : nodeRows)
                if (!q.filters.nodeKinds || q.filters.nodeKinds->contains(n.kind))
                    consider(SearchTarget::node(n.id), n.name + " " + n.summary.value_or(""), n.updatedAt);
        std::stable_sort(hits.begin(), hits.end(), [](const TextSearchHit& a, const TextSearchHit& b) {
            if (a.score != b.score) return a.score > b.score;
            if (a.timestamp != b.timestamp) return a.timestamp > b.timestamp;
            return a.target.rawID() < b.target.rawID();
        });
        if (static_cast<int64_t>(hits.size()) > q.limit) hits.resize(static_cast<std::size_t>(q.limit));
        return hits;
    }

    std::vector<VectorHit> nearestNeighbors(const VectorQuery& q, std::stop_token t) override {
        enter("nearestNeighbors", t);
        if (q.limit <= 0 || q.modelID != vectorModel) return {};
        const auto unit = [](const std::vector<float>& v) {
            double sum = 0;
            for (float x : v) sum += double(x) * x;
            std::vector<float> out;
            for (float x : v) out.push_back(static_cast<float>(x / std::sqrt(sum)));
            return out;
        };
        const auto query = unit(q.vector);
        std::vector<VectorHit> hits;
        for (const auto& [target, stored] : vectors) {
            if (stored.size() != query.size() || !q.filters.targetKinds.contains(target.kind())) continue;
            if (target.kind() == SearchTargetKind::source) {
                const auto* r = sourceNamed(target.rawID());
                if (!r || !sourcePasses(*r, q.filters)) continue;
            }
            const auto u = unit(stored);
            float dot = 0;
            for (std::size_t i = 0; i < u.size(); ++i) dot += u[i] * query[i];
            if (dot >= q.minimumSimilarity) hits.push_back({target, std::min(dot, 1.0f)});
        }
        std::sort(hits.begin(), hits.end(), [](const VectorHit& a, const VectorHit& b) {
            if (a.similarity != b.similarity) return a.similarity > b.similarity;
            return a.target.rawID() < b.target.rawID();
        });
        if (static_cast<int64_t>(hits.size()) > q.limit) hits.resize(static_cast<std::size_t>(q.limit));
        return hits;
    }

private:
    void enter(const std::string& operation, const std::stop_token& token) {
        {
            std::lock_guard lock(mutex_);
            calls_.push_back(operation);
        }
        if (before) before(operation);
        if (beforeWithToken) beforeWithToken(operation, token);
        checkCancellation(token);
    }

    static std::string normalize(const std::string& text) {
        std::string out;
        const std::string folded = TextTokenizer::fold(text);
        for (auto piece : Text::splitOnWhiteSpace(folded)) {
            if (!out.empty()) out += ' ';
            out.append(piece);
        }
        return out;
    }

    template <class Record, class ID>
    static std::vector<Record> byIDs(const std::vector<Record>& rows, const std::vector<ID>& ids) {
        std::vector<Record> out;
        std::set<std::string> wanted;
        for (const auto& id : ids) wanted.insert(id.rawValue);
        for (const Record& r : rows)
            if (wanted.erase(r.id.rawValue) > 0) out.push_back(r);
        return out;
    }

    template <class Record>
    static std::vector<Record> window(std::vector<Record> rows, int64_t limit, int64_t offset) {
        const auto from = static_cast<std::size_t>(std::clamp<int64_t>(offset, 0, static_cast<int64_t>(rows.size())));
        rows.erase(rows.begin(), rows.begin() + static_cast<std::ptrdiff_t>(from));
        if (static_cast<int64_t>(rows.size()) > limit) rows.resize(static_cast<std::size_t>(std::max<int64_t>(limit, 0)));
        return rows;
    }

    const Node* nodeNamed(const TypedID<Node>& id) const {
        for (const Node& n : nodeRows)
            if (n.id == id) return &n;
        return nullptr;
    }
    const SourceRecord* sourceNamed(const std::string& id) const {
        for (const SourceRecord& r : sourceRows)
            if (r.id.rawValue == id) return &r;
        return nullptr;
    }

    static bool sourcePasses(const SourceRecord& r, const SearchFilters& f) {
        if (f.capturedWithin && !(r.capturedAt <= f.capturedWithin->end() && r.lastSeenAt >= f.capturedWithin->start))
            return false;
        if (f.appBundleIDs && !(r.app.bundleID && f.appBundleIDs->contains(*r.app.bundleID))) return false;
        if (f.urlHosts) {
            if (!r.url) return false;
            const auto c = URLComponents::parse(*r.url);
            if (!c || !c->host() || !f.urlHosts->contains(Text::lowercased(*c->host()))) return false;
        }
        return true;
    }

    mutable std::mutex mutex_;
    std::vector<std::string> calls_;
    std::vector<ActivityQuery> activityQueries_;
    std::vector<MemoryQuery> memoryQueries_;
    std::vector<TextSearchQuery> textQueries_;
    std::vector<NeighborhoodCall> neighborhoodCalls_;
};

/// An embedder that hands out vectors set by the test, per text.
class FakeEmbedder final : public EmbeddingProvider {
public:
    std::map<std::string, std::vector<float>> vectorFor;
    std::vector<float> fallback{0, 0, 0};
    int64_t reportedDimensions = 3;
    std::string model = "fake-model";
    std::function<void()> before;
    std::atomic<int> calls{0};

    std::string modelID() const override { return model; }
    int64_t dimensions() const override { return reportedDimensions; }
    bool isLocal() const override { return true; }
    std::vector<std::vector<float>> embed(const std::vector<std::string>& texts, std::stop_token token) override {
        ++calls;
        if (before) before();
        checkCancellation(token);
        std::vector<std::vector<float>> out;
        for (const auto& text : texts) {
            const auto it = vectorFor.find(text);
            out.push_back(it == vectorFor.end() ? fallback : it->second);
        }
        return out;
    }
};

}  // namespace daxel::testing
