#include <gtest/gtest.h>

#include <cmath>

#include "../Support/LogCapture.hpp"
#include "TegloAudio/Diarizer/Offline/Core/OfflineReconstruction.hpp"

namespace teglo {
namespace {

using Rows = std::vector<std::vector<double>>;
using Grid = std::vector<std::vector<int64_t>>;

// A local speaker active with `weight` in frames first...last of a window.
struct Span {
    size_t speaker, first, last;
    float weight = 1.0f;
};

struct Window {
    double offset;
    std::vector<Span> spans;
};

SegmentationOutput segmentation(double frameDuration, int64_t frames, const std::vector<Window>& windows,
                                int64_t speakers = 3) {
    SegmentationOutput out;
    out.numChunks = static_cast<int64_t>(windows.size());
    out.numFrames = frames;
    out.numSpeakers = speakers;
    out.frameDuration = frameDuration;
    for (const auto& window : windows) {
        out.chunkOffsets.push_back(window.offset);
        std::vector<std::vector<float>> weights(static_cast<size_t>(frames), std::vector<float>(static_cast<size_t>(speakers), 0.0f));
        for (const auto& span : window.spans)
            for (size_t f = span.first; f <= span.last; ++f) weights[f][span.speaker] = span.weight;
        out.speakerWeights.push_back(std::move(weights));
    }
    return out;
}

// Every setting that reshapes segments off, so the frame decisions show as they are.
OfflineDiarizerConfig plainConfig() {
    auto config = OfflineDiarizerConfig::defaultConfig();
    config.embedding.minSegmentDurationSeconds = 0;
    config.postProcessing.minGapDurationSeconds = 0;
    config.postProcessing.exclusiveSegments = false;
    return config;
}

struct Expected {
    std::string speaker;
    float start, end, quality;
};

void expectSegments(const std::vector<TimedSpeakerSegment>& segments, const std::vector<Expected>& expected,
                    const std::string& label) {
    ASSERT_EQ(segments.size(), expected.size()) << label;
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(segments[i].speakerId(), expected[i].speaker) << label << " #" << i;
        EXPECT_NEAR(segments[i].startTimeSeconds(), expected[i].start, 1e-5) << label << " #" << i;
        EXPECT_NEAR(segments[i].endTimeSeconds(), expected[i].end, 1e-5) << label << " #" << i;
        EXPECT_NEAR(segments[i].qualityScore(), expected[i].quality, 1e-5) << label << " #" << i;
    }
}

const Rows threeCentroids = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

TEST(OfflineReconstruction, DegenerateSegmentationGivesNoSegments) {
    const OfflineReconstruction reconstruction{plainConfig()};
    auto seg = segmentation(0.1, 10, {{0, {{0, 0, 9}}}});
    EXPECT_EQ(reconstruction.buildSegments(seg, {{0, -2, -2}}, threeCentroids).size(), 1u);
    for (const auto& change : std::vector<void (*)(SegmentationOutput&)>{
             [](SegmentationOutput& s) { s.numChunks = 0; }, [](SegmentationOutput& s) { s.numFrames = 0; },
             [](SegmentationOutput& s) { s.frameDuration = 0; }, [](SegmentationOutput& s) { s.frameDuration = std::nan(""); }}) {
        auto broken = seg;
        change(broken);
        EXPECT_TRUE(reconstruction.buildSegments(broken, {{0, -2, -2}}, threeCentroids).empty());
    }
}

TEST(OfflineReconstruction, FrameDecisions) {
    testing::LogCapture capture;
    struct Case {
        std::string label;
        SegmentationOutput seg;
        Grid clusters;
        Rows centroids;
        std::vector<Expected> expected;
    };
    const std::vector<Case> cases = {
        // Frames 10...19 of cluster 0: one segment from 10 d to 20 d.
        {"one run", segmentation(0.1, 30, {{0, {{0, 10, 19}}}}), {{0, -2, -2}}, threeCentroids, {{"S1", 1.0f, 2.0f, 1.0f}}},
        // Two windows overlapping by half vote for cluster 2 with 1.0 and 0.6 on the same global
        // frames: 2 votes, averaged 0.8.
        {"overlapping windows",
         segmentation(0.1, 10, {{0, {{0, 5, 9}}}, {0.5, {{1, 0, 4, 0.6f}}}}),
         {{2, -2, -2}, {-2, 2, -2}}, threeCentroids, {{"S3", 0.5f, 1.0f, 0.8f}}},
        // Two local speakers of one window in one cluster count once, with the larger weight;
        // the frame still counts two speakers, so cluster 0 (no votes) joins as the second.
        {"shared cluster", segmentation(0.1, 2, {{0, {{0, 0, 1, 0.9f}, {1, 0, 1, 1.0f}}}}), {{1, 1, -2}}, threeCentroids,
         {{"S1", 0.0f, 0.2f, 0.0f}, {"S2", 0.0f, 0.2f, 1.0f}}},
        // Local sums 1, 2, 2 on one frame: 5 / 3 rounds to 2 speakers, the two most voted.
        {"mean 5/3", segmentation(0.1, 1, {{0, {{0, 0, 0}}}, {0, {{0, 0, 0}, {1, 0, 0}}}, {0, {{0, 0, 0}, {1, 0, 0}}}}),
         {{2, -2, -2}, {2, 1, -2}, {2, 1, -2}}, threeCentroids, {{"S2", 0.0f, 0.1f, 1.0f}, {"S3", 0.0f, 0.1f, 1.0f}}},
        // 1.5 rounds to 2 and 2.5 to 2 (halves to even).
        {"mean 1.5", segmentation(0.1, 1, {{0, {{0, 0, 0}}}, {0, {{0, 0, 0}, {1, 0, 0}}}}), {{0, -2, -2}, {0, 1, -2}},
         threeCentroids, {{"S1", 0.0f, 0.1f, 1.0f}, {"S2", 0.0f, 0.1f, 1.0f}}},
        {"mean 2.5", segmentation(0.1, 1, {{0, {{0, 0, 0}, {1, 0, 0}}}, {0, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}}}),
         {{0, 1, -2}, {0, 1, 2}}, threeCentroids, {{"S1", 0.0f, 0.1f, 1.0f}, {"S2", 0.0f, 0.1f, 1.0f}}},
        // Three active local speakers but two centroids: never more than two speakers.
        {"two centroids", segmentation(0.1, 1, {{0, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}}}), {{0, 1, 2}},
         {{1, 0}, {0, 1}}, {{"S1", 0.0f, 0.1f, 1.0f}, {"S2", 0.0f, 0.1f, 1.0f}}},
        // Without centroids the tables keep one column: cluster 0 is "S1" with no embedding.
        {"no centroids", segmentation(0.1, 4, {{0, {{0, 1, 2}}}}), {{0, -2, -2}}, {}, {{"S1", 0.1f, 0.3f, 1.0f}}},
        // Speech without any vote: the tie-break gives cluster 0, with quality 0.
        {"no vote", segmentation(0.1, 3, {{0, {{0, 0, 2}}}}), {{-2, -2, -2}}, threeCentroids, {{"S1", 0.0f, 0.3f, 0.0f}}},
        // A window without an entry in the cluster grid has no clusters.
        {"missing grid row", segmentation(0.1, 3, {{0, {{0, 0, 2}}}}), {}, threeCentroids, {{"S1", 0.0f, 0.3f, 0.0f}}},
    };
    const OfflineReconstruction reconstruction{plainConfig()};
    for (const auto& c : cases) {
        const auto segments = reconstruction.buildSegments(c.seg, c.clusters, c.centroids);
        expectSegments(segments, c.expected, c.label);
        if (c.label == "no centroids") {
            EXPECT_TRUE(segments[0].embedding().empty());
        }
        if (c.label == "one run") {
            EXPECT_EQ(segments[0].embedding(), (std::vector<float>{1, 0, 0}));
        }
    }
    EXPECT_EQ(capture.log->messagesContaining("Speaker-count histogram 0:20, 1:10").size(), 1u);
}

