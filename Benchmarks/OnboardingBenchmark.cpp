// The first run's two steady costs. The welcome tour's frame at 1920 x 1080 on the software
// renderer while a step changes (the old block fading out, the new one rising, the dimmer
// easing), beside a frame of a plain full-screen fill (the floor); the budget is one 60 Hz frame
// (16.7 ms). And one tick of the setup window's permission poll with the real checks (the
// accessibility bus's status and the session's key-listening rule), which runs every second
// while the window is up.
#include "BenchmarkSupport.hpp"
#include "DaxelUITests/Onboarding/SteppedAnimationDriver.hpp"

#include "DaxelCore/Support/VirtualScheduler.hpp"
#include "DaxelPlatform/Desktop/Linux/LinuxDesktop.hpp"
#include "DaxelUI/Lifecycle/AccessibilityPermission.hpp"
#include "DaxelUI/Lifecycle/InputMonitoringPermission.hpp"
#include "DaxelUI/Lifecycle/MainActor.hpp"
#include "DaxelUI/Onboarding/SetupFlowModel.hpp"
#include "DaxelUI/Onboarding/WelcomeTourController.hpp"
#include "DaxelUI/ViewModels/AppStatusModel/AppStatusModel.hpp"

#include <QGuiApplication>
#include <QQmlContext>
#include <QQuickView>
#include <QScreen>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <memory>

using namespace daxel;
using namespace std::chrono_literals;

namespace {

constexpr QRect fullHD(0, 0, 1920, 1080);

QGuiApplication& application() {
    static int argc = 1;
    static char name[] = "OnboardingBenchmark";
    static char* argv[] = {name, nullptr};
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::setenv("QT_QUICK_BACKEND", "software", 1);
    static QGuiApplication app(argc, argv);
    return app;
}

/// One frame: animation time moves on and the whole window is drawn.
void drawFrame(test::SteppedAnimationDriver& driver, QQuickWindow& window) {
    driver.step(16);
    benchmark::DoNotOptimize(window.grabWindow());
}

void BM_TourFrameDuringStepChange(benchmark::State& state) {
    application();
    test::SteppedAnimationDriver driver;
    ui::WelcomeTourController tour;
    QScreen* screen = QGuiApplication::primaryScreen();
    tour.present("Ada", screen, QRectF(screen->geometry().x() + 850, screen->geometry().y(), 220, 38), "Alt+Space", "Fn",
                 [] {});
    QQuickView& window = *tour.window();
    window.setGeometry(fullHD);
    for (int i = 0; i < 40; ++i) drawFrame(driver, window);  // faded in
    tour.model()->go(1);
    for (int i = 0; i < 60; ++i) drawFrame(driver, window);

    // A step change takes about 46 frames: every 40 frames the tour moves on (1 to 5 and back).
    int frame = 0, step = 1, direction = 1;
    for (auto _ : state) {
        if (frame++ % 40 == 0) {
            if (step == 5) direction = -1;
            if (step == 1) direction = 1;
            step += direction;
            tour.model()->go(step);
        }
        drawFrame(driver, window);
    }
    state.counters["width"] = window.width();
    state.counters["height"] = window.height();
}
BENCHMARK(BM_TourFrameDuringStepChange)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_PlainFullScreenFrame(benchmark::State& state) {
    application();
    test::SteppedAnimationDriver driver;
    QQuickView window;
    window.setColor(Qt::transparent);
    window.setResizeMode(QQuickView::SizeRootObjectToView);
    const auto file = bench::temporaryFolder("onboarding-bench") / "Fill.qml";
    std::ofstream(file) << "import QtQuick\nRectangle { color: Qt.rgba(0, 0, 0, 0.9) }\n";
    window.setSource(QUrl::fromLocalFile(QString::fromStdString(file.string())));
    window.setGeometry(fullHD);
    window.show();
    for (auto _ : state) drawFrame(driver, window);
    state.counters["width"] = window.width();
    state.counters["height"] = window.height();
}
BENCHMARK(BM_PlainFullScreenFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

/// The poll's tick as it runs in the window: the timer fires, the refresh reaches the main
/// actor, both checks run and the next tick is armed.
void BM_PermissionPollTick(benchmark::State& state) {
    ui::ManualMainActor main;
    auto scheduler = std::make_shared<VirtualScheduler>();
    desktop::LinuxDesktop desktop;
    auto permission = std::make_shared<ui::SystemAccessibilityPermission>(desktop);
    DaxelServices services(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                           nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                           nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, false);
    auto status = std::make_shared<ui::AppStatusModel>(main, services);
    ui::SetupFlowModel::Desktop checks = ui::SetupFlowModel::Desktop::system();
    checks.scheduler = scheduler;
    auto model = std::make_shared<ui::SetupFlowModel>(main, services, status, permission, checks);
    model->start();
    main.drainUntilIdle();
    for (auto _ : state) {
        scheduler->advance(1s);
        main.drain();
    }
    state.counters["trusted"] = *model->isAccessibilityTrusted();
    state.counters["keysGranted"] = *model->isInputMonitoringGranted();
    model->stop();
}
BENCHMARK(BM_PermissionPollTick)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
