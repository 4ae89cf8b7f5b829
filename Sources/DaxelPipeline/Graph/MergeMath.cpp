#include "DaxelPipeline/Graph/MergeMath.hpp"

#include <algorithm>
#include <unordered_set>

#include "DaxelPipeline/Support/TextFolding.hpp"

namespace daxel::MergeMath {

std::string evidenceKey(const EvidenceRef& ref) {
    std::string key = ref.sourceRecordID.rawValue;
    key += '\x1F';
    key += TextFolding::fold(ref.excerpt.value_or(""));
    return key;
}

std::vector<EvidenceRef> mergeEvidence(const std::vector<EvidenceRef>& stored, const std::vector<EvidenceRef>& incoming,
                                       int64_t cap) {
    std::vector<EvidenceRef> kept;
    kept.reserve(stored.size() + incoming.size());
    std::unordered_set<std::string> seen;
    for (const auto* list : {&stored, &incoming})
        for (const auto& ref : *list)
            if (seen.insert(evidenceKey(ref)).second) kept.push_back(ref);
    const std::size_t limit = static_cast<std::size_t>(std::max<int64_t>(cap, 0));
    if (kept.size() > limit) kept.erase(kept.begin(), kept.end() - static_cast<std::ptrdiff_t>(limit));
    return kept;
}

Confidence newConfidence(Confidence proposed) { return Confidence(std::min(proposed.rawValue(), confidenceCeiling)); }

Confidence corroborated(Confidence stored, Confidence incoming) {
    const double c = stored.rawValue(), e = incoming.rawValue();
    return Confidence(std::max(c, std::min(confidenceCeiling, 1 - (1 - c) * (1 - e))));
}

bool citesNewSource(const std::vector<EvidenceRef>& stored, const std::vector<EvidenceRef>& incoming) {
    std::unordered_set<std::string> cited;
    for (const auto& ref : stored) cited.insert(ref.sourceRecordID.rawValue);
    return std::any_of(incoming.begin(), incoming.end(),
                       [&](const EvidenceRef& ref) { return !cited.contains(ref.sourceRecordID.rawValue); });
}

}  // namespace daxel::MergeMath
