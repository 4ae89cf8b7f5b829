// The first run's two steady costs. The welcome tour's frame at 1920 x 1080 on the software
// renderer while a step changes (the old block fading out, the new one rising, the dimmer
// easing), beside a frame of a plain full-screen fill (the floor); the budget is one 60 Hz frame
// (16.7 ms). A frame is drawn as the window draws it (what changed since the last one) and
// copied out as an image; its CPU time counts every thread of the process (Qt's raster engine
// hands work to helper threads). And one tick of the setup window's permission poll with the
// real checks (the accessibility bus's status and the session's key-listening rule), which runs
// every second while the window is up, with accessibility off and on. Run it under
// Tests/DesktopTests/with-desktop.sh, which provides the accessibility bus.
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
#include <QImage>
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

/// Made by the first benchmark that draws, and dropped by main before the program's statics go
/// (Qt's own statics would be gone first).
std::unique_ptr<QGuiApplication> app;

/// The offscreen platform with one 1920 x 1080 screen and the software renderer.
QGuiApplication& application() {
    static int argc = 1;
    static char name[] = "OnboardingBenchmark";
    static char* argv[] = {name, nullptr};
    if (app) return *app;
    const auto config = bench::temporaryFolder("onboarding-bench") / "screens.json";
    std::ofstream(config) << R"({"screens": [{"name": "bench", "x": 0, "y": 0, "width": )" << fullHD.width()
                          << R"(, "height": )" << fullHD.height() << R"(, "logicalDpi": 96, "dpr": 1}]})";
    ::setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config.string()).c_str(), 1);
    ::setenv("QT_QUICK_BACKEND", "software", 1);
    app = std::make_unique<QGuiApplication>(argc, argv);
    return *app;
}

/// One frame: animation time moves on, the window draws what changed and the frame is copied out.
QImage drawFrame(test::SteppedAnimationDriver& driver, QQuickWindow& window) {
    driver.step(16);
    QImage frame = window.grabWindow();
    benchmark::DoNotOptimize(frame.constBits());
    return frame;
}

/// The size of the frames drawn.
void reportFrame(benchmark::State& state, const QImage& frame) {
    state.counters["width"] = frame.width();
    state.counters["height"] = frame.height();
}

void BM_TourFrameDuringStepChange(benchmark::State& state) {
    application();
    test::SteppedAnimationDriver driver;
    ui::WelcomeTourController tour;
    QScreen* screen = QGuiApplication::primaryScreen();
    // The panel at the top centre of the screen, as it stands when the tour begins.
    const QRect area = screen->geometry();
    tour.present("Ada", screen, QRectF(area.center().x() - 110, area.y(), 220, 38), "Alt+Space", "Fn", [] {});
    QQuickView& window = *tour.window();
    for (int i = 0; i < 40; ++i) drawFrame(driver, window);  // faded in
    tour.model()->go(1);
    for (int i = 0; i < 60; ++i) drawFrame(driver, window);

    // A step change takes about 46 frames: every 40 frames the tour moves on (1 to 5 and back).
    int frame = 0, step = 1, direction = 1;
    QImage last;
    for (auto _ : state) {
        if (frame++ % 40 == 0) {
            if (step == 5) direction = -1;
            if (step == 1) direction = 1;
            step += direction;
            tour.model()->go(step);
        }
        last = drawFrame(driver, window);
    }
    reportFrame(state, last);
}
BENCHMARK(BM_TourFrameDuringStepChange)->Unit(benchmark::kMillisecond)->MinTime(2.0)->MeasureProcessCPUTime();

void BM_PlainFullScreenFrame(benchmark::State& state) {
    application();
    test::SteppedAnimationDriver driver;
    QQuickView window;
    window.setColor(Qt::transparent);
    window.setResizeMode(QQuickView::SizeRootObjectToView);
    const auto file = bench::temporaryFolder("onboarding-bench") / "Fill.qml";
    // Its opacity moves every frame, so the whole screen is drawn again each time.
    std::ofstream(file) << "import QtQuick\nRectangle {\n  color: Qt.rgba(0, 0, 0, 0.9)\n"
                           "  SequentialAnimation on opacity {\n    loops: Animation.Infinite\n"
                           "    NumberAnimation { from: 1; to: 0.9; duration: 500 }\n"
                           "    NumberAnimation { from: 0.9; to: 1; duration: 500 }\n  }\n}\n";
    window.setSource(QUrl::fromLocalFile(QString::fromStdString(file.string())));
    window.setGeometry(fullHD);
    window.show();
    QImage last;
    for (auto _ : state) last = drawFrame(driver, window);
    reportFrame(state, last);
}
BENCHMARK(BM_PlainFullScreenFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0)->MeasureProcessCPUTime();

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
    // With the argument 1 accessibility is switched on first, as the user's grant does.
    if (state.range(0) == 1) permission->requestTrust();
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
BENCHMARK(BM_PermissionPollTick)->Unit(benchmark::kMicrosecond)->ArgName("granted")->Arg(0)->Arg(1);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    app.reset();
    return 0;
}
