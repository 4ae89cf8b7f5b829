#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "DaxelCore/GraphLayout/GraphLevelOfDetail.hpp"

namespace daxel {
namespace {

using Level = GraphDetailLevel;

TEST(GraphDetailLevelTest, ScaleThresholdsAndPerLevelValues) {
    const double nan = std::nan(""), inf = std::numeric_limits<double>::infinity();
    const struct {
        double scale;
        Level level;
    } cases[] = {{0.39, Level::overview}, {0.4, Level::standard}, {0.99, Level::standard}, {1.0, Level::detailed},
                 {6, Level::detailed},    {nan, Level::detailed}, {0, Level::overview},     {-2, Level::overview},
                 {inf, Level::detailed},  {-inf, Level::overview}};
    for (const auto& c : cases) EXPECT_EQ(GraphDetailLevels::forScale(c.scale), c.level) << c.scale;

    const struct {
        Level level;
        int64_t budget;
        double width, opacity;
    } values[] = {{Level::overview, 0, 0.5, 0.3}, {Level::standard, 40, 0.8, 0.4}, {Level::detailed, 400, 1.0, 0.5}};
    for (const auto& v : values) {
        EXPECT_EQ(GraphDetailLevels::labelBudget(v.level), v.budget);
        EXPECT_EQ(GraphDetailLevels::edgeLineWidth(v.level), v.width);
        EXPECT_EQ(GraphDetailLevels::edgeOpacity(v.level), v.opacity);
    }
    EXPECT_EQ(GraphDetailLevels::fromRawValue(2), Level::detailed);
    EXPECT_EQ(GraphDetailLevels::fromRawValue(3), std::nullopt);
    EXPECT_EQ(GraphDetailLevels::fromRawValue(-1), std::nullopt);
    EXPECT_LT(Level::overview, Level::standard);
    EXPECT_EQ(GraphDetailLevels::allCases.front(), Level::overview);
}

TEST(GraphLabelPlannerTest, EstimatedWidthCountsCharacters) {
    const struct {
        const char* text;
        double fontSize, maximum, width;
    } cases[] = {{"", 11, 160, 8},
                 {"x", 11, 160, 14.16},
                 {"abcdefghijklmnopqrstuvwx", 11, 160, 155.84},
                 {"abcdefghijklmnopqrstuvwxy", 11, 160, 160},
                 {"abcdefghijklmnopqrstuvwxyz0123", 11, 160, 160},
                 {"abcdefghij", 11, 160, 69.6},
                 {"e\xCC\x81t\xC3\xA9", 11, 160, 11 * 3 * 0.56 + 8},  // a combining accent counts once
                 {"\xF0\x9F\x91\x8D", 11, 160, 14.16}};
    for (const auto& c : cases)
        EXPECT_NEAR(GraphLabelPlanner::estimatedWidth(c.text, c.fontSize, c.maximum), c.width, 1e-9) << c.text;
    EXPECT_EQ(GraphLabelPlanner::estimatedWidth("abc", std::nan(""), 160), 160);
}

GraphLabelCandidate label(const char* id, double x, double y, double priority = 1, bool pinned = false,
                          double width = 40) {
    return GraphLabelCandidate{TypedID<Node>(id), GraphPoint{x, y}, 6, width, 15, priority, pinned};
}

std::vector<std::string> idsOfLabels(const std::vector<GraphLabelCandidate>& labels) {
    std::vector<std::string> out;
    for (const auto& l : labels) out.push_back(l.id.rawValue);
    return out;
}

TEST(GraphLabelPlannerTest, FrameSitsUnderTheNode) {
    EXPECT_EQ(label("a", 100, 50).frame(), (ScreenRect{80, 59, 40, 15}));
}

TEST(GraphLabelPlannerTest, PlanCases) {
    using Strings = std::vector<std::string>;
    const struct {
        const char* name;
        std::vector<GraphLabelCandidate> candidates;
        int64_t budget;
        double spacing;
        Strings expected;
    } cases[] = {
        {"empty", {}, 10, 2, {}},
        {"overlap at one priority: smaller id wins", {label("b", 100, 50), label("a", 105, 50)}, 10, 2, {"a"}},
        {"exactly spacing apart is placed", {label("a", 100, 50), label("b", 142, 50)}, 10, 2, {"a", "b"}},
        {"under spacing apart is skipped", {label("a", 100, 50), label("b", 141.9, 50)}, 10, 2, {"a"}},
        {"pinned labels collide freely, in id order",
         {label("q", 0, 0, 1, true), label("p", 0, 0, 1, true)}, 10, 2, {"p", "q"}},
        {"budget 0 keeps the pinned only",
         {label("a", 0, 0), label("b", 300, 0), label("p1", 600, 0, 1, true), label("c", 900, 0),
          label("p2", 1200, 0, 1, true), label("d", 1500, 0), label("e", 1800, 0), label("p3", 2100, 0, 1, true)},
         0, 2, {"p1", "p2", "p3"}},
        {"a colliding better label does not use up the budget",
         {label("pin", 0, 0, 0, true), label("hi", 10, 0, 9), label("mid", 300, 0, 5), label("low", 600, 0, 2),
          label("least", 900, 0, 1)},
         2, 2, {"pin", "mid", "low"}},
        {"higher priority first", {label("a", 0, 0, 1), label("b", 10, 0, 3)}, 10, 2, {"b"}},
        {"a priority that is not a number ranks last",
         {label("a", 0, 0, std::nan("")), label("b", 300, 0, 1)}, 1, 2, {"b"}},
        {"a frame that is not a number collides with nothing",
         {label("a", 0, 0, 2), label("b", std::nan(""), 0, 1)}, 10, 2, {"a", "b"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(idsOfLabels(GraphLabelPlanner::plan(c.candidates, c.budget, c.spacing)), c.expected) << c.name;
}

}  // namespace
}  // namespace daxel
