#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "DaxelCore/GraphLayout/InitialPlacement.hpp"
#include "DaxelCore/GraphLayout/SeededGenerator.hpp"

namespace daxel {
namespace {

TEST(SeededGeneratorTest, SeedZeroGivesTheKnownSplitMixSequence) {
    SeededGenerator g(0);
    EXPECT_EQ(g.next(), 0xE220A8397B1DCDAFULL);
    EXPECT_EQ(g.next(), 0x6E789E6AA1B965F4ULL);
    EXPECT_EQ(g.next(), 0x06C45D188009454FULL);
    SeededGenerator u(0);
    EXPECT_EQ(u.unit(), 0.8833108082136426);
    EXPECT_EQ(u.unit(), 0.43152799704850997);
}

TEST(SeededGeneratorTest, StableHashKnownAnswers) {
    const struct {
        const char* text;
        uint64_t hash;
    } cases[] = {{"", 0xCBF29CE484222325ULL}, {"a", 0xAF63DC4C8601EC8CULL}, {"abc", 0xE71FA2190541574BULL}};
    for (const auto& c : cases) EXPECT_EQ(SeededGenerator::stableHash(c.text), c.hash) << c.text;
}

TEST(SeededGeneratorTest, SameSeedSameSequenceAndUnitStaysBelowOne) {
    SeededGenerator a(24301), b(24301);
    for (int i = 0; i < 10000; ++i) {
        const double ua = a.unit();
        ASSERT_EQ(ua, b.unit());
        ASSERT_GE(ua, 0.0);
        ASSERT_LT(ua, 1.0);
    }
    // Usable with the standard distributions.
    SeededGenerator c(7), d(7);
    std::uniform_int_distribution<int> dist(0, 99);
    EXPECT_EQ(dist(c), dist(d));
}

std::vector<TypedID<Node>> idsOf(std::initializer_list<const char*> names) {
    std::vector<TypedID<Node>> out;
    for (const char* n : names) out.emplace_back(n);
    return out;
}

ForceLayoutParameters withLink(double linkDistance, uint64_t seed = 0) {
    ForceLayoutParameters p;
    p.linkDistance = linkDistance;
    p.seed = seed;
    return p;
}

TEST(InitialPlacementTest, SpiralStepHasAFloorOfTen) {
    const struct {
        double linkDistance, step;
    } cases[] = {{60, 15}, {20, 10}, {40, 10}, {100, 25}};
    for (const auto& c : cases) EXPECT_EQ(spiralStep(c.linkDistance), c.step) << c.linkDistance;
}

TEST(InitialPlacementTest, WithoutPlacedNodesEveryNodeGoesOnTheSpiralAroundTheOrigin) {
    for (double linkDistance : {60.0, 20.0}) {
        const double step = spiralStep(linkDistance);
        const size_t n = 5;
        std::vector<double> x(n, 0), y(n, 0);
        std::vector<bool> placed(n, false);
        placeUnseeded(x, y, placed, {{0, 1}, {1, 2}}, withLink(linkDistance), idsOf({"a", "b", "c", "d", "e"}));
        for (size_t s = 0; s < n; ++s) {
            EXPECT_TRUE(placed[s]);
            const double r = step * std::sqrt(static_cast<double>(s) + 0.5);
            const double angle = static_cast<double>(s) * kGoldenAngle;
            EXPECT_NEAR(x[s], std::cos(angle) * r, 0.005) << s;
            EXPECT_NEAR(y[s], std::sin(angle) * r, 0.005) << s;
        }
    }
}

TEST(InitialPlacementTest, ANodeBesideAPlacedNeighbourKeepsItsOffsetWhateverElseIsThere) {
    // Node "a" beside placed "p"; the offset depends on the seed and the id alone.
    auto offsetOfA = [](std::vector<TypedID<Node>> ids, std::vector<std::pair<int32_t, int32_t>> links, size_t pIndex,
                        size_t aIndex, uint64_t seed) {
        const size_t n = ids.size();
        std::vector<double> x(n, 0), y(n, 0);
        std::vector<bool> placed(n, false);
        x[pIndex] = 300;
        y[pIndex] = -40;
        placed[pIndex] = true;
        placeUnseeded(x, y, placed, links, withLink(60, seed), ids);
        return std::pair{x[aIndex] - 300, y[aIndex] + 40};
    };
    const auto alone = offsetOfA(idsOf({"a", "p"}), {{0, 1}}, 1, 0, 0);
    const auto crowded = offsetOfA(idsOf({"0", "a", "m", "p", "z"}), {{0, 2}, {1, 3}, {2, 4}}, 3, 1, 0);
    EXPECT_EQ(alone, crowded);
    const double distance = std::hypot(alone.first, alone.second);
    EXPECT_GE(distance, 36.0);
    EXPECT_LE(distance, 60.0);

    // Seed 0 with id "a" seeds the generator with the hash of "a".
    SeededGenerator g(0xAF63DC4C8601EC8CULL);
    const double u1 = g.unit(), u2 = g.unit();
    EXPECT_DOUBLE_EQ(distance, 60 * (u2 * 0.4 + 0.6));
    EXPECT_NEAR(std::atan2(alone.second, alone.first), std::remainder(u1 * 2 * M_PI, 2 * M_PI), 1e-9);

    EXPECT_NE(offsetOfA(idsOf({"a", "p"}), {{0, 1}}, 1, 0, 1), alone);
}

TEST(InitialPlacementTest, AChainGrowsOneLinkPerStep) {
    // p - a - b, only p placed: a lands beside p, b beside a.
    std::vector<double> x{0, 0, 0}, y{0, 0, 0};
    std::vector<bool> placed{false, false, true};
    placeUnseeded(x, y, placed, {{0, 1}, {0, 2}}, withLink(50), idsOf({"a", "b", "p"}));
    const double ap = std::hypot(x[0] - x[2], y[0] - y[2]);
    const double ba = std::hypot(x[1] - x[0], y[1] - y[0]);
    EXPECT_GE(ap, 30.0 - 1e-9);
    EXPECT_LE(ap, 50.0 + 1e-9);
    EXPECT_GE(ba, 30.0 - 1e-9);
    EXPECT_LE(ba, 50.0 + 1e-9);
}

TEST(InitialPlacementTest, AnUnreachedComponentGoesOnTheSpiralOutsideThePlacedSpread) {
    // Component {0, 1} holds placed node 0; component {2, 3} has none.
    std::vector<double> x{100, 0, 0, 0}, y{0, 0, 0, 0};
    std::vector<bool> placed{true, false, false, false};
    placeUnseeded(x, y, placed, {{0, 1}, {2, 3}}, withLink(60), idsOf({"a", "b", "c", "d"}));
    const double cx = (x[0] + x[1]) / 2, cy = (y[0] + y[1]) / 2;
    const double spread = std::max(std::hypot(x[0] - cx, y[0] - cy), std::hypot(x[1] - cx, y[1] - cy));
    for (size_t i : {2u, 3u}) {
        const double s = static_cast<double>(i - 2);
        const double r = spread + 15 * std::sqrt(s + 0.5);
        EXPECT_NEAR(x[i], cx + std::cos(s * kGoldenAngle) * r, 0.005) << i;
        EXPECT_NEAR(y[i], cy + std::sin(s * kGoldenAngle) * r, 0.005) << i;
        EXPECT_GT(std::hypot(x[i] - cx, y[i] - cy), spread);
    }
}

TEST(InitialPlacementTest, EveryNodePlacedLeavesPositionsAlone) {
    std::vector<double> x{1, 2}, y{3, 4};
    std::vector<bool> placed{true, true};
    placeUnseeded(x, y, placed, {{0, 1}}, withLink(60), idsOf({"a", "b"}));
    EXPECT_EQ(x, (std::vector<double>{1, 2}));
    EXPECT_EQ(y, (std::vector<double>{3, 4}));
}

}  // namespace
}  // namespace daxel
