#pragma once
// Seeded, reproducible k-means with restarts, over unit-length copies of the rows.

#include <cstdint>
#include <optional>
#include <vector>

namespace teglo::KMeansClustering {

/// The 64-bit linear congruential generator (the MMIX constants): each draw advances the state
/// and returns it, so a seed gives the same sequence on every machine.
struct SeededRNG {
    uint64_t state = 0;

    explicit SeededRNG(std::optional<uint64_t> seed = std::nullopt) : state(seed.value_or(0)) {}
    uint64_t next();
    /// A uniform integer in [0, bound) by Lemire's nearly-divisionless method; bound > 0.
    uint64_t draw(uint64_t bound);
};

struct Result {
    std::vector<int64_t> clusters;
    std::vector<std::vector<double>> centroids;
    bool operator==(const Result&) const = default;
};

/// Labels and centroids after at most `maxIterations` updates, from k rows picked by a seeded
/// shuffle. k ≥ the row count gives every row its own cluster with the rows as centroids; no
/// rows, empty rows or k ≤ 0 give all-zero labels and no centroids.
Result clusterWithCentroids(const std::vector<std::vector<double>>& embeddings, int64_t numClusters,
                            int64_t maxIterations, std::optional<uint64_t> seed);

/// The run of least inertia among `nInit` runs seeded baseSeed, baseSeed + 1, ... (wrapping);
/// the earliest run wins ties.
Result clusterWithCentroidsNInit(const std::vector<std::vector<double>>& embeddings, int64_t numClusters,
                                 int64_t maxIterations, int64_t nInit, uint64_t baseSeed);

}  // namespace teglo::KMeansClustering
