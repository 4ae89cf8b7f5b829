#include "TegloAudio/Diarizer/Offline/Clustering/AHCClustering.hpp"

#include <cblas.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <numeric>
#include <string>

#include "FastClusterWrapper/FastClusterWrapper.hpp"

namespace teglo {

std::vector<double> AHCClustering::normalizeFeatures(const std::vector<std::vector<double>>& rows,
                                                     size_t dimension) const {
    std::vector<double> flat(rows.size() * dimension, 0.0);
    const int d = static_cast<int>(dimension);
    for (size_t r = 0; r < rows.size(); ++r) {
        double* out = flat.data() + r * dimension;
        if (rows[r].size() != dimension) {
            // A row of another length cannot be placed in the tree: NaN makes the routine refuse.
            std::fill(out, out + dimension, std::numeric_limits<double>::quiet_NaN());
            continue;
        }
        std::copy(rows[r].begin(), rows[r].end(), out);
        const double s = cblas_ddot(d, out, 1, out, 1);
        if (s > 0 && std::isfinite(s)) {
            cblas_dscal(d, 1.0 / std::sqrt(s), out, 1);
        } else {
            // Scaling by 0 the IEEE way: a zero row stays zero, a NaN or an infinity gives NaN
            // (the library's scaling by 0 would write plain zeros).
            for (size_t k = 0; k < dimension; ++k) out[k] *= 0.0;
        }
    }
    return flat;
}

double AHCClustering::clampDistanceThreshold(double threshold) const {
    if (std::isnan(threshold)) {
        logger.warning("Clustering threshold is NaN; disabling AHC merging");
        return 0;
    }
    if (threshold < 0 || threshold > 2)
        logger.warning("Clustering threshold " + describeFloating(threshold) + " outside [0, 2]; clamping");
    return std::max(std::min(threshold, 2.0), 0.0);
}

std::vector<int64_t> AHCClustering::assignmentsFromDendrogram(const std::vector<double>& dendrogram, int64_t count,
                                                              double distanceThreshold) {
    if (count < 1) return {};
    if (count == 1) return {0};
    const auto n = static_cast<size_t>(count);
    std::vector<int64_t> labels(n, -1);
    int64_t next = 0;
    // Leaves below a node, walked without recursion (trees of thousands of levels).
    const auto labelBelow = [&](size_t node, int64_t label) {
        std::vector<size_t> stack{node};
        while (!stack.empty()) {
            const size_t v = stack.back();
            stack.pop_back();
            if (v < n) {
                labels[v] = label;
                continue;
            }
            const double* row = dendrogram.data() + 4 * (v - n);
            stack.push_back(static_cast<size_t>(row[0]));
            stack.push_back(static_cast<size_t>(row[1]));
        }
    };
    std::vector<size_t> stack{2 * n - 2};
    while (!stack.empty()) {
        const size_t v = stack.back();
        stack.pop_back();
        if (v < n) {
            labels[v] = next++;
            continue;
        }
        const double* row = dendrogram.data() + 4 * (v - n);
        if (row[2] <= distanceThreshold) {
            labelBelow(v, next++);
        } else {
            stack.push_back(static_cast<size_t>(row[1]));
            stack.push_back(static_cast<size_t>(row[0]));
        }
    }
    for (auto& label : labels)
        if (label < 0) label = next++;
    return labels;
}

std::vector<int64_t> AHCClustering::remapClusterIds(const std::vector<int64_t>& labels) {
    std::map<int64_t, int64_t> renumbered;
    std::vector<int64_t> out;
    out.reserve(labels.size());
    for (int64_t label : labels)
        out.push_back(renumbered.try_emplace(label, static_cast<int64_t>(renumbered.size())).first->second);
    return out;
}

std::vector<int64_t> AHCClustering::cluster(const std::vector<std::vector<double>>& embeddingFeatures,
                                            double threshold) const {
    const size_t n = embeddingFeatures.size();
    if (n == 0) return {};
    const size_t dimension = embeddingFeatures.front().size();
    if (dimension == 0) return std::vector<int64_t>(n, 0);
    if (n == 1) return {0};
    const auto features = normalizeFeatures(embeddingFeatures, dimension);
    std::vector<double> dendrogram(4 * (n - 1), 0.0);
    const uint32_t status =
        fastcluster_compute_centroid_linkage(features.data(), n, dimension, dendrogram.data(), dendrogram.size());
    if (status != 0) {
        logger.error("fastcluster failed with status " + std::to_string(status));
        std::vector<int64_t> identity(n);
        std::iota(identity.begin(), identity.end(), int64_t{0});
        return identity;
    }
    const double t = clampDistanceThreshold(threshold);
    return remapClusterIds(assignmentsFromDendrogram(dendrogram, static_cast<int64_t>(n), t));
}

}  // namespace teglo
