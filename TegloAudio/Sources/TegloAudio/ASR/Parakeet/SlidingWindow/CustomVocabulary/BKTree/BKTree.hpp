#pragma once
// A Burkhard–Keller tree over vocabulary terms for lookup by edit distance (in characters) of
// their lower-cased texts.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "TegloAudio/ASR/Parakeet/SlidingWindow/CustomVocabulary/CustomVocabularyContext.hpp"

namespace teglo {

class BKTree {
public:
    struct SearchResult {
        CustomVocabularyTerm term;
        std::string normalizedText;
        int distance = 0;
    };

    explicit BKTree(const std::vector<CustomVocabularyTerm>& terms);

    /// Every term within `maxDistance` edits of the lower-cased query, in the order found (not
    /// sorted by distance).
    std::vector<SearchResult> search(const std::string& query, int maxDistance) const;

    bool isEmpty() const { return root_ == nullptr; }
    int64_t count() const { return termCount_; }

private:
    struct Node {
        CustomVocabularyTerm term;
        std::string normalizedText;
        std::map<int, std::unique_ptr<Node>> children;
    };
    std::unique_ptr<Node> root_;
    int64_t termCount_ = 0;
};

}  // namespace teglo
