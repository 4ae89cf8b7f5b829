#include "QtTestApplication.hpp"

#include <QCoreApplication>
#include <QVariantAnimation>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

namespace {

/// Handles events until `done` holds or ten seconds of real time have passed.
bool processEventsUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

}  // namespace

// Each test has an application of its own, while Qt's animation clock belongs to the thread and
// outlives it. A test that ends while an animation still runs (a fade that has just begun) stops
// that animation as its views go; the clock stops only a few posted events later, and if the
// application is gone by then the clock stays marked as running and never ticks again.
TEST(QtTestApplication, anAnimationStillRunningWhenATestEndsLetsTheNextTestsAnimationsRun) {
    for (int test = 0; test < 3; ++test) {
        SCOPED_TRACE(test);
        daxel::test::QtTestApplication app;
        bool finished = false;
        QVariantAnimation quick;
        quick.setStartValue(0.0);
        quick.setEndValue(1.0);
        quick.setDuration(20);
        QObject::connect(&quick, &QAbstractAnimation::finished, [&] { finished = true; });
        quick.start();
        ASSERT_TRUE(processEventsUntil([&] { return finished; })) << "the animation clock never ticked";

        // Left running, ticking, when the test ends.
        auto endless = std::make_unique<QVariantAnimation>();
        endless->setStartValue(0.0);
        endless->setEndValue(1.0);
        endless->setDuration(1000);
        endless->setLoopCount(-1);
        endless->start();
        ASSERT_TRUE(processEventsUntil([&] { return endless->currentTime() > 0; }));
        endless.reset();
    }
}
