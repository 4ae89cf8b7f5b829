// A global hot-key press, from the XTest press to the handler on the main actor, beside a bare
// xcb client that grabs the same chord and reads the press itself (the floor). Needs an X
// display; without one the program runs itself again under xvfb-run.
#include "BenchmarkSupport.hpp"

#include "DaxelPlatform/HotKeys/KeyTable.hpp"
#include "DaxelPlatform/HotKeys/Linux/X11HotKeySystem.hpp"
#include "DaxelUI/AppKit/QtMainActor.hpp"
#include "DaxelUI/Input/GlobalHotKeyCenter.hpp"

#include <QCoreApplication>
#include <QEventLoop>

#include <benchmark/benchmark.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace daxel;
using Clock = std::chrono::steady_clock;

namespace {

constexpr uint8_t altKeycode = 56 + 8;
constexpr uint8_t spaceKeycode = 57 + 8;

/// Sends Alt+Space through XTest on a connection of its own.
struct Sender {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    ~Sender() { xcb_disconnect(connection); }
    void altSpace() {
        for (auto [type, code] : {std::pair{XCB_KEY_PRESS, altKeycode}, {XCB_KEY_PRESS, spaceKeycode},
                                  {XCB_KEY_RELEASE, spaceKeycode}, {XCB_KEY_RELEASE, altKeycode}})
            xcb_test_fake_input(connection, uint8_t(type), code, XCB_CURRENT_TIME, root, 0, 0, 0);
        xcb_flush(connection);
    }
};

void report(benchmark::State& state, const std::vector<double>& micros) {
    state.counters["p50_us"] = bench::percentile(micros, 0.50);
    state.counters["p99_us"] = bench::percentile(micros, 0.99);
}

void BM_HotKeyPressToHandler(benchmark::State& state) {
    ui::QtMainActor main;
    X11HotKeySystem system([&main](std::function<void()> work) { main.post(std::move(work)); });
    ui::GlobalHotKeyCenter center(system);
    bool fired = false;
    Clock::time_point firedAt;
    if (!center.registerShortcut(KeyboardShortcut{49, CarbonModifier::option}, ui::GlobalHotKeyCenter::Action::togglePanel,
                                 [&] {
                                     firedAt = Clock::now();
                                     fired = true;
                                 }))
        return state.SkipWithError("Alt+Space is held by another client");
    Sender sender;
    std::vector<double> micros;
    for (auto _ : state) {
        fired = false;
        const auto sent = Clock::now();
        sender.altSpace();
        while (!fired) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        micros.push_back(std::chrono::duration<double, std::micro>(firedAt - sent).count());
    }
    report(state, micros);
}
BENCHMARK(BM_HotKeyPressToHandler)->Iterations(1000)->Unit(benchmark::kMicrosecond);

void BM_BareXcbGrab(benchmark::State& state) {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    if (auto* error = xcb_request_check(connection, xcb_grab_key_checked(connection, 1, root, XCB_MOD_MASK_1, spaceKeycode,
                                                                         XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC))) {
        std::free(error);
        xcb_disconnect(connection);
        return state.SkipWithError("Alt+Space is held by another client");
    }
    Sender sender;
    std::vector<double> micros;
    for (auto _ : state) {
        const auto sent = Clock::now();
        sender.altSpace();
        for (;;) {
            xcb_generic_event_t* event = xcb_wait_for_event(connection);
            if (!event) return state.SkipWithError("X connection lost");
            const bool press = (event->response_type & 0x7F) == XCB_KEY_PRESS;
            std::free(event);
            if (press) break;
        }
        micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - sent).count());
    }
    // The release of the last press is still queued; it goes with the connection.
    xcb_disconnect(connection);
    report(state, micros);
}
BENCHMARK(BM_BareXcbGrab)->Iterations(1000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    if (!daxel::bench::onXDisplay(argc, argv)) return 1;
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
