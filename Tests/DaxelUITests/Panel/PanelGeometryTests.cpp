// The panel's screen choice, housing measurements, sizes and frames, checked against worked
// numbers for a plain 1920 × 1080 screen and a screen with a 188 × 32 housing.
#include "DaxelUI/Geometry/DaxelGeometry.hpp"

#include "DaxelUI/AppKit/QtScreens.hpp"
#include "DaxelUITests/QtTestApplication.hpp"

#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

using namespace daxel;
using namespace daxel::ui;

namespace {

ScreenDescriptor plainScreen(uint32_t id, ScreenRect frame) {
    return ScreenDescriptor{id, frame, frame, 0, std::nullopt, std::nullopt};
}

/// A screen whose housing is `housingWidth` wide and `housingHeight` high, centred.
ScreenDescriptor housingScreen(uint32_t id, ScreenRect frame, double housingWidth, double housingHeight) {
    const double side = (frame.width - housingWidth) / 2;
    return ScreenDescriptor{id, frame, frame, housingHeight, side, side};
}

const ScreenDescriptor plain = plainScreen(1, {0, 0, 1920, 1080});
const ScreenDescriptor notched = housingScreen(2, {0, 0, 1512, 982}, 188, 32);

}  // namespace

TEST(ScreenSelector, picksByPointerThenKeyScreenThenHousingThenFirst) {
    const auto left = plainScreen(10, {0, 0, 1000, 800});
    const auto right = plainScreen(20, {1000, 0, 1000, 800});
    const auto housed = housingScreen(30, {2000, 0, 1512, 982}, 188, 32);
    struct Case {
        std::string name;
        std::vector<ScreenDescriptor> screens;
        std::optional<PanelPoint> pointer;
        std::optional<uint32_t> key;
        std::optional<uint32_t> expected;
    };
    const Case cases[] = {
        {"empty list", {}, PanelPoint{1, 1}, 10, std::nullopt},
        {"pointer inside the second", {left, right}, PanelPoint{1500, 400}, 10, 20},
        {"shared edge: first listed wins", {left, right}, PanelPoint{1000, 400}, std::nullopt, 10},
        {"shared edge, other order", {right, left}, PanelPoint{1000, 400}, std::nullopt, 20},
        {"top-right corner is inside", {left, right}, PanelPoint{2000, 800}, std::nullopt, 20},
        {"outside: key screen", {left, right, housed}, PanelPoint{-5, -5}, 20, 20},
        {"no pointer: key screen", {left, right}, std::nullopt, 20, 20},
        {"unknown key: first with a housing", {left, housed, right}, PanelPoint{-5, -5}, 99, 30},
        {"outside, no key: housing second", {left, housed}, PanelPoint{-5, 900}, std::nullopt, 30},
        {"no housing anywhere: first", {right, left}, std::nullopt, std::nullopt, 20},
    };
    for (const auto& c : cases) {
        const auto chosen = ScreenSelector::select(c.screens, c.pointer, c.key);
        ASSERT_EQ(chosen.has_value(), c.expected.has_value()) << c.name;
        if (chosen) {
            EXPECT_EQ(chosen->displayID, *c.expected) << c.name;
        }
    }
}

TEST(DaxelGeometry, aHousingNeedsAnInsetBothSideWidthsAndRoomBetweenThem) {
    const ScreenRect frame{0, 0, 1512, 982};
    struct Case {
        std::string name;
        ScreenDescriptor screen;
        bool housing;
    };
    const Case cases[] = {
        {"full housing", ScreenDescriptor{1, frame, frame, 32, 662, 662}, true},
        {"no inset", ScreenDescriptor{1, frame, frame, 0, 662, 662}, false},
        {"missing left width", ScreenDescriptor{1, frame, frame, 32, std::nullopt, 662}, false},
        {"missing right width", ScreenDescriptor{1, frame, frame, 32, 662, std::nullopt}, false},
        {"side widths fill the screen", ScreenDescriptor{1, frame, frame, 32, 756, 756}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.screen.hasHousing(), c.housing) << c.name;
        const auto m = DaxelGeometry::metrics(c.screen);
        EXPECT_EQ(m.hasHardwareDaxel, c.housing) << c.name;
        if (!c.housing) {
            EXPECT_EQ(m.anchorRect, (ScreenRect{725, 956, 62, 26})) << c.name;
            EXPECT_EQ(m.headerHeight, 26) << c.name;
        }
    }
}

