#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "../Support/LogCapture.hpp"
#include "ClusteringFixtures.hpp"
#include "FastClusterWrapper/FastClusterWrapper.hpp"
#include "TegloAudio/Diarizer/Offline/Clustering/AHCClustering.hpp"

namespace teglo {
namespace {

using Rows = std::vector<std::vector<double>>;

std::vector<double> flatten(const Rows& rows) {
    std::vector<double> flat;
    for (const auto& row : rows) flat.insert(flat.end(), row.begin(), row.end());
    return flat;
}

std::vector<double> linkage(const Rows& rows) {
    const auto flat = flatten(rows);
    std::vector<double> out(4 * (rows.size() - 1), -1.0);
    EXPECT_EQ(fastcluster_compute_centroid_linkage(flat.data(), rows.size(), rows[0].size(), out.data(), out.size()), 0u);
    return out;
}

// Centroid linkage by brute force: every step merges the closest pair of active clusters,
// with the same centroid update and distance sums as the routine.
std::vector<double> naiveLinkage(const Rows& rows) {
    const size_t n = rows.size();
    Rows vectors = rows;
    std::vector<double> members(n, 1.0);
    std::vector<size_t> active(n);
    for (size_t i = 0; i < n; ++i) active[i] = i;
    const auto sq = [&](size_t a, size_t b) {
        double s = 0;
        for (size_t k = 0; k < vectors[a].size(); ++k) {
            const double d = vectors[a][k] - vectors[b][k];
            s = std::fma(d, d, s);
        }
        return s;
    };
    std::vector<double> out;
    for (size_t step = 0; step + 1 < n; ++step) {
        size_t bestA = 0, bestB = 1;
        double best = std::numeric_limits<double>::infinity();
        for (size_t a = 0; a < active.size(); ++a)
            for (size_t b = a + 1; b < active.size(); ++b)
                if (const double d = sq(active[a], active[b]); d < best) {
                    best = d;
                    bestA = a;
                    bestB = b;
                }
        const size_t x = active[bestA], y = active[bestB];
        std::vector<double> centroid(vectors[x].size());
        for (size_t k = 0; k < centroid.size(); ++k)
            centroid[k] = std::fma(vectors[x][k], members[x], vectors[y][k] * members[y]) / (members[x] + members[y]);
        vectors.push_back(centroid);
        members.push_back(members[x] + members[y]);
        out.insert(out.end(), {double(std::min(x, y)), double(std::max(x, y)), std::sqrt(best), members.back()});
        active.erase(active.begin() + static_cast<std::ptrdiff_t>(bestB));
        active.erase(active.begin() + static_cast<std::ptrdiff_t>(bestA));
        active.push_back(n + step);
    }
    return out;
}

TEST(FastClusterWrapper, StatusTable) {
    const std::vector<double> rows = {0, 0, 1, 1, 3, 3};
    std::vector<double> out(8, -1.0);
    const size_t big = size_t{1} << 31;
    struct Case {
        const double* features;
        size_t count, dimension;
        double* output;
        size_t capacity;
        uint32_t status;
    };
    const std::vector<Case> cases = {
        {nullptr, 3, 2, out.data(), 8, 1},
        {rows.data(), 3, 2, nullptr, 8, 1},
        {nullptr, 0, 2, out.data(), 8, 1},       // pointers are tested first
        {rows.data(), 0, 0, out.data(), 0, 0},   // the count before the dimension
        {rows.data(), 3, 0, out.data(), 8, 1},
        {rows.data(), big, 2, out.data(), 8, 2},
        {rows.data(), 3, big, out.data(), 8, 2},
        {rows.data(), 3, 2, out.data(), 7, 3},   // 4 × count − 5
        {rows.data(), 1, 2, out.data(), 0, 0},
        {rows.data(), 3, 2, out.data(), 8, 0},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        std::fill(out.begin(), out.end(), -1.0);
        const auto& c = cases[i];
        EXPECT_EQ(fastcluster_compute_centroid_linkage(c.features, c.count, c.dimension, c.output, c.capacity), c.status)
            << "case " << i;
        if (c.status != 0 || c.count < 2) {
            EXPECT_EQ(out, std::vector<double>(8, -1.0)) << "case " << i << " wrote";
        }
    }
    // (0,0) and (1,1) merge at √2, their centroid (0.5,0.5) meets (3,3) at 2.5·√2.
    fastcluster_compute_centroid_linkage(rows.data(), 3, 2, out.data(), 8);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 1);
    EXPECT_DOUBLE_EQ(out[2], std::sqrt(2.0));
    EXPECT_EQ(out[3], 2);
    EXPECT_EQ(out[4], 2);
    EXPECT_EQ(out[5], 3);
    EXPECT_DOUBLE_EQ(out[6], 2.5 * std::sqrt(2.0));
    EXPECT_EQ(out[7], 3);

