// The running applications the Capture pane offers, read from a live X display with 40 client
// windows (this program's own, as the window manager lists them), beside one bare read of the
// window manager's _NET_CLIENT_LIST. Run under Tests/DesktopTests/with-desktop.sh.
#include "DaxelPlatform/Desktop/Linux/LinuxDesktop.hpp"

#include <benchmark/benchmark.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

using namespace daxel;

struct Windows {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    xcb_window_t root = 0;
    xcb_atom_t clientList = 0;

    Windows() {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        root = screen->root;
        clientList = atom("_NET_CLIENT_LIST");
        for (int i = 0; i < 40; ++i) {
            const xcb_window_t window = xcb_generate_id(c);
            xcb_create_window(c, XCB_COPY_FROM_PARENT, window, root, 10 * i, 10 * i, 120, 80, 0,
                              XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
            xcb_map_window(c, window);
        }
        xcb_flush(c);
        // The window manager lists the windows on its own time.
        for (int tries = 0; tries < 200 && listed() < 40; ++tries) std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    ~Windows() { xcb_disconnect(c); }
    xcb_atom_t atom(const char* name) {
        auto* reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr);
        const xcb_atom_t out = reply ? reply->atom : 0;
        std::free(reply);
        return out;
    }
    std::size_t listed() {
        auto* reply = xcb_get_property_reply(c, xcb_get_property(c, 0, root, clientList, XCB_ATOM_WINDOW, 0, 4096), nullptr);
        const std::size_t n = reply ? static_cast<std::size_t>(xcb_get_property_value_length(reply)) / 4 : 0;
        std::free(reply);
        return n;
    }
};

Windows& windows() {
    static Windows w;
    return w;
}

void BM_RunningApplications(benchmark::State& state) {
    windows();
    desktop::LinuxDesktop desktop;
    std::size_t apps = 0;
    for (auto _ : state) apps = desktop.runningApplications().size();
    state.counters["clientWindows"] = static_cast<double>(windows().listed());
    state.counters["applications"] = static_cast<double>(apps);
}
BENCHMARK(BM_RunningApplications)->Unit(benchmark::kMicrosecond)->Iterations(200);

void BM_BareClientListRead(benchmark::State& state) {
    auto& w = windows();
    for (auto _ : state) benchmark::DoNotOptimize(w.listed());
}
BENCHMARK(BM_BareClientListRead)->Unit(benchmark::kMicrosecond)->Iterations(200);

}  // namespace

BENCHMARK_MAIN();
