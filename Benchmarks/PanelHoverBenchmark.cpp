// The display-top panel's hover on an X display: from an XTest pointer motion onto the idle pill
// until the X server has the panel's larger hover frame, beside a bare xcb window that reads the
// same motion itself (the floor). Needs an X display; without one the program runs itself again
// under xvfb-run.
#include "BenchmarkSupport.hpp"

#include "DaxelCore/Support/Scheduler.hpp"
#include "DaxelUI/AppKit/DaxelWindowController.hpp"
#include "DaxelUI/AppKit/QtMainActor.hpp"
#include "DaxelUI/AppKit/QtPanelWindow.hpp"
#include "DaxelUI/AppKit/QtScreens.hpp"
#include "DaxelUITests/Support/AppServiceFakes.hpp"

#include <QGuiApplication>
#include <QQuickWindow>
#include <QSGRendererInterface>

#include <benchmark/benchmark.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <vector>

using namespace daxel;
using namespace daxel::ui;
using Clock = std::chrono::steady_clock;

namespace {

struct Pointer {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    ~Pointer() { xcb_disconnect(connection); }
    void move(int x, int y) {
        xcb_test_fake_input(connection, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root, int16_t(x), int16_t(y), 0);
        xcb_flush(connection);
    }
    int width(xcb_window_t window) {
        std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> g(
            xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr), &std::free);
        return g ? g->width : 0;
    }
};

void report(benchmark::State& state, const std::vector<double>& micros) {
    state.counters["p50_us"] = bench::percentile(micros, 0.50);
    state.counters["p99_us"] = bench::percentile(micros, 0.99);
}

void BM_MotionToHoverFrame(benchmark::State& state) {
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QtMainActor main;
    SystemScheduler scheduler;
    daxel::testing::StatusServices fakes;
    auto status = std::make_shared<AppStatusModel>(main, fakes.container());
    DaxelViewModel model(fakes.container(), status, nullptr, main, scheduler);
    auto preferences = std::make_shared<AccessibilityPreferences>();
    QtPanelWindow* window = nullptr;
    DaxelWindowController controller(model, main, scheduler, [&](DaxelViewModel& m, DaxelLayoutModel& l) {
        auto made = std::make_unique<QtPanelWindow>(m, l, main, preferences, std::make_shared<SystemWallClock>());
        window = made.get();
        return made;
    });
    controller.show();
    while (!window->isExposed()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const auto& metrics = *controller.layout().metrics;
    const QRect idle = QtScreens::qtGeometry(
        DaxelGeometry::frame(DaxelGeometry::size(PillPresentation::idle(false), metrics), metrics));
    const auto id = static_cast<xcb_window_t>(window->winId());
    Pointer pointer;
    const auto waitForWidth = [&](auto done) {
        const auto limit = Clock::now() + std::chrono::seconds(5);
        while (!done(pointer.width(id))) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            if (Clock::now() > limit) return false;
        }
        return true;
    };
    std::vector<double> micros;
    for (auto _ : state) {
        const auto sent = Clock::now();
        pointer.move(idle.center().x(), idle.center().y());
        if (!waitForWidth([&](int w) { return w > idle.width(); })) return state.SkipWithError("no hover frame");
        micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - sent).count());
        state.PauseTiming();
        pointer.move(idle.center().x(), 500);
        waitForWidth([&](int w) { return w == idle.width(); });
        state.ResumeTiming();
    }
    report(state, micros);
}
BENCHMARK(BM_MotionToHoverFrame)->Iterations(200)->Unit(benchmark::kMicrosecond);

void BM_BareXcbMotion(benchmark::State& state) {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const xcb_window_t window = xcb_generate_id(connection);
    const uint32_t values[] = {XCB_EVENT_MASK_POINTER_MOTION | XCB_EVENT_MASK_ENTER_WINDOW};
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 601, 0, 78, 26, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_EVENT_MASK, values);
    xcb_map_window(connection, window);
    xcb_flush(connection);
    Pointer pointer;
    bool inside = false;
    std::vector<double> micros;
    for (auto _ : state) {
        const auto sent = Clock::now();
        inside = !inside;
        pointer.move(inside ? 640 : 630, 13);
        for (;;) {
            xcb_generic_event_t* event = xcb_wait_for_event(connection);
            if (!event) return state.SkipWithError("X connection lost");
            const auto kind = event->response_type & 0x7F;
            std::free(event);
            if (kind == XCB_MOTION_NOTIFY) break;
        }
        micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - sent).count());
    }
    xcb_disconnect(connection);
    report(state, micros);
}
BENCHMARK(BM_BareXcbMotion)->Iterations(200)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    if (!daxel::bench::onXDisplay(argc, argv)) return 1;
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
