// The Linux desktop backend against a live GTK application (the desktop tests' fixture program,
// named by DAXEL_DESKTOP_FIXTURE), run under Tests/DesktopTests/with-desktop.sh:
//   - one attribute read through the backend (a window's name; a 2,000-character text), p50 and
//     p95, beside the same read made with libatspi directly in a loop on the accessibility thread
//     (one D-Bus round trip is the floor);
//   - the text walk of the fixture's window with its 500-row list under the standard limits, in
//     ms and nodes per second, beside a bare libatspi walk of as many nodes;
//   - a focus change in the fixture to the focus notification reaching its stream, and to the
//     field focus tracker's `focused` event for the newly focused field;
//   - the capture engine's CPU time over 60 s (this process, from /proc) following the fixture's
//     window, static, and with three characters typed into its text view every 5 s.

#include "BenchmarkSupport.hpp"
#include "DaxelCapture/Accessibility/AccessibilitySystem.hpp"
#include "DaxelCapture/DaxelCapture.hpp"
#include "DaxelCapture/Reading/AccessibleTextCollector.hpp"
#include "DaxelCore/Protocols/WallClock.hpp"
#include "DaxelCore/Support/Scheduler.hpp"
#include "DaxelPlatform/Desktop/Linux/LinuxDesktop.hpp"
#include "DaxelStore/Settings/JSONSettingsStore.hpp"
#include "DesktopTests/DesktopTestSupport.hpp"

#include <atspi/atspi.h>
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <sstream>

#include <unistd.h>

namespace {

using namespace daxel;
using Clock = std::chrono::steady_clock;

struct Live {
    Live() {
        desktop = std::make_shared<desktop::LinuxDesktop>();
        desktop->promptForTrust();
        app = std::make_unique<desktoptests::FixtureApp>("org.example.Bench", "Benchmark form");
        app->send("present");
        app->send("focus notes");
        app->send("type " + std::string(2000 - 51, 'x'));  // the view holds 51 characters already
        system = std::make_shared<SystemAccessibility>(desktop);
        desktoptests::eventually([&] {
            window = system->applicationElement(app->pid())->element(AXAttribute::focusedWindow);
            return window != nullptr;
        });
        desktoptests::eventually([&] {
            notes = system->applicationElement(app->pid())->element(AXAttribute::focusedUIElement);
            return notes && notes->role() == "AXTextArea";
        });
    }

    /// Runs `work` with the raw libatspi objects of the window and the text view, on the
    /// accessibility thread.
    template <class F>
    void raw(F&& work) {
        std::promise<void> done;
        const int32_t pid = app->pid();
        desktop->runOnMain([&] {
            AtspiAccessible* desktopRoot = atspi_get_desktop(0);
            AtspiAccessible* frame = nullptr;
            for (int i = 0; i < atspi_accessible_get_child_count(desktopRoot, nullptr) && !frame; ++i) {
                AtspiAccessible* a = atspi_accessible_get_child_at_index(desktopRoot, i, nullptr);
                if (a && static_cast<int32_t>(atspi_accessible_get_process_id(a, nullptr)) == pid)
                    frame = atspi_accessible_get_child_at_index(a, 0, nullptr);
                if (a) g_object_unref(a);
            }
            work(frame);
            if (frame) g_object_unref(frame);
            g_object_unref(desktopRoot);
            done.set_value();
        });
        done.get_future().get();
    }