TEST(DaxelGeometry, metricsOfAHousingAndOfTheFallback) {
    const auto housed = DaxelGeometry::metrics(housingScreen(1, {100, 50, 1512, 982}, 188, 32));
    EXPECT_TRUE(housed.hasHardwareDaxel);
    EXPECT_EQ(housed.anchorRect, (ScreenRect{100 + 662, 50 + 982 - 32, 188, 32}));
    EXPECT_EQ(housed.headerHeight, 32);
    EXPECT_EQ(housed.topInset, 0);
    EXPECT_EQ(housed.topFlare, 8);
    EXPECT_EQ(housed.screenFrame, (ScreenRect{100, 50, 1512, 982}));

    const auto fallback = DaxelGeometry::metrics(plain);
    EXPECT_FALSE(fallback.hasHardwareDaxel);
    EXPECT_EQ(fallback.anchorRect, (ScreenRect{929, 1054, 62, 26}));
    EXPECT_EQ(fallback.headerHeight, 26);
}

TEST(DaxelGeometry, sizesAndFramesOfEveryPresentation) {
    const auto flat = DaxelGeometry::metrics(plain);
    const auto housed = DaxelGeometry::metrics(notched);
    struct Case {
        std::string name;
        DaxelMetrics metrics;
        PillPresentation presentation;
        PanelSize size;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {"idle", flat, PillPresentation::idle(false), {78, 26}},
        {"idle busy is the same size", flat, PillPresentation::idle(true), {78, 26}},
        {"hover", flat, PillPresentation::hover(), {190, 30}},
        {"toast", flat, PillPresentation::toast(), {456, 40}},
        {"drop", flat, PillPresentation::drop(), {236, 40}},
        {"dictation", flat, PillPresentation::dictation(), {356, 44}},
        {"reminder", flat, PillPresentation::reminder(), {476, 92}},
        {"results 250", flat, PillPresentation::results(250), {656, 330}},
        {"results 20 counts as 96", flat, PillPresentation::results(20), {656, 176}},
        {"results 96", flat, PillPresentation::results(96), {656, 176}},
        {"results NaN counts as 96", flat, PillPresentation::results(nan), {656, 176}},
        {"results 440", flat, PillPresentation::results(440), {656, 520}},
        {"results 2000 counts as 440", flat, PillPresentation::results(2000), {656, 520}},
        {"housing idle", housed, PillPresentation::idle(false), {256, 32}},
        {"housing hover", housed, PillPresentation::hover(), {316, 36}},
        {"housing toast", housed, PillPresentation::toast(), {456, 72}},
        {"housing drop", housed, PillPresentation::drop(), {316, 72}},
        {"housing dictation", housed, PillPresentation::dictation(), {356, 76}},
        {"housing reminder", housed, PillPresentation::reminder(), {476, 124}},
        {"housing results", housed, PillPresentation::results(250), {656, 336}},
    };
    for (const auto& c : cases) EXPECT_EQ(DaxelGeometry::size(c.presentation, c.metrics), c.size) << c.name;

    EXPECT_EQ(DaxelGeometry::frame({78, 26}, flat), (ScreenRect{921, 1054, 78, 26}));
    EXPECT_EQ(DaxelGeometry::frame({190, 30}, flat), (ScreenRect{865, 1050, 190, 30}));
}

TEST(DaxelGeometry, withoutAHousingThePillHangsBelowABarAlongTheTopAndOnlyThere) {
    // 1920 × 1080 in y-up coordinates: a bar along the top leaves the visible frame's top at 1050.
    struct Case {
        std::string name;
        ScreenDescriptor screen;
        ScreenRect toast;  ///< where a 456 × 40 toast stands
    };
    const ScreenRect whole{0, 0, 1920, 1080};
    const Case cases[] = {
        {"a 30-pt bar at the top", {1, whole, {0, 0, 1920, 1050}, 0, std::nullopt, std::nullopt}, {732, 1010, 456, 40}},
        {"bars at the top and the bottom", {1, whole, {0, 40, 1920, 1010}, 0, std::nullopt, std::nullopt},
         {732, 1010, 456, 40}},
        {"a dock at the bottom only", {1, whole, {0, 48, 1920, 1032}, 0, std::nullopt, std::nullopt},
         {732, 1040, 456, 40}},
        {"a bar on the left only", {1, whole, {48, 0, 1872, 1080}, 0, std::nullopt, std::nullopt},
         {732, 1040, 456, 40}},
        {"no visible frame reported", {1, whole, {0, 0, 0, 0}, 0, std::nullopt, std::nullopt}, {732, 1040, 456, 40}},
        {"a second screen's top bar", {2, {1920, 0, 1280, 1024}, {1920, 0, 1280, 996}, 0, std::nullopt, std::nullopt},
         {2332, 956, 456, 40}},
        // The housing is the top: a menu bar beside it leaves the pill where it is.
        {"a housing", {3, {0, 0, 1512, 982}, {0, 0, 1512, 950}, 32, 662, 662}, {528, 910, 456, 72}},
    };
    for (const auto& c : cases) {
        const auto metrics = DaxelGeometry::metrics(c.screen);
        const PanelSize toast = DaxelGeometry::size(PillPresentation::toast(), metrics);
        EXPECT_EQ(DaxelGeometry::frame(toast, metrics), c.toast) << c.name;
        // The fallback anchor hangs with it, so the idle pill and the toast share their top edge.
        if (!metrics.hasHardwareDaxel) { EXPECT_EQ(metrics.anchorRect.maxY(), c.toast.maxY()) << c.name; }
    }
}

