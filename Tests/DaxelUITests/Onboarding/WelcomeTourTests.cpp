// The welcome tour: its key table and texts on the model, then the real window offscreen, with
// its fades driven by a stepped animation driver and pictures of the welcome card and steps.
#include "DaxelUI/Onboarding/WelcomeTourController.hpp"
#include "DaxelUI/Onboarding/WelcomeTourModel.hpp"

#include "../QtTestApplication.hpp"
#include "ViewTestSupport.hpp"

#include <QGuiApplication>
#include <QQuickView>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using namespace daxel;
using namespace daxel::ui;

namespace welcome_tour_tests {

WelcomeTourModel makeTour(int* finishes, ScreenRect daxel = {300, 0, 200, 36}) {
    return WelcomeTourModel("Ada", daxel, "Alt+Space", "Fn", [finishes] { ++*finishes; });
}

TEST(WelcomeTourModel, KeysAndClicksMoveThroughTheStepsAndEndTheTour) {
    struct Case {
        int from;
        std::optional<TourKey> key;  // none: a click
        int to;
        int finishes;
    };
    const Case cases[] = {
        {0, TourKey::returnKey, 1, 0},  {1, TourKey::returnKey, 2, 0},  {4, TourKey::returnKey, 5, 0},
        {5, TourKey::returnKey, 5, 1},  {0, TourKey::rightArrow, 1, 0}, {3, TourKey::space, 4, 0},
        {5, TourKey::space, 5, 1},      {2, std::nullopt, 3, 0},        {5, std::nullopt, 5, 1},
        {0, TourKey::leftArrow, 0, 0},  {1, TourKey::leftArrow, 1, 0},  {3, TourKey::leftArrow, 2, 0},
        {2, TourKey::leftArrow, 1, 0},  {0, TourKey::escape, 0, 1},     {3, TourKey::escape, 3, 1},
    };
    for (const auto& c : cases) {
        int finishes = 0;
        auto tour = makeTour(&finishes);
        tour.go(c.from);
        if (c.key)
            tour.press(*c.key);
        else
            tour.click();
        EXPECT_EQ(*tour.index, c.to) << "from " << c.from;
        EXPECT_EQ(finishes, c.finishes) << "from " << c.from;
    }
}

TEST(WelcomeTourModel, StepsInsertTheShortcutAndKeyVerbatim) {
    int finishes = 0;
    WelcomeTourModel tour("Ada", {}, " Ctrl+Shift+K ", "Right Option", [&] { ++finishes; });
    const auto steps = tour.steps();
    ASSERT_EQ(steps.size(), 5u);
    EXPECT_EQ(steps[0], (TourStep{"This is your daxel.", "It sits quietly at the top of your screen and learns from "
                                                          "what you do. Hover it and it says hello."}));
    EXPECT_EQ(steps[1].title, "Ask it anything.");
    EXPECT_EQ(steps[1].detail, "Click the daxel, or press  Ctrl+Shift+K , and ask about your work. It answers like a "
                               "friend who remembers.");
    EXPECT_EQ(steps[2].title, "Talk instead of typing.");
    EXPECT_EQ(steps[2].detail, "Hold Right Option and speak. corvan-daxel writes it wherever your cursor is.");
    EXPECT_EQ(steps[3].title, "A flower beside every text box.");
    EXPECT_EQ(steps[4], (TourStep{"You're all set.",
                                  "Drop files on the daxel to keep them close. Everything stays on your Mac."}));
    EXPECT_EQ(tour.greetingFirstLine(), "Hey Ada,");

    EXPECT_EQ(tour.shownStep(), std::nullopt) << "the welcome card";
    tour.go(5);
    EXPECT_EQ(tour.shownStep(), steps[4]);
    EXPECT_EQ(tour.stepHint(), "to start");
    tour.go(4);
    EXPECT_EQ(tour.stepHint(), "for the next one");
}

TEST(WelcomeTourModel, DimmerRingAndStepBlockSitAroundThePanel) {
    int finishes = 0;
    auto tour = makeTour(&finishes, {300, 0, 200, 36});
    EXPECT_DOUBLE_EQ(tour.dimmerOpacity(), 0.9);
    EXPECT_EQ(tour.cutout(), std::nullopt) << "no hole behind the welcome card";

    tour.go(1);
    EXPECT_DOUBLE_EQ(tour.dimmerOpacity(), 0.8);
    // Grown 10 pt left and right and 8 pt at top and bottom, moved 4 pt up: for a panel flush
    // with the top it reaches 12 pt above the screen.
    EXPECT_EQ(tour.cutout(), (ScreenRect{290, -12, 220, 52}));
    // The same size, centred 4 pt below the panel's centre.
    EXPECT_EQ(tour.ring(), (ScreenRect{290, -4, 220, 52}));
    EXPECT_EQ(tour.stepCentre(), (TourPoint{400, 266}));

    std::vector<std::vector<double>> lit;
    for (int step = 1; step <= 5; ++step) {
        tour.go(step);
        std::vector<double> dots;
        for (int dot = 0; dot < 5; ++dot) dots.push_back(tour.dotOpacity(dot));
        lit.push_back(dots);
    }
    EXPECT_EQ(lit[0], (std::vector<double>{0.95, 0.25, 0.25, 0.25, 0.25}));
    EXPECT_EQ(lit[2], (std::vector<double>{0.25, 0.25, 0.95, 0.25, 0.25}));
    EXPECT_EQ(lit[4], (std::vector<double>{0.25, 0.25, 0.25, 0.25, 0.95}));
}

// MARK: - The window

class WelcomeTourWindow : public ::testing::Test {
protected:
    daxel::test::QtTestApplication app;
    daxel::test::SteppedAnimationDriver animations;
    WelcomeTourController controller;
    int finishes = 0;

