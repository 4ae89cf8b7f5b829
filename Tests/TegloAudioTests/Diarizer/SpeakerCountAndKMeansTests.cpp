#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <set>

#include "../Support/LogCapture.hpp"
#include "ClusteringFixtures.hpp"
#include "TegloAudio/Diarizer/HungarianAssignment.hpp"
#include "TegloAudio/Diarizer/Offline/Utils/ConstrainedClusterAssignment.hpp"
#include "TegloAudio/Diarizer/Offline/Utils/KMeansClustering.hpp"
#include "TegloAudio/Diarizer/Offline/Utils/SpeakerCountConstraints.hpp"
#include "TegloAudio/Diarizer/Offline/Utils/VDSPOperations.hpp"

namespace teglo {
namespace {

using Rows = std::vector<std::vector<double>>;

TEST(SpeakerCountConstraints, ResolvesOneRangeWithinTheEmbeddingCount) {
    struct Case {
        int64_t n;
        std::optional<int64_t> num, min, max;
        SpeakerCountConstraints expected;
    };
    const std::vector<Case> cases = {
        {10, 3, {}, {}, {3, 3, 3}},
        {10, 15, {}, {}, {10, 10, 10}},
        {10, {}, {}, {}, {std::nullopt, 1, 10}},
        {10, {}, 5, 3, {3, 3, 3}},
        {10, {}, 0, {}, {std::nullopt, 1, 10}},
        {0, {}, {}, {}, {1, 1, 1}},
        {10, 4, 1, 9, {4, 4, 4}},  // an exact count wins over the range
        {10, {}, 2, 4, {std::nullopt, 2, 4}},
        {10, 0, {}, {}, {1, 1, 1}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SpeakerCountConstraints::resolve(c.n, c.num, c.min, c.max), c.expected) << c.n;

    testing::LogCapture capture;
    SpeakerCountConstraints::resolve(10, std::nullopt, 5, 3);
    EXPECT_EQ(capture.log->messagesContaining("minSpeakers (5) > maxSpeakers (3); clamping minSpeakers to 3").size(), 1u);
    EXPECT_EQ(capture.log->messagesContaining("Resolved constraints: numSpeakers=3, min=3, max=3").size(), 1u);
    SpeakerCountConstraints::resolve(10, std::nullopt, 2, 4);
    EXPECT_EQ(capture.log->messagesContaining("Resolved constraints: numSpeakers=nil, min=2, max=4").size(), 1u);
}

TEST(KMeansClustering, GeneratorIsTheMmixSequenceWithLemireDraws) {
    KMeansClustering::SeededRNG zero;
    EXPECT_EQ(zero.next(), 1442695040888963407ULL);
    EXPECT_EQ(zero.next(), 1876011003808476466ULL);
    EXPECT_EQ(zero.next(), 11166244414315200793ULL);
    // Draws worked out independently with arbitrary-precision integers.
    KMeansClustering::SeededRNG rng(42);
    const std::vector<std::pair<uint64_t, uint64_t>> draws = {
        {10, 5}, {7, 1}, {3, 1}, {1000000007, 630398054}, {(1ULL << 63) + 5, 6273256266245021885ULL}};
    for (const auto& [bound, expected] : draws) EXPECT_EQ(rng.draw(bound), expected) << bound;
}

TEST(KMeansClustering, SeededShuffleChoosesTheInitialCentroids) {
    // Unit rows, so their normalised copies are the rows themselves. Seed 5 shuffles 0...5 into
    // 4, 1, 5, 3, 0, 2 (Fisher-Yates from the front), so rows 4 and 1 start as centroids.
    const Rows rows = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {-1, 0, 0}, {0, -1, 0}, {0, 0, -1}};
    const auto start = KMeansClustering::clusterWithCentroids(rows, 2, 0, 5);
    EXPECT_EQ(start.clusters, std::vector<int64_t>(6, 0));
    EXPECT_EQ(start.centroids, (Rows{rows[4], rows[1]}));
}

TEST(KMeansClustering, DegenerateInputsAndReproducibility) {
    EXPECT_EQ(KMeansClustering::clusterWithCentroids({}, 3, 10, 0), KMeansClustering::Result{});
    const Rows rows = {{2, 0}, {0, 3}, {4, 4}};
    EXPECT_EQ(KMeansClustering::clusterWithCentroids(rows, 3, 10, 0), (KMeansClustering::Result{{0, 1, 2}, rows}));
    EXPECT_EQ(KMeansClustering::clusterWithCentroids(rows, 0, 10, 0), (KMeansClustering::Result{{0, 0, 0}, {}}));
    EXPECT_EQ(KMeansClustering::clusterWithCentroids({{}, {}}, 1, 10, 0), (KMeansClustering::Result{{0, 0}, {}}));

    std::mt19937 random(3);
    std::normal_distribution<double> noise(0, 1);
    Rows cloud(60, std::vector<double>(8));
    for (auto& row : cloud)
        for (auto& v : row) v = noise(random);
    const auto a = KMeansClustering::clusterWithCentroids(cloud, 4, 100, 9);
    EXPECT_EQ(a, KMeansClustering::clusterWithCentroids(cloud, 4, 100, 9));
    EXPECT_EQ(KMeansClustering::clusterWithCentroids(cloud, 4, 100, std::nullopt),
              KMeansClustering::clusterWithCentroids(cloud, 4, 100, 0));
    EXPECT_EQ(KMeansClustering::clusterWithCentroidsNInit(cloud, 4, 100, 1, 9), a);

    // Ten restarts keep the first run of least inertia among seeds 9...18.
    const auto inertia = [&](const KMeansClustering::Result& r) {
        double sum = 0;
        for (size_t j = 0; j < cloud.size(); ++j) {
            double norm = 0;
            for (double v : cloud[j]) norm += v * v;
            norm = std::sqrt(norm);
            for (size_t d = 0; d < 8; ++d) {
                const double diff = cloud[j][d] / norm - r.centroids[static_cast<size_t>(r.clusters[j])][d];
                sum += diff * diff;
            }
        }
        return sum;
    };
    double best = std::numeric_limits<double>::max();
    KMeansClustering::Result expected;
    for (uint64_t seed = 9; seed < 19; ++seed) {
        const auto run = KMeansClustering::clusterWithCentroids(cloud, 4, 100, seed);
        if (inertia(run) < best - 1e-12) {
            best = inertia(run);
            expected = run;
        }
    }
    EXPECT_EQ(KMeansClustering::clusterWithCentroidsNInit(cloud, 4, 100, 10, 9), expected);
    // Seeds wrap at 2^64.
    EXPECT_EQ(KMeansClustering::clusterWithCentroidsNInit(cloud, 4, 100, 2, UINT64_MAX).clusters.size(), 60u);
}

TEST(KMeansClustering, SeparatedGroupsAreFound) {
    // Three directions with small spread: every restart finds them.
    std::mt19937 random(11);
    std::normal_distribution<double> noise(0, 0.05);
    const Rows axes = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    Rows rows;
    std::vector<int> truth;
    for (int i = 0; i < 90; ++i) {
        auto row = axes[static_cast<size_t>(i % 3)];
        for (auto& v : row) v += noise(random);
        rows.push_back(row);
        truth.push_back(i % 3);
    }
    const auto result = KMeansClustering::clusterWithCentroidsNInit(rows, 3, 100, 10, 0);
    std::set<std::pair<int, int64_t>> pairs;
    for (size_t i = 0; i < rows.size(); ++i) pairs.insert({truth[i], result.clusters[i]});
    EXPECT_EQ(pairs.size(), 3u);
}

TEST(KMeansClustering, IrisSetosaIsOneClusterOfItsOwn) {
    // On the unit-length Iris rows, three clusters with ten restarts put the 50 setosa flowers
    // (class 0) together and nothing else with them.
    const auto iris = testing::readDataSet("iris");
    const auto result = KMeansClustering::clusterWithCentroidsNInit(iris.rows, 3, 100, 10, 0);
    ASSERT_EQ(result.clusters.size(), 150u);
    ASSERT_EQ(result.centroids.size(), 3u);
    const int64_t setosa = result.clusters[0];
    for (size_t i = 0; i < 150; ++i) EXPECT_EQ(result.clusters[i] == setosa, iris.classes[i] == 0) << "row " << i;
    EXPECT_EQ(result, KMeansClustering::clusterWithCentroidsNInit(iris.rows, 3, 100, 10, 0));
}

TEST(HungarianAssignment, MaxScoreAssignmentOnRectangularScores) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        std::vector<std::vector<double>> scores;
        std::vector<int64_t> expected;
    };
    const std::vector<Case> cases = {
        {{}, {}},
        {{{}, {}}, {-1, -1}},
        {{{0.9, 0.1, 0.3}, {0.8, 0.7, 0.2}}, {0, 1}},
        {{{0.9, 0.1}, {0.8, 0.2}, {0.7, 0.6}}, {0, -1, 1}},
        {{{nan, 0.1}, {0.5, 0.4}}, {1, 0}},  // NaN counts below every finite score
        {{{0.5, 0.5}, {0.5, 0.5}}, {0, 1}},
        {{{nan, nan}, {nan, nan}}, {0, 1}},
        {{{0.0000004, 0.0000001}, {0.0, 0.0}}, {0, 1}},
    };
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(HungarianAssignment::maxScoreAssignment(cases[i].scores), cases[i].expected) << "case " << i;
}