TEST(OfflineReconstruction, MergingMinimumDurationAndOverlaps) {
    // Cluster 0 from 1.0 s to 2.0 s (quality 1) and from 2.2 s to 3.0 s (quality 0.8: two
    // windows voting 1.0 and 0.6).
    const auto seg = segmentation(0.1, 40, {{0, {{0, 10, 19}, {0, 22, 29}}}, {2.2, {{0, 0, 7, 0.6f}}}});
    const Grid clusters = {{0, -2, -2}, {0, -2, -2}};
    const float merged = (1.0f * 1.0f + 0.8f * 0.8f) / 1.8f;
    struct Case {
        double gap;
        std::vector<Expected> expected;
    };
    for (const auto& c : std::vector<Case>{{0.25, {{"S1", 1.0f, 3.0f, merged}}},
                                           {0.1, {{"S1", 1.0f, 2.0f, 1.0f}, {"S1", 2.2f, 3.0f, 0.8f}}},
                                           // The gap of the 32-bit times is just above 0.2.
                                           {0.2, {{"S1", 1.0f, 2.0f, 1.0f}, {"S1", 2.2f, 3.0f, 0.8f}}}}) {
        auto config = plainConfig();
        config.postProcessing.minGapDurationSeconds = c.gap;
        expectSegments(OfflineReconstruction{config}.buildSegments(seg, clusters, threeCentroids), c.expected,
                       "gap " + std::to_string(c.gap));
        // The segmentation's merge gap counts when it is the larger.
        config.postProcessing.minGapDurationSeconds = 0;
        config.segmentation.minDurationOff = c.gap;
        expectSegments(OfflineReconstruction{config}.buildSegments(seg, clusters, threeCentroids), c.expected,
                       "off " + std::to_string(c.gap));
    }

    // Another speaker starting between two segments of one speaker keeps them apart.
    auto config = plainConfig();
    config.postProcessing.minGapDurationSeconds = 0.25;
    const auto between = segmentation(0.1, 20, {{0, {{0, 0, 9}, {1, 10, 11}, {0, 11, 19}}}});
    expectSegments(OfflineReconstruction{config}.buildSegments(between, {{0, 1, -2}}, threeCentroids),
                   {{"S1", 0.0f, 1.0f, 1.0f}, {"S2", 1.0f, 1.2f, 1.0f}, {"S1", 1.1f, 2.0f, 1.0f}}, "between");

    // Segments shorter than the larger minimum duration are dropped.
    const auto shortAndLong = segmentation(0.1, 30, {{0, {{0, 0, 2}, {1, 10, 19}}}});
    config = plainConfig();
    config.embedding.minSegmentDurationSeconds = 0.5;
    expectSegments(OfflineReconstruction{config}.buildSegments(shortAndLong, {{0, 1, -2}}, threeCentroids),
                   {{"S2", 1.0f, 2.0f, 1.0f}}, "minimum duration");
    config.embedding.minSegmentDurationSeconds = 0;
    config.segmentation.minDurationOn = 1.5;
    EXPECT_TRUE(OfflineReconstruction{config}.buildSegments(shortAndLong, {{0, 1, -2}}, threeCentroids).empty());

    // Exclusive segments: 0-4 s then 3-6 s keeps the second from 4 s, its quality scaled by 2/3.
    config = plainConfig();
    config.postProcessing.exclusiveSegments = true;
    config.embedding.minSegmentDurationSeconds = 1.0;
    const auto overlap = segmentation(0.5, 12, {{0, {{0, 0, 7}, {1, 6, 11}}}});
    expectSegments(OfflineReconstruction{config}.buildSegments(overlap, {{0, 1, -2}}, threeCentroids),
                   {{"S1", 0.0f, 4.0f, 1.0f}, {"S2", 4.0f, 6.0f, 2.0f / 3.0f}}, "exclusive");
    config.embedding.minSegmentDurationSeconds = 2.5;  // what is left of the second is too short
    expectSegments(OfflineReconstruction{config}.buildSegments(overlap, {{0, 1, -2}}, threeCentroids),
                   {{"S1", 0.0f, 4.0f, 1.0f}}, "exclusive, too short");
}