    QScreen* screen() { return QGuiApplication::primaryScreen(); }
    /// The panel's frame in global coordinates: centred at the top of the screen.
    QRectF panelFrame() {
        const QRect s = screen()->geometry();
        return QRectF(s.x() + s.width() / 2.0 - 110, s.y(), 220, 38);
    }
    void present(const char* name = "Ada", int* counter = nullptr) {
        int* target = counter ? counter : &finishes;
        controller.present(name, screen(), panelFrame(), "Alt+Space", "Fn", [target] { ++*target; });
    }
    void key(Qt::Key key) { QTest::keyClick(controller.window(), key); }

    const QColor desktop{0x9a, 0xb4, 0xd0};
};

TEST_F(WelcomeTourWindow, CoversThePanelsScreenAndFadesIn) {
    present();
    ASSERT_TRUE(controller.isShowing());
    QQuickView* window = controller.window();
    EXPECT_EQ(window->status(), QQuickView::Ready) << "the tour's view loads";
    EXPECT_EQ(window->geometry(), screen()->geometry());
    EXPECT_TRUE(window->flags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(window->flags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(window->flags() & Qt::WindowType_Mask, Qt::Tool);
    EXPECT_DOUBLE_EQ(window->opacity(), 0.0);
    animations.step(250);
    EXPECT_GT(window->opacity(), 0.0);
    EXPECT_LT(window->opacity(), 1.0);
    animations.step(300);
    EXPECT_DOUBLE_EQ(window->opacity(), 1.0);
    // The panel's frame reaches the model in the window's own coordinates.
    const QRectF expected = panelFrame().translated(-screen()->geometry().topLeft());
    EXPECT_EQ(controller.model()->daxel(), (ScreenRect{expected.x(), expected.y(), expected.width(), expected.height()}));
}

TEST_F(WelcomeTourWindow, KeysReachTheTourAndPicturesShowTheCardAndSteps) {
    present();
    QQuickView* window = controller.window();
    animations.step(600);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    auto* greeting = daxel::test::item(*window, "greetingFirstLine");
    ASSERT_NE(greeting, nullptr);
    EXPECT_EQ(greeting->property("text").toString(), "Hey Ada,");
    // The pictures are opaque: a plain desktop colour stands in for what the tour covers.
    window->setColor(desktop);
    const QImage card = daxel::test::savePicture(*window, "tour-welcome-card");
    EXPECT_NEAR(qGreen(card.pixel(5, card.height() - 5)), 0.1 * desktop.green(), 2) << "dimmed at 0.9";

    key(Qt::Key_Return);
    key(Qt::Key_Right);
    EXPECT_EQ(*controller.model()->index, 2);
    animations.step(1000);
    auto blocks = daxel::test::visibleItems(*window, "stepBlock");
    ASSERT_EQ(blocks.size(), 1) << "the first step's block has gone";
    EXPECT_EQ(blocks[0]->findChild<QQuickItem*>("stepDetail")->property("text").toString(),
              "Click the daxel, or press Alt+Space, and ask about your work. It answers like a friend who remembers.");
    const QImage step2 = daxel::test::savePicture(*window, "tour-step-2");
    // The panel shows through the cut-out; the dimmer covers the rest at 0.8.
    const QRectF daxel = panelFrame().translated(-screen()->geometry().topLeft());
    EXPECT_NEAR(qGreen(step2.pixel(int(daxel.center().x()), int(daxel.center().y()))), desktop.green(), 2);
    EXPECT_NEAR(qGreen(step2.pixel(5, step2.height() - 5)), 0.2 * desktop.green(), 2);

    key(Qt::Key_Left);
    EXPECT_EQ(*controller.model()->index, 1);
    key(Qt::Key_Left);
    EXPECT_EQ(*controller.model()->index, 1) << "no way back to the welcome card";
    key(Qt::Key_Space);
    QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(40, 500));
    key(Qt::Key_Return);
    key(Qt::Key_Return);
    EXPECT_EQ(*controller.model()->index, 5);
    animations.step(1000);
    daxel::test::savePicture(*window, "tour-step-5");
    auto last = daxel::test::visibleItems(*window, "stepBlock");
    ASSERT_EQ(last.size(), 1);
    EXPECT_EQ(last[0]->findChild<QQuickItem*>("hintText")->property("text").toString(), "to start");
    EXPECT_EQ(finishes, 0);
}

TEST_F(WelcomeTourWindow, TheCardAndTheDictationStepSpeakOfThisComputerAndItsKeys) {
    present();
    QQuickView* window = controller.window();
    animations.step(600);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    auto* detail = daxel::test::item(*window, "welcomeDetail");
    ASSERT_NE(detail, nullptr);
    EXPECT_TRUE(detail->property("text").toString().endsWith("Everything stays on your computer."))
        << detail->property("text").toString().toStdString();

    controller.model()->go(3);
    animations.step(1000);
    auto blocks = daxel::test::visibleItems(*window, "stepBlock");
    ASSERT_EQ(blocks.size(), 1);
    EXPECT_EQ(blocks[0]->findChild<QQuickItem*>("stepDetail")->property("text").toString(),
              "Hold Menu and speak. corvan-daxel writes it wherever your cursor is.");
    window->setColor(desktop);
    daxel::test::savePicture(*window, "tour-step-3");
}

TEST_F(WelcomeTourWindow, EscapeTwiceEndsTheTourOnceAfterTheFadeOut) {
    present();
    animations.step(600);
    key(Qt::Key_Escape);
    key(Qt::Key_Escape);

    EXPECT_TRUE(controller.isShowing()) << "fading out";
    animations.step(300);
    EXPECT_EQ(finishes, 0);
    EXPECT_TRUE(controller.isShowing());
    animations.step(100);
    EXPECT_EQ(finishes, 1);
    EXPECT_FALSE(controller.isShowing());
    animations.step(500);
    EXPECT_EQ(finishes, 1);
}

TEST_F(WelcomeTourWindow, PresentIsIgnoredWhileShowingOrFadingAndWorksAgainAfterwards) {
    present();
    int second = 0;
    present("Bea", &second);
    EXPECT_EQ(controller.model()->name(), "Ada");
    animations.step(600);
    key(Qt::Key_Escape);
    present("Bea", &second);
    animations.step(400);
    EXPECT_EQ(finishes, 1);
    EXPECT_EQ(second, 0) << "the ignored callbacks are never called";

    present("Bea", &second);
    ASSERT_TRUE(controller.isShowing());
    EXPECT_EQ(controller.model()->name(), "Bea");
    EXPECT_EQ(*controller.model()->index, 0) << "a replayed tour starts at the welcome card";
    animations.step(600);
    for (int i = 0; i < 6; ++i) key(Qt::Key_Return);
    animations.step(400);
    EXPECT_EQ(second, 1);
}

}  // namespace welcome_tour_tests