TEST(ConstrainedClusterAssignment, LocalSpeakersOfOneChunkGetDistinctSpeakers) {
    const std::vector<std::vector<double>> scores = {{0.9, 0.8}, {0.95, 0.3}, {0.9, 0.1}, {0.2, 0.1}, {0.3, 0.25}};
    // Chunk 0 holds embeddings 0 and 1 (both prefer speaker 0), chunk 1 holds 2 alone, chunk 2
    // holds 3 and 4, and chunk 3 three local speakers for two speakers.
    EXPECT_EQ(ConstrainedClusterAssignment::assign(scores, {0, 0, 1, 2, 2}), (std::vector<int64_t>{1, 0, 0, 0, 1}));
    EXPECT_EQ(ConstrainedClusterAssignment::assign(scores, {0, 1, 2, 3, 4}), (std::vector<int64_t>{0, 0, 0, 0, 0}));
    EXPECT_EQ(ConstrainedClusterAssignment::assign(scores, {3, 3, 3, 1, 2}), (std::vector<int64_t>{1, 0, -2, 0, 0}));
    EXPECT_TRUE(ConstrainedClusterAssignment::assign({}, {}).empty());

    // Scores and chunk indices of different lengths cannot be paired: nobody is assigned.
    testing::LogCapture capture;
    EXPECT_EQ(ConstrainedClusterAssignment::assign(scores, {0, 1}), std::vector<int64_t>(5, -2));
    EXPECT_EQ(capture.log->messagesContaining("one chunk index per score row").size(), 1u);
}

TEST(VDSPOperations, LogSumExp) {
    EXPECT_EQ(VDSPOperations::logSumExp(std::vector<float>{}), -std::numeric_limits<float>::infinity());
    EXPECT_FLOAT_EQ(VDSPOperations::logSumExp(std::vector<float>{0, 0}), std::log(2.0f));
    EXPECT_FLOAT_EQ(VDSPOperations::logSumExp(std::vector<float>{1000, 1000}), 1000 + std::log(2.0f));
    EXPECT_FLOAT_EQ(VDSPOperations::logSumExp(std::vector<float>{-3}), -3);
    EXPECT_FLOAT_EQ(VDSPOperations::logSumExp(std::vector<float>{-1000, 0}), 0);
}

}  // namespace
}  // namespace teglo
