#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "DaxelCore/Support/Coding.hpp"
#include "TegloAudio/Diarizer/Speaker.hpp"

namespace teglo {
namespace {

std::vector<float> axis(size_t index, size_t size = 4) {
    std::vector<float> v(size, 0.0f);
    v[index] = 1.0f;
    return v;
}

float length(const std::vector<float>& v) {
    float sum = 0;
    for (float x : v) sum += x * x;
    return std::sqrt(sum);
}

// A history of `count` raw embeddings whose timestamps start at `firstSecond`, one second apart.
Speaker withHistory(const std::string& id, size_t count, double firstSecond, daxel::FixedWallClock& clock) {
    Speaker s(id, std::nullopt, axis(0), 0, std::nullopt, std::nullopt, false, clock);
    for (size_t i = 0; i < count; ++i)
        s.rawEmbeddings.emplace_back(id + "-" + std::to_string(i), axis(i % 4), daxel::Date(firstSecond + static_cast<double>(i)));
    return s;
}

TEST(Speaker, ConstructionNormalisesAndDefaults) {
    daxel::FixedWallClock clock(daxel::Date(100));
    const Speaker s("7", std::nullopt, std::vector<float>{3, 4}, 2.5f, std::nullopt, std::nullopt, false, clock);
    EXPECT_EQ(s.name, "7");
    EXPECT_FLOAT_EQ(s.currentEmbedding[0], 0.6f);
    EXPECT_EQ(s.createdAt, daxel::Date(100));
    EXPECT_EQ(s.updatedAt, daxel::Date(100));
    EXPECT_EQ(s.updateCount, 1);
    EXPECT_TRUE(s.rawEmbeddings.empty());
    EXPECT_EQ(Speaker("1", "x", std::vector<float>(3, 0.0f)).currentEmbedding, std::vector<float>(3, 0.0f));
    EXPECT_TRUE(Speaker("1", "x", std::vector<float>{}).currentEmbedding.empty());
    EXPECT_EQ(Speaker(std::nullopt, std::nullopt, axis(0)).id().size(), 36u);
}

TEST(Speaker, UpdatesBlendTheFreshMeanAndSkipWeakEmbeddings) {
    daxel::FixedWallClock clock(daxel::Date(10));
    Speaker s("1", "A", axis(0), 0, std::nullopt, std::nullopt, false, clock);
    clock.set(daxel::Date(20));
    s.updateMainEmbedding(1.0f, std::vector<float>(4, 0.049f), "seg-weak", 0.9f, clock);  // energy below 0.01
    EXPECT_EQ(s.updateCount, 1);
    EXPECT_EQ(s.duration, 0);
    EXPECT_EQ(s.updatedAt, daxel::Date(10));
    EXPECT_TRUE(s.rawEmbeddings.empty());

    s.updateMainEmbedding(1.5f, std::vector<float>{0, 2, 0, 0}, "seg-1", 0.9f, clock);
    // The mean of the history is the new embedding itself, so the blend keeps it.
    EXPECT_EQ(s.currentEmbedding, axis(1));
    EXPECT_EQ(s.updateCount, 2);
    EXPECT_FLOAT_EQ(s.duration, 1.5f);
    EXPECT_EQ(s.updatedAt, daxel::Date(20));

    s.updateMainEmbedding(1.0f, axis(0), "seg-2", 0.9f, clock);
    // Mean of axis 1 and axis 0, normalised, then 0.9 of it and 0.1 of axis 0.
    const float m = 1.0f / std::sqrt(2.0f);
    std::vector<float> expected{0.9f * m + 0.1f, 0.9f * m, 0, 0};
    const float n = length(expected);
    for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(s.currentEmbedding[i], expected[i] / n, 1e-6f);

    // Another length joins the history, stays out of the mean, and skips the blend.
    const auto before = s.currentEmbedding;
    s.updateMainEmbedding(2.0f, std::vector<float>{1, 1}, "seg-3", 0.9f, clock);
    EXPECT_EQ(s.rawEmbeddings.size(), 3u);
    EXPECT_NEAR(s.currentEmbedding[0], m, 1e-6f);
    EXPECT_NE(s.currentEmbedding, before);
    EXPECT_EQ(s.updateCount, 4);
    EXPECT_FLOAT_EQ(s.duration, 4.5f);
}

TEST(Speaker, HistoryCapRemovalAndMerging) {
    daxel::FixedWallClock clock(daxel::Date(1000));
    Speaker full = withHistory("a", 50, 0, clock);
    full.addRawEmbedding(RawEmbedding("new", axis(2), daxel::Date(500)), clock);
    EXPECT_EQ(full.rawEmbeddings.size(), 50u);
    EXPECT_EQ(full.rawEmbeddings.front().segmentId, "a-1");
    EXPECT_EQ(full.rawEmbeddings.back().segmentId, "new");

    Speaker decoded = withHistory("d", 60, 0, clock);
    decoded.addRawEmbedding(RawEmbedding("new", axis(2), daxel::Date(500)), clock);
    EXPECT_EQ(decoded.rawEmbeddings.size(), 60u);

    const auto removed = full.removeRawEmbedding("a-5", clock);
    ASSERT_TRUE(removed);
    EXPECT_EQ(removed->segmentId, "a-5");
    EXPECT_FALSE(full.removeRawEmbedding("a-5", clock));
    Speaker single = withHistory("s", 1, 0, clock);
    single.currentEmbedding = axis(3);
    single.updatedAt = daxel::Date(1);
    single.removeRawEmbedding("s-0", clock);
    EXPECT_EQ(single.currentEmbedding, axis(3));
    EXPECT_EQ(single.updatedAt, daxel::Date(1));

    Speaker a = withHistory("a", 30, 0, clock);   // seconds 0..29
    const Speaker b = withHistory("b", 30, 10, clock);  // seconds 10..39
    a.isPermanent = true;
    a.updateCount = 3;
    a.mergeWith(b, std::string("Kept"), clock);
    ASSERT_EQ(a.rawEmbeddings.size(), 50u);
    EXPECT_EQ(a.rawEmbeddings.front().segmentId, "b-29");
    for (size_t i = 1; i < a.rawEmbeddings.size(); ++i)
        EXPECT_GE(a.rawEmbeddings[i - 1].timestamp, a.rawEmbeddings[i].timestamp);
    // Equal timestamps keep this speaker's entry before the other's.
    EXPECT_EQ(a.rawEmbeddings[10].segmentId, "a-29");
    EXPECT_EQ(a.rawEmbeddings[11].segmentId, "b-19");
    EXPECT_EQ(a.name, "Kept");
    EXPECT_EQ(a.updateCount, 4);
    EXPECT_TRUE(a.isPermanent);
    EXPECT_EQ(a.id(), "a");

    Speaker c = withHistory("c", 20, 100, clock);
    c.mergeWith(withHistory("e", 30, 0, clock), std::nullopt, clock);
    ASSERT_EQ(c.rawEmbeddings.size(), 50u);
    EXPECT_EQ(c.rawEmbeddings.front().segmentId, "c-0");
    EXPECT_EQ(c.rawEmbeddings[20].segmentId, "e-0");
    EXPECT_EQ(c.name, "c");
}

TEST(Speaker, IdentityCodingAndSnapshots) {
    const Speaker x("3", "X", axis(0));
    const Speaker y("3", "Y", axis(1));
    EXPECT_EQ(x, y);
    EXPECT_EQ(hashValue(x), hashValue(y));

    daxel::FixedWallClock clock(daxel::Date(5));
    Speaker s = withHistory("12", 2, 0, clock);
    s.currentEmbedding = {2.0f, 0.0f};
    const auto json = daxel::encodeToString(s);
    const auto back = daxel::decodeFromString<Speaker>(json);
    EXPECT_EQ(back.id(), "12");
    EXPECT_EQ(back.currentEmbedding, (std::vector<float>{2.0f, 0.0f}));
    EXPECT_EQ(back.rawEmbeddings.size(), 2u);
    EXPECT_EQ(back.rawEmbeddings[1].timestamp, daxel::Date(1));
    auto object = *daxel::JSONValue::parse(json).objectValue();
    object.erase("isPermanent");
    EXPECT_THROW(daxel::decodeFromJSON<Speaker>(daxel::JSONValue(object)), daxel::CodingError);

    const std::vector<std::pair<std::string, std::optional<int64_t>>> numbers = {
        {"12", 12}, {"007", 7}, {"+5", 5}, {"-3", -3}, {"9223372036854775807", INT64_MAX},
        {"-9223372036854775808", INT64_MIN}, {"9223372036854775808", std::nullopt}, {"", std::nullopt},
        {"+", std::nullopt}, {"1a", std::nullopt}, {" 1", std::nullopt}, {"1.0", std::nullopt},
    };
    for (const auto& [text, value] : numbers) EXPECT_EQ(parseSpeakerNumber(text), value) << text;

    Speaker named("12", "", axis(0));
    EXPECT_EQ(named.toSendable().id, 12);
    EXPECT_EQ(named.toSendable().label(), "Speaker #12");
    named.name = "Ana";
    EXPECT_EQ(named.toSendable().label(), "Ana");
    EXPECT_GE(Speaker("guest", "", axis(0)).toSendable().id, 0);
    EXPECT_EQ(Speaker("guest", "", axis(0)).toSendable().id, Speaker("guest", "", axis(1)).toSendable().id);

    const SendableSpeaker p(4, "P", 0, {}, {}, {});
    const SendableSpeaker q(4, "Q", 0, {}, {}, {});
    EXPECT_FALSE(p == q);
    EXPECT_EQ(hashValue(p), hashValue(q));
}

}  // namespace
}  // namespace teglo