TEST(OfflineReconstruction, ZeroVoteRunsAreEmbeddedAgain) {
    testing::LogCapture capture;
    // Frames 0...9 voted for cluster 1, frames 10...19 speech without a vote.
    const auto seg = segmentation(0.1, 20, {{0, {{0, 0, 9}, {1, 10, 19}}}});
    const Grid clusters = {{1, -2, -2}};
    auto config = plainConfig();
    config.zeroVoteReembed.enabled = true;
    config.zeroVoteReembed.minDurationSeconds = 0.4;
    std::vector<std::pair<double, double>> spans;
    const auto toCluster1 = [&](double start, double end) -> std::optional<std::vector<float>> {
        spans.emplace_back(start, end);
        return std::vector<float>{0.1f, 2.0f, 0.0f};
    };
    // The re-embedded frames carry no vote: they add 0 to the quality of the segment they join.
    expectSegments(OfflineReconstruction{config}.buildSegments(seg, clusters, threeCentroids, toCluster1),
                   {{"S2", 0.0f, 2.0f, 0.5f}}, "re-embedded");
    ASSERT_EQ(spans.size(), 1u);
    EXPECT_NEAR(spans[0].first, 1.0, 1e-12);
    EXPECT_NEAR(spans[0].second, 2.0, 1e-12);
    EXPECT_EQ(capture.log->messagesContaining("Zero-vote re-embed [1.00s–2.00s]: assigned S2 (cosines [0.050, 0.999, 0.000])")
                  .size(),
              1u);

    // Nothing comes back: the tie-break cluster 0 stays, with a warning.
    const auto nothing = [](double, double) -> std::optional<std::vector<float>> { return std::nullopt; };
    expectSegments(OfflineReconstruction{config}.buildSegments(seg, clusters, threeCentroids, nothing),
                   {{"S2", 0.0f, 1.0f, 1.0f}, {"S1", 1.0f, 2.0f, 0.0f}}, "failed");
    EXPECT_EQ(capture.log->messagesContaining("Zero-vote re-embed [1.00s–2.00s]: embedding failed; keeping tie-break assignment")
                  .size(),
              1u);
    // Off, or a run shorter than the minimum: no call.
    spans.clear();
    config.zeroVoteReembed.minDurationSeconds = 1.01;
    OfflineReconstruction{config}.buildSegments(seg, clusters, threeCentroids, toCluster1);
    config.zeroVoteReembed.minDurationSeconds = 0.4;
    config.zeroVoteReembed.enabled = false;
    OfflineReconstruction{config}.buildSegments(seg, clusters, threeCentroids, toCluster1);
    config.zeroVoteReembed.enabled = true;
    OfflineReconstruction{config}.buildSegments(seg, clusters, {}, toCluster1);
    EXPECT_TRUE(spans.empty());
}

