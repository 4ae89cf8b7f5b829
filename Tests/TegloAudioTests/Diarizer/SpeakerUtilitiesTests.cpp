#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "../Support/LogCapture.hpp"
#include "TegloAudio/Diarizer/SpeakerUtilities.hpp"

namespace teglo {
namespace {

namespace SU = SpeakerUtilities;
constexpr float kInf = std::numeric_limits<float>::infinity();

std::vector<RawEmbedding> history(const std::string& prefix, size_t count, double firstSecond) {
    std::vector<RawEmbedding> out;
    for (size_t i = 0; i < count; ++i)
        out.emplace_back(prefix + std::to_string(i), std::vector<float>{1, static_cast<float>(i)}, daxel::Date(firstSecond + static_cast<double>(i)));
    return out;
}

TEST(SpeakerUtilities, CosineDistance) {
    testing::LogCapture capture;
    EXPECT_FLOAT_EQ(SU::cosineDistance(std::vector<float>{1, 0}, std::vector<float>{1, 0}), 0);
    EXPECT_FLOAT_EQ(SU::cosineDistance(std::vector<float>{1, 0}, std::vector<float>{-1, 0}), 2);
    EXPECT_FLOAT_EQ(SU::cosineDistance(std::vector<float>{1, 0}, std::vector<float>{0, 1}), 1);
    EXPECT_NEAR(SU::cosineDistance(std::vector<float>{3, 0}, std::vector<float>{2, 2}), 1 - 1 / std::sqrt(2.0f), 1e-6f);
    EXPECT_EQ(SU::cosineDistance(std::vector<float>{1, 0}, std::vector<float>{1}), kInf);
    EXPECT_EQ(SU::cosineDistance(std::vector<float>{}, std::vector<float>{}), kInf);
    EXPECT_EQ(capture.log->messagesContaining("Invalid embeddings: a.count=2, b.count=1").size(), 1u);
    EXPECT_EQ(SU::cosineDistance(std::vector<float>{0, 0}, std::vector<float>{1, 0}), kInf);
    EXPECT_EQ(capture.log->messagesContaining("Zero magnitude embedding detected").size(), 1u);
}

TEST(SpeakerUtilities, AssignmentDecisionsUnderTheDesktopPreset) {
    struct Row {
        float distance, duration;
        bool assign, update;
        const char* reason;
    };
    const Row rows[] = {
        {0.1f, 0.5f, true, false, "Very high confidence match"},
        {0.1f, 4.0f, true, true, "Very high confidence match"},
        {0.5f, 2.0f, true, false, "Sufficient confidence and duration"},
        {0.4f, 5.0f, true, true, "Sufficient confidence and duration"},
        {0.45f, 4.0f, true, true, "Sufficient confidence and duration"},
        {0.5f, 0.5f, false, false, "Duration too short"},
        {0.65f, 10.0f, false, false, "Distance too far"},
    };
    for (const auto& row : rows) {
        const auto d = SU::shouldAssignSpeaker(row.distance, row.duration, AssignmentConfig::current());
        EXPECT_EQ(d.shouldAssign, row.assign) << row.distance << " " << row.duration;
        EXPECT_EQ(d.shouldUpdate, row.update) << row.distance << " " << row.duration;
        EXPECT_EQ(d.reason, row.reason);
        EXPECT_FLOAT_EQ(d.confidence, 1 - row.distance);
    }
    EXPECT_FLOAT_EQ(AssignmentConfig::iOS().maxDistanceForAssignment, 0.55f);
}

TEST(SpeakerUtilities, ValidationCreationAndClosestSpeaker) {
    testing::LogCapture capture;
    EXPECT_FALSE(SU::validateEmbedding(std::vector<float>{}));
    EXPECT_FALSE(SU::validateEmbedding(std::vector<float>{0.1f, 0}));
    EXPECT_FALSE(SU::validateEmbedding(std::vector<float>{kInf, 1}));
    EXPECT_FALSE(SU::validateEmbedding(std::vector<float>{std::nanf(""), 1}));
    EXPECT_TRUE(SU::validateEmbedding(std::vector<float>{0.2f, 0}));
    EXPECT_EQ(capture.log->messagesContaining("Embedding contains NaN or Inf").size(), 1u);
    EXPECT_EQ(capture.log->messagesContaining("Low magnitude embedding: ").size(), 2u);

    const auto shortOne = SU::validateSpeakerCreation("7", std::nullopt, 3.9f, std::vector<float>{1, 0});
    ASSERT_TRUE(std::holds_alternative<SpeakerCreationFailure>(shortOne));
    EXPECT_EQ(std::get<SpeakerCreationFailure>(shortOne).reason, "Duration 3.9 < minimum 4.0");
    const auto weak = SU::validateSpeakerCreation("7", std::nullopt, 5, std::vector<float>{0.1f, 0});
    EXPECT_EQ(std::get<SpeakerCreationFailure>(weak).reason, "Invalid embedding: failed quality checks");

    daxel::FixedWallClock clock(daxel::Date(42));
    const auto made = SU::createSpeaker("7", std::nullopt, 5, std::vector<float>{3, 4}, AssignmentConfig::current(), clock);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->name, "Speaker 7");
    EXPECT_FLOAT_EQ(made->currentEmbedding[1], 0.8f);
    EXPECT_EQ(made->createdAt, daxel::Date(42));
    EXPECT_FALSE(SU::createSpeaker("8", "x", 1, std::vector<float>{1, 0}));
    EXPECT_EQ(capture.log->messagesContaining("Failed to create speaker: Duration 1.0 < minimum 4.0").size(), 1u);

