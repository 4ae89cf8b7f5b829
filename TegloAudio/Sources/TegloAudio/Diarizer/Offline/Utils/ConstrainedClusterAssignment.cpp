#include "TegloAudio/Diarizer/Offline/Utils/ConstrainedClusterAssignment.hpp"

#include <map>
#include <string>

#include "TegloAudio/Diarizer/HungarianAssignment.hpp"
#include "TegloAudio/Shared/AppLogger.hpp"

namespace teglo::ConstrainedClusterAssignment {

std::vector<int64_t> assign(const std::vector<std::vector<double>>& scores, const std::vector<int64_t>& chunkIndices) {
    std::vector<int64_t> result(scores.size(), -2);
    if (scores.size() != chunkIndices.size()) {
        // Pairing a score row with another embedding's chunk would assign the wrong speaker.
        AppLogger("OfflineDiarizer")
            .error("Constrained assignment needs one chunk index per score row, got " +
                   std::to_string(chunkIndices.size()) + " for " + std::to_string(scores.size()) +
                   "; leaving every embedding unassigned");
        return result;
    }
    std::map<int64_t, std::vector<size_t>> groups;
    for (size_t i = 0; i < chunkIndices.size(); ++i) groups[chunkIndices[i]].push_back(i);
    for (const auto& [chunk, members] : groups) {
        std::vector<std::vector<double>> rows;
        rows.reserve(members.size());
        for (size_t i : members) rows.push_back(scores[i]);
        const auto columns = HungarianAssignment::maxScoreAssignment(rows);
        for (size_t m = 0; m < members.size(); ++m) result[members[m]] = columns[m] < 0 ? -2 : columns[m];
    }
    return result;
}

}  // namespace teglo::ConstrainedClusterAssignment
