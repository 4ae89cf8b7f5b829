#include "TegloAudio/Diarizer/Offline/Utils/KMeansClustering.hpp"

#include <cmath>
#include <limits>
#include <numeric>
#include <string>
#include <utility>

#include "TegloAudio/Shared/AppLogger.hpp"

namespace teglo::KMeansClustering {

namespace {

__extension__ typedef unsigned __int128 UInt128;

constexpr double kLargestFinite = std::numeric_limits<double>::max();

const AppLogger& kmeansLogger() {
    static const AppLogger logger("KMeansClustering");
    return logger;
}

double squaredDistance(const std::vector<double>& a, const std::vector<double>& b) {
    if (a.size() != b.size()) return kLargestFinite;
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        const double d = a[i] - b[i];
        sum += d * d;
    }
    return sum;
}

std::vector<std::vector<double>> normalizeEmbeddings(const std::vector<std::vector<double>>& rows) {
    auto out = rows;
    for (auto& row : out) {
        const double norm = std::sqrt(std::inner_product(row.begin(), row.end(), row.begin(), 0.0));
        if (norm > 1e-10) {
            const double scale = 1.0 / norm;
            for (double& v : row) v *= scale;
        }
    }
    return out;
}

std::vector<std::vector<double>> initializeCentroids(const std::vector<std::vector<double>>& rows, int64_t k,
                                                     SeededRNG& rng) {
    std::vector<size_t> order(rows.size());
    std::iota(order.begin(), order.end(), size_t{0});
    for (size_t i = 0; i + 1 < order.size(); ++i) {
        const size_t j = i + static_cast<size_t>(rng.draw(order.size() - i));
        std::swap(order[i], order[j]);
    }
    std::vector<std::vector<double>> centroids;
    for (int64_t c = 0; c < k; ++c) centroids.push_back(rows[order[static_cast<size_t>(c)]]);
    return centroids;
}

std::vector<int64_t> assignToCentroids(const std::vector<std::vector<double>>& rows,
                                       const std::vector<std::vector<double>>& centroids) {
    std::vector<int64_t> labels(rows.size(), 0);
    for (size_t r = 0; r < rows.size(); ++r) {
        double best = kLargestFinite;
        for (size_t c = 0; c < centroids.size(); ++c) {
            const double d = squaredDistance(rows[r], centroids[c]);
            if (d < best) {
                best = d;
                labels[r] = static_cast<int64_t>(c);
            }
        }
    }
    return labels;
}

std::vector<std::vector<double>> updateCentroids(const std::vector<std::vector<double>>& rows,
                                                 const std::vector<int64_t>& labels, int64_t k, size_t dimension,
                                                 SeededRNG& rng) {
    std::vector<std::vector<double>> sums(static_cast<size_t>(k), std::vector<double>(dimension, 0.0));
    std::vector<int64_t> counts(static_cast<size_t>(k), 0);
    for (size_t r = 0; r < rows.size(); ++r) {
        const auto label = static_cast<size_t>(labels[r]);
        for (size_t d = 0; d < dimension && d < rows[r].size(); ++d) sums[label][d] += rows[r][d];
        ++counts[label];
    }
    for (size_t c = 0; c < sums.size(); ++c) {
        if (counts[c] > 0) {
            const double scale = 1.0 / static_cast<double>(counts[c]);
            for (double& v : sums[c]) v *= scale;
        } else {
            sums[c] = rows[static_cast<size_t>(rng.draw(rows.size()))];
        }
    }
    return sums;
}

}  // namespace

uint64_t SeededRNG::next() {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return state;
}

uint64_t SeededRNG::draw(uint64_t bound) {
    auto product = static_cast<UInt128>(next()) * bound;
    auto low = static_cast<uint64_t>(product);
    if (low < bound) {
        const uint64_t threshold = (0 - bound) % bound;
        while (low < threshold) {
            product = static_cast<UInt128>(next()) * bound;
            low = static_cast<uint64_t>(product);
        }
    }
    return static_cast<uint64_t>(product >> 64);
}

Result clusterWithCentroids(const std::vector<std::vector<double>>& embeddings, int64_t numClusters,
                            int64_t maxIterations, std::optional<uint64_t> seed) {
    const auto count = static_cast<int64_t>(embeddings.size());
    if (count == 0) return {};
    if (embeddings.front().empty() || std::min(count, numClusters) <= 0)
        return {std::vector<int64_t>(static_cast<size_t>(count), 0), {}};
    if (numClusters >= count) {
        Result result{std::vector<int64_t>(static_cast<size_t>(count)), embeddings};
        std::iota(result.clusters.begin(), result.clusters.end(), int64_t{0});
        return result;
    }
    SeededRNG rng(seed);
    const auto rows = normalizeEmbeddings(embeddings);
    auto centroids = initializeCentroids(rows, numClusters, rng);
    std::vector<int64_t> labels(static_cast<size_t>(count), 0);
    // A negative limit is read as no iteration at all.
    const int64_t limit = std::max<int64_t>(maxIterations, 0);
    for (int64_t iteration = 0;;) {
        if (iteration == limit) return {labels, centroids};
        auto next = assignToCentroids(rows, centroids);
        if (next == labels) return {std::move(next), centroids};
        ++iteration;
        centroids = updateCentroids(rows, next, numClusters, embeddings.front().size(), rng);
        if (iteration >= 82) kmeansLogger().warning("K-Means slow convergence at iteration " + std::to_string(iteration));
        labels = std::move(next);
    }
}

Result clusterWithCentroidsNInit(const std::vector<std::vector<double>>& embeddings, int64_t numClusters,
                                 int64_t maxIterations, int64_t nInit, uint64_t baseSeed) {
    if (numClusters >= static_cast<int64_t>(embeddings.size()) || nInit < 2)
        return clusterWithCentroids(embeddings, numClusters, maxIterations, baseSeed);
    const auto rows = normalizeEmbeddings(embeddings);
    double best = kLargestFinite;
    std::optional<Result> kept;
    for (int64_t r = 0; r < nInit; ++r) {
        auto run = clusterWithCentroids(embeddings, numClusters, maxIterations, baseSeed + static_cast<uint64_t>(r));
        double inertia = 0;
        for (size_t j = 0; j < rows.size() && j < run.clusters.size(); ++j) {
            const int64_t label = run.clusters[j];
            if (label >= 0 && label < static_cast<int64_t>(run.centroids.size()))
                inertia += squaredDistance(rows[j], run.centroids[static_cast<size_t>(label)]);
        }
        if (inertia < best) {
            best = inertia;
            kept = std::move(run);
        }
    }
    return kept ? std::move(*kept) : clusterWithCentroids(embeddings, numClusters, maxIterations, baseSeed);
}

}  // namespace teglo::KMeansClustering