    std::shared_ptr<desktop::LinuxDesktop> desktop;
    std::unique_ptr<desktoptests::FixtureApp> app;
    std::shared_ptr<SystemAccessibility> system;
    AXElementPointer window, notes;
};

Live* live() {
    static Live* instance = std::getenv("DAXEL_DESKTOP_FIXTURE") ? new Live() : nullptr;
    return instance;
}

void reportLatencies(benchmark::State& state, const std::vector<double>& micros) {
    state.counters["p50_us"] = bench::percentile(micros, 0.5);
    state.counters["p95_us"] = bench::percentile(micros, 0.95);
}

template <class F>
void timed(benchmark::State& state, F&& read) {
    std::vector<double> micros;
    for (auto _ : state) {
        const auto start = Clock::now();
        benchmark::DoNotOptimize(read());
        micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    reportLatencies(state, micros);
}

void BM_BackendReadName(benchmark::State& state) {
    if (!live()) return state.SkipWithError("DAXEL_DESKTOP_FIXTURE is not set");
    timed(state, [] { return live()->window->string(AXAttribute::title); });
}
BENCHMARK(BM_BackendReadName)->Unit(benchmark::kMicrosecond)->Iterations(2000);

void BM_BackendReadText2000(benchmark::State& state) {
    if (!live()) return state.SkipWithError("DAXEL_DESKTOP_FIXTURE is not set");
    timed(state, [] { return live()->notes->string(AXAttribute::value); });
    state.counters["characters"] = static_cast<double>(live()->notes->string(AXAttribute::value).value_or("").size());
}
BENCHMARK(BM_BackendReadText2000)->Unit(benchmark::kMicrosecond)->Iterations(2000);

/// The same reads made with libatspi directly, in a loop on the accessibility thread.
void rawLoop(benchmark::State& state, bool text) {
    if (!live()) return state.SkipWithError("DAXEL_DESKTOP_FIXTURE is not set");
    std::vector<double> micros;
    live()->raw([&](AtspiAccessible* frame) {
        AtspiAccessible* target = frame;
        AtspiText* iface = nullptr;
        if (text) {
            // The text view is the frame's first descendant with a multi-line text.
            AtspiStateSet* wanted = atspi_state_set_new(nullptr);
            atspi_state_set_add(wanted, ATSPI_STATE_MULTI_LINE);
            atspi_state_set_add(wanted, ATSPI_STATE_EDITABLE);
            AtspiMatchRule* rule = atspi_match_rule_new(wanted, ATSPI_Collection_MATCH_ALL, nullptr,
                                                        ATSPI_Collection_MATCH_ALL, nullptr, ATSPI_Collection_MATCH_ALL,
                                                        nullptr, ATSPI_Collection_MATCH_ALL, FALSE);
            AtspiCollection* collection = atspi_accessible_get_collection_iface(frame);
            GArray* found = atspi_collection_get_matches(collection, rule, ATSPI_Collection_SORT_ORDER_CANONICAL, 1,
                                                         TRUE, nullptr);
            target = found && found->len ? g_array_index(found, AtspiAccessible*, 0) : nullptr;
            if (found) g_array_free(found, TRUE);
            g_object_unref(collection);
            g_object_unref(rule);
            g_object_unref(wanted);
            iface = target ? atspi_accessible_get_text_iface(target) : nullptr;
        }
        for (auto _ : state) {
            const auto start = Clock::now();
            gchar* value = text ? (iface ? atspi_text_get_text(iface, 0, -1, nullptr) : nullptr)
                                : atspi_accessible_get_name(target, nullptr);
            benchmark::DoNotOptimize(value);
            g_free(value);
            micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        }
        if (iface) g_object_unref(iface);
        if (text && target) g_object_unref(target);
    });
    reportLatencies(state, micros);
}
void BM_RawAtspiReadName(benchmark::State& state) { rawLoop(state, false); }
void BM_RawAtspiReadText2000(benchmark::State& state) { rawLoop(state, true); }
BENCHMARK(BM_RawAtspiReadName)->Unit(benchmark::kMicrosecond)->Iterations(2000);
BENCHMARK(BM_RawAtspiReadText2000)->Unit(benchmark::kMicrosecond)->Iterations(2000);

int64_t walkedNodes = 0;

void BM_CaptureFixtureWindow(benchmark::State& state) {
    if (!live()) return state.SkipWithError("DAXEL_DESKTOP_FIXTURE is not set");
    AccessibleTextCollector collector{TreeWalkLimits::standard, 20000, true, std::nullopt, nullptr};
    CollectedText result;
    for (auto _ : state) {
        result = collector.collect(live()->window);
        benchmark::DoNotOptimize(result);
    }
    walkedNodes = result.nodesVisited;
    state.counters["nodes"] = static_cast<double>(result.nodesVisited);
    state.counters["nodes_per_s"] = benchmark::Counter(
        static_cast<double>(result.nodesVisited) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CaptureFixtureWindow)->Unit(benchmark::kMillisecond)->Iterations(10);

/// Role, name and, for text, the contents of each node, depth first, as many nodes as the walk
/// above visited.
int64_t rawWalk(AtspiAccessible* node, int64_t budget, int depth) {
    if (!node || budget <= 0 || depth > TreeWalkLimits::standard.maxDepth) return 0;
    int64_t visited = 1;
    benchmark::DoNotOptimize(atspi_accessible_get_role(node, nullptr));
    g_free(atspi_accessible_get_name(node, nullptr));
    if (AtspiText* text = atspi_accessible_get_text_iface(node)) {
        if (atspi_accessible_get_role(node, nullptr) != ATSPI_ROLE_PASSWORD_TEXT) g_free(atspi_text_get_text(text, 0, -1, nullptr));
        g_object_unref(text);
    }
    const int count = std::min<int>(atspi_accessible_get_child_count(node, nullptr),
                                    static_cast<int>(TreeWalkLimits::standard.maxChildrenPerNode));
    for (int i = 0; i < count && visited < budget; ++i) {
        AtspiAccessible* child = atspi_accessible_get_child_at_index(node, i, nullptr);
        visited += rawWalk(child, budget - visited, depth + 1);
        if (child) g_object_unref(child);
    }
    return visited;
}

void BM_RawAtspiWalkFixtureWindow(benchmark::State& state) {
    if (!live()) return state.SkipWithError("DAXEL_DESKTOP_FIXTURE is not set");
    const int64_t budget = walkedNodes > 0 ? walkedNodes : TreeWalkLimits::standard.maxNodes;
    int64_t visited = 0;
    live()->raw([&](AtspiAccessible* frame) {
        for (auto _ : state) visited = rawWalk(frame, budget, 0);
    });
    state.counters["nodes"] = static_cast<double>(visited);
    state.counters["nodes_per_s"] =
        benchmark::Counter(static_cast<double>(visited) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RawAtspiWalkFixtureWindow)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_FocusChangeToNotification(benchmark::State& state) {
    if (!live()) return state.SkipWithError("DAXEL_DESKTOP_FIXTURE is not set");
    auto stream = live()->system->changeEvents(live()->app->pid());
    if (!stream) return state.SkipWithError("the fixture cannot be observed");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    std::vector<double> micros;
    const char* fields[] = {"focus name", "focus email"};
    int turn = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        live()->app->send(fields[turn++ % 2]);
        std::stop_source stop;
        while (auto change = stream->next(stop.get_token()))
            if (*change == AXChangeKind::focusedElementChanged) break;
        micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        // Let the second half of the move (the old field's blur) pass before the next turn.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    reportLatencies(state, micros);
}
BENCHMARK(BM_FocusChangeToNotification)->Unit(benchmark::kMillisecond)->Iterations(40);

void BM_FocusChangeToFocusedEvent(benchmark::State& state) {
    if (!live()) return state.SkipWithError("DAXEL_DESKTOP_FIXTURE is not set");
    const auto folder = std::filesystem::temp_directory_path() / ("daxel-bench-settings-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    DaxelCaptureModule::installDesktop(live()->desktop);
    auto tracker = DaxelCaptureModule::makeFieldFocusTracker(std::make_shared<JSONSettingsStore>(folder / "settings.json"));
    auto events = tracker->events();
    tracker->start();
    std::vector<double> micros;
    const struct {
        const char* command;
        const char* label;
    } turns[] = {{"focus name", "Full name"}, {"focus email", "Email address"}};
    int turn = 0;
    for (auto _ : state) {
        const auto& next = turns[turn++ % 2];
        const auto start = Clock::now();
        live()->app->send(next.command);
        std::stop_source stop;
        bool seen = false;
        while (!seen) {
            auto event = events.next(stop.get_token());
            if (!event) break;
            if (auto* focused = event->as<FieldFocusEvent::Focused>()) seen = focused->field.label == next.label;
        }
        if (!seen) {
            state.SkipWithError("the tracker's event stream ended");
            break;
        }
        micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        // Let the tracker settle on the field before the next turn.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    tracker->stop();
    tracker.reset();
    DaxelCaptureModule::installDesktop(nullptr);
    std::filesystem::remove_all(folder);
    reportLatencies(state, micros);
}
BENCHMARK(BM_FocusChangeToFocusedEvent)->Unit(benchmark::kMillisecond)->Iterations(40);


/// CPU seconds this process has used so far (user and system), from /proc.
double processCPUSeconds() {
    std::ifstream in("/proc/self/stat");
    std::string line;
    std::getline(in, line);
    // The fields after the command name, which ends at the last ')'.
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::string field;
    long long utime = 0, stime = 0;
    for (int index = 3; fields >> field; ++index) {
        if (index == 14) utime = std::stoll(field);
        if (index == 15) {
            stime = std::stoll(field);
            break;
        }
    }
    return static_cast<double>(utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

class CountingSink final : public ObservationSink {
public:
    void ingest(const CaptureObservation& observation) override {
        std::lock_guard lock(mutex);
        ++count;
        characters = observation.visibleText.size() + observation.focusedFieldText.value_or("").size();
    }
    std::mutex mutex;
    int64_t count = 0;
    size_t characters = 0;
};

/// The capture engine following the fixture's window for 60 s; with `changing`, three characters
/// are typed into its text view every 5 s.
void BM_CaptureCPU(benchmark::State& state) {
    if (!live()) return state.SkipWithError("DAXEL_DESKTOP_FIXTURE is not set");
    const bool changing = state.range(0) != 0;
    live()->app->send("present");
    live()->app->send("focus notes");
    CaptureSettings settings;
    settings.isEnabled = true;
    settings.captureFocusedFields = true;
    settings.maxCharactersPerObservation = 20000;
    SystemScheduler scheduler;
    SystemWallClock clock;
    double used = 0;
    auto sink = std::make_shared<CountingSink>();
    for (auto _ : state) {
        auto parts = DaxelCaptureModule::assemble(live()->desktop, sink, settings, scheduler, clock);
        parts.engine->start();
        // Let the first reading pass before the clock starts.
        std::this_thread::sleep_for(std::chrono::seconds(2));
        const double before = processCPUSeconds();
        for (int second = 0; second < 60; ++second) {
            if (changing && second % 5 == 4) live()->app->send("type abc");
            std::this_thread::sleep_for(std::chrono::seconds(1));
        }
        used = processCPUSeconds() - before;
        parts.engine->stop();
    }
    state.counters["cpu_percent"] = used / 60.0 * 100.0;
    std::lock_guard lock(sink->mutex);
    state.counters["observations"] = static_cast<double>(sink->count);
    state.counters["characters"] = static_cast<double>(sink->characters);
}
BENCHMARK(BM_CaptureCPU)->Arg(0)->Arg(1)->ArgName("changing")->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