    const std::vector<double> withNaN = {0, 0, std::nan(""), 1, 3, 3};
    EXPECT_EQ(fastcluster_compute_centroid_linkage(withNaN.data(), 3, 2, out.data(), 8), 5u);
}

TEST(FastClusterWrapper, MatchesSciPyOnWine) {
    const auto wine = testing::readDataSet("wine");
    const auto golden = testing::readNumberTable("linkage-wine.csv");
    ASSERT_EQ(wine.rows.size(), 178u);
    const auto out = linkage(wine.rows);
    ASSERT_EQ(golden.size(), 177u);
    for (size_t r = 0; r < golden.size(); ++r) {
        EXPECT_EQ(out[4 * r], golden[r][0]) << "row " << r;
        EXPECT_EQ(out[4 * r + 1], golden[r][1]) << "row " << r;
        EXPECT_NEAR(out[4 * r + 2], golden[r][2], 1e-12 * std::max(1.0, golden[r][2])) << "row " << r;
        EXPECT_EQ(out[4 * r + 3], golden[r][3]) << "row " << r;
    }
}

TEST(FastClusterWrapper, MatchesSciPyMergeHeightsOnIris) {
    // Iris holds duplicate rows, whose tied zero distances may merge in another order (so the
    // sizes of those merges differ): the heights in merge order are the same.
    const auto iris = testing::readDataSet("iris");
    const auto golden = testing::readNumberTable("linkage-iris.csv");
    const auto out = linkage(iris.rows);
    ASSERT_EQ(golden.size(), 149u);
    for (size_t r = 0; r < golden.size(); ++r) {
        EXPECT_NEAR(out[4 * r + 2], golden[r][2], 1e-12 * std::max(1.0, golden[r][2])) << "row " << r;
    }
    EXPECT_EQ(out[4 * 148 + 3], 150);
}

TEST(FastClusterWrapper, AgreesWithBruteForceOnRandomInputs) {
    std::mt19937 random(2024);
    std::normal_distribution<double> value(0, 1);
    for (size_t n : {2u, 3u, 7u, 31u, 64u, 200u}) {
        for (size_t dimension : {1u, 3u, 16u}) {
            Rows rows(n, std::vector<double>(dimension));
            for (auto& row : rows)
                for (auto& v : row) v = value(random);
            const auto expected = naiveLinkage(rows);
            const auto out = linkage(rows);
            for (size_t r = 0; r + 1 < n; ++r) {
                ASSERT_EQ(out[4 * r], expected[4 * r]) << n << "x" << dimension << " row " << r;
                ASSERT_EQ(out[4 * r + 1], expected[4 * r + 1]) << n << "x" << dimension << " row " << r;
                ASSERT_NEAR(out[4 * r + 2], expected[4 * r + 2], 1e-12) << n << "x" << dimension << " row " << r;
                ASSERT_EQ(out[4 * r + 3], expected[4 * r + 3]);
            }
        }
    }
}

TEST(AHCClustering, ThresholdCutsMatchTheGoldens) {
    const AHCClustering ahc;
    for (const std::string name : {"iris", "wine"}) {
        const auto data = testing::readDataSet(name);
        for (const auto& cut : testing::readNumberTable("cuts-" + name + ".csv")) {
            const std::vector<int64_t> expected(cut.begin() + 1, cut.end());
            EXPECT_EQ(ahc.cluster(data.rows, cut[0]), expected) << name << " at " << cut[0];
        }
    }
}

TEST(AHCClustering, SmallInputsThresholdsAndFailures) {
    testing::LogCapture capture;
    const AHCClustering ahc;
    EXPECT_TRUE(ahc.cluster({}, 0.6).empty());
    EXPECT_EQ(ahc.cluster({{}, {}, {}}, 0.6), (std::vector<int64_t>{0, 0, 0}));
    EXPECT_EQ(ahc.cluster({{1, 2}}, 0.6), (std::vector<int64_t>{0}));
    // Unit rows (1, 0) and (0.6, 0.8) lie √0.8 ≈ 0.894 apart.
    EXPECT_EQ(ahc.cluster({{2, 0}, {3, 4}}, 0.9), (std::vector<int64_t>{0, 0}));
    EXPECT_EQ(ahc.cluster({{2, 0}, {3, 4}}, 0.8), (std::vector<int64_t>{0, 1}));
    // First appearance: A, B, A' with A and A' close.
    EXPECT_EQ(ahc.cluster({{1, 0.01}, {0, 1}, {1, 0}}, 0.3), (std::vector<int64_t>{0, 1, 0}));
    // Zero rows stay zero: they meet each other at 0.
    EXPECT_EQ(ahc.cluster({{0, 0}, {1, 0}, {0, 0}}, 0.5), (std::vector<int64_t>{0, 1, 0}));
    EXPECT_TRUE(capture.log->entries().empty());

    EXPECT_EQ(ahc.cluster({{1, 1}, {1, 1}}, std::nan("")), (std::vector<int64_t>{0, 0}));
    EXPECT_EQ(capture.log->messagesContaining("Clustering threshold is NaN; disabling AHC merging").size(), 1u);
    EXPECT_EQ(ahc.cluster({{2, 0}, {3, 4}}, 2.5), (std::vector<int64_t>{0, 0}));
    EXPECT_EQ(capture.log->messagesContaining("Clustering threshold 2.5 outside [0, 2]; clamping").size(), 1u);
    EXPECT_EQ(ahc.cluster({{2, 0}, {3, 4}}, -1), (std::vector<int64_t>{0, 1}));
    EXPECT_EQ(capture.log->messagesContaining("Clustering threshold -1.0 outside [0, 2]; clamping").size(), 1u);

    const double nan = std::nan("");
    EXPECT_EQ(ahc.cluster({{1, 0}, {nan, 1}, {1, 0}}, 0.5), (std::vector<int64_t>{0, 1, 2}));
    EXPECT_EQ(capture.log->messagesContaining("fastcluster failed with status 5").size(), 1u);
    EXPECT_EQ(ahc.cluster({{1, 0}, {1, 0, 0}, {1, 0}}, 0.5), (std::vector<int64_t>{0, 1, 2}));
    EXPECT_EQ(capture.log->messagesContaining("fastcluster failed with status 5").size(), 2u);
    EXPECT_TRUE(capture.log->messagesContaining("outside").size() == 2u);  // no clamping after a failure
}

TEST(AHCClustering, DendrogramCutKeepsNodesWithinTheThresholdWhole) {
    // Node 3 = {0, 1} at 0.5, node 4 = {3, 2} at 0.4 (an inversion): at 0.45 the root holds all.
    const std::vector<double> dendrogram = {0, 1, 0.5, 2, 2, 3, 0.4, 3};
    EXPECT_EQ(AHCClustering::assignmentsFromDendrogram(dendrogram, 3, 0.45), (std::vector<int64_t>{0, 0, 0}));
    EXPECT_EQ(AHCClustering::remapClusterIds(AHCClustering::assignmentsFromDendrogram(dendrogram, 3, 0.3)),
              (std::vector<int64_t>{0, 1, 2}));
    EXPECT_EQ(AHCClustering::assignmentsFromDendrogram({}, 1, 0.3), (std::vector<int64_t>{0}));
    EXPECT_TRUE(AHCClustering::assignmentsFromDendrogram({}, 0, 0.3).empty());
    EXPECT_EQ(AHCClustering::remapClusterIds({5, 2, 5, 7, 2}), (std::vector<int64_t>{0, 1, 0, 2, 1}));
}

}  // namespace
}  // namespace teglo
