#pragma once
// Agglomerative clustering of embeddings with centroid linkage on unit-length rows, cut at a
// distance threshold.

#include <cstdint>
#include <vector>

#include "TegloAudio/Shared/AppLogger.hpp"

namespace teglo {

struct AHCClustering {
    AppLogger logger{"OfflineAHC"};

    /// One cluster id per row, numbered from 0 by first appearance. Rows are scaled to unit
    /// length (zero rows stay zero) and merged while their centroids lie within the threshold,
    /// clamped to [0, 2] (NaN: 0). When the tree cannot be built (a NaN or infinite value, a row
    /// of another length) every row is its own cluster.
    std::vector<int64_t> cluster(const std::vector<std::vector<double>>& embeddingFeatures, double threshold) const;

    /// Labels of a dendrogram of `count` leaves cut top-down: a node within the threshold holds
    /// every leaf below it, whatever lies further down.
    static std::vector<int64_t> assignmentsFromDendrogram(const std::vector<double>& dendrogram, int64_t count,
                                                          double distanceThreshold);
    /// The labels renumbered by first appearance.
    static std::vector<int64_t> remapClusterIds(const std::vector<int64_t>& labels);

private:
    std::vector<double> normalizeFeatures(const std::vector<std::vector<double>>& rows, size_t dimension) const;
    double clampDistanceThreshold(double threshold) const;
};

}  // namespace teglo
