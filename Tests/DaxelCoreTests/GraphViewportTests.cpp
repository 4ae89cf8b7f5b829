#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "DaxelCore/GraphLayout/GraphViewport.hpp"

namespace daxel {
namespace {

TEST(GraphViewportTest, ClampScale) {
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double in, out;
    } cases[] = {{0.001, 0.01}, {10, 6}, {0, 1}, {-1, 1}, {inf, 1}, {-inf, 1}, {std::nan(""), 1}, {2.5, 2.5}};
    for (const auto& c : cases) EXPECT_EQ(GraphViewport::clampScale(c.in), c.out) << c.in;
    EXPECT_EQ(GraphViewport({0, 0}, 0, 800, 600).scale, 1);
}

TEST(GraphViewportTest, ConversionsZoomAndPan) {
    GraphViewport v({0, 0}, 2, 800, 600);
    EXPECT_EQ(v.toView({10, 10}), (GraphPoint{420, 320}));
    EXPECT_EQ(v.toLayout({420, 320}), (GraphPoint{10, 10}));
    EXPECT_EQ(v.visibleLayoutRect(), (ScreenRect{-200, -150, 400, 300}));

    GraphViewport zoomed = v;
    zoomed.zoom(2, {600, 300});
    EXPECT_EQ(zoomed.scale, 4);
    EXPECT_EQ(zoomed.center, (GraphPoint{50, 0}));
    EXPECT_EQ(zoomed.toView({100, 0}), (GraphPoint{600, 300}));

    for (double factor : {0.0, -1.0, std::nan(""), std::numeric_limits<double>::infinity()}) {
        GraphViewport same = v;
        same.zoom(factor, {600, 300});
        EXPECT_EQ(same, v) << factor;
    }
    GraphViewport atLimit({3, 4}, 6, 800, 600);
    atLimit.zoom(2, {100, 100});
    EXPECT_EQ(atLimit, GraphViewport({3, 4}, 6, 800, 600));

    GraphViewport panned = v;
    panned.pan(10, 0);
    EXPECT_EQ(panned.center, (GraphPoint{-5, 0}));
    EXPECT_EQ(v.centered({7, 8}), GraphViewport({7, 8}, 2, 800, 600));
}

TEST(GraphViewportTest, Fitting) {
    const GraphViewport v({0, 0}, 1, 800, 600);
    const struct {
        ScreenRect rect;
        double padding, maximum;
        GraphViewport fitted;
    } cases[] = {
        {{0, 0, 1000, 500}, 50, 2, GraphViewport({500, 250}, 0.7, 800, 600)},
        {{10, 20, 0, 0}, 50, 2, GraphViewport({10, 20}, 2, 800, 600)},
        {{10, 20, 0, 0}, 50, 100, GraphViewport({10, 20}, 6, 800, 600)},
        {{0, 0, 10, 10}, 50, 2, GraphViewport({5, 5}, 2, 800, 600)},
        {{0, 0, 100, 100}, 500, 2, GraphViewport({50, 50}, 0.01, 800, 600)},  // no room left: 1 point
    };
    for (const auto& c : cases) {
        const auto fitted = v.fitting(c.rect, c.padding, c.maximum);
        EXPECT_EQ(fitted.center, c.fitted.center) << c.rect.width;
        EXPECT_DOUBLE_EQ(fitted.scale, c.fitted.scale) << c.rect.width;
        EXPECT_EQ(fitted.viewWidth, 800);
    }
}

// A fit that keeps the centres inside can still cut a long name under a node near an edge: the
// whole fit finds the largest scale at which every disc and name shows, names drawn from 0.4 up
// (a pinned one at every scale).
TEST(GraphViewportTest, FittingEveryDiscAndNameWhole) {
    const GraphViewport v({0, 0}, 1, 800, 600);
    const auto node = [](double x, double width, bool pinned = false) {
        return GraphNodeExtent{{x, 0}, 10, 1.5, width, 18, pinned};
    };
    const struct {
        const char* name;
        std::vector<GraphNodeExtent> nodes;
        GraphInsets margins;
        double scale, centerX;
    } cases[] = {
        {"room to spare: the largest fit", {node(-100, 200), node(100, 200)}, GraphInsets::all(6), 1.6, 0},
        {"the names decide", {node(-250, 200), node(250, 200)}, GraphInsets::all(6), 588.0 / 500, 0},
        {"a wider name on one side shifts the centre", {node(-250, 300), node(250, 100)}, GraphInsets::all(6),
         588.0 / 500, -50 / (588.0 / 500)},
        {"room taken on the left", {node(-250, 200), node(250, 200)}, GraphInsets{6, 106, 6, 6}, 488.0 / 500,
         -50 / (488.0 / 500)},
        // Even at 0.4 the names do not fit: below it only the discs are drawn.
        {"too wide for names", {node(-1000, 160), node(1000, 160)}, GraphInsets::all(6), 788.0 / 2020, 0},
        {"a pinned name at every scale", {node(-1000, 300, true), node(1000, 160)}, GraphInsets::all(6), 638.0 / 2010,
         5 - 75 / (638.0 / 2010)},
    };
    for (const auto& c : cases) {
        const auto fitted = v.fittingWhole(c.nodes, c.margins, 1.6, 0.4);
        EXPECT_NEAR(fitted.scale, c.scale, 1e-9) << c.name;
        EXPECT_NEAR(fitted.center.x, c.centerX, 1e-6) << c.name;
        EXPECT_TRUE(fitted.showsWhole(c.nodes, c.margins, 0.4)) << c.name;
        GraphViewport closer = fitted;
        closer.zoom(1.01, {400, 300});
        if (c.scale < 1.6) {
            EXPECT_FALSE(closer.showsWhole(c.nodes, c.margins, 0.4)) << c.name;
        }
    }
    // The fit that keeps centres 48 points in cuts the long names of the second case.
    const std::vector<GraphNodeExtent> wide{node(-250, 200), node(250, 200)};
    EXPECT_FALSE(v.fitting(ScreenRect{-250, 0, 500, 0}, 48, 1.6).showsWhole(wide, GraphInsets::all(6), 0.4));
}

TEST(CriticallyDampedSpringTest, KnownSteps) {
    EXPECT_EQ(CriticallyDampedSpring(0).response, 0.01);
    EXPECT_EQ(CriticallyDampedSpring(std::nan("")).response, 0.01);
    const CriticallyDampedSpring spring(0.35);
    auto [value, velocity] = spring.step(0, 0, 100, 1.0 / 60);
    EXPECT_NEAR(value, 3.68, 0.01);
    EXPECT_NEAR(velocity, 398, 1);
    double v = 0, w = 0;
    for (int i = 0; i < 28; ++i) std::tie(v, w) = spring.step(v, w, 100, 1.0 / 60);
    EXPECT_NEAR(v, 100, 0.25);
    EXPECT_NEAR(spring.step(0, 0, 100, 0.35).first, 98.64, 0.01);
    // Small steps add up to one large one.
    double a = 0, av = 0;
    for (int i = 0; i < 10; ++i) std::tie(a, av) = spring.step(a, av, 100, 0.035);
    EXPECT_NEAR(a, spring.step(0, 0, 100, 0.35).first, 1e-9);
}

TEST(ViewportAnimationTest, StepsUntilItSnapsOntoTheTarget) {
    const GraphViewport from({0, 0}, 1, 800, 600), to({300, -120}, 3, 1024, 700);
    ViewportAnimation animation(from, to, CriticallyDampedSpring(0.35));
    EXPECT_FALSE(animation.isFinished());
    const GraphViewport first = animation.step(1.0 / 60);
    EXPECT_GT(first.center.x, 0);
    EXPECT_LT(first.center.x, 300);
    EXPECT_GT(first.scale, 1);
    EXPECT_EQ(first.viewWidth, 1024);  // a resize applies at once
    int steps = 1;
    while (!animation.isFinished() && steps < 1000) {
        animation.step(1.0 / 60);
        ++steps;
    }
    EXPECT_LT(steps, 1000);
    EXPECT_EQ(animation.current(), to);

    ViewportAnimation still(to, to, CriticallyDampedSpring(0.35));
    EXPECT_TRUE(still.isFinished());

    // Retargeting keeps the current state and velocity.
    ViewportAnimation bent(from, to, CriticallyDampedSpring(0.35));
    bent.step(0.1);
    const auto velocity = bent.velocity();
    const auto here = bent.current();
    bent.retarget(from);
    EXPECT_EQ(bent.current(), here);
    EXPECT_EQ(bent.velocity(), velocity);
    EXPECT_EQ(bent.target(), from);
}

}  // namespace
}  // namespace daxel
