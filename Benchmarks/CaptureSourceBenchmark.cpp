// One live reading of the context capture source on a browser window of 4,000 elements, and
// observations per second from source through engine to sink on the scripted desktop.

#include "CaptureBenchmarkSupport.hpp"
#include "DaxelCapture/DaxelCapture.hpp"
#include "DaxelPlatform/Desktop/ScriptedDesktop.hpp"

#include <benchmark/benchmark.h>

#include <atomic>

namespace {

using namespace daxel;

CaptureSettings benchSettings() {
    CaptureSettings s;
    s.isEnabled = true;
    s.captureFocusedFields = true;
    s.maxCharactersPerObservation = 20000;
    return s;
}

class CountingSink final : public ObservationSink {
public:
    void ingest(const CaptureObservation&) override { ++count; }
    std::atomic<int64_t> count{0};
};

MonotonicClock::Duration seconds(double s) {
    return std::chrono::duration_cast<MonotonicClock::Duration>(std::chrono::duration<double>(s));
}

// A session is open; each iteration asks for a reading now (as a settings change does) and lets
// it run: the window is vetted, its landmarks searched, its page walked and the reading assessed.
void BM_CaptureNowLargeBrowserWindow(benchmark::State& state) {
    VirtualScheduler scheduler;
    auto desktop = std::make_shared<desktop::ScriptedDesktop>(scheduler, Date(0));
    desktop->load(bench::largeBrowserFixture());
    auto system = std::make_shared<SystemAccessibility>(desktop);
    AccessibilitySnapshotReader reader{TreeWalkLimits::standard, CaptureExclusionPolicy{}, &desktop->clock()};
    auto source = AXContextCaptureSource::make(system, benchSettings(), reader, ChangeDetectionPolicy::standard,
                                               CaptureTiming::standard, desktop->wallClock(), scheduler);
    auto stream = source->observations();
    scheduler.advance({});
    const auto before = desktop->readMoments("AXFocusedWindow").size();
    for (auto _ : state) {
        source->apply(benchSettings());
        scheduler.advance({});
    }
    const auto readings = desktop->readMoments("AXFocusedWindow").size() - before;
    state.counters["readings"] = static_cast<double>(readings);
    auto first = stream.next();
    state.counters["chars"] = first ? static_cast<double>(first->visibleText.size()) : 0;
}
BENCHMARK(BM_CaptureNowLargeBrowserWindow)->Unit(benchmark::kMillisecond);

// The editor's text changes before every reading; each reading is emitted, passes the engine and
// reaches the sink. Virtual time moves 5.1 s a reading, inside the application's rate limit.
void BM_ObservationsThroughEngine(benchmark::State& state) {
    VirtualScheduler scheduler;
    scheduler.setFollowsWokenThreads(true);
    auto desktop = std::make_shared<desktop::ScriptedDesktop>(scheduler, Date(0));
    desktop->load(JSONValue::parse(R"({"frontmost": 1, "apps": [{"pid": 1, "bundleID": "vud.example.editor", "name": "Editor",
        "tree": {"id": "app", "role": "AXApplication", "attributes": {"AXFocusedWindow": {"element": "w"}},
                 "children": [{"id": "w", "role": "AXWindow", "title": "Notes",
                               "children": [{"id": "t", "role": "AXStaticText", "value": "start"}]}]}}]})"));
    auto sink = std::make_shared<CountingSink>();
    auto parts = DaxelCaptureModule::assemble(desktop, sink, benchSettings(), scheduler, desktop->wallClock(),
                                              &desktop->clock());
    scheduler.settle([&] { parts.engine->start(); });
    scheduler.advance({});
    const int64_t before = sink->count;
    int64_t i = 0;
    for (auto _ : state) {
        std::string text = "note number " + std::to_string(i++) + " about";
        for (int w = 0; w < 40; ++w) text += " topic" + std::to_string((i * 7 + w) % 1000);
        desktop->edit("t", "AXValue", JSONValue::object({{"string", text}}));
        parts.source->apply(benchSettings());
        scheduler.advance(seconds(5.1));
    }
    state.counters["observations"] = static_cast<double>(sink->count - before);
    state.counters["per_second"] = benchmark::Counter(static_cast<double>(sink->count - before), benchmark::Counter::kIsRate);
    scheduler.settle([&] { parts.engine->stop(); });
}
BENCHMARK(BM_ObservationsThroughEngine)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
