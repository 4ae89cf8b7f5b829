#include "TegloAudio/ASR/Parakeet/SlidingWindow/CustomVocabulary/BKTree/BKTree.hpp"

#include <algorithm>

#include "DaxelCore/Support/Text.hpp"
#include "TegloAudio/Shared/StringUtils.hpp"

namespace teglo {

BKTree::BKTree(const std::vector<CustomVocabularyTerm>& terms) : termCount_(static_cast<int64_t>(terms.size())) {
    // Inserting one by one in list order gives the same tree as grouping by distance.
    for (const auto& term : terms) {
        auto node = std::make_unique<Node>(Node{term, term.textLowercased(), {}});
        if (!root_) {
            root_ = std::move(node);
            continue;
        }
        Node* at = root_.get();
        for (;;) {
            const int d = StringUtils::levenshteinDistance(node->normalizedText, at->normalizedText);
            auto& child = at->children[d];
            if (!child) {
                child = std::move(node);
                break;
            }
            at = child.get();
        }
    }
}

std::vector<BKTree::SearchResult> BKTree::search(const std::string& query, int maxDistance) const {
    std::vector<SearchResult> results;
    if (!root_ || maxDistance < 0) return results;
    const std::string lowered = daxel::Text::lowercased(query);
    std::vector<const Node*> stack{root_.get()};
    while (!stack.empty()) {
        const Node* node = stack.back();
        stack.pop_back();
        const int d = StringUtils::levenshteinDistance(lowered, node->normalizedText);
        if (d <= maxDistance) results.push_back({node->term, node->normalizedText, d});
        for (auto it = node->children.lower_bound(std::max(0, d - maxDistance));
             it != node->children.end() && it->first <= d + maxDistance; ++it)
            stack.push_back(it->second.get());
    }
    return results;
}

}  // namespace teglo