TEST(DaxelGeometry, theScreenLimitsWidthAndHeight) {
    const auto narrow = DaxelGeometry::metrics(plainScreen(1, {0, 0, 500, 1000}));
    EXPECT_EQ(DaxelGeometry::size(PillPresentation::results(250), narrow).width, 468);

    const auto low = DaxelGeometry::metrics(plainScreen(1, {0, 0, 1920, 400}));
    for (const auto& p : {PillPresentation::results(440), PillPresentation::reminder(), PillPresentation::hover()})
        EXPECT_LE(DaxelGeometry::size(p, low).height, 320);
    EXPECT_EQ(DaxelGeometry::size(PillPresentation::results(440), low).height, 320);

    // Never narrower than the housing plus the flares, even on a screen too small for it.
    auto tiny = DaxelGeometry::metrics(housingScreen(1, {0, 0, 200, 400}, 188, 32));
    EXPECT_EQ(DaxelGeometry::size(PillPresentation::results(250), tiny).width, 188 + 16);
}

TEST(DaxelGeometry, framesRoundHalvesAwayFromZeroAndTransitionsTakeTheLargerSize) {
    DaxelMetrics m = DaxelGeometry::metrics(plain);  // anchor centred on x = 960
    EXPECT_EQ(DaxelGeometry::frame({75, 20}, m).x, 923);  // 922.5

    // Left of the origin the half rounds away from zero too.
    DaxelMetrics left = DaxelGeometry::metrics(plainScreen(1, {-1920, 0, 1920, 1080}));  // midX −960
    EXPECT_EQ(DaxelGeometry::frame({75, 20}, left).x, -998);  // −997.5

    m.topInset = 5;
    EXPECT_EQ(DaxelGeometry::frame({78, 26}, m).y, 1080 - 5 - 26);

    const auto flat = DaxelGeometry::metrics(plain);
    const auto grow = DaxelGeometry::transitionFrame({78, 26}, {656, 330}, flat);
    const auto shrink = DaxelGeometry::transitionFrame({656, 330}, {78, 26}, flat);
    EXPECT_EQ(grow, shrink);
    EXPECT_EQ(grow, DaxelGeometry::frame({656, 330}, flat));
    // Each dimension on its own.
    EXPECT_EQ(DaxelGeometry::transitionFrame({500, 20}, {100, 90}, flat), DaxelGeometry::frame({500, 90}, flat));
}

TEST(PillPresentation, onlyResultsIsExpandedAndPayloadsCompare) {
    EXPECT_TRUE(PillPresentation::results(0).isExpanded());
    for (const auto& p : {PillPresentation::idle(true), PillPresentation::hover(), PillPresentation::toast(),
                          PillPresentation::reminder(), PillPresentation::drop(), PillPresentation::dictation()})
        EXPECT_FALSE(p.isExpanded());
    EXPECT_NE(PillPresentation::idle(true), PillPresentation::idle(false));
    EXPECT_NE(PillPresentation::results(100), PillPresentation::results(101));
    EXPECT_EQ(std::hash<PillPresentation>{}(PillPresentation::results(100)),
              std::hash<PillPresentation>{}(PillPresentation::results(100)));
}

TEST(QtScreens, snapshotsFlipAboutThePrimaryScreensBottomEdge) {
    daxel::test::QtTestApplication app;
    const auto screens = QtScreens::screens();
    ASSERT_FALSE(screens.empty());
    const QScreen* primary = QGuiApplication::primaryScreen();
    const QRect g = primary->geometry();
    const auto& first = screens.front();
    // The primary screen stands on its own bottom edge: y 0 in the y-up space.
    EXPECT_EQ(first.frame, (ScreenRect{double(g.x()), 0, double(g.width()), double(g.height())}));
    EXPECT_EQ(first.safeAreaTop, 0);
    EXPECT_FALSE(first.hasHousing());
    EXPECT_EQ(first.displayID, 0u);  // the offscreen platform has no RandR outputs

    // A panel frame hanging from the top goes to Qt's top edge and back unchanged.
    const auto metrics = DaxelGeometry::metrics(first);
    const auto panel = DaxelGeometry::frame(DaxelGeometry::size(PillPresentation::hover(), metrics), metrics);
    const QRect window = QtScreens::qtGeometry(panel);
    EXPECT_EQ(window.y(), g.y());
    EXPECT_EQ(QtScreens::frame(window), panel);
    // A rectangle 100 points above Qt's bottom: 100 − height in the y-up space.
    EXPECT_EQ(QtScreens::frame(QRect(10, g.height() - 100, 50, 40)).y, 60);
}
