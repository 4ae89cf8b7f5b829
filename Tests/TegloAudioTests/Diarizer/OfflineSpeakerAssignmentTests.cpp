#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>

#include "../Support/LogCapture.hpp"
#include "../Support/TemporaryFolder.hpp"
#include "../Support/TestAudio.hpp"
#include "DaxelCore/Support/JSONValue.hpp"
#include "TegloAudio/Diarizer/Offline/Core/OfflineSpeakerAssignment.hpp"

namespace teglo {
namespace {

namespace OSA = OfflineSpeakerAssignment;
using Rows = std::vector<std::vector<double>>;

TimedEmbedding timed(int64_t chunk, int64_t speaker, std::vector<float> embedding) {
    TimedEmbedding e;
    e.chunkIndex = chunk;
    e.speakerIndex = speaker;
    e.startFrame = 3;
    e.endFrame = 9;
    e.startTime = chunk * 2.0 + 0.25;
    e.endTime = chunk * 2.0 + 1.5;
    e.embedding256 = std::move(embedding);
    e.rho128 = {0.5, -0.25};
    return e;
}

TEST(OfflineSpeakerAssignment, TrainingSelectionDropsNonFiniteEmbeddings) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    EXPECT_EQ(OSA::selectTrainingEmbeddings({timed(0, 0, {1, 2}), timed(0, 1, {nan, 1}), timed(1, 0, {}),
                                             timed(1, 1, {inf, 0})}),
              (std::vector<size_t>{0, 2}));
    EXPECT_EQ(OSA::selectTrainingEmbeddings({timed(0, 0, {nan}), timed(0, 1, {-inf})}), (std::vector<size_t>{0, 1}));
    EXPECT_TRUE(OSA::selectTrainingEmbeddings({}).empty());
}

TEST(OfflineSpeakerAssignment, CentroidsFromVBxLabelsOrOneMean) {
    const Rows x = {{1, 0}, {0, 2}, {3, 4}};
    // Re-clustered output: its centroids, even without weights.
    VBxOutput adjusted;
    adjusted.wasAdjusted = true;
    adjusted.centroids = {{9, 9}};
    EXPECT_EQ(OSA::computeCentroids(x, adjusted, {0, 0, 0}), (Rows{{9, 9}}));

    // Responsibility-weighted means of the active clusters 0 and 2; cluster 2 gets no weight.
    VBxOutput vbx;
    vbx.gamma = {{1.0, 0.0, 0.0}, {0.5, 0.5, 0.0}, {0.0, 1.0, 0.0}};
    vbx.pi = {0.6, 1e-8, 0.4};
    const auto centroids = OSA::computeCentroids(x, vbx, {0, 0, 0});
    ASSERT_EQ(centroids.size(), 2u);
    EXPECT_NEAR(centroids[0][0], (1 + 0.5 * 0) / 1.5, 1e-15);
    EXPECT_NEAR(centroids[0][1], (0 + 0.5 * 2) / 1.5, 1e-15);
    EXPECT_EQ(centroids[1], (std::vector<double>{0, 0}));

    // Without weights: the label means, in label order.
    EXPECT_EQ(OSA::computeCentroids(x, VBxOutput{}, {3, 1, 3}), (Rows{{0, 2}, {2, 2}}));
    vbx.pi = {0.0, 0.0, 0.0};  // no active cluster
    EXPECT_EQ(OSA::computeCentroids(x, vbx, {3, 1, 3}), (Rows{{0, 2}, {2, 2}}));
    EXPECT_TRUE(OSA::computeCentroids(x, VBxOutput{}, {1, 2}).empty());
    EXPECT_TRUE(OSA::computeCentroids({}, adjusted, {}).empty());

    const auto mean = OSA::computeFallbackCentroids(x);
    ASSERT_EQ(mean.size(), 1u);
    EXPECT_NEAR(mean[0][0], 4.0 / 3, 1e-15);
    EXPECT_NEAR(mean[0][1], 2.0, 1e-15);
    EXPECT_TRUE(OSA::computeFallbackCentroids({}).empty());
}

TEST(OfflineSpeakerAssignment, CosineScoresAndBestCentroid) {
    const Rows centroids = {{1, 0}, {0, 3}, {1, 0}};
    const auto scores = OSA::centroidScores({{2, 0}, {1, 1}, {0, 0}, {1, 1, 1}}, centroids);
    EXPECT_EQ(scores[0], (std::vector<double>{1, 0, 1}));
    EXPECT_NEAR(scores[1][0], std::sqrt(0.5), 1e-15);
    EXPECT_NEAR(scores[1][1], std::sqrt(0.5), 1e-15);
    EXPECT_EQ(scores[2], (std::vector<double>{0, 0, 0}));
    EXPECT_EQ(scores[3], (std::vector<double>{0, 0, 0}));  // another length
    // Equal best scores go to the first centroid.
    EXPECT_EQ(OSA::assignEmbeddings({{2, 0}, {1, 1}, {0, -1}, {0, 5}}, centroids), (std::vector<int64_t>{0, 0, 0, 1}));
    EXPECT_EQ(OSA::assignEmbeddings({{2, 0}, {1, 1}}, {}), (std::vector<int64_t>{0, 0}));
    EXPECT_TRUE(OSA::assignEmbeddings({}, centroids).empty());
    const double nan = std::nan("");
    EXPECT_EQ(OSA::assignEmbeddings({{nan, 1}}, centroids), (std::vector<int64_t>{0}));

    EXPECT_EQ(OSA::histogramText(OSA::assignmentHistogram({2, 0, 2, 2})), "[0: 1, 2: 3]");
}

TEST(OfflineSpeakerAssignment, ChunkGridKeepsMinusTwoWhereNothingMaps) {
    SegmentationOutput segmentation;
    segmentation.numChunks = 3;
    segmentation.numSpeakers = 2;
    const std::vector<TimedEmbedding> embeddings = {timed(0, 0, {}), timed(0, 1, {}), timed(2, 1, {}),
                                                    timed(5, 0, {}), timed(1, 2, {}), timed(1, 0, {}),
                                                    timed(2, 1, {})};
    // The sixth embedding's assignment equals the cluster count and is ignored; the last
    // embedding of chunk 2 overwrites the first.
    const auto grid = OSA::buildChunkAssignments(segmentation, embeddings, {1, 0, 1, 0, 0, 2, 0}, 2);
    EXPECT_EQ(grid, (std::vector<std::vector<int64_t>>{{1, 0}, {-2, -2}, {-2, 0}}));
    EXPECT_EQ(OSA::buildChunkAssignments(segmentation, embeddings, {1}, 2),
              (std::vector<std::vector<int64_t>>{{1, -2}, {-2, -2}, {-2, -2}}));
}

TEST(OfflineSpeakerAssignment, PublicChunkEmbeddings) {
    testing::LogCapture capture;
    const AppLogger logger("OfflineDiarizer");
    std::vector<TimedEmbedding> embeddings;
    for (int i = 0; i < 5; ++i) embeddings.push_back(timed(i, 0, {float(i)}));
    EXPECT_TRUE(OSA::buildPublicChunkEmbeddings(embeddings, {0, 1, 2, 3}, logger).empty());
    EXPECT_EQ(capture.log->messagesContaining("buildPublicChunkEmbeddings: timedEmbeddings.count (5) != assignments.count "
                                              "(4); chunkEmbeddings will be empty")
                  .size(),
              1u);
    const auto records = OSA::buildPublicChunkEmbeddings(embeddings, {0, 2, 1, 0, 9}, logger);
    ASSERT_EQ(records.size(), 5u);
    EXPECT_EQ(records[1], (ChunkEmbedding{"S3", 1, 0, 2.25, 3.5, {1.0f}, {0.5, -0.25}}));
    EXPECT_EQ(records[0].speakerId, "S1");
    EXPECT_EQ(records[4].speakerId, "S10");
}

TEST(OfflineSpeakerAssignment, ExportWritesEveryEmbeddingWithItsCluster) {
    testing::LogCapture capture;
    testing::TestAudioFolder folder;
    const AppLogger logger("OfflineDiarizer");
    const auto path = (folder.path() / "embeddings.json").string();
    { std::ofstream(path) << "old contents"; }
    const std::vector<TimedEmbedding> embeddings = {timed(0, 1, {0.5f, -1.0f}), timed(1, 0, {2.0f, 0.0f})};
    OSA::exportEmbeddings(embeddings, {3}, path, logger);
    std::ifstream in(path);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text.find('\n'), std::string::npos);  // compact
    const auto json = daxel::JSONValue::parse(text);
    const auto& array = *json.arrayValue();
    ASSERT_EQ(array.size(), 2u);
    const auto& first = *array[0].objectValue();
    std::vector<std::string> keys;
    for (const auto& [key, value] : first) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"chunkIndex", "cluster", "embedding256", "endFrame", "endTime", "rho128",
                                              "speakerIndex", "startFrame", "startTime"}));
    EXPECT_EQ(first.at("cluster").doubleValue(), 3);
    EXPECT_EQ(first.at("speakerIndex").doubleValue(), 1);
    EXPECT_EQ(first.at("startTime").doubleValue(), 0.25);
    EXPECT_EQ((*first.at("embedding256").arrayValue())[1].doubleValue(), -1.0);
    EXPECT_EQ(array[1].objectValue()->at("cluster").doubleValue(), -1);  // fewer assignments than embeddings
    EXPECT_EQ(capture.log->messagesContaining("Exported 2 embeddings to " + path).size(), 1u);

    // A NaN cannot be written as a JSON number: the export fails and the old file stays.
    const auto before = text;
    EXPECT_ANY_THROW(OSA::exportEmbeddings({timed(0, 0, {std::nanf("")})}, {0}, path, logger));
    std::ifstream again(path);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>()), before);
    EXPECT_ANY_THROW(OSA::exportEmbeddings(embeddings, {0, 1}, (folder.path() / "missing" / "e.json").string(), logger));
}

}  // namespace
}  // namespace teglo
