// Rader Ivadev's mark: the outline geometry, the logo's turning and settling on given times, the
// style's layers and the success checkmark's timing on virtual time, and a sheet of the six
// styles.
#include "DaxelUI/FieldAssist/Views/CorvanelleMarkView.hpp"
#include "DaxelUI/FieldAssist/Views/SpinningLogo.hpp"

#include "DaxelUITests/FieldAssist/FieldAssistViewsSupport.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

namespace daxel::ui {
namespace {

using namespace std::chrono_literals;
using Style = FieldAssistMarkStyle;
namespace G = FieldAssistMarkGeometry;

// The time the logo takes to turn `degrees` from rest.
std::chrono::nanoseconds turning(double degrees) {
    return std::chrono::nanoseconds(std::llround(degrees / 360.0 * SpinningLogo::secondsPerTurn * 1e9));
}

TEST(FieldAssistMarkGeometry, LineWidthAndTheCentredSquare) {
    EXPECT_DOUBLE_EQ(G::lineWidth(18), 1.8);
    EXPECT_DOUBLE_EQ(G::lineWidth(8), 1.0);
    EXPECT_EQ(G::square(QRectF(0, 0, 40, 18)), QRectF(11, 0, 18, 18));
    EXPECT_EQ(G::square(QRectF(0, 0, 18, 40)), QRectF(0, 11, 18, 18));
    const auto check = G::checkmark(QRectF(0, 0, 40, 18));
    ASSERT_EQ(check.size(), 3u);
    EXPECT_NEAR(check[0].x(), 11 + 3.6, 1e-9);
    EXPECT_NEAR(check[0].y(), 0.53 * 18, 1e-9);
    EXPECT_NEAR(check[1].x(), 11 + 0.41 * 18, 1e-9);
    EXPECT_NEAR(check[2].y(), 0.3 * 18, 1e-9);
    const auto slash = G::slash(QRectF(0, 0, 10, 10));
    EXPECT_EQ(slash, (std::vector<QPointF>{{1, 9}, {9, 1}}));
}

TEST(FieldAssistMarkGeometry, TrimmingFollowsTheLengthFromTheLeftEnd) {
    const std::vector<QPointF> path{{0, 0}, {3, 0}, {3, 1}};  // 3 + 1 long
    EXPECT_EQ(G::trimmed(path, 0), (std::vector<QPointF>{{0, 0}}));
    EXPECT_EQ(G::trimmed(path, 0.5), (std::vector<QPointF>{{0, 0}, {2, 0}}));
    EXPECT_EQ(G::trimmed(path, 0.75), (std::vector<QPointF>{{0, 0}, {3, 0}}));
    EXPECT_EQ(G::trimmed(path, 1), path);
    EXPECT_EQ(G::trimmed(path, 7), path);
}

TEST(FieldAssistMarkGeometry, LogoOpacityAndTurningPerStyle) {
    struct Case { Style style; bool reduce; double opacity; };
    for (const auto& c : std::vector<Case>{{Style::idle, false, 1},       {Style::working, false, 1},
                                           {Style::working, true, 0.55},  {Style::success, false, 1},
                                           {Style::hollow, false, 0.35},  {Style::slashed, false, 0.4},
                                           {Style::attention, false, 0.6}, {Style::hollow, true, 0.35}}) {
        EXPECT_DOUBLE_EQ(G::logoOpacity(c.style, c.reduce), c.opacity) << G::styleName(c.style).toStdString();
        EXPECT_EQ(G::styleNamed(G::styleName(c.style)), c.style);
    }
    EXPECT_EQ(G::styleNamed("sideways"), Style::idle);
}

TEST(SpinningLogo, TurnsOnceEvery1point2SecondsAndSettlesForwardToAMultipleOf45) {
    struct Case { double stoppedAt; double settlesTo; double restsAt; };
    for (const auto& c : std::vector<Case>{{100, 135, 135}, {370, 405, 45}, {90, 90, 90}, {10, 45, 45}}) {
        SpinningLogo logo;
        const MonotonicClock::Instant t0{};
        logo.begin(t0);
        const auto stop = t0 + turning(c.stoppedAt);
        EXPECT_NEAR(logo.angle(stop), c.stoppedAt, 1e-6);
        logo.end(stop);
        ASSERT_TRUE(logo.settle());
        EXPECT_NEAR(logo.settle()->from, c.stoppedAt, 1e-6);
        EXPECT_DOUBLE_EQ(logo.settle()->to, c.settlesTo) << c.stoppedAt;
        EXPECT_NEAR(logo.angle(stop), c.stoppedAt, 1e-6);  // no jump when it stops
        const double halfway = logo.angle(stop + 175ms);
        EXPECT_GE(halfway, c.stoppedAt - 1e-6);
        EXPECT_LE(halfway, c.settlesTo + 1e-6);
        EXPECT_DOUBLE_EQ(logo.angle(stop + 350ms), c.settlesTo);
        logo.clearSettle();
        EXPECT_FALSE(logo.isMoving());
        EXPECT_DOUBLE_EQ(logo.baseAngle(), c.restsAt);
        EXPECT_DOUBLE_EQ(logo.angle(stop + 10s), c.restsAt);
    }
}

TEST(SpinningLogo, TheSettleEasesOutAndARestartContinuesFromTheAngleReached) {
    SpinningLogo logo;
    const MonotonicClock::Instant t0{};
    logo.begin(t0);
    const auto stop = t0 + turning(100);
    logo.end(stop);
    // p = 0.5: 1 − 0.5³ of the way.
    EXPECT_NEAR(logo.angle(stop + 175ms), 100 + 35 * 0.875, 1e-6);
    const auto restart = stop + 175ms;
    const double reached = logo.angle(restart);
    logo.begin(restart);
    EXPECT_FALSE(logo.settle());
    EXPECT_NEAR(logo.angle(restart), reached, 1e-9);
    EXPECT_NEAR(logo.angle(restart + 300ms), reached + 90, 1e-6);
    EXPECT_DOUBLE_EQ(SpinningLogo::nextRestingAngle(135), 135);
    EXPECT_DOUBLE_EQ(SpinningLogo::nextRestingAngle(135.5), 180);
}

TEST(SpinningLogoItem, TurnsWhileSpinningAndRestsWithoutAClockAfterTheSettle) {
    test::ViewSheet sheet;
    ASSERT_TRUE(sheet.load("spinning-logo", "SpinningLogo { objectName: \"logo\"; width: 18; height: 18; spinning: true }",
                           40, 40));
    auto* logo = sheet.item<SpinningLogoItem>("logo");
    ASSERT_NE(logo, nullptr);
    EXPECT_TRUE(logo->moving());  // on screen spinning: it turns at once
    sheet.wait(300ms);
    logo->tick();
    EXPECT_NEAR(logo->angle(), 90, 1e-6);
    sheet.wait(turning(10));
    logo->setSpinning(false);
    EXPECT_TRUE(logo->moving());
    sheet.wait(399ms);
    EXPECT_TRUE(logo->moving());
    sheet.wait(1ms);
    EXPECT_FALSE(logo->moving());
    EXPECT_NEAR(logo->angle(), 135, 1e-9);
}

TEST(SpinningLogoItem, AnEarlierStopsTimerLeavesANewerSettleAlone) {
    test::ViewSheet sheet;
    ASSERT_TRUE(sheet.load("spinning-logo-twice", "SpinningLogo { objectName: \"logo\"; width: 18; height: 18 }", 40, 40));
    auto* logo = sheet.item<SpinningLogoItem>("logo");
    logo->setSpinning(true);
    sheet.wait(100ms);
    logo->setSpinning(false);
    sheet.wait(200ms);
    logo->setSpinning(true);
    sheet.wait(100ms);
    logo->setSpinning(false);
    sheet.wait(150ms);  // the first stop's 0.4 s are over
    EXPECT_TRUE(logo->moving());
    sheet.wait(250ms);
    EXPECT_FALSE(logo->moving());
}

struct MarkSheet : test::ViewSheet {
    CorvanelleMarkView* mark = nullptr;
    bool load(const char* style, bool reduceMotion = false) {
        if (!ViewSheet::load("corvanelle-mark", std::string("CorvanelleMark { objectName: \"mark\"; width: 36; height: 36; style: \"") +
                                                    style + "\"; reduceMotion: " + (reduceMotion ? "true" : "false") + " }",
                             60, 60))
            return false;
        mark = item<CorvanelleMarkView>("mark");
        return mark != nullptr;
    }
    QQuickItem* logoLayer() const { return item("logoLayer"); }
    bool logoShown() const { return logoLayer()->property("active").toBool(); }
    // The loader's own item: a logo it has let go may linger until deleted later.
    SpinningLogoItem* logo() const { return qobject_cast<SpinningLogoItem*>(logoLayer()->property("item").value<QObject*>()); }
};

TEST(CorvanelleMarkView, ASuccessShowsTheCheckmarkFor1point1SecondsThenTheLogoReturnsUpright) {
    MarkSheet sheet;
    ASSERT_TRUE(sheet.load("success"));
    EXPECT_TRUE(sheet.mark->showsCheckmark());
    EXPECT_FALSE(sheet.logoShown());
    EXPECT_TRUE(sheet.item("checkmark")->isVisible());
    sheet.wait(1099ms);
    EXPECT_TRUE(sheet.mark->showsCheckmark());
    sheet.wait(1ms);
    EXPECT_FALSE(sheet.mark->showsCheckmark());
    EXPECT_TRUE(sheet.logoShown());
    ASSERT_NE(sheet.logo(), nullptr);
    EXPECT_DOUBLE_EQ(sheet.logo()->angle(), 0);
    // The same style again replays nothing.
    sheet.mark->setStyle("success");
    EXPECT_FALSE(sheet.mark->showsCheckmark());
}

TEST(CorvanelleMarkView, LeavingSuccessEarlyHidesTheCheckmarkAtOnceAndTheNewLogoTurns) {
    MarkSheet sheet;
    ASSERT_TRUE(sheet.load("success"));
    sheet.wait(500ms);
    sheet.mark->setStyle("working");
    EXPECT_FALSE(sheet.mark->showsCheckmark());
    ASSERT_NE(sheet.logo(), nullptr);
    EXPECT_TRUE(sheet.logo()->spinning());
    EXPECT_TRUE(sheet.logo()->moving());
    // The cancelled wait of the first success changes nothing later.
    sheet.mark->setStyle("success");
    sheet.wait(600ms);
    EXPECT_TRUE(sheet.mark->showsCheckmark());
    sheet.wait(500ms);
    EXPECT_FALSE(sheet.mark->showsCheckmark());
}

TEST(CorvanelleMarkView, WorkingThenSuccessReplacesTheTurningLogoAndBringsItBackAtZero) {
    MarkSheet sheet;
    ASSERT_TRUE(sheet.load("working"));
    ASSERT_NE(sheet.logo(), nullptr);
    EXPECT_TRUE(sheet.logo()->moving());
    sheet.wait(turning(100));
    sheet.mark->setStyle("success");
    EXPECT_FALSE(sheet.logoShown());
    sheet.wait(1100ms);
    ASSERT_NE(sheet.logo(), nullptr);
    EXPECT_FALSE(sheet.logo()->moving());
    EXPECT_DOUBLE_EQ(sheet.logo()->angle(), 0);
}

TEST(CorvanelleMarkView, UnderReduceMotionWorkingStandsStillAtReducedOpacity) {
    MarkSheet sheet;
    ASSERT_TRUE(sheet.load("working", true));
    ASSERT_NE(sheet.logo(), nullptr);
    EXPECT_FALSE(sheet.logo()->spinning());
    EXPECT_FALSE(sheet.logo()->moving());
    EXPECT_DOUBLE_EQ(sheet.logoLayer()->opacity(), 0.55);
    sheet.mark->setStyle("slashed");
    EXPECT_TRUE(sheet.item("slash")->isVisible());
    EXPECT_DOUBLE_EQ(sheet.logoLayer()->opacity(), 0.4);
    sheet.mark->setStyle("hollow");
    EXPECT_FALSE(sheet.item("slash")->isVisible());
    EXPECT_DOUBLE_EQ(sheet.logoLayer()->opacity(), 0.35);
}

TEST(CorvanelleMarkView, SheetOfTheSixStyles) {
    test::ViewSheet sheet;
    std::string rows = "Row { x: 8; y: 8; spacing: 8\n";
    for (const char* style : {"idle", "working", "success", "hollow", "slashed", "attention"})
        rows += std::string("Rectangle { width: 44; height: 44; color: \"#1c1c1f\"; radius: 6\n"
                            "CorvanelleMark { objectName: \"") +
                style + "\"; anchors.centerIn: parent; width: 36; height: 36; style: \"" + style +
                "\"; tint: \"white\" } }\n";
    rows += "}\n";
    ASSERT_TRUE(sheet.load("field-assist-mark-styles", rows, 8 + 6 * 52, 60));
    // The success checkmark drawn in full, the turning logo a little way round.
    sheet.item("success")->findChild<QQuickItem*>("checkmark")->setProperty("progress", 1.0);
    sheet.wait(turning(20));
    sheet.item("working")->findChild<SpinningLogoItem*>("spinningLogo")->tick();
    EXPECT_TRUE(sheet.save("field-assist-mark-styles"));
}

}  // namespace
}  // namespace daxel::ui
