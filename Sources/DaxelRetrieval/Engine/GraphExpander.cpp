#include "DaxelRetrieval/Engine/GraphExpander.hpp"

#include <algorithm>
#include <limits>
#include <mutex>
#include <set>

#include "DaxelCore/Support/Task.hpp"

namespace daxel {

GraphCandidates GraphExpander::expand(const std::vector<TypedID<Node>>& seeds, std::stop_token token) const {
    GraphCandidates out;
    if (seeds.empty()) return out;
    out.seeds.insert(seeds.begin(), seeds.end());

    if (maxDepth >= 1) {
        GraphNeighborhood walk = graphStore->neighborhood(
            seeds, maxDepth, std::max<int64_t>(nodeBudget, static_cast<int64_t>(seeds.size())), std::nullopt, token);
        for (Node& node : walk.nodes) {
            auto id = node.id;
            out.nodes.insert_or_assign(std::move(id), std::move(node));
        }
        out.depthByNode.insert(walk.depthByNode.begin(), walk.depthByNode.end());
        out.truncated = walk.truncated;
    } else {
        for (Node& node : graphStore->nodes(seeds, token)) {
            auto id = node.id;
            out.nodes.insert_or_assign(std::move(id), std::move(node));
        }
    }
    std::unordered_map<TypedID<Node>, std::size_t> seedRank;
    for (std::size_t i = 0; i < seeds.size(); ++i) {
        seedRank.try_emplace(seeds[i], i);
        if (out.nodes.contains(seeds[i])) out.depthByNode[seeds[i]] = 0;
    }

    constexpr auto kLargest = std::numeric_limits<int64_t>::max();
    const auto depthOf = [&](const Node& n) {
        const auto it = out.depthByNode.find(n.id);
        return it == out.depthByNode.end() ? kLargest : it->second;
    };
    const auto seedRankOf = [&](const Node& n) {
        const auto it = seedRank.find(n.id);
        return it == seedRank.end() ? std::numeric_limits<std::size_t>::max() : it->second;
    };
    std::vector<const Node*> ranked;
    for (const auto& [id, node] : out.nodes)
        if (node.kind != NodeKind::styleProfile) ranked.push_back(&node);
    std::sort(ranked.begin(), ranked.end(), [&](const Node* a, const Node* b) {
        if (depthOf(*a) != depthOf(*b)) return depthOf(*a) < depthOf(*b);
        if (seedRankOf(*a) != seedRankOf(*b)) return seedRankOf(*a) < seedRankOf(*b);
        if (a->confidence != b->confidence) return a->confidence > b->confidence;
        return a->id.rawValue < b->id.rawValue;
    });

    std::vector<TypedID<Node>> lookup;
    for (std::size_t i = 0; i < ranked.size() && static_cast<int64_t>(i) < maxNodesForMemoryLookup; ++i)
        lookup.push_back(ranked[i]->id);
    const auto fetched = fetchMemories(lookup, token);

    std::set<int64_t> levels;
    for (const Node* node : ranked)
        if (depthOf(*node) != kLargest) levels.insert(depthOf(*node));
    std::unordered_set<std::string> placed;
    for (int64_t level : levels) {
        std::vector<const Node*> levelNodes;
        for (const Node* node : ranked)
            if (depthOf(*node) == level) levelNodes.push_back(node);
        std::vector<const Memory*> levelMemories;
        for (const Node* node : levelNodes) {
            const auto it = fetched.find(node->id);
            if (it == fetched.end()) continue;
            for (const Memory& memory : it->second)
                if (placed.insert(memory.id.rawValue).second) levelMemories.push_back(&memory);
        }
        std::stable_sort(levelMemories.begin(), levelMemories.end(),
                         [&](const Memory* a, const Memory* b) { return memoryOrder(*a, *b); });
        for (const Memory* memory : levelMemories) out.memories.insert_or_assign(memory->id, *memory);

        const auto appendNodes = [&] {
            for (const Node* node : levelNodes) out.ordered.push_back(SearchTarget::node(node->id));
        };
        const auto appendMemories = [&] {
            for (const Memory* memory : levelMemories) out.ordered.push_back(SearchTarget::memory(memory->id));
        };
        if (intent == QueryIntent::personProfile) {
            appendNodes();
            appendMemories();
        } else {
            appendMemories();
            appendNodes();
        }
        if (level == 0) {
            const auto evidence = seedEvidence(levelNodes);
            out.ordered.insert(out.ordered.end(), evidence.begin(), evidence.end());
        }
    }
    return out;
}

std::unordered_map<TypedID<Node>, std::vector<Memory>> GraphExpander::fetchMemories(
    const std::vector<TypedID<Node>>& ids, std::stop_token token) const {
    std::unordered_map<TypedID<Node>, std::vector<Memory>> byNode;
    if (ids.empty()) return byNode;
    const std::set<MemoryStatus> statuses =
        includeInactiveMemories
            ? std::set<MemoryStatus>{MemoryStatus::active, MemoryStatus::superseded, MemoryStatus::retracted}
            : std::set<MemoryStatus>{MemoryStatus::active};
    std::mutex mutex;
    TaskGroup group(token);  // the first failure stops the other lookups
    for (const TypedID<Node>& id : ids) {
        group.add([&, id](std::stop_token t) {
            MemoryQuery query;
            query.subject = id;
            query.statuses = statuses;
            query.limit = memoriesPerNode;
            query.offset = 0;
            auto memories = memoryStore->memories(query, t);
            std::lock_guard lock(mutex);
            byNode.insert_or_assign(id, std::move(memories));
        });
    }
    group.wait();
    return byNode;
}

bool GraphExpander::memoryOrder(const Memory& a, const Memory& b) const {
    const auto preferred = memoryKinds(intent);  // the kinds the intent asks for come first
    const bool aPreferred = preferred && preferred->contains(a.kind);
    const bool bPreferred = preferred && preferred->contains(b.kind);
    if (aPreferred != bPreferred) return aPreferred;
    if (a.confidence != b.confidence) return a.confidence > b.confidence;
    const Date da = a.occurredAt.value_or(a.createdAt), db = b.occurredAt.value_or(b.createdAt);
    if (da != db) return da > db;
    return a.id.rawValue < b.id.rawValue;
}

std::vector<SearchTarget> GraphExpander::seedEvidence(const std::vector<const Node*>& nodes) const {
    std::vector<SearchTarget> out;
    std::unordered_set<std::string> added;
    for (const Node* node : nodes) {
        const auto ids = node->provenance.sourceRecordIDs();
        for (std::size_t i = 0; i < ids.size() && static_cast<int64_t>(i) < evidencePerSeed; ++i)
            if (added.insert(ids[i].rawValue).second) out.push_back(SearchTarget::source(ids[i]));
    }
    return out;
}

}  // namespace daxel
