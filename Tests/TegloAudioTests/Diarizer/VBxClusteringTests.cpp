#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "../Support/LogCapture.hpp"
#include "ClusteringFixtures.hpp"
#include "TegloAudio/ASR/Parakeet/AsrTypes.hpp"
#include "TegloAudio/Diarizer/Offline/Clustering/VBxClustering.hpp"

namespace teglo {
namespace {

using Rows = std::vector<std::vector<double>>;

VBxClustering makeVBx(std::vector<double> psi, int64_t maxIterations = 20, double tolerance = 1e-4) {
    auto config = OfflineDiarizerConfig::defaultConfig();
    config.vbx.maxIterations = maxIterations;
    config.vbx.convergenceTolerance = tolerance;
    return VBxClustering{config, PLDATransform(nullptr, std::move(psi))};
}

TEST(VBxClustering, FirstIterationWorkedByHand) {
    // T = 6 rows of D = 3, S = 2 warm-start clusters, phi (2, 1, 0.5), Fa 0.07, Fb 0.8, one
    // iteration. The warm start gives the labelled column e^7 / (e^7 + 1) = 0.99908895; then
    // Nk = (3.99727, 2.00273), invL[s][k] = 1 / (1 + (Fa/Fb) Nk[s] phi[k]), alpha = (Fa/Fb) invL
    // (gamma^T rho), and each row's softmax of Fa (rho·alpha − q/2 + G) + ln pi. Values from
    // make_vbx_goldens.py --small.
    const Rows X = {{1.0, 0.5, -0.2}, {0.9, 0.4, 0.0}, {1.1, 0.6, -0.1}, {-1.0, 0.2, 0.3}, {-0.8, 0.1, 0.5}, {-1.2, 0.3, 0.4}};
    const auto vbx = makeVBx({2.0, 1.0, 0.5}, 1);
    const auto out = vbx.refine(X, {0, 0, 0, 1, 1, 0});
    const Rows gamma = {{0.5122289199324169, 0.4877710800675832}, {0.5112340436408381, 0.4887659563591619},
                        {0.5130746579168421, 0.48692534208315785}, {0.4968639713933719, 0.5031360286066281},
                        {0.4980621982917095, 0.5019378017082905}, {0.4955166475355141, 0.5044833524644858}};
    ASSERT_EQ(out.gamma.size(), 6u);
    for (size_t t = 0; t < 6; ++t)
        for (size_t s = 0; s < 2; ++s) EXPECT_NEAR(out.gamma[t][s], gamma[t][s], 1e-12) << t << "," << s;
    ASSERT_EQ(out.pi.size(), 2u);
    EXPECT_NEAR(out.pi[0], 0.5044967397851153, 1e-12);
    EXPECT_NEAR(out.pi[1], 0.49550326021488456, 1e-12);
    ASSERT_EQ(out.elbos.size(), 1u);  // one iteration: convergence is never tested on the first
    EXPECT_NEAR(out.elbos[0], -2.0758021182375836, 1e-12);
    EXPECT_EQ(out.hardClusters, (std::vector<std::vector<int64_t>>{{0, 0, 0, 1, 1, 1}}));
    EXPECT_EQ(out.numClusters, 2);
    EXPECT_TRUE(out.centroids.empty());
    EXPECT_FALSE(out.wasAdjusted);

    // No iteration at all: the smoothed warm start and uniform weights.
    const auto none = VBxClustering::runVBx({1, 2, 3, 4}, 2, 2, {1, 1}, {1, 0, 0, 1}, 2, 0, 1e-4, 0.07, 0.8, 7.0);
    EXPECT_NEAR(none.gamma[0], std::exp(7.0) / (std::exp(7.0) + 1), 1e-15);
    EXPECT_EQ(none.pi, (std::vector<double>{0.5, 0.5}));
    EXPECT_TRUE(none.elbos.empty());
}

TEST(VBxClustering, MatchesTheNumPyGoldens) {
    const auto input = testing::readNumberTable("vbx-input.csv");
    const auto golden = testing::readNumberTable("vbx-golden.csv");
    const auto& settings = input[0];
    const auto T = static_cast<size_t>(settings[0]);
    std::vector<int64_t> labels;
    for (double v : input[2]) labels.push_back(static_cast<int64_t>(v));
    const Rows rows(input.begin() + 3, input.end());
    ASSERT_EQ(rows.size(), T);
    auto config = OfflineDiarizerConfig::defaultConfig();
    config.vbx.maxIterations = static_cast<int64_t>(settings[3]);
    config.vbx.convergenceTolerance = settings[4];
    config.clustering.warmStartFa = settings[5];
    config.clustering.warmStartFb = settings[6];
    const VBxClustering vbx{config, PLDATransform(nullptr, input[1])};
    const auto out = vbx.refine(rows, labels);
    ASSERT_EQ(out.elbos.size(), golden[0].size());
    for (size_t i = 0; i < golden[0].size(); ++i) EXPECT_NEAR(out.elbos[i], golden[0][i], 1e-9) << "ELBO " << i;
    ASSERT_EQ(out.pi.size(), golden[1].size());
    for (size_t s = 0; s < out.pi.size(); ++s) EXPECT_NEAR(out.pi[s], golden[1][s], 1e-9);
    for (size_t t = 0; t < T; ++t)
        for (size_t s = 0; s < out.pi.size(); ++s) ASSERT_NEAR(out.gamma[t][s], golden[2 + t][s], 1e-9) << t;
}

TEST(VBxClustering, DegenerateInputs) {
    testing::LogCapture capture;
    const auto vbx = makeVBx(std::vector<double>(2, 1.0));
    EXPECT_EQ(vbx.refine({}, {}), VBxOutput{});
    EXPECT_EQ(vbx.refine({{}, {}}, {0, 1}), VBxOutput{});
    EXPECT_EQ(capture.log->messagesContaining("VBx received empty feature vectors").size(), 1u);

    // All labels equal: one cluster that takes everything.
    const auto one = vbx.refine({{1, 2}, {2, 1}, {0, 1}}, {4, 4, 4});
    EXPECT_EQ(one.numClusters, 1);
    EXPECT_EQ(one.gamma, (Rows{{1.0}, {1.0}, {1.0}}));
    EXPECT_EQ(one.pi, (std::vector<double>{1.0}));
    EXPECT_EQ(one.hardClusters, (std::vector<std::vector<int64_t>>{{0, 0, 0}}));

    // Labels 0, 5, 5: two clusters, 5 in column 1 (clamped), as the warm start shows.
    const auto two = makeVBx({1.0, 1.0}, 0).refine({{3, 0}, {-3, 0}, {-3, 0.1}}, {0, 5, 5});
    EXPECT_EQ(two.numClusters, 2);
    EXPECT_EQ(two.hardClusters, (std::vector<std::vector<int64_t>>{{0, 1, 1}}));
    EXPECT_NEAR(two.gamma[1][1], std::exp(7.0) / (std::exp(7.0) + 1), 1e-15);

    // A psi of the wrong length falls back to phi = 1 with a warning.
    const auto odd = makeVBx(std::vector<double>(127, 5.0)).refine({{3, 0}, {-3, 0}}, {0, 1});
    EXPECT_EQ(odd, makeVBx({1.0, 1.0}).refine({{3, 0}, {-3, 0}}, {0, 1}));
    EXPECT_EQ(capture.log->messagesContaining("PLDA psi dimension (127) mismatches rho dimension (2); falling back to identity")
                  .size(),
              1u);
    EXPECT_EQ(capture.log->messagesContaining("VBx warm start clusters: 2 histogram: [0: 1, 5: 2]").size(), 1u);

    // A label list shorter than the rows: the rows without a label start uniform.
    const auto shortLabels = makeVBx({1.0, 1.0}, 0).refine({{3, 0}, {-3, 0}, {0, 1}}, {0, 1});
    EXPECT_EQ(shortLabels.gamma[2], (std::vector<double>{0.5, 0.5}));
    EXPECT_NEAR(shortLabels.gamma[0][0], std::exp(7.0) / (std::exp(7.0) + 1), 1e-15);
}

TEST(VBxClustering, ConvergenceAndDegenerateFrames) {
    // The run stops at the first iteration whose ELBO moved by less than the tolerance.
    const Rows rows = {{3, 0}, {-3, 0}, {3.1, 0.2}, {-2.9, 0.1}};
    const auto longRun = makeVBx({1.0, 1.0}, 50, 1e-300).refine(rows, {0, 1, 0, 1});
    ASSERT_GE(longRun.elbos.size(), 3u);
    const double step = std::fabs(longRun.elbos[2] - longRun.elbos[1]);
    const auto stopped = makeVBx({1.0, 1.0}, 50, step * 1.0000001).refine(rows, {0, 1, 0, 1});
    EXPECT_EQ(stopped.elbos.size(), 3u);
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(stopped.elbos[i], longRun.elbos[i]);

    // Frames whose scores are all NaN (a NaN feature spoils every speaker's mean) get uniform
    // rows and the weights stay uniform, instead of NaN spreading through the run.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const auto run = VBxClustering::runVBx({3, 0, nan, 1, -3, 0}, 3, 2, {1, 1}, {1, 0, 0, 1, 0, 1}, 2, 3, 1e-4, 0.07, 0.8, 7.0);
    EXPECT_EQ(run.gamma, std::vector<double>(6, 0.5));
    EXPECT_EQ(run.pi, (std::vector<double>{0.5, 0.5}));
}

TEST(VBxClustering, RangeGuardKeepsTheWarmStart) {
    for (const auto& [t, s, d, text] : std::vector<std::tuple<int64_t, int64_t, int64_t, std::string>>{
             {int64_t{1} << 31, 2, 2, "VBx frame count exceeds supported range"},
             {2, int64_t{1} << 31, 2, "VBx speaker count exceeds supported range"},
             {2, 2, int64_t{1} << 31, "VBx feature dimension exceeds supported range"}}) {
        try {
            VBxClustering::runVBx({}, t, d, {}, {}, s, 10, 1e-4, 0.07, 0.8, 7.0);
            ADD_FAILURE() << text;
        } catch (const ASRError& error) {
            EXPECT_EQ(std::string(error.what()), "ASR processing failed: " + text);
        }
    }
}

TEST(VBxClustering, SpeakerCountConstraintsReclusterOutsideTheBounds) {
    testing::LogCapture capture;
    // Rows that prefer three speakers, held to exactly two.
    VBxOutput three;
    three.gamma = {{0.9, 0.05, 0.05}, {0.05, 0.9, 0.05}, {0.05, 0.05, 0.9}, {0.8, 0.1, 0.1}};
    three.pi = {0.45, 0.275, 0.275};
    three.hardClusters = {{0, 1, 2, 0}};
    three.numClusters = 3;
    three.elbos = {-5.0};
    const Rows embeddings = {{1, 0}, {0, 1}, {0.1, 1}, {1, 0.1}};
    const SpeakerCountConstraints exactlyTwo{2, 2, 2};
    const auto adjusted = VBxClustering::applyConstraints(three, embeddings, exactlyTwo);
    EXPECT_TRUE(adjusted.wasAdjusted);
    EXPECT_EQ(adjusted.originalClusterCount, 3);
    EXPECT_EQ(adjusted.numClusters, 2);
    EXPECT_EQ(adjusted.centroids.size(), 2u);
    ASSERT_EQ(adjusted.hardClusters.size(), 1u);
    const auto& labels = adjusted.hardClusters[0];
    EXPECT_EQ(labels[0], labels[3]);
    EXPECT_EQ(labels[1], labels[2]);
    EXPECT_NE(labels[0], labels[1]);
    EXPECT_EQ(adjusted.gamma, three.gamma);
    EXPECT_EQ(adjusted.elbos, three.elbos);
    EXPECT_EQ(capture.log->messagesContaining("Speaker count 3 outside bounds [2, 2]; re-clustering to 2").size(), 1u);

    // Too few: raised to the minimum.
    const auto raised = VBxClustering::applyConstraints(three, embeddings, SpeakerCountConstraints{std::nullopt, 4, 4});
    EXPECT_EQ(raised.numClusters, 4);
    EXPECT_EQ(raised.hardClusters[0], (std::vector<int64_t>{0, 1, 2, 3}));
    // Inside the bounds, or without constraints: unchanged.
    EXPECT_EQ(VBxClustering::applyConstraints(three, embeddings, SpeakerCountConstraints{std::nullopt, 2, 3}), three);
    EXPECT_EQ(VBxClustering::applyConstraints(three, embeddings, std::nullopt), three);
    // Two active weights but three assigned columns: the assigned count decides when it is out.
    auto sparse = three;
    sparse.pi = {0.5, 0.5, 0.0};
    EXPECT_EQ(VBxClustering::applyConstraints(sparse, embeddings, SpeakerCountConstraints{2, 2, 2}).originalClusterCount, 3);
    EXPECT_EQ(VBxClustering::applyConstraints(sparse, embeddings, SpeakerCountConstraints{std::nullopt, 2, 3}), sparse);
}

}  // namespace
}  // namespace teglo
