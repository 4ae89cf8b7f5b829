#include "DaxelAI/Agent/AgentFollowUps.hpp"

#include <algorithm>
#include <map>

#include "DaxelCore/Support/Cancellation.hpp"

namespace daxel::AgentFollowUps {

namespace {

constexpr size_t rankedNodeLimit = 6;
constexpr size_t entityQuestionLimit = 2;
constexpr size_t questionLimit = 3;

std::optional<std::string> entityQuestion(const Node& node) {
    switch (node.kind) {
        case NodeKind::organization: case NodeKind::project: case NodeKind::conversation:
        case NodeKind::event: case NodeKind::topic: case NodeKind::document:
            return "What's the latest on " + node.name + "?";
        case NodeKind::person:
            return "What else has " + node.name + " been working on?";
        default:
            return std::nullopt;
    }
}

}  // namespace

std::vector<std::string> suggest(const std::vector<Citation>& citations, MemoryRecordStore& memoryStore,
                                 GraphStore& graph) {
    std::vector<TypedID<Memory>> ids;
    for (const auto& c : citations)
        if (c.memoryID && std::find(ids.begin(), ids.end(), *c.memoryID) == ids.end()) ids.push_back(*c.memoryID);
    if (ids.empty()) return {};
    std::vector<Memory> memories;
    try {
        memories = memoryStore.memories(ids);
    } catch (...) {
        return {};
    }
    if (memories.empty()) return {};

    std::vector<TypedID<Node>> order;
    std::map<TypedID<Node>, size_t> counts;
    for (const auto& m : memories)
        for (const auto& subject : m.subjects)
            if (counts[subject]++ == 0) order.push_back(subject);
    std::stable_sort(order.begin(), order.end(),
                     [&](const TypedID<Node>& a, const TypedID<Node>& b) { return counts[a] > counts[b]; });

    std::map<TypedID<Node>, Node> nodes;
    try {
        const std::vector<TypedID<Node>> top(order.begin(), order.begin() + std::min(order.size(), rankedNodeLimit));
        if (!top.empty())
            for (auto& n : graph.nodes(top)) nodes.try_emplace(n.id, std::move(n));
    } catch (...) {
        nodes.clear();
    }

    std::vector<std::string> questions;
    for (const auto& id : order) {
        if (questions.size() >= entityQuestionLimit) break;
        auto found = nodes.find(id);
        if (found == nodes.end()) continue;
        if (auto q = entityQuestion(found->second)) questions.push_back(std::move(*q));
    }
    const auto hasKind = [&](MemoryKind kind) {
        return std::any_of(memories.begin(), memories.end(), [&](const Memory& m) { return m.kind == kind; });
    };
    if (hasKind(MemoryKind::commitment)) {
        questions.emplace_back("What other commitments do I have open?");
    } else if (hasKind(MemoryKind::decision) && !order.empty()) {
        if (auto top = nodes.find(order.front()); top != nodes.end())
            questions.push_back("What else was decided about " + top->second.name + "?");
    }
    std::vector<std::string> out;
    for (auto& q : questions)
        if (std::find(out.begin(), out.end(), q) == out.end() && out.size() < questionLimit) out.push_back(std::move(q));
    return out;
}

}  // namespace daxel::AgentFollowUps