TEST(ZeroVoteReembedder, RunsAndAssignments) {
    // Speaker counts and votes of 14 frames: runs of one speaker without votes.
    const std::vector<int64_t> counts = {1, 1, 1, 0, 1, 1, 2, 1, 1, 1, 1, 1, 1, 1};
    Rows votes(14, std::vector<double>{0.0, 0.0});
    votes[4][1] = 0.5;  // frame 4 has a vote
    EXPECT_EQ(ZeroVoteReembedder::detectRuns(counts, votes, 0.1, 0.0),
              (std::vector<std::pair<int64_t, int64_t>>{{0, 3}, {5, 6}, {7, 14}}));
    EXPECT_EQ(ZeroVoteReembedder::detectRuns(counts, votes, 0.1, 0.25),
              (std::vector<std::pair<int64_t, int64_t>>{{0, 3}, {7, 14}}));
    EXPECT_TRUE(ZeroVoteReembedder::detectRuns(counts, votes, 0.0, 0.0).empty());
    EXPECT_TRUE(ZeroVoteReembedder::detectRuns(counts, {}, 0.1, 0.0).empty());
    // Ten frames of 0.0169 s are 0.169 s long (a hair less in binary).
    const std::vector<int64_t> ten(10, 1);
    const Rows silent(10, std::vector<double>{0.0});
    EXPECT_EQ(ZeroVoteReembedder::detectRuns(ten, silent, 0.0169, 0.1689).size(), 1u);
    EXPECT_TRUE(ZeroVoteReembedder::detectRuns(ten, silent, 0.0169, 0.17).empty());

    const Rows centroids = {{1, 0}, {0, 1}, {1, 1}, {0, 2}};
    const auto chosen = ZeroVoteReembedder::assignment({0, 3}, centroids);
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->centroidIndex, 1);  // centroids 1 and 3 tie: the first wins
    EXPECT_EQ(chosen->cosines.size(), 4u);
    EXPECT_DOUBLE_EQ(chosen->cosines[3], 1.0);
    const double nan = std::nan("");
    EXPECT_FALSE(ZeroVoteReembedder::assignment({}, centroids));
    EXPECT_FALSE(ZeroVoteReembedder::assignment({1, 0}, {}));
    EXPECT_FALSE(ZeroVoteReembedder::assignment({nan, 1}, centroids));
    EXPECT_FALSE(ZeroVoteReembedder::assignment({1, 0, 0}, centroids));
    EXPECT_FALSE(ZeroVoteReembedder::assignment({0, 0}, centroids));
    EXPECT_FALSE(ZeroVoteReembedder::assignment({1, 0}, {{1, 0}, {0, 0}}));
}

TEST(OfflineReconstruction, SpeakerDatabaseIsTheMeanPerSpeaker) {
    const OfflineReconstruction reconstruction{plainConfig()};
    const std::vector<TimedSpeakerSegment> segments = {
        {"S1", {1, 1}, 0, 1, 1}, {"S2", {5, 0}, 1, 2, 1}, {"S1", {3, 3}, 2, 9, 1}, {"S2", {1, 2, 3}, 3, 4, 1}};
    const auto database = reconstruction.buildSpeakerDatabase(segments);
    EXPECT_EQ(database, (std::map<std::string, std::vector<float>>{{"S1", {2, 2}}, {"S2", {5, 0}}}));
    EXPECT_TRUE(reconstruction.buildSpeakerDatabase({}).empty());
}

}  // namespace
}  // namespace teglo
