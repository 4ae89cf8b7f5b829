// Rader Ivadev's render of one `moved` field event with its real panels on an X display: from
// the event sent to the coordinator until the X server has the button panel at its new place,
// beside a bare xcb window moved with xcb_configure_window and read back the same way (the
// floor). Needs an X display; without one the program runs itself again under xvfb-run.
#include "BenchmarkSupport.hpp"

#include "DaxelCore/Protocols/WallClock.hpp"
#include "DaxelStore/Settings/JSONSettingsStore.hpp"
#include "DaxelUI/AppKit/QtMainActor.hpp"
#include "DaxelUI/FieldAssist/AppKit/FieldAssistPanel.hpp"
#include "DaxelUI/FieldAssist/AppKit/QtFieldAssistPanelHost.hpp"
#include "DaxelUI/FieldAssist/Views/CorvanelleMarkView.hpp"
#include "DaxelUITests/FieldAssist/FieldAssistFixtures.hpp"
#include "DaxelUITests/FieldAssist/FieldAssistServiceDoubles.hpp"

#include <QGuiApplication>
#include <QQuickWindow>
#include <QSGRendererInterface>

#include <benchmark/benchmark.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace daxel;
using namespace daxel::ui;
using namespace daxel::ui::fieldassist_test;
using RenderClock = std::chrono::steady_clock;

namespace {

/// A connection of its own that reads a window's place back from the X server.
struct GeometryReader {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    ~GeometryReader() { xcb_disconnect(connection); }
    QPoint origin(xcb_window_t window) {
        std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> g(
            xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr), &std::free);
        return g ? QPoint(g->x, g->y) : QPoint(-1, -1);
    }
};

void reportRenderPercentiles(benchmark::State& state, const std::vector<double>& micros) {
    state.counters["p50_us"] = bench::percentile(micros, 0.50);
    state.counters["p99_us"] = bench::percentile(micros, 0.99);
}

void BM_RenderMovedEvent(benchmark::State& state) {
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QtMainActor main;
    SystemScheduler scheduler;
    FieldAssistViewTime::install(main, scheduler);
    const auto folder = std::filesystem::temp_directory_path() / ("daxel-render-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    {
        auto focus = std::make_shared<FedFocusSource>();
        auto fills = std::make_shared<BlockingFillService>();
        auto coordinator = std::make_shared<FieldAssistCoordinator>(
            main, scheduler, focus, fills, std::make_shared<JSONSettingsStore>(folder / "settings.json"),
            std::make_shared<SystemWallClock>());
        auto host = std::make_shared<QtFieldAssistPanelHost>(main, scheduler, std::make_shared<AccessibilityPreferences>());
        platform::RecordingSounds sounds;
        auto overlay = std::make_shared<FieldAssistOverlay>(main, scheduler, coordinator, host, nullptr, nullptr, sounds);
        coordinator->setSurface(overlay);
        const auto field = textField("email", ScreenRect{300, 200, 240, 30});
        coordinator->send(FieldAssistInput::focus(FieldFocusEvent{FieldFocusEvent::Focused{field}}));
        GeometryReader reader;
        const auto arrived = [&](xcb_window_t window, QPoint at) {
            const auto limit = RenderClock::now() + std::chrono::seconds(5);
            while (reader.origin(window) != at) {
                QCoreApplication::processEvents(QEventLoop::AllEvents);
                if (RenderClock::now() > limit) return false;
            }
            return true;
        };
        while (!host->buttonPanel() || !host->buttonPanel()->isExposed())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        const auto window = static_cast<xcb_window_t>(host->buttonPanel()->winId());
        // The panel's left edge is 24 points left of the field, its top 3 points below the field's.
        if (!arrived(window, QPoint(276, 203))) state.SkipWithError("the panel never reached its first place");
        std::vector<double> micros;
        int step = 0;
        for (auto _ : state) {
            ++step;
            const ScreenRect frame{300.0 + (step % 2) * 50, 200.0 + (step % 7) * 10, 240, 30};
            const auto sent = RenderClock::now();
            coordinator->send(FieldAssistInput::focus(FieldFocusEvent{FieldFocusEvent::Moved{field.id, frame}}));
            if (!arrived(window, QPoint(int(frame.x) - 24, int(frame.y) + 3)))
                return state.SkipWithError("the panel did not follow");
            micros.push_back(std::chrono::duration<double, std::micro>(RenderClock::now() - sent).count());
        }
        reportRenderPercentiles(state, micros);
        overlay->stop();
        fills->release(FieldFillOutcome::failed(FieldFillFailure::cancelled()));
    }
    FieldAssistViewTime::uninstall();
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_RenderMovedEvent)->Iterations(1000)->Unit(benchmark::kMicrosecond);

void BM_BareXcbConfigureWindow(benchmark::State& state) {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const xcb_window_t window = xcb_generate_id(connection);
    const uint32_t overrideRedirect[] = {1};
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 276, 203, 22, 22, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_OVERRIDE_REDIRECT, overrideRedirect);
    xcb_map_window(connection, window);
    xcb_flush(connection);
    GeometryReader reader;
    std::vector<double> micros;
    int step = 0;
    for (auto _ : state) {
        ++step;
        const uint32_t place[] = {uint32_t(276 + (step % 2) * 50), uint32_t(203 + (step % 7) * 10)};
        const auto sent = RenderClock::now();
        xcb_configure_window(connection, window, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, place);
        xcb_flush(connection);
        while (reader.origin(window) != QPoint(int(place[0]), int(place[1]))) {
        }
        micros.push_back(std::chrono::duration<double, std::micro>(RenderClock::now() - sent).count());
    }
    xcb_disconnect(connection);
    reportRenderPercentiles(state, micros);
}
BENCHMARK(BM_BareXcbConfigureWindow)->Iterations(1000)->Unit(benchmark::kMicrosecond);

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