    const std::vector<Speaker> candidates = {Speaker("a", "a", std::vector<float>{0, 1}), Speaker("b", "b", std::vector<float>{1, 0}),
                                             Speaker("c", "c", std::vector<float>{1, 0})};
    const auto closest = SU::findClosestSpeaker(std::vector<float>{1, 0}, candidates);
    ASSERT_TRUE(closest.speaker);
    EXPECT_EQ(closest.speaker->id(), "b");
    EXPECT_FLOAT_EQ(closest.distance, 0);
    EXPECT_FALSE(SU::findClosestSpeaker(std::vector<float>{1, 0}, {}).speaker);
}

TEST(SpeakerUtilities, HistoryListsUpdatesMergesAndMeans) {
    auto one = SU::addRawEmbedding({}, "s", std::vector<float>{2, 0}, daxel::Date(1));
    ASSERT_TRUE(one);
    EXPECT_EQ(one->updated.size(), 1u);
    EXPECT_FALSE(one->shouldRecalculate);
    EXPECT_EQ(one->updated[0].embedding, (std::vector<float>{1, 0}));
    EXPECT_TRUE(SU::addRawEmbedding(history("h", 2, 0), "s", std::vector<float>{1, 0}, daxel::Date(1))->shouldRecalculate);
    const auto capped = SU::addRawEmbedding(history("h", 50, 0), "s", std::vector<float>{1, 0}, daxel::Date(1), 50);
    EXPECT_EQ(capped->updated.size(), 50u);
    EXPECT_EQ(capped->updated.front().segmentId, "h1");
    EXPECT_FALSE(SU::addRawEmbedding({}, "s", std::vector<float>{0.01f}, daxel::Date(1)));

    const auto removed = SU::removeRawEmbedding(history("h", 2, 0), "h0");
    EXPECT_EQ(removed.removed->segmentId, "h0");
    EXPECT_TRUE(removed.shouldRecalculate);
    EXPECT_FALSE(SU::removeRawEmbedding(history("h", 1, 0), "h0").shouldRecalculate);
    EXPECT_FALSE(SU::removeRawEmbedding(history("h", 1, 0), "x").removed);

    const auto blended = SU::updateEmbedding(std::vector<float>{1, 0}, std::vector<float>{0, 1}, 0.5f);
    ASSERT_TRUE(blended);
    EXPECT_NEAR((*blended)[0], 1 / std::sqrt(2.0f), 1e-6f);
    EXPECT_FALSE(SU::updateEmbedding(std::vector<float>{}, std::vector<float>{0, 1}, 0.5f));
    EXPECT_FALSE(SU::updateEmbedding(std::vector<float>{1}, std::vector<float>{0, 1}, 0.5f));

    daxel::FixedWallClock clock(daxel::Date(9));
    EXPECT_FALSE(SU::updateSpeakerWithSegment(std::vector<float>{1, 0}, {}, 2, 0.5f, std::vector<float>{0, 1}, "s", 0.9f, 1, clock));
    const auto updated = SU::updateSpeakerWithSegment(std::vector<float>{1, 0}, history("h", 2, 0), 2, 1.5f,
                                                      std::vector<float>{0, 3}, "s", 0.9f, 1, clock);
    ASSERT_TRUE(updated);
    EXPECT_FLOAT_EQ(updated->updatedDuration, 3.5f);
    EXPECT_TRUE(updated->shouldRecalculate);
    EXPECT_EQ(updated->updatedRawEmbeddings.back().timestamp, daxel::Date(9));
    ASSERT_TRUE(updated->updatedMainEmbedding);

    const auto cut = SU::mergeSpeakers(history("a", 30, 0), 1, history("b", 30, 10), 2, 50);
    ASSERT_EQ(cut.mergedRaw.size(), 50u);
    EXPECT_EQ(cut.mergedRaw.front().segmentId, "b29");
    EXPECT_FLOAT_EQ(cut.mergedDuration, 3);
    const auto all = SU::mergeSpeakers(history("a", 30, 0), 1, history("b", 30, 10), 2, 100);
    ASSERT_EQ(all.mergedRaw.size(), 60u);
    EXPECT_EQ(all.mergedRaw[30].segmentId, "b0");

    const auto mean = SU::averageEmbeddings({{1, 0}, {0, 1}, {5, 5, 5}});
    ASSERT_TRUE(mean);
    EXPECT_NEAR((*mean)[0], 1 / std::sqrt(2.0f), 1e-6f);
    EXPECT_NEAR((*mean)[1], 1 / std::sqrt(2.0f), 1e-6f);
    EXPECT_FALSE(SU::averageEmbeddings({}));
    EXPECT_FALSE(SU::averageEmbeddings({{}, {1}}));
}

}  // namespace
}  // namespace teglo
