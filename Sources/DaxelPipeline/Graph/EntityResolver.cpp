#include "DaxelPipeline/Graph/EntityResolver.hpp"

#include <algorithm>
#include <set>
#include <string>

#include "DaxelPipeline/Support/NameNormalizer.hpp"
#include "DaxelPipeline/Support/Trimming.hpp"

namespace daxel::pipeline {

namespace {

std::vector<std::string> wordsOf(const std::string& normalized) {
    std::vector<std::string> words;
    for (auto piece : piecesBetweenSpaces(normalized)) words.emplace_back(piece);
    return words;
}

bool isFullName(const std::string& normalized) { return wordsOf(normalized).size() >= 2; }

std::set<std::string> nodeNames(const Node& node) {
    std::set<std::string> names{NameNormalizer::normalize(node.name)};
    for (const auto& alias : node.aliases) names.insert(NameNormalizer::normalize(alias));
    return names;
}

std::set<std::string> entityNames(const ExtractedEntity& entity) {
    std::set<std::string> names{NameNormalizer::normalize(entity.name)};
    for (const auto& alias : entity.aliases) names.insert(NameNormalizer::normalize(alias));
    return names;
}

bool plausiblySame(const Node& node, const ExtractedEntity& entity) {
    std::set<std::string> words;
    for (const auto& name : nodeNames(node))
        for (auto& word : wordsOf(name)) words.insert(std::move(word));
    for (const auto& name : entityNames(entity))
        for (const auto& word : wordsOf(name))
            if (words.contains(word)) return true;
    return false;
}

bool hasConflictingFullName(const Node& node, const ExtractedEntity& entity) {
    if (entity.kind != NodeKind::person || !isFullName(NameNormalizer::normalize(entity.name))) return false;
    std::set<std::string> nodeFull;
    for (const auto& name : nodeNames(node))
        if (isFullName(name)) nodeFull.insert(name);
    if (nodeFull.empty()) return false;
    for (const auto& name : entityNames(entity))
        if (isFullName(name) && nodeFull.contains(name)) return false;
    return true;
}

int score(const Node& node, const ExtractedEntity& entity) {
    const std::string name = NameNormalizer::normalize(entity.name);
    const std::string nodeName = NameNormalizer::normalize(node.name);
    if (name == nodeName) return 3;
    if (hasConflictingFullName(node, entity)) return 0;
    for (const auto& alias : node.aliases)
        if (NameNormalizer::normalize(alias) == name) return 2;
    for (const auto& alias : entity.aliases)
        if (NameNormalizer::normalize(alias) == nodeName) return 2;
    return 0;
}

}  // namespace

EntityResolver::Resolution EntityResolver::resolve(const ExtractedEntity& entity,
                                                   const ContextNodes& contextNodes) const {
    if (entity.existingNodeID) {
        std::optional<Node> proposed;
        if (auto it = contextNodes.find(*entity.existingNodeID); it != contextNodes.end())
            proposed = it->second;
        else
            proposed = store->node(*entity.existingNodeID);
        if (proposed && proposed->kind == entity.kind && plausiblySame(*proposed, entity))
            return Resolution{std::move(proposed), {}};
    }

    std::vector<std::string> lookups{entity.name};
    lookups.insert(lookups.end(), entity.aliases.begin(), entity.aliases.end());
    std::vector<Node> candidates;  // in first-found order, a node found again replaces its entry
    for (const auto& name : lookups)
        for (const auto& variant : NameNormalizer::lookupVariants(name))
            for (auto& node : store->findNodes(variant, entity.kind)) {
                if (node.kind != entity.kind) continue;
                auto same = std::find_if(candidates.begin(), candidates.end(),
                                         [&](const Node& c) { return c.id == node.id; });
                if (same != candidates.end())
                    *same = std::move(node);
                else
                    candidates.push_back(std::move(node));
            }

    struct Scored {
        Node node;
        int score;
    };
    std::vector<Scored> ranked;
    for (auto& node : candidates)
        if (int s = score(node, entity); s >= 1) ranked.push_back({std::move(node), s});
    std::stable_sort(ranked.begin(), ranked.end(), [](const Scored& a, const Scored& b) {
        if (a.score != b.score) return a.score > b.score;
        if (a.node.isUserVerified != b.node.isUserVerified) return a.node.isUserVerified;
        if (a.node.confidence != b.node.confidence) return a.node.confidence > b.node.confidence;
        return a.node.createdAt < b.node.createdAt;
    });
    if (ranked.empty()) return {};

    Resolution resolution{std::move(ranked.front().node), {}};
    const std::string name = NameNormalizer::normalize(entity.name);
    if (isFullName(name))
        for (std::size_t i = 1; i < ranked.size(); ++i)
            if (!ranked[i].node.isUserVerified && nodeNames(ranked[i].node).contains(name))
                resolution.duplicates.push_back(std::move(ranked[i].node));
    return resolution;
}

}  // namespace daxel::pipeline
